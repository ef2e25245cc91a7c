// What the child hears: the silence between two clips of one phrase, and the
// delay from a play request to the phrase's first sample. The real phrase
// player runs on SDL's disk audio driver, which writes the channel's output
// (raw S16 mono 22050 Hz) to a file in real time; a watcher thread notes when
// the file grows, which dates the samples, and the clips are found in the
// stream by their content.
//
//   bench_voice OUTPUT.raw
//   bench_voice --server RECORDING.raw
//
// With --server the channel plays through SDL's usual driver (a sound
// server, such as PulseAudio), and RECORDING.raw is what that server
// played, written in real time by a recorder started beforehand (S16 mono
// 22050 Hz); its growth dates the samples the same way.
//
// Prints "gap_ms <ms>" and "latency_ms <ms>" per phrase, then the medians
// and maxima.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "assets/Loadres.h"
#include "assets/Var.h"
#include "platform/Resources.h"
#include "platform/SoundChannel.h"
#include "voice/Sound.h"

using namespace zentrovik;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 22050.0;
// Samples of a clip's start that must match for it to be found.
constexpr std::size_t kMatchSamples = 1000;

// Two-word phrases as the lesson speaks them.
const char* const kPhrases[] = {
    "figure 1",    "figure 2",    "figure 3",     "figure 4",  "figure 5",
    "figure 6",    "figure 7",    "figure 8",     "figure 9",  "item2 count",
    "item7 count", "molod press", "umniza press", "true ask0", "false ask0",
};

struct TGrowth {
  double Ms;
  std::uintmax_t Bytes;
};

double MsSince(Clock::time_point origin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

std::vector<std::int16_t> ClipSamples(const char* key) {
  const int row = FindVoiceKey(key);
  if (row < 0) return {};
  const auto bytes = platform::FindResource(VoiceTable[row].ResourceName, "WAVE");
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

long Find(const std::vector<std::int16_t>& stream, const std::vector<std::int16_t>& clip,
          std::size_t from) {
  const std::size_t n = std::min(clip.size(), kMatchSamples);
  if (n == 0) return -1;
  for (std::size_t i = from; i + n <= stream.size(); ++i) {
    if (stream[i] == clip[0] && std::equal(clip.begin(), clip.begin() + n, stream.begin() + i)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  const bool server = argc == 3 && std::strcmp(argv[1], "--server") == 0;
  if (argc != 2 && !server) {
    std::fprintf(stderr, "usage: bench_voice OUTPUT.raw | bench_voice --server RECORDING.raw\n");
    return 2;
  }
  const char* file = argv[argc - 1];
  if (!server) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file, 1);
  }

  const Clock::time_point origin = Clock::now();
  std::vector<TGrowth> growth;
  std::atomic<bool> watching{true};
  std::thread watcher([&] {
    std::uintmax_t last = 0;
    while (watching.load()) {
      struct stat info;
      if (stat(file, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) != last) {
        last = static_cast<std::uintmax_t>(info.st_size);
        growth.push_back({MsSince(origin), last});
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  LoadVoices();
  // The stream's first steps give the pace against which samples are dated.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::mt19937 random(7);
  std::vector<double> requested;
  for (const char* phrase : kPhrases) {
    const auto words = PhraseWords(phrase);
    double seconds = 0.3;
    for (const auto& word : words) seconds += ClipSamples(word.c_str()).size() / kRate;
    // A request at a random point of the channel's buffer cycle.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 12000));
    requested.push_back(MsSince(origin));
    PlayPhrase(phrase);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  FreeVoices();
  watching.store(false);
  watcher.join();

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> heard(raw.size() / 2);
  std::memcpy(heard.data(), raw.data(), heard.size() * 2);

  // When the channel's device produced the byte at `offset`. The file is
  // written through a stdio buffer, so it grows in steps of several device
  // buffers; between two steps the device ran at an even pace, so the time
  // is interpolated between them.
  auto producedAt = [&](std::uintmax_t offset) {
    for (std::size_t i = 1; i < growth.size(); ++i) {
      if (growth[i].Bytes > offset) {
        const TGrowth& a = growth[i - 1];
        const TGrowth& b = growth[i];
        if (offset < a.Bytes) return -1.0;  // before the first step: no pace known
        return a.Ms + (b.Ms - a.Ms) * static_cast<double>(offset - a.Bytes) /
                          static_cast<double>(b.Bytes - a.Bytes);
      }
    }
    return -1.0;
  };

  std::vector<double> gaps;
  std::vector<double> latencies;
  std::size_t cursor = 0;
  bool complete = true;
  for (std::size_t p = 0; p < std::size(kPhrases); ++p) {
    const auto words = PhraseWords(kPhrases[p]);
    long previousEnd = -1;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const auto clip = ClipSamples(words[w].c_str());
      const long at = Find(heard, clip, cursor);
      if (at < 0) {
        std::printf("missing %s in \"%s\"\n", words[w].c_str(), kPhrases[p]);
        complete = false;
        break;
      }
      if (w == 0) {
        const double produced = producedAt(static_cast<std::uintmax_t>(at) * 2);
        if (produced < 0) {
          std::printf("latency not dated  %s\n", kPhrases[p]);
        } else {
          latencies.push_back(produced - requested[p]);
          std::printf("latency_ms %.2f  %s\n", produced - requested[p], kPhrases[p]);
        }
      } else {
        const double gap = 1000.0 * static_cast<double>(at - previousEnd) / kRate;
        gaps.push_back(gap);
        std::printf("gap_ms %.2f  %s\n", gap, kPhrases[p]);
      }
      previousEnd = at + static_cast<long>(clip.size());
      cursor = static_cast<std::size_t>(previousEnd);
    }
  }
  std::printf("gap_median_ms %.2f gap_max_ms %.2f latency_median_ms %.2f latency_max_ms %.2f\n",
              Median(gaps), Max(gaps), Median(latencies), Max(latencies));
  return complete ? 0 : 1;
}
