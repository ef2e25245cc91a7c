/*
 * Each timer enrols with the application while it lives and keeps the SDL tick at which it is next
 * due.
 */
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
  // Set before the handler runs, so a SetInterval call inside OnTimer keeps its effect; delays are
  // not caught up.
  due_ = now + static_cast<std::uint64_t>(interval_);
  if (OnTimer) OnTimer(this);
}

}  // namespace platform
