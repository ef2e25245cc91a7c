// The game's threads share its memory, which a browser allows only on a
// cross-origin isolated page. A host that sends the headers for it makes
// the page isolated from the first visit; where it does not, the service
// worker adds them to its answers from the next visit on. The page never
// waits for the worker: a first visit that is not isolated starts the
// game without threads at once, and the worker is installed only once the
// game and its speech are in, to keep the game's files for the next
// visit, which then starts from them, with no network.
'use strict';

(() => {
  // Earlier pages marked the address they reloaded themselves at.
  const address = new URL(window.location.href);
  if (address.searchParams.has('isolated')) {
    address.searchParams.delete('isolated');
    history.replaceState(null, '', address.href);
  }

  Zentrovik.isolation = {
    // Whether the service worker in charge of the page keeps `file`.
    async kept(file) {
      if (!navigator.serviceWorker || !navigator.serviceWorker.controller || !window.caches) return false;
      try {
        return (await caches.match(new URL(file, window.location.href).href)) !== undefined;
      } catch (error) {
        return false;
      }
    },
    // Installs the service worker, unless it is, and asks it to keep these
    // files of the game's builds (the one running and the one the next
    // visit takes) and no others; the common files it keeps anyway.
    keep(files) {
      if (!('serviceWorker' in navigator)) return;
      navigator.serviceWorker.register('sw.js')
        .then(() => navigator.serviceWorker.ready)
        .then((registration) => {
          if (registration.active) registration.active.postMessage({ keep: files });
        })
        .catch((error) => console.warn('zentrovik: no service worker:', error.message));
    },
  };
})();
