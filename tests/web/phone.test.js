// The phone's own features on the page, in Debian's chromium as a phone: fullscreen at the
// first run, the screen held on while a run is live, the system Back as the game's back key, the screen's edges in the
// game's background, sound through an audio worklet that stops while hidden, and after a
// finished run the share sheet and the browser asked to keep the record. The browser's
// wake lock, share sheet and storage promise are stood in for (a headless browser has no
// screen, sheet or prompt), recording what the page asks of them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

let server, url, b;

// Stand-ins that log each call in window.phoneLog.
const standIns = () => {
  window.phoneLog = [];
  const log = (...what) => window.phoneLog.push(what.join(' '));
  Object.defineProperty(Navigator.prototype, 'wakeLock', {configurable: true, get: () => ({
    request(type) {
      log('wake', type);
      const sentinel = new EventTarget();
      sentinel.released = false;
      sentinel.release = () => {
        if (!sentinel.released) { sentinel.released = true; log('release'); sentinel.dispatchEvent(new Event('release')); }
        return Promise.resolve();
      };
      return Promise.resolve(sentinel);
    },
  })});
  Navigator.prototype.canShare = data => !!(data && data.files && data.files.length);
  Navigator.prototype.share = data => { log('share', data.files.map(f => `${f.name} ${f.type} ${f.size > 1000}`).join(',')); return Promise.resolve(); };
  Navigator.prototype.vibrate = ms => { log('vibrate', ms); return true; };
  window.fullscreenAsks = 0;
  Element.prototype.requestFullscreen = function () { window.fullscreenAsks++; return Promise.resolve(); };
  let kept = false;
  const storage = navigator.storage;
  storage.persisted = () => Promise.resolve(kept);
  storage.persist = () => { log('persist', !!navigator.userActivation && navigator.userActivation.isActive); kept = true; return Promise.resolve(true); };
};

test.before(async () => {
  ({server, url} = await h.startServer());
  b = await h.launch(h.newProfile());
  await b.page.addInitScript(standIns);
});

h.oneBrowserPerFile(test, () => b, () => server);

const phoneLog = () => b.page.evaluate(() => window.phoneLog.splice(0));
const menu = () => h.until(b.page, s => s.scene === 'sc_Menu' && h.button(s, 'Play'), 'the menu with Play');

const startRun = () => h.playFromMenu(b.page, b.cdp);

// Puts the finger down and drags it: the run goes on.
async function fly(from) {
  await h.fingerDown(b.page, b.cdp, from);
  await h.until(b.page, s => !s.paused, 'the run going on');
}

test('the screen\'s edges are the game\'s background, and its sound is an audio worklet\'s', async () => {
  await b.page.goto(url);
  await menu();
  await h.frames(b.page, 20);
  const seen = await b.page.evaluate(() => ({
    body: getComputedStyle(document.body).backgroundColor,
    theme: document.querySelector('meta[name=theme-color]').content,
    worklet: typeof AudioWorkletNode === 'function' && vorsiltAudio.node instanceof AudioWorkletNode,
  }));
  // The menu's camera clears to (0.94, 0.94, 0.97).
  assert.deepEqual(seen, {body: 'rgb(240, 240, 247)', theme: '#f0f0f7', worklet: true});
});

