// Where the lesson scene puts each picture: every picture is replaced by a
// solid fixture of the real size in a colour of its own, so a misplaced or
// missing picture shows as a wrong colour at a known point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "tests/support/GameFixture.h"
#include "tests/support/TestSupport.h"

using namespace zentrovik;
using testing_support::Near;
using testing_support::RGBAt;
using testing_support::SolidPicture;

namespace {

constexpr std::uint32_t kBackground = 0x202020;
constexpr std::uint32_t kGlass = 0x00FFFF;  // drawn half transparent
constexpr std::uint32_t kStrawberry = 0xFF0000;
constexpr std::uint32_t kBigStrawberry = 0xC00000;
constexpr std::uint32_t kStar = 0xFFFF00;
constexpr std::uint32_t kMascot = 0x00FF00;
constexpr std::uint32_t kBar = 0x000080;
constexpr std::uint32_t kExit = 0x800080;
constexpr std::uint32_t kGloss = 0xFFFFFF;  // drawn half transparent
constexpr std::uint32_t kHeader = 0x804000;

constexpr std::uint32_t RGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 16 | g << 8 | b;
}
// The digits' colours: two grids of 4 x 4 steps of 0x30, the blue digits'
// in green and blue, the orange digits' in red and green, each grid at a
// level of its third channel that keeps it apart from the other grid and
// from the other fixtures. Glass halves the steps, to 0x18.
constexpr std::uint32_t Blue(int d) {
  return RGB(0x70, 0x20 + 0x30 * (d % 4), 0x6F + 0x30 * (d / 4));
}
constexpr std::uint32_t Orange(int d) {
  return RGB(0x6F + 0x30 * (d / 4), 0x40 + 0x30 * (d % 4), 0x20);
}
// Half-transparent glass over a colour, as blended.
constexpr std::uint32_t GlassOver(std::uint32_t under) {
  auto mix = [&](int shift) {
    return ((((under >> shift) & 0xFF) + ((kGlass >> shift) & 0xFF)) / 2) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// The largest difference between two colours in one channel: Near takes
// colours closer than its tolerance for one.
constexpr int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    largest = std::max(largest, d < 0 ? -d : d);
  }
  return largest;
}

// Every fixture colour, as drawn and seen through the glass, stands further
// from every other than twice Near's tolerance, so that a picture in the
// wrong place, or the wrong digit, shows as a wrong colour even where a
// blend is off by the whole tolerance.
constexpr int ClosestFixtureColours() {
  std::array<std::uint32_t, 2 * (10 + 2 * kGlyphCount)> colours{};
  std::size_t n = 0;
  for (std::uint32_t c :
       {kBackground, kStrawberry, kBigStrawberry, kStar, kMascot, kBar, kExit, kGloss, kHeader}) {
    colours[n++] = c;
    colours[n++] = GlassOver(c);
  }
  colours[n++] = kGlass;  // glass over glass is the denser glass, told apart by its own test
  for (int d = 0; d < kGlyphCount; ++d) {
    for (std::uint32_t c : {Blue(d), Orange(d)}) {
      colours[n++] = c;
      colours[n++] = GlassOver(c);
    }
  }
  int closest = 255;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      closest = std::min(closest, ChannelDistance(colours[i], colours[j]));
  return closest;
}
static_assert(ClosestFixtureColours() > 2 * testing_support::kNearTolerance);

struct Expected {
  int x, y;
  std::uint32_t colour;
};

