// The staff beside the editor, in headless chromium: the notation library is not loaded with
// the page; shown, the staff draws the melody typed (the pitches as the library reads its
// tune), marks the note that sounds during F2 in step with the tone, follows F4, and is
// remembered across a reload; an ABC upload gives the bytes tuergong-lid makes of the file.
// node journey_staff.mjs URL WORKDIR TUERGONG_LID
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, rows, waitFor } from './browser.mjs';
import { check, summary } from './checks.mjs';

const [url, work, lidTool] = process.argv.slice(2);
const kInStepMs = 50;  // a mark this close to its tone's start is in step with the sound

const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.setViewport({ width: 1280, height: 720 });
  const key = (k) => page.keyboard.press(k);
  const loaded = [];
  page.on('request', (r) => loaded.push(r.url()));
  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  check(!loaded.some((u) => u.includes('abcjs')), 'the notation library is not loaded with the page');

  await page.click('#staff-toggle');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  // Fis, G, Gis: the editor's notes 19 to 21, MIDI 66 to 68.
  for (const k of ['Enter', 'ArrowUp', 'Enter', 'ArrowUp', 'ArrowUp']) await key(k);
  await waitFor(page, 'Ges.-Zeilenanzahl: 3');
  await page.waitForFunction(() => window.tuergong.staff.lines() === 3, { timeout: 10000 });
  const pitches = await page.evaluate(() => window.tuergong.staff.pitches());
  check(JSON.stringify(pitches) === '[66,67,68]', `shown, the staff draws the three notes typed (${pitches})`);
  await page.waitForFunction(() => window.tuergong.staff.marked() === 2, { timeout: 2000 });
  check(true, 'the current line (the last one) is marked');

  // F2: each line marked when its tone starts on the audio clock.
  await page.evaluate(() => { window.tuergong.tones.length = 0; window.tuergong.staff.marks.length = 0; });
  await key('F2');
  await page.waitForFunction(() => window.tuergong.tones.filter((t) => t.hz > 0).length >= 3 &&
    window.tuergong.tones.at(-1).hz === 0, { timeout: 20000 });
  await new Promise((r) => setTimeout(r, 300));
  const played = await page.evaluate(() => {
    const ctx = window.tuergong.audio;
    const stamp = ctx.getOutputTimestamp();
    // Where on the page's clock each tone starts sounding.
    const starts = window.tuergong.tones.filter((t) => t.hz > 0)
      .map((t) => stamp.performanceTime + (t.audioTime - stamp.contextTime) * 1000);
    return { starts, marks: window.tuergong.staff.marks };
  });
  const offsets = [0, 1, 2].map((line) => {
    const m = played.marks.find((x) => x.line === line);
    return m ? Math.round(m.atMs - played.starts[line]) : NaN;
  });
  check(offsets.every((d) => Math.abs(d) <= kInStepMs),
    `F2: each note marked in step with its tone (ms after the tone's start: ${offsets.join(', ')})`);

  // ABC uploads, read by the page's notation library, against tuergong-lid's reading of the
  // same file through abc2midi: the same .lid, byte for byte.
  const tunes = {
    plain: 'X:1\nT:Plain\nM:4/4\nL:1/8\nK:G\nGABc d2B2|c2A2 G4|\n',
    tempo: 'X:1\nT:Tempo\nM:3/4\nL:1/4\nQ:1/4=90\nK:D\nd2 A|B2 F|G F E|D3|\n',
    rests: 'X:1\nT:Rests\nM:4/4\nL:1/8\nK:C\nC2 z2 E2 z G|z4 c4|\n',
    repeat: 'X:1\nT:Repeat\nM:4/4\nL:1/4\nK:F\n|:F A c A:|f4|\n',
    chords: 'X:1\nT:Chords\nM:4/4\nL:1/4\nK:C\n"C"C E "G"G E|"C"c4|\n',
    ties: 'X:1\nT:Ties\nM:4/4\nL:1/8\nK:Am\nA4- A2 B2|c2 B2 A4|\n',
    broken: 'X:1\nT:Broken\nM:6/8\nL:1/8\nK:D\nd>c B A2 F|E>F G A3|\n',
    triplet: 'X:1\nT:Triplet\nM:4/4\nL:1/8\nK:C\n(3CDE (3FGA B2 c2|\n',
    twovoice: 'X:1\nT:Two\nM:4/4\nL:1/4\nK:C\nV:1\nc d e f|g4|\nV:2 clef=bass\nC, D, E, F,|G,4|\n',
    twotunes: 'X:1\nT:First\nK:C\nCDEF|\n\nX:2\nT:Second\nK:C\ncdef|\n',
    accid: 'X:1\nT:Acc\nM:4/4\nL:1/4\nK:C\n^F F =F _B|B _B B2|\n',
  };
  const differ = [];
  for (const [name, text] of Object.entries(tunes)) {
    const file = path.join(work, `${name}.abc`);
    fs.writeFileSync(file, text);
    const mine = path.join(work, `${name}.lid`);
    execFileSync(lidTool, ['convert', '-q', '--force', file, mine], { stdio: 'pipe' });
    const before = await page.evaluate(() => window.tuergong.uploads.length);
    await (await page.$('#upload')).uploadFile(file);
    await page.waitForFunction((n) => window.tuergong.uploads.length > n, { timeout: 20000 }, before);
    const got = await page.evaluate((t) => {
      try { const b = Array.from(window.Module.FS.readFile('/c/' + t)); window.Module.FS.unlink('/c/' + t); return b; } catch (e) { return null; }
    }, `${name}.lid`);
    if (!got || !Buffer.from(got).equals(fs.readFileSync(mine))) differ.push(`${name} (${(await page.evaluate(() => window.tuergong.uploads.at(-1).text))})`);
  }
  check(differ.length === 0, `ABC uploads: ${Object.keys(tunes).length} tunes as tuergong-lid reads them${differ.length ? ' (not: ' + differ.join(', ') + ')' : ''}`);

  // F4: a song of the library replaces the melody, and the staff with it.
  await key('F4');
  await waitFor(page, 'Laufwerk');
  await key('l');
  let shown = await waitFor(page, 'ode.lid');
  for (let i = 0; i < 40 && !shown.some((r) => r.includes('L:\\ode.lid')); i++) {
    await key('ArrowDown');
    shown = await rows(page);
  }
  await key('Enter');
  shown = await waitFor(page, 'Es ist das File: ode.lid geladen.');
  const lines = Number(/Ges\.-Zeilenanzahl: (\d+)/.exec(shown.join('\n'))[1]);
  await page.waitForFunction((n) => window.tuergong.staff.lines() === n, { timeout: 10000 }, lines);
  check(true, `F4 loading ode.lid redraws the staff (${lines} lines)`);

  // Shown stays shown: after a reload the staff is there again.
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await page.waitForFunction(() => window.tuergong.staff.shown() && window.tuergong.staff.lines() === 1,
    { timeout: 10000 });
  check(true, 'after a reload the staff is shown again (remembered)');
  await page.click('#staff-toggle');
  check(await page.evaluate(() => !window.tuergong.staff.shown() &&
    document.activeElement === document.querySelector('#terminal textarea')),
    'the switch hides it again and gives the keys back to the terminal');
} catch (e) {
  check(false, e.message);
} finally {
  await close();
}
process.exit(summary());
