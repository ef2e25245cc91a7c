// Starts the game on the page: makes sure the page may share memory with
// its threads (through the service worker where the server sends no
// isolation headers), loads the program with a progress bar, fits the
// canvas to the screen, and gives the game its speaker, started by the
// first tap.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const ended = document.getElementById('ended');
  const failed = document.getElementById('failed');

  function fail(message) {
    console.error('zentrovik:', message);
    loading.hidden = true;
    canvas.hidden = true;
    ended.hidden = true;
    document.getElementById('failure').textContent =
      'Игра не смогла запуститься в этом браузере. Попробуйте обновить страницу ' +
      'или открыть её в свежей версии Chrome, Firefox, Edge или Safari.';
    failed.hidden = false;
  }

  // --- the canvas fills the screen and keeps the scene's proportions -----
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

  // --- sound: the game's speaker ----------------------------------------
  // The game's sound thread writes its samples into a ring in the program's
  // shared memory, and speaker.js plays them on the browser's audio thread,
  // so that nothing the main thread does can break a word. The page has one
  // audio context for its life, at the rate of the game's clips; the game
  // opens its output for a phrase and closes it after a silence, and the
  // context is then only resumed and suspended.
  //
  // Browsers let a page sound only after a gesture: the first tap or key
  // starts the context once (and suspends it again while the game is
  // silent), after which the game may resume it whenever it speaks.
  const soundSupported = () =>
    typeof AudioWorkletNode === 'function' && !!(window.AudioContext || window.webkitAudioContext);
  let audio = null;
  let speakerLoaded = null;
  let speakerFailed = false;
  let speakerNode = null;
  let speakerOpen = false;
  function audioContext() {
    if (audio === null) {
      if (!soundSupported()) return undefined;
      const Context = window.AudioContext || window.webkitAudioContext;
      try {
        audio = new Context({ sampleRate: 22050 });
      } catch (error) {
        audio = new Context();
      }
      // Where the browser lets it start by itself, it would run (and keep
      // a core awake) before the game has anything to say.
      if (!speakerOpen) audio.suspend().catch(() => {});
      speakerLoaded = audio.audioWorklet.addModule('speaker.js').catch((error) => {
        console.warn('zentrovik: no speaker:', error);
        speakerFailed = true;
      });
    }
    return audio;
  }
  const gestures = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
  function unlockSound() {
    const context = audioContext();
    if (context === undefined) return;
    context.resume().then(() => {
      for (const type of gestures) window.removeEventListener(type, unlockSound, true);
      if (!speakerOpen) context.suspend().catch(() => {});
    }, () => {});
  }
  for (const type of gestures) window.addEventListener(type, unlockSound, true);
  const speaker = {
    usable: () => !speakerFailed && soundSupported(),
    open(memory, taken, written, samples, capacity, rate) {
      if (speakerFailed) return false;
      speakerOpen = true;
      const context = audioContext();
      if (context === undefined) {
        speakerOpen = false;
        return false;
      }
      if (speakerNode === null) {
        speakerLoaded.then(() => {
          if (speakerNode !== null || speakerFailed) return;
          speakerNode = new AudioWorkletNode(context, 'zentrovik-speaker', {
            numberOfInputs: 0,
            numberOfOutputs: 1,
            outputChannelCount: [1],
            processorOptions: { memory, taken, written, samples, capacity, rate },
          });
          speakerNode.connect(context.destination);
        });
      }
      context.resume().catch(() => {});
      return true;
    },
    close() {
      speakerOpen = false;
      if (audio !== null) audio.suspend().catch(() => {});
    },
  };

  // --- the program, with a real progress bar ------------------------------
  // The bar counts the program's bytes as they arrive, and the browser
  // compiles them as they come.
  const expectedBytes = Number(document.querySelector('meta[name="zentrovik-wasm-bytes"]').content) || 0;
  async function instantiateProgram(url, imports) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    let received = 0;
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        received += chunk.length;
        if (expectedBytes > 0) progress.style.width = `${Math.min(100, (100 * received) / expectedBytes)}%`;
        controller.enqueue(chunk);
      },
      flush() {
        performance.mark('zentrovik-downloaded');
        downloadVoice();
      },
    }));
    const program = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
    if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(program, imports);
    return WebAssembly.instantiate(await program.arrayBuffer(), imports);
  }

  // --- the clips, after the program ----------------------------------------
  // The game's speech is a file of its own, fetched once the program is in
  // so that the menu does not wait for it, and handed to the program when
  // both are there. Without it the game goes on in silence.
  let programStarted;
  const started = new Promise((resolve) => {
    programStarted = resolve;
  });
  async function fetchVoice() {
    for (let attempt = 0; attempt < 3; attempt++) {
      try {
        const response = await fetch('voice.bin');
        if (response.ok) return new Uint8Array(await response.arrayBuffer());
      } catch (error) {
        console.warn('zentrovik: voice.bin:', error);
      }
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
    return null;
  }
  function downloadVoice() {
    Promise.all([fetchVoice(), started]).then(([bytes]) => {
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

  function startGame() {
    window.Module = {
      canvas,
      speaker,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        instantiateProgram('zentrovik.wasm', imports)
          .then((result) => receiveInstance(result.instance, result.module))
          .catch((error) => fail(String(error)));
        return {};
      },
      onRuntimeInitialized: () => {
        performance.mark('zentrovik-started');
        programStarted();
      },
      onAbort: (what) => fail(String(what)),
      // The game's windows: the canvas takes the size of the one shown.
      onCanvasShown(width, height) {
        performance.mark(`zentrovik-scene-${width}x${height}`);
        loading.hidden = true;
        ended.hidden = true;
        canvas.hidden = false;
        fitCanvas();
        canvas.focus({ preventScroll: true });
      },
      // The exit row: a start screen stands in for the closed program.
      onGameEnded() {
        performance.mark('zentrovik-ended');
        canvas.hidden = true;
        ended.hidden = false;
      },
    };
    const script = document.createElement('script');
    script.src = 'zentrovik.js';
    script.onerror = () => fail('zentrovik.js could not be loaded');
    document.body.appendChild(script);
  }
  document.getElementById('again').addEventListener('click', () => {
    window.location.reload();
  });

  // --- offline, and memory shared with the game's threads -----------------
  // Threads need a cross-origin isolated page. Where the server does not
  // send the headers for it, the service worker adds them to every answer,
  // and the page is loaded once more under it.
  async function registerWorker() {
    if (!('serviceWorker' in navigator)) return null;
    try {
      return await navigator.serviceWorker.register('sw.js');
    } catch (error) {
      console.warn('zentrovik: no service worker:', error);
      return null;
    }
  }
  async function begin() {
    const marker = '#isolated';
    if (window.crossOriginIsolated) {
      if (window.location.hash === marker) history.replaceState(null, '', window.location.pathname);
      startGame();
      // Kept for the next visit once the game is up, so that its files are
      // not downloaded twice now.
      if (!navigator.serviceWorker || !navigator.serviceWorker.controller) {
        window.addEventListener('load', () => setTimeout(registerWorker, 3000), { once: true });
      }
      return;
    }
    const registration = await registerWorker();
    if (registration === null || window.location.hash === marker) {
      fail('the page is not cross-origin isolated');
      return;
    }
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => {
        navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
      });
    }
    window.location.hash = marker;
    window.location.reload();
  }
  begin().catch((error) => fail(String(error)));
})();
