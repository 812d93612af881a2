// The page's drives in the browser's storage (IndexedDB), one record per file: a file is
// written, and only ever written, in an awaited transaction of its own when the program
// completes it, so nothing another tab wrote is ever touched. The program works on an
// in-memory copy (emscripten's file system) that is read in at the start and kept fresh:
// every tab tells the others which file it wrote (BroadcastChannel, one per origin, so
// also across the page's paths), and they read that record again. A write replaces only
// the version of the file this tab has seen; one another tab wrote meanwhile is refused.
// Records keep the layout of the earlier mirrored drive (database and key = the path), so
// the files it stored are still there.
'use strict';

window.tuergongStorage = (() => {
  const kDbVersion = 21;
  const kStoreName = 'FILE_DATA';
  const kBoundMs = 5000;  // a transaction that has not finished by then is given up
  const kDirMode = 0o40755;

  // A fresh mark for each version of a file; records of the mirrored drive have only
  // their time.
  const markOf = (rec) => (rec ? rec.mark || String(+rec.timestamp) : undefined);
  const newMark = () => `${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;

  // What the browser said, in the user's words.
  function reasonOf(e) {
    const name = (e && e.name) || String(e);
    if (name === 'QuotaExceededError') return 'der Speicher des Browsers ist voll';
    if (name === 'Timeout') return `der Speicher des Browsers antwortet nicht (${kBoundMs / 1000} s)`;
    if (name === 'Changed') return 'eine andere Seite hat die Datei eben geschrieben';
    if (name === 'AbortError' && !(e && e.message)) return 'der Browser hat das Schreiben abgebrochen';
    return `der Browser lehnt ab (${name}${e && e.message ? ': ' + e.message : ''})`;
  }

  // Resolves when the transaction has committed; rejects when it aborts, fails or has not
  // finished within the bound (then it is aborted, so that it cannot commit later).
  function finished(tx) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        try { tx.abort(); } catch (e) { /* already over */ }
        reject(Object.assign(new Error('timeout'), { name: 'Timeout' }));
      }, kBoundMs);
      tx.oncomplete = () => { clearTimeout(timer); resolve(); };
      tx.onabort = tx.onerror = () => {
        clearTimeout(timer);
        reject(tx.error || tx.failure || Object.assign(new Error(''), { name: 'AbortError' }));
      };
    });
  }

  function openDb(name) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(Object.assign(new Error('timeout'), { name: 'Timeout' })), kBoundMs);
      let req;
      try { req = indexedDB.open(name, kDbVersion); } catch (e) { clearTimeout(timer); reject(e); return; }
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains(kStoreName)) {
          db.createObjectStore(kStoreName).createIndex('timestamp', 'timestamp', { unique: false });
        }
      };
      req.onsuccess = () => { clearTimeout(timer); resolve(req.result); };
      req.onerror = () => { clearTimeout(timer); reject(req.error); };
    });
  }

  // One drive: the folder `mount` of the in-memory file system, stored in the database of
  // that name. A read-only drive is read-only for the program; only the page writes there.
  class Drive {
    constructor(FS, mount, { readOnly = false } = {}) {
      this.FS = FS;
      this.mount = mount;
      this.readOnly = readOnly;
      this.db = null;
      this.seen = new Map();  // path -> mark of the version the memory holds
    }

    owns(path) { return path.startsWith(this.mount + '/'); }

    // Hidden names are new files not yet complete: never stored, never read in.
    static hidden(path) { return path.split('/').some((p) => p.startsWith('.') && p !== '.' && p !== '..'); }

    // Reads every record into memory and starts listening to the other tabs.
    async load() {
      this.FS.mkdirTree(this.mount);
      if (this.readOnly) this.FS.chmod(this.mount, 0o555);
      this.db = await openDb(this.mount);
      this.db.onversionchange = () => this.db.close();
      if (typeof BroadcastChannel === 'function') {
        this.channel = new BroadcastChannel('tuergong-drive:' + this.mount);
        this.channel.onmessage = (m) => { this.reread(m.data.path).catch(() => {}); };
      }
      const tx = this.db.transaction(kStoreName, 'readonly');
      const store = tx.objectStore(kStoreName);
      const all = await new Promise((resolve, reject) => {
        const keys = store.getAllKeys(), values = store.getAll();
        values.onsuccess = () => resolve(keys.result.map((k, i) => [k, values.result[i]]));
        values.onerror = () => reject(values.error);
      });
      await finished(tx);
      all.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));  // folders before what they hold
      for (const [path, rec] of all) {
        try { this.apply(path, rec); } catch (e) { console.warn(`${path} nicht gelesen: ${e}`); }
      }
    }

    // The memory copy of one path as the record says (none: the file has gone).
    apply(path, rec) {
      if (!this.owns(path) || Drive.hidden(path)) return;
      const FS = this.FS;
      if (!rec) {
        if (this.seen.has(path)) {
          try { FS.unlink(path); } catch (e) { /* not there */ }
          this.seen.delete(path);
        }
        return;
      }
      if (FS.isDir(rec.mode)) {
        FS.mkdirTree(path);
        return;
      }
      this.place(path, rec.contents, rec.mode & 0o777, +rec.timestamp);
      this.seen.set(path, markOf(rec));
    }

    // Puts a file into the memory copy, also on a read-only drive.
    place(path, bytes, mode = 0o644, time = Date.now()) {
      const FS = this.FS;
      const dir = path.slice(0, path.lastIndexOf('/'));
      FS.mkdirTree(dir);
      if (this.readOnly) FS.chmod(dir, 0o755);
      try {
        FS.writeFile(path, bytes, { canOwn: false });
        FS.chmod(path, this.readOnly ? 0o444 : mode);
        FS.utime(path, time, time);
      } finally {
        if (this.readOnly) FS.chmod(dir, 0o555);
      }
    }

    // Another tab wrote `path`: the memory follows the store.
    async reread(path) {
      if (!this.owns(path) || !this.db) return;
      const tx = this.db.transaction(kStoreName, 'readonly');
      const req = tx.objectStore(kStoreName).get(path);
      await finished(tx);
      if (markOf(req.result) === this.seen.get(path)) return;
      this.apply(path, req.result);
    }

    // Stores `bytes` as the file `path` (its folders too), replacing only the version the
    // memory holds. Resolves to '' once it is stored, or to why it is not.
    async write(path, bytes, mode = 0o644) {
      if (!this.db) return 'das Laufwerk ist nicht geöffnet';
      const expected = this.seen.get(path);
      const mark = newMark();
      let changed = false;
      try {
        const tx = this.db.transaction(kStoreName, 'readwrite');
        const store = tx.objectStore(kStoreName);
        const done = finished(tx);
        const look = store.get(path);
        look.onsuccess = () => {
          if (markOf(look.result) !== expected) {
            changed = true;
            tx.abort();
            return;
          }
          try {
            const timestamp = new Date();
            for (let dir = path.slice(0, path.lastIndexOf('/')); dir.length > this.mount.length;
                 dir = dir.slice(0, dir.lastIndexOf('/'))) {
              store.put({ timestamp, mode: kDirMode }, dir);
            }
            store.put({ timestamp, mode: 0o100000 | mode, contents: bytes, mark }, path);
          } catch (e) {
            tx.failure = e;
            tx.abort();
          }
        };
        await done;
      } catch (e) {
        return reasonOf(changed ? { name: 'Changed' } : e);
      }
      this.seen.set(path, mark);
      if (this.channel) this.channel.postMessage({ path });
      return '';
    }
  }

  // The page's drives: C: and R: (/rettung, read-only for the program: the melodies closed
  // tabs had not saved, put there by `unsaved`). say(text) writes the page's status line.
  // Resolves once they are read in; a drive that cannot be read refuses every write.
  async function openPageDrives(FS, say, unsaved) {
    const c = new Drive(FS, '/c');
    const r = new Drive(FS, '/rettung', { readOnly: true });
    const all = [c, r];
    const letter = (d) => (d === c ? 'C:' : 'R:');
    const unread = [];
    let why = '';
    for (const d of all) {
      try {
        await d.load();
      } catch (e) {
        unread.push(letter(d));
        why = reasonOf(e);
      }
    }
    if (unread.length > 0) say(`Laufwerk ${unread.join(' und ')} nicht lesbar: ${why}`);
    if (r.db) {
      const names = (await unsaved.rescueInto(r, '/rettung')).join(', ');
      if (names) say(`Ungespeicherte Melodie vom letzten Mal: ${names} (mit F4 laden)`);
    }
    let asked = false;
    const drives = {
      persisted: null,  // the browser's answer, once asked
      // After the first save the browser is asked to keep its storage; where it may still
      // delete it, the user is told how to keep a copy.
      async askToKeep() {
        if (asked || !navigator.storage || !navigator.storage.persist) return;
        asked = true;
        let kept = false;
        try {
          kept = (await navigator.storage.persisted()) || (await navigator.storage.persist());
        } catch (e) { /* taken as no */ }
        drives.persisted = kept;
        if (!kept) say('Der Browser darf Laufwerk C: löschen: zur Sicherheit »Laufwerk C: als .zip«.');
      },
      // The program's complete file `temp` as `target`: '' once stored (or on no drive here).
      async store(temp, target) {
        const d = all.find((x) => x.owns(target));
        if (!d) return '';
        const failed = await d.write(target, FS.readFile(temp), FS.stat(temp).mode & 0o777);
        if (failed) {
          say(`${letter(d)}${target.slice(d.mount.length).replaceAll('/', '\\')} nicht gespeichert: ${failed}`);
        } else if (d === c) {
          drives.askToKeep();
        }
        return failed;
      },
    };
    return drives;
  }

  return { Drive, openPageDrives, reasonOf };
})();
