// What the web tests share: skipping with a reason, the build's folders, a
// static file server on the loopback address, the browser, and PNG files.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

// ctest counts a test that exits with this status as skipped.
export const kSkipped = 77;

export function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(kSkipped);
}

export function fail(message) {
  console.error(`FAILED: ${message}`);
  process.exitCode = 1;
}

// The named arguments of a test: --name value.
export function argumentsOf(argv) {
  const args = {};
  for (let i = 2; i + 1 < argv.length; i += 2) args[argv[i].replace(/^--/, '')] = argv[i + 1];
  return args;
}

export function requireFile(file, what) {
  if (!fs.existsSync(file)) skip(`${what} is not built (${path.basename(file)}; scripts/build-web.sh builds it)`);
}

// Serves files on 127.0.0.1 at a free port: `files` maps a URL path to a
// file, or to a folder whose files it serves below that path; `routes` maps
// a URL path to a function that answers it (request, response).
export async function serve(files, routes = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                  '.webmanifest': 'application/manifest+json' };
  const find = (name) => {
    if (files[name] && fs.existsSync(files[name]) && fs.statSync(files[name]).isFile()) return files[name];
    const folders = Object.entries(files).filter(([prefix, f]) => prefix.endsWith('/') && fs.statSync(f).isDirectory());
    for (const [prefix, folder] of folders.sort((a, b) => b[0].length - a[0].length)) {
      if (name.startsWith(prefix)) {
        const file = path.join(folder, name.slice(prefix.length) || 'index.html');
        if (file.startsWith(folder)) return file;
      }
    }
    return null;
  };
  const server = http.createServer((request, response) => {
    const route = routes[new URL(request.url, 'http://x').pathname];
    if (route) return route(request, response);
    const file = find(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // Closing drops the connections kept alive too: the port refuses at once.
  const close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { url: `http://127.0.0.1:${server.address().port}/`, close };
}

// Chromium through playwright-core from the build tree, or a skip saying
// what is missing.
export async function launchChromium(modules) {
  const executable = process.env.VS_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executable)) skip(`no Chromium at ${executable} (the Debian package chromium)`);
  let playwright;
  try {
    playwright = createRequire(path.join(path.resolve(modules), 'x.js'))('playwright-core');
  } catch {
    skip(`playwright-core is not installed in ${modules} (scripts/setup.sh --web installs it)`);
  }
  return playwright.chromium.launch({
    executablePath: executable,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
}

// What a page test starts with: its command line's arguments, the game's
// page (a skip when it is not built), Chromium, and the page's folder served;
// the folder for screenshots made when one is named.
export async function servedPage() {
  const args = argumentsOf(process.argv);
  requireFile(path.join(args.site, 'voidskimmer.js'), "the game's page");
  const browser = await launchChromium(args.modules);
  const server = await serve({ '/': path.resolve(args.site) + '/' });
  if (args.shots) fs.mkdirSync(args.shots, { recursive: true });
  return { args, browser, server };
}

// An 8-bit PNG (grey, RGB, palette, grey and alpha, RGBA; no interlace) as
// its size, channels, palette and unfiltered pixel bytes.
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8;
  let header = null, palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = body;
    else if (type === 'PLTE') palette = Buffer.from(body);
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const depth = header[8], colour = header[9], interlace = header[12];
  if (depth !== 8 || interlace !== 0) throw new Error(`unsupported PNG: depth ${depth}, interlace ${interlace}`);
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad filter ${filter}`);
      out[i] = v & 255;
    }
  }
  return { width, height, channels, colour, palette, pixels };
}

// A PNG's pixels as RGB bytes (through its palette when it has one).
export function rgbOf(png) {
  const n = png.width * png.height;
  const rgb = Buffer.alloc(n * 3);
  for (let i = 0; i < n; i++) {
    if (png.colour === 3) {
      png.palette.copy(rgb, i * 3, png.pixels[i] * 3, png.pixels[i] * 3 + 3);
    } else {
      for (let k = 0; k < 3; k++) rgb[i * 3 + k] = png.pixels[i * png.channels + (png.channels >= 3 ? k : 0)];
    }
  }
  return rgb;
}

// A dumped screen, for comparing: the size, the palette and the rows as
// colour indices each behind a filter byte of 0, whatever filters the file
// used.
export function screenOf(bytes) {
  const png = readPng(bytes);
  const stride = png.width * png.channels;
  const rows = Buffer.alloc((stride + 1) * png.height);
  for (let y = 0; y < png.height; y++) png.pixels.copy(rows, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  return Buffer.concat([Buffer.from(`${png.width}x${png.height}x${png.colour}:`), png.palette || Buffer.alloc(0), rows]);
}

// The first difference of two texts of lines, or null.
export function firstDifference(a, b) {
  const x = a.split('\n'), y = b.split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    if (x[i] !== y[i]) return `line ${i + 1}: ${(x[i] ?? '(none)').slice(0, 160)} | ${(y[i] ?? '(none)').slice(0, 160)}`;
  }
  return null;
}

// What differs between two runs of the runner, each {status, stdout, trace
// file, dump folder}; an empty list when nothing does.
export function compareRuns(expected, actual) {
  const problems = [];
  if (expected.status !== actual.status) problems.push(`exit status ${actual.status}, expected ${expected.status} (${actual.stderr || ''})`);
  if (expected.stdout !== actual.stdout) problems.push(`says '${actual.stdout.trim()}', expected '${expected.stdout.trim()}'`);
  const trace = firstDifference(fs.readFileSync(expected.trace, 'utf8'), fs.readFileSync(actual.trace, 'utf8'));
  if (trace) problems.push(`trace differs at ${trace}`);
  const files = fs.readdirSync(expected.dump).sort();
  const theirs = fs.readdirSync(actual.dump).sort();
  if (files.join() !== theirs.join()) problems.push(`dumps ${theirs.length} files, expected ${files.length}`);
  let screens = 0;
  for (const f of files) {
    if (!theirs.includes(f)) continue;
    const a = fs.readFileSync(path.join(expected.dump, f)), b = fs.readFileSync(path.join(actual.dump, f));
    const same = f.endsWith('.png') ? screenOf(a).equals(screenOf(b)) : a.equals(b);
    if (!same) {
      problems.push(`${f} differs`);
      break;
    }
    screens += f.endsWith('.png') ? 1 : 0;
  }
  if (screens === 0) problems.push('no screens were dumped');
  return problems;
}

// The DOM's key names as the key scripts name them.
const scriptNames = { Enter: 'Enter', Escape: 'Esc', ' ': 'Space', ArrowLeft: 'Left', ArrowRight: 'Right',
                      ArrowUp: 'Up', ArrowDown: 'Down' };

// The run the page reported (VsPage.log, from its 'start' on) replayed by the
// native runner: from the page's start tick, each key at the tick the game
// saw it. Gives the runner's status and output, its trace records, the key
// script, and its folder (with dump/, when `dump` is set) for the caller to
// remove; `more` are further arguments of the runner.
export function replayNatively(native, picture, log, dump = false, more = []) {
  const startTick = log.find((e) => e.what === 'start').tick;
  const hundredths = Math.ceil(startTick * 6553600 / 1193182);
  const clock = [Math.floor(hundredths / 360000), Math.floor(hundredths / 6000) % 60, Math.floor(hundredths / 100) % 60,
                 hundredths % 100].map((v) => String(v).padStart(2, '0'));
  let held = null;
  const lines = log.filter((e) => e.what === 'key' || e.what === 'repeat').map((e) => {
    if (e.what === 'key') held = scriptNames[e.detail] || e.detail;
    return `${e.tick} ${held}`;
  });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vs-web-page-'));
  fs.copyFileSync(picture, path.join(work, 'vskim.vsk'));
  const script = `# clock ${clock[0]}:${clock[1]}:${clock[2]}.${clock[3]}\n${lines.join('\n')}\n`;
  fs.writeFileSync(path.join(work, 'keys.txt'), script);
  const run = spawnSync(path.resolve(native), ['--keys', 'keys.txt', '--trace', 'trace.jsonl', ...(dump ? ['--dump', 'dump'] : []), ...more],
                        { cwd: work, encoding: 'utf8' });
  const traceFile = path.join(work, 'trace.jsonl');
  const trace = fs.existsSync(traceFile)
    ? fs.readFileSync(traceFile, 'utf8').trim().split('\n').filter((l) => l).map((l) => JSON.parse(l)) : [];
  return { status: run.status, output: `${run.stdout}${run.stderr}`, trace, script, work };
}

// What differs between the page's run and its native replay: the keys each
// frame of play took (tick and code), where play left the ship and the
// score, and the tick of each phase the page reached: the same tick, since
// the page moves the game's time as the runner does.
export function courseDifferences(log, trace) {
  const problems = [];
  const first = (f) => trace.find(f)?.tick;
  const keyCode = (k) => (k.charCodeAt(0) !== 0 ? k.charCodeAt(0) : 256 * k.charCodeAt(1));
  const webFrameKeys = log.filter((e) => e.what === 'frameKey').map((e) => `${e.tick}:${e.number}`).join(' ');
  const nativeFrameKeys = trace.filter((r) => r.event === 'frame' && r.keyPressed)
    .map((r) => `${r.tick}:${keyCode(r.keyPressed)}`).join(' ');
  console.log(`keys taken by play (tick:code): ${webFrameKeys} in the page`);
  if (webFrameKeys !== nativeFrameKeys) problems.push(`play took the keys ${nativeFrameKeys} in the native run`);
  const course = log.find((e) => e.what === 'course')?.detail;
  const last = trace.filter((r) => r.event === 'frame').pop();
  const nativeCourse = last && `${last.shipX} ${last.shipY} ${last.score}`;
  console.log(`ship at x y and score: ${course} in the page, ${nativeCourse} in the native run`);
  if (course !== undefined && course !== nativeCourse) problems.push(`play ended at ${course} in the page, ${nativeCourse} in the native run`);
  const phases = [
    ...['picture', 'sparkle', 'flame', 'scroll', 'greyBox', 'banner'].map((p) => [`title ${p}`,
      log.find((e) => e.what === 'title' && e.detail === p)?.tick, first((r) => r.event === 'title' && r.phase === p)]),
    ['banner key wait', log.find((e) => e.what === 'waitKey')?.tick, first((r) => r.event === 'waitKey')],
    ['doors', log.find((e) => e.what === 'doors')?.tick, first((r) => r.event === 'doors')],
    ['play', log.find((e) => e.what === 'play')?.tick, first((r) => r.event === 'frame')],
    ['end', log.find((e) => e.what === 'end')?.tick, first((r) => r.event === 'end')],
  ];
  // A run the page has not ended is compared as far as it went.
  const whole = log.some((e) => e.what === 'end');
  for (const [name, web, native] of phases) {
    if (web === undefined && (native === undefined || !whole)) continue;
    const off = web === undefined || native === undefined || web !== native;
    console.log(`${name}: tick ${web} in the page, ${native} in the native run${off ? '  <- apart' : ''}`);
    if (off) problems.push(`${name} is at tick ${web} in the page, ${native} in the native run`);
  }
  return problems;
}

// A page of the game at `url`, loaded and ready, failing the test on any
// error of its script; `options` go to the browser's new context, and
// `before` (a function) runs in the page before its own scripts.
export async function openGame(browser, url, options = {}, before = null) {
  const context = await browser.newContext({ viewport: { width: 640, height: 504 }, deviceScaleFactor: 1, ...options });
  if (before) await context.addInitScript(before);
  const page = await context.newPage();
  page.on('pageerror', (e) => fail(`page error: ${e.message}`));
  const requests = [];  // 'METHOD /path' of each request the page made
  page.on('request', (r) => requests.push(`${r.method()} ${new URL(r.url()).pathname}`));
  await page.goto(url);
  await page.waitForFunction(() => VsPage.loadedMs !== null);
  const waitFor = (what, detail = null, count = 1, timeout = 30000) => page.waitForFunction(
    ([w, d, n]) => VsPage.log.filter((e) => e.what === w && (d === null || e.detail === d)).length >= n,
    [what, detail, count], { timeout });
  const status = () => page.evaluate(() => document.getElementById('status').textContent);
  return { context, page, waitFor, status, requests };
}

// How many pixels of the canvas show the notices' ink (#FFFF55), which the
// pictures these tests look at do not show.
export const noticeInk = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) n += d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 85 ? 1 : 0;
  return n;
});
