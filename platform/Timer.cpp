#include "platform/Timer.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Forms.h"

namespace platform {

TTimer::TTimer() {
  due_ = SDL_GetTicks64() + static_cast<std::uint64_t>(interval_);
  if (Application != nullptr) Application->AddTimer(this);
}

TTimer::~TTimer() {
  if (Application != nullptr) Application->RemoveTimer(this);
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_) due_ = SDL_GetTicks64() + static_cast<std::uint64_t>(interval_);
}

void TTimer::SetInterval(int milliseconds) {
  interval_ = std::max(milliseconds, 1);
  if (enabled_) due_ = SDL_GetTicks64() + static_cast<std::uint64_t>(interval_);
}

void TTimer::Fire(std::uint64_t now) {
  // The next tick keeps to the beat the timer was enabled on: a tick that
  // fired late (a busy loop, a slow page) does not push all later ones
  // back, or a lesson's words would drift further behind with each one.
  // Ticks missed altogether are not made up for; the next is the first
  // beat still ahead.
  const auto interval = static_cast<std::uint64_t>(interval_);
  due_ += interval;
  if (due_ <= now) due_ += (now - due_) / interval * interval + interval;
  if (OnTimer) OnTimer(this);
}

}  // namespace platform
