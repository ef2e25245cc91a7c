// The pictures the menu does not show come after the program, so that the
// menu waits only for its own: the page downloads them (pictures.bin on
// the site, made by tools/web-pictures.py) beside the speech once the
// program is in, and hands each over here, on the main thread, as soon as
// its record is in. A record names its resource and carries its PNG file
// as it is, which fills the zeroed room the program keeps for it. Until
// then the picture is a transparent one of its size (TPicture), so a
// lesson opened early is drawn without it, and drawn again as it comes.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"

// Provided by the generated resource table.
extern const platform::TLatePicture kLatePictures[];
extern const int kLatePictureCount;

namespace platform {
namespace {

constexpr std::uint8_t kPicture = 2;
constexpr double kRepaintAfterMs = 50;

struct LatePictures {
  std::mutex mutex;
  // By the picture's place in kLatePictures: its bytes are here.
  std::vector<bool> here = std::vector<bool>(static_cast<std::size_t>(kLatePictureCount), false);
};

LatePictures& TheLatePictures() {
  static LatePictures* late = new LatePictures;
  return *late;
}

// The place in kLatePictures of the picture whose bytes start at `begin`, or -1.
int LatePictureOf(const std::uint8_t* begin) {
  for (int i = 0; i < kLatePictureCount; ++i) {
    if (kResourceEntries[kLatePictures[i].Row].Begin == begin) return i;
  }
  return -1;
}

std::uint32_t ReadU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Puts a picture's record into its room; the resource's start, or null when
// the record is not one of ours, came before, or does not fill the room
// exactly.
const std::uint8_t* UnpackPicture(const std::uint8_t* record, std::size_t size) {
  if (size < 1) return nullptr;
  const std::size_t nameLength = record[0];
  if (size < 1 + nameLength + 1 + 4) return nullptr;
  const std::string_view name(reinterpret_cast<const char*>(record + 1), nameLength);
  const std::uint8_t kind = record[1 + nameLength];
  const std::uint32_t length = ReadU32(record + 1 + nameLength + 1);
  const std::uint8_t* bytes = record + 1 + nameLength + 1 + 4;
  if (kind != kPicture || length != size - (1 + nameLength + 1 + 4)) return nullptr;
  const TResourceEntry* entry = FindResourceEntry(name, "RCDATA");
  const int slot = entry == nullptr ? -1 : LatePictureOf(entry->Begin);
  if (slot < 0 || length != static_cast<std::size_t>(entry->End - entry->Begin)) return nullptr;
  LatePictures& late = TheLatePictures();
  std::lock_guard lock(late.mutex);
  if (late.here[static_cast<std::size_t>(slot)]) return nullptr;  // the page tried the file again
  std::memcpy(const_cast<std::uint8_t*>(entry->Begin), bytes, length);
  late.here[static_cast<std::size_t>(slot)] = true;
  return entry->Begin;
}

// The windows shown are drawn again a moment after a picture has come,
// once for the pictures that come together (on a repeat visit, all at
// once).
void RepaintSoon() {
  static bool queued = false;
  if (queued) return;
  queued = true;
  emscripten_set_timeout(
      [](void*) {
        queued = false;
        Application->RepaintShownForms();
      },
      kRepaintAfterMs, nullptr);
}

}  // namespace

bool LatePictureSize(const std::uint8_t* begin, int& width, int& height) {
  const int slot = LatePictureOf(begin);
  if (slot < 0) return false;  // built in
  LatePictures& late = TheLatePictures();
  std::lock_guard lock(late.mutex);
  if (late.here[static_cast<std::size_t>(slot)]) return false;
  width = kLatePictures[slot].Width;
  height = kLatePictures[slot].Height;
  return true;
}

}  // namespace platform

// Called by the page with a picture's record of pictures.bin in memory it
// got from malloc, which is freed here. The pictures loaded from it so far
// take its pixels, and the windows shown are drawn again with them soon. A
// record that cannot be read leaves its picture transparent.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikLatePictureArrived(std::uint8_t* record, int size) {
  const std::uint8_t* begin = record != nullptr && size > 0
                                  ? platform::UnpackPicture(record, static_cast<std::size_t>(size))
                                  : nullptr;
  std::free(record);
  if (begin != nullptr && platform::LatePictureArrived(begin)) platform::RepaintSoon();
}
