// The page's folder holds what the page loads (its service worker, manifest
// and icons too) or links (its licences), and no more than its budget of it; the
// service worker keeps every one of those files for offline play.
//
//   node page_files.mjs --site DIR
import fs from 'node:fs';
import path from 'node:path';
import { argumentsOf, fail, requireFile } from './support.mjs';

// The game alone takes 375 KB; keeping, verifying and watching runs 141 KB
// more (docs/performance.md says what of).
const kBudget = 540 * 1024;
const site = argumentsOf(process.argv).site;
requireFile(path.join(site, 'voidskimmer.js'), "the game's page");
const needed = ['index.html', 'page.js', 'page_runs.js', 'voidskimmer.js', 'voidskimmer.wasm', 'tone_worklet.js', 'tone_synth.wasm',
                'vskim.vsk', 'key_help.json', 'licence.txt', 'sw.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
const files = fs.readdirSync(site).sort();
for (const f of needed) if (!files.includes(f)) fail(`the page has no ${f}`);
const extra = files.filter((f) => !needed.includes(f));
if (extra.length) fail(`the page's folder holds what the page does not load: ${extra.join(', ')}`);
// The licences name both, with their texts.
const licence = fs.readFileSync(path.join(site, 'licence.txt'), 'utf8');
for (const text of ['MIT AND GPL-2.0-only', 'Permission is hereby granted', 'GNU GENERAL PUBLIC LICENSE\n                       Version 2']) {
  if (!licence.includes(text)) fail(`the page's licence.txt lacks "${text}"`);
}
const kept = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
for (const f of needed.filter((n) => n !== 'sw.js')) if (!kept.includes(`'${f}'`)) fail(`the service worker does not keep ${f}`);
const total = files.reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
console.log(`the page's files: ${(total / 1024).toFixed(1)} KB of at most ${kBudget / 1024} KB`);
if (total > kBudget) fail(`the page's files take ${total} bytes, more than ${kBudget}`);
console.log(process.exitCode ? '0 passed, 1 failed' : '1 passed, 0 failed');
