// The game's speaker on the page. The game's sound thread writes its
// samples into a ring in the program's shared memory, and speaker.js plays
// them on the browser's audio thread, so that nothing the main thread does
// can break a word. The page has one audio context for its life, at the
// rate of the game's clips; the game opens its output for a phrase and
// closes it after a silence, and the context is then only resumed and
// suspended.
//
// Browsers let a page sound only after a gesture: the first tap or key
// starts the context once. After that it runs while the game speaks, and
// while a lesson is on the screen, where a tap on a jar must be heard at
// once: a suspended context takes a fifth of a second to start again. In
// the menu and in a hidden tab it sleeps, so that a tablet's sound
// hardware can too.
'use strict';

(() => {
  const soundSupported = () =>
    typeof AudioWorkletNode === 'function' && !!(window.AudioContext || window.webkitAudioContext);
  let audio = null;
  let speakerLoaded = null;
  let speakerFailed = false;
  let speakerNode = null;
  let unlocked = false;    // a gesture has let the context start
  let speaking = false;    // the game's output is open
  let lessonShown = false;

  // Runs the context or lets it sleep, as the page's state asks.
  function settle() {
    if (audio === null) return;
    const ready = unlocked && lessonShown && document.visibilityState === 'visible';
    if (speaking || ready) {
      audio.resume().catch(() => {});
    } else {
      audio.suspend().catch(() => {});
    }
  }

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
      settle();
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
      unlocked = true;
      settle();
    }, () => {});
  }
  for (const type of gestures) window.addEventListener(type, unlockSound, true);
  document.addEventListener('visibilitychange', settle);

  // The program's side (platform/web/AudioOutput.cpp).
  const speaker = {
    usable: () => !speakerFailed && soundSupported(),
    open(memory, taken, written, samples, capacity, rate) {
      if (speakerFailed) return false;
      speaking = true;
      const context = audioContext();
      if (context === undefined) {
        speaking = false;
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
      settle();
      return true;
    },
    close() {
      speaking = false;
      settle();
    },
  };

  Zentrovik.sound = {
    speaker,
    // Whether a lesson, whose taps are answered by sound, is on the screen.
    lessonShown(shown) {
      lessonShown = shown;
      settle();
    },
  };
})();
