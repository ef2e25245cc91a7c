// The sound channel of the page. Each clip is handed to
// the browser whole, as an audio buffer that its audio thread plays from
// start to end, so a busy moment of the page's one thread may hold back a
// word but never break one. A play puts its clip on the page's audio clock
// and lets its worker wait (Tasks.h) until the clip is nearly over; the
// next word of the phrase is then put on the clock straight behind it.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/ClipStore.h"
#include "platform/Resources.h"
#include "platform/SoundChannel.h"
#include "platform/Threads.h"
#include "platform/WaveClip.h"
#include "platform/web/Tasks.h"

namespace platform {
namespace {

// A player is let go this long before its clip ends, and its phrase's next
// word is set to start where the clip ends: a page busy for less than this
// leaves no gap between words. Like the desktop channel's one buffer, but
// longer, as the page's thread does everything else too.
constexpr double kReleaseAheadSeconds = 0.1;
// The frames of the audio thread's step (see PlaySoundMemory).
constexpr double kRenderQuantumFrames = 128;
// A clip that follows no other may begin this many quanta after the time it
// was started for (see PlaySoundMemory).
constexpr double kLateQuanta = 2;
// How far before its frame a clip's start is put (see PlaySoundMemory).
constexpr double kFrameEarly = 1e-6;
// A clip the page's audio clock does not play (the browser keeps its audio
// stopped) is given up this long after it should have ended.
constexpr double kStalledMs = std::chrono::duration<double, std::milli>(kClipStalled).count();
constexpr double kUntilWoken = std::numeric_limits<double>::infinity();
// While the clips' bytes are on their way, the preparer looks for them
// this often.
constexpr double kLookForClipsMs = 200;

// A clip on the page's audio clock.
struct Sounding {
  int source = 0;  // the page's handle for it; 0: none
  double endsAt = 0;
};

struct Channel {
  // Ready as soon as the preparer has begun: a clip it has not come to yet
  // is converted when it is wanted, if its bytes are here.
  TClipStore clips;
  bool closed = false;
  std::uint64_t requests = 0;
  // The clip whose player waits for it, and the rest of one whose player
  // has been let go, which the next clip follows.
  std::uint64_t playingRequest = 0;
  Sounding playing;
  Sounding rest;
};

Channel& TheChannel() {
  static Channel* channel = new Channel;
  return *channel;
}

// The page's side (sound.js). Whether it can sound at all:
EM_JS(int, PageCanPlayClips, (), { return Module['clips'] && Module['clips'].usable() ? 1 : 0; });
// The page's audio clock in seconds, or -1 when it has no audio.
EM_JS(double, PageAudioNow, (), { return Module['clips'] ? Module['clips'].now() : -1; });
// Its frames per second, or 0.
EM_JS(double, PageAudioRate, (), { return Module['clips'] ? Module['clips'].rate() : 0; });
// The seconds of one callback of its audio thread, or 0 where the browser
// does not tell.
EM_JS(double, PageAudioBaseLatency, (),
      { return Module['clips'] ? Module['clips'].baseLatency() : 0; });
// Plays `count` samples at kChannelRate from `when` on the audio clock; a
// handle for the playing clip, or 0.
EM_JS(int, PagePlayClip, (int id, const std::int16_t* samples, int count, int rate, double when), {
  if (!Module['clips']) return 0;
  return Module['clips'].play(
      id, function() { return HEAP16.subarray(samples >> 1, (samples >> 1) + count); }, rate, when);
});
EM_JS(void, PageStopClip, (int source, double when), {
  if (Module['clips']) Module['clips'].stop(source, when);
});

// Stops a clip at `when` on the audio clock (0: at once).
void Stop(Sounding& sounding, double when = 0) {
  if (sounding.source != 0) PageStopClip(sounding.source, when);
  sounding = {};
}

// Forgets every clip on the clock; their players return.
void StopAll(Channel& channel) {
  Stop(channel.playing);
  Stop(channel.rest);
  channel.playingRequest = 0;
  WakeTasks();
}

// Converts the clips given at start as their bytes come, one at a time
// between the page's other work. On a busy page that takes a while, and a
// lesson's first word does not wait for it: a clip played first is
// converted by its player, and one that has not come is skipped.
void PrepareClips(void*) {
  Channel& channel = TheChannel();
  channel.clips.SetReady();
  WakeTasks();
  channel.clips.PrepareGiven(nullptr,
                             {.afterClip = [] { WaitInTask(0); },
                              .waitForMore = [] { WaitInTask(PageNow() + kLookForClipsMs); }});
}

void BeginPreparing(Channel& channel) {
  const TClipStore::TStart start = channel.clips.Begin();
  if (start == TClipStore::TStart::Prepare && CreateThread(PrepareClips, nullptr)) return;
  if (start != TClipStore::TStart::Begun) {
    channel.clips.SetReady();
    WakeTasks();
  }
}

}  // namespace

void StartSoundChannel(std::vector<TResourceBytes> clips) {
  TheChannel().clips.Give(std::move(clips));
}

void BeginSoundPreparation() {
  BeginPreparing(TheChannel());
}

bool PrepareSound(TResourceBytes image) {
  return TheChannel().clips.Prepare(image, nullptr);
}

void PlaySoundMemory(const std::uint8_t* image) {
  Channel& channel = TheChannel();
  if (image == nullptr) return;
  BeginPreparing(channel);  // a clip is wanted now
  while (!channel.clips.Ready() && !channel.closed && InTask()) WaitInTask(kUntilWoken);
  if (channel.closed || !channel.clips.Ready()) return;
  const TClip* found = channel.clips.Find(image, nullptr);
  if (found == nullptr) return;
  if (PageCanPlayClips() == 0) return;
  // A clip that follows no other starts a render quantum (128 frames) after
  // the audio clock as the page reads it: the audio thread takes a new clip
  // into its graph at the start of a quantum, and WebKit was seen to take it
  // a quantum late (in 8 of 40 starts at the clock itself). The clip it
  // replaces stops there. Where the browser tells its base latency
  // (Chromium, WebKit), the page reads the audio thread's own clock. Where it
  // does not (Firefox), it reads a copy that the browser brings up to date
  // between the page's tasks: read in a tap's task, that was now and then a
  // callback behind (17 to 23 ms, in 7 of 40 starts from a tap whose task
  // took 5 ms), the clip began that much after its counted start and the
  // next word ran into it. There a clip is started from a task of its own,
  // once the copy has caught up (none behind in 120 starts).
  if (PageAudioBaseLatency() <= 0 && InTask()) {
    WaitForPageTask();
    if (channel.closed) return;
  }
  const double now = PageAudioNow();
  if (now < 0) return;

  // A newer request stops the clip whose player still waits for it; a
  // clip whose player has gone on keeps its rest, and this one follows it:
  // most likely it is the next word of the same phrase.
  const bool follows = channel.rest.source != 0 && channel.rest.endsAt > now;
  // On the clock's own frames: a clip started between two of them is heard
  // interpolated, not sample for sample. The time given is a millionth of
  // a frame early, so that however a browser rounds it, it rounds every
  // clip's start the same way; a start a rounding error past its frame was
  // seen to begin a frame late, and the next clip over its last sample.
  const double rate = PageAudioRate();
  const double quantum = rate > 0 ? kRenderQuantumFrames / rate : 0;
  const double start = follows ? channel.rest.endsAt : now + quantum;
  const double when = rate > 0 ? (std::round(start * rate) - kFrameEarly) / rate : start;
  // Chromium on a busy machine, its callback a quantum long, began such a
  // clip up to 10 ms after its time now and then, and the next word ran
  // into it. It is counted as ending as late as that: its next word follows
  // it with at most two quanta (12 ms) of silence, which a child does not
  // hear as a break, and never runs into it.
  const double counted = follows ? when : when + kLateQuanta * quantum;
  Stop(channel.playing, when);
  const TClip& clip = *found;
  const int source = PagePlayClip(clip.id, clip.samples.data(),
                                  static_cast<int>(clip.samples.size()), kChannelRate, when);
  const std::uint64_t mine = ++channel.requests;
  channel.playingRequest = source != 0 ? mine : 0;
  const double seconds = static_cast<double>(clip.samples.size()) / kChannelRate;
  channel.playing = {source, counted + seconds};
  WakeTasks();  // the player of a stopped clip returns
  if (source == 0) return;

  const double givenUpAt = PageNow() + (when - now + seconds) * 1000 + kStalledMs;
  while (InTask()) {
    if (channel.closed || channel.playingRequest != mine) return;
    const double left = channel.playing.endsAt - PageAudioNow();
    if (left <= kReleaseAheadSeconds) {
      channel.rest = channel.playing;
      channel.playing = {};
      channel.playingRequest = 0;
      return;
    }
    if (PageNow() >= givenUpAt) {
      StopAll(channel);
      return;
    }
    WaitInTask(std::min(givenUpAt, PageNow() + (left - kReleaseAheadSeconds) * 1000));
  }
}

void SoundDeviceRemoved(std::uint32_t) {
  // The page's audio outlives its devices: the browser moves it to the next one.
}

void CloseSoundChannel() {
  Channel& channel = TheChannel();
  if (channel.closed) return;
  channel.closed = true;
  channel.clips.Close();
  StopAll(channel);
  channel.clips.Clear();
}

}  // namespace platform
