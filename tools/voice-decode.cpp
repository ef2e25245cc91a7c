// Decodes the page's speech file as the program in the page does, with the
// same code (platform/web/VorbisWave.cpp), and writes each clip as the
// WAVE file the program puts back: built for Node.js with the web build
// (the target zentrovik_voice_decode), run by tools/web-voice.py.
//
//   node zentrovik_voice_decode.js VOICE-FILE OUT-DIR
//   node zentrovik_voice_decode.js --channel-rate
//
// The second prints the rate the program's sound channel plays at, which
// tools/web.sh hands to the page for its audio clock.
// Writes OUT-DIR/NAME.wav for each clip record, and prints one line per
// record: its name and the microseconds its decoding took, or "lost".
// Exits with 1 when any record was lost.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/WaveClip.h"
#include "platform/web/VorbisWave.h"

namespace {

constexpr std::uint8_t kVorbisWave = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--channel-rate") {
    std::printf("%d\n", platform::kChannelRate);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: voice-decode VOICE-FILE OUT-DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  if (!in) {
    std::fprintf(stderr, "voice-decode: cannot read %s\n", argv[1]);
    return 2;
  }
  platform::TVorbisWaveReader reader;
  bool allWhole = true;
  std::size_t at = 0;
  while (at < file.size()) {
    // A name, a kind, a 32-bit length and that many bytes.
    const std::size_t nameLength = file[at];
    if (file.size() - at < 1 + nameLength + 5) {
      std::fprintf(stderr, "voice-decode: the file ends inside a record\n");
      return 1;
    }
    const std::string name(file.begin() + static_cast<long>(at) + 1,
                           file.begin() + static_cast<long>(at + 1 + nameLength));
    const std::uint8_t kind = file[at + 1 + nameLength];
    const std::uint8_t* length = file.data() + at + 2 + nameLength;
    const std::size_t size =
        length[0] | length[1] << 8 | length[2] << 16 | static_cast<std::size_t>(length[3]) << 24;
    const std::size_t bodyAt = at + 6 + nameLength;
    if (file.size() - bodyAt < size) {
      std::fprintf(stderr, "voice-decode: the file ends inside %s\n", name.c_str());
      return 1;
    }
    at = bodyAt + size;
    if (kind != kVorbisWave) continue;
    const auto started = std::chrono::steady_clock::now();
    platform::TVorbisWave wave;
    std::vector<std::uint8_t> samples;
    bool whole = reader.Read({file.data() + bodyAt, size}, wave);
    if (whole) {
      samples.resize(wave.SampleBytes);
      whole = reader.Decode(wave, samples);
    }
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    if (!whole) {
      std::printf("%s lost\n", name.c_str());
      allWhole = false;
      continue;
    }
    std::ofstream out(std::string(argv[2]) + "/" + name + ".wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.Header.data()),
              static_cast<std::streamsize>(wave.Header.size()));
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size()));
    out.write(reinterpret_cast<const char*>(wave.Trailer.data()),
              static_cast<std::streamsize>(wave.Trailer.size()));
    if (!out) {
      std::fprintf(stderr, "voice-decode: cannot write %s.wav\n", name.c_str());
      return 2;
    }
    std::printf("%s %lld\n", name.c_str(), static_cast<long long>(took.count()));
  }
  return allWhole ? 0 : 1;
}
