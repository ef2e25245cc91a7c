// Starts the game on the page: checks that this browser can run it at all,
// downloads it (download.js) and starts it with the page's sound
// (sound.js), then follows its windows on the screen (screen.js); once it
// is running, the service worker is installed to keep the site's files.
// Anything on the way that stops the game ends on the failure screen
// (failure.js).
'use strict';

(() => {
  const { DownloadError } = Zentrovik.download;

  const SCRIPT = 'zentrovik.js';
  const PROGRAM = 'zentrovik.wasm';

  function failWith(error) {
    if (error instanceof DownloadError) {
      Zentrovik.fail('download', error.message);
    } else {
      Zentrovik.fail('crashed', String(error));
    }
  }

  // The speech is handed to the program clip by clip, as each comes and
  // the program is up; once it is all in (or given up), the service worker
  // keeps the game's files for the next visit, out of the way of this one.
  let programStarted;
  const started = new Promise((resolve) => {
    programStarted = resolve;
  });
  let running = false;
  // A program that has stopped is given nothing more: it may have stopped
  // holding its allocator's lock, and would wait for it for ever.
  function handOverClip(record) {
    if (Zentrovik.failed()) return;
    const at = Module['_malloc'](record.length);
    if (at === 0) return;  // lost, as a clip that never came
    Module['HEAPU8'].set(record, at);
    Module['_ZentrovikLateResourceArrived'](at, record.length);
  }
  function handOverVoice() {
    const waiting = [];
    started.then(() => {
      running = true;
      waiting.splice(0).forEach(handOverClip);
    });
    return Zentrovik.download.streamVoice((record) => (running ? handOverClip(record) : waiting.push(record)))
      .then(() => started)
      .then(() => {
        if (!Zentrovik.failed()) Module['_ZentrovikLateResourcesEnded']();
        performance.mark('zentrovik-voice-in');
      });
  }

  // The pictures the menu does not show, likewise, but only once the menu
  // (or a lesson) is up: one that is in before the program loads its
  // pictures is decoded then, and the menu would wait for it. Each is
  // decoded as it is handed over, one at a time between the page's other
  // work; a picture not in when a lesson is drawn is drawn once it comes.
  let sceneUp;
  const firstSceneUp = new Promise((resolve) => {
    sceneUp = resolve;
  });
  function handOverPicture(record) {
    if (Zentrovik.failed()) return;
    const at = Module['_malloc'](record.length);
    if (at === 0) return;  // the picture stays transparent, as one that never came
    Module['HEAPU8'].set(record, at);
    Module['_ZentrovikLatePictureArrived'](at, record.length);
  }
  function handOverPictures() {
    const waiting = [];
    let up = false;
    const next = () => {
      if (waiting.length === 0) return;
      handOverPicture(waiting.shift());
      setTimeout(next, 0);
    };
    firstSceneUp.then(() => {
      up = true;
      next();
    });
    return Zentrovik.download.streamRecords('pictures.bin', (record) => {
      waiting.push(record);
      if (up && waiting.length === 1) setTimeout(next, 0);
    }).then(() => firstSceneUp).then(() => performance.mark('zentrovik-pictures-in'));
  }

  // Once the speech and the pictures are all in (or given up), the service
  // worker is installed and keeps the site's files for the next visit, out
  // of the way of this one.
  function keepFiles() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js')
      .catch((error) => console.warn('zentrovik: no service worker:', error.message));
  }
  function handOverLateFiles() {
    Promise.all([handOverVoice(), handOverPictures()]).then(keepFiles);
  }
  // How many clips were due while still on their way, and were skipped.
  Zentrovik.clipsMissed = () => (running ? Module['_ZentrovikLateResourcesMissed']() : 0);

  // The lesson's window; the menu's is 300x360 and the game's splash 302x73.
  const isLesson = (width, height) => width === 800 && height === 600;
  const isSplash = (width, height) => width === 302 && height === 73;

  let firstScene = true;
  function startGame() {
    const program = Zentrovik.download.fetchProgram(PROGRAM);
    window.Module = {
      canvas: Zentrovik.screen.canvas,
      clips: Zentrovik.sound.clips,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        Zentrovik.download.instantiateProgram(PROGRAM, program, imports, handOverLateFiles)
          .then((result) => receiveInstance(result.instance, result.module))
          .catch(failWith);
        return {};
      },
      onRuntimeInitialized: () => {
        performance.mark('zentrovik-started');
        programStarted();
      },
      onAbort: (what) => Zentrovik.fail('crashed', String(what)),
      // The game's windows: the canvas takes the size of the one shown.
      onCanvasShown(width, height) {
        performance.mark(`zentrovik-scene-${width}x${height}`);
        if (firstScene) {
          firstScene = false;
          Zentrovik.watchdog.stop();
        }
        if (!isSplash(width, height)) sceneUp();
        Zentrovik.screen.sceneShown(width, height, isLesson(width, height));
        Zentrovik.sound.lessonShown(isLesson(width, height));
      },
      // The exit row: a start screen stands in for the closed program.
      onGameEnded() {
        performance.mark('zentrovik-ended');
        Zentrovik.screen.gameEnded();
        Zentrovik.sound.lessonShown(false);
      },
    };
    Zentrovik.watchdog.wait(Zentrovik.download.kQuietMs);
    Zentrovik.download.runScript(SCRIPT).catch(failWith);
  }

  function begin() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      Zentrovik.fail('no-webassembly');
      return;
    }
    startGame();
  }
  try {
    begin();
  } catch (error) {
    failWith(error);
  }
})();
