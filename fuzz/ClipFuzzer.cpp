// Converts the input as a voice clip, the way the sound channel readies its
// clips at start-up. Converting the same bytes twice must give the same
// length: a difference means something read memory it never set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/SoundChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::TResourceBytes image(data, size);
  const long long samples = platform::ConvertWaveForChannel(image);
  const long long again = platform::ConvertWaveForChannel(image);
  if (samples < -1 || again != samples) {
    std::fprintf(stderr, "clip fuzzer: %lld samples, then %lld\n", samples, again);
    std::abort();
  }
  return 0;
}
