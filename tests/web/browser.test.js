// The web build in Debian's chromium as a phone, by touch, through the game's test hook
// (window.vorsilt). One profile plays through in order: menu, run, drag, lift, resume,
// a second finger, focus lost three ways, a screenshot, a reload, a killed browser, a
// damaged record, then the phone turned sideways and back (tests/web/pwa.test.js: the page as an app
// a phone keeps; phone.test.js: the phone's own features). Run with `bash tests/web/run` (it builds the page first).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const process = require('process');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

let server, url, profile, b;
let runStartTime = 0;

test.before(async () => {
  ({server, url} = await h.startServer());
  profile = h.newProfile();
  b = await h.launch(profile);
});

h.oneBrowserPerFile(test, () => b, () => server);

const ship = () => h.where(b.page, 'Player');
const same = (p, q) => Math.abs(p.x - q.x) < 1 && Math.abs(p.y - q.y) < 1;

async function startRun() {
  const s = await h.playFromMenu(b.page, b.cdp);
  runStartTime = s.gameTime;
  return s;
}

// The run waits for the finger, and does not pause in its first seconds: puts one down,
// drags it and holds it there past them. Returns where the finger is.
async function fingerIn() {
  const to = await h.fingerDown(b.page, b.cdp);
  await h.until(b.page, s => !s.paused && s.gameTime > runStartTime + 3, 'three seconds of the run');
  return to;
}

// A new run from a fresh load, the finger down in it. Enemies shoot, and a ship held still
// does not live long: each test that needs the run going starts its own.
async function freshRun() {
  await h.liftAll(b.cdp);
  await b.page.goto(url);
  await startRun();
  return fingerIn();
}

test('the page reaches the menu and a touch on Play starts a run', async () => {
  await b.page.goto(url);
  const menu = await h.until(b.page, s => s.scene === 'sc_Menu' && h.button(s, 'Play'), 'the menu');
  assert.equal(menu.focused, true);
  // Buttons are in CSS pixels of the page: Play lies inside the 390 x 844 view.
  const play = h.button(menu, 'Play');
  assert.ok(play.x > 0 && play.x < 390 && play.y > 0 && play.y < 844, JSON.stringify(play));
  await startRun();
  assert.equal((await h.state(b.page)).scene, 'sc_Game');
});

