#include "platform/Graphics.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Exception.h"
#include "platform/PixelArena.h"

namespace platform {
namespace {

// The compositor works in 32-bit pixels: opaque surfaces in XRGB, pictures
// with alpha in ARGB, which SDL blends into XRGB on its fast path.
constexpr Uint32 kOpaqueFormat = SDL_PIXELFORMAT_RGB888;
constexpr Uint32 kAlphaFormat = SDL_PIXELFORMAT_ARGB8888;

// Far beyond any picture of ours; refuses absurd headers before allocating.
constexpr png_uint_32 kMaxPictureSide = 8192;

const char kMissingPictureMessage[] = "The png image could not be loaded from the resource ID.";

// Rectangles that do not meet give an empty one, not a negative size: spans 0 to 10 and 20 to 30
// yield Left 20 and Right 10, and Right is then raised to 20.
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
  // The chunks begin after the eight-byte PNG signature.
  std::size_t at = 8;
  while (bytes.size() - at >= 8) {
    const std::uint8_t* header = bytes.data() + at;
    const std::uint32_t length =
        (std::uint32_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    // Needs room for the chunk's data and its four-byte checksum. With 100 bytes left, a length of
    // 88 just fits (100 - 8 - 88 = 4) and 89 does not. Subtracting from what remains, after
    // testing the length, avoids any overflow.
    if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) return false;
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    // Twelve bytes surround the data: length, type and checksum. The test above guarantees that
    // this does not pass the end.
    at += 12 + static_cast<std::size_t>(length);
  }
  return true;
}

// Limits the arena: anything beyond is decoded into memory of its own.
constexpr std::size_t kMaxArenaBytes = 64u << 20;

// The pixel bytes a PNG's header announces, or 0 where it announces none
// we would decode.
std::size_t AnnouncedPixelBytes(TResourceBytes bytes) {
  // The header chunk comes first in a PNG: its type is at byte 12, the width at 16 and the height
  // at 20, so 24 bytes are enough.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return 0;
  auto read32 = [&](std::size_t at) {
    const std::uint8_t* b = bytes.data() + at;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
  };
  const std::uint32_t width = read32(16);
  const std::uint32_t height = read32(20);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return 0;
  // Four bytes per pixel: 640 x 480 gives 1,228,800. This only sizes the arena; DecodePngInto
  // checks the picture again.
  return std::size_t{width} * height * 4;
}

SDL_Surface* DecodePngInto(TResourceBytes bytes, bool* hasAlpha, TPixelArena* arena);

// The pictures being decoded ahead, and by whom.
struct TAheadEntry {
  // The worker moves an entry from Waiting through Decoding to Decoded, and the load then marks it
  // Taken. A load that arrives first goes from Waiting straight to Taken.
  enum class TState { Waiting, Decoding, Decoded, Taken };
  std::string Name;
  TState State = TState::Waiting;
  // Belongs to the entry until a load takes it; FinishDecodeAhead frees what is left.
  SDL_Surface* Surface = nullptr;
  bool Alpha = false;
  std::string Error;  // the load error, when decoding failed
};

// Mutex guards the entries while the worker runs, and Decoded is signalled after each finished
// picture.
struct TDecodeAhead {
  std::mutex Mutex;
  std::condition_variable Decoded;
  std::vector<TAheadEntry> Entries;
  std::shared_ptr<TPixelArena> Arena;  // set before the worker starts
  std::thread Worker;
};

// The worker has to be joined through FinishDecodeAhead before the program exits, since destroying
// a std::thread that is still joinable terminates the process.
TDecodeAhead& Ahead() {
  static TDecodeAhead ahead;
  return ahead;
}

// Turns a decoding failure into text, because an exception cannot leave the worker thread;
// LoadFromResourceName throws it again where the picture is wanted. On failure the surface stays
// as the caller set it.
void DecodeResource(std::string_view name, SDL_Surface*& surface, bool& alpha, std::string& error,
                    TPixelArena* arena) {
  TResourceBytes bytes = FindResource(name, "RCDATA");
  try {
    if (bytes.empty()) throw EInvalidGraphic(kMissingPictureMessage);
    surface = DecodePngInto(bytes, &alpha, arena);
  } catch (const EInvalidGraphic& failure) {
    error = failure.what();
  }
}

void DecodeAheadWorker() {
  TDecodeAhead& ahead = Ahead();
  // Done before the lock is taken, so that a load in the meantime is not held up.
  if (ahead.Arena) ahead.Arena->Populate();
  std::unique_lock lock(ahead.Mutex);
  // Runs from the last entry to the first, 2, 1, 0 for three, so that it meets a loader working
  // from the front instead of racing it for the same picture.
  for (std::size_t i = ahead.Entries.size(); i-- > 0;) {
    TAheadEntry& entry = ahead.Entries[i];
    if (entry.State != TAheadEntry::TState::Waiting) break;  // the loader has got this far
    entry.State = TAheadEntry::TState::Decoding;
    // Decoding happens unlocked, so loads can go on. The reference to the entry stays valid
    // because the list is not changed until the worker has been joined.
    lock.unlock();
    SDL_Surface* surface = nullptr;
    bool alpha = false;
    std::string error;
    DecodeResource(entry.Name, surface, alpha, error, ahead.Arena.get());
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

// A picture that is still on its way: its size, or false.
bool StillComing(TResourceBytes bytes, int& width, int& height) {
  return !bytes.empty() && LatePictureSize(bytes.data(), width, height);
}

// The pictures loaded while their resources were on their way, by resource.
struct TWaitingPicture {
  TPicture* Picture;
  std::string Name;
  const std::uint8_t* Begin;
};
// Never destroyed: pictures that outlive the program's statics still look
// here as they go.
std::vector<TWaitingPicture>& WaitingPictures() {
  static auto* waiting = new std::vector<TWaitingPicture>;
  return *waiting;
}

void StopWaiting(const TPicture* picture) {
  std::erase_if(WaitingPictures(),
                [&](const TWaitingPicture& entry) { return entry.Picture == picture; });
}

}  // namespace

void DecodeAhead(const std::vector<std::string>& names) {
  FinishDecodeAhead();
  TDecodeAhead& ahead = Ahead();
  std::size_t pixelBytes = 0;
  std::vector<std::string> here;  // pictures on their way are not there to decode
  for (const std::string& name : names) {
    TResourceBytes bytes = FindResource(name, "RCDATA");
    int width = 0;
    int height = 0;
    if (StillComing(bytes, width, height)) continue;
    here.push_back(name);
    pixelBytes += (AnnouncedPixelBytes(bytes) + 63) / 64 * 64;
  }
  {
    std::lock_guard lock(ahead.Mutex);
    for (const std::string& name : here) ahead.Entries.push_back({.Name = name});
    if (pixelBytes > 0 && pixelBytes <= kMaxArenaBytes) {
      ahead.Arena = std::make_shared<TPixelArena>(pixelBytes);
    }
  }
  try {
    ahead.Worker = std::thread(DecodeAheadWorker);
  } catch (const std::system_error&) {
    // Without a second thread every picture is simply decoded when loaded.
  }
}

void FinishDecodeAhead() {
  TDecodeAhead& ahead = Ahead();
  // Joined before the mutex is taken: the worker needs that mutex to finish, and holding it here
  // would block both for good.
  if (ahead.Worker.joinable()) ahead.Worker.join();
  std::lock_guard lock(ahead.Mutex);
  // Entries already taken hold null, which SDL_FreeSurface accepts. The surfaces go before the
  // arena, as their pixels may lie in it.
  for (TAheadEntry& entry : ahead.Entries) SDL_FreeSurface(entry.Surface);
  ahead.Entries.clear();
  ahead.Arena.reset();  // the pictures made in it keep it while they live
}

namespace {

// Alpha is the top byte of an ARGB8888 pixel. Rows are stepped by pitch, which may exceed the
// width in bytes.
bool EveryPixelOpaque(const SDL_Surface* surface) {
  const auto* row = static_cast<const std::uint8_t*>(surface->pixels);
  for (int y = 0; y < surface->h; ++y, row += surface->pitch) {
    const auto* pixel = reinterpret_cast<const Uint32*>(row);
    for (int x = 0; x < surface->w; ++x) {
      if ((pixel[x] & 0xFF000000u) != 0xFF000000u) return false;
    }
  }
  return true;
}

// Returns a surface that the caller must free, or throws EInvalidGraphic. Pixels come from the
// arena if one is given and has room, and otherwise from SDL.
SDL_Surface* DecodePngInto(TResourceBytes bytes, bool* hasAlpha, TPixelArena* arena) {
  if (!ChunksFitPicture(bytes)) throw EInvalidGraphic("The png image is cut off.");
  png_image image;
  // libpng's simplified interface requires a zeroed structure with its version filled in.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw EInvalidGraphic(image.message);
  }
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
      image.height > kMaxPictureSide) {
    // libpng holds reading state between the begin and finish calls, so leaving in between has to
    // release it.
    png_image_free(&image);
    throw EInvalidGraphic("The png image has an unsupported size.");
  }
  // Read before the next assignment replaces the file's format with the one asked for.
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // BGRA bytes are ARGB8888 on a little-endian machine; without alpha the
  // fourth byte is filler and the surface is read as XRGB8888.
  image.format = PNG_FORMAT_BGRA;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  const Uint32 format = alpha ? kAlphaFormat : kOpaqueFormat;
  SDL_Surface* surface = nullptr;
  void* pixels =
      arena != nullptr ? arena->Take(std::size_t{image.width} * image.height * 4) : nullptr;
  if (pixels != nullptr) {
    // A surface made this way does not own its pixels; freeing it leaves the arena untouched.
    surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, format);
  }
  if (surface == nullptr) surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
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
  // Tells whether the file has an alpha channel, even if the surface is turned into an opaque one
  // below.
  if (hasAlpha != nullptr) *hasAlpha = alpha;
  if (alpha && EveryPixelOpaque(surface)) {
    // An alpha channel with nothing to blend (the menu picture): drawn as a
    // plain copy, as a picture without one is. ARGB and XRGB lay their bytes
    // out alike, so pixels in the arena are simply read the other way.
    SDL_Surface* opaque =
        (surface->flags & SDL_PREALLOC) != 0
            ? SDL_CreateRGBSurfaceWithFormatFrom(surface->pixels, width, height, 32, surface->pitch,
                                                 kOpaqueFormat)
            : SDL_ConvertSurfaceFormat(surface, kOpaqueFormat, 0);
    // If the second surface cannot be made, the first is kept and blended, which looks the same.
    if (opaque != nullptr) {
      // For arena pixels this frees only the old surface header, and the new one goes on using
      // them; otherwise the new surface has a copy of its own.
      SDL_FreeSurface(surface);
      surface = opaque;
      alpha = false;
    }
  }
  SDL_SetSurfaceBlendMode(surface, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  // Run-length encoding lets the blitter skip clear pixels and copy opaque
  // runs, and blend only the rest.
  if (alpha) SDL_SetSurfaceRLE(surface, 1);
  return surface;
}

}  // namespace

