// The page as an app a gong owner keeps, in headless chromium: served from a folder below
// the server's root, installable (no installability error, the manifest's fields), its
// files kept by the service worker (exactly those the page uses) and the page started
// without the server; a new build replacing the old at the next visit; the help with both
// pictures; L: as the native editor shows it; the keys staying with the terminal after
// every toolbar button and click; a phone's screen with the on-screen keys; files dropped
// onto the page with the converter's warnings.
// node journey_app.mjs WORKDIR BUILD_WEB_DIR SOURCE_DIR TUERGONG_LID
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { launch, rows, waitFor } from './browser.mjs';
import { check, sameColours, sameScreen, summary } from './checks.mjs';

const [work, webDir, sourceDir, lidTool] = process.argv.slice(2);
const kFolder = 'gong/editor';  // the page's place below the server's root

// The page's files as the build's service worker lists them, copied into a folder of the
// server's root of its own (a new build is made there later).
const worker = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
const listed = JSON.parse(/const kFiles = (\[.*\]);/.exec(worker)[1]).map((f) => f.path);
const root = path.join(work, 'www');
const site = path.join(root, kFolder);
fs.mkdirSync(site, { recursive: true });
for (const f of [...listed, 'sw.js']) fs.copyFileSync(path.join(webDir, f), path.join(site, f));

async function freePort() {
  const s = net.createServer().listen(0, '127.0.0.1');
  await new Promise((r) => s.once('listening', r));
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
}
const port = await freePort();
const url = `http://127.0.0.1:${port}/${kFolder}/tuergong.html`;
// Python's server, over TLS with a certificate of the test's own for a host name that
// chromium is told to find on 127.0.0.1.
const kTls = `import functools, http.server, ssl, sys
port, root, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
server = http.server.ThreadingHTTPServer(('127.0.0.1', port),
  functools.partial(http.server.SimpleHTTPRequestHandler, directory=root))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()`;
const kHost = 'gong.test';
let server = null;
async function serve(tls = null) {
  server = tls
    ? spawn('python3', ['-c', kTls, String(tls.port), root, tls.cert, tls.key], { stdio: 'ignore' })
    : spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', root],
            { stdio: 'ignore' });
  const probe = tls ? `https://127.0.0.1:${tls.port}/${kFolder}/tuergong.html` : url;
  for (let i = 0; i < 100; i++) {
    const up = await fetch(probe).then((r) => r.ok, (e) => e.cause?.code?.startsWith('ERR_TLS') ||
      /certificate/i.test(String(e.cause)));
    if (up) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`the page was not served on ${probe}`);
}
async function stopServing() {
  const gone = new Promise((r) => server.once('exit', r));
  server.kill();
  await gone;
  server = null;
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// The note on the editor's current line ("───> Fis ...").
async function currentNote(page) {
  for (const r of await rows(page)) {
    const m = /───> (\S+)/.exec(r);
    if (m) return m[1];
  }
  return null;
}
async function noteChanges(page, before) {
  for (let i = 0; i < 50; i++) {
    const now = await currentNote(page);
    if (now !== before) return now;
    await pause(20);
  }
  return before;
}
// The caches this page's worker keeps: {name: [file, ...]}.
function cachedFiles(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = (await cache.keys()).map((r) => r.url);
    }
    return out;
  });
}
const relative = (u) => decodeURIComponent(new URL(u).pathname).replace(`/${kFolder}/`, '');

