// The page offline, in headless Chromium: after one visit its service worker
// keeps every file, so that with the server stopped a reload still plays
// (through the title's picture, the banner and a key to play). The page
// carries a web app manifest with its icons, to be installed. Playwright's
// offline switch does not reach a service worker's own fetches: the server
// is stopped instead.
//
//   node page_offline.mjs --site DIR --modules DIR
import { fail, openGame, readPng, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();
let stopped = false;

try {
  const { page, waitFor, status } = await openGame(browser, server.url);
  const manifest = await (await page.request.get(new URL('manifest.webmanifest', server.url).href)).json();
  if (manifest.start_url !== './' || !manifest.name) fail(`the manifest is ${JSON.stringify(manifest)}`);
  for (const icon of manifest.icons) {
    const png = readPng(await (await page.request.get(new URL(icon.src, server.url).href)).body());
    if (`${png.width}x${png.height}` !== icon.sizes) fail(`the icon ${icon.src} is ${png.width}x${png.height}, the manifest says ${icon.sizes}`);
  }
  // The service worker in charge, with every file kept.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null && VsPage.loadedMs !== null);

  await server.close();
  stopped = true;
  if (!(await fetch(server.url).then(() => false, () => true))) fail('the stopped server still answers');
  await page.reload();
  await page.waitForFunction(() => VsPage.loadedMs !== null, null, { timeout: 15000 });
  await page.keyboard.press('s');
  await waitFor('title', 'picture');
  const shown = await page.evaluate(() => VsPage.log.some((e) => e.what === 'title' && e.detail === 'picture') &&
                                          VsPage.firstFrameMs !== null);
  if (!shown) fail('offline, the title did not show');
  await page.keyboard.press('Tab');
  await waitFor('waitKey', null, 1, 10000);
  await page.keyboard.press('x');
  await waitFor('play', null, 1, 10000);
  if ((await status()) !== 'Playing') fail(`offline, play's status is '${await status()}'`);
  // The title's picture came from what was kept: an error screen would not
  // have reached play.
  if (await page.evaluate(() => VsPage.log.some((e) => e.what === 'end'))) fail('offline, the game ended at once');
  console.log('offline, the reloaded page played');
} finally {
  await browser.close();
  if (!stopped) server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
