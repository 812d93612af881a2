// The page's files and waits when things go wrong, in headless chromium: two pages of one
// profile saving beside each other (also from two paths of one origin), IndexedDB that
// refuses, aborts or never finishes a write, a serial adapter whose calls never settle or
// that is pulled out, uploads during a transfer, too large, with clashing 8.3 names or
// made on the read-only L:, and a melody not saved when the tab is reloaded.
// node journey_storage.mjs URL_ONE URL_TWO WORKDIR GONG_MODULE
import fs from 'node:fs';
import path from 'node:path';
import { addSerialDouble, journey, rows, waitFor } from './browser.mjs';

const [urlOne, urlTwo, work, gongModule] = process.argv.slice(2);
const { check, run } = journey();
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const shows = async (page, text) => (await rows(page)).some((r) => r.includes(text));

// IndexedDB's writes of melody files fail on request (window.storageFault): `put` throws
// as on a full disk, the transaction aborts, or it never finishes (requests keep it busy).
function storageDouble() {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value, key) {
    const fault = window.storageFault;
    if (!fault || !/\.lid$/.test(String(key))) return put.call(this, value, key);
    if (fault === 'throws') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    const request = put.call(this, value, key);
    if (fault === 'aborts') this.transaction.abort();
    if (fault === 'never') {
      const busy = () => { this.get(key).onsuccess = busy; };
      busy();
    }
    return request;
  };
}

let browser = null;
const dialogs = [];
// before: a change of the browser made before the page's scripts run, with its argument.
async function newPage(url, before = null, arg = null) {
  const page = await browser.newPage();
  if (before) await page.evaluateOnNewDocument(before, arg);
  await addSerialDouble(page, gongModule);
  await page.evaluateOnNewDocument(storageDouble);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  page.on('dialog', (d) => { dialogs.push(d.type()); d.accept(); });
  await page.setViewport({ width: 1024, height: 720 });
  await page.goto(url);
  await toEditor(page);
  return page;
}
async function toEditor(page) {
  await waitFor(page, '(Leertaste / Space)');
  await page.keyboard.press(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl');
}
// F3 up to the confirmation, then a key: the overwrite question, the editor or the error.
async function saveAs(page, name) {
  await page.bringToFront();
  await page.keyboard.press('F3');
  await waitFor(page, 'MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitFor(page, 'Nur zur Kontrolle!');
  await page.keyboard.press(' ');
  for (let i = 0; i < 500; i++) {
    for (const [text, outcome] of [['schon vorhanden', 'asked'], [`Es ist das File: ${name}.lid`, 'saved'],
                                   ['geht nicht zu speichern', 'refused']]) {
      if (await shows(page, text)) return outcome;
    }
    await pause(20);
  }
  return 'nothing';
}
// Back from the save dialog's name entry (after ESC or the error screen) to the editor.
async function leaveSave(page) {
  await page.keyboard.press('Escape');
  await waitFor(page, 'MELODIE ALS *.LID');
  await page.keyboard.press('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl');
}
async function listing(page, drive = '') {
  await page.bringToFront();
  await page.keyboard.press('F4');
  await waitFor(page, 'Laufwerk');
  if (drive) {
    await page.keyboard.press(drive);
    await waitFor(page, `${drive}:\\`);
  }
  const shown = (await rows(page)).join('\n');
  await page.keyboard.press('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl');
  return shown;
}
const files = (page, dir) => page.evaluate((d) => window.Module.FS.readdir(d), dir);
const bytesOf = (page, file) => page.evaluate((f) => Array.from(window.Module.FS.readFile(f)), file);
// The keys of drive C:'s database as the browser holds them.
const storedKeys = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('/c');
  open.onsuccess = () => {
    const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => { resolve(keys.result); open.result.close(); };
  };
}));
async function reload(page) {
  await page.reload();
  await toEditor(page);
}

