// Keeps the game's files, so that after the first visit it starts with no
// network, and answers with the headers that make the page cross-origin
// isolated (the game's threads share memory), for servers that do not send
// them. Of the game's two builds only those the page asks for are kept:
// the one it runs, and the one the next visit takes, which differ when a
// page that was not isolated becomes so under this worker.
'use strict';

const CACHE = 'zentrovik-@VERSION@';
const FILES = @FILES@;
const BUILD_FILES = @BUILD_FILES@;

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

// Keeps each of `files` (of the builds) that is not kept yet, and lets go
// of the builds' other files.
async function keep(files) {
  const cache = await caches.open(CACHE);
  for (const file of BUILD_FILES.filter((name) => !files.includes(name))) await cache.delete(file);
  for (const file of files.filter((name) => BUILD_FILES.includes(name))) {
    if (!(await cache.match(file))) await cache.add(file);
  }
}

self.addEventListener('message', (event) => {
  const files = event.data && event.data.keep;
  if (Array.isArray(files)) event.waitUntil(keep(files).catch(() => {}));
});

// A build's file from the network, kept once it has come whole; the page
// has it as it comes.
async function fetchAndKeep(event) {
  const response = await fetch(event.request);
  if (response.ok) {
    const copy = response.clone();
    event.waitUntil(caches.open(CACHE).then((cache) => cache.put(event.request, copy)).catch(() => {}));
  }
  return response;
}

function isolated(response) {
  if (response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page itself is one file, whatever its address says after the path.
  const key = request.mode === 'navigate' ? new URL('./', self.location).href : request;
  const ofBuild = BUILD_FILES.includes(url.pathname.slice(new URL('./', self.location).pathname.length));
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' }))
      .then((cached) => cached || (ofBuild ? fetchAndKeep(event) : fetch(request)))
      .then(isolated));
});
