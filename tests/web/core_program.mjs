// Runs one of the core's test programs, built for the web, under node, in a
// working folder of its own.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { requireFile } from './support.mjs';

const program = path.resolve(process.argv[2]);
requireFile(program, 'the web build of the core tests');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-core-'));
const run = spawnSync(process.execPath, [program], { cwd: work, stdio: 'inherit' });
fs.rmSync(work, { recursive: true, force: true });
process.exit(run.status === null ? 1 : run.status);
