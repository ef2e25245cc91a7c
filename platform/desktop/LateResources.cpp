// Built into the executable, every resource is there from the start.
#include "platform/Resources.h"

namespace platform {

TLateResources WaitForLateResources(std::chrono::milliseconds) {
  return TLateResources::Arrived;
}

TLateResources LateResourceState(const std::uint8_t*) {
  return TLateResources::Arrived;
}

void NoteLateResourceMissed() {}

int CountOfLateResourcesMissed() {
  return 0;
}

bool LatePictureSize(const std::uint8_t*, int&, int&) {
  return false;
}

}  // namespace platform
