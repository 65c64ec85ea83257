// Runs before the program: reads the address query, the record's rows from IndexedDB and
// the persistent folder (IDBFS), then lets main() start. Also the test hook.

Module.vorsiltQuery = Object.fromEntries(new URLSearchParams(location.search));

// Is this page served by a game server (`vorsilt serve --web`)? Its answers carry the header
// X-Vorsilt-Server. Asked while the program downloads, of the page's own address: once the
// page is installed its service worker answers from the copy it keeps (headers and all), so
// the question never fails offline, and a plain static server is never asked for a path it
// lacks (a 404 or a failed request would be an error in the console). A `?server=` address
// is taken as it is (main.cpp) and a replay needs none.
var vorsiltServerAsked = (typeof fetch !== 'function' || !/^https?:$/.test(location.protocol) ||
                          Module.vorsiltQuery.server || Module.vorsiltQuery.replay)
  ? Promise.resolve(false)
  : Promise.race([
      fetch(location.pathname, {credentials: 'omit'}).then(r => r.headers.has('X-Vorsilt-Server'), () => false),
      new Promise(done => setTimeout(() => done(false), 1500)),
    ]);
Module.canvas = Module.canvas || document.getElementById('canvas');

// The record's database: "record" holds [type, value] per key, "meta" the format mark
// and the count of stores set aside, "aside" the rows of damaged stores as
// "damaged-N/<key>". Every commit is one transaction; a mirror of what was written lets a
// failed transaction be made good by rewriting everything at the next commit.
var vorsiltRecord = {
  db: null, text: null, keys: [], values: [], asides: 0,
  ops: [], mirror: new Map(), resync: false, error: '', marked: false,
  tx: null,  // the latest commit's transaction (bench/web waits for it)

  open() {
    return new Promise(resolve => {
      let req;
      try { req = indexedDB.open('vorsilt', 1); } catch (e) { resolve(); return; }
      req.onupgradeneeded = () => {
        for (const name of ['record', 'meta', 'aside']) req.result.createObjectStore(name);
      };
      req.onerror = req.onblocked = () => resolve();
      req.onsuccess = () => {
        const db = req.result;
        let tx;
        try { tx = db.transaction(['record', 'meta'], 'readonly'); } catch (e) { resolve(); return; }
        const record = tx.objectStore('record'), meta = tx.objectStore('meta');
        const keys = record.getAllKeys(), values = record.getAll();
        const format = meta.get('format'), asides = meta.get('asides');
        tx.oncomplete = () => {
          this.db = db;
          this.keys = keys.result;
          this.values = values.result;
          this.asides = Number(asides.result) || 0;
          const doc = {rows: this.keys.map((k, i) => [k, this.values[i]])};
          if (format.result !== undefined) doc.format = format.result;
          this.marked = format.result === 1;
          this.keys.forEach((k, i) => this.mirror.set(k, this.values[i]));
          this.text = JSON.stringify(doc);
          resolve();
        };
        tx.onerror = tx.onabort = () => { this.db = db; this.text = '{"rows": null}'; resolve(); };
      };
    });
  },

  setAside() {
    if (!this.db) return '';
    const name = 'damaged-' + (this.asides + 1);
    try {
      const tx = this.db.transaction(['record', 'meta', 'aside'], 'readwrite');
      const aside = tx.objectStore('aside');
      this.keys.forEach((k, i) => aside.put(this.values[i], name + '/' + String(k)));
      tx.objectStore('record').clear();
      tx.objectStore('meta').put(1, 'format');
      tx.objectStore('meta').put(this.asides + 1, 'asides');
    } catch (e) {
      return '';
    }
    this.asides += 1;
    this.marked = true;
    this.mirror.clear();
    return name;
  },

  commit(durable) {
    const ops = this.ops;
    this.ops = [];
    // (No destructuring: the toolchain's minifier mangles it.)
    for (const o of ops) {
      if (o[0] === 'clear') this.mirror.clear();
      else if (o[0] === 'delete') this.mirror.delete(o[1]);
      else this.mirror.set(o[1], o[2]);
    }
    const reported = this.error;
    this.error = '';
    const rewrite = this.resync;
    try {
      const tx = this.db.transaction(['record', 'meta'], 'readwrite', {durability: durable ? 'strict' : 'relaxed'});
      this.tx = tx;
      const store = tx.objectStore('record');
      if (!this.marked) tx.objectStore('meta').put(1, 'format');
      if (rewrite) {
        store.clear();
        this.mirror.forEach((v, k) => store.put(v, k));
      } else {
        for (const o of ops) {
          if (o[0] === 'clear') store.clear();
          else if (o[0] === 'delete') store.delete(o[1]);
          else store.put(o[2], o[1]);
        }
      }
      tx.oncomplete = () => { this.marked = true; if (rewrite) this.resync = false; };
      tx.onabort = () => {
        this.resync = true;
        this.error = 'the browser did not save the record (' + (tx.error ? tx.error.name : 'aborted') + ')';
      };
      this.resync = false;
    } catch (e) {
      this.resync = true;
      this.error = 'the browser did not save the record (' + e.name + ')';
    }
    return reported;
  },
};

