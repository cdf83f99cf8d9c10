// What the web tests share: skipping with a reason, the build's folders, a
// static file server on the loopback address, the browser, and PNG files.
import fs from 'node:fs';
import http from 'node:http';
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
// file, or to a folder whose files it serves below that path.
export async function serve(files) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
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
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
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
