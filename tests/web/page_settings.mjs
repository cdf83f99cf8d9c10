// The page's own keys for sound and pictures, and what it keeps, in
// headless Chromium: M, - and + show the window's notices over the picture
// and change the sound; the volume, mute and a bound key are kept in the
// browser's storage and serve again after a reload; the Screenshot button
// and F12 save the picture at 4:3 as a PNG download; the page lists the keys
// as the window's help does (`voidskimmer --help`), and shows the one line
// of keys; it has its own icon.
//
//   node page_settings.mjs --site DIR --game VOIDSKIMMER --modules DIR --shots DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fail, noticeInk, openGame, readPng, serve, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('voidskimmer.settings') || 'null'));

try {
  const { context, page, waitFor } = await openGame(browser, server.url);
  const texts = await page.evaluate(() => ({
    hint: document.getElementById('hint').textContent,
    // The list as groups: a heading, then [keys, what they do] rows.
    keys: [...document.querySelectorAll('#keys dt')].reduce((groups, dt) => {
      if (dt.classList.contains('group')) groups.push({ heading: dt.textContent, rows: [] });
      else groups[groups.length - 1].rows.push([dt.textContent, dt.nextElementSibling.textContent]);
      return groups;
    }, []),
    icon: document.querySelector('link[rel=icon]').href,
  }));
  if (texts.hint !== 'Arrows turn and thrust · Space fires · P pauses · Esc ends · any key starts') fail(`the one line of keys is '${texts.hint}'`);
  // The window's list, as its --help prints it.
  const windowHelp = spawnSync(args.game, ['--help'], { encoding: 'utf8' }).stdout;
  const windowKeys = [];
  for (const line of windowHelp.slice(windowHelp.indexOf("The game's keys:")).split('\n').filter((l) => l)) {
    const row = /^  (.+?)  +(.+)$/.exec(line);
    if (row) windowKeys[windowKeys.length - 1].rows.push([row[1], row[2]]);
    else windowKeys.push({ heading: line, rows: [] });
  }
  const group = (groups, heading) => groups.find((g) => g.heading === heading)?.rows ?? [];
  const shown = (rows) => rows.map((r) => r.join(': ')).join(' | ');
  console.log(`the page's keys: ${texts.keys.map((g) => `${g.heading} ${shown(g.rows)}`).join(' ')}`);
  // The game's keys word for word; the page's own as the window's, but for
  // its screenshot (a download), the window's list key (F1, a key of the
  // game in the page) and sending the score (U, the window's alone).
  if (shown(group(texts.keys, "The game's keys:")) !== shown(group(windowKeys, "The game's keys:"))) {
    fail(`the page's game keys are not the window's: ${shown(group(windowKeys, "The game's keys:"))}`);
  }
  const own = group(windowKeys, "The window's keys:").filter(([k]) => k !== 'F1' && k !== 'U')
    .map(([k, does]) => [k, k === 'F12' ? 'screenshot, as a download' : does]);
  if (own.length < 7 || shown(group(texts.keys, "The page's keys:")) !== shown(own)) {
    fail(`the page's own keys are not the window's: ${shown(own)}`);
  }
  const icon = await page.request.get(texts.icon);
  if (!icon.ok() || readPng(await icon.body()).width !== 192) fail(`the page's icon ${texts.icon} is not a 192-pixel PNG`);

  await page.keyboard.press('s');
  await waitFor('title', 'flame');
  // The volume down twice, then mute: a notice each time, and kept.
  for (const key of ['-', '-', 'm']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(150);
    if ((await noticeInk(page)) === 0) fail(`no notice after ${key}`);
  }
  await page.locator('#screen').screenshot({ path: path.join(args.shots, 'settings-muted-notice.png') });
  let kept = await stored(page);
  if (kept?.volume !== 8 || kept?.muted !== true) fail(`after -, -, M the storage holds ${JSON.stringify(kept)}`);
  await page.waitForTimeout(1700);
  if ((await noticeInk(page)) !== 0) fail('the notice stayed past its moment');
  if ((await page.evaluate(() => VsPage.log.filter((e) => e.what === 'key').length)) !== 0) fail('M, - or + reached the game');

  // Screenshots: the button and F12, each a 1280x960 PNG download.
  for (const how of ['button', 'F12']) {
    const download = page.waitForEvent('download', { timeout: 5000 });
    if (how === 'button') await page.click('#shot');
    else await page.keyboard.press('F12');
    const file = await download;
    const name = file.suggestedFilename();
    const saved = path.join(args.shots, `screenshot-by-${how}.png`);
    await file.saveAs(saved);
    const png = readPng(fs.readFileSync(saved));
    console.log(`${how}: ${name}, ${png.width}x${png.height}`);
    if (!/^Voidskimmer \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png$/.test(name)) fail(`the screenshot is named '${name}'`);
    if (png.width !== 1280 || png.height !== 960) fail(`the screenshot by ${how} is ${png.width}x${png.height}, not 1280x960`);
  }

  // A second key for fire, kept; and after a reload everything kept serves.
  await page.evaluate(() => {
    const s = JSON.parse(localStorage.getItem('voidskimmer.settings'));
    s.keys = [{ gameKey: 'fire', key: 'f' }];
    localStorage.setItem('voidskimmer.settings', JSON.stringify(s));
  });
  await page.reload();
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  await page.keyboard.press('s');
  await waitFor('title', 'flame');
  kept = await stored(page);
  if (kept?.volume !== 8 || kept?.muted !== true) fail(`after a reload the game took ${JSON.stringify(kept)}`);
  await page.keyboard.press('+');
  await page.waitForTimeout(100);
  kept = await stored(page);
  if (kept?.volume !== 9 || kept?.muted !== false) fail(`+ after the reload gave ${JSON.stringify(kept)}`);
  await page.keyboard.press('f');
  await page.waitForTimeout(100);
  const fire = await page.evaluate(() => VsPage.log.filter((e) => e.what === 'key').map((e) => e.number));
  if (fire.join() !== '32') fail(`the key bound to fire entered ${JSON.stringify(fire)}, not Space (32)`);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
