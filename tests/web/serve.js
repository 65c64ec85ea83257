// Serves the built page (build-web/) over HTTP, gzipped where the browser accepts it.
//   node tests/web/serve.js [--port N] [--host ADDR] [--dir DIR]
// Also used by the browser test, which starts it on a free port of 127.0.0.1.
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.svg': 'image/svg+xml', '.json': 'application/json',
};

// Only the page's own files, named plainly: no folders, no dot files, no climbing out.
function fileFor(root, url) {
  let name;
  try { name = decodeURIComponent(new URL(url, 'http://page').pathname).replace(/^\/+/, ''); } catch (e) { return null; }
  if (name === '') name = 'index.html';
  if (!/^[A-Za-z0-9_-][A-Za-z0-9_.-]*$/.test(name) || !(path.extname(name) in types)) return null;
  return path.join(root, name);
}

function serve(root, port, host) {
  const cache = new Map();  // file -> {mtime, raw, gz}
  const server = http.createServer((req, res) => {
    const file = fileFor(root, req.url);
    let stat;
    try { stat = file && fs.statSync(file); } catch (e) { stat = null; }
    if (!stat || !stat.isFile() || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      res.end('not found\n');
      return;
    }
    let entry = cache.get(file);
    if (!entry || entry.mtime !== stat.mtimeMs) {
      const raw = fs.readFileSync(file);
      entry = {mtime: stat.mtimeMs, raw, gz: zlib.gzipSync(raw, {level: 9})};
      cache.set(file, entry);
    }
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    const body = gzip ? entry.gz : entry.raw;
    const headers = {'Content-Type': types[path.extname(file)], 'Content-Length': body.length, 'Cache-Control': 'no-cache'};
    if (gzip) headers['Content-Encoding'] = 'gzip';
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve, fileFor};

if (require.main === module) {
  const args = process.argv.slice(2);
  const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 && i + 1 < args.length ? args[i + 1] : def; };
  const port = Number(opt('--port', '8080'));
  const host = opt('--host', '127.0.0.1');
  const root = path.resolve(opt('--dir', path.join(__dirname, '..', '..', 'build-web')));
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('serve: --port takes a number from 0 to 65535');
    process.exit(2);
  }
  serve(root, port, host).then(server => {
    const p = server.address().port;
    console.log(`Vorsilt is served at http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${p}/`);
    if (host === '0.0.0.0') {
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list) if (a.family === 'IPv4' && !a.internal) console.log(`  on this network: http://${a.address}:${p}/`);
    }
    console.log('Ctrl-C stops it.');
  }, e => {
    console.error(`serve: cannot listen on ${host}:${port} (${e.code || e.message})`);
    process.exit(1);
  });
}
