// The web build of the runner under node against the native runner: every
// checked-in key script, with --trace and --dump, gives the same exit status,
// the same last line, the same trace record by record and the same screen at
// the end of every tick.
//
//   node replay_node.mjs --native RUNNER --web RUNNER.js --scripts DIR --picture vskim.vsk
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { argumentsOf, compareRuns, requireFile } from './support.mjs';

const args = argumentsOf(process.argv);
requireFile(args.web, 'the web build of the runner');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-replay-'));
fs.copyFileSync(args.picture, path.join(work, 'vskim.vsk'));

function replay(command, prefix, script, name) {
  const out = path.join(work, name);
  const run = spawnSync(command, [...prefix, '--keys', script, '--trace', `${out}.jsonl`, '--dump', out],
                        { cwd: work, encoding: 'utf8', maxBuffer: 1 << 24 });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, trace: `${out}.jsonl`, dump: out };
}

let failures = 0;
const scripts = fs.readdirSync(args.scripts).filter((f) => f.endsWith('.keys')).sort();
for (const file of scripts) {
  const script = path.join(args.scripts, file);
  const native = replay(path.resolve(args.native), [], path.resolve(script), `native-${file}`);
  const web = replay(process.execPath, [path.resolve(args.web)], path.resolve(script), `web-${file}`);
  const problems = compareRuns(native, web);
  console.log(`${file}: ${problems.length ? problems.join('; ') : `the same (${native.stdout.trim()})`}`);
  failures += problems.length ? 1 : 0;
  fs.rmSync(native.dump, { recursive: true, force: true });
  fs.rmSync(web.dump, { recursive: true, force: true });
}
fs.rmSync(work, { recursive: true, force: true });
if (scripts.length === 0) failures = 1, console.error(`no key scripts in ${args.scripts}`);
console.log(`${scripts.length - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
