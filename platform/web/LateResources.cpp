// The clips come after the program: the page downloads them (late.bin of
// the resource table, voice.bin on the site) once the program itself is in,
// and hands them over here, on the main thread. Their bytes go, in the
// table's order, into the zeroed room the program keeps for them.
#include <emscripten.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Resources.h"

// Provided by the generated resource table.
extern const int kLateResourceRows[];
extern const int kLateResourceCount;

namespace platform {
namespace {

struct Late {
  std::mutex mutex;
  std::condition_variable changed;
  TLateResources state =
      kLateResourceCount == 0 ? TLateResources::Arrived : TLateResources::Pending;
};

// Never destroyed: the clips' players may wait on it while the page ends.
Late& TheLate() {
  static Late* late = new Late;
  return *late;
}

std::size_t LateBytes() {
  std::size_t bytes = 0;
  for (int i = 0; i < kLateResourceCount; ++i) {
    const TResourceEntry& entry = kResourceEntries[kLateResourceRows[i]];
    bytes += static_cast<std::size_t>(entry.End - entry.Begin);
  }
  return bytes;
}

}  // namespace

TLateResources WaitForLateResources(std::chrono::milliseconds limit) {
  Late& late = TheLate();
  std::unique_lock lock(late.mutex);
  late.changed.wait_for(lock, limit, [&] { return late.state != TLateResources::Pending; });
  return late.state;
}

}  // namespace platform

// Called by the page with the downloaded file in memory it got from malloc,
// which is freed here; with no bytes when the download failed for good. A
// file of another size than the table's is not used: the clips are lost and
// the game goes on in silence.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikLateResourcesArrived(std::uint8_t* bytes, int size) {
  using platform::TLateResources;
  platform::Late& late = platform::TheLate();
  std::lock_guard lock(late.mutex);
  if (late.state == TLateResources::Pending) {
    const bool whole =
        bytes != nullptr && size >= 0 && static_cast<std::size_t>(size) == platform::LateBytes();
    if (whole) {
      std::size_t at = 0;
      for (int i = 0; i < kLateResourceCount; ++i) {
        const platform::TResourceEntry& entry = kResourceEntries[kLateResourceRows[i]];
        const auto length = static_cast<std::size_t>(entry.End - entry.Begin);
        std::memcpy(const_cast<std::uint8_t*>(entry.Begin), bytes + at, length);
        at += length;
      }
    }
    late.state = whole ? TLateResources::Arrived : TLateResources::Lost;
    late.changed.notify_all();
  }
  std::free(bytes);
}
