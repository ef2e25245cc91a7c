#include "platform/Threads.h"

#include <SDL.h>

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

}  // namespace platform