test('a drag moves the ship, lifting the finger pauses, a drag resumes', async () => {
  // What the engine's mixer hands to Web Audio meanwhile: the run's music and shots.
  await b.page.evaluate(() => {
    window.soundPeak = 0;
    vorsiltAudio.tap = mix => { for (const x of mix) window.soundPeak = Math.max(window.soundPeak, Math.abs(x)); };
  });
  const from = await fingerIn();
  const before = await ship();
  await h.slide(b.page, b.cdp, from, {x: 135, y: 660}, 8);
  await h.frames(b.page, 2);
  const after = await ship();
  assert.ok(after.x < before.x - 30 && after.y < before.y - 20, `ship ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
  assert.equal((await h.state(b.page)).paused, false);

  await h.liftAll(b.cdp);
  const paused = await h.until(b.page, s => s.paused, 'the pause after the lift');
  await h.frames(b.page, 20);
  assert.equal((await h.state(b.page)).gameTime, paused.gameTime, 'game time moved while paused');

  await h.touch(b.cdp, 'touchStart', [from]);
  await h.slide(b.page, b.cdp, from, {x: 215, y: 690}, 6);
  const resumed = await h.until(b.page, s => !s.paused, 'the run going on');
  await h.frames(b.page, 10);
  assert.ok((await h.state(b.page)).gameTime > resumed.gameTime, 'game time stands still after the drag');
  await h.liftAll(b.cdp);
  const peak = await b.page.evaluate(() => window.soundPeak);
  assert.ok(peak > 0.01, `the run was silent (peak ${peak})`);
});

test('a second finger does not move the ship', async () => {
  let held = {...(await freshRun()), id: 0};
  let second = {x: 80, y: 300, id: 1};
  const before = await ship();
  await h.touch(b.cdp, 'touchStart', [held, second]);
  await h.frames(b.page, 2);
  await h.slide(b.page, b.cdp, second, {x: 330, y: 500, id: 1}, 8, [held]);
  second = {x: 330, y: 500, id: 1};
  let now = await ship();
  assert.ok(same(now, before), `the second finger moved the ship ${JSON.stringify(before)} -> ${JSON.stringify(now)}`);
  // The first finger still steers...
  await h.slide(b.page, b.cdp, held, {x: 255, y: 690, id: 0}, 5, [second]);
  held = {x: 255, y: 690, id: 0};
  const steered = await ship();
  assert.ok(steered.x > now.x + 20, 'the first finger no longer steers');
  // ...and once it lifts, the finger left down is not taken for it: the run pauses and
  // the ship stays where it was while that finger moves.
  await h.liftOne(b.page, held, [second]);
  await h.until(b.page, s => s.paused, 'the pause after the first finger lifted');
  await h.slide(b.page, b.cdp, second, {x: 100, y: 350, id: 1}, 8, [held]);
  now = await ship();
  assert.ok(same(now, steered), `the finger left down moved the ship ${JSON.stringify(steered)} -> ${JSON.stringify(now)}`);
  assert.equal((await h.state(b.page)).paused, true, 'the finger left down resumed the run');
  await h.liftAll(b.cdp);
});

test('losing focus pauses and stops game time; coming back skips none', async () => {
  let finger = await freshRun();
  for (const way of h.focusWays) {
    const playing = await h.state(b.page);
    assert.equal(playing.paused, false, way.name);
    await h.sendFocus(b.page, way.away);
    const away = await h.state(b.page);
    assert.deepEqual([away.focused, away.paused], [false, true], way.name);
    // The browser goes on animating (as a visible page without focus does); the game does not.
    await h.browserFrames(b.page, 30);
    const later = await h.state(b.page);
    assert.deepEqual([later.gameTime, later.frame], [away.gameTime, away.frame], `${way.name}: the game went on`);

    await h.sendFocus(b.page, way.away === 'hide' ? 'show' : way.back);
    const back = await h.frames(b.page, 5);
    assert.equal(back.focused, true, way.name);
    // The finger was lifted when the page went away, so the run waits paused, and the
    // time away never reaches it.
    assert.equal(back.paused, true, way.name);
    assert.ok(back.gameTime - away.gameTime < 0.05, `${way.name}: game time jumped by ${back.gameTime - away.gameTime}`);
    // A new drag goes on with the run.
    await h.liftAll(b.cdp);
    await h.touch(b.cdp, 'touchStart', [finger]);
    await h.slide(b.page, b.cdp, finger, {x: finger.x + 10, y: finger.y - 10}, 4);
    finger = {x: finger.x + 10, y: finger.y - 10};
    await h.until(b.page, s => !s.paused, `${way.name}: the run going on`);
  }
});

test('a screenshot of the run shows the game', async () => {
  // The run left going on by the test above.
  assert.equal((await h.state(b.page)).paused, false);
  await h.frames(b.page, 5);
  const png = await b.page.screenshot({path: process.env.VORSILT_SCREENSHOT || undefined});
  await h.liftAll(b.cdp);
  // Decoded by the page itself: the picture's colours inside the canvas.
  const seen = await b.page.evaluate(async data => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const r = document.getElementById('canvas').getBoundingClientRect();
    const k = img.width / window.innerWidth;
    const px = g.getImageData(r.left * k, r.top * k, r.width * k, r.height * k).data;
    const colours = new Set();
    let lit = 0;
    for (let i = 0; i < px.length; i += 4 * 7) {
      colours.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
      if (px[i] + px[i + 1] + px[i + 2] > 60) lit++;
    }
    return {colours: colours.size, lit: lit / (px.length / 28), width: img.width, canvas: r.width * r.height};
  }, png.toString('base64'));
  assert.equal(seen.width, 390 * 3, 'the screenshot is not at the phone pixel ratio');
  assert.ok(seen.colours > 40, `only ${seen.colours} colours`);
  assert.ok(seen.lit > 0.3, `only ${Math.round(seen.lit * 100)}% of the canvas is lit`);
  // The canvas is the 9:16 view letterboxed in the phone's portrait screen.
  assert.ok(Math.abs(seen.canvas - 390 * 390 * 16 / 9) < 390 * 2, `canvas area ${seen.canvas}`);
});

test('the record survives a reload', async () => {
  const before = (await h.state(b.page)).record;
  assert.ok(before.gamesStarted >= 1, JSON.stringify(before));
  await b.page.reload();
  const after = await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu after the reload');
  assert.equal(after.record.gamesStarted, before.gamesStarted);
  assert.equal(after.record.HowToPlay, before.HowToPlay);
});

test('the record survives a browser killed mid-run', async () => {
  const started = (await h.state(b.page)).record.gamesStarted;
  await startRun();
  // A few frames after the write, with no focus loss and no flush: only the frame's own
  // commit can have kept it.
  const run = await h.until(b.page, s => s.record.gamesStarted === started + 1, 'the run counted');
  await h.frames(b.page, 5);
  await h.killBrowser(b, profile);
  b = await h.launch(profile);
  await b.page.goto(url);
  const again = await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu after the kill');
  assert.equal(again.record.gamesStarted, run.record.gamesStarted);
});

test('a damaged record is set aside and a fresh one starts, saying so', async () => {
  const kept = (await h.state(b.page)).record;
  await b.page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('vorsilt');
    req.onsuccess = () => {
      const tx = req.result.transaction('meta', 'readwrite');
      tx.objectStore('meta').put('not ours', 'format');
      tx.oncomplete = () => { req.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }));
  b.lines.length = 0;
  await b.page.reload();
  const fresh = await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu after the damage');
  assert.equal(fresh.record.gamesStarted, undefined, 'the damaged record was read');
  assert.ok(b.lines.some(l => /set it aside as damaged-1 and started a fresh record/.test(l)), b.lines.join('\n'));
  const aside = await b.page.evaluate(() => new Promise(resolve => {
    const req = indexedDB.open('vorsilt');
    req.onsuccess = () => {
      const get = req.result.transaction('aside').objectStore('aside').get('damaged-1/gamesStarted');
      get.onsuccess = () => resolve(get.result);
    };
  }));
  assert.deepEqual(aside, [1, kept.gamesStarted], 'the damaged rows were not kept aside');
});

test('turned sideways, a card asks for the phone upright and the game waits; upright, the view is 9:16 again', async () => {
  const canvas = () => b.page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
  const card = () => b.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
  await b.page.setViewportSize({width: 844, height: 390});
  await h.browserFrames(b.page, 5);
  assert.equal(await card(), true, 'no card in landscape');
  const away = await h.state(b.page);
  assert.deepEqual([away.focused, away.paused], [false, true]);
  await h.browserFrames(b.page, 20);
  assert.equal((await h.state(b.page)).frame, away.frame, 'the game went on behind the card');

  const size = {width: 390, height: 844};
  await b.page.setViewportSize(size);
  // The page checks its size on resize and every 32 frames.
  await h.frames(b.page, 40);
  assert.equal(await card(), false, 'the card stays upright');
  assert.equal((await h.state(b.page)).focused, true);
  const c = await canvas();
  const fit = Math.min(size.width, size.height * 9 / 16);
  assert.ok(Math.abs(c.width - fit) < 1.5 && Math.abs(c.height - fit * 16 / 9) < 1.5, JSON.stringify(c));
  assert.ok(Math.abs(c.left + c.width / 2 - size.width / 2) < 1.5, `not centred ${JSON.stringify(c)}`);
  const play = h.button(await h.state(b.page), 'Play');
  assert.ok(play && play.x > c.left && play.x < c.left + c.width && play.y > c.top && play.y < c.top + c.height,
            `Play at ${JSON.stringify(play)} outside ${JSON.stringify(c)}`);
});

// A run played by touch, with a lift and a resume, leaves its replay in the page's record
// folder. VORSILT_PAGE_REPLAYS=DIR copies it out, and scripts/test checks that the native
// build reproduces it (tests/cross_build/run).
test('a run played by touch, paused and resumed, leaves a replay', async () => {
  const replays = () => b.page.evaluate(() => {
    try { return FS.readdir('/record/replays').filter(n => n.endsWith('.vrpl')); } catch (e) { return []; }
  });
  const before = new Set(await replays());
  const from = await freshRun();
  await h.liftAll(b.cdp);
  await h.until(b.page, s => s.paused, 'the pause after the lift');
  await h.touch(b.cdp, 'touchStart', [from]);
  await h.slide(b.page, b.cdp, from, {x: 215, y: 690}, 6);
  await h.until(b.page, s => !s.paused, 'the run going on');
  // A ship held still does not live long: the run ends by itself and the menu comes back.
  await h.until(b.page, s => s.scene === 'sc_Menu', 'the end of the run', 180000);
  await h.liftAll(b.cdp);
  const made = (await replays()).filter(n => !before.has(n));
  assert.equal(made.length, 1, `replays made by the run: ${made}`);
  const dir = process.env.VORSILT_PAGE_REPLAYS;
  if (dir) {
    const bytes = await b.page.evaluate(n => Array.from(FS.readFile('/record/replays/' + n)), made[0]);
    fs.mkdirSync(dir, {recursive: true});
    fs.writeFileSync(path.join(dir, 'page-' + made[0]), Buffer.from(bytes));
  }
});
