// Named resources embedded in the executable at build time.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

using TResourceBytes = std::span<const std::uint8_t>;

// One row of the resource list, as generated into the executable.
struct TResourceEntry {
  const char* Name;
  const char* Type;
  const std::uint8_t* Begin;
  const std::uint8_t* End;
  int HotSpotX;  // cursors only
  int HotSpotY;
};

// Finds a resource by name and type, both compared without regard to case.
// The bytes stay valid for the whole run; an empty span means "not found".
TResourceBytes FindResource(std::string_view name, std::string_view type);

// The entry itself, for the few callers that need more than the bytes.
const TResourceEntry* FindResourceEntry(std::string_view name, std::string_view type);

// In the browser the clips' bytes come after the program, in a file of
// their own, one clip after another, so that the menu does not wait for
// them; until each is in, its resource is zeroed room of the right size.
// Everywhere else every resource is there from the start.
enum class TLateResources { Arrived, Pending, Lost };
// Waits up to `limit` for all of them to arrive or be lost: Pending while
// any is still on its way, Lost when all are in but some.
TLateResources WaitForLateResources(std::chrono::milliseconds limit);
// Whether the resource starting at `begin` is here.
TLateResources LateResourceState(const std::uint8_t* begin);
// A resource was wanted while still on its way, and went without; the
// page's tests and benchmark read how often (CountOfLateResourcesMissed).
void NoteLateResourceMissed();
int CountOfLateResourcesMissed();

// In the browser the pictures the menu does not show come after the
// program too (and after the menu has been drawn); until each is in, its
// resource is zeroed room. True while the picture whose resource starts at
// `begin` is still on its way, with the size it will have. Always false
// elsewhere.
bool LatePictureSize(const std::uint8_t* begin, int& width, int& height);

// A picture that comes late: its row of the resource table, and its size.
struct TLatePicture {
  int Row;
  int Width;
  int Height;
};

}  // namespace platform

// Provided by the generated resource table linked into each program.
extern "C++" {
extern const platform::TResourceEntry kResourceEntries[];
extern const int kResourceEntryCount;
}
