// What the browser tests share: the page served from build-web/ (or $VORSILT_WEB_DIR), Debian's chromium as a
// phone (390 x 844 CSS pixels at a device pixel ratio of 3, touch), fingers through the
// DevTools protocol (so two can be down at once), and the game's test hook.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('./serve');

const root = path.resolve(__dirname, '..', '..', process.env.VORSILT_WEB_DIR || 'build-web');
const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run'];
const phone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true};

async function startServer() {
  if (!fs.existsSync(path.join(root, 'vorsilt.wasm'))) throw new Error('no web build in ' + root + ': run bash scripts/web --build');
  const server = await serve(root, 0, '127.0.0.1');
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

// A browser with its own profile folder: the record lives there across launches.
// Debian's chromium, or the one the environment names, or a chromium on the PATH.
function chromiumPath() {
  if (process.env.VORSILT_CHROMIUM) return process.env.VORSILT_CHROMIUM;
  const dirs = ['/usr/bin', ...(process.env.PATH || '').split(':')];
  for (const d of dirs) {
    const p = path.join(d, 'chromium');
    try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (e) { /* next */ }
  }
  throw new Error('no chromium: install Debian\'s (bash scripts/setup) or set VORSILT_CHROMIUM');
}

// `screen` replaces the phone's viewport and pixel ratio (the benchmarks).
async function launch(profile, screen = {}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args: browserArgs, ...phone, ...screen,
  });
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push('console error: ' + m.text()); });
  page.on('pageerror', e => problems.push('page error: ' + e.message));
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  const cdp = await context.newCDPSession(page);
  return {context, page, cdp, problems, lines};
}

// The browser's main process for a profile, found by its command line.
function browserPid(profile) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let cmd;
    try { cmd = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0'); } catch (e) { continue; }
    if (cmd.some(a => a === `--user-data-dir=${profile}`) && !cmd.some(a => a.startsWith('--type='))) return Number(entry);
  }
  return 0;
}

// Profile folders, removed by removeProfiles() when the run is over.
const profiles = [];
function newProfile() {
  const p = fs.mkdtempSync(path.join(os.tmpdir(), 'vorsilt-web-'));
  profiles.push(p);
  return p;
}
function removeProfiles() {
  for (const p of profiles.splice(0)) fs.rmSync(p, {recursive: true, force: true});
}

const state = page => page.evaluate(() => window.vorsilt.state());
const where = (page, name) => page.evaluate(n => window.vorsilt.where(n), name);

