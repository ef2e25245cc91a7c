// Starts the game on the page: checks that this browser can run it at all,
// makes the page isolated (isolation.js), downloads the program
// (download.js) and starts it with the page's speaker (sound.js), then
// follows its windows on the screen (screen.js). Anything on the way that
// stops the game ends on the failure screen (failure.js).
'use strict';

(() => {
  const { DownloadError } = Zentrovik.download;
  const { NotIsolated } = Zentrovik.isolation;

  // What this browser lacks to run the game at all, as a failure cause.
  function missingFeature() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return 'no-webassembly';
    if (typeof SharedArrayBuffer !== 'function') return 'no-shared-memory';
    try {
      const memory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
      if (!(memory.buffer instanceof SharedArrayBuffer)) return 'no-shared-memory';
    } catch (error) {
      return 'no-shared-memory';
    }
    return null;
  }

  function failWith(error) {
    if (error instanceof DownloadError) {
      Zentrovik.fail('download', error.message);
    } else if (error instanceof NotIsolated) {
      Zentrovik.fail('not-isolated', error.message);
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
      new Uint8Array(Module['wasmMemory'].buffer, at, bytes.length).set(bytes);
      arrived(at, bytes.length);
    });
  }

  // The lesson's window; the menu's is 300x360 and the game's splash 302x73.
  const isLesson = (width, height) => width === 800 && height === 600;

  let firstScene = true;
  function startGame() {
    window.Module = {
      canvas: Zentrovik.screen.canvas,
      speaker: Zentrovik.sound.speaker,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        Zentrovik.download.instantiateProgram('zentrovik.wasm', imports, handOverVoice)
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
    Zentrovik.download.runScript('zentrovik.js').catch(failWith);
    Zentrovik.download.check('zentrovik.worker.js').catch(failWith);
  }

  async function begin() {
    const missing = missingFeature();
    // Without isolation there is no shared memory to be had yet.
    if (missing === 'no-webassembly' || (missing && window.crossOriginIsolated)) {
      Zentrovik.fail(missing);
      return;
    }
    // A first visit to a host that sends no isolation headers installs the
    // service worker, which keeps every file first: give it time.
    Zentrovik.watchdog.wait(90000);
    await Zentrovik.isolation.ensure();
    startGame();
  }
  begin().catch(failWith);
})();
