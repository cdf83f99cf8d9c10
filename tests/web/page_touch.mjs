// A whole game by touch alone, on an emulated phone in portrait (390x844)
// and in landscape (844x390), in headless Chromium: the on-screen controls
// show, each at least 44 CSS px, under the picture in portrait (which then
// fills the width) and beside it in landscape; Enter shows at the title,
// Esc in play. A tap starts the game, a tap on the picture at the banner is
// Space and at the closing screen Enter; held controls repeat as held keys
// do, the last one held repeating. Neither the page scrolls or zooms nor is
// text selected. The keys the page took, replayed on the native runner from
// the page's start tick, give the same course.
//
//   node page_touch.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR --shots DIR
import fs from 'node:fs';
import path from 'node:path';
import { courseDifferences, fail, openGame, replayNatively, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();
const kSmallest = 44;

async function playByTouch(name, width, height) {
  const { context, page, waitFor, status } = await openGame(browser, server.url,
    { viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
  const cdp = await context.newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  // Fingers down on the controls named, in that order, held for `ms`, then up.
  const hold = async (selectors, ms, between = 0) => {
    const points = [];
    for (const [i, s] of selectors.entries()) {
      points.push({ ...(await centre(s)), id: i + 1 });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [...points] });
      if (between && i + 1 < selectors.length) await page.waitForTimeout(between);
    }
    await page.waitForTimeout(ms);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  const tap = async (selector) => {
    const c = await centre(selector);
    await page.touchscreen.tap(c.x, c.y);
  };
  const visible = (selector) => page.locator(selector).isVisible();

  // The layout: the controls' sizes and places against the picture's.
  const layout = await page.evaluate(() => {
    const r = (e) => e.getBoundingClientRect();
    const stage = r(document.getElementById('stage'));
    const controls = [...document.querySelectorAll('#controls button')].filter((b) => !b.hidden).map((b) => {
      const c = r(b);
      return { label: b.getAttribute('aria-label') || b.textContent, left: c.left, right: c.right, top: c.top,
               bottom: c.bottom, width: c.width, height: c.height };
    });
    return { touch: document.body.classList.contains('touch'), stage: { left: stage.left, right: stage.right,
             top: stage.top, bottom: stage.bottom, width: stage.width, height: stage.height }, controls };
  });
  if (!layout.touch) fail(`${name}: the page does not take itself for a touch device`);
  const labels = layout.controls.map((c) => c.label);
  for (const l of ['Turn left', 'Turn right', 'Thrust', 'Reverse', 'Fire', 'Pause']) {
    if (!labels.includes(l)) fail(`${name}: no ${l} control (${labels.join(', ')})`);
  }
  for (const c of layout.controls) {
    if (c.width < kSmallest || c.height < kSmallest) fail(`${name}: ${c.label} is ${c.width}x${c.height} CSS px`);
    if (c.right > width + 0.5 || c.bottom > height + 0.5 || c.left < 0 || c.top < 0) fail(`${name}: ${c.label} lies outside the screen`);
    const s = layout.stage;
    const beside = c.right <= s.left + 0.5 || c.left >= s.right - 0.5;
    const under = c.top >= s.bottom - 0.5;
    if (name === 'portrait' && !under) fail(`${name}: ${c.label} is not under the picture`);
    if (name === 'landscape' && !beside) fail(`${name}: ${c.label} is not beside the picture`);
  }
  if (name === 'portrait' && Math.abs(layout.stage.width - width) > 0.5) fail(`${name}: the picture is ${layout.stage.width} px wide of ${width}`);

  await tap('#stage');  // starts the game
  await waitFor('title', 'flame');
  if (!(await visible('#enter'))) fail(`${name}: no Enter control at the title`);
  if (await visible('#escape')) fail(`${name}: an Esc control at the title`);
  await page.waitForTimeout(500);
  await tap('#enter');  // cuts the flame short
  await waitFor('waitKey');
  await page.screenshot({ path: path.join(args.shots, `touch-${name}-banner.png`) });
  await tap('#stage');  // Space
  await waitFor('play');
  if (!(await visible('#escape'))) fail(`${name}: no Esc control in play`);
  await hold(['[aria-label="Turn left"]'], 800);
  await tap('[aria-label="Thrust"]');
  // Fire held, then Right too: Right repeats, as the key pressed last would.
  await hold(['#fire', '[aria-label="Turn right"]'], 800, 300);
  await tap('[aria-label="Pause"]');
  await waitFor('paused');
  if ((await status()) !== 'Paused') fail(`${name}: paused, the page says '${await status()}'`);
  await page.screenshot({ path: path.join(args.shots, `touch-${name}-paused.png`) });
  await tap('[aria-label="Pause"]');
  await waitFor('resumed');
  await tap('#escape');
  await waitFor('closing', null, 1, 10000);
  for (let taps = 1; ; ++taps) {
    await tap('#stage');  // Enter
    try {
      await page.waitForFunction(() => VsPage.ended !== null, null, { timeout: 3000 });
      break;
    } catch (e) {
      if (taps === 5) throw e;
    }
  }
  await page.screenshot({ path: path.join(args.shots, `touch-${name}-end.png`) });
  const after = await page.evaluate(() => ({ x: scrollX, y: scrollY, scale: visualViewport.scale,
                                             selected: String(getSelection()) }));
  if (after.x || after.y || after.scale !== 1) fail(`${name}: the page moved to ${after.x}, ${after.y} at ${after.scale}`);
  if (after.selected) fail(`${name}: text was selected: '${after.selected}'`);

  const log = await page.evaluate(() => VsPage.log);
  const keys = log.filter((e) => e.what === 'key').map((e) => e.number);
  console.log(`${name}: the keys entered ${keys.join(' ')}, ${log.filter((e) => e.what === 'repeat').length} repeats`);
  const expected = [13, 32, 256 * 0x4b, 256 * 0x48, 32, 256 * 0x4d, 27, 13];
  if (keys.slice(0, expected.length - 1).join() !== expected.slice(0, -1).join() || keys[keys.length - 1] !== 13) {
    fail(`${name}: the controls entered ${keys.join(' ')}, expected ${expected.join(' ')}`);
  }
  const repeats = log.filter((e) => e.what === 'repeat');
  const rightAt = log.findIndex((e) => e.what === 'key' && e.number === 256 * 0x4d);
  if (!log.slice(rightAt).some((e) => e.what === 'repeat')) fail(`${name}: Right held last did not repeat`);
  if (!repeats.length) fail(`${name}: no held control repeated`);
  const run = replayNatively(args.native, args.picture, log);
  if (run.status !== 0) fail(`${name}: the native replay ended with ${run.status}: ${run.output}`);
  for (const p of courseDifferences(log, run.trace)) fail(`${name}: ${p}`);
  fs.rmSync(run.work, { recursive: true, force: true });
  await context.close();
}

try {
  await playByTouch('portrait', 390, 844);
  await playByTouch('landscape', 844, 390);
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