await serve();
const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  // Leaving with a melody not saved asks first: the journey leaves.
  page.on('dialog', (d) => d.accept());
  await page.setViewport({ width: 1024, height: 720 });
  const requested = new Set();
  page.on('request', (r) => { if (r.url().startsWith(`http://127.0.0.1:${port}/`)) requested.add(relative(r.url())); });
  const key = (k) => page.keyboard.press(k);
  const cdp = await page.createCDPSession();

  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  // Loaded when first needed, not with the page: the help and its pictures, the on-screen
  // keys (not at all with a keyboard), the library's sources and the
  // service worker (at the first key).
  const atStart = [...requested];
  check(!atStart.some((f) => /\.jpg$|^(help|touch_keys|in_use|sw)\.js$|^quellen\.json$/.test(f)),
    `not loaded with the page: the help, its pictures, the on-screen keys, the library's sources, the worker (${atStart.join(' ')})`);

  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  await page.evaluate(() => window.tuergong.offline.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });

  // Installable: Chrome names no reason against it, and the manifest is the German app's.
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0,
    `installable: no installability error ${JSON.stringify(installabilityErrors)}`);
  const manifest = await cdp.send('Page.getAppManifest');
  const fields = JSON.parse(manifest.data);
  const icons = fields.icons.map((i) => i.src);
  check(manifest.errors.length === 0 && fields.display === 'standalone' && fields.lang === 'de' &&
        fields.name === 'Türgong-Melodie-Editor' && fields.start_url === './tuergong.html' &&
        icons.includes('icon-192.png') && icons.includes('icon-512.png'),
    `the manifest: German, standalone, the icons at 192 and 512 px (${manifest.errors.map((e) => e.message)})`);
  const iconSizes = await page.evaluate(async (srcs) => Promise.all(srcs.map(async (s) => {
    const img = new Image();
    img.src = s;
    await img.decode();
    return `${img.naturalWidth}x${img.naturalHeight}`;
  })), ['icon-192.png', 'icon-512.png']);
  check(JSON.stringify(iconSizes) === '["192x192","512x512"]', `the icons are ${iconSizes}`);

  // The help: both pictures loaded and offered for download, the keys of every screen as
  // the README lists them; ESC closes it and the program has the next key.
  await page.click('#help');
  await page.waitForFunction(() => document.getElementById('helpDialog')?.open &&
    [...document.querySelectorAll('#helpDialog img')].every((i) => i.complete && i.naturalWidth > 0),
  { timeout: 20000 });
  const help = await page.evaluate(() => ({
    open: document.getElementById('helpDialog').open,
    pictures: [...document.querySelectorAll('#helpDialog img')].map((i) => [i.getAttribute('src'), i.naturalWidth]),
    downloads: [...document.querySelectorAll('#helpDialog a[download]')].map((a) => a.getAttribute('href')),
    keys: [...document.querySelectorAll('#helpKeys tr')].slice(1).map((tr) => [...tr.cells].map((c) => c.textContent)),
    text: document.getElementById('helpDialog').textContent,
  }));
  check(help.open && JSON.stringify(help.pictures.map((p) => p[0])) === '["Notenschule.jpg","Noten-Beispiel.jpg"]' &&
        help.pictures.every((p) => p[1] > 0), `help: both pictures shown ${JSON.stringify(help.pictures)}`);
  const pictures = path.join(work, 'help-downloads');
  fs.mkdirSync(pictures, { recursive: true });
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: pictures });
  for (const picture of help.downloads) await page.click(`#helpDialog a[href="${picture}"]`);
  const arrived = (p) => fs.existsSync(path.join(pictures, p)) &&
    fs.readFileSync(path.join(pictures, p)).equals(fs.readFileSync(path.join(webDir, p)));
  for (let i = 0; i < 100 && !help.downloads.every(arrived); i++) await pause(50);
  check(JSON.stringify(help.downloads) === '["Notenschule.jpg","Noten-Beispiel.jpg"]' && help.downloads.every(arrived),
    'help: both pictures downloaded from it, byte for byte');
  const readme = fs.readFileSync(path.join(sourceDir, 'README.md'), 'utf8');
  const table = readme.slice(readme.indexOf('| Bild | Tasten |'));
  const tableRows = table.split('\n');
  const readmeKeys = tableRows.slice(2, tableRows.findIndex((l) => !l.startsWith('|')))
    .map((l) => l.split('|').slice(1, 3).map((c) => c.trim()));
  check(readmeKeys.length >= 6 && JSON.stringify(help.keys) === JSON.stringify(readmeKeys),
    `help: the keys of ${help.keys.map((k) => k[0]).join(', ')} as the README lists them`);
  check(['COM-Port 2', 'emulierter', 'Gong verbinden', 'USB-Seriell-Adapter', 'Hochladen', 'Herunterladen']
    .every((w) => help.text.includes(w)), 'help: the emulated gong on COM2, the adapter, the toolbar');
  let note = await currentNote(page);
  await key('Escape');
  await page.waitForFunction(() => !document.getElementById('helpDialog').open);
  await key('ArrowUp');
  let now = await noteChanges(page, note);
  check(now !== note && (await rows(page)).some((r) => r.includes('Ges.-Zeilenanzahl: 1')),
    `help: ESC closes it, the next ↑ reaches the program (${note} → ${now})`);

  // The keys stay with the terminal: after each toolbar button and a click beside the
  // terminal, ↑ raises the note.
  const actions = [
    ['Gong verbinden', async () => page.click('#connect')],
    ['Herunterladen …', async () => page.click('#download')],
    ['Laufwerk C: als .zip', async () => page.click('#download-all')],
    ['Noten (the staff shown)', async () => {
      await page.click('#staff-toggle');
      await page.waitForFunction(() => window.tuergong.staff.shown());
    }],
    ['Noten (the staff hidden)', async () => page.click('#staff-toggle')],
    ['Hochladen … (the chooser closed)', async () => {
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('label[for=upload]')]);
      await chooser.cancel();
    }],
    ['Hilfe, closed with its button', async () => {
      await page.click('#help');
      await page.click('#helpDialog header button');
    }],
    ['a click beside the terminal', async () => page.mouse.click(5, 700)],
    ['a file of the list', async () => {
      await page.evaluate(() => document.querySelector('#files button') === null && document.getElementById('download').click());
      await page.click('#files button');
    }],
  ];
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  for (const [what, act] of actions) {
    note = await currentNote(page);
    await act();
    await pause(50);
    await key('ArrowUp');
    now = await noteChanges(page, note);
    check(now !== note, `focus: after ${what} ↑ reaches the program (${note} → ${now})`);
  }
  // Nothing of the screen is cut off: with the file list open, after it closed, and in a
  // window narrow enough for the on-screen keys (which load then).
  const fitted = () => page.evaluate(() => {
    const area = document.getElementById('screen').getBoundingClientRect();
    const drawn = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { list: !document.getElementById('files').hidden, keys: !document.getElementById('keys').hidden,
             area: [area.top, area.bottom].map(Math.round), drawn: [drawn.top, drawn.bottom].map(Math.round),
             inside: drawn.top >= area.top - 0.5 && drawn.bottom <= area.bottom + 0.5 &&
                     drawn.left >= area.left - 0.5 && drawn.right <= area.right + 0.5 };
  });
  const layouts = [
    ['the file list open', async () => {}, { list: true, keys: false }],
    ['the file list closed', async () => page.click('#download'), { list: false, keys: false }],
    ['the on-screen keys (600 px wide)', async () => {
      await page.setViewport({ width: 600, height: 720 });
      await page.waitForSelector('#keys button');
    }, { list: false, keys: true }],
    ['the window wide again', async () => page.setViewport({ width: 1024, height: 720 }), { list: false, keys: false }],
  ];
  for (const [what, act, expected] of layouts) {
    await act();
    await pause(100);
    const fits = await fitted();
    check(fits.inside && fits.list === expected.list && fits.keys === expected.keys,
      `with ${what} all 25 rows are shown (screen ${fits.drawn}, room ${fits.area})`);
  }

  // A MIDI file dropped onto the page: on C:, and the converter's notes and warnings shown
  // one line each, as tuergong-lid prints them.
  const midi = path.join(sourceDir, 'lid/tests/data/zwei_stimmen.mid');
  const nativeSaid = execFileSync('sh', ['-c', '"$0" convert "$1" "$2" --force 2>&1 >/dev/null', lidTool,
    path.basename(midi), path.join(work, 'zwei.lid')], { cwd: path.dirname(midi), encoding: 'utf8' })
    .trim().split('\n');
  const box = await (await page.$('#screen')).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const drag = { items: [], files: [midi], dragOperationsMask: 1 };
  // The browser's drag of a file, until the page has seen it dropped (a synthetic drag is
  // now and then not delivered); then the page must take it.
  await page.evaluate(() => {
    window.drops = 0;
    document.addEventListener('drop', () => window.drops++, true);
  });
  for (let i = 0; i < 3 && (await page.evaluate(() => window.drops)) === 0; i++) {
    for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', { type, ...at, data: drag });
    await pause(200);
  }
  await page.waitForFunction(() => window.tuergong.uploads.length > 0, { timeout: 20000 });
  const dropped = (await page.evaluate(() => window.tuergong.uploads)).at(-1);
  const shownNotes = await page.evaluate(() => [...document.querySelectorAll('#notes div')].map((d) => d.textContent));
  const pageLid = await page.evaluate(() => Array.from(window.Module.FS.readFile('/c/zwei_sti.lid')));
  check(dropped.ok && Buffer.from(pageLid).equals(fs.readFileSync(path.join(work, 'zwei.lid'))),
    `drop of zwei_stimmen.mid: ${dropped.text}, the bytes tuergong-lid makes`);
  check(JSON.stringify(shownNotes) === JSON.stringify(nativeSaid) && nativeSaid.length >= 4,
    `drop: the converter's ${nativeSaid.length} lines shown below the toolbar, as tuergong-lid prints them`);
  for (const [a, b] of shownNotes.map((s, i) => [s, nativeSaid[i]]).filter(([a, b]) => a !== b).slice(0, 2)) {
    console.log(`  page "${a}", tuergong-lid "${b}"`);
  }
  await page.click('#notes button');

  // The page's folder holds exactly the files the page uses (what it loaded with the help
  // and the staff opened, and the icons of its manifest) and its worker, which keeps them.
  const caches = await cachedFiles(page);
  const mine = Object.keys(caches).filter((n) => n.includes(`/${kFolder}/`));
  const used = new Set([...requested, ...icons].filter((f) => f !== 'sw.js'));
  const unlike = (a, b) => [...a].filter((f) => !b.has(f)).concat([...b].filter((f) => !a.has(f)));
  const inFolder = new Set(fs.readdirSync(webDir, { recursive: true })
    .filter((f) => f !== 'sw.js' && fs.statSync(path.join(webDir, f)).isFile()));
  check(unlike(used, inFolder).length === 0,
    `the page's folder holds the ${inFolder.size} files the page uses and its worker, no other (${unlike(used, inFolder).join(' ')})`);
  const kept = new Set((caches[mine[0]] || []).map(relative));
  check(mine.length === 1 && unlike(used, kept).length === 0,
    `the worker keeps those ${kept.size} files, no other (${unlike(used, kept).join(' ')})`);

  // Without the server (and the network off): a reload shows the title screen, F4 L: the
  // library.
  await stopServing();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  await key(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  // The sources come once the editor is in use (its first key), from the worker's cache.
  await page.evaluate(() => window.tuergong.inUse);
  await key('F4');
  await key('l');
  let shown = await waitFor(page, 'QUELLEN');
  check(shown.some((r) => r.includes('august.lid')) && shown.some((r) => r.includes('(Taste L)!')),
    'offline: a reload shows the title screen, F4 L: lists the library');
  await key('Enter');
  shown = await waitFor(page, 'august.txt');
  check(shown.some((r) => r.includes('L:\\QUELLEN')), 'offline: L:\\QUELLEN lists the sources');
  await key('Escape');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // A server caught half-way through an update (the new worker, a file that is not yet
  // the one it names): the new build is not taken, the old one's cache stays.
  const newBuild = () => execFileSync('cmake', [`-DSITE=${site}`,
    `-DTEMPLATE=${path.join(sourceDir, 'web/sw.js')}`, '-P', path.join(sourceDir, 'cmake/web_offline.cmake')]);
  const oldCaches = Object.keys(await cachedFiles(page)).filter((n) => n.includes(`/${kFolder}/`));
  fs.appendFileSync(path.join(site, 'page.js'), '\n// the next build\n');
  newBuild();
  fs.appendFileSync(path.join(site, 'page.js'), '// not yet the next build\n');
  await serve();
  const attempt = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const found = new Promise((resolve) => registration.addEventListener('updatefound',
      () => resolve(registration.installing), { once: true }));
    registration.update().catch(() => {});
    const worker = await Promise.race([found, new Promise((resolve) => setTimeout(resolve, 10000))]);
    if (!worker) return 'no new worker';
    if (worker.state !== 'redundant') {
      await new Promise((resolve) => worker.addEventListener('statechange', () => {
        if (worker.state === 'redundant' || worker.state === 'activated') resolve();
      }));
    }
    return worker.state;
  });
  const afterAttempt = Object.keys(await cachedFiles(page)).filter((n) => n.includes(`/${kFolder}/`));
  check(attempt === 'redundant' && JSON.stringify(afterAttempt) === JSON.stringify(oldCaches),
    `a half-updated server: the new worker is ${attempt}, the old build's cache stays`);

  // A new build: at the next visit it replaces the old one's cache, the status line says
  // so, and the visit after runs it.
  const script0 = fs.readFileSync(path.join(site, 'page.js'), 'utf8');
  fs.writeFileSync(path.join(site, 'page.js'), script0.replace('// not yet the next build\n', ''));
  newBuild();
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  const status = await page.waitForFunction(() => /Neue Fassung/.test(document.getElementById('status').textContent),
    { timeout: 20000 }).then(() => page.evaluate(() => document.getElementById('status').textContent), () => '');
  const afterUpdate = Object.keys(await cachedFiles(page)).filter((n) => n.includes(`/${kFolder}/`));
  const build = /const kBuild = '(\w+)'/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  check(status !== '' && afterUpdate.length === 1 && afterUpdate[0].endsWith(build),
    `a new build replaced the old cache at the next visit: "${status}"`);
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  const script = await page.evaluate(() => fetch('page.js').then((r) => r.text()));
  check(script.endsWith('// the next build\n'), 'the visit after runs the new build');
  await page.close();

  // The screens of screens.txt as the native editor shows them, in a fresh profile (an
  // empty C:), from the editor's first screen on.
  const fresh = await (await browser.createBrowserContext()).newPage();
  await fresh.setViewport({ width: 1024, height: 720 });
  await fresh.goto(url);
  await waitFor(fresh, '(Leertaste / Space)');
  await fresh.keyboard.press(' ');
  await waitFor(fresh, 'Ges.-Zeilenanzahl: 1');
  const named = { Up: 'ArrowUp', Down: 'ArrowDown', Space: ' ' };
  const isKey = (k) => /^(F\d+|Escape|Enter|Up|Down|Space)$/.test(k) || k.length === 1;
  for (const line of fs.readFileSync(new URL('./screens.txt', import.meta.url), 'utf8').split('\n')) {
    if (line.startsWith('#') || !line.trim()) continue;
    const [name, keys, shown] = line.split('|').map((f) => f.trim());
    for (const k of keys.split(/\s+/)) {
      if (isKey(k)) await fresh.keyboard.press(named[k] || k);
      else await fresh.keyboard.type(k);
    }
    const screen = await waitFor(fresh, shown);
    if (name === '-') continue;
    sameScreen(screen, work, `native-${name}.txt`, `${name} (${keys})`);
    await sameColours(fresh, work, `native-${name}.ansi`, `${name} (${keys})`);
  }
  await fresh.browserContext().close();

  // A phone: 390 x 844 with touch. The page lays out at the device's width, the screen
  // scaled to it, and the on-screen keys compose, play, save and transfer a melody.
  const phone = await browser.newPage();
  phone.on('dialog', (d) => d.accept());
  phone.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await phone.emulate({
    userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  });
  await phone.goto(url);
  await waitFor(phone, '(Leertaste / Space)');
  await phone.waitForSelector('#keys button');
  const layout = await phone.evaluate(() => ({
    width: document.documentElement.clientWidth, keys: !document.getElementById('keys').hidden,
    drawn: document.querySelector('.xterm-screen').getBoundingClientRect().width,
  }));
  check(layout.width === 390 && layout.keys && layout.drawn <= 390 && layout.drawn >= 0.9 * 390,
    `phone: laid out 390 px wide, the screen ${layout.drawn.toFixed(0)} px, the on-screen keys shown`);
  const tap = (k) => phone.tap(`#keys button[data-key="${k}"]`);
  await tap('Leertaste');
  await waitFor(phone, 'Ges.-Zeilenanzahl: 1');
  for (const k of ['↑', '↑', 'RETURN', '↓', '←', 'RETURN', 'Bild↑', 'Entf', 'Einfg']) await tap(k);
  shown = await waitFor(phone, 'Ges.-Zeilenanzahl: 3');
  await phone.evaluate(() => { window.tuergong.tones.length = 0; });
  await tap('F2');
  await phone.waitForFunction(() => window.tuergong.tones.filter((t) => t.hz > 0).length >= 3 &&
    window.tuergong.tones.at(-1).hz === 0, { timeout: 20000 });
  await waitFor(phone, 'Ges.-Zeilenanzahl: 3');
  check(true, 'phone: a melody of three lines typed with the on-screen keys and played (F2)');
  await tap('F3');
  await waitFor(phone, 'MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN');
  await tap('Tastatur');
  check(await phone.evaluate(() => document.activeElement === window.tuergong.terminal.textarea),
    'phone: "Tastatur" gives the system keyboard to the terminal');
  await phone.keyboard.type('handy');
  await tap('RETURN');
  await waitFor(phone, 'Nur zur Kontrolle!');
  await tap('Leertaste');
  await waitFor(phone, 'Es ist das File: handy.lid geladen.');
  const saved = await phone.evaluate(() => window.Module.FS.readFile('/c/handy.lid').length);
  check(saved === 6 + 2 * 3, `phone: saved as handy.lid (${saved} bytes, three lines)`);
  await tap('F5');
  await waitFor(phone, 'HIER STEHT DIE AKTUELLE INFO');
  for (let i = 0; i < 4 && !(await rows(phone)).some((r) => r.includes('COM-Port-Nummer: 2')); i++) {
    await tap('↑');
    await pause(100);
  }
  await tap('F1');
  await waitFor(phone, 'ES WURDE VERGLICHEN! ALLES OK!!!!!', 60000);
  check(true, 'phone: F5, COM2, F1 with the on-screen keys: ALLES OK');
  await tap('ESC');
  await waitFor(phone, 'Ges.-Zeilenanzahl: 3');
  await tap('ESC');
  await waitFor(phone, 'Danke fürs Komponieren');

  // Each on-screen key sends what the key itself sends (the program has ended, so the keys
  // only reach the terminal).
  await phone.evaluate(() => {
    window.sent = [];
    window.tuergong.terminal.onData((d) => window.sent.push(d));
  });
  const pairs = [['ESC', 'Escape'], ['F1', 'F1'], ['F2', 'F2'], ['F3', 'F3'], ['F4', 'F4'], ['F5', 'F5'],
    ['↑', 'ArrowUp'], ['↓', 'ArrowDown'], ['←', 'ArrowLeft'], ['→', 'ArrowRight'], ['RETURN', 'Enter'],
    ['Einfg', 'Insert'], ['Entf', 'Delete'], ['Bild↑', 'PageUp'], ['Bild↓', 'PageDown'], ['Leertaste', 'Space']];
  const mismatched = [];
  for (const [label, real] of pairs) {
    await phone.evaluate(() => { window.sent.length = 0; });
    await phone.focus('.xterm-helper-textarea');
    await phone.keyboard.press(real);
    await tap(label);
    const [fromKey, fromButton] = await phone.evaluate(() => window.sent);
    if (!fromKey || fromKey !== fromButton) mismatched.push(`${label}: ${JSON.stringify(fromButton)}, the key ${JSON.stringify(fromKey)}`);
  }
  check(mismatched.length === 0, `phone: each of the ${pairs.length} on-screen keys sends the key's own code ${mismatched.join('; ')}`);
} catch (e) {
  check(false, e.stack || e.message);
} finally {
  await close();
  if (server) await stopServing();
}

