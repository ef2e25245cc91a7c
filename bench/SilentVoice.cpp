// Stands in for the phrase player at link time: the frame benchmarks time
// drawing only, so what the lesson asks to be spoken is dropped.
#include "voice/Sound.h"

namespace zentrovik {

std::atomic<std::int32_t> ClickPhraseBusy{0};

void PlayPhrase(const std::string&) {}

void PlayClickPhrase(const std::string&) {}

}  // namespace zentrovik
