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

  // The menu's picture: the program leaves it out
  // (platform/web/late-pictures.list) and takes the browser's copy of the
  // one the page shows. It is handed over before the program loads its
  // pictures where it is in by then, as it is on all but the slowest links;
  // else as it comes, as a late picture is. A picture that does not come is
  // asked for twice more, two seconds apart; without it the game's menu
  // shows only its lit row.
  const menuPicture = document.getElementById('menu-picture');
  let menuRecord = null;
  let menuHanded = false;
  let programUp = false;  // its memory and functions may be used
  function pictureRecord(name, bytes) {
    const record = new Uint8Array(1 + name.length + 1 + 4 + bytes.byteLength);
    for (let i = 0; i < name.length; i++) record[1 + i] = name.charCodeAt(i);
    record[0] = name.length;
    record[1 + name.length] = 2;  // a picture
    new DataView(record.buffer).setUint32(2 + name.length, bytes.byteLength, true);
    record.set(new Uint8Array(bytes), 6 + name.length);
    return record;
  }
  function handOverMenuPicture() {
    if (menuHanded || menuRecord === null || !programUp) return;
    menuHanded = true;
    handOverPicture(menuRecord);
  }
  function fetchMenuPicture(attempt = 1) {
    // The copy the picture on the page came as, whatever a host that sends
    // no validators lets the browser say of its age.
    fetch(menuPicture.getAttribute('src'), { cache: attempt === 1 ? 'force-cache' : 'default' })
      .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(`HTTP ${response.status}`))))
      .then((bytes) => {
        menuRecord = pictureRecord(menuPicture.dataset.resource, bytes);
        handOverMenuPicture();
      })
      .catch((error) => {
        console.warn('zentrovik: no menu picture:', error.message);
        if (attempt < 3) setTimeout(() => fetchMenuPicture(attempt + 1), 2000);
      });
  }

  // Once the speech and the pictures are all in (or given up), the service
  // worker is installed and keeps the site's files for the next visit, out
  // of the way of this one.
  function keepFiles() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js')
      .catch((error) => console.warn('zentrovik: no service worker:', error.message));
  }
  // They are asked for once the first window is up and the menu's picture
  // on the screen: nothing the menu waits for shares the link with them.
  function handOverLateFiles() {
    Promise.all([handOverVoice(), handOverPictures()]).then(keepFiles);
  }
  firstSceneUp.then(() => Zentrovik.screen.menuPicturePainted).then(handOverLateFiles);
  // How many clips were due while still on their way, and were skipped.
  Zentrovik.clipsMissed = () => (running ? Module['_ZentrovikLateResourcesMissed']() : 0);

  // The game's windows, by the names it gives them.
  const SPLASH = 'Fsplash';
  const MENU = 'Fmain';
  const LESSON = 'F1fig';

  let firstScene = true;
  function startGame() {
    const program = Zentrovik.download.fetchProgram(PROGRAM);
    fetchMenuPicture();
    window.Module = {
      canvas: Zentrovik.screen.canvas,
      clips: Zentrovik.sound.clips,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        Zentrovik.download.instantiateProgram(PROGRAM, program, imports)
          .then((result) => receiveInstance(result.instance, result.module))
          .catch(failWith);
        return {};
      },
      onRuntimeInitialized: () => {
        performance.mark('zentrovik-started');
        programUp = true;
        handOverMenuPicture();
        programStarted();
      },
      onAbort: (what) => Zentrovik.fail('crashed', String(what)),
      // The game's windows: the canvas takes the size of the one shown. The
      // game's splash is passed over where the menu's picture is up: the
      // menu comes a moment later, as that picture.
      onCanvasShown(width, height, name) {
        performance.mark(`zentrovik-scene-${width}x${height}`);
        if (firstScene) {
          firstScene = false;
          Zentrovik.watchdog.stop();
        }
        if (name === SPLASH && Zentrovik.screen.menuPictureShown()) return;
        if (name !== SPLASH) sceneUp();
        Zentrovik.screen.sceneShown(width, height, { lesson: name === LESSON, menu: name === MENU });
        Zentrovik.sound.lessonShown(name === LESSON);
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
