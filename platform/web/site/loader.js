// Starts the game on the page: checks that this browser can run it at all,
// makes the page isolated (isolation.js), chooses the game with threads
// where the page can share memory and the one without elsewhere, downloads
// it (download.js) and starts it with the page's sound (sound.js), then
// follows its windows on the screen (screen.js). Anything on the way that
// stops the game ends on the failure screen (failure.js).
'use strict';

(() => {
  const { DownloadError } = Zentrovik.download;
  const { NotIsolated } = Zentrovik.isolation;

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

  // The speech is handed to the program once both are in.
  let programStarted;
  const started = new Promise((resolve) => {
    programStarted = resolve;
  });
  function handOverVoice() {
    Promise.all([Zentrovik.download.fetchVoice(), started]).then(([bytes]) => {
      const arrived = Module['_ZentrovikLateResourcesArrived'];
      const at = bytes === null ? 0 : Module['_malloc'](bytes.length);
      if (at === 0) {
        arrived(0, 0);
        return;
      }
      Module['HEAPU8'].set(bytes, at);
      arrived(at, bytes.length);
    });
  }

  // The lesson's window; the menu's is 300x360 and the game's splash 302x73.
  const isLesson = (width, height) => width === 800 && height === 600;

  let firstScene = true;
  function startGame(build) {
    performance.mark(`zentrovik-build-${build.name}`);
    if (build === builds.threads) Zentrovik.sound.wantSpeaker();
    window.Module = {
      canvas: Zentrovik.screen.canvas,
      speaker: Zentrovik.sound.speaker,
      clips: Zentrovik.sound.clips,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        Zentrovik.download.instantiateProgram(build.program, imports, handOverVoice)
          .then((result) => receiveInstance(result.instance, result.module))
          .catch(failWith);
        return {};
      },
      onRuntimeInitialized: () => {
        performance.mark('zentrovik-started');
        programStarted();
        Zentrovik.isolation.keep([build.script, build.program, ...build.files]);
      },
      onAbort: (what) => Zentrovik.fail('crashed', String(what)),
      // The game's windows: the canvas takes the size of the one shown.
      onCanvasShown(width, height) {
        performance.mark(`zentrovik-scene-${width}x${height}`);
        if (firstScene) {
          firstScene = false;
          Zentrovik.watchdog.stop();
        }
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
    // A first visit to a host that sends no isolation headers installs the
    // service worker, which keeps the game's files first: give it time.
    Zentrovik.watchdog.wait(90000);
    try {
      await Zentrovik.isolation.ensure();
    } catch (error) {
      if (!(error instanceof NotIsolated)) throw error;
      console.info(`zentrovik: the game without threads: ${error.message}`);
    }
    startGame(canShareMemory() ? builds.threads : builds.single);
  }
  begin().catch(failWith);
})();
