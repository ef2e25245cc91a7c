// Fault "bonus-rate": the stereo 32 kHz clips are converted as if they were
// recorded at 22050 Hz, so they play slow and low.
#include <cstring>
#include <span>
#include <vector>

#include "platform/WaveClip.h"

extern "C" {
bool __real__ZN8platform11ConvertWaveESt4spanIKhLm18446744073709551615EERSt6vectorIsSaIsEE(
    platform::TResourceBytes image, platform::TClipSamples& samples);
bool __wrap__ZN8platform11ConvertWaveESt4spanIKhLm18446744073709551615EERSt6vectorIsSaIsEE(
    platform::TResourceBytes image, platform::TClipSamples& samples);
}

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool __wrap__ZN8platform11ConvertWaveESt4spanIKhLm18446744073709551615EERSt6vectorIsSaIsEE(
    platform::TResourceBytes image, platform::TClipSamples& samples) {
  // Our clips have their format chunk first, right after the RIFF header.
  constexpr std::size_t kRate = 24, kByteRate = 28;
  if (image.size() > 44 && std::memcmp(image.data() + 12, "fmt ", 4) == 0 &&
      Le32(image.data() + kRate) == 32000) {
    std::vector<std::uint8_t> copy(image.begin(), image.end());
    const std::uint32_t blockAlign = copy[32] | copy[33] << 8;
    PutLe32(copy.data() + kRate, platform::kChannelRate);
    PutLe32(copy.data() + kByteRate, platform::kChannelRate * blockAlign);
    return __real__ZN8platform11ConvertWaveESt4spanIKhLm18446744073709551615EERSt6vectorIsSaIsEE(
        {copy.data(), copy.size()}, samples);
  }
  return __real__ZN8platform11ConvertWaveESt4spanIKhLm18446744073709551615EERSt6vectorIsSaIsEE(
      image, samples);
}