class Scene : public testing_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Swap(fon1, SolidPicture(800, 600, kBackground, 255, false));
    Swap(Bank, SolidPicture(106, 160, kGlass, 128));
    Swap(Ban1, SolidPicture(80, 121, kGlass, 128));
    Swap(Ban2, SolidPicture(212, 320, kGlass, 128));
    Swap(Itemi, SolidPicture(25, 25, kStrawberry));
    Swap(Ite2i, SolidPicture(50, 50, kBigStrawberry));
    Swap(star, SolidPicture(40, 40, kStar));
    Swap(Sel0, SolidPicture(78, 105, kMascot));
    Swap(bar, SolidPicture(440, 60, kBar, 255, false));
    Swap(zentrovik::exit, SolidPicture(60, 60, kExit));
    Swap(Sel1, SolidPicture(300, 60, kGloss, 128));
    for (int d = 0; d < kGlyphCount; ++d) {
      Swap(Glyphs[d], SolidPicture(42, 71, Blue(d)));
      Swap(HotGlyphs[d], SolidPicture(42, 71, Orange(d)));
    }
    HeaderStrip->Canvas().FillRect({0, 0, 300, 60}, kHeader);
    MaxNumber = 9;
  }

  void TearDown() override {
    for (auto& [slot, original] : saved_) *slot = original;
    GameTest::TearDown();
  }

  void Swap(TPicture*& slot, std::unique_ptr<TPicture> fixture) {
    saved_.emplace_back(&slot, slot);
    slot = fixture.get();
    fixtures_.push_back(std::move(fixture));
  }

  // Composes a frame for the given state and returns the colour at (x, y).
  void Paint(int phase, int number, int step) {
    LessonState.Phase = phase;
    LessonState.Number = number;
    LessonState.Step = step;
    F1fig->PaintBox1Paint(F1fig);
  }
  std::uint32_t At(int x, int y) const { return RGBAt(BackBuffer->Canvas(), x, y); }

  void ExpectAt(std::initializer_list<Expected> points) const {
    for (const Expected& p : points) {
      const std::uint32_t got = At(p.x, p.y);
      EXPECT_TRUE(Near(p.colour, got)) << "at (" << p.x << ", " << p.y << ") expected " << std::hex
                                       << p.colour << " got " << got;
    }
  }

 private:
  std::vector<std::pair<TPicture**, TPicture*>> saved_;
  std::vector<std::unique_ptr<TPicture>> fixtures_;
};

#define EXPECT_COLOURS(...) ExpectAt({__VA_ARGS__})

}  // namespace

TEST_F(Scene, TheHeaderCoversTheTopRows) {
  Paint(kPhaseIdle, -1, -1);
  EXPECT_COLOURS({0, 0, kHeader}, {299, 59, kHeader}, {300, 0, kBar}, {739, 59, kBar},
                 {740, 0, kExit}, {799, 59, kExit}, {400, 60, kBackground});
}

TEST_F(Scene, TheMascotStandsCentredWhenThereIsNothingElseToShow) {
  const struct {
    int phase, number, step;
  } states[] = {
      {kPhaseIdle, -1, -1},        {42, 0, 0},                // idle, or no such phase
      {kPhaseIntroduction, 0, -1},                            // before the first digit
      {kPhaseIntroduction, 10, 0},                            // after the last
      {kPhasePrize, 0, -1},        {kPhaseStarCount, 0, -1},  // no star earned
      {kPhaseFarewell, 0, 0},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(testing::Message() << s.phase << "/" << s.number << "/" << s.step);
    Paint(s.phase, s.number, s.step);
    EXPECT_COLOURS({361, 247, kMascot}, {438, 351, kMascot}, {360, 247, kBackground},
                   {439, 351, kBackground}, {361, 246, kBackground}, {361, 352, kBackground},
                   // no row of jars, no grid
                   {161, 440, kBackground}, {242, 91, kBackground});
  }
}

TEST_F(Scene, TheGridMatchesTheWorkedExample) {
  Paint(kPhaseFreeChoice, 0, 0);
  // Jar 5 at (347, 250): its blue digit behind the glass at (379, 294), its
  // strawberries in front, four along the bottom and one above on the left.
  EXPECT_COLOURS({348, 251, GlassOver(kBackground)}, {452, 409, GlassOver(kBackground)},
                 {240, 300, kBackground}, {379, 294, GlassOver(Blue(5))},
                 {420, 364, GlassOver(Blue(5))}, {350, 375, kStrawberry}, {449, 399, kStrawberry},
                 {350, 350, kStrawberry}, {374, 374, kStrawberry},
                 {375, 350, GlassOver(kBackground)}, {349, 375, GlassOver(kBackground)});
  // Every jar k at (241 + 106 * ((k - 1) % 3), 90 + 160 * ((k - 1) / 3)),
  // its bottom row of strawberries starting at x + 41, 28, 16 or 3.
  const int firstStrawberry[] = {0, 41, 28, 16, 3, 3, 3, 3, 3, 3};
  for (int k = 1; k <= 9; ++k) {
    const int x = 241 + 106 * ((k - 1) % 3);
    const int y = 90 + 160 * ((k - 1) / 3);
    SCOPED_TRACE(k);
    EXPECT_COLOURS({x + 32, y + 44, GlassOver(Blue(k))}, {x + 1, y + 1, GlassOver(kBackground)},
                   {x + firstStrawberry[k], y + 125, kStrawberry},
                   {x + firstStrawberry[k] - 1, y + 125, GlassOver(kBackground)});
  }
}

