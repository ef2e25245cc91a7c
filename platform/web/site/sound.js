// The game's speaker on the page, in one of two ways.
//  - The game with threads writes its samples into a ring in the program's
//    shared memory, and speaker.js plays them on the browser's audio
//    thread, so that nothing the main thread does can break a word.
//  - The game without threads (for browsers that give a page no shared
//    memory) hands each clip over whole; it plays as an audio buffer,
//    started at a time on the audio clock, which the main thread cannot
//    break either.
// The page has one audio context for its life, at the rate of the game's
// clips, which is only resumed and suspended.
//
// Browsers let a page sound only after a gesture: the first tap or key
// starts the context once. After that it runs while the game speaks, and
// while a lesson is on the screen, where a tap on a jar must be heard at
// once: a suspended context takes a fifth of a second to start again. In
// the menu and in a hidden tab it sleeps, so that a tablet's sound
// hardware can too.
'use strict';

(() => {
  const hasAudio = () => !!(window.AudioContext || window.webkitAudioContext);
  const hasWorklet = () => typeof AudioWorkletNode === 'function';
  let audio = null;
  let speakerLoaded = null;
  let speakerFailed = false;
  let speakerNode = null;
  let speakerWanted = false; // the game with threads is the one running
  let unlocked = false;    // a gesture has let the context start
  let speaking = false;    // the game's output is open
  let clipsSounding = 0;   // clips handed over whole, not yet ended
  let lessonShown = false;

  // Runs the context or lets it sleep, as the page's state asks.
  function settle() {
    if (audio === null) return;
    const ready = unlocked && lessonShown && document.visibilityState === 'visible';
    if (speaking || clipsSounding > 0 || ready) {
      audio.resume().catch(() => {});
    } else {
      audio.suspend().catch(() => {});
    }
  }

  function audioContext() {
    if (audio === null) {
      if (!hasAudio()) return undefined;
      const Context = window.AudioContext || window.webkitAudioContext;
      try {
        audio = new Context({ sampleRate: 22050 });
      } catch (error) {
        audio = new Context();
      }
      // Where the browser lets it start by itself, it would run (and keep
      // a core awake) before the game has anything to say.
      settle();
      if (speakerWanted) loadSpeaker();
    }
    return audio;
  }

  // The worklet of the game with threads, loaded with the context so that
  // it is there for the first word.
  function loadSpeaker() {
    if (speakerLoaded !== null || audio === null) return;
    speakerLoaded = audio.audioWorklet.addModule('speaker.js').catch((error) => {
      console.warn('zentrovik: no speaker:', error);
      speakerFailed = true;
    });
  }

  const gestures = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
  function unlockSound() {
    const context = audioContext();
    if (context === undefined) return;
    context.resume().then(() => {
      for (const type of gestures) window.removeEventListener(type, unlockSound, true);
      unlocked = true;
      settle();
    }, () => {});
  }
  for (const type of gestures) window.addEventListener(type, unlockSound, true);
  document.addEventListener('visibilitychange', settle);

  // The program's side (platform/web/AudioOutput.cpp).
  const speaker = {
    usable: () => !speakerFailed && hasAudio() && hasWorklet(),
    open(memory, taken, written, samples, capacity, rate) {
      if (speakerFailed) return false;
      speaking = true;
      const context = audioContext();
      if (context === undefined) {
        speaking = false;
        return false;
      }
      loadSpeaker();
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
      settle();
      return true;
    },
    close() {
      speaking = false;
      settle();
    },
  };

  // The program's side without threads (platform/web/single/SoundChannel.cpp).
  // Each clip's audio buffer is made at its first play and kept; they all
  // go to the speakers through one node.
  const buffers = new Map();
  const sources = new Map();
  let output = null;
  let handles = 0;
  const clips = {
    usable: hasAudio,
    now() {
      const context = audioContext();
      return context === undefined ? -1 : context.currentTime;
    },
    // The clock's frames per second, or 0 when the page has no audio.
    rate() {
      const context = audioContext();
      return context === undefined ? 0 : context.sampleRate;
    },
    // Plays clip `id` (its samples, 16 bits at `rate`, from `samples()`)
    // from `when` on the audio clock; a handle for stop, or 0.
    play(id, samples, rate, when) {
      const context = audioContext();
      if (context === undefined) return 0;
      try {
        let buffer = buffers.get(id);
        if (buffer === undefined) {
          const pcm = samples();
          buffer = context.createBuffer(1, pcm.length, rate);
          const data = buffer.getChannelData(0);
          for (let i = 0; i < pcm.length; i++) data[i] = pcm[i] / 32768;
          buffers.set(id, buffer);
        }
        if (output === null) {
          output = context.createGain();
          output.connect(context.destination);
        }
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(output);
        const handle = ++handles;
        sources.set(handle, source);
        clipsSounding++;
        source.onended = () => {
          sources.delete(handle);
          source.disconnect();
          clipsSounding--;
          settle();
        };
        source.start(when);
        settle();
        return handle;
      } catch (error) {
        console.warn('zentrovik: a clip did not play:', error);
        return 0;
      }
    },
    // Stops a clip at `when` on the audio clock, or at once.
    stop(handle, when) {
      const source = sources.get(handle);
      if (source !== undefined) source.stop(when > 0 ? when : 0);
    },
  };

  Zentrovik.sound = {
    speaker,
    clips,
    // The game with threads is starting: it speaks through the worklet.
    wantSpeaker() {
      speakerWanted = true;
      loadSpeaker();
    },
    // Whether a lesson, whose taps are answered by sound, is on the screen.
    lessonShown(shown) {
      lessonShown = shown;
      settle();
    },
  };
})();
