// How long the page takes in headless Chromium: from the start of loading
// to the game's module being ready, and from the starting key to the first
// frame in the canvas (median of five loads); and how busy the page's main
// thread is at the banner's key wait and in play (its tasks' time over
// three seconds, as a share of one core).
//
//   node bench/web_page.mjs SITE NODE_MODULES
import path from 'node:path';
import { launchChromium, serve } from '../tests/web/support.mjs';

const [site, modules] = process.argv.slice(2);
const browser = await launchChromium(modules);
const server = await serve({ '/': path.resolve(site) + '/' });
const ready = [], first = [], busyLines = [];
try {
  for (let i = 0; i < 5; i++) {
    const page = await browser.newPage({ viewport: { width: 640, height: 504 } });
    await page.goto(server.url);
    await page.waitForFunction(() => VsPage.loadedMs !== null);
    await page.keyboard.press('s');
    await page.waitForFunction(() => VsPage.firstFrameMs !== null);
    const t = await page.evaluate(() => ({ ready: VsPage.loadedMs, start: VsPage.startedMs, first: VsPage.firstFrameMs }));
    ready.push(t.ready);
    first.push(t.first - t.start);
    await page.close();
  }
  const page = await browser.newPage({ viewport: { width: 640, height: 504 } });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => {
    const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await taskSeconds();
    await page.waitForTimeout(3000);
    return (await taskSeconds() - before) / 3;
  };
  await page.goto(server.url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  await page.keyboard.press('s');
  await page.waitForFunction(() => VsPage.log.some((e) => e.what === 'waitKey'), null, { timeout: 30000 });
  const atBanner = await busy();
  await page.keyboard.press('x');
  await page.waitForFunction(() => VsPage.log.some((e) => e.what === 'play'), null, { timeout: 30000 });
  const inPlay = await busy();
  busyLines.push(`${'main thread busy at the banner key wait'.padEnd(44)} ${(100 * atBanner).toFixed(2).padStart(9)} % of a core`);
  busyLines.push(`${'main thread busy in play (no keys)'.padEnd(44)} ${(100 * inPlay).toFixed(2).padStart(9)} % of a core`);
} finally {
  await browser.close();
  server.close();
}
const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
const line = (name, ms, budget) => `${name.padEnd(44)} ${ms.toFixed(0).padStart(9)} ms${budget ? ` of at most ${budget} ms` : ''}`;
console.log(line('page loaded to the game ready', median(ready)));
console.log(line('starting key to the first frame', median(first), 1000));
console.log(line('page loaded to the first frame, a key at once', median(ready) + median(first), 1000));
for (const l of busyLines) console.log(l);