TEST_F(Scene, TheJarUnderThePointerShowsItsDigitInOrangeInFrontOfTheGlass) {
  Paint(kPhaseQuiz, 0, 5);
  EXPECT_COLOURS({379, 294, Orange(5)}, {420, 364, Orange(5)}, {273, 134, GlassOver(Blue(1))});
}

TEST_F(Scene, SmallLessonsFillOnlyTheFirstRowsOfTheGrid) {
  MaxNumber = 3;
  Paint(kPhaseFreeChoice, 0, 0);
  EXPECT_COLOURS({242, 91, GlassOver(kBackground)}, {558, 249, GlassOver(kBackground)},
                 {242, 251, kBackground}, {400, 400, kBackground});
}

TEST_F(Scene, StrawberriesAreCentredOnlyWhileTheyAreFewerThanARow) {
  // Bank rows start at x + 41, 28, 16, 3 for 1, 2, 3, 4+ strawberries.
  const struct { int count, firstX; } rows[] = {{1, 41}, {2, 28}, {3, 16}, {4, 3}, {7, 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.count);
    Paint(kPhaseIdle, -1, -1);
    F1fig->PaintBanka(*BackBuffer, 100, 100, r.count);
    EXPECT_COLOURS({100 + r.firstX, 225, kStrawberry},
                   {100 + r.firstX - 1, 225, GlassOver(kBackground)});
  }
  // Ban1: x + 28, 15, 3; the short top row is aligned left, not centred.
  Paint(kPhaseIdle, -1, -1);
  F1fig->PaintBankaMini(*BackBuffer, 100, 100, 5);
  EXPECT_COLOURS({103, 186, kStrawberry}, {153, 186, kStrawberry}, {103, 161, kStrawberry},
                 {128, 161, kStrawberry}, {153, 161, GlassOver(kBackground)});
  Paint(kPhaseIdle, -1, -1);
  F1fig->PaintBankaMini(*BackBuffer, 100, 100, 1);
  EXPECT_COLOURS({128, 186, kStrawberry}, {127, 186, GlassOver(kBackground)});
}

TEST_F(Scene, TheCountingJarMatchesTheWorkedExample) {
  Paint(kPhaseCountChosen, 7, 0);
  EXPECT_COLOURS({294, 170, GlassOver(kBackground)}, {505, 489, GlassOver(kBackground)},
                 {379, 253, Orange(7)}, {420, 323, Orange(7)}, {300, 430, kBigStrawberry},
                 {350, 430, kBigStrawberry}, {400, 430, kBigStrawberry}, {499, 479, kBigStrawberry},
                 {300, 380, kBigStrawberry}, {350, 380, kBigStrawberry}, {400, 380, kBigStrawberry},
                 {450, 380, GlassOver(kBackground)}, {299, 430, GlassOver(kBackground)});
  // On the steps between, the digit of the count so far is blue; right after
  // the click the jar is empty and has no digit.
  Paint(kPhaseCountChosen, 7, 3);
  EXPECT_COLOURS({379, 253, Blue(3)}, {400, 430, kBigStrawberry},
                 {450, 430, GlassOver(kBackground)});
  Paint(kPhaseCountAnswer, 7, 7);
  EXPECT_COLOURS({379, 253, Orange(7)});
  Paint(kPhaseCountChosen, 7, -1);
  EXPECT_COLOURS({379, 253, GlassOver(kBackground)}, {300, 430, GlassOver(kBackground)});
  // Nothing at all when no jar was taken or the count ran past the jar.
  Paint(kPhaseCountChosen, 0, 0);
  EXPECT_COLOURS({300, 430, kBackground});
  Paint(kPhaseCountAnswer, 3, 4);
  EXPECT_COLOURS({300, 430, kBackground});
}

