// Fault "short-clip": every clip of a phrase stops 100 ms before its end.
// The clip played is a copy of the WAVE image with a shorter data chunk.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/WaveClip.h"
#include "tests/faults/PhraseClips.h"

namespace {

std::uint32_t Read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void Write32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A copy of the image whose sound ends 100 ms early (the chunks
// after the sound left out); a plain copy when it is no WAVE image this
// can read.
std::vector<std::uint8_t> Shortened(platform::TResourceBytes image) {
  const std::uint8_t* bytes = image.data();
  std::vector<std::uint8_t> copy(bytes, bytes + image.size());
  std::uint32_t bytesPerSecond = 0;
  for (std::size_t at = 12; at + 8 <= copy.size();) {
    const std::uint32_t size = Read32(&copy[at + 4]);
    if (std::memcmp(&copy[at], "fmt ", 4) == 0 && size >= 16 && at + 16 <= copy.size()) {
      bytesPerSecond = Read32(&copy[at + 8 + 8]);
    } else if (std::memcmp(&copy[at], "data", 4) == 0 && bytesPerSecond != 0) {
      const std::uint32_t cut = bytesPerSecond / 10 / 4 * 4;
      const std::uint32_t kept = size > cut ? size - cut : 0;
      if (at + 8 + kept > copy.size()) break;
      Write32(&copy[at + 4], kept);
      copy.resize(at + 8 + kept);
      Write32(&copy[4], static_cast<std::uint32_t>(copy.size() - 8));
      return copy;
    }
    at += 8 + size + (size & 1);
  }
  return copy;
}

}  // namespace

const std::uint8_t* faults::PhraseClip(int, const std::uint8_t* image) {
  static std::mutex mutex;
  static std::map<const std::uint8_t*, std::vector<std::uint8_t>> copies;
  std::lock_guard lock(mutex);
  auto found = copies.find(image);
  if (found == copies.end()) {
    found = copies.emplace(image, Shortened(platform::ImageFromHeader(image))).first;
  }
  return found->second.data();
}
