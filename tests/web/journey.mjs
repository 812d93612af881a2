// The browser journey: the page in headless chromium from title screen to transfer.
// node journey.mjs URL WORKDIR TUERGONG_LID WAVINFO
// title -> editor -> a melody typed -> F2 (the tones the page placed on the audio clock
// against the native renderer's WAV of the same melody) -> F3 save -> reload -> F4 lists
// and loads it -> F5 store and check on COM2, the emulated gong.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { addSerialDouble, launch, rows, waitFor } from './browser.mjs';
import { check, sameColours, sameScreen, summary } from './checks.mjs';

const [url, work, lidTool, wavinfo, webDir, sourceDir, gongModule] = process.argv.slice(2);
const kBudgetBytes = 400 * 1024;  // everything the page loads, gzip-compressed
// The tones as runs {start, end, hz} in ms from the first tone's start.
function runsOf(changes) {
  const runs = [];
  for (let i = 0; i + 1 < changes.length; i++) {
    if (changes[i].hz > 0) runs.push({ start: changes[i].t, end: changes[i + 1].t, hz: changes[i].hz });
  }
  const t0 = runs.length ? runs[0].start : 0;
  return runs.map((r) => ({ start: r.start - t0, end: r.end - t0, hz: r.hz }));
}

// The tones in rendered samples: stretches of sound (silences shorter than 2 ms, a square
// wave's crossings, belong to them) and the pitch from the rising zero crossings.
function soundedRuns(samples, rate) {
  const runs = [];
  let start = -1, last = -1;
  for (let i = 0; i <= samples.length; i++) {
    const loud = i < samples.length && Math.abs(samples[i]) > 1e-4;
    if (loud) {
      if (start < 0) start = i;
      last = i;
    } else if (start >= 0 && (i === samples.length || i - last > rate * 0.002)) {
      let rising = 0, first = -1, lastRise = -1;
      for (let k = start + 1; k <= last; k++) {
        if (samples[k - 1] < 0 && samples[k] >= 0) {
          rising++;
          if (first < 0) first = k;
          lastRise = k;
        }
      }
      const hz = rising > 1 ? ((rising - 1) * rate) / (lastRise - first) : 0;
      runs.push({ start: (start * 1000) / rate, end: ((last + 1) * 1000) / rate, hz });
      start = -1;
    }
  }
  const t0 = runs.length ? runs[0].start : 0;
  return runs.map((r) => ({ start: r.start - t0, end: r.end - t0, hz: r.hz }));
}

function nativeRuns(lidFile) {
  const wav = path.join(work, 'native.wav');
  execFileSync(lidTool, ['convert', lidFile, wav], { stdio: 'pipe' });
  const out = execFileSync(wavinfo, [wav]).toString();
  const runs = out.split('\n').filter((l) => l.startsWith('tone ')).map((l) => {
    const [, s, e, hz] = l.split(' ');
    return { start: Number(s), end: Number(e), hz: Number(hz) };
  });
  const t0 = runs.length ? runs[0].start : 0;
  return runs.map((r) => ({ start: r.start - t0, end: r.end - t0, hz: r.hz }));
}

function sameRuns(browser, native, clock) {
  if (browser.length !== native.length || browser.length === 0) {
    console.log(`  ${clock}: ${browser.length} tones, the native renderer ${native.length}`);
    return false;
  }
  for (let i = 0; i < browser.length; i++) {
    const b = browser[i], n = native[i];
    const edges = Math.abs(b.start - n.start) <= 1 && Math.abs(b.end - n.end) <= 1;
    const pitch = Math.abs(b.hz - n.hz) <= Math.max(1, n.hz * 0.01);
    if (!edges || !pitch) {
      console.log(`  ${clock}: tone ${i + 1} is ${JSON.stringify(b)}, the native renderer's ${JSON.stringify(n)}`);
      return false;
    }
  }
  return true;
}

// F5, then Up or Down until the transfer screen has COM port n.
async function transferScreenOn(page, n) {
  await page.keyboard.press('F5');
  await waitFor(page, 'HIER STEHT DIE AKTUELLE INFO');
  for (let i = 0; i < 4 && !(await rows(page)).some((r) => r.includes(`COM-Port-Nummer: ${n}`)); i++) {
    await page.keyboard.press(n === 1 ? 'ArrowDown' : 'ArrowUp');
    await new Promise((r) => setTimeout(r, 100));
  }
  return waitFor(page, `COM-Port-Nummer: ${n} ist eingestellt.`);
}

