// The web build's figures, measured in Debian's chromium (headless, WebGL 2 on SwiftShader)
// on this machine:
//   on the wire   the page's four files as a fresh load fetches them (the browser's own count
//                 of bytes received), from a plain static server and from one that sends gzip
//                 or brotli (tests/web/serve.js)
//   start         navigation to the first menu frame on the screen (median of 5 fresh loads);
//                 and the same on a line throttled to 9 Mbit/s and 60 ms (median of 3, plain
//                 server)
//   fps           a run at the phone's pixel ratio of 3 with the CPU throttled 4x: frames drawn
//                 in 5 s with a finger down, and the main thread's time a frame meanwhile
//   busy frame    1,200 live bullets stepped at 1/60 s and drawn: the main thread's time a
//                 frame in the page, against the native BM_BusyFrame's CPU column
//   commit        one changed key committed: the main thread's cost (a mean: the page's clock
//                 ticks in 0.1 ms), and the time until IndexedDB reports it written (relaxed,
//                 as each frame's commit; strict, as a flush at a run's end or a focus loss)
//   node bench/web/bench.js [--native-cpu-ms X]    (bash scripts/bench-web builds and runs it)
// on the bench build of the page (build-web-bench/, or $VORSILT_WEB_DIR): only it has `?bench=busy`.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
process.env.VORSILT_WEB_DIR = process.env.VORSILT_WEB_DIR || 'build-web-bench';  // the harness serves it
const h = require('../../tests/web/harness');

const root = path.resolve(__dirname, '..', '..', process.env.VORSILT_WEB_DIR);
const median = xs => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const arg = name => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : undefined; };

// Bytes received for the page's four files in a fresh load, until the menu's first frame.
async function onTheWire(url) {
  const b = await h.launch(h.newProfile());
  try {
    const names = new Map(), bytes = {};
    b.cdp.on('Network.responseReceived', e => {
      const f = new URL(e.response.url).pathname.replace(/^\//, '') || 'index.html';
      if (/^(index\.html|vorsilt\.(js|wasm|data)(\.gz)?)$/.test(f)) names.set(e.requestId, f);
    });
    b.cdp.on('Network.loadingFinished', e => { if (names.has(e.requestId)) bytes[names.get(e.requestId)] = e.encodedDataLength; });
    await b.cdp.send('Network.enable');
    await b.cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
    await b.page.goto(url + '?scene=sc_Menu');
    await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu');
    return {bytes, total: Object.values(bytes).reduce((a, x) => a + x, 0)};
  } finally {
    await b.context.close();
  }
}

async function throttledStarts(url, loads) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    const b = await h.launch(h.newProfile());
    try {
      await b.cdp.send('Network.enable');
      await b.cdp.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 60, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8});
      await b.page.goto(url + '?scene=sc_Menu');
      await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu', 60000);
      times.push(await b.page.evaluate(() => window.vorsilt.shown.sc_Menu));
    } finally {
      await b.context.close();
    }
  }
  return times;
}

// Frames drawn in `seconds` of a run, a finger down, DPR 3, the CPU throttled.
async function runFps(url, seconds, cpu) {
  const b = await h.launch(h.newProfile());
  try {
    await b.page.goto(url);
    await h.playFromMenu(b.page, b.cdp);
    await h.fingerDown(b.page, b.cdp);
    await b.cdp.send('Emulation.setCPUThrottlingRate', {rate: cpu});
    const a = await h.state(b.page), wa = await b.page.evaluate(() => window.vorsilt.work());
    const t0 = Date.now();
    await b.page.waitForTimeout(seconds * 1000);
    const z = await h.state(b.page), wz = await b.page.evaluate(() => window.vorsilt.work());
    return {fps: (z.frame - a.frame) / ((Date.now() - t0) / 1000), paused: z.paused,
            workMs: (wz.ms - wa.ms) / Math.max(1, wz.frames - wa.frames)};
  } finally {
    await b.context.close();
  }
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
  const {serve} = require('../../tests/web/serve');
  const plain = await serve(root, 0, '127.0.0.1', {plain: true});
  const plainUrl = `http://127.0.0.1:${plain.address().port}/`;
  const lines = [];
  const say = s => { lines.push(s); console.log(s); };
  try {
    const kB = n => `${(n / 1e3).toFixed(0)} kB`;
    const raw = ['index.html', 'vorsilt.js', 'vorsilt.wasm', 'vorsilt.data'].reduce((a, f) => a + fs.statSync(path.join(root, f)).size, 0);
    const wire = {plain: await onTheWire(plainUrl)};
    for (const only of ['gzip', 'br']) {
      const one = await serve(root, 0, '127.0.0.1', {only});
      try { wire[only] = await onTheWire(`http://127.0.0.1:${one.address().port}/`); } finally { one.close(); }
    }
    const show = w => `${(w.total / 1e6).toFixed(3)} MB (` + Object.entries(w.bytes).map(([f, n]) => `${f} ${kB(n)}`).join(', ') + ')';
    say(`on the wire, plain static server: ${show(wire.plain)}; the four files unpacked: ${(raw / 1e6).toFixed(3)} MB`);
    say(`on the wire, gzip: ${show(wire.gzip)}; brotli: ${show(wire.br)}`);
    const starts = await startTimes(url, 5);
    const menu = starts.map(t => t[0]);
    say(`start: ${median(menu).toFixed(0)} ms from navigation to the first menu frame (median of ${menu.length}: ${menu.map(t => t.toFixed(0)).join(' ')}); ` +
        `of which ${median(starts.map(t => t[1])).toFixed(0)} ms until the program runs (download, compile, files, record); ` +
        `the page's process used ${median(starts.map(t => t[2])).toFixed(0)} ms of CPU by then`);
    const slow = await throttledStarts(plainUrl, 3);
    say(`start at 9 Mbit/s, 60 ms (plain server): ${median(slow).toFixed(0)} ms from navigation to the first menu frame (median of ${slow.length}: ${slow.map(t => t.toFixed(0)).join(' ')})`);
    const fps = await runFps(url, 5, 4);
    say(`run at DPR 3 (390 x 844 CSS px, 1170 x 2532 pixels), CPU throttled 4x: ${fps.fps.toFixed(1)} fps over 5 s, a finger down` +
        `${fps.paused ? ' (the run paused meanwhile!)' : ''}; ${fps.workMs.toFixed(2)} ms of main thread a frame (the rest of a frame's time is ` +
        `the GPU process drawing the pixels in software)`);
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
    plain.close();
    h.removeProfiles();
  }
  const out = arg('--out');
  if (out) fs.writeFileSync(out, lines.join('\n') + '\n');
})().catch(e => { console.error('bench-web: ' + e.message); process.exit(1); });
