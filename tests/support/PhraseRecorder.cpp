#include "tests/support/PhraseRecorder.h"

#include "voice/Sound.h"

namespace testing_support {

std::vector<TRecordedPhrase> RecordedPhrases;
int CurrentTick = 0;

}  // namespace testing_support

namespace zentrovik {

std::atomic<std::int32_t> ClickPhraseBusy{0};

void PlayPhrase(const std::string& text) {
  testing_support::RecordedPhrases.push_back({testing_support::CurrentTick, false, text});
}

// Like the real player, a click phrase is dropped while one is speaking; the
// tests raise and lower the flag themselves.
void PlayClickPhrase(const std::string& text) {
  if (ClickPhraseBusy.load() != 0) return;
  testing_support::RecordedPhrases.push_back({testing_support::CurrentTick, true, text});
}

}  // namespace zentrovik
