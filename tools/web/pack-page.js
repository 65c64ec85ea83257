// Finishes the page in the build folder once the program is linked: the program gzipped
// beside it (the data's gzip comes from pack-data.js), the icons drawn from the game's own
// vector icon, the shell and the manifest with the files' sizes, and the service worker that
// keeps them all for offline play (Workbox, precaching each file by its revision).
//   node tools/web/pack-page.js OUT_DIR WEB_SOURCE_DIR DIST_DIR
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [out, web, dist] = process.argv.slice(2);
if (!dist) {
  console.error('usage: node tools/web/pack-page.js OUT_DIR WEB_SOURCE_DIR DIST_DIR');
  process.exit(2);
}
let workbox;
try {
  workbox = require('workbox-build');
} catch (e) {
  console.error('pack-page: no workbox-build in tools/web/node_modules: run bash scripts/setup');
  process.exit(1);
}
const at = f => path.join(out, f);

fs.writeFileSync(at('vorsilt.wasm.gz'), zlib.gzipSync(fs.readFileSync(at('vorsilt.wasm')), {level: 9}));

// Icons: the launcher's (any shape, and a full-bleed one the system may cut to its own
// mask) and the one Apple's home screen asks for, which it shows on black where it is clear.
const icons = [['vorsilt.svg', 192, 'icon-192.png'], ['vorsilt.svg', 512, 'icon-512.png'],
               ['vorsilt-maskable.svg', 512, 'icon-maskable-512.png'], ['vorsilt-maskable.svg', 180, 'apple-touch-icon.png']];
for (const [svg, size, png] of icons) {
  try {
    execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', at(png), path.join(dist, svg)]);
  } catch (e) {
    console.error(`pack-page: rsvg-convert did not draw ${png} (${e.message}); bash scripts/setup installs it`);
    process.exit(1);
  }
}
fs.copyFileSync(path.join(dist, 'vorsilt.svg'), at('vorsilt.svg'));
// The privacy page the game's Privacy button opens beside the page (precached with it).
fs.copyFileSync(path.join(dist, 'privacy.html'), at('privacy.html'));
fs.copyFileSync(path.join(web, 'manifest.webmanifest'), at('manifest.webmanifest'));

const sizes = {};
for (const f of ['vorsilt.js', 'vorsilt.wasm', 'vorsilt.wasm.gz', 'vorsilt.data', 'vorsilt.data.gz'])
  sizes[f] = fs.statSync(at(f)).size;
const shell = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
if (!shell.includes('/*@SIZES@*/{}')) {
  console.error('pack-page: index.html has no place for the sizes (/*@SIZES@*/{})');
  process.exit(1);
}
fs.writeFileSync(at('index.html'), shell.replace('/*@SIZES@*/{}', JSON.stringify(sizes)));

// The plain program and data are for browsers that cannot inflate: they are kept when they
// are fetched (network first), not precached.
workbox.generateSW({
  globDirectory: out,
  globPatterns: ['*.html', 'vorsilt.js', 'vorsilt.wasm.gz', 'vorsilt.data.gz', 'manifest.webmanifest',
                 '*.png', 'vorsilt.svg'],
  globIgnores: ['vorsilt_bake_art*', '**/node_modules/**'],
  swDest: at('sw.js'),
  mode: 'production',
  sourcemap: false,
  inlineWorkboxRuntime: true,
  // A new version waits for the next launch (the shell tells it when, by a message).
  skipWaiting: false,
  clientsClaim: false,
  cleanupOutdatedCaches: true,
  maximumFileSizeToCacheInBytes: 64 * 1024 * 1024,
  // Every address of the page (its query names a scene, a seed, a benchmark) is the shell.
  navigateFallback: 'index.html',
  directoryIndex: 'index.html',
  runtimeCaching: [{urlPattern: /\/vorsilt\.(wasm|data)$/, handler: 'NetworkFirst', options: {cacheName: 'vorsilt-plain'}}],
}).then(({count, size, warnings}) => {
  for (const w of warnings) console.error('pack-page: ' + w);
  console.log(`pack-page: sw.js precaches ${count} files, ${(size / 1e6).toFixed(2)} MB`);
}, e => {
  console.error('pack-page: the service worker was not made (' + e.message + ')');
  process.exit(1);
});