SDL_Surface* DecodePng(TResourceBytes bytes, bool* hasAlpha) {
  return DecodePngInto(bytes, hasAlpha, nullptr);
}

// ---------------------------------------------------------------------------

TCanvas::TCanvas(SDL_Surface* surface, int originX, int originY, TRect clip)
    : surface_(surface), originX_(originX), originY_(originY), clip_(clip) {}

// The drawing methods end with this, which lets a form present its window after each operation.
void TCanvas::Changed() const {
  if (OnChanged) OnChanged();
}

// Coordinates are relative to the canvas origin: x 5 on a canvas at 10 lands on column 15. The
// source's own blend mode decides between blending and plain copying.
void TCanvas::DrawSurface(int x, int y, SDL_Surface* source) {
  if (surface_ == nullptr || source == nullptr) return;
  SDL_Rect clip{clip_.Left, clip_.Top, clip_.Width(), clip_.Height()};
  SDL_SetClipRect(surface_, &clip);
  SDL_Rect dest{originX_ + x, originY_ + y, source->w, source->h};
  SDL_BlitSurface(source, nullptr, surface_, &dest);
  // Other canvases may share this surface with clips of their own, so the clip is lifted again.
  SDL_SetClipRect(surface_, nullptr);
  Changed();
}

void TCanvas::Draw(int x, int y, const TPicture& picture) {
  DrawSurface(x, y, picture.Surface());
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  DrawSurface(x, y, bitmap.Surface());
}

