// Seeking in a run watched in the page, in headless Chromium: a five-minute
// run (hands off, the closing screen waiting until tick 5,500, as the
// window's seek benchmark has it) dropped on the page, then End from its
// start (the whole run replayed) and 5 s back from its end (the run replayed
// from its start to 5 s before its end), each timed from the key to the
// report of the screen shown, the median of five. The floor, in the same
// run: the native runner replaying the same run whole, its start-up left
// out (the median of five).
//
//   node bench/web_seek.mjs SITE NODE_MODULES NATIVE_RUNNER TITLE_PICTURE KEYS
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, serve } from '../tests/web/support.mjs';

const [site, modules, native, titlePicture, keysFile] = process.argv.slice(2);
const browser = await launchChromium(modules);
const server = await serve({ '/': path.resolve(site) + '/' });
const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
const toEnd = [], backFromEnd = [];
let nativeMs = 0;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-bench-seek-'));
try {
  const keys = fs.readFileSync(keysFile, 'utf8').replace(/^5000 Enter$/m, '5500 Enter');
  let page = await browser.newPage({ viewport: { width: 640, height: 504 } });
  await page.goto(server.url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  const run = await page.evaluate((k) => VsRuns.runOfKeys(k), keys);
  await page.close();

  fs.copyFileSync(titlePicture, path.join(work, 'vskim.vsk'));
  fs.writeFileSync(path.join(work, 'five.run'), run);
  const timed = (more) => {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const start = process.hrtime.bigint();
      spawnSync(path.resolve(native), ['--keys', 'five.run', ...more], { cwd: work });
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    return median(times);
  };
  nativeMs = timed([]) - timed(['--max-ticks', '1']);

  page = await browser.newPage({ viewport: { width: 640, height: 504 } });
  await page.goto(server.url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'five.run'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, run);
  await page.waitForFunction(() => VsPage.log.some((e) => e.what === 'watchStart'));
  const seek = async (key, what, count) => {
    const pressed = await page.evaluate(() => performance.now());
    await page.keyboard.press(key);
    await page.waitForFunction(([w, n]) => VsPage.log.filter((e) => e.what === w).length >= n, [what, count],
                               { timeout: 60000 });
    return page.evaluate(([w, t]) => VsPage.log.filter((e) => e.what === w).pop().ms - t, [what, pressed]);
  };
  await page.keyboard.press(' ');  // paused: each seek shows its tick and stays
  for (let i = 1; i <= 5; i++) {
    await page.keyboard.press('Home');
    await page.waitForFunction((n) => VsPage.log.filter((e) => e.what === 'watchSeek').length >= n, 2 * i - 1);
    toEnd.push(await seek('End', 'watchEnd', i));
    backFromEnd.push(await seek('ArrowLeft', 'watchSeek', 2 * i));
    await page.keyboard.press('End');
    await page.waitForFunction((n) => VsPage.log.filter((e) => e.what === 'watchEnd').length >= n, i + 1);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
const line = (name, ms, more = '') => `${name.padEnd(44)} ${ms.toFixed(0).padStart(9)} ms${more}`;
const end = median(toEnd), back = median(backFromEnd);
console.log(line('page, seek to the end of a 5-minute run', end, ` of at most 250 ms: ${end <= 250 ? 'met' : 'not met'}`));
console.log(line('page, seek 5 s back from its end', back, ` of at most 250 ms: ${back <= 250 ? 'met' : 'not met'}`));
console.log(line('native runner, the same run whole', nativeMs));
console.log(`${'ratio page seek to the end / native runner'.padEnd(44)} ${(end / nativeMs).toFixed(1).padStart(9)}`);
