// Lighthouse's audit of the built page in its mobile preset (a mid-range phone on a slow 4G
// line, simulated), in Debian's chromium, as tests/web/serve.js serves the page. Accessibility
// and best practices are rules the page keeps or breaks, and must score 90 or more;
// performance is a simulation of a slower machine and is reported with what costs it most
// (bench/results-web.txt has the measured figures). VORSILT_LIGHTHOUSE=FILE keeps the report.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const h = require('./harness');

test('Lighthouse, mobile: accessibility and best practices at 90 or more; performance reported', async () => {
  const {launch} = await import('chrome-launcher');
  const lighthouse = (await import('lighthouse')).default;
  const {server, url} = await h.startServer();
  // A free port of 127.0.0.1 for the browser's DevTools.
  const port = await new Promise((resolve, reject) => {
    const probe = require('net').createServer().once('error', reject);
    probe.listen(0, '127.0.0.1', () => { const p = probe.address().port; probe.close(() => resolve(p)); });
  });
  const chrome = await launch({
    chromePath: h.chromiumPath(), port,
    // No sandbox, as playwright launches it for the other tests (its default).
    chromeFlags: ['--headless=new', '--no-sandbox', ...h.browserArgs],
    logLevel: 'silent',
  });
  try {
    const result = await lighthouse(url, {port: chrome.port, output: 'json', logLevel: 'error',
                                          onlyCategories: ['performance', 'accessibility', 'best-practices']});
    const lhr = result.lhr;
    if (process.env.VORSILT_LIGHTHOUSE) fs.writeFileSync(process.env.VORSILT_LIGHTHOUSE, result.report);
    const scores = Object.fromEntries(Object.values(lhr.categories).map(c => [c.id, Math.round(c.score * 100)]));
    // What each category loses most on, for the note beside the scores.
    const losing = id => lhr.categories[id].auditRefs
      .filter(r => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 0.9)
      .map(r => `${r.id}${lhr.audits[r.id].displayValue ? ' (' + lhr.audits[r.id].displayValue + ')' : ''}`);
    console.log(`lighthouse (mobile): ${JSON.stringify(scores)}`);
    for (const id of Object.keys(scores)) if (scores[id] < 100) console.log(`  ${id} loses on: ${losing(id).join(', ')}`);
    assert.equal(lhr.runtimeError, undefined, JSON.stringify(lhr.runtimeError));
    assert.ok(scores.accessibility >= 90, `accessibility ${scores.accessibility}: ${losing('accessibility').join(', ')}`);
    assert.ok(scores['best-practices'] >= 90, `best practices ${scores['best-practices']}: ${losing('best-practices').join(', ')}`);
    assert.ok(scores.performance > 0);
  } finally {
    await chrome.kill();
    server.close();
  }
});
