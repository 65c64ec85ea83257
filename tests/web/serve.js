// Serves the built page (build-web/) over HTTP, compressed (brotli or gzip) as the browser
// accepts; files that are gzip already go as they are.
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
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.gz': 'application/gzip',
};
const compressible = ext => !['.gz', '.png'].includes(ext);

// The encoding to send: brotli before gzip, as the request accepts (a q of 0 refuses).
function encodingFor(header) {
  const accepted = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map(p => p.trim()).find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted.has('br') ? 'br' : accepted.has('gzip') ? 'gzip' : '';
}

// Only the page's own files, named plainly: no folders, no dot files, no climbing out.
function fileFor(root, url) {
  let name;
  try { name = decodeURIComponent(new URL(url, 'http://page').pathname).replace(/^\/+/, ''); } catch (e) { return null; }
  if (name === '') name = 'index.html';
  if (!/^[A-Za-z0-9_-][A-Za-z0-9_.-]*$/.test(name) || !(path.extname(name) in types)) return null;
  return path.join(root, name);
}

// `plain`: no compression at all, as the plainest static server sends files; `only`: that one
// encoding ('gzip' or 'br') where the browser accepts it (bench/web compares them).
function serve(root, port, host, {plain = false, only = ''} = {}) {
  const cache = new Map();  // file -> {mtime, raw, gzip, br}, the compressed forms made when first asked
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
      entry = {mtime: stat.mtimeMs, raw: fs.readFileSync(file)};
      cache.set(file, entry);
    }
    const ext = path.extname(file);
    let encoding = !plain && compressible(ext) ? encodingFor(req.headers['accept-encoding']) : '';
    if (only && encoding) encoding = new RegExp('\\b' + only + '\\b').test(req.headers['accept-encoding']) ? only : '';
    if (encoding && !entry[encoding]) {
      entry[encoding] = encoding === 'br'
        ? zlib.brotliCompressSync(entry.raw, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                       [zlib.constants.BROTLI_PARAM_SIZE_HINT]: entry.raw.length}})
        : zlib.gzipSync(entry.raw, {level: 9});
    }
    const body = encoding ? entry[encoding] : entry.raw;
    const headers = {'Content-Type': types[ext], 'Content-Length': body.length, 'Cache-Control': 'no-cache',
                     'Vary': 'Accept-Encoding'};
    if (encoding) headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve, fileFor, encodingFor};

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
