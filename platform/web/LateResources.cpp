// The clips come after the program: the page downloads them (voice.bin on
// the site, made by tools/web-voice.py) once the program itself is in, and
// hands each over here, on the main thread, as soon as its record is in.
// A record names its resource and carries the WAVE file's samples
// Vorbis-coded, with the bytes around them as they are; decoded, they fill
// the zeroed room the program keeps for that resource: the file the desktop
// program embeds, its samples as the codec gives them back.
#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Resources.h"
#include "platform/web/VorbisWave.h"

// Provided by the generated resource table.
extern const int kLateResourceRows[];
extern const int kLateResourceCount;

namespace platform {
namespace {

constexpr std::uint8_t kVorbisWave = 3;

struct Late {
  std::mutex mutex;
  std::condition_variable changed;
  // By the row's place in kLateResourceRows.
  std::vector<TLateResources> states = std::vector<TLateResources>(
      static_cast<std::size_t>(kLateResourceCount), TLateResources::Pending);
  std::atomic<int> missed{0};
};

// Never destroyed: the clips' players may wait on it while the page ends.
Late& TheLate() {
  static Late* late = new Late;
  return *late;
}

// The place in kLateResourceRows of the row whose bytes start at `begin`, or -1.
int LateSlotOf(const std::uint8_t* begin) {
  for (int i = 0; i < kLateResourceCount; ++i) {
    if (kResourceEntries[kLateResourceRows[i]].Begin == begin) return i;
  }
  return -1;
}

// Reading a record's fields, each checked against its end.
struct Reader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  bool ok = true;

  std::uint32_t U32() {
    if (end - at < 4) {
      ok = false;
      return 0;
    }
    const std::uint32_t value =
        static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
        static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    at += 4;
    return value;
  }
  std::uint8_t U8() {
    if (end - at < 1) {
      ok = false;
      return 0;
    }
    return *at++;
  }
  const std::uint8_t* Bytes(std::size_t count) {
    if (static_cast<std::size_t>(end - at) < count) {
      ok = false;
      return nullptr;
    }
    const std::uint8_t* bytes = at;
    at += count;
    return bytes;
  }
};

// A clip: a WAVE file whose samples come Vorbis-coded (platform/web/VorbisWave.h),
// read in the file's order, as the records after it may use the codec's
// headers it carries; decoded into its room, between the file's bytes
// before and after its samples. `slot` is the clip's place, or -1.
bool UnpackVorbisWave(std::string_view name, std::span<const std::uint8_t> body, int& slot) {
  static TVorbisWaveReader reader;
  TVorbisWave wave;
  const bool read = reader.Read(body, wave);
  const TResourceEntry* entry = FindResourceEntry(name, "WAVE");
  slot = entry == nullptr ? -1 : LateSlotOf(entry->Begin);
  if (!read || slot < 0) return false;
  auto* room = const_cast<std::uint8_t*>(entry->Begin);
  const auto roomSize = static_cast<std::size_t>(entry->End - entry->Begin);
  if (wave.Header.size() + wave.SampleBytes + wave.Trailer.size() != roomSize) return false;
  {
    // A record that came twice (the page tried the file again) is here already.
    std::lock_guard lock(TheLate().mutex);
    if (TheLate().states[static_cast<std::size_t>(slot)] != TLateResources::Pending) return true;
  }
  std::uint8_t* samples = room + wave.Header.size();
  if (!reader.Decode(wave, {samples, wave.SampleBytes})) {
    std::memset(room, 0, roomSize);
    return false;
  }
  std::memcpy(room, wave.Header.data(), wave.Header.size());
  std::memcpy(samples + wave.SampleBytes, wave.Trailer.data(), wave.Trailer.size());
  return true;
}

// Puts a record's resource into its room; false when the record is not
// one of ours or does not fill the room exactly.
bool Unpack(const std::uint8_t* record, std::size_t size, int& slot) {
  Reader read{record, record + size};
  const std::uint8_t nameLength = read.U8();
  const auto* name = read.Bytes(nameLength);
  const std::uint8_t kind = read.U8();
  const std::uint32_t length = read.U32();
  if (!read.ok || length != static_cast<std::size_t>(read.end - read.at)) return false;
  const std::string_view named(reinterpret_cast<const char*>(name), nameLength);
  if (kind == kVorbisWave) return UnpackVorbisWave(named, {read.at, length}, slot);
  return false;
}

void Settle(int slot, TLateResources state) {
  Late& late = TheLate();
  std::lock_guard lock(late.mutex);
  auto& now = late.states[static_cast<std::size_t>(slot)];
  if (now == TLateResources::Pending) now = state;
  late.changed.notify_all();
}

}  // namespace

TLateResources WaitForLateResources(std::chrono::milliseconds limit) {
  Late& late = TheLate();
  std::unique_lock lock(late.mutex);
  const auto pending = [&] {
    return std::count(late.states.begin(), late.states.end(), TLateResources::Pending) > 0;
  };
  late.changed.wait_for(lock, limit, [&] { return !pending(); });
  if (pending()) return TLateResources::Pending;
  const bool lost = std::count(late.states.begin(), late.states.end(), TLateResources::Lost) > 0;
  return lost ? TLateResources::Lost : TLateResources::Arrived;
}

TLateResources LateResourceState(const std::uint8_t* begin) {
  const int slot = LateSlotOf(begin);
  if (slot < 0) return TLateResources::Arrived;  // built in
  Late& late = TheLate();
  std::lock_guard lock(late.mutex);
  return late.states[static_cast<std::size_t>(slot)];
}

void NoteLateResourceMissed() {
  TheLate().missed.fetch_add(1);
}

int CountOfLateResourcesMissed() {
  return TheLate().missed.load();
}

}  // namespace platform

// Called by the page with a record of the speech file in memory it got from
// malloc, which is freed here. A record that cannot be read loses its clip
// only: the game says nothing where it was to be heard.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikLateResourceArrived(std::uint8_t* record, int size) {
  int slot = -1;
  const bool whole = record != nullptr && size > 0 &&
                     platform::Unpack(record, static_cast<std::size_t>(size), slot);
  if (slot >= 0)
    platform::Settle(slot,
                     whole ? platform::TLateResources::Arrived : platform::TLateResources::Lost);
  std::free(record);
}

// Called by the page when the file has come to its end, or when it has
// given up on it: whatever has not come by now is lost, and the game goes
// on without it.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikLateResourcesEnded() {
  for (int slot = 0; slot < kLateResourceCount; ++slot) {
    platform::Settle(slot, platform::TLateResources::Lost);
  }
}

// How many clips were due while still on their way, and were skipped.
extern "C" EMSCRIPTEN_KEEPALIVE int ZentrovikLateResourcesMissed() {
  return platform::CountOfLateResourcesMissed();
}
