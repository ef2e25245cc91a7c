// A WAVE clip of the page's speech file whose samples come Vorbis-coded
// (tools/web-voice.py writes them), read and decoded: the program's
// LateResources.cpp and the tool that decodes the same clips for the
// browser tests (tools/voice-decode.cpp) share it, so that both hear the
// same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// What a clip's record carries, once read.
struct TVorbisWave {
  // The file's bytes before its samples, and after them, as they are.
  std::span<const std::uint8_t> Header;
  std::span<const std::uint8_t> Trailer;
  // The Vorbis audio packets, each a 16-bit length and its bytes.
  std::span<const std::uint8_t> Packets;
  // From the header's format and data chunks.
  int Channels = 0;
  long Rate = 0;
  std::size_t SampleBytes = 0;
};

// Reads the clips in the file's order. The Vorbis headers (the stream's
// identification, comments and codebooks) are the same for every clip of
// one format, some 3 KB, more than a short word's own sound: the first clip
// of a format carries them and the ones after it use them.
class TVorbisWaveReader {
 public:
  // A record's body (past its name, kind and length); false when it cannot
  // be read or its checksum does not match. Headers it carries are kept for
  // the records after it, or dropped when the record is damaged or they do
  // not read as Vorbis headers.
  bool Read(std::span<const std::uint8_t> body, TVorbisWave& wave);
  // Decodes the packets into `out`, 16-bit samples interleaved as a WAVE
  // file keeps them, exactly `out.size()` bytes of them: the encoder's
  // first sample is the file's first, and what the last block holds past
  // the file's end is dropped. False, with `out` left as it may be, when
  // the packets do not decode or give fewer samples than that.
  bool Decode(const TVorbisWave& wave, std::span<std::uint8_t> out) const;

 private:
  std::vector<std::uint8_t> codecHeaders_;
};

}  // namespace platform
