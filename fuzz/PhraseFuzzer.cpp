// Splits the input as a phrase and looks each word up among the voice keys,
// then speaks it through the worker procedure (no clips are loaded, so
// nothing plays) and looks the raw text up as one key.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "assets/Var.h"
#include "voice/Sound.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "phrase fuzzer: %s\n", what);
  std::abort();
}

void CheckKey(const char* word) {
  const int row = zentrovik::FindVoiceKey(word);
  Require(row >= -1 && row < zentrovik::kVoiceCount, "a row out of the table");
  if (row >= 0) Require(std::strcmp(zentrovik::VoiceTable[row].Key, word) == 0, "a wrong row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto words = zentrovik::PhraseWords(text);

  // The words, blanks put back between them, are the phrase's first 254
  // characters up to any NUL, leading and trailing blanks and runs of
  // blanks aside.
  std::string_view kept(text);
  kept = kept.substr(0, std::min(kept.size(), zentrovik::kPhraseMaxCharacters));
  kept = kept.substr(0, kept.find('\0'));
  std::string squeezed;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
    squeezed += kept[i];
  }
  if (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  std::string joined;
  for (const std::string& word : words) {
    Require(!word.empty(), "an empty word");
    Require(word.find(' ') == std::string::npos && word.find('\0') == std::string::npos,
            "a word holds a blank or a NUL");
    if (!joined.empty()) joined += ' ';
    joined += word;
    CheckKey(word.c_str());
  }
  Require(joined == squeezed, "the words are not the phrase");

  CheckKey(text.c_str());
  zentrovik::PhraseWorker(new std::string(text));
  return 0;
}
