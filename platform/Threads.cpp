#include "platform/Threads.h"

#include <system_error>
#include <thread>

namespace platform {

bool CreateThread(TThreadProcedure procedure, void* parameter) {
  try {
    std::thread(procedure, parameter).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform
