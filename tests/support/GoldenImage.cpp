/*
 * Brings window bitmaps and PNG files into one form, three bytes of RGB per pixel with no padding
 * between rows, so that they can be compared byte by byte. Pictures enter through ImageOf or
 * ReadPng, may be cut and pasted, and are then measured by Compare or drawn by DifferenceImage.
 * Failures reported by SDL or libpng become std::runtime_error.
 */
#include "tests/support/GoldenImage.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing_support {

TImage ImageOf(const platform::TBitmap& bitmap) {
  // The conversion makes a new surface, which is freed below. The bitmap keeps its own.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bitmap.Surface(), SDL_PIXELFORMAT_RGB24, 0);
  if (rgb == nullptr) throw std::runtime_error(SDL_GetError());
  TImage image;
  image.Width = rgb->w;
  image.Height = rgb->h;
  image.Rgb.resize(static_cast<std::size_t>(rgb->w) * rgb->h * 3);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    // Copied row by row because SDL may pad its rows: five pixels take 15 bytes, but the pitch can
    // be 16.
    std::memcpy(image.At(0, y), static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch,
                static_cast<std::size_t>(rgb->w) * 3);
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return image;
}

TImage ReadPng(const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    throw std::runtime_error(path.string() + ": " + png.message);
  }
  // Has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and 10 by 4 pixels
  // then need 120 bytes.
  png.format = PNG_FORMAT_RGB;
  TImage image;
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  image.Rgb.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 tells libpng that the rows are packed tightly.
  if (!png_image_finish_read(&png, nullptr, image.Rgb.data(), 0, nullptr)) {
    throw std::runtime_error(path.string() + ": " + png.message);
  }
  return image;
}

void WritePng(const std::filesystem::path& path, const TImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.Width);
  png.height = static_cast<png_uint_32>(image.Height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.Rgb.data(), 0, nullptr)) {
    throw std::runtime_error(path.string() + ": " + png.message);
  }
}

// The rectangle must lie within the image. Right and Bottom are exclusive.
TImage Crop(const TImage& image, const platform::TRect& rect) {
  TImage piece;
  piece.Width = rect.Width();
  piece.Height = rect.Height();
  piece.Rgb.resize(static_cast<std::size_t>(piece.Width) * piece.Height * 3);
  for (int y = 0; y < piece.Height; ++y) {
    std::memcpy(piece.At(0, y), image.At(rect.Left, rect.Top + y),
                static_cast<std::size_t>(piece.Width) * 3);
  }
  return piece;
}

void Paste(TImage& image, const TImage& piece, int x, int y) {
  // Checked before the first copy, so a refused piece leaves the image untouched. A piece 30 wide
  // fits at x 770 of an 800-pixel picture, but not at 771.
  if (x < 0 || y < 0 || x + piece.Width > image.Width || y + piece.Height > image.Height) {
    throw std::runtime_error("a piece reaches outside the picture it is pasted into");
  }
  for (int row = 0; row < piece.Height; ++row) {
    std::memcpy(image.At(x, y + row), piece.At(0, row), static_cast<std::size_t>(piece.Width) * 3);
  }
}

TDifference Compare(const TImage& a, const TImage& b, const platform::TRect& area) {
  TDifference difference;
  platform::TRect& box = difference.Bounds;
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      if (std::memcmp(a.At(x, y), b.At(x, y), 3) == 0) continue;
      // The first difference starts the box, otherwise its initial values would take part in the
      // minimum. Differences at (5, 2) and (3, 4) give {5, 2, 6, 3} and then {3, 2, 6, 5}, in
      // coordinates of the whole image.
      if (difference.Pixels++ == 0) box = {x, y, x + 1, y + 1};
      box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
             std::max(box.Bottom, y + 1)};
    }
  }
  return difference;
}

// Both pictures must have the same size, since the reference's width and height steer the loops
// over both.
TImage DifferenceImage(const TImage& reference, const TImage& actual) {
  TImage out = reference;
  for (int y = 0; y < out.Height; ++y) {
    for (int x = 0; x < out.Width; ++x) {
      std::uint8_t* p = out.At(x, y);
      if (std::memcmp(p, actual.At(x, y), 3) != 0) {
        p[0] = 255;
        p[1] = 0;
        p[2] = 0;
      } else {
        // Grey at a third of its brightness, so the red stands out.
        const int grey = (p[0] + p[1] + p[2]) / 9;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(grey);
      }
    }
  }
  return out;
}

}  // namespace testing_support
