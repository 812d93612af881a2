// The melody the user has not saved, kept while the tab lives: whenever it differs from
// what was last saved or loaded the program hands over its file image, which is put into
// localStorage at once (synchronous, so it is there whatever ends the tab), and leaving
// the page asks first. A later page finds the copies of tabs that have gone and puts each
// on the rescue drive as the first free RETnnnnn.LID. Each tab keeps its copy under a key
// of its own and holds a Web Lock of that name while it lives, so a page never takes the
// copy of a tab that is still open.
'use strict';

window.tuergongUnsaved = (() => {
  const kPrefix = 'tuergong-ungesichert:';
  const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
  const key = kPrefix + tab;
  let unsaved = false;
  if (navigator.locks) navigator.locks.request(key, () => new Promise(() => {})).catch(() => {});

  const toText = (bytes) => btoa(String.fromCharCode(...bytes));
  const fromText = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

  window.addEventListener('beforeunload', (e) => {
    if (!unsaved) return;
    e.preventDefault();
    e.returnValue = '';  // the browser's own question; its text cannot be chosen
  });

  return {
    // The program's melody differs from the saved one (bytes), or no longer (null).
    changed(bytes) {
      unsaved = bytes !== null;
      try {
        if (unsaved) localStorage.setItem(key, toText(bytes));
        else localStorage.removeItem(key);
      } catch (e) { /* no storage (a full one, or none in this window): the question stays */ }
    },
    get unsaved() { return unsaved; },

    // The copies of tabs that have gone, written as RETnnnnn.LID into `dir` of `drive`;
    // each leaves localStorage once it is stored. The names written.
    async rescue(drive, dir) {
      let held = new Set();
      if (navigator.locks) {
        try { held = new Set((await navigator.locks.query()).held.map((l) => l.name)); } catch (e) { /* none known */ }
      }
      const names = [];
      for (let i = 0; i < localStorage.length; i++) {
        const k = localStorage.key(i);
        if (k.startsWith(kPrefix) && k !== key && !held.has(k)) names.push(k);
      }
      const written = [];
      for (const k of names.sort()) {
        const bytes = fromText(localStorage.getItem(k));
        let n = 1;
        const taken = new Set(drive.FS.readdir(dir).map((f) => f.toUpperCase()));
        while (taken.has(`RET${String(n).padStart(5, '0')}.LID`)) n++;
        const path = `${dir}/RET${String(n).padStart(5, '0')}.LID`;
        if ((await drive.write(path, bytes)) !== '') continue;  // stays for the next page
        drive.place(path, bytes);
        localStorage.removeItem(k);
        written.push(path);
      }
      return written;
    },
  };
})();
