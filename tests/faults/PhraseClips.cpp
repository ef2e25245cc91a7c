/*
 * Numbers the clips asked for on each thread started through CreateThread, so that a fault can
 * pick them by index. The thread wrapper starts RunMarked, which sets a thread-local mark before
 * running the given procedure; the sound wrapper checks that mark before it calls PhraseClip.
 */
#include "tests/faults/PhraseClips.h"

#include "platform/SoundChannel.h"
#include "platform/Threads.h"

// The real functions, and the stand-ins the linker puts in their place
// (-Wl,--wrap, by their link names).
extern "C" {
bool __real__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure procedure,
                                                 void* parameter);
void __real__ZN8platform15PlaySoundMemoryEPKh(const std::uint8_t* image);
bool __wrap__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure procedure,
                                                 void* parameter);
void __wrap__ZN8platform15PlaySoundMemoryEPKh(const std::uint8_t* image);
}

namespace {

thread_local bool phraseWorker = false;
thread_local int clipsAsked = 0;

struct Worker {
  platform::TThreadProcedure procedure;
  void* parameter;
};

void RunMarked(void* started) {
  const Worker worker = *static_cast<Worker*>(started);
  delete static_cast<Worker*>(started);
  phraseWorker = true;
  worker.procedure(worker.parameter);
}

}  // namespace

bool __wrap__ZN8platform12CreateThreadEPFvPvES0_(platform::TThreadProcedure procedure,
                                                 void* parameter) {
  auto* worker = new Worker{procedure, parameter};
  // Once started, the new thread owns the worker and may already have freed it; only a failed
  // start leaves it to be deleted here.
  if (__real__ZN8platform12CreateThreadEPFvPvES0_(RunMarked, worker)) return true;
  delete worker;
  return false;
}

void __wrap__ZN8platform15PlaySoundMemoryEPKh(const std::uint8_t* image) {
  // A null image is not counted: for clip, null, clip the fault sees indexes 0 and 1.
  if (phraseWorker && image != nullptr) image = faults::PhraseClip(clipsAsked++, image);
  __real__ZN8platform15PlaySoundMemoryEPKh(image);
}
