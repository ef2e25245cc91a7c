// What the page shows around the game: the splash with its progress bar,
// the canvas fitted to the screen with the scene's proportions, and the
// start screen that stands in for the program once it has ended.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const ended = document.getElementById('ended');

  function fitCanvas() {
    const width = canvas.width;
    const height = canvas.height;
    if (width <= 1 || height <= 1) return;
    const scale = Math.min(window.innerWidth / width, window.innerHeight / height);
    canvas.style.width = `${Math.max(1, Math.floor(width * scale))}px`;
    canvas.style.height = `${Math.max(1, Math.floor(height * scale))}px`;
  }
  function fitSplash() {
    const splash = loading.firstElementChild;
    const scale = Math.max(1, Math.floor(Math.min(window.innerWidth / 304, window.innerHeight / 77) * 0.6));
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

  Zentrovik.screen = {
    canvas,
    // The share of the program downloaded, from 0 to 1.
    progress(fraction) {
      progress.style.width = `${Math.min(100, 100 * fraction)}%`;
    },
    // The game's window of that size has taken the canvas. The lesson asks
    // a phone held upright to be turned (zentrovik.css).
    sceneShown(width, height, lesson) {
      loading.hidden = true;
      ended.hidden = true;
      canvas.hidden = false;
      document.documentElement.classList.toggle('lesson', lesson);
      fitCanvas();
      canvas.focus({ preventScroll: true });
    },
    gameEnded() {
      canvas.hidden = true;
      document.documentElement.classList.remove('lesson');
      ended.hidden = false;
    },
  };
})();