test('a live run holds the screen on; a pause or a hidden page lets it go', async () => {
  await phoneLog();
  await startRun();
  // In a browser tab (not installed) the first run asks for the whole screen, from the tap on Play.
  assert.equal(await b.page.evaluate(() => window.fullscreenAsks), 1);
  // The run waits for the finger (after the how-to-play card, if there was one). Frames of
  // the run before that may have held the screen on a moment: a slow page draws some.
  await h.until(b.page, s => s.paused && !h.button(s, 'Got it'), 'the run waiting for the finger');
  await h.frames(b.page, 3);
  const waiting = await phoneLog();
  assert.ok(waiting.length === 0 || waiting[waiting.length - 1] === 'release', JSON.stringify(waiting));
  await fly();
  await h.frames(b.page, 5);
  assert.deepEqual(await phoneLog(), ['wake screen']);
  await h.liftAll(b.cdp);
  await h.until(b.page, s => s.paused, 'the pause after the lift');
  await h.frames(b.page, 3);
  assert.deepEqual(await phoneLog(), ['release']);
  await fly();
  await h.frames(b.page, 3);
  assert.deepEqual(await phoneLog(), ['wake screen']);
  // Hidden: the lock goes, and so does the sound (the context is suspended, not fed silence).
  await h.sendFocus(b.page, 'hide');
  await h.browserFrames(b.page, 3);
  assert.deepEqual(await phoneLog(), ['release']);
  await b.page.waitForFunction(() => vorsiltAudio.context.state === 'suspended');
  await h.sendFocus(b.page, 'show');
  await b.page.waitForFunction(() => vorsiltAudio.context.state === 'running');
  await h.liftAll(b.cdp);
});

test('the system Back opens the pause menu in a run, and goes back one level in the menus', async () => {
  // The run left by the test above: Back opens the escape menu, Back again closes it.
  let s = await h.until(b.page, s => s.scene === 'sc_Game', 'the run');
  assert.equal(h.button(s, 'Main menu'), undefined);
  await b.page.evaluate(() => history.back());
  s = await h.until(b.page, s => h.button(s, 'Main menu') && h.button(s, 'Resume'), 'the pause menu');
  // The next touch makes the history entry that catches Back again.
  await h.tap(b.page, b.cdp, {x: 5, y: 5});
  await b.page.evaluate(() => history.back());
  await h.until(b.page, s => !h.button(s, 'Main menu'), 'the pause menu closed');
  // The page is still the game's: Back never left it.
  assert.equal(new URL(b.page.url()).pathname, '/');

  // In the menu, Back closes the overlay that is open.
  await b.page.goto(url);
  s = await menu();
  const settings = h.button(s, 'Settings') || s.buttons.find(x => /settings/i.test(x.name || ''));
  assert.ok(settings, 'no Settings button: ' + JSON.stringify(s.buttons.map(x => x.text || x.name)));
  await h.tap(b.page, b.cdp, settings);
  const open = await h.until(b.page, s => s.buttons.length !== 0 && !h.button(s, 'Play') || h.button(s, 'Close'), 'Settings open');
  await b.page.evaluate(() => history.back());
  const back = await h.until(b.page, s => h.button(s, 'Play') && !h.button(s, 'Close'), 'the menu again');
  assert.ok(back && open);
});

test('a finished run: the picture goes to the share sheet, and the browser is asked once to keep the record', async () => {
  await b.page.goto(url);
  await phoneLog();
  await startRun();
  await fly();
  // Up where the enemies come in, the ship does not live long.
  await h.slide(b.page, b.cdp, {x: 195, y: 700}, {x: 195, y: 160}, 10);
  const end = await h.until(b.page, s => s.scene === 'sc_Menu' && h.button(s, 'Share'), 'the end panel', 90000);
  assert.equal((await phoneLog()).filter(l => l.startsWith('persist')).length, 0, 'asked before any gesture');
  await h.liftAll(b.cdp);
  await h.tap(b.page, b.cdp, h.button(end, 'Share'));
  await b.page.waitForFunction(() => window.phoneLog.some(l => l.startsWith('share')));
  const log = await phoneLog();
  assert.ok(log.includes('share screenshot.png image/png true') || log.some(l => /^share \S+\.png image\/png true$/.test(l)), log.join('\n'));
  // The tap was the gesture the browser asks for.
  assert.deepEqual(log.filter(l => l.startsWith('persist')), ['persist true']);
  assert.equal((await h.state(b.page)).storageKept, 1, 'the game was not told the record is kept');
  // Once is enough.
  await h.tap(b.page, b.cdp, {x: 5, y: 5});
  assert.deepEqual((await phoneLog()).filter(l => l.startsWith('persist')), []);
});

