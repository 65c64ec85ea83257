// The page's Scores and end panel as a player meets them: a finished run's entry is
// watched in the page (it reloads itself to show the replay and comes back), the entry a
// session could not check is checked as the next start begins, "Rate" is not offered
// where no store can take it, and the privacy page is served with the page.
// Run with `bash tests/web/run` (it builds the page first).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const h = require('./harness');

const repo = path.resolve(__dirname, '..', '..');
const vorsilt = process.env.VORSILT_BINARY || path.join(repo, 'build', 'vorsilt');

let server, url, b;

test.before(async () => {
  ({server, url} = await h.startServer());
  b = await h.launch(h.newProfile());
});

test.afterEach(() => {
  if (process.env.VORSILT_WEB_LOG) console.log(b.lines.join('\n'));
});
h.oneBrowserPerFile(test, () => b, () => server);

// A tap that may leave the page: no frames are awaited after the lift.
async function press(at) {
  await h.touch(b.cdp, 'touchStart', [at]);
  await h.frames(b.page, 2).catch(() => {});  // gone already: the replay leaves on the touch
  await h.touch(b.cdp, 'touchEnd', []).catch(() => {});
}

const board = s => JSON.parse((s.record && s.record['scores.board']) || '[]');

// Plays one run to its end: the finger held still, the enemies finish it.
async function finishRun() {
  await h.playFromMenu(b.page, b.cdp);
  await h.fingerDown(b.page, b.cdp);
  await h.until(b.page, s => s.scene === 'sc_Menu', 'the run\'s end', 240000);
  await h.liftAll(b.cdp);
  return h.until(b.page, s => board(s).length > 0 && h.button(s, 'Scores'), 'the end panel with its entry');
}

test('a finished run is watched in the page, and its entry is checked at the next start', {timeout: 400000}, async () => {
  await b.page.goto(url);
  let s = await finishRun();
  assert.equal(h.button(s, 'Rate'), undefined, 'no store to rate the game in: no Rate');
  assert.equal(board(s)[0].check, 0, 'no check runs in the page during the session');

  await h.tap(b.page, b.cdp, h.button(s, 'Scores'));
  s = await h.until(b.page, s => h.button(s, 'Watch'), 'the Scores screen with Watch');
  // The page reloads itself to show the replay in a world of its own.
  const reloaded = b.page.waitForURL(u => new URL(u).searchParams.get('replay') === '1', {timeout: 30000});
  await press(h.button(s, 'Watch'));
  await reloaded;
  s = await h.until(b.page, s => s.scene === 'sc_Game' && s.frame > 30, 'the replay playing');
  // A touch goes back to the game, which checks the entry as it starts.
  const back = b.page.waitForURL(u => !new URL(u).searchParams.has('replay'), {timeout: 30000});
  await press({x: 195, y: 400});
  await back;
  s = await h.until(b.page, s => s.scene === 'sc_Menu' && board(s).length > 0, 'the game again');
  assert.equal(board(s)[0].check, 1, 'the entry played again to its figures at this start');
});

// `vorsilt serve --web build-web` on 127.0.0.1 with a database of its own; it checks runs
// on the content as the page packs it (no README files). Resolves to {proc, url, dir}.
async function startGameServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorsilt-serve-'));
  const content = path.join(dir, 'content');
  fs.cpSync(path.join(repo, 'content'), content, {recursive: true, filter: f => !f.endsWith('.md')});
  const proc = childProcess.spawn(vorsilt, ['serve', '--listen', '127.0.0.1:0', '--database', path.join(dir, 'server.db'),
                                            '--web', path.join(repo, 'build-web'), '--content', content, '--workers', '2'],
                                  {stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server did not say where it listens')), 30000);
    proc.on('exit', code => reject(new Error('the server ended (' + code + ')')));
    readline.createInterface({input: proc.stdout}).on('line', line => {
      let j = null;
      try { j = JSON.parse(line); } catch (e) { return; }
      if (j && j.event === 'listening') { clearTimeout(timer); resolve(j.port); }
    });
  });
  return {proc, dir, url: `http://127.0.0.1:${port}/`};
}

const hasServe = () => {
  try {
    return /^\s*serve\b/m.test(childProcess.spawnSync(vorsilt, ['--help'], {encoding: 'utf8'}).stdout);
  } catch (e) {
    return false;
  }
};

test('a run played on the page its game server serves is ranked on the everyone board', {timeout: 400000, skip: !hasServe() && 'this build has no `vorsilt serve`'}, async () => {
  const game = await startGameServer();
  try {
    await b.page.goto(game.url);
    await h.until(b.page, s => s.scene === 'sc_Menu' && h.button(s, 'Play'), 'the menu');
    await finishRun();
    const players = s => JSON.parse((s.record && s.record['svc.online.players']) || '{}');
    const origin = game.url.replace(/\/$/, '');
    const queue = s => JSON.parse((s.record && s.record['svc.online.queue']) || '[]');
    // Sent from the page, played again by the server, accepted: the queue says so.
    const s = await h.until(b.page, s => queue(s).some(i => i.state === 1), 'the run accepted by the server', 120000);
    const me = players(s)[origin];
    assert.ok(me && me.id, 'signed in to the page\'s own server: ' + JSON.stringify(players(s)));
    const res = await b.page.request.get(game.url + 'v1/boards/high-scores?from=top&limit=10');
    assert.equal(res.status(), 200);
    const entry = (await res.json()).entries.find(e => e.player === me.id);
    assert.ok(entry && entry.rank >= 1, 'the player is on the everyone board');
    assert.equal(entry.score, queue(s).find(i => i.state === 1).score);
    // The Scores screen's everyone board shows it, with its replay to watch.
    const scores = await h.until(b.page, s => h.button(s, 'Scores'), 'the end panel');
    await h.tap(b.page, b.cdp, h.button(scores, 'Scores'));
    const tabs = await h.until(b.page, s => h.button(s, 'Everyone'), 'the Scores screen\'s tabs');
    await h.tap(b.page, b.cdp, h.button(tabs, 'Everyone'));
    await h.until(b.page, s => h.button(s, 'Watch'), 'the everyone board with its entry');
  } finally {
    game.proc.kill('SIGTERM');
    fs.rmSync(game.dir, {recursive: true, force: true});
  }
});

test('the privacy page is served with the page and says what is kept', async () => {
  const res = await b.page.request.get(url + 'privacy.html');
  assert.equal(res.status(), 200);
  const text = await res.text();
  for (const says of ['IndexedDB', 'replays', 'player id', 'Transfer records']) assert.ok(text.includes(says), says);
});
