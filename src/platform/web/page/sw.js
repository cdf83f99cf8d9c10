// The page's service worker: it keeps every file of the page, so that the
// page can be installed and plays offline after one visit. Each request goes
// to the server first, so that a new version is taken as soon as there is
// one; when the server cannot be reached, the kept file serves.
'use strict';

const kFiles = ['./', 'index.html', 'page.js', 'page_runs.js', 'voidskimmer.js', 'voidskimmer.wasm', 'tone_worklet.js',
                'tone_synth.wasm', 'vskim.vsk', 'key_help.json', 'licence.txt', 'manifest.webmanifest', 'icon-192.png',
                'icon-512.png'];
const kCache = 'voidskimmer';
// A server that answers neither yes nor no is given up on after this.
const kServerAnswersWithinMs = 3000;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kFiles)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

async function answer(request) {
  const cache = await caches.open(kCache);
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), kServerAnswersWithinMs);
  try {
    const response = await fetch(request, { signal: abort.signal });
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (e) {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw e;
  } finally {
    clearTimeout(timer);
  }
}

// Only the page's own files: the score board's API beside them is never kept.
const kKept = new Set(kFiles.map((f) => new URL(f, self.location).pathname));
self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin || !kKept.has(url.pathname)) return;
  e.respondWith(answer(e.request));
});
