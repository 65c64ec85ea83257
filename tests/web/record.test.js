// The page's record where a player can lose it: a second tab of the game, a browser that
// fails the start-up read, records set aside before. Each case has a profile of its own.
// Run with `bash tests/web/run` (it builds the page first).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness');

const elsewhere = 'The game is open elsewhere - progress will not be saved';
const unsaved = 'Progress cannot be saved on this device';

let server, url;
const open = [];

test.before(async () => {
  ({server, url} = await h.startServer());
});

test.after(async () => {
  for (const b of open) await b.context.close().catch(() => {});
  if (server) server.close();
  h.removeProfiles();
});

async function launch() {
  const b = await h.launch(h.newProfile());
  open.push(b);
  return b;
}

// Generous: a loaded machine runs several browsers with a software renderer.
const kMenuTimeout = 90000;
const menu = (page, what) => h.until(page, s => s.scene === 'sc_Menu' && h.button(s, 'Play'), what, kMenuTimeout);

// Plays into a run from the menu, and back to the menu by reloading: the run's start is
// counted in the record (gamesStarted).
async function startRun(page, cdp) {
  const s = await menu(page, 'the menu with Play');
  const started = s.record.gamesStarted || 0;
  await h.tap(page, cdp, h.button(s, 'Play'));
  return h.until(page, s => s.scene === 'sc_Game' && s.record.gamesStarted === started + 1, 'the run counted');
}

// What the browser keeps under `key`, read straight from the database (or undefined).
function stored(page, storeName, key) {
  return page.evaluate(([storeName, key]) => new Promise((resolve, reject) => {
    const req = indexedDB.open('vorsilt');
    req.onsuccess = () => {
      const get = req.result.transaction(storeName).objectStore(storeName).get(key);
      get.onsuccess = () => { req.result.close(); resolve(get.result); };
      get.onerror = () => reject(get.error);
    };
    req.onerror = () => reject(req.error);
  }), [storeName, key]);
}

