// How long the page takes in headless Chromium: from the start of loading
// to the game's module being ready, and from the starting key to the first
// frame in the canvas (median of five loads); and how busy the page's main
// thread is at the banner's key wait and in play (its tasks' time over
// three seconds, as a share of one core). The figure of play is also given
// as a ratio to its floor, measured over the same three seconds: a bare page
// (bare_page.html) presenting the same frames of play (dumped by the native
// runner from the page's own run) at the game's rate of 18.2 a second.
//
//   node bench/web_page.mjs SITE NODE_MODULES
import path from 'node:path';
import fs from 'node:fs';
import { launchChromium, replayNatively, serve } from '../tests/web/support.mjs';

const [site, modules, native, titlePicture] = process.argv.slice(2);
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
  // The floor: the same frames, at the game's rate, on a bare page,
  // measured over the same seconds as the game's page, under the same load
  // of the machine.
  const log = await page.evaluate(() => VsPage.log);
  const playTick = log.find((e) => e.what === 'play').tick;
  const run = replayNatively(native, titlePicture, log, true, ['--dump-from', String(playTick), '--max-ticks', String(playTick + 110)]);
  const dumped = fs.readdirSync(`${run.work}/dump`).filter((f) => f.endsWith('.png')).sort();
  const frames = await serve({ '/frames/': `${run.work}/dump/`, '/bare.html': new URL('bare_page.html', import.meta.url).pathname });
  const bare = await browser.newPage({ viewport: { width: 640, height: 480 } });  // a canvas as large as the game's
  const bareCdp = await bare.context().newCDPSession(bare);
  await bareCdp.send('Performance.enable');
  await bare.goto(`${frames.url}bare.html`);
  await bare.evaluate((urls) => Bare.load(urls), dumped.map((f) => `/frames/${f}`));
  await page.evaluate(() => {
    const present = VsPage.present;
    window.presents = 0;
    VsPage.present = (...a) => {
      window.presents++;
      present(...a);
    };
  });
  await bare.evaluate((rate) => Bare.run(rate), 1193182 / 65536);
  const tasks = async (c) => (await c.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = [await tasks(cdp), await tasks(bareCdp)];
  await page.waitForTimeout(3000);
  const inPlay = (await tasks(cdp) - before[0]) / 3;
  const floor = (await tasks(bareCdp) - before[1]) / 3;
  const perSecond = (await page.evaluate(() => window.presents)) / 3;
  await frames.close();
  fs.rmSync(run.work, { recursive: true, force: true });
  busyLines.push(`${'main thread busy at the banner key wait'.padEnd(44)} ${(100 * atBanner).toFixed(2).padStart(9)} % of a core`);
  busyLines.push(`${'main thread busy in play (no keys)'.padEnd(44)} ${(100 * inPlay).toFixed(2).padStart(9)} % of a core, ${perSecond.toFixed(1)} presents a second`);
  busyLines.push(`${'a bare page, the same frames at that rate'.padEnd(44)} ${(100 * floor).toFixed(2).padStart(9)} % of a core (${dumped.length} frames)`);
  busyLines.push(`${'ratio page / bare page in play'.padEnd(44)} ${(inPlay / floor).toFixed(2).padStart(9)} of at most 2`);
} finally {
  await browser.close();
  server.close();
}
const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
const line = (name, ms, budget) => `${name.padEnd(44)} ${ms.toFixed(0).padStart(9)} ms${budget ? ` of at most ${budget} ms` : ''}`;
console.log(line('page loaded to the game ready', median(ready)));
console.log(line('starting key to the first frame', median(first), 40));
console.log(line('page loaded to the first frame, a key at once', median(ready) + median(first), 1000));
for (const l of busyLines) console.log(l);
