// The page's numbers against the native build's, in one run (bench_web.sh starts both).
// node bench_web.mjs URL WEB_DIR NATIVE_JSON GONG_DOUBLE
// Goals (exit 1 on a miss): page open to title screen within 0.150 s; key to screen median
// within 5 ms, from the key event as the browser made it (before its input dispatch) to
// the program's output to the terminal, as natively from the key written to the
// pseudo-terminal to the program's first output; busy main thread at rest (from ten
// seconds after the last key) within 0.3 ms per second, and while playing within 50 ms
// per second (natively: the editor's threads, playing through a sound server); all the
// page loads until the title shows within 300 KB gzip; a store block through Web Serial,
// on the adapter double, within 2.5 % of the line's pace, and so within a third of a
// millisecond a byte of the double's own floor: the gong holds CTS off for a while after
// each byte (0.5 ms, 1.5 % of a byte at 300 baud), which no page can beat.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { addSerialDouble, launch, waitFor } from '../../tests/web/browser.mjs';

const [url, webDir, nativeJson, gongModule] = process.argv.slice(2);
const native = JSON.parse(nativeJson);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kSerialPaceGoal = 1.025;
// What the goal leaves beyond the floor of the double's 0.5 ms CTS pause (1.015) at 300
// baud, 33.3 ms a byte: a third of a millisecond.
const kBeyondFloorGoalMs = 0.333;
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

const { browser, close } = await launch();
const results = {};
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 720 });
  await addSerialDouble(page, gongModule);
  // Moments seen from inside the page: each write the program made to the terminal, the
  // moment the browser made each key event (before it dispatched it to the page).
  await page.evaluateOnNewDocument(() => {
    const marks = { writes: [], outputs: [], keys: [], title: null };
    window.benchMarks = marks;
    window.addEventListener('keydown', (e) => marks.keys.push(e.timeStamp), true);
    let value;
    Object.defineProperty(window, 'tuergong', {
      configurable: true,
      get: () => value,
      set: (v) => {
        value = v;
        const write = v.terminal.write.bind(v.terminal);
        v.terminal.write = (data, done) => { marks.outputs.push(performance.now()); write(data, done); };
        v.terminal.onWriteParsed(() => {
          const now = performance.now();
          marks.writes.push(now);
          if (marks.title === null) {
            const b = v.terminal.buffer.active;
            for (let i = 0; i < 25; i++) {
              if (b.getLine(i).translateToString(true).includes('(Leertaste / Space)')) marks.title = now;
            }
          }
        });
      },
    });
  });
  const loaded = new Set();
  page.on('request', (r) => loaded.add(r.url()));
  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  results.title_s = (await page.evaluate(() => window.benchMarks.title)) / 1000;

  let size = 0;
  for (const u of loaded) {
    const file = path.join(webDir, decodeURIComponent(new URL(u).pathname));
    if (fs.existsSync(file)) size += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  }
  results.page_kb_gzip = size / 1024;
  results.wasm_kb_gzip = zlib.gzipSync(fs.readFileSync(path.join(webDir, 'tuergong.wasm')), { level: 9 }).length / 1024;

  await page.keyboard.press(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await sleep(300);
  const times = [];
  for (let i = 0; i < 40; i++) {
    const before = await page.evaluate(() => window.benchMarks.outputs.length);
    await page.keyboard.press(i % 2 === 0 ? 'ArrowUp' : 'ArrowDown');
    await page.waitForFunction((n) => window.benchMarks.outputs.length > n, {}, before);
    times.push(await page.evaluate((n) => {
      const m = window.benchMarks;
      return m.outputs[n] - m.keys[m.keys.length - 1];
    }, before));
    await sleep(20);
  }
  results.key_ms = median(times);

  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const perSecond = async (seconds) => {
    const b0 = await busy(), t0 = Date.now();
    await sleep(seconds * 1000);
    return ((await busy()) - b0) * 1000 / ((Date.now() - t0) / 1000);
  };
  // At rest: the five seconds right after the keys hold the browser's own work after
  // activity (compiling and caching the program's hot code, one garbage collection some
  // eight seconds on); a page left alone is at rest after that.
  results.after_keys_ms_per_s = await perSecond(5);
  await sleep(5000);
  results.idle_ms_per_s = await perSecond(5);

  for (let i = 0; i < 19; i++) await page.keyboard.press('Enter');
  await waitFor(page, 'Ges.-Zeilenanzahl: 20');
  await page.keyboard.press('F2');
  await sleep(300);
  results.playing_ms_per_s = await perSecond(3);
  await page.keyboard.press(' ');  // stops the playback
  await sleep(500);

  // A store block of 20 lines through the Web Serial adapter double.
  await page.click('#connect');
  await page.keyboard.press('F5');
  await waitFor(page, 'HIER STEHT DIE AKTUELLE INFO');
  await waitFor(page, 'COM-Port-Nummer: 1 ist eingestellt.');
  await page.keyboard.press('F1');
  await waitFor(page, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  const wire = await page.evaluate(() => ({ toGong: window.serialDouble.toGong, charMs: window.serialDouble.port.charMs,
                                              ctsPauseMs: window.serialDouble.gong().ctsPauseMs }));
  const block = wire.toGong.slice(-(4 + 2 * 20 + 2));
  results.serial_pace = (block.at(-1).arrive - block[0].arrive) / (block.length - 1) / wire.charMs;
  // The double's floor: each byte written the moment CTS came back.
  results.serial_floor = 1 + wire.ctsPauseMs / wire.charMs;
  results.serial_beyond_floor_ms = (results.serial_pace - results.serial_floor) * wire.charMs;
} finally {
  await close();
}

const goals = [
  ['page open to title screen', 'title_s', 's', 0.150, native.title_s],
  ['key to screen, median', 'key_ms', 'ms', 5, native.key_ms],
  ['busy at rest', 'idle_ms_per_s', 'ms/s', 0.3, native.idle_ms_per_s],
  ['  in the 5 s right after the keys', 'after_keys_ms_per_s', 'ms/s', null, null],
  ['busy while playing', 'playing_ms_per_s', 'ms/s', 50, native.playing_ms_per_s],
  ['all the page loads at start', 'page_kb_gzip', 'KB gzip', 300, null],
  ['the program (wasm / native binary)', 'wasm_kb_gzip', 'KB gzip', null, native.size_kb_gzip],
  ['Web Serial pace / line limit', 'serial_pace', '', kSerialPaceGoal, null],
  ['  the double\'s floor (its CTS pause)', 'serial_floor', '', null, null],
  ['  ms a byte beyond that floor', 'serial_beyond_floor_ms', 'ms', kBeyondFloorGoalMs, null],
];
let missed = 0;
console.log('what'.padEnd(38) + 'browser'.padStart(12) + 'native'.padStart(12) + '  goal');
for (const [what, key, unit, goal, nat] of goals) {
  const v = results[key];
  const ok = goal === null || v <= goal;
  if (!ok) missed++;
  const f = (x) => (x === null || x === undefined ? '-' : x.toFixed(x < 10 ? 3 : 1));
  console.log(what.padEnd(38) + f(v).padStart(12) + f(nat).padStart(12) +
    `  ${goal === null ? '' : `<= ${goal} ${unit}`}${ok ? '' : '  MISSED'}`);
}
process.exit(missed ? 1 : 0);
