// The page's sound. SDL's Web Audio output fills its buffers on the page's
// main thread, between the frames of the game and of the browser itself, so
// a busy moment there breaks a word. Here a thread of our own fills a ring
// in the program's shared memory, and an audio worklet (speaker.js, loaded
// by the page) plays from it on the browser's audio thread: neither waits
// for the main thread while a clip plays.
//
// There is one ring, one worklet and one filling thread for the page's
// life; opening an output points the thread at the channel's callback and
// resumes the page's audio, closing it lets the ring run dry and suspends
// the audio, so that a tablet's sound hardware can sleep.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/AudioOutput.h"

namespace platform {
namespace {

// The ring holds this many frames; the thread keeps it filled some buffers
// ahead of the worklet, which takes 128 frames at a time.
constexpr std::uint32_t kRingFrames = 8192;
// At most this much is queued ahead of the worklet (93 ms at 22050 Hz). It
// is topped up a buffer at a time, so the filling thread, a worker of the
// page, may be a buffer late on a busy tablet without a break in a word,
// while a tap is still heard at once.
constexpr std::uint32_t kQueuedFrames = 2048;
// Sound written over queued silence starts this far ahead of the frames the
// worklet has taken (17 ms): it reads 128 frames at a time, and the
// filling thread may be preempted between looking and writing.
constexpr std::uint32_t kWorkletMargin = 384;
// The thread looks at the ring again after this long even when the worklet
// has not told it of its progress (a suspended page tells nothing).
constexpr double kLookAgainMs = 50.0;

// Shared with speaker.js: the frames it has taken and the frames written,
// both counting up for ever and wrapping at 2^32, then the samples.
struct Ring {
  std::atomic<std::uint32_t> taken{0};
  std::atomic<std::uint32_t> written{0};
  std::int16_t samples[kRingFrames] = {};
};
static_assert(sizeof(std::atomic<std::uint32_t>) == 4, "speaker.js reads the counters as 32 bits");
static_assert((kRingFrames & (kRingFrames - 1)) == 0, "speaker.js wraps the ring with a mask");

struct Speaker {
  std::mutex mutex;  // held while `fill` is called
  std::condition_variable changed;
  AudioFill fill = nullptr;
  void* userdata = nullptr;
  int frames = 0;
  AudioOutputId open = 0;    // the output being filled; 0 when closed
  bool playing = false;      // started
  bool stopping = false;     // the thread is to end
  AudioOutputId opened = 0;  // outputs opened so far, for their ids
  std::thread feeder;
  Ring ring;
};

// Never destroyed: the worklet reads the ring for the page's life.
Speaker& TheSpeaker() {
  static Speaker* speaker = new Speaker;
  return *speaker;
}

// The page's side (loader.js), on the main thread, where the page's audio
// lives. Whether this browser can play the page's sound at all:
EM_JS(int, PageCanSound, (), { return Module['speaker'] && Module['speaker'].usable() ? 1 : 0; });

// Starts the worklet on the ring, or resumes the page's audio; 0 when the
// page cannot sound.
EM_JS(int, OpenSpeakerOnPage,
      (const void* taken, const void* written, const void* samples, int capacity, int rate), {
        if (!Module['speaker']) return 0;
        const memory = Module['wasmMemory'].buffer;
        return Module['speaker'].open(memory, taken, written, samples, capacity, rate) ? 1 : 0;
      });

EM_JS(void, CloseSpeakerOnPage, (), {
  if (Module['speaker']) Module['speaker'].close();
});

int OpenSpeaker(int rate) {
  Ring& ring = TheSpeaker().ring;
  return OpenSpeakerOnPage(&ring.taken, &ring.written, ring.samples, kRingFrames, rate);
}

bool HasSound(const std::int16_t* samples, std::uint32_t frames) {
  for (std::uint32_t i = 0; i < frames; ++i) {
    if (samples[i] != 0) return true;
  }
  return false;
}

// Fills the ring ahead of the worklet with what the open output gives.
// Sound that comes after silence does not wait behind the silence already
// queued: it is written over it, from just ahead of the worklet, so that a
// tap is heard at once.
void Feed(Speaker& speaker) {
  Ring& ring = speaker.ring;
  std::int16_t buffer[kQueuedFrames];
  // Where the silence at the end of the ring begins, while it ends in silence.
  std::optional<std::uint32_t> silentFrom;
  std::unique_lock lock(speaker.mutex);
  while (!speaker.stopping) {
    if (!speaker.playing) {
      speaker.changed.wait(lock);
      continue;
    }
    const std::uint32_t taken = ring.taken.load(std::memory_order_acquire);
    std::uint32_t written = ring.written.load(std::memory_order_relaxed);
    const auto frames = static_cast<std::uint32_t>(speaker.frames);
    if (written - taken + frames <= kQueuedFrames) {
      speaker.fill(speaker.userdata, reinterpret_cast<std::uint8_t*>(buffer),
                   static_cast<int>(frames * sizeof(std::int16_t)));
      if (!HasSound(buffer, frames)) {
        if (!silentFrom) silentFrom = written;
      } else if (silentFrom) {
        // Counters wrap: they are compared by their distance from `taken`,
        // which is negative where the worklet has played past the mark.
        const auto silenceAhead = static_cast<std::int32_t>(*silentFrom - taken);
        const std::uint32_t start = silenceAhead >= static_cast<std::int32_t>(kWorkletMargin)
                                        ? *silentFrom
                                        : taken + kWorkletMargin;
        if (start - taken < written - taken) written = start;
        silentFrom.reset();
      }
      for (std::uint32_t i = 0; i < frames; ++i)
        ring.samples[(written + i) % kRingFrames] = buffer[i];
      written += frames;
      ring.written.store(written, std::memory_order_release);
      continue;
    }
    // The worklet wakes us each time it takes a block.
    lock.unlock();
    emscripten_futex_wait(&ring.taken, taken, kLookAgainMs);
    lock.lock();
  }
}

}  // namespace

bool StartAudioSystem() {
  return emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_I, PageCanSound) != 0;
}

