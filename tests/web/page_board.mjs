// The page and the score board, in headless Chromium with the real service
// on the loopback address serving the page: a game played and sent from the
// closing screen (U) is accepted with its rank, which the status line says,
// and the board holds it with the score its replay gives; "Today's
// challenge" starts a game in the day's start tick, and its run sent is on
// the day's board; a hostile name is refused before anything is sent, and
// nothing is POSTed before the player asks. Served as static files, with no
// board beside them (one that never answers, too), the page offers neither;
// a board's answer too large is given up.
//
//   node page_board.mjs --site DIR --scores SERVICE --picture vskim.vsk --modules DIR --shots DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { argumentsOf, fail, launchChromium, openGame, requireFile, serve, skip } from './support.mjs';

const args = argumentsOf(process.argv);
requireFile(path.join(args.site, 'voidskimmer.js'), "the game's page");
if (!args.scores || !fs.existsSync(args.scores)) skip('the score board service is not built');
const browser = await launchChromium(args.modules);
fs.mkdirSync(args.shots, { recursive: true });
const shot = (name) => path.join(args.shots, `board-${name}.png`);
const kDay = '2027-01-04';

// The service on a free port of 127.0.0.1, with a fresh board, taking kDay
// for today.
async function startBoard() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-board-'));
  fs.copyFileSync(args.picture, path.join(work, 'vskim.vsk'));
  const service = spawn(path.resolve(args.scores), ['--db', 'scores.sqlite', '--listen', '127.0.0.1:0', '--site',
                                                     path.resolve(args.site), '--today', kDay],
                        { cwd: work, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    service.stdout.on('data', (d) => {
      out += d;
      const m = /the board is on (http:\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    service.on('exit', (code) => reject(new Error(`the service ended with ${code}: ${out}`)));
  });
  const stop = () => {
    service.kill('SIGTERM');
    fs.rmSync(work, { recursive: true, force: true });
  };
  return { url, stop };
}

// Plays game `n` from the banner to the closing screen: turns and fires
// for `rounds` rounds (unless the ship is destroyed first), then Esc; the
// closing screen's score.
async function playToClosing(page, waitFor, n, rounds = 20) {
  await waitFor('waitKey', null, n);
  await page.keyboard.press('x');
  await waitFor('play', null, n);
  for (let i = 0; i < rounds && !(await page.evaluate(() => VsPage.phase === 'closing')); i++) {
    await page.keyboard.down(' ');
    await page.waitForTimeout(600);
    await page.keyboard.up(' ');
    await page.keyboard.down(i % 4 < 2 ? 'ArrowLeft' : 'ArrowRight');
    await page.waitForTimeout(120);
    await page.keyboard.up(i % 4 < 2 ? 'ArrowLeft' : 'ArrowRight');
  }
  if (await page.evaluate(() => VsPage.phase === 'play')) await page.keyboard.press('Escape');
  await waitFor('closing', null, n, 15000);
  return page.evaluate(() => VsPage.log.filter((e) => e.what === 'closing').pop().number);
}

const statusSays = (page, start) => page.waitForFunction(
  (s) => document.getElementById('status').textContent.startsWith(s), start, { timeout: 60000 })
  .then(() => page.evaluate(() => document.getElementById('status').textContent));
const shown = (page, id) => page.evaluate((i) => !document.getElementById(i).hidden, id);

const board = await startBoard();
try {
  const { page, waitFor, requests } = await openGame(browser, `${board.url}play/`,
                                                   { viewport: { width: 960, height: 504 } });
  const posts = () => requests.filter((r) => r.startsWith('POST'));
  await page.waitForFunction(() => !document.getElementById('challenge').hidden, null, { timeout: 10000 });
  const challenge = await (await fetch(`${board.url}api/challenge`)).json();

  // A game at the time of day, up to the closing screen: offered, nothing sent.
  await page.keyboard.press('s');
  await page.keyboard.press('Tab');
  const score = await playToClosing(page, waitFor, 1);
  console.log(`the first game scored ${score}`);
  if (score <= 0) fail('the first game scored nothing: the board takes only scores above 0');
  const hint = await page.evaluate(() => document.getElementById('hint').textContent);
  if (hint !== 'Enter leaves · N plays again · U sends the score') fail(`the closing screen's line is '${hint}'`);
  if (!(await shown(page, 'send'))) fail('no Send score button at the closing screen');
  await page.screenshot({ path: shot('1-closing-offer') });
  const before = requests.filter((r) => r.includes('/api/'));
  if (before.join() !== 'GET /api/challenge') fail(`before the player asked, the page asked the board ${before.join(', ')}`);

  // U without a name asks for one; the board's refusals are the page's too.
  await page.keyboard.press('u');
  await page.waitForSelector('#name-form:not([hidden])');
  for (const name of ['<b>pilot</b>', ' pilot', 'p\u0007ilot', 'a'.repeat(17), '']) {
    await page.fill('#name', name);
    await page.press('#name', 'Enter');
    const said = await page.evaluate(() => document.getElementById('name-said').textContent);
    console.log(`the name ${JSON.stringify(name)}: ${said}`);
    if (!said.startsWith('Not a name for the board: the name ')) fail(`the name ${JSON.stringify(name)} was taken: '${said}'`);
  }
  await page.screenshot({ path: shot('2-name-refused') });
  if (posts().length) fail(`a refused name was sent: ${posts().join(', ')}`);
  if (await page.evaluate(() => VsPage.phase) !== 'closing') fail('typing the name reached the game');
  await page.fill('#name', 'Pilot Ünal-1');
  await page.press('#name', 'Enter');
  const line = await statusSays(page, 'Sent');
  console.log(`sent: ${line}`);
  const notice = await page.evaluate(() => document.getElementById('notice').textContent);
  if (notice !== line) fail(`the notice over the picture says '${notice}'`);
  await page.screenshot({ path: shot('3-answer') });
  const rank = /^Sent: rank (\d+) on the board, (\d+) points$/.exec(line);
  if (!rank || Number(rank[2]) !== score) fail(`the answer reads '${line}' for a score of ${score}`);
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('voidskimmer.settings')).name);
  if (kept !== 'Pilot Ünal-1') fail(`the name kept is ${kept}`);
  // U again says the answer again and sends nothing more.
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  await page.keyboard.press('u');
  if ((await statusSays(page, 'Sent')) !== line || posts().length !== 1) fail(`U again: ${posts().length} sendings`);
  const scores = await (await fetch(`${board.url}api/scores`)).json();
  const entry = scores.find((e) => e.name === 'Pilot Ünal-1');
  console.log(`the board holds: ${JSON.stringify(entry)}`);
  if (!entry || entry.score !== score || entry.ending !== 'closed') fail(`the board holds ${JSON.stringify(scores)}`);
  if (await page.evaluate(() => VsRuns.list.length) !== 0) fail('the game was kept before its end');

  // Today's challenge, from the closing screen: in the day's start tick,
  // straight at the banner; sent for the day's board.
  const startMs = await page.evaluate(() => performance.now());
  await page.click('#challenge');
  await waitFor('start', null, 2, 10000);
  await waitFor('waitKey', null, 2, 10000);
  const start = await page.evaluate((t) => VsPage.log.filter((e) => e.ms >= t), startMs);
  const startTick = start.find((e) => e.what === 'start').tick;
  const atBanner = start.find((e) => e.what === 'waitKey').ms - startMs;
  console.log(`the challenge started in tick ${startTick} (the day's: ${challenge.start_tick}), at its banner in ${atBanner.toFixed(0)} ms`);
  if (startTick !== challenge.start_tick) fail(`the challenge started in tick ${startTick}`);
  if (atBanner > 3000) fail('the challenge played its title');
  const banner = await page.evaluate(() => document.getElementById('status').textContent);
  if (banner !== `The daily challenge of ${kDay}: press a key`) fail(`the challenge's banner says '${banner}'`);
  const challengeScore = await playToClosing(page, waitFor, 2);
  if (challengeScore <= 0) fail('the challenge game scored nothing');
  await page.click('#send');
  const challengeLine = await statusSays(page, 'Sent');
  console.log(`sent: ${challengeLine}`);
  await page.screenshot({ path: shot('4-challenge-answer') });
  if (!new RegExp(`^Sent: rank \\d+ on the board, rank 1 on the day's board, ${challengeScore} points$`).test(challengeLine)) {
    fail(`the challenge's answer reads '${challengeLine}'`);
  }
  const day = await (await fetch(`${board.url}api/scores?challenge=${kDay}`)).json();
  if (day.length !== 1 || day[0].score !== challengeScore || day[0].start_tick !== challenge.start_tick) {
    fail(`the day's board holds ${JSON.stringify(day)}`);
  }

  // After its end, the kept challenge run goes from the list too: the same
  // game with its Enter, another entry, on the day's board as well.
  await page.keyboard.press('Enter');
  await waitFor('end', null, 2, 10000);
  await page.waitForFunction(() => VsRuns.list.length === 2);
  await page.click('#runs-button');
  await page.click('#run-list tr:first-child button:text("Send")');
  const listed = await page.waitForFunction(() => /^(Not )?[Ss]ent/.test(document.getElementById('runs-said').textContent))
    .then(() => page.evaluate(() => document.getElementById('runs-said').textContent));
  console.log(`the kept run: ${listed}`);
  if (!listed.includes("on the day's board")) fail(`the kept challenge run: '${listed}'`);
  console.log(`the page asked the board: ${requests.filter((r) => r.includes('/api/')).join(', ')}`);
  if (posts().length !== 3) fail(`${posts().length} runs were sent, the player asked for 3`);

  // The challenge as the page's first game (the module started in the
  // day's tick); N after it plays from the time of day again.
  const fresh = await openGame(browser, `${board.url}play/`);
  await fresh.page.waitForSelector('#challenge:not([hidden])', { timeout: 10000 });
  await fresh.page.click('#challenge');
  await fresh.waitFor('waitKey', null, 1, 10000);
  const first = await fresh.page.evaluate(() => VsPage.log.find((e) => e.what === 'start').tick);
  if (first !== challenge.start_tick) fail(`the first game of a page started for the challenge in tick ${first}`);
  await playToClosing(fresh.page, fresh.waitFor, 1, 0);
  await fresh.page.keyboard.press('n');
  await fresh.waitFor('start', null, 2, 5000);
  const [again, now] = await fresh.page.evaluate(() => {
    const d = new Date();
    const seconds = ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) + d.getMilliseconds() / 1000;
    return [VsPage.log.filter((e) => e.what === 'start')[1].tick, Math.floor(seconds * 1193182 / 65536)];
  });
  console.log(`the challenge as the first game: tick ${first}; played again in tick ${again}, the time of day's ${now}`);
  if (Math.abs(again - now) > 40) fail(`played again after the challenge in tick ${again}, not the time of day's ${now}`);

  // The board's own page links each entry to the page's watcher, the run in
  // the link's fragment: opened, it is watched and replays exactly.
  const html = await (await fetch(board.url)).text();
  const links = [...html.matchAll(/href="([^"]*#run=[^"]*)"/g)].map((m) => m[1].replaceAll('&amp;', '&'));
  if (links.length !== 3) fail(`the board's page holds ${links.length} watch links for its 3 entries`);
  const watcher = await openGame(browser, new URL(links[0], board.url).href);
  await watcher.page.waitForFunction(() => VsRuns.linkSaid !== undefined, null, { timeout: 30000 });
  const linkSaid = await watcher.page.evaluate(() => VsRuns.linkSaid);
  console.log(`the board's first watch link: ${linkSaid}`);
  if (!linkSaid.includes('replayed exactly')) fail(`the board's watch link: ${linkSaid}`);
  await watcher.waitFor('watchStart', null, 1, 10000);
} finally {
  board.stop();
}

