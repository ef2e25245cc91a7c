// Reading our clips: RIFF WAVE images in memory, converted to the sound
// channel's own format. Shared by every target's sound channel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Resources.h"

namespace platform {

// The channel's own format: our clips are mono speech at 22050 Hz.
constexpr int kChannelRate = 22050;

using TClipSamples = std::vector<std::int16_t>;

// Parses a WAVE image and converts it to 16-bit mono at kChannelRate; false
// when SDL cannot read it or it would not fit in memory.
bool ConvertWave(TResourceBytes image, TClipSamples& samples);

// The image at `image` with the length its RIFF header gives, for images
// passed by address alone; empty when the header is not a RIFF one.
TResourceBytes ImageFromHeader(const std::uint8_t* image);

}  // namespace platform