const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  await addSerialDouble(page, gongModule);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 1024, height: 720 });
  const key = (k) => page.keyboard.press(k);

  const loaded = new Set();
  page.on('request', (r) => loaded.add(r.url()));
  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  check(true, 'title screen');

  // The download budget: every file the page loaded, as a server would send it gzipped.
  const origin = new URL(url).origin;
  const foreign = [...loaded].filter((u) => !u.startsWith(origin) && !u.startsWith('data:'));
  check(foreign.length === 0, `the page loads nothing from elsewhere ${foreign.join(' ')}`);
  let total = 0;
  const sizes = [];
  for (const u of loaded) {
    if (!u.startsWith(origin)) continue;
    const file = path.join(webDir, decodeURIComponent(new URL(u).pathname));
    const gz = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    total += gz;
    sizes.push(`${path.basename(file)} ${(gz / 1024).toFixed(1)}`);
  }
  console.log(`  loaded (KB gzip): ${sizes.join(', ')}`);
  // The page's folder, which a web host gets, holds what the page loads at its start (and
  // what it loads when a part is first shown: the app journey, which opens them all, checks
  // that it holds nothing more).
  const served = fs.readdirSync(webDir, { recursive: true })
    .filter((f) => fs.statSync(path.join(webDir, f)).isFile()).sort();
  const fetched = [...loaded].filter((u) => u.startsWith(origin))
    .map((u) => decodeURIComponent(new URL(u).pathname).replace(/^\//, '')).sort();
  check(fetched.every((f) => served.includes(f)),
    `the page's folder holds what the page loads: holds ${served.join(' ')}; loaded ${fetched.join(' ')}`);
  check(total <= kBudgetBytes && sizes.length >= 6,
    `download budget: ${(total / 1024).toFixed(1)} KB gzip of at most ${kBudgetBytes / 1024} KB`);
  sameScreen(await rows(page), work, 'native-title.txt', 'title screen');
  await sameColours(page, work, 'native-title.ansi', 'title screen');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  sameScreen(await rows(page), work, 'native-editor.txt', 'editor screen');
  await sameColours(page, work, 'native-editor.ansi', 'editor screen');

  // Line 2: Gis 1/8 (as the terminal journey types it), line 3: A 1/8.
  for (const k of ['Enter', 'ArrowUp', 'ArrowUp', 'ArrowRight', 'Enter', 'ArrowUp']) await key(k);
  let shown = await waitFor(page, 'Ges.-Zeilenanzahl: 3');
  check(shown.some((r) => r.includes('───> G       1/4    <───┐')), 'a melody typed: three lines, the last G 1/4');

  // F2: the tones the page placed, against the native renderer's.
  await page.evaluate(() => { window.tuergong.tones.length = 0; });
  await key('F2');
  await page.waitForFunction(() => {
    const t = window.tuergong.tones;
    return t.length >= 6 && t[t.length - 1].hz === 0;
  }, { timeout: 20000 });
  await new Promise((r) => setTimeout(r, 300));
  const tones = await page.evaluate(() => window.tuergong.tones);

  // F3: saved as lied1 on C:, which is the browser's storage.
  await key('F3');
  await waitFor(page, 'MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN');
  await page.keyboard.type('lied1');
  await key('Enter');
  await waitFor(page, 'Nur zur Kontrolle!');
  await key(' ');
  await waitFor(page, 'Es ist das File: lied1.lid geladen.');
  const saved = await page.evaluate(() => { try { return Array.from(window.Module.FS.readFile('/c/lied1.lid')); } catch (e) { return 'errno ' + e.errno + ' ' + e.code + ' ' + JSON.stringify(window.Module.FS.stat('/c/lied1.lid')); } });
  if (typeof saved === 'string') throw new Error(saved);
  const lidFile = path.join(work, 'lied1.lid');
  fs.writeFileSync(lidFile, Buffer.from(saved));
  check(true, 'F3 saved lied1.lid');

  const native = nativeRuns(lidFile);
  check(tones.every((t) => t.audioTime !== null), 'F2: the key unlocked the audio and every change went on its clock');
  check(sameRuns(runsOf(tones.map((t) => ({ t: t.atMs, hz: t.hz }))), native, 'program clock'),
    `F2: ${native.length} tones as the native renderer's (edges within 1 ms, pitch as the note table)`);
  check(sameRuns(runsOf(tones.map((t) => ({ t: t.audioTime * 1000, hz: t.hz }))), native, 'audio clock'),
    'F2: the same on the audio clock');
  // What the speaker sounds: the same changes through the same voice, rendered offline.
  const t0 = tones[0].audioTime - 0.05;
  const samples = await page.evaluate((changes) => window.tuergong.render(changes),
    tones.map((t) => ({ hz: t.hz, audioTime: t.audioTime - t0 })));
  check(sameRuns(soundedRuns(samples, 48000), native, 'rendered sound'),
    'F2: the rendered sound as the native renderer\'s (edges within 1 ms, pitch)');

  // Reload: the file is still on C:, F4 lists and loads it.
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await key('F4');
  shown = await waitFor(page, 'Laufwerk');
  check(shown.some((r) => r.includes('lied1.lid')), 'after a reload F4 lists lied1.lid on C:');
  for (let i = 0; i < 10 && !(await rows(page)).some((r) => r.includes('C:\\lied1.lid')); i++) {
    await key('ArrowDown');
    await new Promise((r) => setTimeout(r, 50));
  }
  await key('Enter');
  shown = await waitFor(page, 'Es ist das File: lied1.lid geladen.');
  check(shown.some((r) => r.includes('Ges.-Zeilenanzahl: 3')), 'F4 loaded lied1.lid: three lines');

  // Uploads: the text form converted as tuergong-lid converts it, into the current
  // directory (C:\ after the load); a file of no melody format refused.
  const ode = path.join(sourceDir, 'LIEDER', 'quellen', 'ode.txt');
  const junk = path.join(work, 'notiz.doc');
  fs.writeFileSync(junk, 'keine Melodie');
  const tune = path.join(work, 'tune.abc');
  fs.writeFileSync(tune, 'X:1\nT:Tune\nK:C\nCDEF|\n');
  await (await page.$('#upload')).uploadFile(ode, junk, tune);
  await page.waitForFunction(() => window.tuergong.uploads.length >= 3, { timeout: 20000 });
  const uploads = await page.evaluate(() => window.tuergong.uploads);
  const nativeOde = path.join(work, 'ode.lid');
  execFileSync(lidTool, ['convert', ode, nativeOde], { stdio: 'pipe' });
  const pageOde = await page.evaluate(() => Array.from(window.Module.FS.readFile('/c/ode.lid')));
  check(uploads[0].ok && Buffer.from(pageOde).equals(fs.readFileSync(nativeOde)),
    `upload ode.txt: ${uploads[0].text}, the bytes tuergong-lid makes of it`);
  check(!uploads[1].ok && !(await page.evaluate(() => window.Module.FS.readdir('/c'))).includes('notiz.lid'),
    `upload notiz.doc refused: ${uploads[1].text}`);
  // ABC through the page's notation library, as tuergong-lid reads it through abc2midi
  // (removed again, as the uploads below, for the archive's check).
  const nativeTune = path.join(work, 'tune.lid');
  execFileSync(lidTool, ['convert', tune, nativeTune], { stdio: 'pipe' });
  const pageTune = await page.evaluate(() => { const b = Array.from(window.Module.FS.readFile('/c/tune.lid')); window.Module.FS.unlink('/c/tune.lid'); return b; });
  check(uploads[2].ok && Buffer.from(pageTune).equals(fs.readFileSync(nativeTune)),
    `upload tune.abc: ${uploads[2].text}, the bytes tuergong-lid makes of it`);
  // RTTTL and MIDI the same way (into C:\ as the others, then removed again so the
  // archive below holds what the journey made).
  for (const [file, name] of [[path.join(sourceDir, 'tests/fuzz/corpus/fuzz_lid_rtttl/ode.rtttl'), 'ode.lid'],
                              [path.join(sourceDir, 'lid/tests/data/tempowechsel.mid'), 'tempowec.lid']]) {
    const [dir, base] = [fs.mkdtempSync(path.join(work, 'up-')), path.basename(file)];
    const copy = path.join(dir, base.replace(/^ode/, 'klingel'));
    fs.copyFileSync(file, copy);
    const before = (await page.evaluate(() => window.tuergong.uploads.length));
    await (await page.$('#upload')).uploadFile(copy);
    await page.waitForFunction((n) => window.tuergong.uploads.length > n, { timeout: 20000 }, before);
    const u = (await page.evaluate(() => window.tuergong.uploads)).at(-1);
    const target = name === 'ode.lid' ? 'klingel.lid' : name;
    const mine = path.join(dir, 'native.lid');
    execFileSync(lidTool, ['convert', file, mine], { stdio: 'pipe' });
    const got = await page.evaluate((t) => { const b = Array.from(window.Module.FS.readFile('/c/' + t)); window.Module.FS.unlink('/c/' + t); return b; }, target);
    check(u.ok && Buffer.from(got).equals(fs.readFileSync(mine)), `upload ${path.basename(copy)}: ${u.text}, as tuergong-lid converts it`);
  }
  // Downloads: drive C: as a .zip holding both melodies byte for byte.
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#download-all');
  const zipFile = path.join(downloads, 'laufwerk-c.zip');
  for (let i = 0; i < 100 && !fs.existsSync(zipFile); i++) await new Promise((r) => setTimeout(r, 50));
  const listing = execFileSync('python3', ['-c', `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None
for n in sorted(z.namelist()): print(n, z.read(n).hex())`, zipFile]).toString().trim().split('\n');
  const expected = ['lied1.lid ' + fs.readFileSync(lidFile).toString('hex'),
                    'ode.lid ' + fs.readFileSync(nativeOde).toString('hex')];
  check(JSON.stringify(listing) === JSON.stringify(expected), 'download: drive C: as a .zip with lied1.lid and ode.lid');
  await page.click('#download');
  await page.evaluate(() => [...document.querySelectorAll('#files button')].find((b) => b.textContent === 'C:\\ode.lid').click());
  const single = path.join(downloads, 'ode.lid');
  for (let i = 0; i < 100 && !fs.existsSync(single); i++) await new Promise((r) => setTimeout(r, 50));
  check(fs.existsSync(single) && fs.readFileSync(single).equals(fs.readFileSync(nativeOde)), 'download: one file (C:\\ode.lid)');
  await page.focus('#terminal textarea');

  // F5 on COM2, the emulated gong: store and check.
  await transferScreenOn(page, 2);
  await key('F1');
  await waitFor(page, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  check(true, 'F5 store and check on COM2 (the emulated gong): ALLES OK');

  // COM1: the adapter picked with the button (a click, as the chooser needs), then F5 on it.
  await key('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl: 3');
  await page.click('#connect');
  await page.waitForFunction(() => window.tuergong.serial.chosen !== null);
  await transferScreenOn(page, 1);
  await key('F1');
  await waitFor(page, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  const wire = await page.evaluate(() => ({
    opened: window.serialDouble.opened, toGong: window.serialDouble.toGong,
    gong: window.serialDouble.gong(), charMs: window.serialDouble.port.charMs,
  }));
  check(wire.opened.length > 0 && wire.opened.every((o) => o.baudRate === 300 && o.dataBits === 8 &&
    o.parity === 'none' && o.stopBits === 1), 'COM1 (Web Serial): opened at 300 baud 8N1');
  check(wire.gong && wire.gong.stored === 1 && wire.gong.lines === 3,
    `COM1: the gong behind the adapter stored the melody (${JSON.stringify(wire.gong)})`);
  // The store block went out whole, and the page wrote each byte only once the one before
  // had left the adapter (its arrival at the far end): the adapter's own pace would hide a
  // page that writes ahead. And each only while the gong granted it by CTS, which it holds
  // off for a while after each byte: a page that wrote on an old look would miss that.
  // How close to the line limit it comes is the benchmark's.
  const block = wire.toGong.slice(-(4 + 2 * 3 + 2));
  const early = block.slice(1).map((b, i) => block[i].arrive - b.written);
  const gaps = block.slice(1).map((b, i) => b.arrive - block[i].arrive);
  const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
  console.log(`  COM1 pacing: mean ${mean.toFixed(2)} ms a byte, the line's ${wire.charMs.toFixed(2)} ms; ` +
    `a byte written at most ${Math.max(...early).toFixed(2)} ms before the one before arrived`);
  check(block[0].byte === 0xAA && block.at(-1).byte === 0x1F && Math.max(...early) <= 0.01,
    'COM1: the store block went out whole, each byte written after the one before had arrived');
  const refused = wire.toGong.filter((b) => !b.cts).length;
  check(refused === 0, `COM1: every byte written while the gong granted CTS (${refused} of ${wire.toGong.length} not)`);
  check(true, 'F5 store and check on COM1 (Web Serial through the adapter double): ALLES OK');

  // After a reload the port chosen before is still COM1 (getPorts), without a click.
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await transferScreenOn(page, 1);
  await key('F1');
  await waitFor(page, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  check(await page.evaluate(() => window.serialDouble.gong().stored === 1),
    'after a reload COM1 is the adapter chosen before (getPorts): ALLES OK without a click');

  // ESC is a key of its own in the browser: it ends the program at once, no escape delay.
  await key('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await key('Escape');
  await waitFor(page, 'Danke fürs Komponieren');
  await page.waitForFunction(() => window.tuergong.exited !== null, { timeout: 5000 });
  check(await page.evaluate(() => window.tuergong.exited === 0), 'ESC in the editor ends the program (status 0)');

  // A browser without Web Serial: COM1 is not there, and the page says which browsers have it
  // (by what they have, not by name).
  const plain = await browser.newPage();
  await plain.evaluateOnNewDocument(() => { delete Navigator.prototype.serial; });
  await plain.goto(url);
  await waitFor(plain, '(Leertaste / Space)');
  await plain.keyboard.press(' ');
  await waitFor(plain, 'Ges.-Zeilenanzahl');
  shown = await transferScreenOn(plain, 1);
  const note = await plain.evaluate(() => document.getElementById('status').textContent);
  check(shown.some((r) => r.includes('Dieser COM-Port existiert NICHT')) && /in Browsern mit Web Serial/.test(note),
    `without Web Serial COM1 is not there: "${note}"`);
} catch (e) {
  check(false, e.message);
} finally {
  await close();
}
process.exit(summary());
