// The web build of the runner under node against the native runner: every
// checked-in key script, with --trace and --dump, gives the same exit status,
// the same last line, the same trace record by record and the same screen at
// the end of every tick; every hostile run file the same status and messages.
//
//   node replay_node.mjs --native RUNNER --web RUNNER.js --scripts DIR --picture vskim.vsk
import { spawn, spawnSync } from 'node:child_process';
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
// The hostile cases: run files that lie or ask too much, files that are not
// there or loop, a script from a pipe. Each gives the same status, output
// and error output as the native runner, and leaves the same files.
const header = '# voidskimmer run\n# version 1.0\n# start-tick 786520\n';
const closed = '# outcome closed score 0 ticks 195\n';
const hostile = {
  'header-alone.run': header + closed,
  'format-2.run': '# voidskimmer run\n# format 2\n' + closed,
  'no-outcome.run': header + '200 Enter\n',
  'check-past-end.run': header + closed + '# check 99999 0\n',
  'days-of-cpu.run': header + '# outcome closed score 0 ticks 999999999999999\n999999999999998 Enter\n',
  'score-32768.run': header + '# outcome quit score 32768 ticks 195\n',
  'not-ended.run': header + '# outcome quit score 0 ticks 195\n',
  'another-picture.run': header + '# picture 0123456789abcdef\n' + closed,
  'bad-key.keys': '200 Spcae\n',
};
fs.symlinkSync('loop-b.keys', path.join(work, 'loop-a.keys'));
fs.symlinkSync('loop-a.keys', path.join(work, 'loop-b.keys'));
for (const [name, text] of Object.entries(hostile)) fs.writeFileSync(path.join(work, name), text);
// Once "out of memory" here and a different status there: now refused alike
// at the runner's bound on a script's size, before it is held.
fs.writeFileSync(path.join(work, 'huge.keys'), ('#'.repeat(1023) + '\n').repeat(65 * 1024));
// The same from a pipe, which has no size to be told by.
const hostileRuns = [
  ...Object.keys(hostile).map((name) => ({ name, args: ['--keys', name] })),
  { name: 'missing', args: ['--keys', 'missing.keys'] },
  { name: 'a script of 65 MiB', args: ['--keys', 'huge.keys'] },
  { name: 'a script of 65 MiB from a pipe', args: ['--keys', '/dev/stdin'], input: '', pipeFrom: 'huge.keys' },
  { name: 'symlink loop', args: ['--keys', 'loop-a.keys'] },
  { name: 'stdin pipe', args: ['--keys', '/dev/stdin'], input: '200 Enter\\n320 Esc\\n330 Enter\\n' },
  // A temporary name left behind by a run that was killed (the web build's
  // processes all have the number 42) is passed over.
  { name: 'a temporary name left', args: ['--keys', 'header-alone.run', '--trace', 'left.jsonl'] },
];
fs.writeFileSync(path.join(work, '.vsr-42-1.tmp'), 'left by a killed run\n');
const filesOf = (folder) => fs.readdirSync(folder).sort().join(' ');
for (const c of hostileRuns) {
  const run = (command, prefix) => {
    // A script from a pipe: the runner at the end of a shell's pipeline.
    const r = c.input === undefined
      ? spawnSync(command, [...prefix, ...c.args], { cwd: work, encoding: 'utf8' })
      : c.pipeFrom
        ? spawnSync('sh', ['-c', 'cat "$0" | "$@"', c.pipeFrom, command, ...prefix, ...c.args], { cwd: work, encoding: 'utf8' })
        : spawnSync('sh', ['-c', 'printf "$0" | "$@"', c.input, command, ...prefix, ...c.args],
                    { cwd: work, encoding: 'utf8' });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr, files: filesOf(work) };
  };
  const native = run(path.resolve(args.native), []);
  const web = run(process.execPath, [path.resolve(args.web)]);
  const problems = ['status', 'stdout', 'stderr', 'files']
    .filter((k) => native[k] !== web[k])
    .map((k) => `${k}: native ${JSON.stringify(native[k])}, web ${JSON.stringify(web[k])}`);
  console.log(`${c.name}: ${problems.length ? problems.join('; ') : `the same (${native.status}: ${(native.stdout + native.stderr).trim()})`}`);
  failures += problems.length ? 1 : 0;
}

// SIGTERM in the middle of a run (the web runner plays in a worker, node's
// thread takes the signal): as the native runner, it ends at the next tick
// with 128 + 15, says so, writes the trace's end record naming the signal,
// and leaves no temporary file.
{
  fs.rmSync(path.join(work, '.vsr-42-1.tmp'));  // the one left on purpose above
  const long = path.resolve(path.join(args.scripts, 'contacts_destroy_ship.keys'));
  const child = spawn(process.execPath, [path.resolve(args.web), '--keys', long, '--dump', 'stopped', '--trace', 'stopped.jsonl'],
                      { cwd: work });
  const r = { stdout: '', stderr: '' };
  child.stdout.on('data', (d) => { r.stdout += d; });
  child.stderr.on('data', (d) => { r.stderr += d; });
  setTimeout(() => child.kill('SIGTERM'), 1000);
  [r.status, r.signal] = await new Promise((resolve) => child.on('close', (status, signal) => resolve([status, signal])));
  const records = fs.existsSync(path.join(work, 'stopped.jsonl'))
    ? fs.readFileSync(path.join(work, 'stopped.jsonl'), 'utf8').trim().split('\n') : [];
  const end = records.length ? JSON.parse(records[records.length - 1]) : {};
  const left = [...fs.readdirSync(work), ...fs.readdirSync(path.join(work, 'stopped'))].filter((f) => f.startsWith('.vsr-'));
  const problems = [];
  if (r.status !== 143) problems.push(`status ${r.status} (signal ${r.signal}), not 143`);
  if (!/^stopped by SIGTERM at tick \d+\n$/.test(r.stdout)) problems.push(`said ${JSON.stringify(r.stdout + r.stderr)}`);
  if (end.event !== 'end' || end.screen !== 'signal' || end.signal !== 'SIGTERM') problems.push(`the trace ends ${JSON.stringify(end)}`);
  if (left.length) problems.push(`left ${left.join(' ')}`);
  console.log(`SIGTERM during a run: ${problems.length ? problems.join('; ') : `as the native runner (${r.stdout.trim()})`}`);
  failures += problems.length ? 1 : 0;
}

fs.rmSync(work, { recursive: true, force: true });
if (scripts.length === 0) failures = 1, console.error(`no key scripts in ${args.scripts}`);
console.log(`${scripts.length + hostileRuns.length + 1 - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
