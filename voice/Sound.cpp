/*
 * Turns a phrase into a run of clips. The play functions copy the text to the heap for a worker,
 * where Speak splits it and plays each known word in order. ClickPhraseBusy is claimed before a
 * click worker starts and cleared when it ends.
 */
#include "voice/Sound.h"

#include <cstring>
#include <memory>

#include "assets/Loadres.h"
#include "assets/Var.h"
#include "platform/SoundChannel.h"
#include "voice/Thread.h"

namespace zentrovik {

std::atomic<std::int32_t> ClickPhraseBusy{0};

int FindVoiceKey(const char* word) {
  if (word == nullptr) return -1;
  for (int i = 0; i < kVoiceCount; ++i) {
    if (std::strcmp(VoiceTable[i].Key, word) == 0) return i;
  }
  return -1;
}

std::vector<std::string> PhraseWords(std::string_view phrase) {
  char buffer[kPhraseBufferSize];
  // A 300-character phrase is cut to 254, leaving room for the terminator.
  const std::size_t length = std::min(phrase.size(), kPhraseMaxCharacters);
  std::memcpy(buffer, phrase.data(), length);
  buffer[length] = '\0';

  std::vector<std::string> words;
  // Only the blank separates; a tab or a line end is part of a word.
  char* cursor = buffer;
  while (*cursor != '\0') {
    while (*cursor == ' ') ++cursor;
    if (*cursor == '\0') break;
    char* word = cursor;
    while (*cursor != '\0' && *cursor != ' ') ++cursor;
    words.emplace_back(word, static_cast<std::size_t>(cursor - word));
  }
  return words;
}

namespace {

void Speak(void* phrase) {
  std::unique_ptr<std::string> text(static_cast<std::string*>(phrase));
  const std::vector<std::string> words = PhraseWords(*text);
  // The words are copies, so the phrase can go before playback.
  text.reset();
  for (const std::string& word : words) {
    const int row = FindVoiceKey(word.c_str());
    // An unknown word or missing clip is skipped; later words still play.
    if (row < 0 || VoiceBytes[row] == nullptr) continue;
    platform::PlaySoundMemory(VoiceBytes[row]);
  }
}

}  // namespace

void PhraseWorker(void* phrase) {
  Speak(phrase);
}

void ClickPhraseWorker(void* phrase) {
  Speak(phrase);
  ClickPhraseBusy.store(0);
}

void PlayPhrase(const std::string& text) {
  StartWorker(PhraseWorker, new std::string(text));
}

void PlayClickPhrase(const std::string& text) {
  std::int32_t idle = 0;
  // The atomic swap lets just one of two simultaneous clicks through.
  if (!ClickPhraseBusy.compare_exchange_strong(idle, 1)) return;
  // Without a worker to clear the flag, later clicks would stay blocked.
  if (!StartWorker(ClickPhraseWorker, new std::string(text))) ClickPhraseBusy.store(0);
}

}  // namespace zentrovik
