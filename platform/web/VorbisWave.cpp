#include "platform/web/VorbisWave.h"

#include <vorbis/codec.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

std::uint32_t U32At(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The coded bytes have no checksum of their own, and damaged ones may
// decode as noise as loud as any: the records carry zlib's CRC-32 of them.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// Takes `count` bytes off the front of `rest`; false when it is shorter.
bool Take(std::span<const std::uint8_t>& rest, std::size_t count,
          std::span<const std::uint8_t>& taken) {
  if (rest.size() < count) return false;
  taken = rest.first(count);
  rest = rest.subspan(count);
  return true;
}

// A 32-bit length and that many bytes.
bool TakeCounted(std::span<const std::uint8_t>& rest, std::span<const std::uint8_t>& taken) {
  std::span<const std::uint8_t> length;
  return Take(rest, 4, length) && Take(rest, U32At(length.data()), taken);
}

// The format of a 16-bit PCM WAVE file's bytes before its samples, which
// end with the head of its data chunk.
bool ReadWaveHeader(TVorbisWave& wave) {
  const auto header = wave.Header;
  if (header.size() < 12 || !std::equal(header.begin(), header.begin() + 4, "RIFF") ||
      !std::equal(header.begin() + 8, header.begin() + 12, "WAVE"))
    return false;
  bool pcm16 = false;
  std::size_t at = 12;
  while (header.size() - at >= 8) {
    const auto* chunk = header.data() + at;
    const std::uint32_t size = U32At(chunk + 4);
    if (std::equal(chunk, chunk + 4, "data")) {
      wave.SampleBytes = size;
      return pcm16 && at + 8 == header.size() && wave.Channels > 0 &&
             size % (2 * static_cast<std::uint32_t>(wave.Channels)) == 0;
    }
    if (std::equal(chunk, chunk + 4, "fmt ") && size >= 16 && header.size() - at - 8 >= 16) {
      const auto* format = chunk + 8;
      pcm16 = (format[0] | format[1] << 8) == 1 && (format[14] | format[15] << 8) == 16;
      wave.Channels = format[2] | format[3] << 8;
      wave.Rate = static_cast<long>(U32At(format + 4));
    }
    if (header.size() - at - 8 < size) return false;
    at += 8 + size + (size & 1);
  }
  return false;
}

// libvorbis's decoder state for one clip, let go however the decoding ends.
struct Decoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state state;
  vorbis_block block;
  bool started = false;

  Decoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Decoder() {
    if (started) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&state);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // The three headers, each a 32-bit length and its bytes.
  bool ReadHeaders(std::span<const std::uint8_t> headers) {
    for (long number = 0; number < 3; ++number) {
      std::span<const std::uint8_t> bytes;
      if (!TakeCounted(headers, bytes) || bytes.empty()) return false;
      ogg_packet packet = AsPacket(bytes, number);
      packet.b_o_s = number == 0;
      if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) return false;
    }
    return headers.empty() && HasKnownBlockSizes();
  }

  // The page's libvorbis carries only the windows of the block sizes the
  // clips are made with, 256 to 2048 samples (tools/web-libs.sh); a stream
  // with others is refused rather than decoded without its window.
  bool HasKnownBlockSizes() {
    static constexpr long kSmallest = 256;
    static constexpr long kLargest = 2048;
    for (int which = 0; which < 2; ++which) {
      const long size = vorbis_info_blocksize(&info, which);
      if (size < kSmallest || size > kLargest) return false;
    }
    return true;
  }

  bool Start() {
    if (vorbis_synthesis_init(&state, &info) != 0) return false;
    if (vorbis_block_init(&state, &block) != 0) {
      vorbis_dsp_clear(&state);
      return false;
    }
    started = true;
    return true;
  }

  static ogg_packet AsPacket(std::span<const std::uint8_t> bytes, long number) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(bytes.data());
    packet.bytes = static_cast<long>(bytes.size());
    packet.granulepos = -1;
    packet.packetno = number;
    return packet;
  }
};

// A float sample as 16 bits, rounded to nearest the same way everywhere.
std::int16_t ToSample(float value) {
  const float scaled = std::floor(value * 32768.0f + 0.5f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

bool TVorbisWaveReader::Read(std::span<const std::uint8_t> body, TVorbisWave& wave) {
  wave = TVorbisWave{};
  std::span<const std::uint8_t> codecHeaders;
  std::span<const std::uint8_t> headersChecksum;
  std::span<const std::uint8_t> packetsChecksum;
  if (!TakeCounted(body, wave.Header) || !TakeCounted(body, wave.Trailer) ||
      !TakeCounted(body, codecHeaders) || !Take(body, 4, headersChecksum) ||
      !Take(body, 4, packetsChecksum))
    return false;
  if (!codecHeaders.empty()) {
    Decoder check;
    if (Crc32(codecHeaders) == U32At(headersChecksum.data()) && check.ReadHeaders(codecHeaders)) {
      codecHeaders_.assign(codecHeaders.begin(), codecHeaders.end());
    } else {
      // The clips after it were coded with these; without them they are lost too.
      codecHeaders_.clear();
      return false;
    }
  }
  wave.Packets = body;
  return Crc32(body) == U32At(packetsChecksum.data()) && !codecHeaders_.empty() &&
         ReadWaveHeader(wave);
}

bool TVorbisWaveReader::Decode(const TVorbisWave& wave, std::span<std::uint8_t> out) const {
  Decoder decoder;
  if (!decoder.ReadHeaders(codecHeaders_) || decoder.info.channels != wave.Channels ||
      decoder.info.rate != wave.Rate || out.size() % (2 * static_cast<std::size_t>(wave.Channels)))
    return false;
  if (!decoder.Start()) return false;
  const int channels = wave.Channels;
  const std::size_t frames = out.size() / (2 * static_cast<std::size_t>(channels));
  std::size_t written = 0;
  std::span<const std::uint8_t> rest = wave.Packets;
  for (long number = 3; !rest.empty() && written < frames; ++number) {
    std::span<const std::uint8_t> length;
    std::span<const std::uint8_t> bytes;
    if (!Take(rest, 2, length) || !Take(rest, length[0] | length[1] << 8, bytes)) return false;
    ogg_packet packet = Decoder::AsPacket(bytes, number);
    if (vorbis_synthesis(&decoder.block, &packet) != 0 ||
        vorbis_synthesis_blockin(&decoder.state, &decoder.block) != 0)
      return false;
    float** pcm = nullptr;
    for (int count; (count = vorbis_synthesis_pcmout(&decoder.state, &pcm)) > 0;) {
      const std::size_t taken = std::min(static_cast<std::size_t>(count), frames - written);
      std::uint8_t* at = out.data() + written * 2 * static_cast<std::size_t>(channels);
      for (std::size_t i = 0; i < taken; ++i) {
        for (int c = 0; c < channels; ++c) {
          const auto sample = static_cast<std::uint16_t>(ToSample(pcm[c][i]));
          *at++ = static_cast<std::uint8_t>(sample & 0xff);
          *at++ = static_cast<std::uint8_t>(sample >> 8);
        }
      }
      written += taken;
      vorbis_synthesis_read(&decoder.state, count);
    }
  }
  return written == frames;
}

}  // namespace platform
