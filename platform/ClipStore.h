// The clips of the sound channel, each converted to the channel's format
// once: those given at start as their bytes come, beside the rest of
// start-up, and any other when it is first played. Shared by every
// target's sound channel, which guards it: the desktop's with its lock
// (`guard` below, let go while a clip is converted or waited for), the
// page's by having one thread (no guard).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Resources.h"
#include "platform/WaveClip.h"

namespace platform {

// A player gives its clip up this long after the clip should have ended:
// a device or a page that has stopped playing keeps no phrase waiting for
// ever.
inline constexpr std::chrono::seconds kClipStalled{2};

struct TClip {
  int id = 0;  // its own number, under which the page keeps its audio buffer
  TClipSamples samples;
};

// What preparing the clips given at start asks of its channel.
struct TClipPreparation {
  // After each clip converted, without the guard (the page goes on with
  // its other work here).
  std::function<void()> afterClip;
  // After each round over the clips still to come, with the guard: every
  // one that is here has been prepared.
  std::function<void()> afterRound;
  // Waits a while for the clips still on their way, without the guard.
  std::function<void()> waitForMore;
};

class TClipStore {
 public:
  using TGuard = std::unique_lock<std::mutex>;
  enum class TStart { Begun, Prepare, NothingToPrepare };

  // Keeps the clips given at the channel's start; only the first call
  // counts.
  void Give(std::vector<TResourceBytes> clips);
  // The clips are wanted now. Prepare once, when clips were given: the
  // channel then runs PrepareGiven beside its other work. NothingToPrepare
  // once, when none were: the store is ready. Begun when it was told before
  // or is closed.
  TStart Begin();
  // Prepares the clips given at start as their bytes come, each once; one
  // whose bytes are lost is passed over. Returns when all have come or the
  // store is closed. `guard`, if any, is not held on entry.
  void PrepareGiven(TGuard* guard, const TClipPreparation& preparation);
  // Converts a WAVE image and keeps it; false when it cannot be read or the
  // store is closed. A clip kept before stays as it is: a device may be
  // playing it. With `guard`, if any, held.
  bool Prepare(TResourceBytes image, TGuard* guard);
  // The clip of `image`: kept before, or prepared now when its bytes are
  // here; nullptr when there is none. A clip still on its way is not waited
  // for, only counted as missed: the phrase goes on without it, as without
  // a missing clip. With `guard`, if any, held.
  const TClip* Find(const std::uint8_t* image, TGuard* guard);

  // Plays may look for their clips: those that are here are prepared.
  void SetReady() { ready_ = true; }
  bool Ready() const { return ready_; }
  // For good: nothing more is prepared. The clips are kept until Clear, as
  // a device may still be playing one.
  void Close() { closed_ = true; }
  void Clear() { clips_.clear(); }

 private:
  bool given_ = false;
  std::vector<TResourceBytes> givenClips_;  // until PrepareGiven takes them
  bool begun_ = false;
  bool ready_ = false;
  bool closed_ = false;
  std::map<const std::uint8_t*, TClip> clips_;
  int ids_ = 0;
};

}  // namespace platform
