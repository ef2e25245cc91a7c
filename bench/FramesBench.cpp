// Composing lesson frames with the shipped pictures, each measured against
// one plain 800x600 copy of the background timed in the same run, and the
// pointer move that changes the hovered jar.
//
// Runs on SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise
// (under an X server, SDL_VIDEODRIVER=x11 puts real presents in the pointer
// figures). After the usual table it prints one line per figure, with the
// median real and CPU microseconds:
//   copy PlainCopyOfBackground <real> <cpu>
//   ratio <benchmark> <real> <cpu> <CPU time over the plain copy's>
//   pointer <benchmark> <real> <cpu>
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "menu/Main.h"
#include "platform/Forms.h"

using namespace zentrovik;

namespace {

constexpr char kPlainCopy[] = "PlainCopyOfBackground";

struct TScene {
  const char* Name;
  TLessonState State;
  int MaxNumber;
};

// Every phase's frame; the introduction with nine jars comes first because
// it is the heaviest. Fields: Phase, Number, Step, Target, Wait, ExitHover,
// Score, Round.
const TScene kScenes[] = {
    {"Introduction_NineJars", {kPhaseIntroduction, 9, 0, 0, 0, 0, 0, 0}, 9},
    {"Introduction_DigitAlone", {kPhaseIntroduction, 9, 9, 0, 0, 0, 0, 0}, 9},
    {"Introduction_BeforeFirstDigit", {kPhaseIntroduction, 0, 0, 0, 0, 0, 0, 0}, 9},
    {"FreeChoice_JarHovered", {kPhaseFreeChoice, 0, 5, 0, 0, 0, 3, 1}, 9},
    {"FreeChoice_NoJarHovered", {kPhaseFreeChoice, 0, 0, 0, 0, 0, 3, 1}, 9},
    {"CountChosen_FullJar", {kPhaseCountChosen, 9, 0, 0, 0, 0, 3, 1}, 9},
    {"Quiz_JarHovered", {kPhaseQuiz, 0, 7, 4, 0, 0, 6, 2}, 9},
    {"CountAnswer_Counting", {kPhaseCountAnswer, 9, 5, 9, 0, 0, 6, 2}, 9},
    {"Prize", {kPhasePrize, 0, 0, 0, 0, 0, 10, 0}, 9},
    {"StarCount", {kPhaseStarCount, 9, 4, 0, 0, 0, 5, 0}, 9},
    {"Farewell", {kPhaseFarewell, 9, 9, 0, 0, 0, 0, 1}, 9},
    {"Idle_ExitHovered", {kPhaseIdle, -1, -1, 0, 0, 1, 0, 0}, 9},
};

void PlainCopyOfBackground(benchmark::State& state) {
  TBitmap target;
  target.SetSize(800, 600);
  for (auto _ : state) {
    target.Canvas().Draw(0, 0, *fon1);
    benchmark::DoNotOptimize(target.Surface()->pixels);
    benchmark::ClobberMemory();
  }
}

void ComposeFrame(benchmark::State& state, const TScene* scene) {
  for (auto _ : state) {
    // The scene writes MaxNumber and Score in some phases; every frame
    // starts from the same state.
    LessonState = scene->State;
    MaxNumber = scene->MaxNumber;
    F1fig->PaintBox1Paint(F1fig);
    benchmark::DoNotOptimize(BackBuffer->Surface()->pixels);
    benchmark::ClobberMemory();
  }
}

// Jar centres in the lesson window for the pointer figures.
void JarCentre(int jar, int& x, int& y) {
  const platform::TRect cell = F1fig->GridGeometry().Cell(jar);
  x = cell.Left + cell.Width() / 2;
  y = cell.Top + cell.Height() / 2;
}

void EnterFreeChoice() {
  LessonState =
      TLessonState{.Phase = kPhaseFreeChoice, .Number = 0, .Step = 0, .Score = 3, .Round = 1};
  MaxNumber = 9;
}

// The handler alone: the move reaches a new jar, the frame is composed and
// put on the window.
void PointerMoveHandler(benchmark::State& state) {
  EnterFreeChoice();
  int x[2], y[2];
  JarCentre(1, x[0], y[0]);
  JarCentre(5, x[1], y[1]);
  int next = 0;
  for (auto _ : state) {
    F1fig->PaintBox1MouseMove(F1fig->PaintBox1, 0, x[next], y[next]);
    next ^= 1;
  }
  if (LessonState.Step != 1 && LessonState.Step != 5) state.SkipWithError("no jar was hovered");
}

// The same move as an SDL event through the application's dispatch.
void PointerMoveEvent(benchmark::State& state) {
  EnterFreeChoice();
  int x[2], y[2];
  JarCentre(1, x[0], y[0]);
  JarCentre(5, x[1], y[1]);
  const Uint32 windowId = SDL_GetWindowID(F1fig->Window());
  int next = 0;
  int changes = 0;
  for (auto _ : state) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x[next];
    event.motion.y = y[next];
    SDL_PushEvent(&event);
    const int before = LessonState.Step;
    platform::Application->ProcessMessages();
    if (LessonState.Step != before) ++changes;
    next ^= 1;
  }
  if (changes * 2 < static_cast<int>(state.iterations())) {
    state.SkipWithError("the moves did not change the hovered jar");
  }
}

// Keeps the medians (or, without repetitions, the single runs) for the
// lines printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      const double toMicros = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Medians[run.run_name.function_name] = {run.GetAdjustedRealTime() * toMicros,
                                             run.GetAdjustedCPUTime() * toMicros};
    }
  }

  struct TTimes {
    double RealMicros = 0;
    double CpuMicros = 0;
  };
  std::map<std::string, TTimes> Medians;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  platform::TApplication application;
  application.Initialize();
  LoadPictures();
  application.CreateForm(Fmain);
  application.CreateForm(F1fig);
  MaxNumber = 9;
  Fmain->Hide();
  F1fig->Show();
  // The lesson is driven by hand here, not by its one-second timer.
  F1fig->Timer1->SetEnabled(false);

  benchmark::RegisterBenchmark(kPlainCopy, PlainCopyOfBackground)->Unit(benchmark::kMicrosecond);
  for (const TScene& scene : kScenes) {
    benchmark::RegisterBenchmark((std::string("Frame_") + scene.Name).c_str(), ComposeFrame, &scene)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PointerMove_Handler", PointerMoveHandler)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("PointerMove_Event", PointerMoveEvent)
      ->Unit(benchmark::kMicrosecond);

  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Frames are compared by CPU time: on a shared machine it is the time
  // least disturbed by other processes.
  const auto copy = reporter.Medians.find(kPlainCopy);
  for (const auto& [name, times] : reporter.Medians) {
    if (name.rfind("Frame_", 0) == 0 && copy != reporter.Medians.end() &&
        copy->second.CpuMicros > 0) {
      std::printf("ratio %s %.1f %.1f %.2f\n", name.c_str(), times.RealMicros, times.CpuMicros,
                  times.CpuMicros / copy->second.CpuMicros);
    } else if (name.rfind("PointerMove_", 0) == 0) {
      std::printf("pointer %s %.1f %.1f\n", name.c_str(), times.RealMicros, times.CpuMicros);
    } else if (name == kPlainCopy) {
      std::printf("copy %s %.1f %.1f\n", name.c_str(), times.RealMicros, times.CpuMicros);
    }
  }

  application.DestroyForms();
  FreePictures();
  return 0;
}
