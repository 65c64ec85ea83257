// Packs the page's files (the content and the baked art) into vorsilt.data, and its gzip
// beside it, with the toolchain's file packager, and wraps the packager's script so that the
// page decides when it runs: the shell (index.html) downloads the gzip, inflates it in the
// browser, and only then hands it to the packager (Module.getPreloadedPackage), before the
// program starts.
//   node tools/web/pack-data.js PACKAGER OUT_DIR BAKED_ART CONTENT_DIR FILE...
// (each FILE relative to CONTENT_DIR, packed at its own path under /content)
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [packager, out, baked, content, ...files] = process.argv.slice(2);
if (!files.length) {
  console.error('usage: node tools/web/pack-data.js PACKAGER OUT_DIR BAKED_ART CONTENT_DIR FILE...');
  process.exit(2);
}
const data = path.join(out, 'vorsilt.data');
const script = path.join(out, 'vorsilt-data.js');
// Run in OUT_DIR, so the package's name in the script is plain. (It reminds on stderr that the
// program needs a file system, which it has: shown only when the packager fails.)
try {
  const packed = files.map(f => `${path.resolve(content, f)}@/content/${f}`);
  execFileSync('python3', [packager, 'vorsilt.data', '--preload', ...packed, `${path.resolve(baked)}@/baked/art.bin`,
                           '--no-node', '--js-output=vorsilt-data.js'], {cwd: out, stdio: ['ignore', 'inherit', 'pipe']});
} catch (e) {
  process.stderr.write(String(e.stderr || ''));
  console.error('pack-data: the file packager failed');
  process.exit(1);
}
const text = fs.readFileSync(script, 'utf8');
// The packager's first line declares Module, which inside a function would hide the page's.
const head = /^\s*var Module = typeof Module !== ?'undefined' \? Module : \{\};\s*\n/;
if (!head.test(text)) {
  console.error('pack-data: the file packager\'s script does not start as expected; ' + script + ' is left as it is');
  process.exit(1);
}
fs.writeFileSync(path.join(out, 'data-pre.js'),
                 '// Made by tools/web/pack-data.js: the packager\'s script, run when the shell has the data.\n' +
                 'Module.vorsiltLoadData = function () {\n' + text.replace(head, '') + '\n};\n');
fs.rmSync(script);
fs.writeFileSync(data + '.gz', zlib.gzipSync(fs.readFileSync(data), {level: 9}));