// F5 on COM port n (Down to COM1, Up to COM2), then F1: store and check.
async function transfer(page, n) {
  await page.keyboard.press('F5');
  await waitFor(page, 'HIER STEHT DIE AKTUELLE INFO');
  for (let i = 0; i < 4 && !(await shows(page, `COM-Port-Nummer: ${n}`)); i++) {
    await page.keyboard.press(n === 1 ? 'ArrowDown' : 'ArrowUp');
    await pause(100);
  }
  await waitFor(page, `COM-Port-Nummer: ${n} ist eingestellt.`);
  await page.keyboard.press('F1');
}

await run(async (b) => {
  browser = b;
  // ---- two pages of one profile -----------------------------------------------------
  for (const [label, urlA, urlB] of [['one path', urlOne, urlOne], ['two paths of one origin', urlOne, urlTwo]]) {
    const tag = urlA === urlB ? 'e' : 'z';
    const a = await newPage(urlA);
    const b = await newPage(urlB);
    const saved = [await saveAs(b, `b${tag}x`), await saveAs(a, `a${tag}y`)];
    const fresh = await newPage(urlA);
    const shown = await listing(fresh);
    check(saved.join() === 'saved,saved' && shown.includes(`b${tag}x.lid`) && shown.includes(`a${tag}y.lid`),
      `${label}: B saves, A saves another name: a fresh page lists both (${saved})`);
    const first = await saveAs(b, `g${tag}`);
    const second = await saveAs(a, `g${tag}`);
    check(first === 'saved' && second === 'asked',
      `${label}: B saves a name, A saves the same: A is asked "ACHTUNG … schon vorhanden" (${first}, ${second})`);
    await leaveSave(a);
    for (const p of [a, b, fresh]) await p.close();
  }
  // A page that missed another's write has no overwrite question to ask; the store still
  // refuses to replace the version it never saw.
  {
    const deaf = await newPage(urlOne, () => { delete window.BroadcastChannel; });
    const b = await newPage(urlOne);
    await saveAs(b, 'taub');
    const before = await bytesOf(b, '/c/taub.lid');
    await deaf.bringToFront();
    await deaf.keyboard.press('Enter');
    await waitFor(deaf, 'Ges.-Zeilenanzahl: 2');
    const outcome = await saveAs(deaf, 'taub');
    const status = await deaf.$eval('#status', (e) => e.textContent);
    if (outcome === 'refused') await leaveSave(deaf);
    const fresh = await newPage(urlOne);
    const after = await bytesOf(fresh, '/c/taub.lid');
    check(outcome === 'refused' && JSON.stringify(after) === JSON.stringify(before),
      `a page that did not hear of B's file: its save of the same name is refused, B's file stays ("${status}")`);
    for (const p of [deaf, b, fresh]) await p.close();
  }

  // ---- IndexedDB refuses, aborts, never finishes ------------------------------------
  const bound = 5000;
  for (const fault of (process.env.FAULTS || 'throws,aborts,never').split(',')) {
    const page = await newPage(urlOne);
    const name = `alt${fault.slice(0, 2)}`;
    await saveAs(page, name);
    const before = await bytesOf(page, `/c/${name}.lid`);
    await page.keyboard.press('Enter');  // a second line: the melody now differs
    await waitFor(page, 'Ges.-Zeilenanzahl: 2');
    await page.keyboard.press('F3');
    await waitFor(page, 'MELODIE ALS *.LID');
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await waitFor(page, 'Nur zur Kontrolle!');
    await page.keyboard.press(' ');
    await waitFor(page, 'schon vorhanden');
    await page.evaluate((f) => { window.storageFault = f; }, fault);
    const start = Date.now();
    await page.keyboard.press(' ');
    let ended = false;
    try {
      await waitFor(page, 'geht nicht zu speichern', bound + 2000);
      ended = true;
    } catch (e) { /* reported below */ }
    const took = Date.now() - start;
    const status = await page.$eval('#status', (s) => s.textContent);
    await leaveSave(page);  // ESC at the error screen, then at the name entry
    const kept = await shows(page, 'Ges.-Zeilenanzahl: 2');
    await page.evaluate(() => { window.storageFault = null; });
    await reload(page);
    const after = await bytesOf(page, `/c/${name}.lid`);
    const hidden = (await storedKeys(page)).filter((k) => k.split('/').pop().startsWith('.'));
    check(ended && took < bound + 1500 && kept && JSON.stringify(after) === JSON.stringify(before) &&
          hidden.length === 0 && status.includes('nicht gespeichert'),
      `IndexedDB ${fault}: the error screen after ${took} ms, ESC back to the editor with the melody, ` +
      `the old file after a reload, no hidden file stored ("${status}")`);
    await page.close();
  }

  // ---- Web Serial calls that never settle, an adapter pulled out ---------------------
  const serialPage = await newPage(urlOne);
  await serialPage.click('#connect');
  await serialPage.waitForFunction(() => window.tuergong.serial.chosen !== null);
  await serialPage.focus('#terminal textarea');
  for (const call of ['open', 'getSignals', 'write']) {
    await serialPage.evaluate((c) => { window.serialDouble.hanging = null; window.serialDouble.hang[c] = true; }, call);
    await transfer(serialPage, 1);
    await serialPage.waitForFunction((c) => window.serialDouble.hanging === c, { timeout: 20000 }, call);
    await pause(200);  // the call hangs for a while before the user gives up
    const start = Date.now();
    await serialPage.keyboard.press('Escape');
    let back = false;
    while (!back && Date.now() - start <= 1000) {
      back = await shows(serialPage, 'Ges.-Zeilenanzahl');
      if (!back) await pause(20);
    }
    const took = Date.now() - start;
    await transfer(serialPage, 1);
    let ok = false;
    try { await waitFor(serialPage, 'ALLES OK', 60000); ok = true; } catch (e) { console.log(e.message); }
    check(back && ok, `Web Serial ${call} never settles: ESC brings the editor back after ${took} ms, the next F5 gives ALLES OK`);
    await serialPage.keyboard.press('Escape');
    await waitFor(serialPage, 'Ges.-Zeilenanzahl');
  }
  await serialPage.evaluate(() => window.serialDouble.unplug());
  const dropped = await serialPage.evaluate(() => window.tuergong.serial.chosen === null);
  await serialPage.evaluate(() => window.serialDouble.plug());
  await serialPage.waitForFunction(() => window.tuergong.serial.chosen === window.serialDouble.port, { timeout: 5000 }).catch(() => {});
  await transfer(serialPage, 1);
  let replugged = false;
  try { await waitFor(serialPage, 'ALLES OK', 60000); replugged = true; } catch (e) { /* below */ }
  check(dropped && replugged, 'adapter pulled out: the port is dropped; plugged in again: F5 on COM1 gives ALLES OK without a click');
  await serialPage.keyboard.press('Escape');
  await serialPage.close();

  // ---- uploads -------------------------------------------------------------------------
  const up = await newPage(urlOne);
  const melody = 'Tempo 4\nFis 1/4\nG 1/8\n';
  const dir = fs.mkdtempSync(path.join(work, 'uploads-'));
  const batch = [];
  for (let i = 0; i < 50; i++) {
    const f = path.join(dir, `lied_nummer_${String(i).padStart(2, '0')}.txt`);
    fs.writeFileSync(f, melody);
    batch.push(f);
  }
  // During F5 on COM2 (the emulated gong): held until the transfer screen is left.
  await transfer(up, 2);
  await waitFor(up, 'SENDEN');
  await (await up.$('#upload')).uploadFile(...batch);
  let allOk = false;
  try { await waitFor(up, 'ALLES OK', 60000); allOk = true; } catch (e) { /* below */ }
  const takenDuring = await up.evaluate(() => window.tuergong.uploads.length);
  await up.keyboard.press('Escape');
  await up.waitForFunction(() => window.tuergong.uploads.length >= 50, { timeout: 30000 }).catch(() => {});
  const taken = await up.evaluate(() => window.tuergong.uploads);
  const names = await files(up, '/c');
  const expected = ['lied_num.lid', 'lied_n~1.lid', 'lied_n~9.lid', 'lied_~10.lid', 'lied_~49.lid'];
  check(allOk && takenDuring === 0, `50 uploads during F5: ALLES OK, none taken inside the transfer (${takenDuring})`);
  check(taken.length === 50 && taken.every((u) => u.ok) && expected.every((n) => names.includes(n)) &&
        names.filter((n) => n.startsWith('lied_')).length === 50,
    `50 uploads whose 8.3 names clash: each the next free name (${expected.join(', ')} …)`);

  const big = path.join(dir, 'riesig.mid');
  fs.writeFileSync(big, Buffer.alloc(3 * 1024 * 1024));
  await (await up.$('#upload')).uploadFile(big);
  await up.waitForFunction(() => window.tuergong.uploads.length === 51, { timeout: 5000 }).catch(() => {});
  const refused = (await up.evaluate(() => window.tuergong.uploads)).at(-1);
  check(refused && !refused.ok && refused.text.includes(String(3 * 1024 * 1024)),
    `an upload over the bound is refused with its size: ${refused && refused.text}`);

  // On L:, the read-only library, an upload goes to C:\ and says so.
  await up.keyboard.press('F4');
  await waitFor(up, 'Laufwerk');
  await up.keyboard.press('L');
  await waitFor(up, 'L:\\');
  await up.keyboard.press('Escape');
  await waitFor(up, 'Ges.-Zeilenanzahl');
  const onL = path.join(dir, 'vom_l.txt');
  fs.writeFileSync(onL, melody);
  await (await up.$('#upload')).uploadFile(onL);
  await up.waitForFunction(() => window.tuergong.uploads.length === 52, { timeout: 10000 }).catch(() => {});
  const fromL = (await up.evaluate(() => window.tuergong.uploads)).at(-1);
  check(fromL && fromL.ok && fromL.text.includes('C:\\vom_l.lid') && fromL.text.includes('schreibgeschützt') &&
        (await files(up, '/c')).includes('vom_l.lid'),
    `an upload while on L: is stored on C:\\: ${fromL && fromL.text}`);
  await up.close();

  // ---- the melody not saved when the tab goes, or when the program lets it go -------
  // The reset melody with Enter's default line appended: z 1, zmax 1, r_ges 16, two Fis 1/4.
  const image = JSON.stringify([1, 0, 1, 0, 16, 0, 19, 19, 5, 5]);
  const copiesOf = async (page, since) => {
    const found = [];
    for (const n of await files(page, '/rettung')) {
      if (!since.includes(n) && JSON.stringify(await bytesOf(page, `/rettung/${n}`)) === image) found.push(n);
    }
    return found;
  };
  // How the melody is let go, and whether a copy is made before the reload (the program's
  // own ways out) or after it (the tab went).
  const loadFromL = async (page) => {
    await page.keyboard.press('F4');
    await waitFor(page, 'Laufwerk');
    await page.keyboard.press('L');
    for (let i = 0; i < 30 && !(await rows(page)).some((r) => /L:\\[a-z0-9]+\.lid/.test(r)); i++) {
      await page.keyboard.press('ArrowDown');
      await pause(50);
    }
    await page.keyboard.press('Enter');
    await waitFor(page, 'geladen');
  };
  const quit = async (page) => {
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.tuergong.exited !== null, { timeout: 10000 });
  };
  for (const [how, change, letGo, copyAt] of [
    ['nothing changed, F4 and ESC only', false, listing, 'none'],
    ['the tab reloaded', true, null, 'reload'],
    ['F4 loads a file over it', true, loadFromL, 'at once'],
    ['ESC ends the program', true, quit, 'at once'],
  ]) {
    const page = await newPage(urlOne);
    const before = await files(page, '/rettung');
    if (change) {
      await page.keyboard.press('Enter');
      await waitFor(page, 'Ges.-Zeilenanzahl: 2');
    }
    if (letGo) await letGo(page);
    const atOnce = await copiesOf(page, before);
    const noteAtOnce = await page.$eval('#status', (e) => e.textContent);
    dialogs.length = 0;
    await reload(page);
    const asked = dialogs.includes('beforeunload');
    const after = await copiesOf(page, before);
    const status = await page.$eval('#status', (e) => e.textContent);
    let ok;
    if (copyAt === 'none') {
      ok = !asked && after.length === 0;
    } else if (copyAt === 'reload') {
      const shown = after.length === 1 ? await listing(page, 'R') : '';
      ok = asked && atOnce.length === 0 && after.length === 1 && status.includes(`R:\\${after[0]}`) &&
           shown.toLowerCase().includes(after[0].toLowerCase());
      await reload(page);
      const again = await page.$eval('#status', (e) => e.textContent);
      ok = ok && !again.includes('Ungespeicherte Melodie');
    } else {
      ok = !asked && atOnce.length === 1 && noteAtOnce.includes(`R:\\${atOnce[0]}`) &&
           JSON.stringify(after) === JSON.stringify(atOnce);
    }
    check(ok, `unsaved melody, ${how}: asked on reload ${asked}, copy on R: byte for byte ` +
      `${copyAt === 'none' ? 'none' : `${copyAt} (${atOnce.length ? atOnce : after})`}, the bar: "${copyAt === 'reload' ? status : noteAtOnce}"`);
    await page.close();
  }

  // ---- persistent storage, asked for once, after the first save ----------------------
  const browserAnswers = (answer) => {
    window.persistAsked = 0;
    StorageManager.prototype.persisted = async () => false;
    StorageManager.prototype.persist = async () => { window.persistAsked++; return answer; };
  };
  for (const answer of [true, false]) {
    const keep = await newPage(urlOne, browserAnswers, answer);
    const before = await keep.evaluate(() => window.persistAsked);
    await saveAs(keep, `bleibt${answer ? 'j' : 'n'}`);
    await keep.waitForFunction(() => typeof window.tuergong.drives.persisted === 'boolean', { timeout: 5000 }).catch(() => {});
    const note = await keep.$eval('#status', (e) => e.textContent);
    await saveAs(keep, `noch${answer ? 'j' : 'n'}`);
    const asked = await keep.evaluate(() => window.persistAsked);
    check(before === 0 && asked === 1 && note.includes('Laufwerk C: als .zip') === !answer,
      `the browser answers ${answer} to keeping the storage: asked once after the first save, ` +
      `${answer ? 'nothing said' : `the bar says "${note}"`}`);
    await keep.close();
  }

  // ---- the files of the earlier mirrored drive, and a drive that cannot be opened ------
  const earlier = await newPage(urlOne);
  await earlier.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/c');
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(2020, 0, 1), mode: 0o100644,
                                        contents: new Uint8Array([0, 0, 0, 0, 12, 0, 19, 5]) }, '/c/frueher.lid');
      tx.oncomplete = () => { open.result.close(); resolve(); };
    };
  }));
  await reload(earlier);
  const listed = (await listing(earlier)).includes('frueher.lid');
  const asked = await saveAs(earlier, 'frueher');
  await earlier.keyboard.press(' ');  // yes, replace it
  await waitFor(earlier, 'Es ist das File: frueher.lid');
  await reload(earlier);
  // The reset melody (tempo 16) in place of the stored one (tempo 12).
  const replaced = JSON.stringify(await bytesOf(earlier, '/c/frueher.lid')) === '[0,0,0,0,16,0,19,5]';
  check(listed && asked === 'asked' && replaced,
    `a file the earlier mirrored drive stored is listed (${listed}), asked about (${asked}) and replaced (${replaced})`);
  await earlier.close();

  const closed = await newPage(urlOne, () => {
    IDBFactory.prototype.open = () => { throw new DOMException('The user denied permission.', 'SecurityError'); };
  });
  const unreadable = await closed.$eval('#status', (e) => e.textContent);
  const outcome = await saveAs(closed, 'nirgends');
  check(/Laufwerk C:.* nicht lesbar/.test(unreadable) && outcome === 'refused',
    `IndexedDB cannot be opened: the bar says so ("${unreadable}") and a save ends on the error screen (${outcome})`);
  await closed.close();
});
