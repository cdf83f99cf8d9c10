// The page in headless Chromium, in real time, through every phase: the
// title, the banner, a key, the doors, play (turn, thrust, fire), Esc, the
// closing screen, Enter, the end. A screenshot of each phase is kept; the
// banner's equals the native runner's screen of that moment. The same keys at
// the ticks the game saw them, replayed by the native runner from the page's
// start tick, give every phase at the same tick, and the same
// score.
//
//   node page_run.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR --shots DIR
import fs from 'node:fs';
import path from 'node:path';
import { courseDifferences, fail, readPng, replayNatively, rgbOf, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();
const shot = (name) => path.join(args.shots, `${name}.png`);

try {
  const page = await browser.newPage({ viewport: { width: 640, height: 504 }, deviceScaleFactor: 1 });
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.goto(server.url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  const canvas = page.locator('#screen');
  const box = await canvas.boundingBox();
  if (box.width !== 640 || box.height !== 480) fail(`the canvas is ${box.width}x${box.height}, expected 640x480`);
  await canvas.screenshot({ path: shot('0-before-start') });
  const waitFor = (what, detail, count = 1) => page.waitForFunction(
    ([w, d, n]) => VsPage.log.filter((e) => e.what === w && (d === null || e.detail === d)).length >= n,
    [what, detail, count], { timeout: 30000 });

  await page.keyboard.press('s');  // starts the game; the game does not see it
  await waitFor('title', 'flame');
  await page.waitForTimeout(1500);
  await canvas.screenshot({ path: shot('1-title-flame') });
  await waitFor('waitKey', null);
  await canvas.screenshot({ path: shot('2-banner') });
  await page.keyboard.press('x');
  await waitFor('doors', 'open');
  await page.waitForTimeout(1000);
  await canvas.screenshot({ path: shot('3-doors') });
  await waitFor('play', null);
  for (const [key, hold] of [['ArrowLeft', 60], ['ArrowUp', 60], [' ', 60], ['ArrowRight', 60], [' ', 60]]) {
    await page.keyboard.down(key);
    await page.waitForTimeout(hold);
    await page.keyboard.up(key);
    await page.waitForTimeout(400);
  }
  await canvas.screenshot({ path: shot('4-play') });
  // The fire cues sounded through the worklet.
  const sound = await page.evaluate(async () => ({ state: VsPage.soundState, samples: await VsPage.samplesSounded() }));
  console.log(`sound ${sound.state}, ${sound.samples} samples sounded so far`);
  if (sound.state !== 'on' || sound.samples === 0) fail(`no tone sounded (sound: ${sound.state})`);
  await page.keyboard.press('Escape');
  await page.waitForTimeout(1500);
  await canvas.screenshot({ path: shot('5-closing-screen') });
  // Enter ends the closing screen. Where the rocks (placed by the time of
  // day) took the ship during the keys of play, the closing screen comes
  // only after its wreck, and keys before that are not its keys: then Enter
  // again, as a player would.
  for (let presses = 1; ; ++presses) {
    await page.keyboard.press('Enter');
    try {
      await page.waitForFunction(() => VsPage.ended !== null, null, { timeout: 3000 });
      break;
    } catch (e) {
      if (presses === 10) throw e;
    }
  }
  await page.screenshot({ path: shot('6-end') });
  const { log, ended, status } = await page.evaluate(() => ({
    log: VsPage.log, ended: VsPage.ended, status: document.getElementById('status').textContent,
  }));
  if (ended.status !== 0 || ended.screen !== 'game over') fail(`the game ended with ${JSON.stringify(ended)}`);
  if (status !== 'You left the game') fail(`the page says '${status}' at the end, not 'You left the game'`);

  // The same run on the native runner: from the page's start tick, each key
  // at the tick it arrived in.
  const run = replayNatively(args.native, args.picture, log, true);
  if (run.status !== 0) {
    fail(`the native runner ended with ${run.status}: ${run.output}`);
    console.log(`its key script:\n${run.script}`);
  }
  const { trace, work } = run;
  const first = (f) => trace.find(f)?.tick;
  for (const p of courseDifferences(log, trace)) fail(p);

  // The banner as the native runner dumped it, through its palette.
  const bannerTick = first((r) => r.event === 'waitKey');
  const dump = readPng(fs.readFileSync(path.join(work, 'dump', `tick-${String(bannerTick).padStart(6, '0')}.png`)));
  const banner = readPng(fs.readFileSync(shot('2-banner')));
  const expected = rgbOf(dump), actual = rgbOf(banner);
  if (banner.width !== dump.width || banner.height !== dump.height) {
    fail(`the banner's screenshot is ${banner.width}x${banner.height}, the dump ${dump.width}x${dump.height}`);
  } else if (!expected.equals(actual)) {
    let differ = 0;
    for (let i = 0; i < expected.length; i += 3) differ += expected.compare(actual, i, i + 3, i, i + 3) !== 0 ? 1 : 0;
    fail(`the banner's screenshot differs from the native dump of tick ${bannerTick} in ${differ} pixels`);
  } else {
    console.log(`the banner's screenshot equals the native dump of tick ${bannerTick}`);
  }
  fs.rmSync(work, { recursive: true, force: true });
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
