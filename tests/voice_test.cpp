// The vocabulary, the phrase player and the sound channel under it. This
// program runs with SDL's disk audio driver, so what is played can be read
// back from the file it writes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "assets/Loadres.h"
#include "assets/Var.h"
#include "platform/SoundChannel.h"
#include "voice/Sound.h"

using namespace zentrovik;
using Clock = std::chrono::steady_clock;

namespace {

// One buffer of the channel's device. A player returns once the last of its
// clip has gone into the device's buffers, which run up to two buffers
// ahead of what is heard.
constexpr double kBufferSeconds = 1024.0 / 22050;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A mono 22050 Hz 16-bit WAVE image of a steady tone.
std::vector<std::uint8_t> ToneWave(double seconds, int level) {
  const std::uint32_t samples = static_cast<std::uint32_t>(seconds * 22050);
  const std::uint32_t dataBytes = samples * 2;
  std::vector<std::uint8_t> w;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    w.push_back(static_cast<std::uint8_t>(v));
    w.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(t[i]));
  };
  tag("RIFF");
  put32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(44100);
  put16(2);
  put16(16);
  tag("data");
  put32(dataBytes);
  for (std::uint32_t i = 0; i < samples; ++i) {
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(level * std::sin(i * 0.05))));
  }
  return w;
}

// Playing time of a shipped clip in the channel's format.
double ConvertedSeconds(const char* resource) {
  return static_cast<double>(
             platform::ConvertWaveForChannel(platform::FindResource(resource, "WAVE"))) /
         22050.0;
}

