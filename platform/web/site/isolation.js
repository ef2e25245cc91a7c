// The game's threads share its memory, which a browser allows only on a
// cross-origin isolated page. Where the host does not send the headers for
// it, the service worker adds them to every answer, and the page is loaded
// once more under it; where even that does not isolate the page, the game
// without threads runs. The same worker keeps the game's files, so that
// after one visit it starts with no network.
//
// That second load replaces the first in the history, at an address marked
// with a query, rather than reloading an address marked with a fragment:
// Chromium turns a later reload of a history entry made by a fragment and
// then filled by an isolated page into a fresh navigation that the service
// worker never sees, so with no network the page came back not isolated.
'use strict';

(() => {
  const marker = 'isolated';
  const address = new URL(window.location.href);
  const marked = address.searchParams.has(marker);

  class NotIsolated extends Error {}

  async function registerWorker() {
    if (!('serviceWorker' in navigator)) throw new NotIsolated('no service worker in this browser');
    try {
      return await navigator.serviceWorker.register('sw.js');
    } catch (error) {
      throw new NotIsolated(`no service worker: ${error.message}`);
    }
  }

  // Resolves once `registration` has a worker in charge of this page; fails
  // when the worker could not be installed, which it is not when a file of
  // the game cannot be had.
  function controlled(registration) {
    return new Promise((resolve, reject) => {
      // A page loaded past the worker (a forced reload) comes under it
      // with an ordinary one.
      if (navigator.serviceWorker.controller || registration.active) {
        resolve();
        return;
      }
      navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
      const watch = (worker) => {
        if (!worker) return;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'redundant' && !navigator.serviceWorker.controller) {
            reject(new Zentrovik.download.DownloadError('sw.js', 'the game\'s files could not be kept'));
          }
        });
      };
      watch(registration.installing);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    });
  }

  Zentrovik.isolation = {
    NotIsolated,
    // Asks the service worker to keep these files of the game running now
    // (of its two builds, the one this browser takes) for starts with no
    // network; they are kept already when they came through it.
    keep(files) {
      if (!('serviceWorker' in navigator)) return;
      navigator.serviceWorker.ready.then((registration) => {
        if (registration.active) registration.active.postMessage({ keep: files });
      }, () => {});
    },
    // Resolves when the page is isolated; otherwise reloads it under the
    // service worker (and never resolves) or fails with NotIsolated.
    async ensure() {
      if (window.crossOriginIsolated) {
        if (marked) {
          address.searchParams.delete(marker);
          history.replaceState(null, '', address.href);
        }
        // Kept for the next visit once the game is up, so that its files
        // are not downloaded twice now.
        if (!navigator.serviceWorker || !navigator.serviceWorker.controller) {
          window.addEventListener('load', () => setTimeout(() => registerWorker().catch((error) => {
            console.warn('zentrovik:', error.message);
          }), 3000), { once: true });
        }
        return;
      }
      if (marked || navigator.serviceWorker?.controller) {
        if (marked) {
          address.searchParams.delete(marker);
          history.replaceState(null, '', address.href);
        }
        throw new NotIsolated('not isolated under the service worker');
      }
      const registration = await registerWorker();
      await controlled(registration);
      address.searchParams.set(marker, '');
      window.location.replace(address.href);
      await new Promise(() => {});
    },
  };
})();
