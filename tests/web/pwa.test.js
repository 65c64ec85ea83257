// The page as an app a phone keeps: installable (Chromium's own check), playable with the
// network cut once visited, and updated by a new build at the next launch, never in the
// middle of a run. The page is served from a copy of build-web/, so that a new build can be
// made there (tools/web/pack-page.js, as the build does) without touching the real one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');
const {serve} = require('./serve');

const repo = path.resolve(__dirname, '..', '..');
let dir, server, url, profile, b;

test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorsilt-page-'));
  const built = path.join(repo, 'build-web');
  for (const f of fs.readdirSync(built)) {
    const p = path.join(built, f);
    if (fs.statSync(p).isFile() && !f.startsWith('vorsilt_bake_art')) fs.copyFileSync(p, path.join(dir, f));
  }
  server = await serve(dir, 0, '127.0.0.1');
  url = `http://127.0.0.1:${server.address().port}/`;
  profile = h.newProfile();
  b = await h.launch(profile);
});

h.oneBrowserPerFile(test, () => b, () => server);
test.after(() => {
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

const menu = page => h.until(page, s => s.scene === 'sc_Menu' && h.button(s, 'Play'), 'the menu');
// The service worker active, its precache complete (it activates only once every file is kept).
const installed = page => page.evaluate(() => navigator.serviceWorker.ready.then(r => !!r.active));

test('the loading shows the bytes of the page as they arrive, and the page is installable', async () => {
  // On a slow line (throttled by the browser) the note counts the bytes received up to the
  // files' sizes as the build wrote them in.
  await b.cdp.send('Network.enable');
  await b.cdp.send('Network.emulateNetworkConditions',
                   {offline: false, latency: 60, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 / 8});
  const seen = [];
  try {
    await b.page.goto(url, {waitUntil: 'commit'});
    for (let k = 0; k < 400; k++) {
      const t = await b.page.evaluate(() => { const n = document.getElementById('noteBytes'); return n ? n.textContent : null; });
      if (t === null && seen.length) break;
      if (t && t !== seen[seen.length - 1]) seen.push(t);
      await b.page.waitForTimeout(25);
    }
  } finally {
    await b.cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  }
  const counts = seen.map(t => /^(\d+\.\d) of (\d+\.\d) MB$/.exec(t)).filter(Boolean).map(m => [Number(m[1]), Number(m[2])]);
  assert.ok(counts.length >= 3, `the note said only ${JSON.stringify(seen)}`);
  assert.ok(counts.every(([got, total]) => got <= total && total > 0.5 && total < 1.5), JSON.stringify(seen));
  assert.ok(counts.some(([got, total]) => got > 0 && got < total), `no count between none and all: ${JSON.stringify(seen)}`);
  await menu(b.page);
  assert.equal(await b.page.evaluate(() => document.getElementById('note')), null, 'the note stays over the menu');
  assert.equal(await installed(b.page), true);
  const {installabilityErrors: errors} = await b.cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(errors, [], 'Chromium would not install the page');
  const manifest = await b.cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest has errors');
  const m = JSON.parse(manifest.data);
  assert.deepEqual([m.display, m.orientation, m.start_url, m.scope], ['fullscreen', 'portrait', './', './']);
  assert.ok(m.icons.some(i => i.purpose === 'maskable'), 'no maskable icon');
  // Every icon the manifest names, and the one Apple's home screen asks for, is a PNG of its size.
  const apple = await b.page.evaluate(() => document.querySelector('link[rel=apple-touch-icon]').href);
  for (const icon of [...m.icons, {src: apple, sizes: '180x180'}]) {
    const size = await b.page.evaluate(async src => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return `${img.naturalWidth}x${img.naturalHeight}`;
    }, new URL(icon.src, url).href);
    assert.equal(size, icon.sizes, icon.src);
  }
});

test('with the network cut, a reload plays', async () => {
  // The first visit installed the worker; from the next load on it answers.
  await b.page.reload();
  await menu(b.page);
  assert.equal(await b.page.evaluate(() => !!navigator.serviceWorker.controller), true, 'the page is not served by its worker');
  await b.context.setOffline(true);
  try {
    await b.page.reload();
    const s = await menu(b.page);
    // Any address of the page is the page (here, one that names a scene).
    await h.tap(b.page, b.cdp, h.button(s, 'Play'));
    await h.until(b.page, s => s.scene === 'sc_Game', 'the run, offline');
    await b.page.goto(url + '?scene=sc_Menu');
    await menu(b.page);
  } finally {
    await b.context.setOffline(false);
  }
});

test('a new build downloads in the background, waits out a run, and takes over at the next launch', async () => {
  const build = page => page.evaluate(() => document.body.dataset.build || '1');
  const badge = page => page.evaluate(() => document.getElementById('update').classList.contains('shown'));
  // This launch is the old build. The new one installs in the background, and the menu says so.
  await b.page.goto(url);
  let s = await menu(b.page);
  assert.equal(await build(b.page), '1');
  // Meanwhile a new build is put up: the same program with a changed shell, finished by the
  // build's own tool.
  const web = fs.mkdtempSync(path.join(os.tmpdir(), 'vorsilt-web-src-'));
  try {
    const src = path.join(repo, 'src', 'platform', 'web');
    fs.writeFileSync(path.join(web, 'index.html'),
                     fs.readFileSync(path.join(src, 'index.html'), 'utf8').replace('<body>', '<body data-build="2">'));
    fs.copyFileSync(path.join(src, 'manifest.webmanifest'), path.join(web, 'manifest.webmanifest'));
    execFileSync(process.execPath, [path.join(repo, 'tools', 'web', 'pack-page.js'), dir, web, path.join(repo, 'dist')],
                 {stdio: ['ignore', 'ignore', 'inherit']});
  } finally {
    fs.rmSync(web, {recursive: true, force: true});
  }
  await b.page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
  await b.page.waitForFunction(() => document.getElementById('update').classList.contains('shown'), null, {timeout: 30000});
  // A run starts on the old build and goes on there: nothing reloads it, nothing covers it.
  await h.tap(b.page, b.cdp, h.button(s, 'Play'));
  await h.until(b.page, s => s.scene === 'sc_Game', 'the run');
  await h.frames(b.page, 30);
  assert.equal((await h.state(b.page)).scene, 'sc_Game');
  assert.equal(await build(b.page), '1');
  assert.equal(await badge(b.page), false, '"Update ready" shows in the run');
  assert.equal(await b.page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => !!r.waiting)), true);

  // The next launch is the new build.
  await b.context.close();
  b = await h.launch(profile);
  await b.page.goto(url);
  await b.page.waitForFunction(() => document.body.dataset.build === '2', null, {timeout: 30000});
  await menu(b.page);
  assert.equal(await badge(b.page), false);
});
