/*
 * Keeps converted clips in a map under the address of their image, so a clip played again is
 * looked up and not converted anew. Give has to come before Begin, which then sends the channel to
 * PrepareGiven; Find adds other clips on demand, and both go through Prepare. The guard is let go
 * around slow work, so what was read before it has to be checked again afterwards.
 */
#include "platform/ClipStore.h"

#include <utility>

namespace platform {
namespace {

// Holds the guard, if there is one, for a scope.
class THold {
 public:
  explicit THold(TClipStore::TGuard* guard) : guard_(guard) {
    if (guard_ != nullptr) guard_->lock();
  }
  ~THold() {
    if (guard_ != nullptr) guard_->unlock();
  }
  THold(const THold&) = delete;
  THold& operator=(const THold&) = delete;

 private:
  TClipStore::TGuard* guard_;
};

// Lets the guard go, if there is one, for a scope.
class TRelease {
 public:
  explicit TRelease(TClipStore::TGuard* guard) : guard_(guard) {
    if (guard_ != nullptr) guard_->unlock();
  }
  ~TRelease() {
    if (guard_ != nullptr) guard_->lock();
  }
  TRelease(const TRelease&) = delete;
  TRelease& operator=(const TRelease&) = delete;

 private:
  TClipStore::TGuard* guard_;
};

}  // namespace

void TClipStore::Give(std::vector<TResourceBytes> clips) {
  if (given_ || closed_) return;
  given_ = true;
  givenClips_ = std::move(clips);
}

TClipStore::TStart TClipStore::Begin() {
  if (begun_ || closed_) return TStart::Begun;
  begun_ = true;
  if (given_) return TStart::Prepare;
  ready_ = true;
  return TStart::NothingToPrepare;
}

// The local closed is a copy refreshed under the guard, so the loop can test it without holding
// the guard. A lost clip is marked done and not tried again: with one clip here, one pending and
// one lost, the second round looks only at the pending one.
void TClipStore::PrepareGiven(TGuard* guard, const TClipPreparation& preparation) {
  std::vector<TResourceBytes> clips;
  bool closed = false;
  {
    THold hold(guard);
    std::swap(clips, givenClips_);
    closed = closed_;
  }
  // In the browser the clips' bytes come after the program: each clip is
  // converted once it is here, round after round.
  std::vector<bool> done(clips.size(), false);
  for (bool pending = true; pending && !closed;) {
    pending = false;
    for (std::size_t i = 0; i < clips.size() && !closed; ++i) {
      if (done[i]) continue;
      const TLateResources state = LateResourceState(clips[i].data());
      if (state == TLateResources::Pending) {
        pending = true;
        continue;
      }
      done[i] = true;
      if (state != TLateResources::Arrived) continue;
      {
        THold hold(guard);
        Prepare(clips[i], guard);
        closed = closed_;
      }
      if (preparation.afterClip) preparation.afterClip();
    }
    {
      THold hold(guard);
      if (preparation.afterRound) preparation.afterRound();
    }
    if (pending) preparation.waitForMore();
    THold hold(guard);
    closed = closed || closed_;
  }
}

bool TClipStore::Prepare(TResourceBytes image, TGuard* guard) {
  if (closed_) return false;
  if (clips_.count(image.data()) != 0) return true;
  TClip clip;
  {
    TRelease release(guard);
    if (!ConvertWave(image, clip.samples)) return false;
  }
  if (closed_) return false;
  // Another caller may have kept the same clip while the guard was free; try_emplace then leaves
  // that one in place and no number is used up. Map entries do not move, so pointers returned by
  // Find stay valid while clips are added.
  const auto [kept, added] = clips_.try_emplace(image.data(), std::move(clip));
  if (added) kept->second.id = ++ids_;
  return true;
}

const TClip* TClipStore::Find(const std::uint8_t* image, TGuard* guard) {
  auto found = clips_.find(image);
  if (found != clips_.end()) return &found->second;
  {
    TRelease release(guard);
    const TLateResources state = LateResourceState(image);
    if (state == TLateResources::Pending) NoteLateResourceMissed();
    if (state != TLateResources::Arrived) return nullptr;
  }
  if (!Prepare(ImageFromHeader(image), guard)) return nullptr;
  found = clips_.find(image);
  return found != clips_.end() ? &found->second : nullptr;
}

}  // namespace platform