function put(page, storeName, entries) {
  return page.evaluate(([storeName, entries]) => new Promise((resolve, reject) => {
    const req = indexedDB.open('vorsilt');
    req.onsuccess = () => {
      const tx = req.result.transaction(storeName, 'readwrite');
      for (const e of entries) {
        if (e[1] === null) tx.objectStore(storeName).delete(e[0]);
        else tx.objectStore(storeName).put(e[1], e[0]);
      }
      tx.oncomplete = () => { req.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }), [storeName, entries]);
}

test('a second tab plays without saving, and taking over moves the saving to it', async () => {
  const first = await launch();
  await first.page.goto(url);
  await startRun(first.page, first.cdp);
  const saved = (await stored(first.page, 'record', 'gamesStarted'))[1];
  assert.equal((await h.state(first.page)).notice, '');

  const page = await first.context.newPage();
  const cdp = await first.context.newCDPSession(page);
  const lines = [];
  page.on('console', m => lines.push(m.text()));
  await page.goto(url);
  let s = await menu(page, 'the second tab\'s menu');
  assert.equal(s.notice, elsewhere);
  assert.equal(s.record.gamesStarted, saved, 'the second tab plays what the first saved');
  assert.ok(lines.some(l => /open in another tab of this browser/.test(l)), lines.join('\n'));
  assert.ok(await page.isVisible('#vorsilt-take-over'), 'no offer to take over');

  // Its run is counted in its memory only.
  await startRun(page, cdp);
  await h.frames(page, 10);
  assert.equal((await stored(first.page, 'record', 'gamesStarted'))[1], saved, 'the second tab wrote the record');

  // Taken over: the second tab starts again as the owner, the first stops saving and says so.
  await page.click('#vorsilt-take-over');
  s = await h.until(page, s => s.scene === 'sc_Menu' && s.notice === '' && s.frame > 5, 'the second tab owning the record');
  assert.equal(s.record.gamesStarted, saved);
  await h.until(first.page, s => s.notice === elsewhere, 'the first tab saying it no longer saves');
  assert.ok(await first.page.isVisible('#vorsilt-take-over'), 'the first tab offers to take it back');
  await first.page.goto(url);  // a reload is still the other tab's guest
  await startRun(first.page, first.cdp);
  await h.frames(first.page, 10);
  assert.equal((await stored(page, 'record', 'gamesStarted'))[1], saved, 'the first tab wrote after it was taken over');
  await startRun(page, cdp);
  await h.frames(page, 10);
  assert.equal((await stored(page, 'record', 'gamesStarted'))[1], saved + 1, 'the owner did not save');
  await page.close();
  assert.deepEqual(first.problems, [], 'the page reported errors');
  await first.context.close();
});

// Breaks the page's first transaction on the record's rows, as a browser failing the
// start-up read does (the folder of files has a database of its own, left alone).
const breakFirstRead = () => {
  if (!/breakread/.test(location.search)) return;
  const transaction = IDBDatabase.prototype.transaction;
  let broken = false;
  IDBDatabase.prototype.transaction = function (...args) {
    const tx = transaction.apply(this, args);
    if (!broken && [].concat(args[0]).includes('record')) {
      broken = true;
      queueMicrotask(() => tx.abort());
    }
    return tx;
  };
};

test('a failed read plays in memory, says so, and deletes nothing', async () => {
  const b = await launch();
  await b.context.addInitScript(breakFirstRead);
  await b.page.goto(url);
  await startRun(b.page, b.cdp);
  const saved = (await stored(b.page, 'record', 'gamesStarted'))[1];
  assert.ok(saved >= 1);

  b.lines.length = 0;
  await b.page.goto(url + '?breakread=1');
  let s = await menu(b.page, 'the menu after a failed read');
  assert.equal(s.notice, unsaved);
  assert.equal(s.record.gamesStarted, undefined, 'nothing was read, yet the game claims it was');
  assert.ok(b.lines.some(l => /could not read the stored record/.test(l)), b.lines.join('\n'));
  assert.ok(!b.lines.some(l => /set it aside/.test(l)), b.lines.join('\n'));
  await startRun(b.page, b.cdp);
  await h.frames(b.page, 10);

  await b.page.goto(url);
  s = await menu(b.page, 'the menu after a good read');
  assert.equal(s.notice, '');
  assert.equal(s.record.gamesStarted, saved, 'the record was changed or wiped');
  assert.equal(await stored(b.page, 'aside', 'damaged-1/gamesStarted'), undefined, 'something was set aside');
  assert.deepEqual(b.problems, [], 'the page reported errors');
  await b.context.close();
});

test('a damaged record is set aside past the ones set aside before, and rows of text that is not UTF-8 are kept aside', async () => {
  const b = await launch();
  await b.page.goto(url);
  await startRun(b.page, b.cdp);
  // Two records set aside earlier, and their count lost.
  await put(b.page, 'aside', [['damaged-1/gamesStarted', [1, 11]], ['damaged-2/gamesStarted', [1, 22]]]);
  await put(b.page, 'meta', [['asides', null], ['format', 'not ours']]);
  b.lines.length = 0;
  await b.page.goto(url);
  await menu(b.page, 'the menu after the damage');
  assert.ok(b.lines.some(l => /set it aside as damaged-3 and started a fresh record/.test(l)), b.lines.join('\n'));
  assert.deepEqual(await stored(b.page, 'aside', 'damaged-1/gamesStarted'), [1, 11]);
  assert.deepEqual(await stored(b.page, 'aside', 'damaged-2/gamesStarted'), [1, 22]);
  assert.equal((await stored(b.page, 'aside', 'damaged-3/gamesStarted'))[1], 1);

  // A byte that is not UTF-8 in the ship's name (bytes are kept one a character).
  await put(b.page, 'record', [['shipskin', [3, 'Alph\u00ff']]]);
  b.lines.length = 0;
  await b.page.goto(url);
  await startRun(b.page, b.cdp);
  assert.ok(b.lines.some(l => /left out the unreadable row "shipskin" \(text that is not UTF-8\)/.test(l)), b.lines.join('\n'));
  assert.ok(b.lines.some(l => /unreadable row\(s\) are kept aside as unreadable-1/.test(l)), b.lines.join('\n'));
  assert.deepEqual(await stored(b.page, 'aside', 'unreadable-1/shipskin'), [3, 'Alph\u00ff']);
  assert.deepEqual(b.problems, [], 'the page reported errors');
});

// Whether the browser's own database holds the replay named `replay` (read through a
// connection of its own, so only what a transaction completed). The board entry that names
// it is written in the same transaction.
function storedReplay(replay) {
  return new Promise(resolve => {
    const req = indexedDB.open('vorsilt');
    req.onerror = () => resolve(false);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(['files'], 'readonly');
      const files = tx.objectStore('files').getAllKeys();
      tx.oncomplete = () => {
        db.close();
        resolve(files.result.some(k => String(k).endsWith('/' + replay)));
      };
      tx.onabort = () => { db.close(); resolve(false); };
    };
  });
}

// A run's end commits its score, its board entry and its replay at once: a browser that
// dies before the folder of replays is stored must still find the replay at the next start.
test('a finished run keeps its replay when the browser dies at once', async () => {
  const profile = h.newProfile();
  let b = await h.launch(profile);
  open.push(b);
  await b.page.goto(url);
  let s = await h.playFromMenu(b.page, b.cdp, kMenuTimeout);
  // The folder of replays is never stored from here on, as when the browser dies first.
  await b.page.evaluate(() => {
    const syncfs = Module.FS.syncfs;
    Module.FS.syncfs = (populate, done) => (populate ? syncfs(populate, done) : undefined);
  });
  const finished = s.record.gamesfinished || 0;
  // Held still, the ship does not live long.
  await h.fingerDown(b.page, b.cdp);
  s = await h.until(b.page, s => (s.record.gamesfinished || 0) === finished + 1 && s.record['scores.board'],
                    'the run over and on the board', 180000);
  const entry = JSON.parse(s.record['scores.board'])[0];
  assert.ok(entry && entry.replay, s.record['scores.board']);
  // The page shows the entry as soon as the run ends; the browser holds it once the
  // durable transaction that carries it completes. Kill it only then: before, there is
  // nothing the page could have kept.
  for (const end = Date.now() + 30000; !(await b.page.evaluate(storedReplay, entry.replay));) {
    assert.ok(Date.now() < end, 'the browser never held the finished run');
    await b.page.waitForTimeout(50);
  }
  await h.killBrowser(b, profile);

  b = await h.launch(profile);
  open.push(b);
  await b.page.goto(url);
  s = await h.until(b.page, s => s.scene === 'sc_Menu', 'the menu after the browser died');
  assert.equal(s.record.gamesfinished, finished + 1);
  assert.equal(JSON.parse(s.record['scores.board'])[0].replay, entry.replay);
  const kept = await b.page.evaluate(name => Module.FS.analyzePath('/record/replays/' + name).exists, entry.replay);
  assert.ok(kept, 'the board names a replay the browser lost');
  await b.context.close();
});