// The samples of a shipped mono 22050 Hz clip, which the channel plays
// unchanged.
std::vector<std::int16_t> ClipSamples(const char* resource) {
  const auto bytes = platform::FindResource(resource, "WAVE");
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      std::vector<std::int16_t> samples(size / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// Where `needle` (its first 1000 samples) first occurs in `haystack` at or
// after `from`, or -1.
long Find(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle,
          std::size_t from) {
  const std::size_t n = std::min<std::size_t>(needle.size(), 1000);
  if (n == 0) return -1;
  for (std::size_t i = from; i + n <= haystack.size(); ++i) {
    if (haystack[i] == needle[0] &&
        std::equal(needle.begin(), needle.begin() + n, haystack.begin() + i)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

struct VoiceEnvironment : testing::Environment {
  void SetUp() override { LoadVoices(); }
  // As at the end of the program: the channel's threads are ended.
  void TearDown() override { FreeVoices(); }
};
testing::Environment* const kVoices = testing::AddGlobalTestEnvironment(new VoiceEnvironment);

}  // namespace

TEST(FindVoiceKey, MatchesWholeKeysExactly) {
  const struct {
    const char* word;
    int row;
  } cases[] = {
      {"start0", 0},
      {"1", 1},
      {"10", 10},
      {"1th", 11},
      {"10th", 20},
      {"item1", 21},
      {"item10", 30},
      {"letspress", 31},
      {"ask", 36},
      {"ask0", 44},
      {"st56", 50},
      {"bonus2", 47},
      // resource names are not keys
      {"start", -1},
      {"f1", -1},
      {"i3", -1},
      // case matters, nothing is trimmed, no prefix match
      {"Item3", -1},
      {"ITEM3", -1},
      {"item3 ", -1},
      {" item3", -1},
      {"item", -1},
      {"as", -1},
      {"0", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.row, FindVoiceKey(c.word));
  }
  EXPECT_EQ(-1, FindVoiceKey(nullptr));
}

TEST(FindVoiceKey, EveryKeyFindsItsOwnRow) {
  for (int i = 0; i < kVoiceCount; ++i) EXPECT_EQ(i, FindVoiceKey(VoiceTable[i].Key));
}

TEST(PhraseWords, SplitsAtBlanksOnly) {
  using Words = std::vector<std::string>;
  const struct {
    std::string phrase;
    Words words;
  } cases[] = {
      {"figure 3", {"figure", "3"}},
      {"true  ask0 item5", {"true", "ask0", "item5"}},
      {" count", {"count"}},
      {"molod ", {"molod"}},
      {"   ", {}},
      {"", {}},
      {"item3\tcount", {"item3\tcount"}},
      {"item3\ncount", {"item3\ncount"}},
      {"congratulation prize 0 st56", {"congratulation", "prize", "0", "st56"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phrase);
    EXPECT_EQ(c.words, PhraseWords(c.phrase));
  }
}

TEST(PhraseWords, KeepsOnlyTheFirst254Characters) {
  // 60 words of "item1 " is 360 characters: the 43rd word starts at 252 and
  // is cut to "it", the rest is ignored.
  std::string phrase;
  for (int i = 0; i < 60; ++i) phrase += "item1 ";
  const auto words = PhraseWords(phrase);
  ASSERT_EQ(43u, words.size());
  EXPECT_EQ("item1", words[41]);
  EXPECT_EQ("it", words[42]);
  EXPECT_EQ(-1, FindVoiceKey(words[42].c_str()));
}

TEST(SoundChannel, APlayerWaitsUntilItsClipHasPlayed) {
  const auto tone = ToneWave(0.4, 3000);
  ASSERT_TRUE(platform::PrepareSound(tone));
  const auto start = Clock::now();
  platform::PlaySoundMemory(tone.data());
  const double took = SecondsSince(start);
  EXPECT_GE(took, 0.4 - 2 * kBufferSeconds);
  EXPECT_LT(took, 1.0);
}

TEST(SoundChannel, ANewClipStopsTheOldOneAndReleasesItsPlayer) {
  const auto longTone = ToneWave(4.0, 3000);
  const auto shortTone = ToneWave(0.3, 2000);
  ASSERT_TRUE(platform::PrepareSound(longTone));
  ASSERT_TRUE(platform::PrepareSound(shortTone));
  const auto start = Clock::now();
  auto first = std::async(std::launch::async, [&] {
    platform::PlaySoundMemory(longTone.data());
    return SecondsSince(start);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double secondStarted = SecondsSince(start);
  platform::PlaySoundMemory(shortTone.data());
  const double secondEnded = SecondsSince(start);
  const double firstEnded = first.get();
  EXPECT_LT(firstEnded, secondStarted + 0.15) << "the first player is released at once";
  EXPECT_GE(secondEnded - secondStarted, 0.3 - 2 * kBufferSeconds)
      << "the new clip plays to its end";
  EXPECT_LT(secondEnded, 2.0);
}

TEST(SoundChannel, AnImageNotPreparedIsPreparedWhenPlayedAndJunkIsRefused) {
  const auto tone = ToneWave(0.1, 1000);
  const auto start = Clock::now();
  platform::PlaySoundMemory(tone.data());
  EXPECT_GE(SecondsSince(start), 0.1 - 2 * kBufferSeconds);
  const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'};
  EXPECT_FALSE(platform::PrepareSound(junk));
  platform::PlaySoundMemory(junk.data());  // returns at once, plays nothing
}

TEST(ClickPhrase, IsRefusedWhileOneIsSpokenAndTheFlagFallsAtItsEnd) {
  ASSERT_EQ(0, ClickPhraseBusy.load());
  const auto start = Clock::now();
  PlayClickPhrase("item2 count");
  EXPECT_EQ(1, ClickPhraseBusy.load());
  PlayClickPhrase("item9 count");  // dropped, never spoken
  EXPECT_EQ(1, ClickPhraseBusy.load());
  while (ClickPhraseBusy.load() == 1 && SecondsSince(start) < 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double spoken = SecondsSince(start);
  const double expected = static_cast<double>(ConvertedSeconds("i2") + ConvertedSeconds("cnt"));
  EXPECT_EQ(0, ClickPhraseBusy.load());
  EXPECT_NEAR(expected, spoken, 0.25) << "only the first click phrase was spoken";

  // A phrase of no known word still raises and lowers the flag.
  PlayClickPhrase("   ");
  const auto again = Clock::now();
  while (ClickPhraseBusy.load() == 1 && SecondsSince(again) < 2) std::this_thread::yield();
  EXPECT_EQ(0, ClickPhraseBusy.load());
}

TEST(SoundChannel, ClosesTheDeviceAfterSilenceAndOpensItForTheNextClip) {
  // With the disk driver an open device keeps writing (silence included)
  // to its file; a closed one writes nothing.
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(nullptr, file);
  auto size = [file] {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<long long>(bytes);
  };
  const auto tone = ToneWave(0.2, 3000);
  ASSERT_TRUE(platform::PrepareSound(tone));
  platform::PlaySoundMemory(tone.data());
  const long long whilePlaying = size();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(size(), whilePlaying) << "open: the device writes even in silence";
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  const long long afterSilence = size();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(afterSilence, size()) << "closed after seconds of silence";
  const auto start = Clock::now();
  platform::PlaySoundMemory(tone.data());
  EXPECT_GE(SecondsSince(start), 0.2 - 2 * kBufferSeconds)
      << "the next clip opens it again and plays";
  EXPECT_GT(size(), 0);
}

TEST(SoundChannel, ALostDeviceIsGivenUpAndTheDefaultOneIsOpenedAgainLater) {
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(nullptr, file);
  const std::string recording = file;
  const auto longTone = ToneWave(4.0, 3000);
  const auto tone = ToneWave(0.6, 2000);
  ASSERT_TRUE(platform::PrepareSound(longTone));
  ASSERT_TRUE(platform::PrepareSound(tone));
  const auto start = Clock::now();
  auto playing = std::async(std::launch::async, [&] {
    platform::PlaySoundMemory(longTone.data());
    return SecondsSince(start);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The audio system names the device it lost; only the open one matters.
  const double lostAt = SecondsSince(start);
  for (std::uint32_t device = 1; device <= 64; ++device) platform::SoundDeviceRemoved(device);
  EXPECT_LT(playing.get(), lostAt + 0.2) << "the clip on the lost device lets its player go";

  // No way out at the moment: plays return at once (well before the clip's
  // length; closing the lost device and the failed open take a moment).
  const std::string nowhere = "/nonexistent/zentrovik/sound.raw";
  setenv("SDL_DISKAUDIOFILE", nowhere.c_str(), 1);
  auto playTook = [&] {
    const auto at = Clock::now();
    platform::PlaySoundMemory(tone.data());
    return SecondsSince(at);
  };
  EXPECT_LT(playTook(), 0.3) << "no device";
  // It is not tried again at every clip, only after a while.
  setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
  EXPECT_LT(playTook(), 0.3) << "tried again too soon";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_GE(playTook(), 0.6 - 2 * kBufferSeconds) << "the device is back and the clip is heard";
}

// Kept last: it closes the channel for the rest of this program.
TEST(SpokenPhrase, IsHeardClipAfterClipAndClosingReleasesEveryPlayer) {
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(nullptr, file) << "run with SDL's disk audio driver";
  PlayPhrase("Figure figure 3 nothing");  // "Figure" and "nothing" are no keys
  std::this_thread::sleep_for(
      std::chrono::duration<double>(ConvertedSeconds("fig") + ConvertedSeconds("f3") + 0.4));

  const auto longTone = ToneWave(5.0, 3000);
  ASSERT_TRUE(platform::PrepareSound(longTone));
  auto waiting = std::async(std::launch::async, [&] {
    const auto start = Clock::now();
    platform::PlaySoundMemory(longTone.data());
    return SecondsSince(start);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  FreeVoices();
  EXPECT_LT(waiting.get(), 1.0) << "closing releases the waiting player";
  const auto start = Clock::now();
  platform::PlaySoundMemory(longTone.data());
  EXPECT_LT(SecondsSince(start), 0.1) << "after closing, plays return at once";

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> heard(raw.size() / 2);
  std::memcpy(heard.data(), raw.data(), heard.size() * 2);
  const auto figure = ClipSamples("fig");
  const auto three = ClipSamples("f3");
  const long figureAt = Find(heard, figure, 0);
  ASSERT_GE(figureAt, 0) << "the clip of figure was played";
  const long threeAt = Find(heard, three, static_cast<std::size_t>(figureAt));
  ASSERT_GE(threeAt, 0) << "the clip of 3 was played after it";
  const double gapMs =
      1000.0 * static_cast<double>(threeAt - figureAt - static_cast<long>(figure.size())) / 22050;
  std::printf("silence between two clips of a phrase: %.1f ms\n", gapMs);
  EXPECT_GE(gapMs, 0.0);
  // The next word follows the last samples of the first in the same buffer.
  EXPECT_LE(gapMs, 5.0);
}
