// Helpers shared by the headless tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace testing_support {

// A PNG image of one solid colour; alpha 255 unless given. With hasAlpha
// false the PNG is stored as RGB without an alpha channel.
std::vector<std::uint8_t> SolidPng(int width, int height, std::uint32_t rgb,
                                   std::uint8_t alpha = 255, bool hasAlpha = true);

// A picture decoded from SolidPng.
std::unique_ptr<platform::TPicture> SolidPicture(int width, int height, std::uint32_t rgb,
                                                 std::uint8_t alpha = 255, bool hasAlpha = true);

// 0xRRGGBB of a canvas pixel.
std::uint32_t RGBAt(const platform::TCanvas& canvas, int x, int y);

// Whether two colours differ by at most `tolerance` in every channel (SDL's
// blitter rounds alpha blends slightly differently from the exact formula).
constexpr int kNearTolerance = 6;
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = kNearTolerance);

}  // namespace testing_support
