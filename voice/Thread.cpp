/*
 * Passes a heap string to a new thread, reclaiming it on failure.
 */
#include "voice/Thread.h"

namespace zentrovik {

bool StartWorker(platform::TThreadProcedure procedure, std::string* text) {
  if (platform::CreateThread(procedure, text)) return true;
  delete text;
  return false;
}

}  // namespace zentrovik
