// The web build's figures, measured in Debian's chromium (headless, WebGL 2 on SwiftShader)
// on this machine:
//   page weight   the page's four files gzipped at level 9, as tests/web/serve.js sends them
//   start         navigation to the first menu frame on the screen (median of 5 fresh loads)
//   busy frame    1,200 live bullets stepped at 1/60 s and drawn: the main thread's time a
//                 frame in the page, against the native BM_BusyFrame's CPU column
//   commit        one changed key committed: the main thread's cost (a mean: the page's clock
//                 ticks in 0.1 ms), and the time until IndexedDB reports it written (relaxed,
//                 as each frame's commit; strict, as a flush at a run's end or a focus loss)
//   node bench/web/bench.js [--native-cpu-ms X]    (bash scripts/bench-web builds and runs it)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const h = require('../../tests/web/harness');

const root = path.resolve(__dirname, '..', '..', 'build-web');
const median = xs => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const arg = name => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : undefined; };

function pageWeight() {
  const files = ['index.html', 'vorsilt.js', 'vorsilt.wasm', 'vorsilt.data'];
  const sizes = files.map(f => {
    const raw = fs.readFileSync(path.join(root, f));
    return {f, raw: raw.length, gz: zlib.gzipSync(raw, {level: 9}).length};
  });
  return {sizes, gz: sizes.reduce((a, s) => a + s.gz, 0), raw: sizes.reduce((a, s) => a + s.raw, 0)};
}

async function startTimes(url, loads) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    const b = await h.launch(h.newProfile());  // a fresh profile: nothing cached, an empty record
    try {
      await b.page.goto(url + '?scene=sc_Menu');
      await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu');
      const shown = await b.page.evaluate(() => [window.vorsilt.shown.sc_Menu, window.vorsilt.runtimeReady]);
      // The page's process's CPU time by then (all its threads, the compiler's included):
      // what a busy machine's waiting does not inflate.
      const {processInfo} = await (await b.context.browser().newBrowserCDPSession()).send('SystemInfo.getProcessInfo');
      const cpu = Math.max(...processInfo.filter(p => p.type === 'renderer').map(p => p.cpuTime)) * 1000;
      times.push([...shown, cpu]);
    } finally {
      await b.context.close();
    }
  }
  return times;
}

async function busyFrame(url, warmup, measured) {
  const b = await h.launch(h.newProfile(), {viewport: {width: 540, height: 960}, deviceScaleFactor: 1});
  try {
    await b.page.goto(url + '?bench=busy&bullets=1200');
    const at = async n => { await b.page.waitForFunction(n => { const w = window.vorsilt.work(); return w && w.frames >= n; }, n, {polling: 'raf', timeout: 120000}); return b.page.evaluate(() => window.vorsilt.work()); };
    const a = await at(warmup);
    const z = await at(warmup + measured);
    return {msPerFrame: (z.ms - a.ms) / (z.frames - a.frames), frames: z.frames - a.frames};
  } finally {
    await b.context.close();
  }
}

async function commitCost(url, n) {
  const b = await h.launch(h.newProfile());
  try {
    await b.page.goto(url + '?bench=busy&bullets=0');
    await b.page.waitForFunction(() => window.vorsilt.work() && window.vorsilt.work().frames > 2);
    return await b.page.evaluate(async n => {
      const out = {};
      for (const durable of [0, 1]) {
        const main = [], done = [];
        for (let i = 0; i < n; i++) {
          const t0 = performance.now();
          const ms = Module._vorsilt_bench_commit(i, durable);
          if (ms < 0) throw new Error('the commit failed');
          const tx = vorsiltRecord.tx;
          await new Promise((resolve, reject) => { tx.addEventListener('complete', resolve); tx.addEventListener('abort', reject); });
          main.push(ms);
          done.push(performance.now() - t0);
        }
        out[durable ? 'strict' : 'relaxed'] = {main, done};
      }
      return out;
    }, n);
  } finally {
    await b.context.close();
  }
}

(async () => {
  const {server, url} = await h.startServer();
  const lines = [];
  const say = s => { lines.push(s); console.log(s); };
  try {
    const w = pageWeight();
    say(`page weight: ${(w.gz / 1e6).toFixed(3)} MB gzipped (${(w.raw / 1e6).toFixed(3)} MB raw): ` +
        w.sizes.map(s => `${s.f} ${(s.gz / 1e3).toFixed(0)} kB`).join(', '));
    const starts = await startTimes(url, 5);
    const menu = starts.map(t => t[0]);
    say(`start: ${median(menu).toFixed(0)} ms from navigation to the first menu frame (median of ${menu.length}: ${menu.map(t => t.toFixed(0)).join(' ')}); ` +
        `of which ${median(starts.map(t => t[1])).toFixed(0)} ms until the program runs (download, compile, files, record); ` +
        `the page's process used ${median(starts.map(t => t[2])).toFixed(0)} ms of CPU by then`);
    const busy = await busyFrame(url, 120, 600);
    const native = Number(arg('--native-cpu-ms'));
    let line = `busy frame: ${busy.msPerFrame.toFixed(2)} ms main thread a frame in the browser, 1,200 bullets (mean of ${busy.frames} frames)`;
    if (native > 0) line += `; native ${native.toFixed(2)} ms CPU; browser/native ${(busy.msPerFrame / native).toFixed(2)}x`;
    say(line);
    const c = await commitCost(url, 200);
    for (const kind of ['relaxed', 'strict']) {
      const m = c[kind];
      const mean = m.main.reduce((a, x) => a + x, 0) / m.main.length;
      say(`record commit (${kind}): ${(mean * 1000).toFixed(0)} us on the main thread (mean), ${median(m.done).toFixed(2)} ms until written (median), ${m.main.length} commits`);
    }
  } finally {
    server.close();
    h.removeProfiles();
  }
  const out = arg('--out');
  if (out) fs.writeFileSync(out, lines.join('\n') + '\n');
})().catch(e => { console.error('bench-web: ' + e.message); process.exit(1); });
