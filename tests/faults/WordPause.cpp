// Fault "word-pause": a pause of 300 ms before every word of a phrase but
// its first.
#include <chrono>
#include <thread>

#include "tests/faults/PhraseClips.h"

const std::uint8_t* faults::PhraseClip(int index, const std::uint8_t* image) {
  if (index > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return image;
}
