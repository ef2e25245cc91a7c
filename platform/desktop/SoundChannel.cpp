#include "platform/SoundChannel.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/ClipStore.h"
#include "platform/WaveClip.h"
#include "platform/desktop/AudioOutput.h"

namespace platform {
namespace {

// A sound server keeps about one device buffer queued for us, so a buffer is
// as long as our audio thread may be late without a gap in a word. 1024
// frames is 46 ms (PulseAudio then keeps 35 to 40 ms queued): a wake-up that
// late happens on a busy machine or when idle cores sleep deeply, where the
// 11.6 ms of 256 frames broke words up. A power of two, as browsers' audio
// wants. The next clip of a phrase still follows at once (see FillBuffer),
// so the larger buffer only delays the first clip of a phrase.
constexpr int kBufferFrames = 1024;

// A device that could not be opened is tried again by a play this long
// after the failure: at the next phrase, not over and over within one.
constexpr std::chrono::milliseconds kRetryAfter{900};

// An open SDL audio device wakes its thread for every buffer, sound or not;
// after this much silence the device is closed, and opened again by the
// next clip.
constexpr std::chrono::seconds kIdleBeforeClosing{5};

// While the clips' bytes are on their way, the channel's closing is
// looked for this often.
constexpr std::chrono::milliseconds kLookForClose{200};

// The clips are prepared at this niceness, below the start-up's own thread
// (Linux only).
[[maybe_unused]] constexpr int kPreparerNiceness = 10;

using Samples = TClipSamples;
using Clock = std::chrono::steady_clock;

// A clip on a device and the play request that put it there.
struct Playing {
  const Samples* clip = nullptr;
  std::size_t position = 0;
  std::uint64_t request = 0;
  // Its player has been let go: what is left of the clip fits into the next
  // buffer, where the phrase's next clip can follow it.
  bool released = false;
};

struct Channel;

// What one open device plays. While the device runs only its audio
// callback touches it, so the callback never has to wait for a lock to go
// on with the clip it has: a speaking thread that holds the channel's lock
// and is preempted on a busy machine delays the next word, never cuts one.
struct Output {
  Channel* channel = nullptr;
  Playing current;
  Playing next;  // only behind a released current clip
  // The first buffer of a device is silence: the device's thread is often
  // late for its second one while it starts, and that lateness falls into
  // the silence instead of into the first word.
  bool started = false;
};

struct Channel {
  // Guards everything below. FillBuffer only tries it, on the output's
  // thread, which holds the output's lock: no audio output call is made
  // with it held.
  std::mutex mutex;
  std::condition_variable finished;  // players wait here for their clip
  std::condition_variable changed;   // readiness, device and silence changes
  TClipStore clips;                  // given at start, and each prepared once
  bool audio = false;                // the audio system is up
  bool closed = false;               // for good
  AudioOutputId device = 0;
  std::unique_ptr<Output> output;  // the open device's
  // Devices removed under us, still to be closed.
  std::vector<std::pair<AudioOutputId, std::unique_ptr<Output>>> lost;
  std::optional<Clock::time_point> openFailed;
  // The newest play request, until the device's callback takes it.
  Playing mail;
  // As the callback last told: the request whose player still waits for
  // its clip, the one queued behind it, and whether anything sounds.
  std::uint64_t playingRequest = 0;
  std::uint64_t queuedRequest = 0;
  bool sounding = false;
  std::uint64_t requests = 0;
  Clock::time_point lastSound = Clock::now();