// The record's folder as files (replays and the like), kept in the browser's storage.
var vorsiltFiles = {
  busy: false, again: false,
  sync() {
    if (this.busy) { this.again = true; return; }
    this.busy = true;
    FS.syncfs(false, err => {
      this.busy = false;
      if (err) console.warn('files: the record folder was not saved (' + err + ')');
      if (this.again) { this.again = false; this.sync(); }
    });
  },
};

// Started at once rather than when the program has compiled: reading the record and
// making the WebGL context then overlap the download and compilation.
const vorsiltRecordRead = typeof indexedDB === 'undefined' ? Promise.resolve() : vorsiltRecord.open();

// Making a WebGL context blocks the page for a while (a software renderer's set-up takes
// hundreds of milliseconds), so it is made as soon as this script has started the
// downloads, and Page::open (app.cpp) takes it over. The attributes are Page::open's.
setTimeout(() => {
  if (Module.calledRun || Module.preinitializedWebGLContext) return;
  try {
    Module.preinitializedWebGLContext = Module.canvas.getContext('webgl2', {
      alpha: false, depth: false, stencil: true, antialias: false, premultipliedAlpha: true,
      preserveDrawingBuffer: false, powerPreference: 'high-performance', failIfMajorPerformanceCaveat: false,
    }) || undefined;
  } catch (e) { /* Page::open tries again, and says why it cannot */ }
}, 0);

Module.preRun = (Module.preRun || []).concat([function () {
  addRunDependency('vorsilt-record');
  vorsiltRecordRead.then(() => removeRunDependency('vorsilt-record'));
  addRunDependency('vorsilt-server');
  vorsiltServerAsked.then(ok => {
    if (ok) Module.vorsiltServer = location.origin;
    removeRunDependency('vorsilt-server');
  });
  FS.mkdir('/pictures');
  FS.mkdir('/record');
  if (typeof indexedDB === 'undefined') return;
  FS.mount(IDBFS, {}, '/record');
  addRunDependency('vorsilt-files');
  FS.syncfs(true, err => {
    if (err) console.warn('files: the record folder could not be read (' + err + ')');
    removeRunDependency('vorsilt-files');
  });
}]);

// When the program was compiled, its files and the record read, and main() about to run
// (bench/web splits the start time with it).
Module.onRuntimeInitialized = function () { window.vorsilt.runtimeReady = performance.now(); };

// For automation: the running game as data. Button centres are CSS pixels of the page.
window.vorsilt = {
  shown: {},  // scene name -> performance.now() of its first frame on the screen
  runtimeReady: 0,
  state() {
    if (!Module.calledRun || !Module._vorsilt_state) return null;
    const s = JSON.parse(UTF8ToString(Module._vorsilt_state()));
    if (!s) return s;
    const r = Module.canvas.getBoundingClientRect();
    for (const b of s.buttons) { b.x += r.left; b.y += r.top; }
    return s;
  },
  // The main thread's milliseconds in the game's frames so far, and how many (bench/web).
  work() {
    if (!Module.calledRun || !Module._vorsilt_work_ms) return null;
    return {frames: Module._vorsilt_frames(), ms: Module._vorsilt_work_ms()};
  },
  // The screen position of the first active object of that name, or null.
  where(name) {
    if (!Module.calledRun || !Module._vorsilt_where) return null;
    const p = JSON.parse(UTF8ToString(Module.ccall('vorsilt_where', 'number', ['string'], [name])));
    if (!p) return p;
    const r = Module.canvas.getBoundingClientRect();
    return {x: p.x + r.left, y: p.y + r.top};
  },
};
