// Starting Debian's chromium headless for the page's tests and benchmark, and reading the
// page's terminal: the rows of xterm.js's buffer, waits on what they show.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../web/package.json'));
const puppeteer = require('puppeteer-core');

// extraArgs: further switches of chromium's command line.
export async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tuergong-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                ...extraArgs];
  // Chromium's sandbox cannot run as root; only then is it switched off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args, headless: true,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A journey's checks, each printed as it is made; run(body) hands body a fresh browser,
// counts an exception as a failure, closes the browser and ends with the verdict.
export function journey() {
  let passes = 0, failures = 0;
  const check = (ok, what) => {
    if (ok) passes++; else failures++;
    console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  };
  const run = async (body) => {
    const { browser, close } = await launch();
    try {
      await body(browser);
    } catch (e) {
      check(false, e.message);
    } finally {
      await close();
    }
    console.log(`${passes} passed, ${failures} failed`);
    process.exit(failures ? 1 : 0);
  };
  return { check, run };
}

// The Web Serial adapter double (serial_double.js) in every document of page, with the
// emulated gong at its far end: gongModule is the web build's test/gong_double.mjs.
export async function addSerialDouble(page, gongModule) {
  await page.evaluateOnNewDocument((text) => { window.serialDoubleGong = text; },
                                  fs.readFileSync(gongModule, 'utf8'));
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(here, 'serial_double.js'), 'utf8'));
}

// The 25 rows the terminal shows, as text.
export function rows(page) {
  return page.evaluate(() => {
    const buffer = window.tuergong.terminal.buffer.active;
    const out = [];
    for (let i = 0; i < 25; i++) out.push(buffer.getLine(i).translateToString(true));
    return out;
  });
}

export async function waitFor(page, text, timeoutMs = 20000) {
  const start = Date.now();
  for (;;) {
    const shown = await page.evaluate(() => !!window.tuergong).catch(() => false) ? await rows(page) : [];
    if (shown.some((r) => r.includes(text))) return shown;
    if (Date.now() - start > timeoutMs) {
      throw new Error(`the screen never showed "${text}"; it shows:\n${shown.join('\n')}`);
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}
