// The page around the editor: the terminal (xterm.js at 80 x 25 with the PC's colours),
// the keys handed to the program chunk by chunk, the program's waits, its speaker on Web
// Audio and drive C: in the browser's storage (IndexedDB). The program (tuergong.js) calls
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
  // lets the browser run at least once (a message, which timers' clamping does not delay).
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

  function suspend(ms) {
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
      if (keyChunks.length > 0 || ms === 0 || (ms > 0 && ms < 1)) { yieldThen(finish); return; }
      waker = finish;
      if (ms > 0) timer = setTimeout(finish, ms);
    });
  }

  // ---- keys -----------------------------------------------------------------------------
  term.onData((data) => { keyChunks.push(data); wake(); });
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
  let osc = null, gain = null, offsetS = null, lastAtMs = -Infinity;
  function unlockAudio() {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    if (!tuergong.audio) {
      const ctx = new Ctx();
      osc = ctx.createOscillator();
      osc.type = 'square';
      gain = ctx.createGain();
      gain.gain.value = 0;
      osc.connect(gain).connect(ctx.destination);
      osc.start();
      tuergong.audio = ctx;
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
      if (hz > 0) {
        osc.frequency.setValueAtTime(hz, audioTime);
        gain.gain.setValueAtTime(kVolume, audioTime);
      } else {
        gain.gain.setValueAtTime(0, audioTime);
      }
    }
    lastAtMs = atMs;
    tuergong.tones.push({ hz, atMs, audioTime });
    if (tuergong.tones.length > 10000) tuergong.tones.splice(0, 5000);
  }

  // ---- screen size: 80 x 25 cells scaled to the window -----------------------------------
  function fit() {
    const area = document.getElementById('screen');
    const w = area.clientWidth, h = area.clientHeight;
    const size = Math.max(8, Math.floor(Math.min(w / (80 * 0.602), h / (25 * 1.17))));
    if (term.options.fontSize !== size) term.options.fontSize = size;
  }
  window.addEventListener('resize', fit);

  // ---- the program's side ----------------------------------------------------------------
  window.Module = {
    preRun: [() => {
      // Drive C: is the page's folder in IndexedDB, read in before the program starts.
      FS.mkdir('/c');
      FS.mount(IDBFS, {}, '/c');
      addRunDependency('drive-c');
      FS.syncfs(true, (err) => {
        if (err) statusLine.textContent = 'Laufwerk C: nicht lesbar: ' + err;
        removeRunDependency('drive-c');
      });
      // L: is the song library: read-only, as on a CD.
      for (const name of FS.readdir('/lieder')) {
        if (name !== '.' && name !== '..') FS.chmod('/lieder/' + name, 0o444);
      }
      FS.chmod('/lieder', 0o555);
    }],
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
    onExit: (status) => {
      tuergong.exited = status;
      statusLine.textContent = 'Programm beendet. Neu laden startet es wieder.';
    },
    tuergongSuspend: suspend,
    tuergongNextKeys: () => (keyChunks.length > 0 ? keyChunks.shift() : null),
    tuergongWrite: (text) => term.write(text),
    tuergongSound: soundAt,
    tuergongPersist: () => new Promise((resolve) => {
      FS.syncfs(false, (err) => {
        if (err) statusLine.textContent = 'Speichern im Browser fehlgeschlagen: ' + err;
        resolve();
      });
    }),
  };

  term.open(document.getElementById('terminal'));
  fit();
  term.focus();
})();
