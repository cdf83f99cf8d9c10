// The page's pause and its skip of the title, in headless Chromium: P pauses
// and nothing moves (the canvas holds, the game's time stands, the page says
// "Paused" and the picture says how to play on); P plays on, and the title
// then ends at the tick it ends at on virtual time. Losing the focus pauses
// too, and only P plays on. Tab during the title reaches the level's banner
// at once, and the banner's tick is where virtual time puts it.
//
//   node page_pause.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR
import fs from 'node:fs';
import { courseDifferences, fail, noticeInk, openGame, replayNatively, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();


try {
  {
    const { page, waitFor, status } = await openGame(browser, server.url);
    const canvas = page.locator('#screen');
    await page.keyboard.press('s');
    await waitFor('title', 'flame');
    if ((await status()) !== 'Title') fail(`the title's status is '${await status()}'`);
    await page.waitForTimeout(300);
    await page.keyboard.press('p');
    await waitFor('paused');
    await page.waitForTimeout(200);
    const held = [await canvas.screenshot()];
    for (let i = 0; i < 2; i++) {
      await page.waitForTimeout(700);
      held.push(await canvas.screenshot());
    }
    if (!held.every((s) => s.equals(held[0]))) fail('the picture moved while paused');
    if ((await status()) !== 'Paused') fail(`paused, the page says '${await status()}'`);
    if ((await noticeInk(page)) === 0) fail('no notice over the picture while paused');
    const logged = await page.evaluate(() => VsPage.log.length);
    // Keys while paused reach nothing.
    for (const key of ['x', 'ArrowLeft', 'Enter']) await page.keyboard.press(key);
    await page.keyboard.press('p');
    await waitFor('resumed');
    await page.waitForTimeout(300);
    if ((await status()) !== 'Title') fail(`played on, the page says '${await status()}'`);
    if ((await noticeInk(page)) !== 0) fail('the notice stayed after P');
    const keysWhilePaused = await page.evaluate((n) => VsPage.log.slice(n).filter((e) => e.what === 'key'), logged);
    if (keysWhilePaused.length) fail(`keys reached the game while paused: ${JSON.stringify(keysWhilePaused)}`);

    // Losing the focus pauses; coming back does not play on, P does.
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await waitFor('paused', null, 2);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.waitForTimeout(1500);
    if ((await status()) !== 'Paused') fail(`after the focus came back the page says '${await status()}'`);
    await page.keyboard.press('Pause');
    await waitFor('resumed', null, 2);
    await waitFor('waitKey');
    if ((await status()) !== 'Level one: press a key') fail(`the banner's status is '${await status()}'`);
    const log = await page.evaluate(() => VsPage.log);
    const run = replayNatively(args.native, args.picture, log);
    // The pauses took none of the game's time: the title's phases are at
    // their ticks.
    for (const p of courseDifferences(log, run.trace)) fail(`after the pauses: ${p}`);
    fs.rmSync(run.work, { recursive: true, force: true });
    await page.context().close();
  }
  {
    // Tab: the banner at once, on virtual time.
    const { page, waitFor, status } = await openGame(browser, server.url);
    await page.keyboard.press('s');
    await waitFor('title', 'picture');
    const tabMs = await page.evaluate(() => performance.now());
    await page.keyboard.press('Tab');
    await waitFor('waitKey', null, 1, 5000);
    const log = await page.evaluate(() => VsPage.log);
    const ms = log.find((e) => e.what === 'waitKey').ms - tabMs;
    console.log(`Tab reached the banner in ${ms.toFixed(0)} ms`);
    if (ms > 1000) fail(`Tab took ${ms.toFixed(0)} ms to reach the banner`);
    if (log.some((e) => e.what === 'key')) fail('Tab reached the game');
    if ((await status()) !== 'Level one: press a key') fail(`after Tab the page says '${await status()}'`);
    const run = replayNatively(args.native, args.picture, log);
    const banner = run.trace.find((r) => r.event === 'waitKey')?.tick;
    const webBanner = log.find((e) => e.what === 'waitKey').tick;
    console.log(`the banner at tick ${webBanner} in the page, ${banner} on virtual time`);
    if (webBanner !== banner) fail(`after Tab the banner is at tick ${webBanner}, ${banner} on virtual time`);
    fs.rmSync(run.work, { recursive: true, force: true });
  }
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
