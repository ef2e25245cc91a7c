// The game's speaker on the page. The game hands each clip over whole; it
// plays as an audio buffer, started at a time on the audio clock, so that
// nothing the page's main thread does can break a word.
// The page has one audio context for its life, at the rate of the game's
// sound channel (which tools/web.sh puts in the page), which is only
// resumed and suspended.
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
  let audio = null;
  let unlocked = false;    // a gesture has let the context start
  let clipsSounding = 0;   // clips handed over, not yet ended
  let lessonShown = false;
  const LATENCY_HINT_SECONDS = 0.005;
  const channelRate = Number((document.querySelector('meta[name="zentrovik-channel-rate"]') || {}).content) || 0;

  // Runs the context or lets it sleep, as the page's state asks.
  function settle() {
    if (audio === null) return;
    const ready = unlocked && lessonShown && document.visibilityState === 'visible';
    if (clipsSounding > 0 || ready) {
      audio.resume().catch(() => {});
    } else {
      audio.suspend().catch(() => {});
    }
  }

  function audioContext() {
    if (audio === null) {
      if (!hasAudio()) return undefined;
      const Context = window.AudioContext || window.webkitAudioContext;
      // A callback of the audio thread of 5 ms, where the browser lets the
      // page ask: Chromium's own choice, twice that, put 14 ms more between
      // a tap on a jar and its sound (52 against 38 ms, on PulseAudio). The
      // audio thread has little to do: each clip is there whole.
      const options = { latencyHint: LATENCY_HINT_SECONDS };
      if (channelRate > 0) options.sampleRate = channelRate;
      try {
        audio = new Context(options);
      } catch (error) {
        audio = new Context();
      }
      // Where the browser lets it start by itself, it would run (and keep
      // a core awake) before the game has anything to say.
      settle();
    }
    return audio;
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

  // The program's side (platform/web/SoundChannel.cpp).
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
    // The seconds of one callback of the audio thread, or 0 where the
    // browser does not tell.
    baseLatency() {
      const context = audioContext();
      return context === undefined ? 0 : Number(context.baseLatency) || 0;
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
    clips,
    // Whether a lesson, whose taps are answered by sound, is on the screen.
    lessonShown(shown) {
      lessonShown = shown;
      settle();
    },
  };
})();