// As static files: no board beside them (none at all, or one that never
// answers): no challenge, nothing offered, and U is the game's. Beside a
// board whose answer is too large, the page gives up reading it.
const never = () => {};
const huge = (request, response) => {
  response.writeHead(request.url.includes('challenge') ? 200 : 201, { 'Content-Type': 'application/json' });
  response.end(request.url.includes('challenge') ? JSON.stringify({ day: kDay, start_tick: 5 })
    : `{"rank": 1, "x": "${'x'.repeat(100000)}"}`);
};
for (const [what, routes] of [['static', {}], ['a board that never answers', { '/api/challenge': never }],
                              ['a board answering too much', { '/api/challenge': huge, '/api/runs': huge }]]) {
  const server = await serve({ '/': path.resolve(args.site) + '/' }, routes);
  const served = what.includes('too much');
  try {
    const { page, waitFor } = await openGame(browser, server.url, {}, () => {
      localStorage.setItem('voidskimmer.settings', '{"name": "pilot"}');
    });
    await page.waitForTimeout(what.includes('never') ? 3500 : 500);
    if ((await shown(page, 'challenge')) !== served) fail(`${what}: the challenge is ${served ? 'not ' : ''}offered`);
    await page.keyboard.press('s');
    await page.keyboard.press('Tab');
    await playToClosing(page, waitFor, 1, 0);
    const hint = await page.evaluate(() => document.getElementById('hint').textContent);
    await page.keyboard.press('u');
    if (served) {
      const said = await statusSays(page, 'Not sent');
      console.log(`${what}: ${said}`);
      if (said !== "Not sent: the board's answer is larger than 64 KiB") fail(`${what}: the page says '${said}'`);
    } else {
      if (hint !== 'Enter leaves · N plays again' || (await shown(page, 'send'))) fail(`${what}: the closing screen offers: '${hint}'`);
      await waitFor('key', 'u', 1, 5000);
      console.log(`${what}: nothing offered, U reached the game`);
    }
  } finally {
    server.close();
  }
}
await browser.close();
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
