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

  // Addresses of everything the page itself asked for.
  test.requested = () => performance.getEntriesByType('resource').map((entry) => entry.name);

  // Whatever the page connects to its speakers goes to them through a
  // recorder on the audio thread, which hands over blocks of 16-bit samples
  // with the page's time at which each block's first sample is heard.
  // Nothing reaches the speakers before the recorder is ready, so nothing
  // heard is missing from the recording.
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(target instanceof AudioDestinationNode)) return connect.call(this, target, ...rest);
    const context = this.context;
    if (!context.zentrovikRecorder) {
      context.zentrovikRecorder = context.audioWorklet.addModule('zentrovik-test/recorder.js').then(() => {
        const recorder = new AudioWorkletNode(context, 'zentrovik-recorder',
          { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1, channelCountMode: 'explicit' });
        recorder.port.onmessage = (event) => {
          test.blocks.push({ samples: event.data.samples, heardAt: heardAt(context, event.data.frame) });
        };
        connect.call(recorder, context.destination);
        return recorder;
      });
    }
    context.zentrovikRecorder.then((recorder) => connect.call(this, recorder));
    return target;
  };
  function heardAt(context, frame) {
    if (typeof context.getOutputTimestamp === 'function') {
      const stamp = context.getOutputTimestamp();
      if (stamp.performanceTime) return stamp.performanceTime + 1000 * (frame / context.sampleRate - stamp.contextTime);
    }
    const latency = (context.outputLatency || 0) + (context.baseLatency || 0);
    return performance.now() + 1000 * (frame / context.sampleRate - context.currentTime + latency);
  }

  // The blocks recorded since the last call, as base64 for the driver.
  test.drain = () => {
    const blocks = test.blocks;
    test.blocks = [];
    return blocks.map(({ samples, heardAt: at }) => {
      const bytes = new Uint8Array(samples.buffer);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { b64: btoa(text), heardAt: at };
    });
  };
})();
