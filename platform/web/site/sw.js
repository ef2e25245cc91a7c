// Keeps the site's files, so that after the first visit the game starts
// from them, with no network. It is installed once the game and its speech
// are in, out of the way of the first visit; its cache is named after the
// files' contents, so a new build replaces the old cache on the next visit.
'use strict';

const CACHE = 'zentrovik-@VERSION@';
// [file, the first 128 bits of its bytes' SHA-256]; the page itself has
// none, as a host may add to it.
const FILES = @FILES@;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// The file as this version has it. A first visit has just brought every
// file, so the browser's own copy is taken where it has one, whatever a
// host that sends no validators lets it say of its age: the file then
// comes once, not twice. A copy whose bytes are not this version's (a host
// updated since) is fetched again, and a file that still differs fails the
// install, which the next visit tries again: the kept files are always of
// one version.
async function fetchFile(file, sha256) {
  if (sha256 === null) return fetch(file, { cache: 'no-cache' });
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(file, { cache: mode });
    if (!response.ok) continue;
    const bytes = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', bytes)).slice(0, sha256.length) === sha256) return response;
  }
  throw new Error(`${file} is not this version's`);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map(([file, sha256]) => fetchFile(file, sha256).then((response) => {
      if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
      return cache.put(file, response);
    }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((name) => name.startsWith('zentrovik-') && name !== CACHE).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page itself is one file, whatever its address says after the path.
  const key = request.mode === 'navigate' ? new URL('./', self.location).href : request;
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' }))
      .then((cached) => cached || fetch(request)));
});
