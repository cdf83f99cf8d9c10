// A run shared by a link, in headless Chromium: "Copy link" gives the page's
// address with '#run=' and the run deflated (raw) in base64url, as the score
// board's links are; opened in a fresh page it is watched and says
// "replayed exactly" (at once, and again when watched to its end), the
// same run edited names the tick at which it left its checks, as it says
// when watching it reaches that tick, and a fragment
// that holds no run (not base64url, not deflated, more than 64 KB, empty)
// gets its message and nothing else: no game starts.
//
//   node page_run_link.mjs --site DIR --native RUNNER --picture vskim.vsk --modules DIR --shots DIR
import path from 'node:path';
import zlib from 'node:zlib';
import { fail, openGame, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();

// The score board's way of putting a run into a link.
const fragmentOf = (bytes) => `#run=${zlib.deflateRawSync(bytes, { level: 9 }).toString('base64url')}`;
// What a page opened at `fragment` says, once it has looked at it. A run is
// watched, the checks verified as it plays: End takes it to its end, where
// the page says whether it replayed exactly (`watched`: what the watching
// reported). Else nothing happens: a key starts no game.
async function opened(fragment, shot = null) {
  const { context, page, waitFor } = await openGame(browser, server.url + fragment);
  await page.waitForFunction(() => VsRuns.linkSaid !== undefined, null, { timeout: 30000 });
  const said = await page.evaluate(() => VsRuns.linkSaid);
  let watched = null;
  if (await page.evaluate(() => VsPage.log.some((e) => e.what === 'watchStart'))) {
    await page.keyboard.press('End');
    await waitFor('watchEnd', null, 1, 30000);
    await page.waitForTimeout(2500);  // the watching's band is gone
    watched = await page.evaluate(() => ({
      end: VsPage.log.find((e) => e.what === 'watchEnd').detail,
      left: VsPage.log.find((e) => e.what === 'watchLeft')?.tick,
      status: document.getElementById('status').textContent,
    }));
  } else {
    await page.keyboard.press('x');
    await page.waitForTimeout(300);
    if (await page.evaluate(() => VsPage.log.length) !== 0) fail(`the page at ${fragment.slice(0, 40)} started a game`);
  }
  if (shot) await page.screenshot({ path: path.join(args.shots, shot) });
  await context.close();
  return { said, watched };
}

try {
  // A game, its link copied.
  const { context, page, waitFor } = await openGame(browser, server.url);
  await page.keyboard.press('s');
  await page.keyboard.press('Tab');
  await waitFor('waitKey');
  await page.keyboard.press('x');
  await waitFor('play');
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(300);
  await page.keyboard.press('Escape');
  await waitFor('closing', null, 1, 5000);
  await page.keyboard.press('Enter');
  await waitFor('end', null, 1, 10000);
  await page.waitForFunction(() => VsRuns.list.length >= 1, null, { timeout: 30000 });
  await page.click('#runs-button');
  await page.click('#run-list button:text("Copy link")');
  await page.waitForFunction(() => VsRuns.lastLink !== undefined);
  const { link, text } = await page.evaluate(() => ({ link: VsRuns.lastLink, text: VsRuns.list[0].text }));
  await context.close();
  const fragment = new URL(link).hash;
  console.log(`the link's fragment is ${fragment.length} characters for ${text.length} bytes of run`);
  if (!link.startsWith(server.url)) fail(`the link ${link.slice(0, 60)} is not the page's`);
  if (Buffer.from(fragment.slice(5), 'base64url').length === 0 || fragment.includes('=', 5)) fail('the fragment is not base64url without padding');
  if (zlib.inflateRawSync(Buffer.from(fragment.slice(5), 'base64url')).toString() !== text) fail("the link's run is not the kept run");

  const exact = await opened(fragment, 'run-link-exact.png');
  console.log(`the link: ${exact.said}; watched to its end: ${JSON.stringify(exact.watched)}`);
  if (!exact.said.includes('replayed exactly')) fail(`the link says: ${exact.said}`);
  if (exact.watched?.end !== 'exact' || exact.watched.status !== 'Watched to the end: replayed exactly') {
    fail(`the link watched: ${JSON.stringify(exact.watched)}`);
  }
  // The score board's link of the same run says the same.
  const board = await opened(fragmentOf(Buffer.from(text)));
  if (!board.said.includes('replayed exactly')) fail(`the board's link says: ${board.said}`);

  const checks = [...text.matchAll(/^# check (\d+) ([0-9a-f]{16})$/gm)];
  const edited = text.replace(checks[2][0], `# check ${checks[2][1]} ${'f'.repeat(16)}`);
  const left = await opened(fragmentOf(Buffer.from(edited)), 'run-link-edited.png');
  console.log(`the edited link: ${left.said}; watched: ${JSON.stringify(left.watched)}`);
  if (!left.said.includes(`left the recorded checks at tick ${checks[2][1]} `)) fail(`the edited link says: ${left.said}`);
  if (left.watched?.left !== Number(checks[2][1]) || left.watched.end !== 'left' ||
      !left.watched.status.includes(`left the recorded checks at tick ${checks[2][1]}`)) {
    fail(`the edited link watched: ${JSON.stringify(left.watched)}`);
  }

  // Fragments that hold no run, each with its reason.
  const cases = [
    ['not base64url', '#run=ab$cd', 'not a run in base64url'],
    ['empty', '#run=', 'not a run in base64url'],
    ['not deflated', '#run=' + Buffer.from('hello, world').toString('base64url'), 'cut short or not deflated'],
    ['a run cut short', fragment.slice(0, fragment.length - 8), 'cut short or not deflated'],
    ['too long a fragment', '#run=' + 'A'.repeat(100000), 'more than a run of 64 KB'],
    ['inflating beyond 64 KB', fragmentOf(Buffer.alloc(70000, 'a')), 'more than a run of 64 KB'],
    ['not text', fragmentOf(Buffer.from([0xff, 0xfe, 0x80])), 'not text'],
  ];
  for (const [name, f, reason] of cases) {
    const { said } = await opened(f);
    console.log(`${name}: ${said}`);
    if (!said.startsWith('This link holds no run') || !said.includes(reason)) fail(`${name}: the page says '${said}'`);
  }
  const { said: notARun } = await opened(fragmentOf(Buffer.from('200 Enter\n')));
  console.log(`keys that are no run: ${notARun}`);
  if (!notARun.includes('cannot be replayed')) fail(`keys that are no run: the page says '${notARun}'`);
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
