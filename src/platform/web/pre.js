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
// "damaged-N/<key>", "files" the bytes of files of the record's folder that are not yet
// in the folder's own storage (a run's replay: it is written with the commit that puts it
// on the board, and restored at the next start if the folder's sync did not happen).
// Every commit is one transaction; a mirror of what was written lets a failed transaction
// be made good by rewriting everything at the next commit.
var vorsiltRecord = {
  db: null, text: null, readError: '', keys: [], values: [], asides: 0, rowAsides: 0, files: new Map(),
  ops: [], mirror: new Map(), resync: false, error: '', marked: false,
  tx: null,  // the latest commit's transaction (bench/web waits for it)

  open() {
    return new Promise(resolve => {
      let req;
      try { req = indexedDB.open('vorsilt', 2); } catch (e) { resolve(); return; }
      req.onupgradeneeded = () => {
        for (const name of ['record', 'meta', 'aside', 'files'])
          if (!req.result.objectStoreNames.contains(name)) req.result.createObjectStore(name);
      };
      req.onerror = req.onblocked = () => resolve();
      req.onsuccess = () => {
        const db = req.result;
        // A read that fails has read nothing: the game then plays in memory and nothing
        // stored is touched, let alone set aside as damaged.
        const failed = e => {
          this.readError = 'the browser could not read the stored record (' + ((e && e.name) || 'aborted') + ')';
          resolve();
        };
        let tx, keys, values, format, asides, asideKeys, fileNames, fileBytes;
        try {
          tx = db.transaction(['record', 'meta', 'aside', 'files'], 'readonly');
          fileNames = tx.objectStore('files').getAllKeys();
          fileBytes = tx.objectStore('files').getAll();
          const record = tx.objectStore('record'), meta = tx.objectStore('meta');
          keys = record.getAllKeys();
          values = record.getAll();
          format = meta.get('format');
          asides = meta.get('asides');
          asideKeys = tx.objectStore('aside').getAllKeys();
        } catch (e) {
          failed(e);
          return;
        }
        tx.oncomplete = () => {
          this.db = db;
          this.keys = keys.result;
          this.values = values.result;
          // Past every record set aside so far, even when the count in meta was lost.
          this.asides = Number(asides.result) || 0;
          for (const k of asideKeys.result) {
            const m = /^damaged-(\d+)\//.exec(String(k)), r = /^unreadable-(\d+)\//.exec(String(k));
            if (m) this.asides = Math.max(this.asides, Number(m[1]));
            if (r) this.rowAsides = Math.max(this.rowAsides, Number(r[1]));
          }
          const doc = {rows: this.keys.map((k, i) => [k, this.values[i]])};
          if (format.result !== undefined) doc.format = format.result;
          this.marked = format.result === 1;
          this.keys.forEach((k, i) => this.mirror.set(k, this.values[i]));
          fileNames.result.forEach((name, i) => this.files.set(String(name), fileBytes.result[i]));
          this.text = JSON.stringify(doc);
          resolve();
        };
        tx.onabort = () => failed(tx.error);
      };
    });
  },

  setAside() {
    if (!this.db || !vorsiltOwner.owned) return '';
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

  // The rows at those positions of the read, moved into "aside" as "unreadable-N/<key>"
  // in one transaction.
  keepAside(rows) {
    if (!this.db || !vorsiltOwner.owned || !rows.length) return '';
    const name = 'unreadable-' + (this.rowAsides + 1);
    try {
      const tx = this.db.transaction(['record', 'aside'], 'readwrite');
      for (const i of rows) {
        const k = this.keys[i];
        tx.objectStore('aside').put(this.values[i], name + '/' + String(k));
        tx.objectStore('record').delete(k);
        this.mirror.delete(k);
      }
    } catch (e) {
      return '';
    }
    this.rowAsides += 1;
    return name;
  },

  // A file of the record's folder, written with the next commit.
  attach(path) {
    try { this.ops.push(['file', path, FS.readFile(path)]); } catch (e) { /* gone already: nothing to keep */ }
  },

  // Files the folder's storage now holds leave the database.
  forget(paths) {
    if (!this.db || !paths.length || !vorsiltOwner.owned) return;
    try {
      const tx = this.db.transaction('files', 'readwrite');
      for (const p of paths) tx.objectStore('files').delete(p);
    } catch (e) { /* kept; removed after a later sync */ }
  },

  commit(durable) {
    const all = this.ops;
    this.ops = [];
    // Another tab keeps the record now: nothing more is written from this one.
    if (!vorsiltOwner.owned) return '';
    const files = all.filter(o => o[0] === 'file');
    const ops = all.filter(o => o[0] !== 'file');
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
      const tx = this.db.transaction(['record', 'meta', 'files'], 'readwrite',
                                     {durability: durable ? 'strict' : 'relaxed'});
      this.tx = tx;
      const store = tx.objectStore('record');
      for (const f of files) tx.objectStore('files').put(f[2], f[1]);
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
      tx.oncomplete = () => {
        this.marked = true;
        if (rewrite) this.resync = false;
        for (const f of files) vorsiltFiles.journaled.push(f[1]);
      };
      tx.onabort = () => {
        this.resync = true;
        this.ops.unshift(...files);
        this.error = 'the browser did not save the record (' + (tx.error ? tx.error.name : 'aborted') + ')';
      };
      this.resync = false;
    } catch (e) {
      this.resync = true;
      this.ops.unshift(...files);
      this.error = 'the browser did not save the record (' + e.name + ')';
    }
    return reported;
  },
};