// Any HTTPS host: a host name of its own (not localhost) with a certificate chromium is
// told to trust; installable, and after one visit it starts without the server. Over
// plain HTTP from such a host (no secure origin, no service worker) it works online.
const tls = { port: await freePort(), cert: path.join(work, 'cert.pem'), key: path.join(work, 'key.pem') };
execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', tls.key, '-out', tls.cert,
  '-days', '2', '-subj', `/CN=${kHost}`, '-addext', `subjectAltName=DNS:${kHost}`], { stdio: 'ignore' });
const spki = execFileSync('sh', ['-c', 'openssl x509 -in "$0" -pubkey -noout | openssl pkey -pubin -outform der | ' +
  'openssl dgst -sha256 -binary | base64', tls.cert], { encoding: 'utf8' }).trim();
const away = await launch([`--host-resolver-rules=MAP ${kHost} 127.0.0.1`, `--ignore-certificate-errors-spki-list=${spki}`]);
try {
  await serve(tls);
  const page = await away.browser.newPage();
  page.on('dialog', (d) => d.accept());
  const secure = `https://${kHost}:${tls.port}/${kFolder}/tuergong.html`;
  await page.goto(secure);
  await waitFor(page, '(Leertaste / Space)');
  await page.keyboard.press(' ');
  await page.evaluate(() => window.tuergong.offline.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const { installabilityErrors } = await (await page.createCDPSession()).send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `${secure}: installable ${JSON.stringify(installabilityErrors)}`);
  await stopServing();
  await page.reload();
  await waitFor(page, '(Leertaste / Space)');
  check(true, `${secure}: a reload without the server shows the title screen`);
  await serve();
  const plain = `http://${kHost}:${port}/${kFolder}/tuergong.html`;
  await page.goto(plain);
  await waitFor(page, '(Leertaste / Space)');
  await page.keyboard.press(' ');
  await waitFor(page, 'Ges.-Zeilenanzahl: 1');
  check(await page.evaluate(async () => !window.isSecureContext && (await window.tuergong.offline.ready) === null),
    `${plain}: no secure origin, no service worker, the editor runs`);
} catch (e) {
  check(false, e.stack || e.message);
} finally {
  await away.close();
  if (server) await stopServing();
}
process.exit(summary());