TEST_F(Scene, StrawberriesCoverTheBigJarsDigit) {
  Paint(kPhaseCountChosen, 0, 0);                   // an empty frame
  F1fig->PaintBankaBig(*BackBuffer, 294, 170, 15);  // a fourth row reaches the digit
  EXPECT_COLOURS({380, 260, Blue(15)}, {380, 290, kBigStrawberry});
  Paint(kPhaseCountChosen, 0, 0);
  F1fig->PaintBankaBig(*BackBuffer, 294, 170, 17);  // out of range: the jar alone
  EXPECT_COLOURS({380, 260, GlassOver(kBackground)}, {300, 430, GlassOver(kBackground)});
}

TEST_F(Scene, TheStarJarCountsStarsFourToARow) {
  Paint(kPhaseStarCount, 5, 0);  // before counting: the mascot inside the jar
  EXPECT_COLOURS({361, 241, kMascot}, {360, 241, GlassOver(kBackground)});
  Paint(kPhaseStarCount, 5, 5);
  EXPECT_COLOURS({320, 440, kStar}, {359, 479, kStar}, {440, 440, kStar},
                 {480, 440, GlassOver(kBackground)}, {320, 400, kStar},
                 {360, 400, GlassOver(kBackground)}, {319, 440, GlassOver(kBackground)},
                 {379, 253, Blue(5)});
  Paint(kPhaseStarCount, 1, 1);  // one star is not centred
  EXPECT_COLOURS({320, 440, kStar});
  Paint(kPhaseFarewell, 4, 4);
  EXPECT_COLOURS({440, 440, kStar}, {379, 253, Blue(4)});
}

