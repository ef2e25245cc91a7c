#include "platform/WaveClip.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/SoundChannel.h"

namespace platform {
namespace {

// Limits what a malformed header can make us allocate.
constexpr Uint32 kMaxClipBytes = 64u * 1024u * 1024u;
constexpr std::uint64_t kMaxWorkBytes = 4ull * kMaxClipBytes;

// SDL allocates what a chunk header claims before it reads the chunk: an
// image whose chunks up to the samples claim more bytes than it holds is
// refused here, so a bad length cannot make it reserve gigabytes.
bool ChunksFitImage(TResourceBytes image) {
  std::size_t at = 12;
  while (image.size() - at >= 8) {
    Uint32 length = 0;
    std::memcpy(&length, image.data() + at + 4, 4);
    length = SDL_SwapLE32(length);
    if (length > image.size() - at - 8) return false;
    if (std::memcmp(image.data() + at, "data", 4) == 0) return true;
    at += 8 + static_cast<std::size_t>(length) + (length & 1);
    if (at > image.size()) return true;
  }
  return true;
}

}  // namespace

bool ConvertWave(TResourceBytes image, TClipSamples& samples) {
  if (image.size() < 12 || image.size() > kMaxClipBytes || !ChunksFitImage(image)) return false;
  SDL_RWops* source = SDL_RWFromConstMem(image.data(), static_cast<int>(image.size()));
  if (source == nullptr) return false;
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &spec, &buffer, &length) == nullptr) return false;
  SDL_AudioCVT cvt;
  // A clip of no bytes has nothing to play; and converting up from a very
  // low rate would need a work buffer many times the clip's size.
  bool ok = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1,
                              kChannelRate) >= 0 &&
            length > 0 &&
            static_cast<std::uint64_t>(length) * std::max(cvt.len_mult, 1) <= kMaxWorkBytes;
  if (ok) {
    std::vector<Uint8> work(static_cast<std::size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(work.data(), buffer, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
    if (ok) {
      const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
      ok = bytes >= sizeof(Sint16);
      if (ok) {
        samples.resize(bytes / sizeof(Sint16));
        std::memcpy(samples.data(), work.data(), samples.size() * sizeof(Sint16));
      }
    }
  }
  SDL_FreeWAV(buffer);
  return ok;
}

TResourceBytes ImageFromHeader(const std::uint8_t* image) {
  if (image == nullptr || std::memcmp(image, "RIFF", 4) != 0) return {};
  Uint32 size = 0;
  std::memcpy(&size, image + 4, 4);
  size = SDL_SwapLE32(size);
  if (size > kMaxClipBytes) return {};
  return {image, static_cast<std::size_t>(size) + 8};
}

long long ConvertWaveForChannel(TResourceBytes image) {
  TClipSamples samples;
  return ConvertWave(image, samples) ? static_cast<long long>(samples.size()) : -1;
}

}  // namespace platform