// The record's folder as files (replays and the like), kept in the browser's storage.
var vorsiltFiles = {
  busy: false, again: false,
  journaled: [],  // files the record's database holds until a sync has stored them
  sync() {
    // Only the tab that owns the record writes its folder: a sync mirrors this tab's
    // files onto the stored ones, and would remove what the owner added since.
    if (!vorsiltOwner.owned) return;
    if (this.busy) { this.again = true; return; }
    this.busy = true;
    const stored = this.journaled.splice(0);
    FS.syncfs(false, err => {
      this.busy = false;
      if (err) console.warn('files: the record folder was not saved (' + err + ')');
      if (err) this.journaled.unshift(...stored);
      else vorsiltRecord.forget(stored);
      if (this.again) { this.again = false; this.sync(); }
    });
  },
};

// One tab of the page owns the record and saves; another plays what it held, in memory,
// and offers to take over (the owner then stops saving and says so). A Web Lock held for
// the page's life decides; a browser without them lets every tab save, as before.
var vorsiltOwner = {
  lock: 'vorsilt-record', owned: true, takenOver: false, bar: null,

  // Resolves once it is known whether this tab owns the record. Asked twice a moment
  // apart: a reloaded page may start before the page it replaces has let the lock go.
  claim(again = 1) {
    if (typeof navigator === 'undefined' || !navigator.locks) return Promise.resolve();
    return new Promise(resolve => {
      navigator.locks.request(this.lock, {ifAvailable: true}, lock => {
        if (!lock && again > 0) {
          setTimeout(() => this.claim(again - 1).then(resolve), 150);
          return undefined;
        }
        this.owned = !!lock;
        if (!lock) this.offer('The game is open in another tab. Progress made here will not be saved.');
        resolve();
        return lock ? new Promise(() => {}) : undefined;  // held until the page goes
      }).catch(() => {
        // Stolen: the player took the game over in another tab.
        this.owned = false;
        this.takenOver = true;
        this.offer('The game was opened in another tab. Progress made here will not be saved.');
        resolve();
      });
    });
  },

  // Taking over: the lock is taken from the other tab, and this one starts again as the
  // owner, reading the record as the other tab left it.
  takeOver() {
    navigator.locks.request(this.lock, {steal: true}, () => {
      location.reload();
      return new Promise(() => {});
    });
  },

  offer(text) {
    if (typeof document === 'undefined' || !document.body) return;
    if (this.bar) this.bar.remove();
    const bar = document.createElement('div');
    bar.id = 'vorsilt-elsewhere';
    bar.setAttribute('role', 'alert');
    bar.style.cssText = 'position:fixed;left:0;right:0;bottom:0;z-index:10;padding:12px;display:flex;gap:12px;' +
      'align-items:center;justify-content:center;background:#202030;color:#fff;font:16px sans-serif';
    const say = document.createElement('span');
    say.textContent = text;
    const take = document.createElement('button');
    take.id = 'vorsilt-take-over';
    take.textContent = 'Play here';
    take.style.cssText = 'font:inherit;padding:8px 16px';
    take.onclick = () => this.takeOver();
    bar.append(say, take);
    document.body.appendChild(bar);
    this.bar = bar;
  },
};

// Started at once rather than when the program has compiled: reading the record and
// making the WebGL context then overlap the download and compilation.
const vorsiltRecordRead = typeof indexedDB === 'undefined' ? Promise.resolve()
                                                           : vorsiltOwner.claim().then(() => vorsiltRecord.open());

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
    // Files committed with the record whose folder sync never happened (the browser
    // died first) are put back.
    vorsiltRecordRead.then(() => {
      if (vorsiltOwner.owned) {
        vorsiltRecord.files.forEach((bytes, path) => {
          try {
            if (!FS.analyzePath(path).exists) {
              FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
              FS.writeFile(path, bytes);
            }
            vorsiltFiles.journaled.push(path);
          } catch (e) {
            console.warn('files: ' + path + ' could not be put back (' + e + ')');
          }
        });
      }
      removeRunDependency('vorsilt-files');
    });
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
