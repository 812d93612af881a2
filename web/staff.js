// The staff beside the terminal: the melody as sheet music, drawn by abcjs from the ABC tune
// the program writes whenever the melody changes (web_staff.cpp), the current line's note
// marked, during playback when its tone sounds. It only reads the melody. abcjs is loaded
// when the staff is first shown, so a page that never shows it never loads it; whether it
// is shown is remembered.
'use strict';

(function () {
  const tuergong = window.tuergong;
  const box = document.getElementById('staff');
  const music = document.getElementById('staff-music');
  const toggle = document.getElementById('staff-toggle');
  const kShownKey = 'tuergong.staff';
  // After the line moves, playback asks for its tone once the gap before every line (3 x
  // r_ges ms) has passed, and the page places a tone that starts a new chain a little ahead
  // (60 ms); a line that has no tone by then (the cursor moved) is marked anyway.
  const kSlackMs = 100;

  let abc = '', starts = [], tune = null, byLine = [];
  let wanted = -1, marked = -1, gapMs = 48, lateTimer = 0, pending = false;
  let library = null;
  const state = { marks: [], drawn: 0 };

  function loadLibrary() {
    if (!library) {
      library = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'abcjs-basic-min.js';
        s.onload = () => resolve(window.ABCJS);
        s.onerror = () => { library = null; reject(new Error('abcjs')); };
        document.head.appendChild(s);
      });
    }
    return library;
  }

  // The line whose first piece starts at or before the character offset.
  function lineAt(offset) {
    let lo = 0, hi = starts.length - 1, found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (starts[mid] <= offset) { found = mid; lo = mid + 1; } else hi = mid - 1;
    }
    return found;
  }

  async function draw() {
    if (box.hidden || !abc) return;
    let ABCJS;
    try { ABCJS = await loadLibrary(); } catch (e) {
      music.textContent = 'Die Noten lassen sich nicht laden.';
      return;
    }
    const text = abc;
    tune = ABCJS.renderAbc(music, text, { responsive: 'resize', add_classes: true, paddingtop: 4 })[0];
    if (text !== abc) return;  // a newer melody came while the library loaded
    byLine = starts.map(() => []);
    for (const line of tune.lines) {
      for (const st of line.staff || []) {
        for (const voice of st.voices) {
          for (const item of voice) {
            if (item.el_type !== 'note' || !item.abselem) continue;
            const at = lineAt(item.startChar);
            if (at >= 0) byLine[at].push(item);
          }
        }
      }
    }
    marked = -1;
    state.drawn += 1;
    mark(wanted);
  }

  function mark(line) {
    if (lateTimer) { clearTimeout(lateTimer); lateTimer = 0; }
    pending = false;
    if (line === marked && !box.hidden) return;
    for (const item of byLine[marked] || []) for (const el of item.abselem.elemset) el.classList.remove('tg-now');
    marked = line;
    for (const item of byLine[line] || []) for (const el of item.abselem.elemset) el.classList.add('tg-now');
    state.marks.push({ line, atMs: performance.now() });
    if (state.marks.length > 2000) state.marks.splice(0, 1000);
  }

  const staff = {
    // A new tune: the ABC text, where each melody line starts in it, and the tempo.
    melody(text, lineStarts, rGes) {
      abc = text;
      starts = lineStarts;
      gapMs = 3 * rGes;
      draw();
    },
    // The current line moved: it is marked when its tone (or rest) begins, or after the gap.
    line(z) {
      wanted = z;
      pending = true;
      if (lateTimer) clearTimeout(lateTimer);
      lateTimer = setTimeout(() => mark(wanted), gapMs + kSlackMs);
    },
    // A change of the speaker, placed at audioTime on the audio clock (null without sound).
    sounded(audioTime) {
      if (!pending) return;
      pending = false;
      const ctx = tuergong.audio;
      const z = wanted;
      // When the device plays that moment, on the page's clock (the output's latency counted).
      let inMs = 0;
      if (ctx && audioTime !== null) {
        const stamp = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : {};
        inMs = stamp.performanceTime !== undefined
          ? stamp.performanceTime + (audioTime - stamp.contextTime) * 1000 - performance.now()
          : (audioTime - ctx.currentTime) * 1000;
      }
      if (lateTimer) { clearTimeout(lateTimer); lateTimer = 0; }
      if (inMs <= 1) mark(z); else lateTimer = setTimeout(() => mark(z), inMs);
    },
  };
  window.Module.tuergongStaff = staff;

  // For the browser journey: the drawn notes line by line (abcjs's own model) and the marks.
  tuergong.staff = Object.assign(state, {
    shown: () => !box.hidden,
    lines: () => byLine.length,
    // The sounding pitches (MIDI numbers) as abcjs reads the drawn tune.
    pitches: () => {
      if (!tune) return [];
      const tracks = tune.setUpAudio({}).tracks;
      return tracks.flat().filter((e) => e.cmd === 'note').map((e) => e.pitch);
    },
    marked: () => marked,
  });

  // An uploaded ABC file, for the program's MIDI reader: its first tune as the MIDI file
  // that abcjs makes of it, without chords, as tuergong-lid reads it through abc2midi. A
  // tune without a tempo gets abc2midi's (a quarter at 120), not abcjs's own.
  tuergong.abcToMidi = async (bytes) => {
    const ABCJS = await loadLibrary();
    const book = new ABCJS.TuneBook(new TextDecoder().decode(bytes));
    if (book.tunes.length === 0) throw new Error('kein Stück: ein ABC-Stück beginnt mit einer Zeile X:');
    let text = book.tunes[0].abc;
    if (!/^Q:/m.test(text)) text = text.replace(/^(X:[^\n]*\n)/, '$1Q:1/4=120\n');
    const midi = ABCJS.synth.getMidiFile(text, { midiOutputType: 'binary', chordsOff: true });
    if (!midi || !midi[0]) throw new Error('abcjs hat das Stück nicht umgesetzt');
    return new Uint8Array(midi[0]);
  };

  function show(on) {
    box.hidden = !on;
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    try { localStorage.setItem(kShownKey, on ? '1' : '0'); } catch (e) { /* not kept */ }
    window.dispatchEvent(new Event('resize'));
    if (on) { marked = -1; draw(); }
    tuergong.terminal.focus();
  }
  toggle.addEventListener('click', () => show(box.hidden));
  let remembered = '0';
  try { remembered = localStorage.getItem(kShownKey) || '0'; } catch (e) { /* none */ }
  if (remembered === '1') show(true);
})();
