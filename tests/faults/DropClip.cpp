// Fault "drop-clip": the second clip of every phrase is not played (a
// phrase of one clip is spoken whole).
#include "tests/faults/PhraseClips.h"

const std::uint8_t* faults::PhraseClip(int index, const std::uint8_t* image) {
  return index == 1 ? nullptr : image;
}