// Copies without scaling, so the smaller of the two sizes applies, and alpha is copied as it is
// instead of blended.
void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  if (surface_ == nullptr || source.surface_ == nullptr) return;
  // Only the part of the source rectangle that lies inside the source is
  // read; the matching part of the destination receives it.
  TRect from{sourceRect.Left + source.originX_, sourceRect.Top + source.originY_,
             sourceRect.Left + source.originX_ + std::min(sourceRect.Width(), dest.Width()),
             sourceRect.Top + source.originY_ + std::min(sourceRect.Height(), dest.Height())};
  TRect inside = Intersect(Intersect(from, SurfaceRect(source.surface_)), source.clip_);
  if (inside.Width() <= 0 || inside.Height() <= 0) return;
  // Shifts the target by what was cut off on the left: with both origins at 0, a source from -5 to
  // 15 keeps 0 to 15, and a destination Left of 30 becomes 35.
  const int destX = originX_ + dest.Left + (inside.Left - from.Left);
  const int destY = originY_ + dest.Top + (inside.Top - from.Top);

  SDL_BlendMode mode;
  SDL_GetSurfaceBlendMode(source.surface_, &mode);
  // The blend mode belongs to the source surface, not to this call, so it is saved and put back
  // after the copy.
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

// The colour holds red in bits 16 to 23, then green, then blue: 0xFF8000 is red 255, green 128,
// blue 0. SDL_MapRGB fits it to the surface's format.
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

