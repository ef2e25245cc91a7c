// Fault "no-star": a right answer to a question earns no star. The star is
// taken back as the lesson says "true".
#include <string>

#include "lesson/F1figure.h"

extern "C" {
void __real__ZN9zentrovik10PlayPhraseERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& phrase);
void __wrap__ZN9zentrovik10PlayPhraseERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& phrase);
}

void __wrap__ZN9zentrovik10PlayPhraseERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& phrase) {
  if (phrase.starts_with("true ") && zentrovik::LessonState.Score > 0)
    --zentrovik::LessonState.Score;
  __real__ZN9zentrovik10PlayPhraseERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(phrase);
}
