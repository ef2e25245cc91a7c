// The browser's message loop. The page's main thread must never block, so
// Run hands the loop to the browser and returns to it: a step runs as soon
// as SDL has queued an event (a pointer, a touch, a key) and when the next
// timer is due, and in between the page sleeps. Nothing is drawn by a frame loop;
// every paint is done by the step that changed something.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdint>

#include "platform/Forms.h"
#include "platform/SoundChannel.h"

namespace platform {
namespace {

EM_JS(void, TellPageTheGameEnded, (), {
  if (Module['onGameEnded']) Module['onGameEnded']();
});

// Runs `step` as soon as the page's code now running returns to the
// browser (a microtask): an event is answered before anything else the
// page has to do, a tap on a jar without waiting for a timer's turn.
// `step` is the function's place in the program's table.
EM_JS(void, RunStepSoon, (std::intptr_t step),
      { queueMicrotask(function() { dynCall('vi', step, [0]); }); });

}  // namespace

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  // The sound is wanted a second after a lesson opens at the earliest; the
  // clips are converted once the first window is up.
  BeginSoundPreparation();

  // Main-thread state of the loop; the lambdas below are members' code and
  // may use the application's private parts.
  static TApplication* application = this;
  static bool stepQueued = false;
  static long timerWakeUp = 0;
  static void (*step)(void*) = [](void*) {
    stepQueued = false;
    if (timerWakeUp != 0) {
      emscripten_clear_timeout(timerWakeUp);
      timerWakeUp = 0;
    }
    TApplication& app = *application;
    SDL_Event event;
    while (!app.terminated_ && SDL_PollEvent(&event)) app.Dispatch(event);
    if (!app.terminated_) app.FireDueTimers();
    if (app.terminated_) {
      // The exit row: the page takes over and offers to start again.
      TellPageTheGameEnded();
      return;
    }
    const int wait = app.MillisecondsToNextTimer();
    if (wait >= 0) timerWakeUp = static_cast<long>(emscripten_set_timeout(step, wait, nullptr));
  };
  static void (*queueStep)() = [] {
    if (stepQueued || application->terminated_) return;
    stepQueued = true;
    RunStepSoon(reinterpret_cast<std::intptr_t>(step));
  };
  // SDL calls this as it queues an event, on the page's one thread.
  // Polling queues a marker event of SDL's own each time; waking for it
  // would poll for ever.
  SDL_AddEventWatch(
      [](void*, SDL_Event* event) {
        if (event->type == SDL_POLLSENTINEL) return 0;
        queueStep();
        return 0;
      },
      nullptr);
  queueStep();
  // Back to the browser for good; what follows Run in the program is never
  // reached, and the page's start screen stands for it.
  emscripten_exit_with_live_runtime();
}

}  // namespace platform