// The origin is the rectangle's corner even where that lies outside the clip, while the clip can
// only shrink. The new canvas starts without an OnChanged hook.
TCanvas TCanvas::SubCanvas(const TRect& rect) const {
  TRect area{originX_ + rect.Left, originY_ + rect.Top, originX_ + rect.Right,
             originY_ + rect.Bottom};
  return TCanvas(surface_, area.Left, area.Top, Intersect(area, clip_));
}

TColorRGBA TCanvas::Pixel(int x, int y) const {
  x += originX_;
  y += originY_;
  // Checked against the surface and not the clip; a point outside gives a zeroed colour.
  if (surface_ == nullptr || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  // A run-length encoded surface has readable pixels only while it is locked.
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
  StopWaiting(this);
  SDL_FreeSurface(surface_);
}

void TPicture::LoadFromResourceName(std::string_view name) {
  StopWaiting(this);
  TResourceBytes bytes = FindResource(name, "RCDATA");
  int width = 0;
  int height = 0;
  if (StillComing(bytes, width, height)) {
    // Zeroed pixels are transparent: drawn, it shows what lies under it.
    SDL_Surface* standIn = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kAlphaFormat);
    if (standIn == nullptr) {
      throw EInvalidGraphic(std::string("Out of memory for a picture: ") + SDL_GetError());
    }
    SDL_SetSurfaceBlendMode(standIn, SDL_BLENDMODE_BLEND);
    Adopt(standIn, true);
    WaitingPictures().push_back({this, std::string(name), bytes.data()});
    return;
  }
  SDL_Surface* decoded = nullptr;
  bool alpha = false;
  std::string error;
  bool done = false;
  std::shared_ptr<TPixelArena> arena;
  {
    TDecodeAhead& ahead = Ahead();
    std::unique_lock lock(ahead.Mutex);
    for (TAheadEntry& entry : ahead.Entries) {
      if (entry.Name != name || entry.State == TAheadEntry::TState::Taken) continue;
      if (entry.State == TAheadEntry::TState::Waiting) {
        entry.State = TAheadEntry::TState::Taken;  // ours to decode, below
        arena = ahead.Arena;
        break;
      }
      arena = ahead.Arena;
      ahead.Decoded.wait(lock, [&] { return entry.State == TAheadEntry::TState::Decoded; });
      decoded = std::exchange(entry.Surface, nullptr);
      alpha = entry.Alpha;
      error = entry.Error;
      entry.State = TAheadEntry::TState::Taken;
      done = true;
      break;
    }
  }
  if (!done) DecodeResource(name, decoded, alpha, error, arena.get());
  if (!error.empty()) throw EInvalidGraphic(error);
  Adopt(decoded, alpha);
  if (decoded != nullptr && (decoded->flags & SDL_PREALLOC) != 0) arena_ = std::move(arena);
}

bool LatePictureArrived(const std::uint8_t* begin) {
  std::vector<TWaitingPicture> arrived;
  std::erase_if(WaitingPictures(), [&](const TWaitingPicture& entry) {
    if (entry.Begin != begin) return false;
    arrived.push_back(entry);
    return true;
  });
  for (const TWaitingPicture& entry : arrived) {
    try {
      entry.Picture->LoadFromResourceName(entry.Name);
    } catch (const EInvalidGraphic&) {
      // Broken on the way: the transparent picture stays, as one that never came.
    }
  }
  return !arrived.empty();
}

void TPicture::LoadFromBytes(TResourceBytes bytes) {
  StopWaiting(this);
  bool alpha = false;
  SDL_Surface* decoded = DecodePng(bytes, &alpha);
  Adopt(decoded, alpha);
}

// Takes ownership of the surface. The old surface is freed before its arena is let go, since it
// may point there.
void TPicture::Adopt(SDL_Surface* decoded, bool alpha) {
  static std::atomic<std::uint64_t> loads{0};
  SDL_FreeSurface(surface_);
  arena_.reset();
  surface_ = decoded;
  hasAlpha_ = alpha;
  // The counter is shared by all pictures, so each load gets a number of its own, even when a
  // picture is loaded again.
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

// The same size keeps the contents. Another size discards them, and new pixels are made when next
// needed; negative sizes count as 0.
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

// Allocates on first use, so a bitmap that is only sized costs no pixel memory. With a zero side
// the surface stays null, which DrawSurface and CopyRect accept.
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

// Read from the stored size and not the surface, so asking does not allocate pixels.
int TBitmap::Width() const {
  return width_;
}
int TBitmap::Height() const {
  return height_;
}

}  // namespace platform
