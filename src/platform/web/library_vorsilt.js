// The page's side of the browser front end (src/platform/web/*.cpp calls these).
mergeInto(LibraryManager.library, {
  // Bytes as a string of one character each, so any key round-trips through the database.
  $vorsiltBytes: function (ptr, len) {
    let s = '';
    for (let i = 0; i < len; i += 8192) {
      s += String.fromCharCode.apply(null, HEAPU8.subarray(ptr + i, ptr + Math.min(len, i + 8192)));
    }
    return s;
  },

  vorsilt_js_record_rows__deps: ['$stringToNewUTF8'],
  vorsilt_js_record_rows: function () {
    return vorsiltRecord.text === null ? 0 : stringToNewUTF8(vorsiltRecord.text);
  },
  vorsilt_js_record_set_aside__deps: ['$stringToNewUTF8'],
  vorsilt_js_record_set_aside: function () {
    const name = vorsiltRecord.setAside();
    return name ? stringToNewUTF8(name) : 0;
  },
  vorsilt_js_record_put__deps: ['$vorsiltBytes'],
  vorsilt_js_record_put: function (key, keyLength, type, bits, text, textLength) {
    vorsiltRecord.ops.push(['put', vorsiltBytes(key, keyLength), [type, type === 3 ? vorsiltBytes(text, textLength) : bits]]);
  },
  vorsilt_js_record_delete__deps: ['$vorsiltBytes'],
  vorsilt_js_record_delete: function (key, keyLength) {
    vorsiltRecord.ops.push(['delete', vorsiltBytes(key, keyLength)]);
  },
  vorsilt_js_record_clear: function () {
    vorsiltRecord.ops.push(['clear']);
  },
  vorsilt_js_record_commit__deps: ['$stringToNewUTF8'],
  vorsilt_js_record_commit: function (durable) {
    const error = vorsiltRecord.commit(durable !== 0);
    if (durable) vorsiltFiles.sync();
    return error ? stringToNewUTF8(error) : 0;
  },

  vorsilt_js_record_read_error__deps: ['$stringToNewUTF8'],
  vorsilt_js_record_read_error: function () {
    return vorsiltRecord.readError ? stringToNewUTF8(vorsiltRecord.readError) : 0;
  },
  vorsilt_js_record_owned: function () {
    return vorsiltOwner.owned ? 1 : 0;
  },
  vorsilt_js_record_keep_aside__deps: ['$stringToNewUTF8'],
  vorsilt_js_record_keep_aside: function (rows, count) {
    const name = vorsiltRecord.keepAside(Array.from(HEAP32.subarray(rows >> 2, (rows >> 2) + count)));
    return name ? stringToNewUTF8(name) : 0;
  },
  vorsilt_js_record_file: function (path) {
    vorsiltRecord.attach(UTF8ToString(path));
  },
  vorsilt_js_record_taken_over: function () {
    return vorsiltOwner.takenOver ? 1 : 0;
  },

  vorsilt_js_sync_files: function () {
    if (typeof IDBFS !== 'undefined' && typeof indexedDB !== 'undefined') vorsiltFiles.sync();
  },

  vorsilt_js_query__deps: ['$stringToNewUTF8'],
  vorsilt_js_query: function (name) {
    const v = Module.vorsiltQuery[UTF8ToString(name)];
    return v === undefined ? 0 : stringToNewUTF8(String(v));
  },

  // ---- the online service: the browser's fetch, answered through vorsilt_http_done ----
  vorsilt_js_http__deps: ['$stringToNewUTF8', 'malloc', 'free'],
  vorsilt_js_http: function (id, method, url, bearer, contentType, body, bodyLength) {
    const m = UTF8ToString(method);
    const headers = {};
    const token = UTF8ToString(bearer);
    if (token) headers['Authorization'] = 'Bearer ' + token;
    const type = UTF8ToString(contentType);
    if (type) headers['Content-Type'] = type;
    const init = {method: m, headers: headers, cache: 'no-store', credentials: 'omit'};
    if (m !== 'GET') init.body = HEAPU8.slice(body, body + bodyLength);
    // Bounded like the desktop's requests: a silent server ends as no answer.
    const abort = typeof AbortController === 'function' ? new AbortController() : null;
    if (abort) init.signal = abort.signal;
    const timer = setTimeout(() => abort && abort.abort(), 20000);
    const done = (status, bytes, error) => {
      clearTimeout(timer);
      const p = _malloc(bytes.length || 1);
      HEAPU8.set(bytes, p);
      const e = stringToNewUTF8(error);
      try { Module['_vorsilt_http_done'](id, status, p, bytes.length, e); } finally { _free(p); _free(e); }
    };
    fetch(UTF8ToString(url), init)
      .then(r => r.arrayBuffer().then(b => done(r.status, new Uint8Array(b), '')))
      .catch(e => done(0, new Uint8Array(0), String(e && e.message || e)));
  },
  // The page's own origin when a game server serves it (pre.js asked), or ''.
  vorsilt_js_server__deps: ['$stringToNewUTF8'],
  vorsilt_js_server: function () {
    return stringToNewUTF8(Module.vorsiltServer || '');
  },

  vorsilt_js_origin__deps: ['$stringToNewUTF8'],
  vorsilt_js_origin: function () {
    return stringToNewUTF8(location.origin || '');
  },

  // ---- Watch: a replay plays in a world of its own, so the page reloads itself to show
  // it (?replay=1), the replay's bytes handed over in the tab's session storage, and comes
  // back to the game when it ends.
  vorsilt_js_watch__deps: ['$vorsiltBytes'],
  vorsilt_js_watch: function (path) {
    try {
      const data = FS.readFile(UTF8ToString(path));
      let s = '';
      for (let i = 0; i < data.length; i += 8192) s += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
      sessionStorage.setItem('vorsilt.replay', btoa(s));
    } catch (e) {
      return 1;
    }
    const q = new URLSearchParams(location.search);
    q.set('replay', '1');
    const go = () => location.assign(location.pathname + '?' + q.toString() + location.hash);
    // The record's folder reaches the browser's storage first: the run just kept (and its
    // replay, which the next start checks) must not be lost by leaving.
    if (typeof IDBFS === 'undefined' || typeof indexedDB === 'undefined') { go(); return 0; }
    let gone = false;
    const once = () => { if (!gone) { gone = true; go(); } };
    setTimeout(once, 3000);
    FS.syncfs(false, err => {
      if (err) console.warn('files: the record folder was not saved (' + err + ')');
      once();
    });
    return 0;
  },
  vorsilt_js_take_replay: function (path) {
    let text = null;
    try {
      text = sessionStorage.getItem('vorsilt.replay');
      sessionStorage.removeItem('vorsilt.replay');
    } catch (e) { /* no storage: nothing to show */ }
    if (!text) return 1;
    try {
      const s = atob(text);
      const bytes = new Uint8Array(s.length);
      for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
      FS.writeFile(UTF8ToString(path), bytes);
      return 0;
    } catch (e) {
      return 1;
    }
  },
  vorsilt_js_leave_replay: function () {
    const q = new URLSearchParams(location.search);
    q.delete('replay');
    const rest = q.toString();
    location.replace(location.pathname + (rest ? '?' + rest : '') + location.hash);
  },

  vorsilt_js_scene_shown__deps: ['$vorsiltPhone'],
  vorsilt_js_scene_shown: function (name, run) {
    const scene = UTF8ToString(name);
    if (!(scene in window.vorsilt.shown)) window.vorsilt.shown[scene] = performance.now();
    if (Module.vorsiltShown) Module.vorsiltShown(scene);  // the shell (index.html)
    if (run) vorsiltPhone.runStarted();
  },

  // ---- the phone: screen on, whole screen, the browser keeping the record, vibration ----
  $vorsiltPhone: {
    lock: null, live: false, askKeep: false,
    // Installed on the home screen, the page is already the whole screen.
    installed: function () {
      return ['fullscreen', 'standalone'].some(m => window.matchMedia && matchMedia('(display-mode: ' + m + ')').matches);
    },
    // The first run of a visit in a browser tab takes the whole screen (the tap on Play is
    // the gesture a browser asks for), upright where the browser can hold it so.
    runStarted: function () {
      if (this.fullscreenAsked || this.installed()) return;
      this.fullscreenAsked = true;
      const root = document.documentElement;
      if (!document.fullscreenEnabled || document.fullscreenElement || !root.requestFullscreen) return;
      root.requestFullscreen({navigationUI: 'hide'}).then(() => {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(() => {});
      }, () => {});
    },
    // A screen wake lock while a run is live; the browser lets it go on a hidden page.
    setLive: function (on) {
      this.live = on;
      if (!navigator.wakeLock) return;
      if (on && !this.lock) {
        const asked = this.lock = navigator.wakeLock.request('screen').catch(() => null);
        asked.then(sentinel => {
          if (this.lock !== asked) { if (sentinel) sentinel.release().catch(() => {}); return; }
          if (!sentinel) { this.lock = null; return; }
          this.lock = sentinel;
          sentinel.addEventListener('release', () => { if (this.lock === sentinel) this.lock = null; });
        });
      } else if (!on && this.lock) {
        const held = this.lock;
        this.lock = null;
        Promise.resolve(held).then(sentinel => sentinel && sentinel.release()).catch(() => {});
      }
    },
    held: function () { return !!this.lock && typeof this.lock.release === 'function' && !this.lock.released; },
    // Whether the browser keeps the page's storage for good, told to the game (Settings shows it).
    tellKept: function () {
      if (!navigator.storage || !navigator.storage.persisted) return;
      navigator.storage.persisted().then(kept => Module._vorsilt_storage_kept(kept ? 1 : 0), () => {});
    },
    // Asked once, after the first run that ended by itself, from the player's next gesture.
    gesture: function () {
      if (!this.askKeep) return;
      this.askKeep = false;
      try { localStorage.setItem('vorsilt.keepAsked', '1'); } catch (e) { /* asked again next time */ }
      navigator.storage.persist().then(kept => Module._vorsilt_storage_kept(kept ? 1 : 0), () => {});
    },
    runFinished: function () {
      if (!navigator.storage || !navigator.storage.persist) return;
      let asked = null;
      try { asked = localStorage.getItem('vorsilt.keepAsked'); } catch (e) { /* no storage: ask */ }
      if (!asked) this.askKeep = true;
    },
  },
  vorsilt_js_run_live__deps: ['$vorsiltPhone'],
  vorsilt_js_run_live: function (live) { vorsiltPhone.setLive(live !== 0); },
  vorsilt_js_run_finished__deps: ['$vorsiltPhone'],
  vorsilt_js_run_finished: function () { vorsiltPhone.runFinished(); },
  vorsilt_js_edge_colour: function (rgb) {
    const colour = '#' + (rgb >>> 0).toString(16).padStart(6, '0');
    document.documentElement.style.background = colour;
    document.body.style.background = colour;
    const meta = document.querySelector('meta[name=theme-color]');
    if (meta) meta.content = colour;
  },
  vorsilt_js_vibrate: function (ms) {
    if (navigator.vibrate) try { navigator.vibrate(ms); } catch (e) { /* no vibration here */ }
  },

  // ---- typing: while a text field of the game is focused, a hidden text box of the page
  // has the focus, so a phone opens its on-screen keyboard; what is typed there goes to the
  // game as a hardware keyboard's typing does ----
  $vorsiltTyping: {
    box: null, wanted: false, sent: '', composing: false,
    send: function (name) { Module.ccall('vorsilt_key', null, ['string', 'number'], [name, 1]); },
    make: function () {
      const box = this.box = document.createElement('input');
      box.type = 'text';
      const attributes = {autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off', spellcheck: 'false',
                          enterkeyhint: 'done', 'aria-label': 'Text', tabindex: '-1'};
      for (const name in attributes) box.setAttribute(name, attributes[name]);
      // Out of sight yet focusable (a box not displayed takes no focus): a clear pixel in
      // the corner, its type large enough that no browser zooms in on it.
      box.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;margin:0;padding:0;border:0;' +
        'opacity:0;font-size:16px;color:transparent;background:transparent;caret-color:transparent;pointer-events:none';
      document.body.appendChild(box);
      box.addEventListener('compositionstart', () => { this.composing = true; });
      box.addEventListener('compositionend', () => { this.composing = false; this.sync(); });
      box.addEventListener('input', e => { if (!e.isComposing) this.composing = false; this.sync(); });
      // Focus taken away while the game still wants typing (the keyboard dismissed, a tap
      // outside the game) ends the edit as return does; the window losing focus does not.
      box.addEventListener('blur', () => {
        if (!this.wanted || !document.hasFocus()) return;
        this.wanted = false;
        this.clear();
        this.send('return');
      });
    },
    // What the box holds against what the game was sent: the difference goes as backspaces
    // and characters. Outside a word an input method is still composing the box is emptied
    // again, so it never keeps what was typed (a secret code) beyond the edit.
    sync: function () {
      const now = this.box.value, was = this.sent;
      let same = 0;
      while (same < now.length && same < was.length && now[same] === was[same]) ++same;
      if (same > 0 && now.charCodeAt(same - 1) >= 0xd800 && now.charCodeAt(same - 1) < 0xdc00) --same;  // whole characters
      for (let k = Array.from(was.slice(same)).length; k > 0; --k) this.send('backspace');  // a character each
      if (now.length > same) this.send('text:' + now.slice(same));
      this.sent = now;
      if (!this.composing) this.clear();
    },
    clear: function () { if (this.box) this.box.value = ''; this.sent = ''; },
    // Whether the box's own key events reach the game as keys: not those the box turns into
    // input (characters, and a backspace with something in the box to delete), so nothing
    // comes twice from a hardware keyboard.
    typesItself: function (e) {
      return e.target === this.box && (e.isComposing || e.keyCode === 229 || e.key.length === 1 ||
                                      (e.key === 'Backspace' && this.box.value !== ''));
    },
    set: function (on, numeric, limit) {
      const box = this.box;
      if (!box) return;
      this.wanted = on;
      this.clear();
      if (!on) {
        if (document.activeElement === box) box.blur();
        return;
      }
      box.inputMode = numeric ? 'numeric' : 'text';
      if (numeric) box.pattern = '[0-9]*'; else box.removeAttribute('pattern');
      if (limit > 0) box.maxLength = limit; else box.removeAttribute('maxlength');
      box.focus({preventScroll: true});
    },
  },
  vorsilt_js_text_wanted__deps: ['$vorsiltTyping'],
  vorsilt_js_text_wanted: function (on, numeric, limit) { vorsiltTyping.set(on !== 0, numeric !== 0, limit); },

  vorsilt_js_open: function (target) {
    const t = UTF8ToString(target);
    if (/^https?:\/\//i.test(t)) {
      window.open(t, '_blank', 'noopener,noreferrer');
      return 0;
    }
    // A page shipped beside the game's own (the services checked it is a plain name).
    if (/^[A-Za-z0-9_-]+\.html$/.test(t)) {
      window.open(t, '_blank', 'noopener');
      return 0;
    }
    try {
      const data = FS.readFile(t);
      FS.unlink(t);
      const name = t.split('/').pop();
      // A phone's share sheet takes the picture as a file; elsewhere it is a download.
      if (typeof File === 'function' && navigator.canShare && navigator.share) {
        const file = new File([data], name, {type: 'image/png'});
        if (navigator.canShare({files: [file]})) {
          navigator.share({files: [file]}).catch(e => {
            if (e.name !== 'AbortError') console.warn('share: the picture was not shared (' + e.name + ')');
          });
          return 0;
        }
      }
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([data], {type: 'image/png'}));
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      return 0;
    } catch (e) {
      return 1;
    }
  },

  // ---- sound: the engine's mixer, played by an audio worklet (a script processor where
  // the browser has no worklet) ----
  $vorsiltAudio: {
    context: null, node: null, buffer: 0, frames: 1024, started: false,
    tap: null,  // the browser test listens to what is played
    // The mixer's next `n` frames, interleaved stereo (a view of the program's memory, valid
    // until the next call).
    render: function (n) {
      Module._vorsilt_audio_render(this.buffer, n);
      const mix = HEAPF32.subarray(this.buffer >> 2, (this.buffer >> 2) + 2 * n);
      if (this.tap) this.tap(mix);
      return mix;
    },
    scriptProcessor: function (ctx) {
      const node = ctx.createScriptProcessor(this.frames, 0, 2);
      node.onaudioprocess = e => {
        const out = e.outputBuffer, n = out.length;
        const mix = this.render(n);
        const left = out.getChannelData(0), right = out.getChannelData(1);
        for (let i = 0; i < n; i++) { left[i] = mix[2 * i]; right[i] = mix[2 * i + 1]; }
      };
      return node;
    },
    // The worklet plays blocks the page sends it and asks for one more as it finishes each,
    // three blocks ahead (64 ms at 48 kHz); run dry, it plays silence until the next arrives.
    worklet: `class VorsiltMixer extends AudioWorkletProcessor {
      constructor() { super(); this.blocks = []; this.at = 0; this.port.onmessage = e => this.blocks.push(e.data); }
      process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
        for (let i = 0; i < left.length; i++) {
          const b = this.blocks[0];
          if (!b) { left.fill(0, i); right.fill(0, i); break; }
          left[i] = b[this.at]; right[i] = b[this.at + 1];
          this.at += 2;
          if (this.at >= b.length) { this.blocks.shift(); this.at = 0; this.port.postMessage(0); }
        }
        return true;
      }
    }
    registerProcessor('vorsilt-mixer', VorsiltMixer);`,
    startWorklet: function (ctx) {
      const url = URL.createObjectURL(new Blob([this.worklet], {type: 'text/javascript'}));
      return ctx.audioWorklet.addModule(url).then(() => {
        URL.revokeObjectURL(url);
        const node = new AudioWorkletNode(ctx, 'vorsilt-mixer', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        const send = () => { const block = this.render(this.frames).slice(); node.port.postMessage(block, [block.buffer]); };
        node.port.onmessage = send;
        for (let k = 0; k < 3; k++) send();
        return node;
      });
    },
  },
  vorsilt_js_audio_open__deps: ['$vorsiltAudio', 'malloc'],
  vorsilt_js_audio_open: function (rate) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 1;
    try {
      let ctx;
      try { ctx = new Context({sampleRate: rate, latencyHint: 'interactive'}); } catch (e) { ctx = new Context(); }
      vorsiltAudio.context = ctx;
      vorsiltAudio.buffer = _malloc(vorsiltAudio.frames * 2 * 4);
      ctx.onstatechange = () => { if (ctx.state === 'running') vorsiltAudio.started = true; };
      if (document.hidden && ctx.state === 'running') ctx.suspend().catch(() => {});
      const fallback = () => {
        vorsiltAudio.node = vorsiltAudio.scriptProcessor(ctx);
        vorsiltAudio.node.connect(ctx.destination);
      };
      if (ctx.audioWorklet && typeof AudioWorkletNode === 'function') {
        vorsiltAudio.startWorklet(ctx).then(node => {
          vorsiltAudio.node = node;
          node.connect(ctx.destination);
        }, e => {
          console.warn('sound: no audio worklet (' + (e && e.message || e) + '); a script processor plays instead');
          fallback();
        });
      } else {
        fallback();
      }
      return 0;
    } catch (e) {
      return 2;
    }
  },
  vorsilt_js_audio_resume__deps: ['$vorsiltAudio'],
  vorsilt_js_audio_resume: function () {
    const ctx = vorsiltAudio.context;
    if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
  },

  // ---- the page's events ----
  vorsilt_js_listen__deps: ['$vorsiltAudio', '$vorsiltPhone', '$vorsiltTyping'],
  vorsilt_js_listen: function () {
    const canvas = Module.canvas;
    const at = (e, phase, send) => {
      const r = canvas.getBoundingClientRect();
      send(phase, e.clientX - r.left, e.clientY - r.top);
    };
    const touch = phase => e => {
      e.preventDefault();
      for (const t of e.changedTouches) at(t, phase, (p, x, y) => Module._vorsilt_touch(p, t.identifier, x, y));
    };
    const opts = {passive: false};
    canvas.addEventListener('touchstart', touch(0), opts);
    canvas.addEventListener('touchmove', touch(1), opts);
    canvas.addEventListener('touchend', touch(2), opts);
    canvas.addEventListener('touchcancel', touch(3), opts);
    const mouse = phase => e => {
      if (e.button !== 0 && phase !== 1) return;
      if (phase === 0) e.preventDefault();
      at(e, phase, Module._vorsilt_mouse);
    };
    canvas.addEventListener('mousedown', mouse(0));
    window.addEventListener('mousemove', mouse(1));
    window.addEventListener('mouseup', mouse(2));
    // Sound starts from a player's gesture, and some browsers count only the end of one
    // (a finger lifted, a click) as a gesture: ask again there until the sound runs.
    const unlock = () => {
      const ctx = vorsiltAudio.context;
      if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
    };
    for (const name of ['touchend', 'mouseup', 'click', 'keydown'])
      window.addEventListener(name, unlock, {capture: true, passive: true});

    // The system's Back is the game's back key: in a run it opens the pause menu, in the menus
    // it goes back one level. One history entry of the page's own catches it; browsers count
    // an entry only when a gesture made it, so it is made (again) at the next touch.
    let armed = false;
    const arm = () => {
      if (armed) return;
      armed = true;
      history.pushState({vorsiltBack: true}, '');
    };
    window.addEventListener('popstate', () => {
      if (!armed) return;
      armed = false;
      Module.ccall('vorsilt_key', null, ['string', 'number'], ['escape', 1]);
      // Up two frames later, so the game's frame sees the press.
      requestAnimationFrame(() => requestAnimationFrame(() => Module.ccall('vorsilt_key', null, ['string', 'number'], ['escape', 0])));
    });
    const gesture = () => { arm(); vorsiltPhone.gesture(); };
    for (const name of ['touchend', 'mouseup', 'keyup'])
      window.addEventListener(name, gesture, {capture: true, passive: true});
    vorsiltPhone.tellKept();
    // No scrolling, zooming, selecting or context menu while playing.
    for (const name of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick'])
      document.addEventListener(name, e => e.preventDefault());
    document.addEventListener('wheel', e => e.preventDefault(), opts);
    document.addEventListener('touchmove', e => e.preventDefault(), opts);

    const keys = {ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Escape: 'escape',
                  GoBack: 'escape', BrowserBack: 'escape', Backspace: 'backspace', Enter: 'return'};
    vorsiltTyping.make();
    const key = down => e => {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      if (vorsiltTyping.typesItself(e)) return;  // it comes as the box's input
      let name = keys[e.key];
      if (!name && down && e.key.length === 1) name = 'text:' + e.key;
      if (!name) return;
      e.preventDefault();
      Module.ccall('vorsilt_key', null, ['string', 'number'], [name, down ? 1 : 0]);
    };
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));

    // Hidden, gone to another page, without focus, or a phone turned sideways (a card asks
    // for it upright rather than shrinking the game): one path, as a window losing focus.
    // Sound stops with it: a hidden page's audio output is suspended, not fed silence.
    let blurred = false, gone = false;
    const sideways = window.matchMedia ? matchMedia('(orientation: landscape) and (pointer: coarse)') : null;
    const turn = document.getElementById('turn');
    const update = () => {
      const upright = !(sideways && sideways.matches);
      if (turn) turn.classList.toggle('shown', !upright);
      const on = !document.hidden && !blurred && !gone && upright;
      Module._vorsilt_active(on ? 1 : 0);
      const ctx = vorsiltAudio.context;
      if (ctx && document.hidden && ctx.state === 'running') ctx.suspend().catch(() => {});
      else if (ctx && !document.hidden && ctx.state === 'suspended' && vorsiltAudio.started) ctx.resume().catch(() => {});
    };
    if (sideways) sideways.addEventListener('change', update);
    update();
    document.addEventListener('visibilitychange', update);
    window.addEventListener('pagehide', () => { gone = true; update(); });
    window.addEventListener('pageshow', () => { gone = false; update(); });
    window.addEventListener('blur', () => { blurred = true; update(); });
    window.addEventListener('focus', () => { blurred = false; update(); });

    const resize = () => Module._vorsilt_resize();
    window.addEventListener('resize', resize);
    window.addEventListener('orientationchange', resize);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', resize);
  },
});
