// The game's files: the program, compiled by the browser as its bytes
// arrive and counted for the progress bar, the script that runs it, and the
// speech, which comes after the program so that the menu does not wait for
// it. A file that cannot be had is reported as a DownloadError naming it.
'use strict';

(() => {
  class DownloadError extends Error {
    constructor(file, why) {
      super(`${file}: ${why}`);
      this.file = file;
    }
  }

  // While bytes keep coming the start-up is not stuck; a file that stops
  // halfway for this long is.
  const kQuietMs = 30000;

  // A program's size, from the page, for the progress bar.
  function expectedBytes(file) {
    const meta = document.querySelector(`meta[name="${file.replace(/\.wasm$/, '')}-wasm-bytes"]`);
    return meta ? Number(meta.content) || 0 : 0;
  }

  // The program, instantiated with `imports`; `downloaded` is called once
  // the last byte is in.
  async function instantiateProgram(file, imports, downloaded) {
    let response;
    try {
      response = await fetch(file);
    } catch (error) {
      throw new DownloadError(file, error.message);
    }
    if (!response.ok) throw new DownloadError(file, `HTTP ${response.status}`);
    let received = 0;
    const expected = expectedBytes(file);
    const counted = response.body.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        received += chunk.length;
        Zentrovik.watchdog.wait(kQuietMs);
        if (expected > 0) Zentrovik.screen.progress(received / expected);
        controller.enqueue(chunk);
      },
      flush() {
        performance.mark('zentrovik-downloaded');
        downloaded();
      },
    }));
    const program = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
    try {
      if (WebAssembly.instantiateStreaming) return await WebAssembly.instantiateStreaming(program, imports);
      return await WebAssembly.instantiate(await program.arrayBuffer(), imports);
    } catch (error) {
      // A connection lost halfway breaks the stream, and a host or a proxy
      // may answer with a page of its own; a program that does not link is
      // the program's own fault.
      if (error instanceof WebAssembly.LinkError) throw error;
      throw new DownloadError(file, error.message);
    }
  }

  // Fetches a file only to know that it can be had. The threads' script is
  // loaded by the browser for each worker, and a worker that cannot load it
  // tells nobody before the program listens to it.
  async function check(file) {
    let response;
    try {
      response = await fetch(file);
      if (response.ok) await response.arrayBuffer();
    } catch (error) {
      throw new DownloadError(file, error.message);
    }
    if (!response.ok) throw new DownloadError(file, `HTTP ${response.status}`);
  }

  function runScript(file) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = file;
      script.onload = resolve;
      script.onerror = () => reject(new DownloadError(file, 'not loaded'));
      document.body.appendChild(script);
    });
  }

  // The speech's bytes, or null when three tries have failed: without it
  // the game goes on in silence.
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

  Zentrovik.download = { DownloadError, instantiateProgram, runScript, check, fetchVoice, kQuietMs };
})();
