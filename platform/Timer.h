// A timer whose events arrive on the GUI thread from the application's loop.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Object.h"

namespace platform {

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  // Enabling counts the interval anew from now, also when already enabled.
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);

  std::function<void(TObject*)> OnTimer;

  // For the application's loop: when the timer is next due (SDL ticks), and
  // the call that fires it, at `now`, not before it is due.
  std::uint64_t Due() const { return due_; }
  void Fire(std::uint64_t now);

 private:
  bool enabled_ = true;
  int interval_ = 1000;
  std::uint64_t due_ = 0;
};

}  // namespace platform