  // Serialises opening and closing devices.
  std::mutex deviceMutex;
  std::thread preparer;
  std::thread idleWatch;
};

// Never destroyed: detached speaking threads may still reach it while the
// process ends.
Channel& TheChannel() {
  static Channel* channel = new Channel;
  return *channel;
}

// With `mutex` held: forgets every request; their players return.
void ForgetRequests(Channel& channel) {
  channel.mail = {};
  channel.playingRequest = 0;
  channel.queuedRequest = 0;
  if (channel.sounding) channel.lastSound = Clock::now();
  channel.sounding = false;
  channel.finished.notify_all();
  channel.changed.notify_all();
}

// With `mutex` held: the player of `request` still waits for its clip.
bool Waiting(const Channel& channel, std::uint64_t request) {
  return !channel.closed && (channel.mail.request == request || channel.playingRequest == request ||
                             channel.queuedRequest == request);
}

// With the channel's lock held: the device takes the newest request. A clip
// whose player has gone on keeps its last samples and the new one follows
// them: most likely it is the next word of the same phrase. Otherwise the
// new clip stops the one playing.
void TakeMail(Channel& channel, Output& output) {
  if (channel.mail.clip == nullptr) return;
  if (output.current.clip != nullptr && output.current.released) {
    output.next = channel.mail;
  } else {
    output.current = channel.mail;
    output.next = {};
  }
  channel.mail = {};
}

void FillBuffer(void* userdata, std::uint8_t* stream, int length) {
  auto& output = *static_cast<Output*>(userdata);
  Channel& channel = *output.channel;
  auto* out = reinterpret_cast<Sint16*>(stream);
  const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(Sint16);
  if (!output.started) {
    output.started = true;
    std::memset(out, 0, wanted * sizeof(Sint16));
    return;
  }
  std::unique_lock lock(channel.mutex, std::try_to_lock);
  // Without the lock this buffer goes on with what the device has, and the
  // news is told at a later one.
  const bool telling = lock.owns_lock() && channel.output.get() == &output;
  if (lock.owns_lock() && !telling) {
    // A device removed under us plays nothing more; it is closed soon.
    output.current = {};
    output.next = {};
  }
  if (telling) TakeMail(channel, output);

  std::size_t written = 0;
  while (written < wanted && output.current.clip != nullptr) {
    const Samples& clip = *output.current.clip;
    const std::size_t count = std::min(wanted - written, clip.size() - output.current.position);
    std::memcpy(out + written, clip.data() + output.current.position, count * sizeof(Sint16));
    output.current.position += count;
    written += count;
    if (output.current.position >= clip.size()) {
      output.current = output.next;
      output.next = {};
    }
  }
  std::memset(out + written, 0, (wanted - written) * sizeof(Sint16));
  // Words of a phrase follow each other without a gap: a player returns as
  // soon as the rest of its clip fits into the next buffer, and the clip it
  // asks for then is played straight after that rest.
  Playing& current = output.current;
  if (current.clip != nullptr && current.clip->size() - current.position <= wanted) {
    current.released = true;
  }
  if (!telling) return;

  const std::uint64_t playing = current.clip != nullptr && !current.released ? current.request : 0;
  const std::uint64_t queued = output.next.clip != nullptr ? output.next.request : 0;
  const bool sounding = current.clip != nullptr;
  if (playing != channel.playingRequest || queued != channel.queuedRequest ||
      sounding != channel.sounding) {
    if (channel.sounding && !sounding) channel.lastSound = Clock::now();
    channel.playingRequest = playing;
    channel.queuedRequest = queued;
    channel.sounding = sounding;
    channel.finished.notify_all();
    channel.changed.notify_all();
  }
}

// With `deviceMutex` held: closes the devices that were removed under us.
void CloseLostDevices(Channel& channel) {
  std::vector<std::pair<AudioOutputId, std::unique_ptr<Output>>> lost;
  {
    std::lock_guard lock(channel.mutex);
    std::swap(lost, channel.lost);
  }
  // A device's callback has ended once the device is closed; its output
  // goes with `lost`.
  for (auto& removed : lost) CloseAudioOutput(removed.first);
}

// Closes the device once it has been silent for a while, and devices that
// were removed at once.
void WatchForSilence(Channel& channel) {
  std::unique_lock lock(channel.mutex);
  while (!channel.closed) {
    if (!channel.lost.empty()) {
      lock.unlock();
      {
        std::lock_guard deviceLock(channel.deviceMutex);
        CloseLostDevices(channel);
      }
      lock.lock();
      continue;
    }
    if (channel.device == 0 || channel.sounding || channel.mail.clip != nullptr) {
      channel.changed.wait(lock);
      continue;
    }
    const auto silentFor = Clock::now() - channel.lastSound;
    if (silentFor < kIdleBeforeClosing) {
      channel.changed.wait_for(lock, kIdleBeforeClosing - silentFor);
      continue;
    }
    const AudioOutputId device = channel.device;
    std::unique_ptr<Output> output = std::move(channel.output);
    channel.device = 0;
    lock.unlock();
    {
      std::lock_guard deviceLock(channel.deviceMutex);
      CloseAudioOutput(device);
    }
    output.reset();
    lock.lock();
  }
  lock.unlock();
  SDL_TLSCleanup();  // SDL frees its per-thread error text only on its own threads
}

// With `lock` held on entry and on return: opens the device unless it is
// open. False when there is none; it is tried again after kRetryAfter.
bool EnsureDevice(Channel& channel, std::unique_lock<std::mutex>& lock) {
  if (channel.device != 0) return true;
  if (channel.closed) return false;
  if (channel.openFailed && Clock::now() - *channel.openFailed < kRetryAfter) return false;
  lock.unlock();
  {
    std::lock_guard deviceLock(channel.deviceMutex);
    CloseLostDevices(channel);
    bool wanted = false;
    bool audio = false;
    {
      std::lock_guard check(channel.mutex);
      wanted = channel.device == 0 && !channel.closed;
      audio = channel.audio;
    }
    if (wanted) {
      if (!audio) audio = StartAudioSystem();
      AudioOutputId device = 0;
      auto output = std::make_unique<Output>();
      output->channel = &channel;
      if (audio) {
        device = OpenAudioOutput(kChannelRate, kBufferFrames, FillBuffer, output.get());
        // The sound server may be gone and another way out may be there
        // by the next try: the audio system then chooses its driver anew.
        if (device == 0) {
          StopAudioSystem();
          audio = false;
        }
      }
      {
        std::lock_guard update(channel.mutex);
        channel.audio = audio;
        channel.device = device;
        if (device == 0) {
          channel.openFailed = Clock::now();
        } else {
          channel.openFailed.reset();
          channel.output = std::move(output);
        }
        channel.lastSound = Clock::now();
        if (device != 0 && !channel.idleWatch.joinable()) {
          channel.idleWatch = std::thread(WatchForSilence, std::ref(channel));
        }
        channel.changed.notify_all();
      }
      if (device != 0) StartAudioOutput(device);
    }
  }
  lock.lock();
  return channel.device != 0;
}

// Brings the audio system up and converts the clips given at start, on a
// thread of its own beside the rest of start-up; the first phrase comes a
// second after the lesson opens.
void PrepareClips(Channel& channel) {
  // Behind the start-up's own work on a machine with few cores. (Not
  // SDL_SetThreadPriority: on a thread SDL did not make, the error text it
  // keeps when that fails is never freed.)
#if defined(__linux__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPreparerNiceness);
#endif
  bool closed = false;
  {
    std::lock_guard lock(channel.mutex);
    closed = channel.closed;
  }
  const bool audio = !closed && StartAudioSystem();
  // Plays wait only for the clips that are here at first; a clip played
  // before it is converted is converted by its player, and one that has not
  // come when it is due is skipped.
  const auto ready = [&] {
    if (channel.clips.Ready()) return;
    channel.audio = audio;
    channel.clips.SetReady();
    channel.changed.notify_all();
  };
  std::unique_lock lock(channel.mutex, std::defer_lock);
  channel.clips.PrepareGiven(
      &lock, {.afterRound = ready, .waitForMore = [] { WaitForLateResources(kLookForClose); }});
  lock.lock();
  ready();
  lock.unlock();
  SDL_TLSCleanup();  // SDL frees its per-thread error text only on its own threads
}

// With `mutex` held: starts preparing the clips given at start, unless
// that has begun. Without clips given there is nothing to wait for.
void BeginPreparing(Channel& channel) {
  switch (channel.clips.Begin()) {
    case TClipStore::TStart::Prepare:
      channel.preparer = std::thread(PrepareClips, std::ref(channel));
      break;
    case TClipStore::TStart::NothingToPrepare:
      channel.changed.notify_all();
      break;
    case TClipStore::TStart::Begun:
      break;
  }
}

}  // namespace

void StartSoundChannel(std::vector<TResourceBytes> clips) {
  Channel& channel = TheChannel();
  std::lock_guard lock(channel.mutex);
  channel.clips.Give(std::move(clips));
}

bool PrepareSound(TResourceBytes image) {
  Channel& channel = TheChannel();
  std::unique_lock lock(channel.mutex);
  return channel.clips.Prepare(image, &lock);
}

void BeginSoundPreparation() {
  Channel& channel = TheChannel();
  std::lock_guard lock(channel.mutex);
  BeginPreparing(channel);
}

void PlaySoundMemory(const std::uint8_t* image) {
  Channel& channel = TheChannel();
  std::unique_lock lock(channel.mutex);
  if (image == nullptr) return;
  BeginPreparing(channel);  // a clip is wanted now
  channel.changed.wait(lock, [&] { return channel.clips.Ready() || channel.closed; });
  const TClip* clip = channel.clips.Find(image, &lock);
  if (clip == nullptr) return;
  if (!EnsureDevice(channel, lock)) return;
  const std::uint64_t mine = ++channel.requests;
  // A request that the device has not taken yet is overtaken by this one,
  // and its player returns.
  channel.mail = {&clip->samples, 0, mine, false};
  channel.finished.notify_all();
  channel.changed.notify_all();
  // A device that stops asking for sound without a word is given up as
  // lost, so that no phrase waits for it for ever.
  const std::chrono::duration<double> length(static_cast<double>(clip->samples.size()) /
                                             kChannelRate);
  const AudioOutputId device = channel.device;
  if (!channel.finished.wait_for(lock, length + kClipStalled,
                                 [&] { return !Waiting(channel, mine); })) {
    lock.unlock();
    SoundDeviceRemoved(device);
  }
}

void SoundDeviceRemoved(std::uint32_t device) {
  Channel& channel = TheChannel();
  std::lock_guard lock(channel.mutex);
  if (device == 0 || device != channel.device) return;
  // Its clips are lost: the players go on with their phrases, and the next
  // play opens whatever device is the default by then.
  channel.lost.emplace_back(channel.device, std::move(channel.output));
  channel.device = 0;
  channel.openFailed.reset();
  ForgetRequests(channel);
}

void CloseSoundChannel() {
  Channel& channel = TheChannel();
  AudioOutputId device = 0;
  std::unique_ptr<Output> output;
  bool audio = false;
  {
    std::lock_guard lock(channel.mutex);
    if (channel.closed) return;
    channel.closed = true;
    channel.clips.Close();
    ForgetRequests(channel);
    device = channel.device;
    output = std::move(channel.output);
    channel.device = 0;
  }
  if (channel.preparer.joinable()) channel.preparer.join();
  if (channel.idleWatch.joinable()) channel.idleWatch.join();
  {
    std::lock_guard lock(channel.mutex);
    audio = channel.audio;
  }
  {
    std::lock_guard deviceLock(channel.deviceMutex);
    CloseLostDevices(channel);
    if (device != 0) CloseAudioOutput(device);
  }
  output.reset();
  if (audio) StopAudioSystem();
  std::lock_guard lock(channel.mutex);
  channel.clips.Clear();
}

}  // namespace platform