void StopAudioSystem() {
  Speaker& speaker = TheSpeaker();
  {
    std::lock_guard lock(speaker.mutex);
    if (!speaker.feeder.joinable()) return;
    speaker.stopping = true;
    speaker.changed.notify_all();
  }
  speaker.feeder.join();
  std::lock_guard lock(speaker.mutex);
  speaker.stopping = false;
}

AudioOutputId OpenAudioOutput(int rate, int frames, AudioFill fill, void* userdata) {
  Speaker& speaker = TheSpeaker();
  if (frames <= 0 || static_cast<std::uint32_t>(frames) > kQueuedFrames / 2) return 0;
  if (emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_II, OpenSpeaker, rate) == 0) return 0;
  std::lock_guard lock(speaker.mutex);
  speaker.fill = fill;
  speaker.userdata = userdata;
  speaker.frames = frames;
  speaker.playing = false;
  speaker.open = ++speaker.opened;
  if (speaker.open == 0) speaker.open = ++speaker.opened;
  if (!speaker.feeder.joinable()) speaker.feeder = std::thread(Feed, std::ref(speaker));
  return speaker.open;
}

void StartAudioOutput(AudioOutputId output) {
  Speaker& speaker = TheSpeaker();
  std::lock_guard lock(speaker.mutex);
  if (output == 0 || output != speaker.open) return;
  speaker.playing = true;
  speaker.changed.notify_all();
}

void CloseAudioOutput(AudioOutputId output) {
  Speaker& speaker = TheSpeaker();
  {
    std::lock_guard lock(speaker.mutex);
    if (output == 0 || output != speaker.open) return;
    speaker.open = 0;
    speaker.playing = false;
    speaker.fill = nullptr;
    speaker.userdata = nullptr;
  }
  emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, CloseSpeakerOnPage);
}

}  // namespace platform
