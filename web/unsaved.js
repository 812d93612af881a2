// The melody the user has not saved, kept while the tab lives: whenever it differs from
// what was last saved or loaded the program hands over its file image, which is put into
// localStorage at once (synchronous, so it is there whatever ends the tab), and leaving
// the page asks first. Where the program itself lets it go (ESC, a file loaded or the
// gong read over it) the page puts it on the rescue drive at once, as the next free
// RETnnnnn.LID; a later page does the same with the copies of tabs that have gone. Each
// tab keeps its copies under keys of its own and holds a Web Lock of that name while it
// lives, so a page never takes the copy of a tab that is still open.
'use strict';

window.tuergongUnsaved = (() => {
  const kPrefix = 'tuergong-ungesichert:';
  const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
  const key = kPrefix + tab;  // the melody now; key:n the ones being put on the drive
  let current = null;
  let kept = 0;
  let rescue = null;  // {drive, dir} once the drive is read in
  if (navigator.locks) navigator.locks.request(key, () => new Promise(() => {})).catch(() => {});

  const toText = (bytes) => btoa(String.fromCharCode(...bytes));
  const fromText = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const remember = (k, bytes) => {
    try {
      if (bytes) localStorage.setItem(k, toText(bytes)); else localStorage.removeItem(k);
    } catch (e) { /* no storage (a full one, or none in this window): the question stays */ }
  };

  window.addEventListener('beforeunload', (e) => {
    if (!current) return;
    e.preventDefault();
    e.returnValue = '';  // the browser's own question; its text cannot be chosen
  });

  // The copy under the next free number of the drive: in memory at once, stored in the
  // background; its localStorage key goes once it is stored (until then a later page
  // finds it there). The drive's name for it.
  function place(k, bytes) {
    const { drive, dir } = rescue;
    const taken = new Set(drive.FS.readdir(dir).map((f) => f.toUpperCase()));
    let n = 1;
    while (taken.has(`RET${String(n).padStart(5, '0')}.LID`)) n++;
    const name = `RET${String(n).padStart(5, '0')}.LID`;
    drive.place(`${dir}/${name}`, bytes);
    const stored = drive.write(`${dir}/${name}`, bytes).then((why) => { if (!why) remember(k, null); return why; });
    return { name: `R:\\${name}`, stored };
  }

  return {
    // The program's melody differs from the saved one (bytes), or no longer (null).
    changed(bytes) {
      current = bytes;
      remember(key, bytes);
    },
    get unsaved() { return current !== null; },

    // The program lets the melody go: the copy on the rescue drive now. Its name, or ''.
    keep() {
      if (!current) return '';
      const k = `${key}:${++kept}`;
      remember(k, current);
      if (!rescue) return '';
      return place(k, current).name;
    },

    // The drive the copies go on; the copies of tabs that have gone are put there. Their
    // names on the drive, once stored.
    async rescueInto(drive, dir) {
      rescue = { drive, dir };
      let held = new Set();
      if (navigator.locks) {
        try { held = new Set((await navigator.locks.query()).held.map((l) => l.name)); } catch (e) { /* none known */ }
      }
      const found = [];
      for (let i = 0; i < localStorage.length; i++) {
        const k = localStorage.key(i);
        const owner = k.startsWith(kPrefix) ? kPrefix + k.slice(kPrefix.length).split(':')[0] : '';
        if (owner && owner !== key && !held.has(owner)) found.push(k);
      }
      const names = [];
      for (const k of found.sort()) {
        const { name, stored } = place(k, fromText(localStorage.getItem(k)));
        if ((await stored) === '') names.push(name);
      }
      return names;
    },
  };
})();
