/*
 * Makes PNG images of one colour in memory, decodes them into pictures, and reads and compares
 * canvas pixels. Colours travel as 0xRRGGBB throughout, so a test can compare what it drew with
 * the number it started from.
 */
#include "tests/support/TestSupport.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testing_support {

std::vector<std::uint8_t> SolidPng(int width, int height, std::uint32_t rgb, std::uint8_t alpha,
                                   bool hasAlpha) {
  png_image image;
  // Clearing the struct also nulls its opaque pointer, which libpng requires before a write.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = hasAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const int channels = hasAlpha ? 4 : 3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
  for (std::size_t i = 0; i < pixels.size(); i += channels) {
    // For 0x102030 the three bytes are 0x10, 0x20 and 0x30.
    pixels[i] = (rgb >> 16) & 0xFF;
    pixels[i + 1] = (rgb >> 8) & 0xFF;
    pixels[i + 2] = rgb & 0xFF;
    if (hasAlpha) pixels[i + 3] = alpha;
  }
  // The first call gets no buffer and only reports the size needed; the second writes, and the
  // vector is then cut to the bytes really used.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  out.resize(size);
  return out;
}

std::unique_ptr<platform::TPicture> SolidPicture(int width, int height, std::uint32_t rgb,
                                                 std::uint8_t alpha, bool hasAlpha) {
  auto picture = std::make_unique<platform::TPicture>();
  const std::vector<std::uint8_t> png = SolidPng(width, height, rgb, alpha, hasAlpha);
  picture->LoadFromBytes(png);
  return picture;
}

std::uint32_t RGBAt(const platform::TCanvas& canvas, int x, int y) {
  const platform::TColorRGBA c = canvas.Pixel(x, y);
  return (static_cast<std::uint32_t>(c.R) << 16) | (static_cast<std::uint32_t>(c.G) << 8) | c.B;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    // Converted to int before subtracting, so a negative difference does not wrap. At tolerance 6,
    // channels 10 and 16 are near, 10 and 17 are not.
    const int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(da) > tolerance) return false;
  }
  return true;
}

}  // namespace testing_support