// The game server the Online card talks to, played by the browser itself: a sign-in and a
// name saved, each request kept in `asked`.
async function fakeServer(page, asked) {
  await page.route(/^http:\/\/127\.0\.0\.1:9\//, route => {
    const r = route.request();
    const path = new URL(r.url()).pathname;
    asked.push(`${r.method()} ${path} ${r.postData() || ''}`.trim());
    const json = (status, body) => route.fulfill({status, contentType: 'application/json', body: JSON.stringify(body),
                                                  headers: {'Access-Control-Allow-Origin': '*'}});
    if (r.method() === 'OPTIONS') return route.fulfill({status: 204, headers: {'Access-Control-Allow-Origin': '*',
      'Access-Control-Allow-Methods': '*', 'Access-Control-Allow-Headers': '*'}});
    if (r.method() === 'POST' && path === '/v1/players') return json(201, {id: 'p1', secret: 's1'});
    return json(200, {});
  });
}

test('a text field brings up the phone\'s keyboard: its typing reaches the field once, Enter closes it', async () => {
  const asked = [];
  await fakeServer(b.page, asked);
  await b.page.goto(url + '?server=http://127.0.0.1:9');
  let s = await menu();
  await h.tap(b.page, b.cdp, h.button(s, 'Settings'));
  s = await h.until(b.page, s => h.button(s, 'Online'), 'Settings with Online');
  await h.tap(b.page, b.cdp, h.button(s, 'Online'));
  s = await h.until(b.page, s => h.button(s, 'Save name'), 'the Online card');
  const typing = () => b.page.evaluate(() => {
    const e = document.activeElement;
    return e && e.tagName === 'INPUT' ? {mode: e.inputMode, limit: e.maxLength, value: e.value} : null;
  });
  assert.equal(await typing(), null);

  // A tap on the name field: the page's hidden box takes the focus (the phone's keyboard
  // opens), set to the field's limit.
  await h.tap(b.page, b.cdp, await h.where(b.page, 'Name'));
  await b.page.waitForFunction(() => document.activeElement && document.activeElement.tagName === 'INPUT');
  assert.deepEqual(await typing(), {mode: 'text', limit: 16, value: ''});
  // A soft keyboard's typing as a hardware keyboard's: key events and the box's input, once.
  await b.page.keyboard.type('Adx');
  await b.page.keyboard.press('Backspace');  // the box is empty again: its key goes to the game
  await b.page.keyboard.type('a');
  assert.equal((await typing()).value, '', 'the box keeps what was typed');
  await b.page.keyboard.press('Enter');
  await b.page.waitForFunction(() => document.activeElement === document.body || document.activeElement === null);
  await h.frames(b.page, 2);
  await h.tap(b.page, b.cdp, h.button(await h.state(b.page), 'Save name'));
  await h.until(b.page, () => asked.some(a => a.startsWith('PUT /v1/players/me')), 'the name sent');
  const field = asked.find(a => a.startsWith('PUT /v1/players/me'));
  assert.equal(field, 'PUT /v1/players/me {"name":"Ada"}');

  // The code field: its own limit; a tap elsewhere on the card ends the edit and closes the keyboard.
  const code = await h.where(b.page, 'Code');
  await h.tap(b.page, b.cdp, code);
  await b.page.waitForFunction(() => document.activeElement && document.activeElement.tagName === 'INPUT');
  assert.equal((await typing()).limit, 9);
  // The keyboard put away (the box loses the focus, the page keeps it) ends the edit, so a
  // tap on the field opens the keyboard again.
  await b.page.evaluate(() => document.activeElement.blur());
  await h.frames(b.page, 2);
  await h.tap(b.page, b.cdp, code);
  await b.page.waitForFunction(() => document.activeElement && document.activeElement.tagName === 'INPUT');
  const title = await h.where(b.page, 'Title');
  await h.tap(b.page, b.cdp, title);
  await b.page.waitForFunction(() => !document.activeElement || document.activeElement.tagName !== 'INPUT');
  await b.page.unroute(/^http:\/\/127\.0\.0\.1:9\//);
});