// Waits for the game's state to satisfy `ok` (a function of the state); fails with the last one.
async function until(page, ok, what, timeout = 30000) {
  const end = Date.now() + timeout;
  let s = null;
  for (;;) {
    s = await page.evaluate(() => window.vorsilt && window.vorsilt.state()).catch(() => null);
    if (s && ok(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(s && {...s, record: undefined})}`);
    await page.waitForTimeout(50);
  }
}

// Waits until `frames` more frames have been drawn.
async function frames(page, n) {
  const start = (await state(page)).frame;
  return until(page, s => s.frame >= start + n, `${n} frames`);
}

// Fingers: each point {x, y, id} in CSS pixels of the page. The protocol refuses a lift
// with no finger down, so the session remembers whether one is.
function touch(cdp, type, points) {
  cdp.fingersDown = type === 'touchEnd' || type === 'touchCancel' ? 0 : points.length;
  return cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(p => ({x: p.x, y: p.y, id: p.id || 0, radiusX: 1, radiusY: 1, force: 1}))});
}
const liftAll = cdp => (cdp.fingersDown ? touch(cdp, 'touchEnd', []) : Promise.resolve());

async function tap(page, cdp, at) {
  await touch(cdp, 'touchStart', [at]);
  await frames(page, 2);
  await touch(cdp, 'touchEnd', []);
  await frames(page, 2);
}

// Moves one finger (already down) to `to` in `steps`, a frame between steps; `others`
// are fingers held still meanwhile.
async function slide(page, cdp, from, to, steps, others = []) {
  for (let k = 1; k <= steps; k++) {
    const p = {x: from.x + (to.x - from.x) * k / steps, y: from.y + (to.y - from.y) * k / steps, id: from.id || 0};
    await touch(cdp, 'touchMove', [p, ...others]);
    await frames(page, 1);
  }
}

const button = (s, text) => s.buttons.find(b => b.text === text);

// From the menu's Play into a run, the first run's how-to-play panel tapped away; the run's
// first state. `menuTimeout` for pages that take long to come up.
async function playFromMenu(page, cdp, menuTimeout = 30000) {
  const menu = await until(page, s => s.scene === 'sc_Menu' && button(s, 'Play'), 'the menu with Play', menuTimeout);
  await tap(page, cdp, button(menu, 'Play'));
  const run = await until(page, s => s.scene === 'sc_Game', 'the run');
  const gotIt = button(run, 'Got it') || button(await frames(page, 5), 'Got it');
  if (gotIt) await tap(page, cdp, gotIt);
  return run;
}

// A finger put down where a thumb starts and dragged up a little, as the run waits for;
// where it is now.
async function fingerDown(page, cdp, from = {x: 195, y: 720}) {
  const to = {x: from.x, y: from.y - 20};
  await touch(cdp, 'touchStart', [from]);
  await slide(page, cdp, from, to, 4);
  return to;
}

// The hooks a test file with one browser shares: `b()` and `server()` are read when each
// hook runs, so a browser launched again in a test is the one checked and closed. After
// each test, the errors its page reported must be none.
function oneBrowserPerFile(test, b, server) {
  test.after(async () => {
    if (b()) await b().context.close().catch(() => {});
    if (server()) server().close();
    removeProfiles();
  });
  test.afterEach(() => {
    const problems = b().problems.splice(0);
    assert.deepEqual(problems, [], 'the page reported errors');
  });
}

// Kills the browser of `profile` as a crash would, and waits until it is gone.
async function killBrowser(b, profile) {
  const pid = browserPid(profile);
  assert.ok(pid > 0, 'the browser process was not found');
  const closed = new Promise(resolve => b.context.once('close', resolve));
  process.kill(pid, 'SIGKILL');
  await closed;
}

// The page losing and regaining focus, each way a browser reports it: switched to another
// tab, left for another page (bfcache), or the window losing focus.
const focusWays = [
  {name: 'hidden', away: 'hide', back: 'show'},
  {name: 'pagehide', away: 'pagehide', back: 'pageshow'},
  {name: 'blur', away: 'blur', back: 'focus'},
];
function sendFocus(page, what) {
  return page.evaluate(w => {
    if (w === 'hide' || w === 'show') {
      Object.defineProperty(document, 'hidden', {value: w === 'hide', configurable: true});
      Object.defineProperty(document, 'visibilityState', {value: w === 'hide' ? 'hidden' : 'visible', configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    } else if (w === 'pagehide' || w === 'pageshow') {
      window.dispatchEvent(new PageTransitionEvent(w, {persisted: true}));
    } else {
      window.dispatchEvent(new FocusEvent(w));
    }
  }, what);
}

// Waits for `n` of the browser's animation frames, whether the game draws in them or not.
const browserFrames = (page, n) => page.evaluate(n => new Promise(resolve => {
  let k = 0;
  const next = () => (++k >= n ? resolve() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), n);

// Lifts one finger while others stay down. The DevTools protocol lifts only all fingers at
// once, so this one touchend is the page's own event, sent to the canvas.
function liftOne(page, lifted, staying) {
  return page.evaluate(([l, rest]) => {
    const canvas = document.getElementById('canvas');
    const t = p => new Touch({identifier: p.id, target: canvas, clientX: p.x, clientY: p.y});
    canvas.dispatchEvent(new TouchEvent('touchend', {changedTouches: [t(l)], touches: rest.map(t),
                                                     targetTouches: rest.map(t), bubbles: true, cancelable: true}));
  }, [lifted, staying]);
}

module.exports = {startServer, launch, chromiumPath, browserArgs, browserPid, newProfile, removeProfiles, state, where, until, frames, browserFrames, touch, tap,
                  slide, liftOne, liftAll, button, focusWays, sendFocus, playFromMenu, fingerDown, oneBrowserPerFile,
                  killBrowser};
