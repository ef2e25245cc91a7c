// Speaking phrases: lines of voice keys, each played from its preloaded clip
// on a worker thread of its own, so the GUI thread never waits for audio.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrovik {

// 1 while a click phrase is being spoken, else 0.
extern std::atomic<std::int32_t> ClickPhraseBusy;

// The row of VoiceTable whose key is exactly word (case included), or -1.
int FindVoiceKey(const char* word);

// Narration: every call is spoken.
void PlayPhrase(const std::string& text);
// The phrase answering a click: dropped while another click phrase speaks.
void PlayClickPhrase(const std::string& text);

// A worker's copy of its phrase holds at most this many characters.
constexpr std::size_t kPhraseBufferSize = 256;
constexpr std::size_t kPhraseMaxCharacters = kPhraseBufferSize - 2;

// The words a worker speaks for a phrase: the first kPhraseMaxCharacters
// characters, split at spaces only; runs of spaces give no empty word.
std::vector<std::string> PhraseWords(std::string_view phrase);

// Worker procedures; each takes ownership of its std::string phrase.
void PhraseWorker(void* phrase);
void ClickPhraseWorker(void* phrase);

}  // namespace zentrovik
