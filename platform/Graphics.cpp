#include "platform/Graphics.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Exception.h"

namespace platform {
namespace {

// The compositor works in 32-bit pixels: opaque surfaces in XRGB, pictures
// with alpha in ARGB, which SDL blends into XRGB on its fast path.
constexpr Uint32 kOpaqueFormat = SDL_PIXELFORMAT_RGB888;
constexpr Uint32 kAlphaFormat = SDL_PIXELFORMAT_ARGB8888;

// Far beyond any picture of ours; refuses absurd headers before allocating.
constexpr png_uint_32 kMaxPictureSide = 8192;

const char kMissingPictureMessage[] = "The png image could not be loaded from the resource ID.";

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

TRect SurfaceRect(const SDL_Surface* surface) {
  return surface == nullptr ? TRect{} : TRect{0, 0, surface->w, surface->h};
}

// libpng reserves and clears the space a chunk header claims before it
// reads the chunk, so a bad length in a file of a few bytes can cost
// hundreds of megabytes and seconds; such a file is refused first.
bool ChunksFitPicture(TResourceBytes bytes) {
  if (bytes.size() < 8) return true;  // the decoder refuses it itself
  std::size_t at = 8;
  while (bytes.size() - at >= 8) {
    const std::uint8_t* header = bytes.data() + at;
    const std::uint32_t length =
        (std::uint32_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) return false;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  return true;
}

// The pictures being decoded ahead, and by whom.
struct TAheadEntry {
  enum class TState { Waiting, Decoding, Decoded, Taken };
  std::string Name;
  TState State = TState::Waiting;
  SDL_Surface* Surface = nullptr;
  bool Alpha = false;
  std::string Error;  // the load error, when decoding failed
};

struct TDecodeAhead {
  std::mutex Mutex;
  std::condition_variable Decoded;
  std::vector<TAheadEntry> Entries;
  std::thread Worker;
};

TDecodeAhead& Ahead() {
  static TDecodeAhead ahead;
  return ahead;
}

void DecodeResource(std::string_view name, SDL_Surface*& surface, bool& alpha, std::string& error) {
  TResourceBytes bytes = FindResource(name, "RCDATA");
  try {
    if (bytes.empty()) throw EInvalidGraphic(kMissingPictureMessage);
    surface = DecodePng(bytes, &alpha);
  } catch (const EInvalidGraphic& failure) {
    error = failure.what();
  }
}

void DecodeAheadWorker() {
  TDecodeAhead& ahead = Ahead();
  std::unique_lock lock(ahead.Mutex);
  for (std::size_t i = ahead.Entries.size(); i-- > 0;) {
    TAheadEntry& entry = ahead.Entries[i];
    if (entry.State != TAheadEntry::TState::Waiting) break;  // the loader has got this far
    entry.State = TAheadEntry::TState::Decoding;
    lock.unlock();
    SDL_Surface* surface = nullptr;
    bool alpha = false;
    std::string error;
    DecodeResource(entry.Name, surface, alpha, error);
    lock.lock();
    entry.Surface = surface;
    entry.Alpha = alpha;
    entry.Error = std::move(error);
    entry.State = TAheadEntry::TState::Decoded;
    ahead.Decoded.notify_all();
  }
  lock.unlock();
  SDL_TLSCleanup();  // SDL frees its per-thread error text only on its own threads
}

}  // namespace

void DecodeAhead(const std::vector<std::string>& names) {
  FinishDecodeAhead();
  TDecodeAhead& ahead = Ahead();
  {
    std::lock_guard lock(ahead.Mutex);
    for (const std::string& name : names) ahead.Entries.push_back({.Name = name});
  }
  try {
    ahead.Worker = std::thread(DecodeAheadWorker);
  } catch (const std::system_error&) {
    // Without a second thread every picture is simply decoded when loaded.
  }
}

void FinishDecodeAhead() {
  TDecodeAhead& ahead = Ahead();
  if (ahead.Worker.joinable()) ahead.Worker.join();
  std::lock_guard lock(ahead.Mutex);
  for (TAheadEntry& entry : ahead.Entries) SDL_FreeSurface(entry.Surface);
  ahead.Entries.clear();
}

SDL_Surface* DecodePng(TResourceBytes bytes, bool* hasAlpha) {
  if (!ChunksFitPicture(bytes)) throw EInvalidGraphic("The png image is cut off.");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw EInvalidGraphic(image.message);
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
      image.height > kMaxPictureSide) {
    png_image_free(&image);
    throw EInvalidGraphic("The png image has an unsupported size.");
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // BGRA bytes are ARGB8888 on a little-endian machine; without alpha the
  // fourth byte is filler and the surface is read as XRGB8888.
  image.format = PNG_FORMAT_BGRA;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                        static_cast<int>(image.height), 32,
                                                        alpha ? kAlphaFormat : kOpaqueFormat);
  if (surface == nullptr) {
    png_image_free(&image);
    throw EInvalidGraphic(std::string("Out of memory for a picture: ") + SDL_GetError());
  }
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    SDL_FreeSurface(surface);
    throw EInvalidGraphic(message);
  }
  SDL_SetSurfaceBlendMode(surface, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  // Run-length encoding lets the blitter skip clear pixels and copy opaque
  // runs, and blend only the rest.
  if (alpha) SDL_SetSurfaceRLE(surface, 1);
  if (hasAlpha != nullptr) *hasAlpha = alpha;
  return surface;
}

// ---------------------------------------------------------------------------

TCanvas::TCanvas(SDL_Surface* surface, int originX, int originY, TRect clip)
    : surface_(surface), originX_(originX), originY_(originY), clip_(clip) {}

void TCanvas::Changed() const {
  if (OnChanged) OnChanged();
}

void TCanvas::DrawSurface(int x, int y, SDL_Surface* source) {
  if (surface_ == nullptr || source == nullptr) return;
  SDL_Rect clip{clip_.Left, clip_.Top, clip_.Width(), clip_.Height()};
  SDL_SetClipRect(surface_, &clip);
  SDL_Rect dest{originX_ + x, originY_ + y, source->w, source->h};
  SDL_BlitSurface(source, nullptr, surface_, &dest);
  SDL_SetClipRect(surface_, nullptr);
  Changed();
}

void TCanvas::Draw(int x, int y, const TPicture& picture) {
  DrawSurface(x, y, picture.Surface());
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  DrawSurface(x, y, bitmap.Surface());
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  if (surface_ == nullptr || source.surface_ == nullptr) return;
  // Only the part of the source rectangle that lies inside the source is
  // read; the matching part of the destination receives it.
  TRect from{sourceRect.Left + source.originX_, sourceRect.Top + source.originY_,
             sourceRect.Left + source.originX_ + std::min(sourceRect.Width(), dest.Width()),
             sourceRect.Top + source.originY_ + std::min(sourceRect.Height(), dest.Height())};
  TRect inside = Intersect(Intersect(from, SurfaceRect(source.surface_)), source.clip_);
  if (inside.Width() <= 0 || inside.Height() <= 0) return;
  const int destX = originX_ + dest.Left + (inside.Left - from.Left);
  const int destY = originY_ + dest.Top + (inside.Top - from.Top);

  SDL_BlendMode mode;
  SDL_GetSurfaceBlendMode(source.surface_, &mode);
  SDL_SetSurfaceBlendMode(source.surface_, SDL_BLENDMODE_NONE);
  SDL_Rect clip{clip_.Left, clip_.Top, clip_.Width(), clip_.Height()};
  SDL_SetClipRect(surface_, &clip);
  SDL_Rect src{inside.Left, inside.Top, inside.Width(), inside.Height()};
  SDL_Rect to{destX, destY, inside.Width(), inside.Height()};
  SDL_BlitSurface(source.surface_, &src, surface_, &to);
  SDL_SetClipRect(surface_, nullptr);
  SDL_SetSurfaceBlendMode(source.surface_, mode);
  Changed();
}

void TCanvas::FillRect(const TRect& rect, std::uint32_t rgb) {
  if (surface_ == nullptr) return;
  TRect r = Intersect(TRect{rect.Left + originX_, rect.Top + originY_, rect.Right + originX_,
                            rect.Bottom + originY_},
                      clip_);
  SDL_Rect area{r.Left, r.Top, r.Width(), r.Height()};
  SDL_FillRect(surface_, &area,
               SDL_MapRGB(surface_->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  Changed();
}

TCanvas TCanvas::SubCanvas(const TRect& rect) const {
  TRect area{originX_ + rect.Left, originY_ + rect.Top, originX_ + rect.Right,
             originY_ + rect.Bottom};
  return TCanvas(surface_, area.Left, area.Top, Intersect(area, clip_));
}

TColorRGBA TCanvas::Pixel(int x, int y) const {
  x += originX_;
  y += originY_;
  if (surface_ == nullptr || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  SDL_LockSurface(surface_);
  const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
  Uint32 value = 0;
  std::memcpy(&value, row + x * surface_->format->BytesPerPixel,
              std::min<int>(4, surface_->format->BytesPerPixel));
  SDL_UnlockSurface(surface_);
  TColorRGBA c;
  SDL_GetRGBA(value, surface_->format, &c.R, &c.G, &c.B, &c.A);
  return c;
}

// ---------------------------------------------------------------------------

TPicture::TPicture() = default;

TPicture::~TPicture() {
  SDL_FreeSurface(surface_);
}

void TPicture::LoadFromResourceName(std::string_view name) {
  SDL_Surface* decoded = nullptr;
  bool alpha = false;
  std::string error;
  bool done = false;
  {
    TDecodeAhead& ahead = Ahead();
    std::unique_lock lock(ahead.Mutex);
    for (TAheadEntry& entry : ahead.Entries) {
      if (entry.Name != name || entry.State == TAheadEntry::TState::Taken) continue;
      if (entry.State == TAheadEntry::TState::Waiting) {
        entry.State = TAheadEntry::TState::Taken;  // ours to decode, below
        break;
      }
      ahead.Decoded.wait(lock, [&] { return entry.State == TAheadEntry::TState::Decoded; });
      decoded = std::exchange(entry.Surface, nullptr);
      alpha = entry.Alpha;
      error = entry.Error;
      entry.State = TAheadEntry::TState::Taken;
      done = true;
      break;
    }
  }
  if (!done) DecodeResource(name, decoded, alpha, error);
  if (!error.empty()) throw EInvalidGraphic(error);
  Adopt(decoded, alpha);
}

void TPicture::LoadFromBytes(TResourceBytes bytes) {
  bool alpha = false;
  SDL_Surface* decoded = DecodePng(bytes, &alpha);
  Adopt(decoded, alpha);
}

void TPicture::Adopt(SDL_Surface* decoded, bool alpha) {
  static std::atomic<std::uint64_t> loads{0};
  SDL_FreeSurface(surface_);
  surface_ = decoded;
  hasAlpha_ = alpha;
  serial_ = ++loads;
  canvas_ = TCanvas(surface_, 0, 0, SurfaceRect(surface_));
}

int TPicture::Width() const {
  return surface_ ? surface_->w : 0;
}
int TPicture::Height() const {
  return surface_ ? surface_->h : 0;
}

// ---------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  SDL_FreeSurface(surface_);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  canvas_ = TCanvas();
}

void TBitmap::MakePixels() const {
  if (surface_ != nullptr || width_ <= 0 || height_ <= 0) return;
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, kOpaqueFormat);
  if (surface_ == nullptr) throw Exception(std::string("Out of memory: ") + SDL_GetError());
  SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
  canvas_ = TCanvas(surface_, 0, 0, SurfaceRect(surface_));
}

TCanvas& TBitmap::Canvas() {
  MakePixels();
  return canvas_;
}

const TCanvas& TBitmap::Canvas() const {
  MakePixels();
  return canvas_;
}

SDL_Surface* TBitmap::Surface() const {
  MakePixels();
  return surface_;
}

int TBitmap::Width() const {
  return width_;
}
int TBitmap::Height() const {
  return height_;
}

}  // namespace platform
