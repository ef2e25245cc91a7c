// Fault "late-phrase": the first phrase the program speaks (a lesson's
// greeting) starts 2 s late.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/faults/PhraseClips.h"

const std::uint8_t* faults::PhraseClip(int index, const std::uint8_t* image) {
  static std::atomic<bool> delayed{false};
  if (index == 0 && !delayed.exchange(true)) std::this_thread::sleep_for(std::chrono::seconds(2));
  return image;
}
