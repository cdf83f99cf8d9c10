// The page's keyboard in headless Chromium: keys enter what they enter in
// the window; a held arrow repeats at the page's own pace (after 500 ms,
// then 10.9 a second), the browser's repeats enter nothing, losing the focus
// ends the repeat (and pauses, until P); F11 switches fullscreen and never
// reaches the game; and
// the game's keys neither scroll the page nor move the focus, even on a page
// that could scroll.
//
//   node page_keys.mjs --site DIR --modules DIR
import { fail, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();
const kDelayMs = 500, kRepeatMs = 1000 / 10.9;

try {
  const page = await browser.newPage({ viewport: { width: 640, height: 504 } });
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  await page.goto(server.url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  // A page that could scroll, and a note of what the page let through.
  await page.evaluate(() => {
    document.documentElement.style.overflow = document.body.style.overflow = 'auto';
    const tall = document.createElement('div');
    tall.style.height = '5000px';
    document.body.appendChild(tall);
    window.allowed = [];
    window.addEventListener('keydown', (e) => { if (!e.defaultPrevented) window.allowed.push(e.key); });
  });
  await page.keyboard.press('s');  // starts the game
  await page.waitForFunction(() => VsPage.log.some((e) => e.what === 'title' && e.detail === 'flame'));

  // Held for about two seconds, with the browser's own repeats on the way.
  await page.keyboard.down('ArrowRight');
  for (let i = 0; i < 10; i++) {
    await page.waitForTimeout(150);
    await page.keyboard.down('ArrowRight');  // a keydown with repeat set
  }
  await page.waitForTimeout(500);
  const blurMs = await page.evaluate(() => {
    window.dispatchEvent(new Event('blur'));
    return performance.now();
  });
  await page.waitForTimeout(700);  // still held, but the page lost the keyboard
  await page.keyboard.up('ArrowRight');
  await page.keyboard.press('p');  // plays on after the pause of the blur
  const log = await page.evaluate(() => VsPage.log);
  const press = log.filter((e) => e.what === 'key' && e.detail === 'ArrowRight');
  const repeats = log.filter((e) => e.what === 'repeat');
  if (press.length !== 1) fail(`the held arrow entered ${press.length} presses, expected 1 (the browser's repeats count)`);
  if (press.length === 1 && repeats.length) {
    const first = repeats[0].ms - press[0].ms;
    const gaps = repeats.slice(1).map((r, i) => r.ms - repeats[i].ms);
    const mean = gaps.reduce((a, b) => a + b, 0) / Math.max(gaps.length, 1);
    console.log(`first repeat after ${first.toFixed(0)} ms, then ${gaps.length} more, ${mean.toFixed(1)} ms apart`);
    if (first < kDelayMs - 1 || first > kDelayMs + 100) fail(`the first repeat came ${first.toFixed(0)} ms after the press`);
    if (Math.abs(mean - kRepeatMs) > 5) fail(`repeats came ${mean.toFixed(1)} ms apart, expected ${kRepeatMs.toFixed(1)}`);
    const due = 1 + Math.floor((blurMs - press[0].ms - kDelayMs) / kRepeatMs);
    if (Math.abs(repeats.length - due) > 1) fail(`${repeats.length} repeats while held, expected ${due}`);
    if (repeats.some((r) => r.ms > blurMs + 1)) fail('the arrow went on repeating after the page lost the keyboard');
  } else {
    fail('the held arrow did not repeat');
  }

  // What each key enters: a character's code, or 256 times the scan code.
  const entries = [
    ['a', 97], ['Shift+A', 65], ['7', 55], ['Shift+Digit7', 38], ['Enter', 13], ['Escape', 27], [' ', 32],
    ['Backspace', 8], ['ArrowUp', 256 * 0x48], ['ArrowDown', 256 * 0x50], ['ArrowLeft', 256 * 0x4b],
    ['ArrowRight', 256 * 0x4d], ['Home', 256 * 0x47], ['End', 256 * 0x4f], ['PageUp', 256 * 0x49],
    ['PageDown', 256 * 0x51], ['Insert', 256 * 0x52], ['Delete', 256 * 0x53], ['F1', 256 * 0x3b],
    ['F10', 256 * 0x44], ['Control+c', 3], ['Control+Z', 26],
  ];
  for (const [key, number] of entries) {
    const before = await page.evaluate(() => VsPage.log.length);
    await page.keyboard.press(key);
    await page.waitForTimeout(20);
    const got = await page.evaluate((n) => VsPage.log.slice(n).filter((e) => e.what === 'key').map((e) => e.number), before);
    if (got.length !== 1 || got[0] !== number) fail(`${key} entered ${JSON.stringify(got)}, expected [${number}]`);
  }
  // Keys that enter nothing.
  const quiet = await page.evaluate(() => VsPage.log.length);
  for (const key of ['Shift', 'Control', 'CapsLock', 'Alt']) await page.keyboard.press(key);
  await page.waitForTimeout(20);
  const noise = await page.evaluate((n) => VsPage.log.slice(n).filter((e) => e.what === 'key'), quiet);
  if (noise.length) fail(`modifier keys entered ${JSON.stringify(noise)}`);

  // F11 switches fullscreen, on and off, and the game never sees it.
  const fullscreen = [];
  for (let i = 0; i < 2; i++) {
    await page.keyboard.press('F11');
    await page.waitForTimeout(300);
    fullscreen.push(await page.evaluate(() => document.fullscreenElement?.id ?? null));
  }
  if (fullscreen[0] !== 'stage' || fullscreen[1] !== null) fail(`F11 twice gave fullscreen ${JSON.stringify(fullscreen)}`);
  if ((await page.evaluate(() => VsPage.log.filter((e) => e.detail === 'F11').length)) !== 0) fail('F11 reached the game');

  // The game's keys and the keys that would move the page.
  const keys = ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', ' ', 'PageDown', 'End', 'Tab', 'Backspace', "'", '/'];
  await page.evaluate(() => { window.allowed = []; });
  for (const key of keys) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  const after = await page.evaluate(() => ({
    x: window.scrollX, y: window.scrollY, allowed: window.allowed,
    focus: document.activeElement === document.body,
  }));
  if (after.y !== 0 || after.x !== 0) fail(`the page scrolled to ${after.x}, ${after.y}`);
  if (after.allowed.length) fail(`the browser was left to act on ${JSON.stringify(after.allowed)}`);
  if (!after.focus) fail('Tab moved the focus');
  console.log(`after ${keys.length} keys the page is still at 0, 0`);
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
