// The desktop's message loop: the main thread sleeps in SDL until an event
// comes or the next timer is due.
#include <SDL.h>

#include "platform/Forms.h"
#include "platform/SoundChannel.h"

namespace platform {

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  // The sound is wanted a second after a lesson opens at the earliest; the
  // clips are converted once the first window is up.
  BeginSoundPreparation();
  while (!terminated_) {
    SDL_Event event;
    const int timeout = MillisecondsToNextTimer();
    const int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
    if (got != 0) {
      Dispatch(event);
      while (!terminated_ && SDL_PollEvent(&event)) Dispatch(event);
    }
    if (!terminated_) FireDueTimers();
  }
}

}  // namespace platform
