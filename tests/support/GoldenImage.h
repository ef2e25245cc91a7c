// Pictures as plain RGB pixels, for golden-picture tests: read from a
// surface, cut and pasted, compared, and kept as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace testing_support {

struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;  // rows top to bottom, three bytes a pixel

  std::uint8_t* At(int x, int y) { return &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3]; }
  const std::uint8_t* At(int x, int y) const {
    return &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
  }
  bool operator==(const TImage&) const = default;
};

// What a bitmap holds now.
TImage ImageOf(const platform::TBitmap& bitmap);

// Throws std::runtime_error with the file's name when it cannot be read or
// written.
TImage ReadPng(const std::filesystem::path& path);
void WritePng(const std::filesystem::path& path, const TImage& image);

TImage Crop(const TImage& image, const platform::TRect& rect);
void Paste(TImage& image, const TImage& piece, int x, int y);

struct TDifference {
  int Pixels = 0;          // pixels that differ in any channel
  platform::TRect Bounds;  // the smallest rectangle holding them
};

// Pixels of two images of one size that are not exactly equal, counted
// within `area`.
TDifference Compare(const TImage& a, const TImage& b, const platform::TRect& area);

// The reference dimmed, with every pixel where the actual differs in red.
TImage DifferenceImage(const TImage& reference, const TImage& actual);

}  // namespace testing_support
