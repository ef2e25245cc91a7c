// Keeps the site's files, so that after the first visit the game starts
// from them, with no network. It is installed once the game and its speech
// are in, out of the way of the first visit; its cache is named after the
// files' contents, so a new build replaces the old cache on the next visit.
'use strict';

const CACHE = 'zentrovik-@VERSION@';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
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
