// Watching a run in the page, in headless Chromium, with the window's
// controls: a .run file dropped on a fresh page is watched; paused, End goes
// to its end, and from there each seek (5 s back, one tick on while paused,
// 30 s back, 30 s and 5 s on, Home, the scrubber) shows the screen of the
// tick it reached, equal to the native runner's dump of that tick (the
// title's smaller screen, which the canvas enlarges smoothly, aside); and a
// second at 16x goes sixteen seconds' ticks on.
//
//   node page_watch.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR --shots DIR --scripts DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fail, openGame, readPng, rgbOf, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-watch-'));
const kTicksOf5s = 91, kTicksOf30s = 546;

try {
  // The cleared level's run, made by the page's module, and its every
  // screen as the native runner dumps it.
  const maker = await openGame(browser, server.url);
  const keys = fs.readFileSync(path.join(args.scripts, 'clear_level.keys'), 'utf8');
  const run = await maker.page.evaluate((k) => VsRuns.runOfKeys(k), keys);
  await maker.context.close();
  const ticks = Number(/^# outcome cleared score \d+ ticks (\d+)$/m.exec(run)?.[1]);
  if (!ticks) fail(`the run made of the cleared level's keys ends so: ${/^# outcome.*$/m.exec(run)}`);
  fs.copyFileSync(args.picture, path.join(work, 'vskim.vsk'));
  fs.writeFileSync(path.join(work, 'level.run'), run);
  const native = spawnSync(path.resolve(args.native), ['--keys', 'level.run', '--dump', 'dump'], { cwd: work, encoding: 'utf8' });
  if (native.status !== 0) fail(`the native runner: ${native.stdout}${native.stderr}`);
  const dumped = (tick) => readPng(fs.readFileSync(path.join(work, 'dump', `tick-${String(tick).padStart(6, '0')}.png`)));

  const { page, waitFor } = await openGame(browser, server.url);
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'level.run'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, run);
  await waitFor('watchStart');
  await page.keyboard.press(' ');
  await page.keyboard.press('End');
  await waitFor('watchEnd', null, 1, 30000);
  const endDetail = await page.evaluate(() => VsPage.log.find((e) => e.what === 'watchEnd').detail);
  if (endDetail !== 'exact') fail(`watched to its end, the run is ${endDetail}`);

  // Each seek from where the one before left it: the tick it should show.
  let at = ticks;
  let seeks = 0;
  const cases = [
    ['ArrowLeft', 'back 5 s', (t) => t - kTicksOf5s],
    ['.', 'one tick on', (t) => t + 1],
    ['PageDown', 'back 30 s', (t) => Math.max(0, t - kTicksOf30s)],
    ['PageUp', 'on 30 s', (t) => Math.min(ticks, t + kTicksOf30s)],
    ['ArrowLeft', 'back 5 s', (t) => t - kTicksOf5s],
    ['ArrowRight', 'on 5 s', (t) => t + kTicksOf5s],
    ['Home', 'to the start', () => 0],
    ['scrub', 'the scrubber to 400', () => 400],
  ];
  for (const [key, name, to] of cases) {
    const expected = to(at);
    if (key === 'scrub') {
      await page.locator('#scrub').fill('400');
    } else {
      await page.keyboard.press(key);
    }
    if (key !== '.') {
      await waitFor('watchSeek', null, ++seeks, 30000);
      at = await page.evaluate(() => VsPage.log.filter((e) => e.what === 'watchSeek').pop().tick);
    } else {
      at = expected;
    }
    await page.waitForTimeout(2600);  // the watching's band is gone
    const shot = path.join(args.shots, `watch-${seeks}-${key}.png`);
    await page.locator('#screen').screenshot({ path: shot });
    // The title's screen is smaller than the canvas, which enlarges it
    // smoothly: there only the tick is compared.
    const shown = readPng(fs.readFileSync(shot)), dump = dumped(expected);
    const sized = shown.width === dump.width && shown.height === dump.height;
    const same = !sized || rgbOf(shown).equals(rgbOf(dump));
    console.log(`${name}: tick ${at}, expected ${expected}; ` + (sized
      ? `the screen ${same ? 'equals' : 'differs from'} the native dump of tick ${expected}`
      : `the screen is ${dump.width}x${dump.height}, enlarged`));
    if (at !== expected || !same) fail(`${name}: tick ${at}, expected ${expected}, the screen ${same ? 'equal' : 'different'}`);
  }
  // From the scrubber's tick, a second of watching at 16x (four steps up
  // from 1x) goes some 291 ticks on, where 5 s back seeks from.
  for (let i = 0; i < 4; i++) await page.keyboard.press('+');
  await page.keyboard.press(' ');
  await page.waitForTimeout(1000);
  await page.keyboard.press(' ');
  await page.keyboard.press('ArrowLeft');
  await waitFor('watchSeek', null, ++seeks, 30000);
  const went = await page.evaluate(() => VsPage.log.filter((e) => e.what === 'watchSeek').pop().tick) + kTicksOf5s - at;
  console.log(`a second at 16x went ${went} ticks on`);
  if (went < 150 || went > 400) fail(`a second at 16x went ${went} ticks on, not about 291`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
