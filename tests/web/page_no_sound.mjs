// A page whose sound cannot start, in headless Chromium: when the
// AudioContext's resume() never settles (as in a browser without an output
// device), the page says "no sound" after about a second, queues no more
// tones, and the game plays on.
//
//   node page_no_sound.mjs --site DIR --modules DIR
import { fail, openGame, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();

try {
  const { page: game } = await openGame(browser, server.url, {}, () => {
    AudioContext.prototype.resume = () => new Promise(() => {});
  });
  await game.keyboard.press('s');
  await game.waitForFunction(() => document.getElementById('sound').textContent === 'no sound', null, { timeout: 5000 });
  const t = await game.evaluate(() => ({ started: VsPage.startedMs, now: performance.now(), state: VsPage.soundState }));
  const after = t.now - t.started;
  console.log(`"no sound" after ${after.toFixed(0)} ms (${t.state})`);
  if (after < 900 || after > 2000) fail(`"no sound" came ${after.toFixed(0)} ms after the start, not after about a second`);
  // The game plays on, and its tones go nowhere.
  const queued = await game.evaluate(() => VsPage.tonesQueued);
  await game.keyboard.press('Tab');
  await game.waitForFunction(() => VsPage.log.some((e) => e.what === 'waitKey'), null, { timeout: 10000 });
  await game.keyboard.press('x');
  await game.waitForFunction(() => VsPage.log.some((e) => e.what === 'play'), null, { timeout: 10000 });
  for (let i = 0; i < 5; i++) {
    await game.keyboard.press(' ');
    await game.waitForTimeout(150);
  }
  const fired = await game.evaluate(() => VsPage.log.filter((e) => e.what === 'frameKey' && e.number === 32).length);
  const later = await game.evaluate(() => VsPage.tonesQueued);
  if (fired === 0) fail('the game took no shot');
  if (later !== queued) fail(`${later - queued} tones were queued after "no sound"`);
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
