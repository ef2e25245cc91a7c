// Decodes the input as a picture and draws it onto a small bitmap at offsets
// that put it inside, across each edge and outside, directly, through a
// clipped sub-canvas and by plain copy. Where the result is exact (an opaque
// picture, or a copy) the pixels that land are compared with the picture's.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/Graphics.h"

namespace {

using platform::TBitmap;
using platform::TCanvas;
using platform::TColorRGBA;
using platform::TPicture;
using platform::TRect;

constexpr int kBitmapWidth = 40;
constexpr int kBitmapHeight = 30;
constexpr std::uint32_t kBackground = 0x123456;
constexpr TColorRGBA kBackgroundPixel{0x12, 0x34, 0x56, 0xFF};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "picture fuzzer: %s\n", what);
  std::abort();
}

bool SameColour(TColorRGBA a, TColorRGBA b) {
  return a.R == b.R && a.G == b.G && a.B == b.B;
}

void Clear(TBitmap& bitmap) {
  bitmap.Canvas().FillRect(TRect{0, 0, kBitmapWidth, kBitmapHeight}, kBackground);
}

// The bitmap pixel (x, y) after the picture's top-left corner was put at
// (left, top): the picture's pixel where it covers (x, y), else untouched.
void CheckCopied(const TBitmap& bitmap, const TPicture& picture, int left, int top, int x, int y) {
  if (x < 0 || y < 0 || x >= kBitmapWidth || y >= kBitmapHeight) return;
  const TColorRGBA got = bitmap.Canvas().Pixel(x, y);
  const int px = x - left;
  const int py = y - top;
  if (px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height()) {
    Require(SameColour(got, picture.Canvas().Pixel(px, py)), "a covered pixel differs");
  } else {
    Require(got == kBackgroundPixel, "a pixel outside the picture changed");
  }
}

void CheckCorners(const TBitmap& bitmap, const TPicture& picture, int left, int top) {
  const int right = left + picture.Width() - 1;
  const int bottom = top + picture.Height() - 1;
  for (int x : {left - 1, left, right, right + 1}) {
    for (int y : {top - 1, top, bottom, bottom + 1}) CheckCopied(bitmap, picture, left, top, x, y);
  }
}

void Exercise(const TPicture& picture) {
  const int w = picture.Width();
  const int h = picture.Height();
  Require(w >= 1 && h >= 1 && w <= 8192 && h <= 8192, "a decoded size out of range");
  const SDL_Surface* surface = picture.Surface();
  // A picture with an alpha channel but no clear pixel is kept without it.
  const bool blended = surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  Require(blended ? picture.HasAlpha() : surface->format->format == SDL_PIXELFORMAT_RGB888,
          "the pixel layout does not match the alpha flag");

  TBitmap bitmap;
  bitmap.SetSize(kBitmapWidth, kBitmapHeight);
  const struct {
    int x, y;
  } offsets[] = {
      {0, 0},         {kBitmapWidth - 1, kBitmapHeight - 1},
      {1 - w, 1 - h}, {(kBitmapWidth - w) / 2, (kBitmapHeight - h) / 2},
      {-w, 0},        {0, kBitmapHeight},
  };
  for (const auto& at : offsets) {
    Clear(bitmap);
    bitmap.Canvas().Draw(at.x, at.y, picture);
    if (!blended) CheckCorners(bitmap, picture, at.x, at.y);

    // A plain copy of the whole picture: exact whatever its alpha.
    Clear(bitmap);
    bitmap.Canvas().CopyRect(TRect{at.x, at.y, at.x + w, at.y + h}, picture.Canvas(),
                             TRect{0, 0, w, h});
    CheckCorners(bitmap, picture, at.x, at.y);
  }

  // Through a sub-canvas: nothing may reach past its clip.
  Clear(bitmap);
  const TRect inner{5, 4, 25, 20};
  TCanvas sub = bitmap.Canvas().SubCanvas(inner);
  sub.Draw(-3, -2, picture);
  for (int x : {inner.Left - 1, inner.Right}) {
    for (int y : {inner.Top - 1, inner.Top, inner.Bottom - 1, inner.Bottom}) {
      Require(bitmap.Canvas().Pixel(x, y) == kBackgroundPixel, "drawing escaped its clip");
    }
  }
  if (!blended && w > 3 && h > 2) {
    Require(SameColour(bitmap.Canvas().Pixel(inner.Left, inner.Top), picture.Canvas().Pixel(3, 2)),
            "a sub-canvas pixel differs");
  }

  // Part of the picture copied from an inner rectangle of it.
  Clear(bitmap);
  bitmap.Canvas().CopyRect(TRect{2, 3, 2 + w, 3 + h}, picture.Canvas(), TRect{w / 2, h / 2, w, h});
  Require(SameColour(bitmap.Canvas().Pixel(2, 3), picture.Canvas().Pixel(w / 2, h / 2)),
          "a copied pixel differs");
  Require(bitmap.Canvas().Pixel(1, 3) == kBackgroundPixel &&
              bitmap.Canvas().Pixel(2, 2) == kBackgroundPixel,
          "a copy reached before its destination");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPicture picture;
  try {
    picture.LoadFromBytes({data, size});
  } catch (const platform::EInvalidGraphic&) {
    Require(picture.Empty(), "a refused picture left a surface behind");
    return 0;
  }
  Exercise(picture);
  return 0;
}
