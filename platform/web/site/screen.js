// What the page shows around the game: the splash with its progress bar,
// the menu's picture while the program is on its way, the canvas fitted to
// the screen with the scene's proportions, and the start screen that
// stands in for the program once it has ended.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const early = document.getElementById('early');
  const menuPicture = document.getElementById('menu-picture');
  const earlyProgress = document.getElementById('early-progress');
  const ended = document.getElementById('ended');

  // The largest size of the scene's proportions that fits the screen.
  function fit(element, width, height) {
    if (width <= 1 || height <= 1) return;
    const scale = Math.min(window.innerWidth / width, window.innerHeight / height);
    element.style.width = `${Math.max(1, Math.floor(width * scale))}px`;
    element.style.height = `${Math.max(1, Math.floor(height * scale))}px`;
  }
  const fitCanvas = () => fit(canvas, canvas.width, canvas.height);
  // The menu picture's size, as the page gives it before it is in; it is
  // shown the largest that fits by the page's style alone (zentrovik.css),
  // so that nothing moves when the scripts come.
  const menuSize = { width: Number(menuPicture.getAttribute('width')), height: Number(menuPicture.getAttribute('height')) };
  // The splash is never wider than the menu's picture, which comes over it.
  function fitSplash() {
    const splash = loading.firstElementChild;
    const menuWidth = Math.min(window.innerWidth, (window.innerHeight * menuSize.width) / menuSize.height);
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / 304, window.innerHeight / 77, menuWidth / 304) * 0.6));
    splash.style.transform = `scale(${scale})`;
  }
  window.addEventListener('resize', () => {
    fitCanvas();
    fitSplash();
  });
  fitSplash();
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  document.getElementById('again').addEventListener('click', () => {
    window.location.reload();
  });

  // The game's first window is its menu, which is the menu's picture as it
  // is: the page shows that picture as soon as it is in, where the menu
  // will be, while the program is still on its way. The last tap on it is
  // kept, in the picture's own pixels, and made on the game's menu once it
  // is up, so that it opens what it was made on.
  let sceneUp = false;
  let earlyTap = null;
  const menuPictureDecoded = menuPicture.decode().then(() => {
    if (sceneUp) return;
    loading.hidden = true;
    performance.mark('zentrovik-menu-picture');
  }, () => {});  // the splash stays until the game's own menu
  // Settles once the picture is on the screen, or is not to be: where the
  // browser tells its largest paints, once it has told that of the picture
  // (at most a second after it is decoded), else two frames after.
  const menuPicturePainted = menuPictureDecoded.then(() => new Promise((resolve) => {
    const types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
    if (!types.includes('largest-contentful-paint')) {
      requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
      return;
    }
    const observer = new PerformanceObserver((list) => {
      if (list.getEntries().some((entry) => entry.element === menuPicture)) settled();
    });
    const timer = setTimeout(() => settled(), 1000);
    function settled() {
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    }
    observer.observe({ type: 'largest-contentful-paint', buffered: true });
  }));
  menuPicture.addEventListener('contextmenu', (event) => event.preventDefault());
  menuPicture.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    // The picture is contained in the element, centred.
    const box = menuPicture.getBoundingClientRect();
    const scale = Math.min(box.width / menuSize.width, box.height / menuSize.height);
    if (!(scale > 0)) return;
    const x = (event.clientX - box.left - (box.width - menuSize.width * scale) / 2) / scale;
    const y = (event.clientY - box.top - (box.height - menuSize.height * scale) / 2) / scale;
    if (x < 0 || y < 0 || x >= menuSize.width || y >= menuSize.height) return;
    earlyTap = { x, y };
    early.classList.add('tapped');
  });
  // The kept tap, made on the canvas as a mouse would: over the point, then
  // a press and a release.
  function makeEarlyTap() {
    if (earlyTap === null) return;
    const box = canvas.getBoundingClientRect();
    const clientX = box.left + ((earlyTap.x + 0.5) * box.width) / canvas.width;
    const clientY = box.top + ((earlyTap.y + 0.5) * box.height) / canvas.height;
    earlyTap = null;
    for (const type of ['mousemove', 'mousedown', 'mouseup']) {
      canvas.dispatchEvent(new MouseEvent(type, {
        bubbles: true, cancelable: true, view: window, clientX, clientY, button: 0, buttons: type === 'mousedown' ? 1 : 0,
      }));
    }
  }

  Zentrovik.screen = {
    canvas,
    // The share of the program downloaded, from 0 to 1.
    progress(fraction) {
      const width = `${Math.min(100, 100 * fraction)}%`;
      progress.style.width = width;
      earlyProgress.style.width = width;
    },
    menuPicturePainted,
    // Whether the menu's picture stands where the game's menu will be.
    menuPictureShown: () => !early.hidden && menuPicture.complete && menuPicture.naturalWidth > 0,
    // The game's window of that size has taken the canvas: the menu, or a
    // lesson, which asks a phone held upright to be turned (zentrovik.css).
    sceneShown(width, height, { lesson, menu }) {
      sceneUp = true;
      loading.hidden = true;
      // Under the game's menu, the same picture at the same place stays
      // until another window comes: a browser counts a picture that goes at
      // once as never having been the page's largest.
      if (!menu) early.hidden = true;
      ended.hidden = true;
      canvas.hidden = false;
      document.documentElement.classList.toggle('lesson', lesson);
      fitCanvas();
      canvas.focus({ preventScroll: true });
      if (menu) setTimeout(makeEarlyTap, 0);
    },
    gameEnded() {
      canvas.hidden = true;
      early.hidden = true;
      document.documentElement.classList.remove('lesson');
      ended.hidden = false;
    },
  };
})();
