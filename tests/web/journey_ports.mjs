// The page's COM ports in headless chromium, with the adapter double for Web Serial and a
// fresh profile (no port granted yet): F5 F1 or F2 on COM1 before any choice opens the
// chooser from the key press, and F1 ends with "ALLES OK"; a chooser closed without a port
// returns to the transfer screen with a line on how to choose later; the status bar names
// what is behind COM1 and COM2 while the transfer screen is open; a port the system refuses
// shows its everyday cause on the init error screen.
// node journey_ports.mjs URL GONG_DOUBLE_MODULE
import { addSerialDouble, journey, rows, waitFor } from './browser.mjs';

const [url, gongModule] = process.argv.slice(2);
const { check, run } = journey();
await run(async (browser) => {
  const page = await browser.newPage();
  await addSerialDouble(page, gongModule);
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  const key = (k) => page.keyboard.press(k);
  const status = () => page.evaluate(() => document.getElementById('status').textContent);
  const wire = (what) => page.evaluate((w) => window.serialDouble[w], what);
  const statusShows = (text) => page.waitForFunction(
    (t) => document.getElementById('status').textContent.includes(t), { timeout: 10000 }, text);
  // The transfer screen on COM n, from the editor.
  async function transferOn(n) {
    await key('F5');
    await waitFor(page, 'HIER STEHT DIE AKTUELLE INFO');
    await key(n === 1 ? 'ArrowDown' : 'ArrowUp');
    await waitFor(page, `COM-Port-Nummer: ${n} ist eingestellt.`);
  }

  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  await page.focus('#terminal textarea');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');

  await transferOn(1);
  await statusShows('COM1: USB-Adapter, noch keiner gewählt');
  check(true, `F5 on COM1 before any choice: the status bar says "${await status()}"`);
  const before = await rows(page);

  // The chooser closed without a port: the transfer screen as it was, and how to choose later.
  // F2 (reading the gong) asks for the adapter as F1 does.
  await page.evaluate(() => { window.serialDouble.chooser = 'cancel'; });
  await key('F2');
  await statusShows('Kein Adapter gewählt. Später: F1 oder F2 auf COM1');
  const after = await rows(page);
  check(await wire('chooserOpened') === 1, 'F2 on COM1 opened the chooser, the key press its gesture');
  check(JSON.stringify(after) === JSON.stringify(before) && await wire('opened').then((o) => o.length) === 0,
    `a cancelled chooser returns to the transfer screen unchanged, nothing opened: "${await status()}"`);

  // Chosen at the next F1: the transfer goes on with that port.
  await page.evaluate(() => { window.serialDouble.chooser = 'choose'; });
  await key('F1');
  await waitFor(page, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  check(await wire('chooserOpened') === 2 && (await page.evaluate(() => window.serialDouble.gong().stored)) === 1,
    'F1 again: the chooser, then the store and check on the chosen adapter: ALLES OK');
  check((await status()).startsWith('COM1: USB-Adapter 0403:6001'), `COM1 then named: "${await status()}"`);
  await key('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  check(await status() === '', 'the transfer screen closed: its line is gone from the status bar');

  // COM2 is named as the emulated gong; a chosen COM1 opens no chooser again.
  await transferOn(2);
  await statusShows('COM2: Gong-Emulator zum Ausprobieren');
  check(true, 'F5 on COM2: "COM2: Gong-Emulator zum Ausprobieren"');
  await key('Escape');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');

  // What the system refuses, as its everyday cause on the init error screen.
  const refusals = [
    { error: 'NetworkError', text: 'Belegt' },
    { error: 'InvalidStateError', text: 'Belegt: erst das andere Programm am Port schließen' },
    { error: 'NotFoundError', text: 'Gerät fehlt: Adapter anstecken, dann neu versuchen' },
    { error: 'SecurityError', text: 'Kein Zugriff: den Port für die Seite im Browser erlauben' },
  ];
  for (const r of refusals) {
    await page.evaluate((e) => { window.serialDouble.openError = e; }, r.error);
    await transferOn(1);
    await key('F1');
    const shown = await waitFor(page, 'Status: FF');
    check(shown.some((row) => row.includes(r.text)), `${r.error} on open: "${r.text}" on the error screen`);
    await key('x');
    await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  }
  check(await wire('chooserOpened') === 2, 'no chooser once an adapter is chosen');

  // On Windows (and macOS) an adapter missing from the chooser lacks its driver, and the
  // system's refusal is another program holding the port.
  const windows = await browser.newPage();
  // The same profile: the port granted above is forgotten first.
  await windows.evaluateOnNewDocument(() => localStorage.removeItem('serialDoubleGranted'));
  await addSerialDouble(windows, gongModule);
  await windows.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => ({ platform: 'Windows' }) });
  });
  await windows.goto(url);
  await waitFor(windows, '(Leertaste / Space)');
  await windows.focus('#terminal textarea');
  await windows.keyboard.press(' ');
  await waitFor(windows, 'Ges.-Zeilenanzahl: 1');
  await windows.keyboard.press('F5');
  await waitFor(windows, 'COM-Port-Nummer: 1 ist eingestellt.');
  await windows.evaluate(() => { window.serialDouble.chooser = 'cancel'; });
  await windows.keyboard.press('F1');
  await windows.waitForFunction(() => document.getElementById('status').textContent.includes('Treiber'),
    { timeout: 10000 });
  check(true, 'Windows: a closed chooser names the missing driver as the cause of a missing adapter');
  await windows.evaluate(() => { window.serialDouble.chooser = 'choose'; window.serialDouble.openError = 'NetworkError'; });
  await windows.keyboard.press('F1');
  const refused = await waitFor(windows, 'Status: FF');
  check(refused.some((row) => row.includes('Belegt: erst das andere Programm am Port schließen')),
    'Windows: the system refusing the port is "Belegt: erst das andere Programm am Port schließen"');
});
