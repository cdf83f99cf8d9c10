// The page keeps every game that reached play as a run, in headless
// Chromium: a game played with keys is listed with its score, ending and
// length, downloads as a .run file that the native runner replays exactly,
// and holds the keys the game took; a game the page was closed in is kept as
// closed where it was left and verifies too; a .run file dropped on the page
// is verified, an edited one named at the tick it leaves its checks. Each
// kept run is byte for byte the one the window writes for its start tick and
// keys (the native recorder, which the window's tests hold to the window's).
//
//   node page_kept_runs.mjs --site DIR --native RUNNER --picture vskim.vsk --recorder vskim-record-keys --modules DIR --shots DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fail, openGame, servedPage } from './support.mjs';

const { args, browser, server } = await servedPage();

// The native runner's verdict of a run file: its status and last line.
function verifyNatively(text) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-kept-'));
  fs.copyFileSync(args.picture, path.join(work, 'vskim.vsk'));
  fs.writeFileSync(path.join(work, 'game.run'), text);
  const run = spawnSync(path.resolve(args.native), ['--keys', 'game.run'], { cwd: work, encoding: 'utf8' });
  fs.rmSync(work, { recursive: true, force: true });
  return { status: run.status, said: `${run.stdout}${run.stderr}`.trim() };
}
// The run the window writes for the game of these keys from this start
// tick, left at `stopAt`, as the native build makes it.
function recordNatively(run, stopAt) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-record-'));
  const keys = run.text.split('\n').filter((l) => /^\d+ /.test(l));
  fs.writeFileSync(path.join(work, 'game.keys'), `# start-tick ${run.startTick}\n${keys.map((k) => `${k}\n`).join('')}`);
  const made = spawnSync(path.resolve(args.recorder), [path.join(work, 'game.keys'), path.resolve(args.picture), String(stopAt)],
                         { encoding: 'utf8' });
  fs.rmSync(work, { recursive: true, force: true });
  if (made.status !== 0) fail(`the native recorder says (${made.status}) ${made.stderr}`);
  return made.stdout;
}
const keptRuns = (page, count) => page.waitForFunction((n) => VsRuns.list.length >= n, count, { timeout: 30000 })
  .then(() => page.evaluate(() => VsRuns.list));

try {
  const { context, page, waitFor } = await openGame(browser, server.url, { acceptDownloads: true });
  await page.keyboard.press('s');
  await page.keyboard.press('Tab');
  await waitFor('waitKey');
  await page.keyboard.press('x');
  await waitFor('play');
  for (const key of ['ArrowLeft', 'ArrowUp', ' ', 'ArrowRight', ' ']) {
    await page.keyboard.down(key);
    await page.waitForTimeout(80);
    await page.keyboard.up(key);
    await page.waitForTimeout(250);
  }
  await page.keyboard.press('Escape');
  await waitFor('closing', null, 1, 5000);
  await page.keyboard.press('Enter');
  await waitFor('end', null, 1, 10000);
  const [run] = await keptRuns(page, 1);
  const log = await page.evaluate(() => VsPage.log);

  // Listed: its score, ending and length; best, as the only one above zero.
  await page.click('#runs-button');
  await page.screenshot({ path: path.join(args.shots, 'kept-runs-list.png') });
  const row = await page.evaluate(() => [...document.querySelectorAll('#run-list tr')[0].cells].map((c) => c.textContent));
  console.log(`listed: ${row.slice(0, 5).join(' | ')}`);
  const closing = log.find((e) => e.what === 'closing');
  if (run.ended !== 'quit' || run.score !== closing.number) fail(`kept as ${run.ended} ${run.score}, the game was quit with ${closing.number}`);
  if (row[1] !== run.score.toLocaleString('en-US') || row[2] !== 'quit' || !/^\d+:\d\d\.\d$/.test(row[3])) {
    fail(`the list's row is ${JSON.stringify(row)}`);
  }
  if ((row[4] === 'best') !== (run.score > 0)) fail(`the row's mark is '${row[4]}' with score ${run.score}`);
  // The keys the game took, each at its tick, and its start tick.
  const keyLines = run.text.split('\n').filter((l) => /^\d+ /.test(l));
  const taken = log.filter((e) => e.what === 'runKey' && e.tick <= run.ticks).map((e) => `${e.tick} ${e.detail}`);
  if (keyLines.join() !== taken.join()) fail(`the run's keys are ${keyLines.join(', ')}; the game took ${taken.join(', ')}`);
  if (!run.text.includes(`# start-tick ${log.find((e) => e.what === 'start').tick}\n`)) fail('the run has not the start tick');

  // Downloaded: the same text, which the native runner replays exactly.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#run-list button:text("Download")')]);
  const file = fs.readFileSync(await download.path(), 'utf8');
  console.log(`downloaded ${download.suggestedFilename()}, ${file.length} bytes`);
  if (file !== run.text) fail('the downloaded file is not the kept run');
  if (!download.suggestedFilename().endsWith('.run')) fail(`the download is named ${download.suggestedFilename()}`);
  const native = verifyNatively(file);
  console.log(`the native runner: ${native.said}`);
  if (native.status !== 0 || !native.said.startsWith('replayed exactly')) fail(`the native runner says (${native.status}) ${native.said}`);

  // Byte for byte the run the window writes for the same start tick and
  // keys, whose end the page did not need to tell.
  if (recordNatively(run, run.ticks + 1) !== file) fail('the kept run is not the one the window writes for its keys');

  // Dropped on the page: verified; edited at its second check, named there.
  const drop = (text, name) => page.evaluate(([t, n]) => {
    const data = new DataTransfer();
    data.items.add(new File([t], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [text, name]);
  const said = async () => {
    await page.waitForFunction(() => document.getElementById('runs-said').textContent !== '');
    const text = await page.evaluate(() => document.getElementById('runs-said').textContent);
    await page.evaluate(() => { document.getElementById('runs-said').textContent = ''; });
    return text;
  };
  await drop(file, 'game.run');
  const dropped = await said();
  console.log(`dropped: ${dropped}`);
  if (!dropped.includes('replayed exactly')) fail(`a dropped run: ${dropped}`);
  const checks = [...file.matchAll(/^# check (\d+) ([0-9a-f]{16})$/gm)];
  const edited = file.replace(checks[1][0], `# check ${checks[1][1]} ${'0'.repeat(16)}`);
  await drop(edited, 'edited.run');
  const left = await said();
  console.log(`dropped, edited: ${left}`);
  if (!left.includes('left the recorded checks') || !left.includes(`left the recorded checks at tick ${checks[1][1]} `)) fail(`an edited run: ${left}`);
  await drop('x'.repeat(70000), 'large.run');
  const large = await said();
  if (!large.includes('larger than a run of 64 KB')) fail(`a large file: ${large}`);

  // A game the page is closed in: kept as closed where it was left.
  await page.click('#again');
  await waitFor('waitKey', null, 2);
  await page.keyboard.press('x');
  await waitFor('play', null, 2);
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(1500);
  await page.reload();
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  const runs = await keptRuns(page, 2);
  const closed = runs[0];
  console.log(`after the reload: ${runs.map((r) => `${r.ended} ${r.score} ${r.ticks}`).join('; ')}`);
  if (closed.ended !== 'closed') fail(`the game left by a reload is kept as ${closed.ended}`);
  if (recordNatively(closed, closed.ticks) !== closed.text) fail('the closed run is not the one the window writes for its keys');
  const closedNatively = verifyNatively(closed.text);
  if (closedNatively.status !== 0) fail(`the closed run: the native runner says (${closedNatively.status}) ${closedNatively.said}`);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