TEST_F(Scene, TheStarBarShowsTheScoreUpToTen) {
  const struct { int score, stars; } cases[] = {{0, 0}, {-3, 0}, {3, 3}, {10, 10}, {12, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    LessonState.Score = c.score;
    Paint(kPhaseFreeChoice, 0, 0);
    for (int k = 1; k <= 10; ++k) {
      const std::uint32_t want = k <= c.stars ? kStar : kBar;
      ExpectAt({{320 + 40 * (k - 1), 10, want}, {359 + 40 * (k - 1), 49, want}});
    }
    EXPECT_COLOURS({319, 10, kBar}, {720, 10, kBar});
  }
  // Star 3 of the worked example.
  LessonState.Score = 3;
  Paint(kPhaseQuiz, 0, 0);
  EXPECT_COLOURS({400, 10, kStar}, {439, 49, kStar});
  // During the introduction the bar is always empty, and the score with it.
  LessonState.Score = 5;
  Paint(kPhaseIntroduction, 1, 0);
  EXPECT_EQ(0, LessonState.Score);
  EXPECT_COLOURS({320, 10, kBar});
}

TEST_F(Scene, TheExitHighlightLiesOnlyOverTheExitButton) {
  LessonState.ExitHover = 0;
  Paint(kPhaseIdle, -1, -1);
  EXPECT_COLOURS({770, 30, kExit});
  LessonState.ExitHover = 1;
  Paint(kPhaseIdle, -1, -1);
  const std::uint32_t glossed = At(770, 30);
  EXPECT_TRUE(Near(0xBF80BF, glossed)) << std::hex << glossed;
  EXPECT_COLOURS({739, 30, kBar}, {770, 61, kBackground});
}

TEST_F(Scene, TheIntroductionShowsTheDigitWithItsJarAboveTheRowOfAllJars) {
  MaxNumber = 6;
  Paint(kPhaseIntroduction, 2, 0);
  // Jar at (360, 204) drawn three times over: denser than one pass.
  const std::uint32_t dense = At(361, 205);
  EXPECT_FALSE(Near(GlassOver(kBackground), dense, 3));
  EXPECT_TRUE(Near(kGlass, dense, 40)) << std::hex << dense;
  EXPECT_COLOURS({379, 133, Blue(2)}, {420, 203, Blue(2)}, {388, 290, kStrawberry},
                 {359, 205, kBackground});
  // The six jars of the bottom row at x = 160 ... 560, y = 439, with their
  // blue digits above them at (x + 19, 368).
  for (int i = 1; i <= 6; ++i) {
    const int x = 160 + 80 * (i - 1);
    SCOPED_TRACE(i);
    EXPECT_COLOURS({x + 1, 440, dense}, {x + 19, 368, Blue(i)}, {x + 60, 438, Blue(i)});
  }
  EXPECT_COLOURS({159, 440, kBackground}, {640, 440, kBackground});
  // While the digit is being named, it stands alone.
  Paint(kPhaseIntroduction, 2, 2);
  EXPECT_COLOURS({379, 133, Blue(2)}, {361, 205, kBackground}, {388, 290, kBackground});
}

TEST_F(Scene, AnIntroductionWithoutALessonNumberShowsNineJars) {
  MaxNumber = -1;
  Paint(kPhaseIntroduction, 1, 1);
  EXPECT_EQ(9, MaxNumber);
  for (int i = 1; i <= 9; ++i) EXPECT_COLOURS({40 + 80 * (i - 1) + 19, 368, Blue(i)});
}

TEST_F(Scene, TheHitTestFindsTheJarUnderAPoint) {
  const struct {
    int maxNumber, x, y, jar;
  } cases[] = {
      {9, 241, 300, 0},     {9, 559, 300, 0},     {9, 242, 91, 1},  {9, 558, 569, 9},
      {9, 242, 90, 0},      {9, 300, 570, 0},     {9, 347, 250, 5}, {9, 452, 409, 5},
      {9, 346, 250, 5 - 1}, {9, 347, 249, 5 - 3}, {9, 453, 300, 6}, {9, 400, 410, 8},
      {9, -5, -5, 0},       {9, 800, 600, 0},     {6, 400, 300, 5}, {6, 400, 500, 0},
      {6, 558, 409, 6},     {3, 400, 200, 2},     {3, 400, 300, 0}, {3, 300, 249, 1},
      {3, 300, 250, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxNumber << " jars at (" << c.x << ", " << c.y << ")");
    MaxNumber = c.maxNumber;
    EXPECT_EQ(c.jar, F1fig->XYtoIND_3x3(c.x, c.y));
  }
}

// Frames drawn over a kept layer must equal frames drawn anew, pixel for
// pixel, with the shipped pictures.
using SceneLayers = testing_support::GameTest;

TEST_F(SceneLayers, FramesOverAKeptLayerEqualFramesDrawnAnew) {
  struct State {
    int maxNumber, phase, number, step;
  };
  std::vector<State> states;
  for (int m : {3, 6, 9}) {
    for (int d = 1; d <= m; ++d) {
      states.push_back({m, kPhaseIntroduction, d, 0});
      states.push_back({m, kPhaseIntroduction, d, d});
    }
    for (int hovered = 0; hovered <= m; ++hovered) {
      states.push_back({m, kPhaseFreeChoice, 0, hovered});
      states.push_back({m, kPhaseQuiz, 0, hovered});
    }
    for (int step = -1; step <= m; ++step) {
      states.push_back({m, kPhaseCountChosen, m, step});
      states.push_back({m, kPhaseCountAnswer, m - 1, step});
      states.push_back({m, kPhaseStarCount, 3 + m / 3, step});
    }
    states.push_back({m, kPhaseFarewell, 5, 5});
  }
  TBitmap fresh;
  fresh.SetSize(800, 600);
  for (const State& s : states) {
    SCOPED_TRACE(testing::Message() << "m " << s.maxNumber << " phase " << s.phase << " number "
                                    << s.number << " step " << s.step);
    MaxNumber = s.maxNumber;
    LessonState = {s.phase, s.number, s.step, 0, 0, 0, 0, 0};
    F1fig->PaintBox1Paint(F1fig);

    fresh.Canvas().Draw(0, 0, *fon1);
    switch (s.phase) {
      case kPhaseIntroduction:
        F1fig->Lesson0(fresh);
        break;
      case kPhaseFreeChoice:
      case kPhaseQuiz:
        F1fig->Lesson1(fresh);
        break;
      case kPhaseCountChosen:
      case kPhaseCountAnswer:
        F1fig->Lesson2(fresh);
        break;
      default:
        F1fig->Lesson7(fresh);
        break;
    }
    int differing = 0;
    for (int y = 60; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) {
        differing += RGBAt(fresh.Canvas(), x, y) != RGBAt(BackBuffer->Canvas(), x, y);
      }
    }
    ASSERT_EQ(0, differing);
  }
}
