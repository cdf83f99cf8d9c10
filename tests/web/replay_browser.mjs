// The web build of the runner in headless Chromium against the native
// runner: every checked-in key script gives the same exit status, the same
// last line, the same trace record by record and the same screen at the end
// of every tick (compared by digests of the decoded screens).
//
//   node replay_browser.mjs --native RUNNER --web DIR --scripts DIR --picture vskim.vsk --modules DIR
import crypto from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { argumentsOf, firstDifference, launchChromium, requireFile, screenOf, serve } from './support.mjs';

const args = argumentsOf(process.argv);
const runner = path.join(args.web, 'voidskimmer-replay-browser.js');
requireFile(runner, 'the browser build of the runner');
const browser = await launchChromium(args.modules);
const here = path.dirname(new URL(import.meta.url).pathname);
const server = await serve({
  '/': path.join(here, 'replay_page.html'),
  '/voidskimmer-replay-browser.js': runner,
  '/voidskimmer-replay-browser.wasm': path.join(args.web, 'voidskimmer-replay-browser.wasm'),
  '/vskim.vsk': args.picture,
  '/scripts/': path.resolve(args.scripts),
});
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-browser-'));
fs.copyFileSync(args.picture, path.join(work, 'vskim.vsk'));
const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

let failures = 0;
const scripts = fs.readdirSync(args.scripts).filter((f) => f.endsWith('.keys')).sort();
try {
  for (const file of scripts) {
    const out = path.join(work, file);
    const run = spawnSync(path.resolve(args.native), ['--keys', path.resolve(args.scripts, file), '--trace',
                          `${out}.jsonl`, '--dump', out], { cwd: work, encoding: 'utf8' });
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
    await page.goto(server.url);
    const web = await page.evaluate((script) => runReplay(script), file);
    await page.close();

    const problems = [];
    if (web.status !== run.status) problems.push(`exit status ${web.status}, expected ${run.status}`);
    if (web.stdout !== run.stdout) problems.push(`says '${web.stdout.trim()}', expected '${run.stdout.trim()}'`);
    const trace = firstDifference(fs.readFileSync(`${out}.jsonl`, 'utf8'), web.trace);
    if (trace) problems.push(`trace differs at ${trace}`);
    const names = fs.readdirSync(out).sort();
    if (names.join() !== Object.keys(web.files).join()) problems.push(`dumps ${Object.keys(web.files).length} files, expected ${names.length}`);
    const differing = names.find((n) => {
      const bytes = fs.readFileSync(path.join(out, n));
      return (n.endsWith('.png') ? sha(screenOf(bytes)) : sha(bytes)) !== web.files[n];
    });
    if (differing) problems.push(`${differing} differs`);
    console.log(`${file}: ${problems.length ? problems.join('; ') : `the same, ${names.length} files (${run.stdout.trim()})`}`);
    failures += problems.length ? 1 : 0;
    fs.rmSync(out, { recursive: true, force: true });
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${scripts.length - failures} passed, ${failures} failed`);
process.exit(failures || !scripts.length ? 1 : 0);
