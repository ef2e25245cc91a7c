// The game's files: the program, compiled by the browser as its bytes
// arrive and counted for the progress bar, the script that runs it, and the
// speech and the pictures the menu does not show, which come after the
// program so that the menu does not wait for them, and are handed over a
// record at a time as they come. A file that cannot be had is reported as a DownloadError naming it.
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

  // Asks for the program; its answer, for instantiateProgram. Asked for
  // before the script that runs it has come and run, so that the two come
  // side by side rather than one after the other. On a first visit the
  // page itself has already asked for both (index.html), and the browser
  // hands this request the answer on its way.
  function fetchProgram(file) {
    const answer = fetch(file);
    answer.catch(() => {});  // reported by instantiateProgram
    return answer;
  }

  // The program asked for by fetchProgram (`answer`), instantiated with
  // `imports`.
  async function instantiateProgram(file, answer, imports) {
    let response;
    try {
      response = await answer;
    } catch (error) {
      throw new DownloadError(file, error.message);
    }
    if (!response.ok) throw new DownloadError(file, `HTTP ${response.status}`);
    let received = 0;
    const expected = expectedBytes(file);
    const counter = new TransformStream({
      transform(chunk, controller) {
        received += chunk.length;
        Zentrovik.watchdog.wait(kQuietMs);
        if (expected > 0) Zentrovik.screen.progress(received / expected);
        controller.enqueue(chunk);
      },
      flush() {
        performance.mark('zentrovik-downloaded');
      },
    });
    // The answer itself is compiled where it says it is a program: the
    // browser then keeps the compiled code beside its copy of the file, for
    // the next visit. Its bytes are counted from a copy of the stream. A
    // host that names it otherwise has it compiled from the counted bytes.
    let program;
    if ((response.headers.get('Content-Type') || '').split(';')[0].trim() === 'application/wasm') {
      program = response;
      response.clone().body.pipeThrough(counter).pipeTo(new WritableStream()).catch(() => {});
    } else {
      program = new Response(response.body.pipeThrough(counter), { headers: { 'Content-Type': 'application/wasm' } });
    }
    try {
      const result = WebAssembly.instantiateStreaming ? await WebAssembly.instantiateStreaming(program, imports)
        : await WebAssembly.instantiate(await program.arrayBuffer(), imports);
      performance.mark('zentrovik-instantiated');
      return result;
    } catch (error) {
      // A connection lost halfway breaks the stream, and a host or a proxy
      // may answer with a page of its own; a program that does not link is
      // the program's own fault.
      if (error instanceof WebAssembly.LinkError) throw error;
      throw new DownloadError(file, error.message);
    }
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

  // The length of the record that `bytes` begin with (tools/web-voice.py:
  // a name, a kind, a 32-bit length, then that many bytes), or 0 while its
  // head is not all in.
  function recordLength(bytes) {
    if (bytes.length < 1) return 0;
    const head = 1 + bytes[0] + 1 + 4;
    if (bytes.length < head) return 0;
    const at = head - 4;
    return head + ((bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24) >>> 0);
  }

  // A file of records (the speech, the late pictures), a record at a
  // time: `arrived` gets each record as soon as its last byte is in, in the
  // file's order. Three tries, each going on after the records the one
  // before brought; resolves true once the file is all in, false when the
  // tries have failed (the game then goes on without the clips or pictures
  // that did not come).
  async function streamRecords(file, arrived) {
    let handed = 0;
    for (let attempt = 0; attempt < 3; attempt++) {
      try {
        const response = await fetch(file);
        if (response.ok) {
          const reader = response.body.getReader();
          let rest = new Uint8Array(0);
          let seen = 0;
          for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            const joined = new Uint8Array(rest.length + value.length);
            joined.set(rest);
            joined.set(value, rest.length);
            rest = joined;
            for (let length = recordLength(rest); length > 0 && length <= rest.length; length = recordLength(rest)) {
              if (seen++ >= handed) {
                arrived(rest.slice(0, length));
                handed++;
              }
              rest = rest.subarray(length);
            }
          }
          if (rest.length === 0) return true;
          console.warn(`zentrovik: ${file} ends halfway through a record`);
        }
      } catch (error) {
        console.warn(`zentrovik: ${file}:`, error);
      }
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
    return false;
  }
  const streamVoice = (arrived) => streamRecords('voice.bin', arrived);

  Zentrovik.download = { DownloadError, fetchProgram, instantiateProgram, runScript, streamRecords, streamVoice, kQuietMs };
})();
