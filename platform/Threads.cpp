#include "platform/Threads.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

bool CreateThread(TThreadProcedure procedure, void* parameter) {
  try {
    std::thread([procedure, parameter] {
      procedure(parameter);
      // SDL keeps an error text per thread and frees it by itself only for
      // threads it made.
      SDL_TLSCleanup();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

#if defined(__EMSCRIPTEN_PTHREADS__)
// The browser runs each thread in a worker of the page, made when no
// worker is free and kept for later threads once its thread ends. Firefox
// does not start a worker the page makes while its game speaks, so a
// phrase asked for then would never be heard: the workers a lesson's
// threads need at most (the speaker's, the device's idle watch and a few
// overlapping phrases) are made while the menu is up, by as many threads
// that end once they all run, or after a while should one never start (as
// WebKit lets a worker fail now and then).
namespace {
constexpr int kWorkers = 6;
constexpr std::chrono::seconds kPatience{3};
}  // namespace

void PrepareThreads() {
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
  };
  static Meeting* meeting = new Meeting;  // the threads may outlive any caller
  for (int i = 0; i < kWorkers; ++i) {
    CreateThread(
        [](void*) {
          std::unique_lock lock(meeting->mutex);
          ++meeting->arrived;
          meeting->changed.notify_all();
          meeting->changed.wait_for(lock, kPatience, [] { return meeting->arrived >= kWorkers; });
        },
        nullptr);
  }
}
#else
void PrepareThreads() {}
#endif

}  // namespace platform
