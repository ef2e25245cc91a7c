// Pictures, off-screen bitmaps and the canvases they are drawn on.
//
// Everything is composed in software on SDL surfaces. A picture keeps the
// PNG's alpha channel and is blended where it is drawn; a picture without
// alpha and a bitmap cover what lies beneath.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/Resources.h"

struct SDL_Surface;

namespace platform {

class TPicture;
class TBitmap;
class TPixelArena;

struct TColorRGBA {
  std::uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const TColorRGBA&) const = default;
};

// A drawing surface: the pixels of a bitmap or picture, or the part of a
// window that a control covers. Coordinates are relative to Origin and
// drawing is clipped to ClipRect (both in surface pixels).
class TCanvas {
 public:
  TCanvas() = default;
  TCanvas(SDL_Surface* surface, int originX, int originY, TRect clip);

  void Draw(int x, int y, const TPicture& picture);
  void Draw(int x, int y, const TBitmap& bitmap);
  // A plain pixel copy, clipped to both canvases; no blending, no scaling.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
  void FillRect(const TRect& rect, std::uint32_t rgb);

  TColorRGBA Pixel(int x, int y) const;
  SDL_Surface* Surface() const { return surface_; }
  // The same surface restricted to rect (in this canvas's coordinates), with
  // the origin moved to rect's top-left corner.
  TCanvas SubCanvas(const TRect& rect) const;

  // Set on a window canvas used outside a paint cycle: called after each
  // drawing operation so the result reaches the screen at once.
  std::function<void()> OnChanged;

 private:
  void DrawSurface(int x, int y, SDL_Surface* source);
  void Changed() const;

  SDL_Surface* surface_ = nullptr;
  int originX_ = 0;
  int originY_ = 0;
  TRect clip_;
};

// A PNG decoded once into memory.
class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Loads the RCDATA resource of that name. Throws EInvalidGraphic when the
  // resource is missing or is not a PNG the decoder accepts. A picture
  // still on its way (LatePictureSize) is a transparent one of its size
  // until LatePictureArrived.
  void LoadFromResourceName(std::string_view name);
  void LoadFromBytes(TResourceBytes bytes);

  bool Empty() const { return surface_ == nullptr; }
  int Width() const;
  int Height() const;
  bool HasAlpha() const { return hasAlpha_; }
  // Differs for every image ever loaded, so drawings made from pictures can
  // be kept and recognised as still current.
  std::uint64_t Serial() const { return serial_; }
  TCanvas& Canvas() { return canvas_; }
  const TCanvas& Canvas() const { return canvas_; }
  SDL_Surface* Surface() const { return surface_; }

 private:
  void Adopt(SDL_Surface* decoded, bool alpha);

  SDL_Surface* surface_ = nullptr;
  // The shared memory the pixels lie in, when they were decoded ahead.
  std::shared_ptr<TPixelArena> arena_;
  bool hasAlpha_ = false;
  std::uint64_t serial_ = 0;
  TCanvas canvas_;
};

// An opaque off-screen bitmap. Its pixels are made when it is first drawn
// on or from, so a bitmap sized at start-up costs nothing until it is used.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Resizing keeps nothing of the old pixels.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }
  int Width() const;
  int Height() const;
  TCanvas& Canvas();
  const TCanvas& Canvas() const;
  SDL_Surface* Surface() const;

 private:
  void MakePixels() const;

  mutable SDL_Surface* surface_ = nullptr;
  mutable TCanvas canvas_;
  int width_ = 0;
  int height_ = 0;
};

// Decodes a PNG into a surface of the compositor's pixel layout; the
// decoder's message is thrown as EInvalidGraphic. Exposed for the fuzzer.
SDL_Surface* DecodePng(TResourceBytes bytes, bool* hasAlpha);

// Decoding ahead on the machine's second core: the pictures named here (in
// the order they will be loaded) are decoded on a thread of its own, from
// the last towards the first, while TPicture::LoadFromResourceName goes on
// from the first. Each is decoded once, by whichever gets to it first, and
// a load still succeeds or fails exactly as it would alone.
void DecodeAhead(const std::vector<std::string>& names);
// The picture resource starting at `begin` has come: each picture loaded
// from it while it was on its way is loaded again, now from its bytes (and
// stays transparent where they are broken). False when none was waiting.
// Main thread only, as the loads are.
bool LatePictureArrived(const std::uint8_t* begin);
// Waits for that thread and drops whatever it decoded that was not loaded.
void FinishDecodeAhead();

}  // namespace platform
