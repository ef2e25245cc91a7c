// Starts the game on the page: checks that this browser can run it at all,
// chooses the game with threads where the page can share memory and the
// one without elsewhere (or the one the service worker keeps, isolation.js),
// downloads it (download.js) and starts it with the page's sound
// (sound.js), then follows its windows on the screen (screen.js). Anything
// on the way that stops the game ends on the failure screen (failure.js).
'use strict';

(() => {
  const { DownloadError } = Zentrovik.download;

  // The same game built twice. Threads share the memory, which a browser
  // allows only on an isolated page, and not every browser even then
  // (WebKit's Linux ports, web views inside apps, old iPads).
  const builds = {
    threads: { name: 'threads', script: 'zentrovik.js', program: 'zentrovik.wasm', files: ['zentrovik.worker.js'] },
    single: { name: 'single', script: 'zentrovik-single.js', program: 'zentrovik-single.wasm', files: [] },
  };

  function canShareMemory() {
    if (!window.crossOriginIsolated || typeof SharedArrayBuffer !== 'function') return false;
    try {
      const memory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
      return memory.buffer instanceof SharedArrayBuffer;
    } catch (error) {
      return false;
    }
  }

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
  // worker keeps the game's files for the next visit, out of the way of
  // this one.
  function handOverLateFiles(keepFiles) {
    Promise.all([handOverVoice(), handOverPictures()]).then(() => Zentrovik.isolation.keep(keepFiles));
  }
  // How many clips were due while still on their way, and were skipped.
  Zentrovik.clipsMissed = () => (running ? Module['_ZentrovikLateResourcesMissed']() : 0);

  // The lesson's window; the menu's is 300x360 and the game's splash 302x73.
  const isLesson = (width, height) => width === 800 && height === 600;
  const isSplash = (width, height) => width === 302 && height === 73;

  let firstScene = true;
  function startGame(build, next) {
    const keepFiles = [...new Set([build, next].flatMap((b) => [b.script, b.program, ...b.files]))];
    performance.mark(`zentrovik-build-${build.name}`);
    if (build === builds.threads) Zentrovik.sound.wantSpeaker();
    const program = Zentrovik.download.fetchProgram(build.program);
    window.Module = {
      canvas: Zentrovik.screen.canvas,
      speaker: Zentrovik.sound.speaker,
      clips: Zentrovik.sound.clips,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        Zentrovik.download.instantiateProgram(build.program, program, imports, () => handOverLateFiles(keepFiles))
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
    Zentrovik.download.runScript(build.script).catch(failWith);
    for (const file of build.files) Zentrovik.download.check(file).catch(failWith);
  }

  async function begin() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      Zentrovik.fail('no-webassembly');
      return;
    }
    // The build this page can take; where it is the one with threads and
    // the service worker keeps only the other (kept on a visit that was not
    // isolated), the kept one starts at once, and this one is kept for the
    // next visit.
    const wanted = canShareMemory() ? builds.threads : builds.single;
    let build = wanted;
    if (wanted === builds.threads && !(await Zentrovik.isolation.kept(wanted.program)) &&
        (await Zentrovik.isolation.kept(builds.single.program))) {
      build = builds.single;
    }
    if (build !== builds.threads) console.info(`zentrovik: the game without threads${window.crossOriginIsolated ? '' : ': the page is not isolated'}`);
    startGame(build, wanted);
  }
  begin().catch(failWith);
})();
