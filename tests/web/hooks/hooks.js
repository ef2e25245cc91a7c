// The browser tests' probes, loaded before the page's own scripts when the
// test server is asked for them (tools/web-serve.py --test-hooks): what the
// page does that it should not (errors, policy violations, requests to
// other hosts), when the player tapped, and every sample the page sends to
// its speakers. The same file serves every engine, whatever its driver can
// inject; the tests read it all through window.zentrovikTest.
'use strict';

(() => {
  const test = {
    violations: [],
    errors: [],
    taps: [],
    blocks: [],
    contexts: [],
  };
  window.zentrovikTest = test;
  const describe = (value) => {
    if (!(value instanceof Event)) return String(value);
    const from = value.target && (value.target.src || value.target.url || value.target.constructor.name);
    return `${value.type} event from ${from}${value.message ? `: ${value.message}` : ''}`;
  };
  document.addEventListener('securitypolicyviolation', (event) => {
    test.violations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
  window.addEventListener('error', (event) => {
    const element = event.target && event.target !== window ? event.target : null;
    test.errors.push(element ? `could not load ${element.src || element.href}` : describe(event.error || event.message));
  }, true);
  window.addEventListener('unhandledrejection', (event) => test.errors.push(`unhandled: ${describe(event.reason)}`));
  const consoleError = console.error;
  console.error = (...args) => {
    test.errors.push(args.map(describe).join(' '));
    consoleError.apply(console, args);
  };
  // A tap arrives as a touch pointer where the driver can touch, and as the
  // mouse where it cannot; either way its pointerdown comes first.
  window.addEventListener('pointerdown', () => test.taps.push({ time: performance.now() }), true);

  // Each clip the page starts: when it asked (the page's time), for when on
  // the audio clock, and the clock then, with the latencies the context
  // tells; for the figures of where a tap's time goes.
  test.starts = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
    const context = this.context;
    test.starts.push({
      time: performance.now(), when, clock: context.currentTime,
      baseLatency: context.baseLatency ?? null, outputLatency: context.outputLatency ?? null,
    });
    return start.call(this, when, ...rest);
  };

  // Addresses of everything the page itself asked for.
  test.requested = () => performance.getEntriesByType('resource').map((entry) => entry.name);

  // A page opened at #no-recorder sends its sound to the speakers as the
  // game does, with nothing of the tests between (a recorder on WebKit's
  // audio thread delays all of its sound by some 60 ms).
  const recording = location.hash !== '#no-recorder';

  // Whatever the page connects to its speakers goes to them through a
  // recorder on the audio thread, which hands over blocks of 16-bit samples
  // with the page's time at which each block's first sample is heard.
  // Nothing reaches the speakers before the recorder is ready, so nothing
  // heard is missing from the recording. The recorder's code is loaded as
  // the page makes its context, so that the first connection waits for
  // nothing more than making the node: in Chromium, a clip started while
  // the recorder's code was still loading (on a busy page, tens of
  // milliseconds) was recorded that much short at its end, though the
  // page had played it whole.
  const recorderCode = new WeakMap();
  const loadRecorder = (context) => {
    if (!recorderCode.has(context)) recorderCode.set(context, context.audioWorklet.addModule('zentrovik-test/recorder.js'));
    return recorderCode.get(context);
  };
  for (const name of recording ? ['AudioContext', 'webkitAudioContext'] : []) {
    const Context = window[name];
    if (typeof Context !== 'function' || !('audioWorklet' in Context.prototype)) continue;
    window[name] = class extends Context {
      constructor(...args) {
        super(...args);
        test.contexts.push(this);
        loadRecorder(this);
      }
    };
  }
  const recorders = new WeakMap();
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!recording || !(target instanceof AudioDestinationNode)) return connect.call(this, target, ...rest);
    const context = this.context;
    if (!recorders.has(context)) {
      recorders.set(context, loadRecorder(context).then(() => {
        const recorder = new AudioWorkletNode(context, 'zentrovik-recorder',
          { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1, channelCountMode: 'explicit' });
        recorder.port.onmessage = ({ data }) => {
          test.blocks.push(outputTimestampHangs
            ? { samples: data.samples, frame: data.frame, heardAt: null, renderedAt: data.renderedAt - performance.timeOrigin }
            : { samples: data.samples, frame: data.frame, heardAt: heardAt(context, data.frame), renderedAt: null });
        };
        connect.call(recorder, context.destination);
        return recorder;
      }));
    }
    recorders.get(context).then((recorder) => connect.call(this, recorder));
    return target;
  };
  // Firefox answers getOutputTimestamp by asking its audio server, from the
  // main thread and holding the lock that its audio callback takes; now and
  // then the two wait for each other, and the tab hangs for good (2 of 14
  // lesson starts here; none in 70 without it). The game never asks, so
  // there the recorder tells the time each block was rendered instead:
  // enough to find the audio's stops, though not when a block was heard.
  const outputTimestampHangs = /\bFirefox\//.test(navigator.userAgent);
  // The page's time at which a frame of the context is heard, from the
  // context's output timestamp; null where there is none to trust.
  // WebKitGTK's run on a clock of their own (twice as fast as the page's,
  // seconds apart), and it tells no output latency to reckon with instead.
  function heardAt(context, frame) {
    if (typeof context.getOutputTimestamp !== 'function') return null;
    const stamp = context.getOutputTimestamp();
    const age = performance.now() - stamp.performanceTime;
    if (!stamp.performanceTime || age < -50 || age > 1000) return null;
    return stamp.performanceTime + 1000 * (frame / context.sampleRate - stamp.contextTime);
  }

  // What the page was doing, for a test's message when it heard nothing.
  test.state = () => ({
    errors: test.errors,
    audio: test.contexts.map((c) => `${c.state} at ${c.currentTime.toFixed(2)} s`),
    sinceLastTapMs: test.taps.length ? Math.round(performance.now() - test.taps.at(-1).time) : null,
    visible: document.visibilityState,
    failed: !document.getElementById('failed').hidden,
  });

  // The blocks recorded since the last call, as base64 for the driver.
  test.drain = () => {
    const blocks = test.blocks;
    test.blocks = [];
    return blocks.map(({ samples, frame, heardAt: at, renderedAt }) => {
      const bytes = new Uint8Array(samples.buffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { b64: btoa(text), frame, heardAt: at, renderedAt };
    });
  };
})();
