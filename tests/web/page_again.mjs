// Play again in the page, in headless Chromium, without a reload: the closing
// screen says the score ("Game over: 4,444 points", with a thousands comma)
// and how to go on; N there starts a new game straight at the level's banner,
// whose run replays exactly on the native runner; after Enter leaves ("You
// left the game") the page's button plays again.
//
//   node page_again.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR
import fs from 'node:fs';
import { courseDifferences, fail, openGame, replayNatively, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();

try {
  const { page, waitFor, status } = await openGame(browser, server.url);
  const hint = () => page.evaluate(() => document.getElementById('hint').textContent);
  const againShown = () => page.evaluate(() => !document.getElementById('again').hidden);
  const reloads = [];
  page.on('load', () => reloads.push(1));
  await page.keyboard.press('s');
  await page.keyboard.press('Tab');
  // Plays a game from its banner to the closing screen: a key, then Esc.
  const playToClosing = async (n) => {
    await waitFor('waitKey', null, n);
    await page.keyboard.press('x');
    await waitFor('play', null, n);
    await page.waitForTimeout(300);
    await page.keyboard.press('Escape');
    await waitFor('closing', null, n, 5000);
  };
  await playToClosing(1);
  const score = await page.evaluate(() => VsPage.log.filter((e) => e.what === 'closing').pop().number);
  if ((await status()) !== `Game over: ${score.toLocaleString('en-US')} points`) fail(`the closing screen's status is '${await status()}'`);
  if ((await hint()) !== 'Enter leaves · N plays again') fail(`the closing screen's line is '${await hint()}'`);
  if (!(await againShown())) fail('no play again button at the closing screen');
  const nMs = await page.evaluate(() => performance.now());
  await page.keyboard.press('n');
  await waitFor('start', null, 2, 5000);
  await waitFor('waitKey', null, 2, 5000);
  const second = await page.evaluate((t) => VsPage.log.filter((e) => e.ms >= t), nMs);
  const atBanner = second.find((e) => e.what === 'waitKey').ms - nMs;
  console.log(`N gave the second game's banner in ${atBanner.toFixed(0)} ms`);
  if (atBanner > 1000) fail(`N took ${atBanner.toFixed(0)} ms to the banner: the title was not skipped`);
  if ((await status()) !== 'Level one: press a key') fail(`the second banner's status is '${await status()}'`);
  await playToClosing(2);
  await page.keyboard.press('Enter');
  await waitFor('end', null, 2, 5000);
  if ((await status()) !== 'You left the game') fail(`after Enter the page says '${await status()}'`);
  if (!(await againShown())) fail('no play again button after the end');
  // The second game, from its start to its end, is a run of its own.
  const log = await page.evaluate(() => VsPage.log);
  const starts = log.map((e, i) => (e.what === 'start' ? i : -1)).filter((i) => i >= 0);
  const run = replayNatively(args.native, args.picture, log.slice(starts[1]));
  if (run.status !== 0) fail(`the second game's replay ended with ${run.status}: ${run.output}`);
  for (const p of courseDifferences(log.slice(starts[1]), run.trace)) fail(`the second game: ${p}`);
  fs.rmSync(run.work, { recursive: true, force: true });

  await page.click('#again');
  await waitFor('waitKey', null, 3, 5000);
  if (reloads.length) fail('the page was reloaded');
  // The thousands comma, as the page writes any score.
  await page.evaluate(() => VsPage.reports('closing', '', 0, 4444));
  if ((await status()) !== 'Game over: 4,444 points') fail(`a score of 4444 reads '${await status()}'`);
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
