// Built into the executable, every resource is there from the start.
#include "platform/Resources.h"

namespace platform {

TLateResources WaitForLateResources(std::chrono::milliseconds) {
  return TLateResources::Arrived;
}

}  // namespace platform
