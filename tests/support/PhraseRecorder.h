// Stands in for the phrase player at link time: records what the lesson
// asks to be spoken instead of speaking it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct TRecordedPhrase {
  int Tick;    // the value of CurrentTick when the phrase was handed over
  bool Click;  // PlayClickPhrase rather than PlayPhrase
  std::string Text;
  bool operator==(const TRecordedPhrase&) const = default;
};

extern std::vector<TRecordedPhrase> RecordedPhrases;
extern int CurrentTick;

}  // namespace testing_support
