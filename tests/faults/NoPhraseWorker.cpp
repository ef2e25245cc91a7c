// Fault "no-phrase-worker": a phrase's worker thread is said to have
// started and never runs, as a browser's worker that fails to start does.
#include "platform/Threads.h"

extern "C" {
bool __real__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure procedure,
                                                 void* parameter);
bool __wrap__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure procedure,
                                                 void* parameter);
}

// Keeps the real function referenced, so that a build whose name for it
// has changed fails to link instead of running without the fault.
[[gnu::used]] static const auto kReal = &__real__ZN8platform12CreateThreadEPFvPvES0_;

bool __wrap__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure, void*) {
  return true;
}
