// The page's waits, in headless chromium: a wait of the program whose deadline has come
// (ms 0) still lets the browser run a turn of its event loop before the program goes on,
// so a program that looks again and again cannot freeze the tab.
// node journey_waits.mjs URL
import { launch, waitFor } from './browser.mjs';

const [url] = process.argv.slice(2);
let failures = 0;
const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await page.goto(url);
  await waitFor(page, '(Leertaste / Space)');
  // A task of the page's own, posted before the wait: it has run when the wait returns.
  const turns = await page.evaluate(async () => {
    let count = 0;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { count++; };
    channel.port2.postMessage(0);
    await window.Module.tuergongSuspend(0);
    return count;
  });
  const ok = turns === 1;
  if (!ok) failures++;
  console.log(`${ok ? 'ok' : 'FAIL'}: a wait whose deadline has come yields a turn of the event loop (${turns} tasks ran)`);
} catch (e) {
  failures++;
  console.log(`FAIL: ${e.message}`);
} finally {
  await close();
}
process.exit(failures ? 1 : 0);
