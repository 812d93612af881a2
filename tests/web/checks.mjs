// What the browser journeys check and how they report it: one line per check, the
// closing count, and the page's screen against the native editor's (tmux's captures).
import fs from 'node:fs';
import path from 'node:path';

let failures = 0;
let passes = 0;
export function check(ok, what) {
  if (ok) {
    passes++;
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAIL: ${what}`);
  }
}

// The closing line; the exit status.
export function summary() {
  console.log(`${passes} passed, ${failures} failed`);
  return failures ? 1 : 0;
}

// The page's rows against the native editor's screen (tmux's capture, trailing blanks cut).
export function sameScreen(shown, work, file, what) {
  const native = fs.readFileSync(path.join(work, file), 'utf8').replace(/\n$/, '').split('\n');
  const differ = shown.map((r, i) => [i + 1, r.trimEnd(), (native[i] || '').trimEnd()])
    .filter(([, a, b]) => a !== b);
  for (const [row, a, b] of differ.slice(0, 3)) console.log(`  row ${row}: page "${a}", native "${b}"`);
  check(differ.length === 0 && native.length === 25, `${what}: the native editor's, cell for cell`);
}

// The colours of every cell (ANSI palette numbers: text, background) of tmux's capture
// with escapes, whose colour state runs on across rows; a blank's text colour is not seen.
function nativeColours(work, file) {
  let fg = 7, bg = 0;
  const out = [];
  for (const line of fs.readFileSync(path.join(work, file), 'utf8').replace(/\n$/, '').split('\n')) {
    const row = [];
    for (const part of line.split(/(\x1b\[[0-9;]*m)/)) {
      const sgr = /^\x1b\[([0-9;]*)m$/.exec(part);
      if (!sgr) {
        for (const ch of part) row.push([ch === ' ' ? null : fg, bg]);
        continue;
      }
      for (const c of sgr[1].split(';').map(Number)) {
        if (c === 0) { fg = 7; bg = 0; }
        else if (c >= 30 && c <= 37) fg = c - 30;
        else if (c >= 90 && c <= 97) fg = c - 82;
        else if (c >= 40 && c <= 47) bg = c - 40;
        else if (c === 39) fg = 7;
        else if (c === 49) bg = 0;
      }
    }
    while (row.length < 80) row.push([null, bg]);
    out.push(row);
  }
  return out;
}

export async function sameColours(page, work, file, what) {
  const shown = await page.evaluate(() => {
    const b = window.tuergong.terminal.buffer.active;
    const rowsOut = [];
    for (let y = 0; y < 25; y++) {
      const line = b.getLine(y);
      const row = [];
      for (let x = 0; x < 80; x++) {
        const c = line.getCell(x);
        row.push([c.getChars() === ' ' || c.getChars() === '' ? null : (c.isFgDefault() ? 7 : c.getFgColor()),
                  c.isBgDefault() ? 0 : c.getBgColor()]);
      }
      rowsOut.push(row);
    }
    return rowsOut;
  });
  const native = nativeColours(work, file);
  const differ = [];
  for (let y = 0; y < 25; y++) {
    for (let x = 0; x < 80; x++) {
      const [pf, pb] = shown[y][x], [nf, nb] = native[y]?.[x] ?? [null, -1];
      if (pb !== nb || (pf !== null && nf !== null && pf !== nf)) differ.push(`row ${y + 1} col ${x + 1}: page ${pf}/${pb}, native ${nf}/${nb}`);
    }
  }
  for (const d of differ.slice(0, 3)) console.log(`  ${d}`);
  check(differ.length === 0, `${what}: the native editor's colours, cell for cell`);
}
