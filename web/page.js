// The page around the editor: the terminal (xterm.js at 80 x 25 with the PC's colours),
// the keys handed to the program chunk by chunk, the program's waits, its speaker on Web
// Audio and the drives in the browser's storage (storage.js). The program (tuergong.js) calls
// the Module.tuergong* functions below.
'use strict';

(function () {
  // The PC's 16 text colours, in the terminal's (ANSI) order.
  const theme = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };
  const term = new Terminal({
    cols: 80, rows: 25, theme, scrollback: 0, cursorBlink: true, cursorStyle: 'underline',
    // Fonts with code page 437's box drawing and block characters.
    fontFamily: '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, "Liberation Mono", monospace',
    fontSize: 16, lineHeight: 1, letterSpacing: 0, customGlyphs: true,
    drawBoldTextInBrightColors: false, allowTransparency: false,
  });
  const statusLine = document.getElementById('status');
  const tuergong = {
    terminal: term,
    tones: [],      // every change of the speaker: {hz, atMs (program clock), audioTime}
    exited: null,   // the program's exit status once it has ended
    audio: null,
  };
  window.tuergong = tuergong;

  // ---- the program's waits -------------------------------------------------------------
  // A wait ends at its deadline or when the page has something for the program; it always
  // lets the browser run at least once, even when its deadline has passed (a message, which
  // timers' clamping does not delay). At rest the program waits without a deadline: the
  // page then runs nothing for it until a key or the serial port wakes it.
  const keyChunks = [];
  let waker = null;
  const turn = new MessageChannel();
  const afterTurn = [];
  turn.port1.onmessage = () => { const f = afterTurn.shift(); if (f) f(); };
  function yieldThen(f) { afterTurn.push(f); turn.port2.postMessage(0); }

  function wake() {
    if (waker) { const w = waker; waker = null; w(); }
  }
  tuergong.wake = wake;

  // A wait that keeps time with a device (critical: the gong transfer) ends at its deadline
  // to the browser's fraction of a millisecond: timers count whole milliseconds and drop
  // the fraction, so the timer takes the whole ones and turns of the event loop the rest,
  // which is less than a millisecond. Any other wait rounds up to the next whole
  // millisecond: never cut short (the program would look again and again until its
  // deadline), and no turns spent on a fraction nothing needs. Uploads wait while the
  // program keeps time. The program goes on from a message, not from the timer itself, so
  // that its next short timer is not stretched to 4 ms as timers set from timers are.
  //
  // A wait for the serial port's transmitter (serial.watchCts, set by the program just
  // before) goes on past its deadline while the gong holds CTS off, and the program wakes
  // with the lines of the look that found CTS on (serial.looked): no round trip into the
  // program for each look. The looks come one turn of the event loop apart for the first
  // closeMs (a gong is busy with a byte for less, and a shorter wait would take turns of
  // the event loop anyway), then closeMs apart, and twice as far each time up to maxMs.
  function suspend(ms, critical) {
    serial.looked = -1;
    const watch = serial.watchCts;
    serial.watchCts = null;
    return new Promise((resolve) => {
      let timer = 0;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (waker === finish) waker = null;
        resolve();
      };
      if (keyChunks.length > 0 || (!critical && uploads.length > 0) || (ms === 0 && !watch)) {
        yieldThen(finish);
        return;
      }
      waker = finish;
      if (ms < 0) return;
      const after = (waitMs, then) => {
        const deadline = performance.now() + waitMs;
        const rest = () => { if (!done) { if (performance.now() >= deadline) then(); else yieldThen(rest); } };
        if (critical && waitMs < 1) yieldThen(rest);
        else timer = setTimeout(() => { timer = 0; yieldThen(critical ? rest : then); },
                                critical ? Math.floor(waitMs) : Math.ceil(waitMs));
      };
      let closeUntil = 0;
      const look = (gapMs) => serial.modemLines().then((bits) => {
        if (done) return;
        if ((bits & 1) === 0 && serial.port) {
          if (performance.now() < closeUntil) after(0, () => look(gapMs));
          else after(gapMs, () => look(Math.min(2 * gapMs, watch.maxMs)));
          return;
        }
        serial.looked = bits;
        finish();
      });
      const startLooking = () => { closeUntil = performance.now() + watch.closeMs; look(watch.closeMs); };
      // The program's clock is the page's in microseconds: a wait that ends before the
      // transmitter is free (for the keyboard, say) ends without a look.
      after(ms, watch && performance.now() + ms >= watch.freeAtMs - 0.001 ? startLooking : finish);
    });
  }

  // ---- keys -----------------------------------------------------------------------------
  const guard = window.tuergongSerialGuard;
  term.onData((data) => { inUse(); keyChunks.push(data); guard.keyArrived(data); wake(); });
  guard.watchKeys(() => keyChunks.includes('\x1b'));
  // The browser's own F-key shortcuts (F1 help, F3 find, F5 reload, F11 full screen …) are
  // the editor's keys while the page has the focus.
  window.addEventListener('keydown', (e) => {
    if (/^F([1-9]|1[0-2])$/.test(e.key)) e.preventDefault();
    unlockAudio();
  }, true);
  window.addEventListener('pointerdown', unlockAudio, true);

  // ---- sound: a square wave, each change placed on the audio clock ------------------------
  const kVolume = 0.15;
  const kLeadS = 0.06;  // how far ahead of the audio clock a new chain of tones is placed
  // The speaker on an audio context: an oscillator always running, a gain that lets it through.
  function voice(ctx) {
    const osc = ctx.createOscillator();
    osc.type = 'square';
    const gain = ctx.createGain();
    gain.gain.value = 0;
    osc.connect(gain).connect(ctx.destination);
    osc.start();
    return {
      set(hz, at) {
        if (hz > 0) {
          osc.frequency.setValueAtTime(hz, at);
          gain.gain.setValueAtTime(kVolume, at);
        } else {
          gain.gain.setValueAtTime(0, at);
        }
      },
    };
  }
  let speaker = null, offsetS = null, lastAtMs = -Infinity;
  function unlockAudio() {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    if (!tuergong.audio) {
      tuergong.audio = new Ctx();
      speaker = voice(tuergong.audio);
    }
    if (tuergong.audio.state === 'suspended') tuergong.audio.resume();
  }
  function soundAt(hz, atMs) {
    const ctx = tuergong.audio;
    let audioTime = null;
    if (ctx) {
      // A change after a pause of more than a second starts a new chain: it is placed a
      // little ahead of what the device plays now, and what follows keeps its distance.
      const now = ctx.currentTime;
      if (offsetS === null || atMs - lastAtMs > 1000 || atMs / 1000 + offsetS < now + 0.005)
        offsetS = now + kLeadS - atMs / 1000;
      audioTime = atMs / 1000 + offsetS;
      speaker.set(hz, audioTime);
    }
    lastAtMs = atMs;
    if (window.Module.tuergongStaff) window.Module.tuergongStaff.sounded(audioTime);
    tuergong.tones.push({ hz, atMs, audioTime });
    if (tuergong.tones.length > 10000) tuergong.tones.splice(0, 5000);
  }
  // The same changes through the same voice, rendered offline: what the speaker sounds.
  tuergong.render = async (changes, rate = 48000) => {
    const end = changes[changes.length - 1].audioTime + 0.1;
    const ctx = new OfflineAudioContext(1, Math.ceil(end * rate), rate);
    const v = voice(ctx);
    for (const c of changes) v.set(c.hz, c.audioTime);
    return Array.from((await ctx.startRendering()).getChannelData(0));
  };

  // ---- COM1: the serial adapter the user picked (Web Serial) ------------------------------
  // The program drives it byte by byte (web_serial_line.cpp); a write that resolves and bytes
  // that arrive wake it. The modem lines are read only when the program asks.
  const connectButton = document.getElementById('connect');
  const kGivenUp = 'Abgebrochen: der Adapter antwortet nicht (ESC)';
  const kNoWebSerial = 'COM1 (Gong am USB-Adapter) gibt es nur in Browsern mit Web Serial.';
  const serial = {
    chosen: null, port: null, writer: null, reader: null,
    rx: [], errors: 0, writing: false, writtenAtMs: -1e12, fault: '',
    watchCts: null, looked: -1,  // what a wait watches for the program, the lines it saw (or -1)
    present: () => 'serial' in navigator,
    takeErrors() { const e = serial.errors; serial.errors = 0; return e; },
    async restart() {
      serial.fault = '';
      if (!serial.chosen) {
        const known = await guard.race(navigator.serial.getPorts());
        if (known !== guard.given_up && known.length > 0) serial.chosen = known[0];
      }
      if (!serial.chosen) serial.fault = 'Kein Adapter gewählt: oben »Gong verbinden« klicken';
    },
    async open(baudRate, dataBits, stopBits, parityCode) {
      if (!serial.chosen) return;
      await serial.close();
      const parity = ['none', 'odd', 'even'][parityCode];
      const port = serial.chosen;
      try {
        const opened = await guard.race(port.open({ baudRate, dataBits, stopBits, parity, flowControl: 'none',
                                                    bufferSize: 255 }),
                                        { abandoned: () => { if (serial.port !== port) port.close().catch(() => {}); } });
        if (opened === guard.given_up) { serial.fault = kGivenUp; return; }
      } catch (e) {
        serial.fault = tuergong.serialOpenFault(e, serial.chosen);  // ports.js
        return;
      }
      serial.port = port;
      serial.writer = serial.port.writable.getWriter();
      serial.writing = false;
      serial.rx.length = 0;
      readLoop(serial.port);
    },
    async close() {
      const port = serial.port;
      if (!port) return;
      serial.port = null;
      // Bounded: a port that does not close is left to the browser.
      const closing = (async () => {
        if (serial.reader) await serial.reader.cancel();
        if (serial.writer) { serial.writer.releaseLock(); }
        await port.close();
      })();
      try { await guard.race(closing, { boundMs: 500 }); } catch (e) { /* already gone */ }
      serial.reader = serial.writer = null;
    },
    async setSignals(rts, dtr) {
      if (!serial.port) return;
      try {
        const done = await guard.race(serial.port.setSignals({ requestToSend: rts, dataTerminalReady: dtr }));
        if (done === guard.given_up) lost(kGivenUp);
      } catch (e) { lost(); }
    },
    async modemLines() {
      if (!serial.port) return 0;
      try {
        const s = await guard.race(serial.port.getSignals());
        if (s === guard.given_up) { lost(kGivenUp); return 0; }
        return (s.clearToSend ? 1 : 0) | (s.dataSetReady ? 2 : 0) | (s.ringIndicator ? 4 : 0) |
               (s.dataCarrierDetect ? 8 : 0);
      } catch (e) { lost(); return 0; }
    },
    put(byte) {
      if (!serial.writer) return;
      serial.writing = true;
      serial.writer.write(new Uint8Array([byte])).then(() => {
        serial.writing = false;
        serial.writtenAtMs = performance.now();
        wake();
      }, () => { serial.writing = false; lost(); wake(); });
    },
  };
  function lost(why = 'Verbindung getrennt: Adapter anstecken, neu versuchen') {
    serial.fault = why;
    serial.close();
  }
  async function readLoop(port) {
    while (port === serial.port && port.readable) {
      serial.reader = port.readable.getReader();
      try {
        for (;;) {
          const { value, done } = await serial.reader.read();
          if (done) break;
          for (const b of value) serial.rx.push(b);
          wake();
        }
      } catch (e) {
        serial.errors |= 0x08;  // a framing, parity or overrun fault the browser reported
      } finally {
        serial.reader.releaseLock();
        serial.reader = null;
      }
    }
  }
  if (serial.present()) {
    // The browser's port chooser opens only on a click.
    connectButton.addEventListener('click', async () => {
      try {
        serial.chosen = await navigator.serial.requestPort();
        statusLine.textContent = 'Adapter gewählt: im Programm F5, COM-Port 1.';
      } catch (e) { /* chooser closed without a choice */ }
      term.focus();
    });
    navigator.serial.getPorts().then((known) => { if (known.length > 0 && !serial.chosen) serial.chosen = known[0]; });
    // An adapter pulled out is dropped; one plugged in (again) is taken up.
    navigator.serial.addEventListener('disconnect', (e) => {
      if (e.target !== serial.chosen) return;
      serial.chosen = null;
      if (serial.port) lost();
    });
    navigator.serial.addEventListener('connect', async () => {
      const known = await navigator.serial.getPorts();
      if (!serial.chosen && known.length > 0) serial.chosen = known[0];
    });
  } else {
    connectButton.disabled = true;
    statusLine.textContent = kNoWebSerial;
  }
  tuergong.serial = serial;

  // ---- uploads and downloads ------------------------------------------------------------
  // An upload waits here until the program takes it (web_upload.cpp; not while it talks
  // to the gong): it goes into the program's current directory through the drive
  // services, converted to .lid. A file larger than any melody's source is refused unread.
  // What waits is bounded too, by bytes (while the program is busy with a transfer).
  const kUploadLimit = 2 * 1024 * 1024;
  const kWaitingLimit = 32 * 1024 * 1024;
  const uploads = [];
  // Files chosen with "Hochladen" or dropped onto the page (drop.js); an ABC tune goes to
  // the program as the MIDI file the notation library makes of it. What the converter says
  // about them (its notes and warnings, one line per kind) stays below the toolbar until
  // the next files come or its button closes it.
  const notes = document.getElementById('notes');
  function clearNotes() { notes.replaceChildren(); notes.hidden = true; }
  tuergong.addUploads = async (files) => {
    clearNotes();
    for (const f of files) {
      const waiting = uploads.reduce((n, u) => n + u.bytes.length, 0);
      if (f.size > kUploadLimit || waiting + f.size > kWaitingLimit) {
        uploaded(f.size > kUploadLimit
          ? `${f.name}: nicht übernommen (${f.size} Bytes, höchstens ${kUploadLimit})`
          : `${f.name}: nicht übernommen (schon ${waiting} Bytes warten, erst die nehmen lassen)`, false);
        continue;
      }
      let bytes = new Uint8Array(await f.arrayBuffer());
      if (/\.abc$/i.test(f.name)) {
        try { bytes = await tuergong.abcToMidi(bytes); } catch (err) {
          uploaded(`${f.name}: nicht übernommen (${err.message})`, false);
          continue;
        }
      }
      uploads.push({ name: f.name, bytes });
    }
    wake();
  };
  document.getElementById('upload').addEventListener('change', async (e) => {
    await tuergong.addUploads(e.target.files);
    e.target.value = '';
    term.focus();
  });
  function uploaded(text, ok, said = []) {
    statusLine.textContent = text;
    tuergong.uploads.push({ text, ok, said });
    if (said.length === 0) return;
    if (notes.childElementCount === 0) {
      const close = notes.appendChild(document.createElement('button'));
      close.type = 'button';
      close.textContent = 'Schließen';
      close.addEventListener('click', clearNotes);
    }
    for (const line of said) notes.appendChild(document.createElement('div')).textContent = line;
    notes.hidden = false;
  }
  tuergong.uploads = [];

  function driveFiles(dir, dosDir) {
    const out = [];
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..' || name.startsWith('.')) continue;
      const path = dir + '/' + name;
      const dosPath = dosDir + '\\' + name;
      if (FS.isDir(FS.stat(path).mode)) out.push(...driveFiles(path, dosPath));
      else out.push({ path, dosPath, zipPath: dosPath.slice(3).replaceAll('\\', '/') });
    }
    return out;
  }
  function save(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }
  // Once the editor is in use (its first key, or the file list), in_use.js fills L:'s
  // QUELLEN with the library's sources (then tuergong.inUse resolves) and keeps the page
  // for use without a network (then tuergong.offline.ready resolves with the worker's
  // registration, or null).
  const settle = {};
  tuergong.inUse = new Promise((resolve) => { settle.inUse = resolve; });
  tuergong.offline = { ready: new Promise((resolve) => { settle.offline = resolve; }), build: null, settle };
  const inUse = () => loadOnce('in_use.js');
  // The worker of a new build says when it has replaced the old build's files (at any time
  // of a visit, the registration of an earlier one is enough), and which build it keeps.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (!e.data || !e.data.tuergong) return;
      if (e.data.tuergong === 'updated') {
        statusLine.textContent = 'Neue Fassung des Editors geladen: sie gilt, sobald die Seite ' +
                                 'neu geladen wird (vorher speichern).';
      }
      if (e.data.tuergong === 'build') tuergong.offline.build = e.data.build;
    });
    navigator.serviceWorker.startMessages();
  }
  // The files of C: and L: to pick one from.
  document.getElementById('download').addEventListener('click', async () => {
    inUse();
    await tuergong.inUse;
    const list = document.getElementById('files');
    list.replaceChildren();
    for (const f of [...driveFiles('/c', 'C:'), ...driveFiles('/lieder', 'L:')]) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = f.dosPath;
      b.addEventListener('click', () => { save(FS.readFile(f.path), f.path.split('/').pop(), 'application/octet-stream'); term.focus(); });
      list.appendChild(b);
    }
    list.hidden = !list.hidden;
    term.focus();
  });
  document.getElementById('download-all').addEventListener('click', () => {
    save(zip(driveFiles('/c', 'C:').map((f) => ({ name: f.zipPath, bytes: FS.readFile(f.path) }))),
         'laufwerk-c.zip', 'application/zip');
    term.focus();
  });
  tuergong.zipDrive = () => zip(driveFiles('/c', 'C:').map((f) => ({ name: f.zipPath, bytes: FS.readFile(f.path) })));

  // A .zip archive of stored (uncompressed) files: the melodies are a few hundred bytes.
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function zip(entries) {
    const parts = [], central = [];
    let offset = 0;
    const enc = new TextEncoder();
    for (const e of entries) {
      const name = enc.encode(e.name);
      const crc = crc32(e.bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true); local.setUint16(4, 20, true); local.setUint16(6, 0x0800, true);
      local.setUint32(14, crc, true); local.setUint32(18, e.bytes.length, true);
      local.setUint32(22, e.bytes.length, true); local.setUint16(26, name.length, true);
      parts.push(new Uint8Array(local.buffer), name, e.bytes);
      const dir = new DataView(new ArrayBuffer(46));
      dir.setUint32(0, 0x02014b50, true); dir.setUint16(4, 20, true); dir.setUint16(6, 20, true);
      dir.setUint16(8, 0x0800, true); dir.setUint32(16, crc, true);
      dir.setUint32(20, e.bytes.length, true); dir.setUint32(24, e.bytes.length, true);
      dir.setUint16(28, name.length, true); dir.setUint32(42, offset, true);
      central.push(new Uint8Array(dir.buffer), name);
      offset += 30 + name.length + e.bytes.length;
    }
    const size = central.reduce((n, p) => n + p.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true); end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true); end.setUint32(12, size, true); end.setUint32(16, offset, true);
    const all = [...parts, ...central, new Uint8Array(end.buffer)];
    const out = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of all) { out.set(p, at); at += p.length; }
    return out;
  }

  // ---- screen size: 80 x 25 cells scaled to the room the page leaves ---------------------
  // The room changes with the window, and with the toolbar, the file list, the notes, the
  // staff and the on-screen keys: each time the terminal's font is fitted again, and made
  // smaller still while the drawn screen does not fit whole.
  const area = document.getElementById('termbox');
  function fit() {
    const w = area.clientWidth, h = area.clientHeight;
    let size = Math.max(4, Math.floor(Math.min(w / (80 * 0.602), h / (25 * 1.17))));
    if (term.options.fontSize !== size) term.options.fontSize = size;
    const drawn = area.querySelector('.xterm-screen');
    while (drawn && size > 4 && (drawn.offsetWidth > w || drawn.offsetHeight > h)) {
      term.options.fontSize = --size;
    }
  }
  new ResizeObserver(fit).observe(area);
  window.addEventListener('resize', fit);

  // ---- parts loaded when they are first needed --------------------------------------------
  function loadOnce(src, then = () => {}) {
    if (document.querySelector(`script[src="${src}"]`)) return;
    const script = document.head.appendChild(document.createElement('script'));
    script.src = src;
    script.onload = then;
  }
  // The help (help.js) when it is first asked for.
  document.getElementById('help').addEventListener('click', () => {
    if (tuergong.openHelp) tuergong.openHelp();
    else loadOnce('help.js', () => tuergong.openHelp());
  });
  // The on-screen keys (touch_keys.js) where the device has no keyboard of its own.
  tuergong.noKeyboard = window.matchMedia('(pointer: coarse), (max-width: 700px)');
  const keysWanted = () => { if (tuergong.noKeyboard.matches) loadOnce('touch_keys.js'); };
  tuergong.noKeyboard.addEventListener('change', keysWanted);
  keysWanted();

  // ---- the terminal keeps the keys ------------------------------------------------------
  // A click anywhere on the page (the toolbar, a file of the list, beside the terminal)
  // gives the keys back to the terminal once it has done its work; the toolbar's buttons
  // never take the focus at all. Only an open dialog (the help) keeps it.
  tuergong.focusTerminal = () => { if (!document.querySelector('dialog[open]')) term.focus(); };
  document.addEventListener('pointerdown', (e) => {
    if (e.target.closest('#bar button, #files button, #notes button, #keys button')) e.preventDefault();
  });
  // The on-screen keys (touch_keys.js) leave the focus where it is, so that they do not
  // open the system keyboard on every tap.
  document.addEventListener('click', (e) => {
    if (!e.target.closest('#keys')) setTimeout(tuergong.focusTerminal);
  });
  window.addEventListener('focus', () => setTimeout(tuergong.focusTerminal));
  document.getElementById('upload').addEventListener('cancel', () => term.focus());

  // ---- the program's side ----------------------------------------------------------------
  // C: and the rescue drive R: (storage.js), read in before the program starts; the
  // program stores each file it completes.
  const unsaved = window.tuergongUnsaved;
  const say = (text) => { statusLine.textContent = text; };
  let drives = null;
  let keptNote = '';
  window.Module = {
    preRun: [() => {
      addRunDependency('drives');
      window.tuergongStorage.openPageDrives(FS, say, unsaved)
        .then((d) => { drives = tuergong.drives = d; })
        .finally(() => removeRunDependency('drives'));
      // L: is the song library: read-only, as on a CD. Its QUELLEN are filled later.
      FS.mkdir('/lieder/quellen');
      (function readOnly(dir) {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = dir + '/' + name;
          if (FS.isDir(FS.stat(path).mode)) readOnly(path);
          else FS.chmod(path, 0o444);
        }
        FS.chmod(dir, 0o555);
      })('/lieder');
    }],
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    tuergongEnded: (status) => {
      tuergong.exited = status;
      unsaved.changed(null);  // what was not saved is on R: (tuergongKeepUnsaved)
      statusLine.textContent = `Programm beendet. Neu laden startet es wieder.${keptNote}`;
    },
    tuergongSuspend: suspend,
    tuergongNextKeys: () => (keyChunks.length > 0 ? keyChunks.shift() : null),
    tuergongWrite: (text) => term.write(text),
    tuergongSound: soundAt,
    tuergongSerial: serial,
    tuergongUploads: uploads,
    tuergongUploaded: uploaded,
    tuergongStore: (temp, target) => drives.store(temp, target),
    tuergongUnsaved: (bytes) => unsaved.changed(bytes),
    tuergongKeepUnsaved: () => {
      const name = unsaved.keep();
      if (name) {
        keptNote = ` Die Melodie von vorher liegt auf ${name}.`;
        say(`Ungespeicherte Melodie gesichert: ${name} (mit F4 laden)`);
      }
    },
  };

  term.open(document.getElementById('terminal'));
  fit();
  term.focus();
})();
