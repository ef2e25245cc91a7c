// The lesson over time, driven tick by tick through the window's handlers
// with the phrase player replaced by a recorder.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/GameFixture.h"
#include "voice/Sound.h"

using namespace zentrovik;
using testing_support::CurrentTick;
using testing_support::RecordedPhrases;
using testing_support::TRecordedPhrase;
using Phrases = std::vector<TRecordedPhrase>;

namespace {

// A point inside the exit button, which covers x above 740 and y below 60, as the corner test
// below pins down.
constexpr int kExitX = 770;
constexpr int kExitY = 30;

// The middle of jar k of the grid.
int JarX(int k) {
  // Columns are 106 pixels apart from x 241, and 53 is half a column. Jar 5 has k - 1 = 4, so
  // column 1 and row 1, which gives x 241 + 106 + 53 = 400 and y 90 + 160 + 80 = 330.
  return 241 + 106 * ((k - 1) % 3) + 53;
}
int JarY(int k) {
  return 90 + 160 * ((k - 1) / 3) + 80;
}

// Drives the lesson window by calling its handlers directly, so time passes only when a test calls
// Tick. Phrases land in RecordedPhrases, stamped from CurrentTick, and the tests compare those
// ticks exactly.
class Sequencer : public testing_support::GameTest {
 protected:
  void Start(int maxNumber) {
    MaxNumber = maxNumber;
    F1fig->FormShow(F1fig);
  }
  void Tick() {
    // The clock moves before the handler runs, so what the first tick says is recorded at tick 1.
    // Tick 0 is left for clicks made before any tick.
    ++CurrentTick;
    F1fig->Timer1Timer(F1fig->Timer1.get());
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Ticks until the phase is `phase` (at most `limit` ticks).
  void TickUntilPhase(int phase, int limit = 200) {
    // No tick passes if the phase already holds, so an action must have left the phase before this
    // can wait for its return.
    for (int i = 0; i < limit && LessonState.Phase != phase; ++i) Tick();
    // A fatal assertion returns only from this helper. The calling test goes on after a failure
    // here.
    ASSERT_EQ(phase, LessonState.Phase);
  }
  void MoveTo(int x, int y) { F1fig->PaintBox1MouseMove(F1fig->PaintBox1, 0, x, y); }
  void Click(int x, int y, platform::TMouseButton button = platform::TMouseButton::mbLeft) {
    F1fig->PaintBox1MouseDown(F1fig->PaintBox1, button, 0, x, y);
  }
  void ChooseJar(int k) {
    // The move has to come first: it sets the highlighted jar in LessonState.Step, and the click
    // takes that jar instead of working one out from its own coordinates.
    MoveTo(JarX(k), JarY(k));
    Click(JarX(k), JarY(k));
  }
  // The phrases recorded since the last call, and the clock restarted.
  Phrases Take() {
    Phrases taken;
    // Swapping with an empty vector hands over the phrases and clears the recorder in one step.
    taken.swap(RecordedPhrases);
    CurrentTick = 0;
    return taken;
  }
  static std::vector<std::string> Texts(const Phrases& phrases) {
    std::vector<std::string> texts;
    for (const auto& p : phrases) texts.push_back(p.Text);
    return texts;
  }
};

TRecordedPhrase Say(int tick, std::string text) {
  return {tick, false, std::move(text)};
}
TRecordedPhrase ClickSay(int tick, std::string text) {
  return {tick, true, std::move(text)};
}

}  // namespace

// The score and round left from an earlier lesson must be cleared by the new one. Digit n is shown
// at tick 5n - 1 and named at 5n + 1, so digit 3 falls on ticks 14 and 16, and the invitation
// follows three ticks after the last name.
TEST_F(Sequencer, TheIntroductionOfThreeDigitsIsPacedInTicks) {
  LessonState.Score = 5;
  LessonState.Round = 2;
  Start(3);
  // One tick more than the last phrase needs, which also shows that nothing is said at tick 20.
  Ticks(20);
  EXPECT_EQ(
      (Phrases{Say(1, "start0"), Say(4, "figure 1"), Say(6, "item1"), Say(9, "figure 2"),
               Say(11, "item2"), Say(14, "figure 3"), Say(16, "item3"), Say(19, "letspress")}),
      RecordedPhrases);
  EXPECT_EQ(kPhaseFreeChoice, LessonState.Phase);
  EXPECT_EQ(0, LessonState.Step);
  EXPECT_EQ(0, LessonState.Score);
  EXPECT_EQ(0, LessonState.Round);
  EXPECT_TRUE(F1fig->Timer1->Enabled());
}

TEST_F(Sequencer, AChosenJarIsNamedCountedAndPraised) {
  Start(3);
  TickUntilPhase(kPhaseFreeChoice);
  Take();
  // A click without a pointer move since the phase began takes no jar.
  Click(JarX(3), JarY(3));
  EXPECT_EQ(kPhaseFreeChoice, LessonState.Phase);
  EXPECT_EQ(0, LessonState.Number);
  ChooseJar(3);
  EXPECT_EQ(kPhaseCountChosen, LessonState.Phase);
  // A wait of w lets w ticks pass and the next phrase comes on tick w + 1: here 4 leads to "figure
  // 3" at tick 5. Step becomes -1, so no jar stays highlighted while the counting runs.
  EXPECT_EQ(4, LessonState.Wait);
  EXPECT_EQ(-1, LessonState.Step);
  Ticks(14);
  // The count runs up to the jar's own number, whose last place is taken by "item3" and not by
  // "3th".
  EXPECT_EQ((Phrases{ClickSay(0, "item3 count"), Say(5, "figure 3"), Say(7, "1th"), Say(9, "2th"),
                     Say(11, "item3"), Say(13, "molod press")}),
            Take());
  EXPECT_EQ(kPhaseFreeChoice, LessonState.Phase);
  EXPECT_EQ(1, LessonState.Score);
  EXPECT_EQ(1, LessonState.Round);
}

// Even jars earn "umniza", odd ones "molod".
TEST_F(Sequencer, PraiseFollowsTheParityOfTheJar) {
  const struct {
    int jar;
    const char* praise;
  } cases[] = {{4, "umniza press"}, {7, "molod press"}, {1, "molod press"}, {8, "umniza press"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jar);
    MaxNumber = 9;
    // The state is rebuilt for each case because three choices carry a lesson on to the quiz, and
    // this table has four.
    LessonState = {.Phase = kPhaseFreeChoice, .Number = 0, .Step = 0};
    Take();
    ChooseJar(c.jar);
    // At the pace seen for jar 3, jar k is praised at tick 7 + 2k. Jar 8 then needs 23 ticks, well
    // within the limit of 40.
    TickUntilPhase(kPhaseFreeChoice, 40);
    EXPECT_EQ(c.praise, RecordedPhrases.back().Text);
  }
}

TEST_F(Sequencer, AnAnswerIsCountedAndJudged) {
  MaxNumber = 6;
  // Starting straight in the quiz fixes Target at 2, which a played lesson would draw at random.
  LessonState = {.Phase = kPhaseQuiz, .Number = 0, .Step = 0, .Target = 2, .Score = 3};
  ChooseJar(2);
  EXPECT_EQ(kPhaseCountAnswer, LessonState.Phase);
  EXPECT_EQ(1, LessonState.Wait);
  Ticks(6);
  const Phrases said = Take();
  ASSERT_EQ(4u, said.size());
  // Only the first three phrases are known in advance. The fourth names the next number asked for,
  // a random draw, so it is compared with the Target that the judging left behind.
  EXPECT_EQ((Phrases{ClickSay(0, " count"), Say(2, "1th"), Say(4, "item2")}),
            Phrases(said.begin(), said.begin() + 3));
  EXPECT_EQ(6, said[3].Tick);
  EXPECT_EQ("true  ask0 item" + std::to_string(LessonState.Target), said[3].Text);
  EXPECT_EQ(4, LessonState.Score);
  EXPECT_EQ(1, LessonState.Round);
  EXPECT_EQ(kPhaseQuiz, LessonState.Phase);

  // A wrong answer earns nothing.
  const int asked = LessonState.Target;
  // Steps to the next jar and wraps at the end, so it never equals the number asked: 2 gives 3,
  // and 6 gives 6 % 6 + 1 = 1.
  const int wrong = asked % 6 + 1;
  ChooseJar(wrong);
  TickUntilPhase(kPhaseQuiz, 40);
  EXPECT_EQ("false  ask0 item" + std::to_string(LessonState.Target), RecordedPhrases.back().Text);
  EXPECT_EQ(4, LessonState.Score);
  // Round counts answers, right or wrong, while Score counts only the right ones.
  EXPECT_EQ(2, LessonState.Round);
}

TEST_F(Sequencer, TheStarsAreCountedIntoTheJarAndTheWindowClosesItself) {
  MenuRow = 2;
  // Hidden first, so that finding the menu visible at the end proves that closing the lesson
  // showed it.
  Fmain->Hide();
  // As the last judged answer leaves it, at tick 0.
  LessonState = {.Phase = kPhasePrize, .Number = 0, .Target = 3, .Wait = 1, .Score = 5};
  // The lesson is entered in its middle without Start, so the timer has to be switched on by hand.
  F1fig->Timer1->SetEnabled(true);
  Ticks(4);
  EXPECT_EQ(kPhaseStarCount, LessonState.Phase) << "phase 6 begins silently at tick 4";
  // The score has become the number of stars to count. Star n is then named at tick 5 + 2n, the
  // fifth at 15.
  EXPECT_EQ(5, LessonState.Number);
  Ticks(21);
  EXPECT_EQ(kPhaseFarewell, LessonState.Phase);
  EXPECT_EQ(0, LessonState.Score);
  Tick();
  EXPECT_EQ(
      (Phrases{Say(2, "prize st34"), Say(5, "count"), Say(7, "bonus 1th"), Say(9, "bonus 2th"),
               Say(11, "bonus 3th"), Say(13, "bonus 4th"), Say(15, "bonus 5 st56"),
               Say(19, "congratulation prize 5 st56"), Say(23, "molod ")}),
      RecordedPhrases);
  EXPECT_EQ(kPhaseIdle, LessonState.Phase) << "closed at tick 26";
  EXPECT_TRUE(Fmain->Visible());
  EXPECT_EQ(2, MenuRow);
  // The tick that closed the window enables the timer again; its later ticks
  // only redraw.
  EXPECT_TRUE(F1fig->Timer1->Enabled());
  // The handler still runs on these ticks, but the idle phase must add nothing to the nine phrases
  // already said.
  Ticks(3);
  EXPECT_EQ(9u, RecordedPhrases.size());
  EXPECT_EQ(kPhaseIdle, LessonState.Phase);
}

// Three and four stars take the ending "st34". Six and nine take "st56", as five does in the test
// above.
TEST_F(Sequencer, TheWordForStarsAgreesWithTheirNumber) {
  const struct {
    int stars;
    const char* last;
    const char* congratulation;
  } cases[] = {
      {3, "bonus 3 st34", "congratulation prize 3 st34"},
      {4, "bonus 4 st34", "congratulation prize 4 st34"},
      {6, "bonus 6 st56", "congratulation prize 6 st56"},
      {9, "bonus 9 st56", "congratulation prize 9 st56"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stars);
    LessonState = {.Phase = kPhaseStarCount, .Number = c.stars, .Score = c.stars};
    Take();
    // Stopping as the farewell begins keeps the congratulation the last phrase, with the last star
    // just before it. Further ticks would add the farewell's own phrase.
    TickUntilPhase(kPhaseFarewell, 60);
    const auto said = Texts(RecordedPhrases);
    // Guards the index below: size() is unsigned, so subtracting 2 from a smaller size would wrap
    // round to a huge number.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(c.last, said[said.size() - 2]);
    EXPECT_EQ(c.congratulation, said.back());
  }
}

// A skip counts only once the first figure has been shown. It moves Number past the last digit but
// leaves Wait alone, so "letspress" comes at tick 6, exactly when "item1" was due.
TEST_F(Sequencer, ASkipClickEndsTheIntroductionAfterTheRunningWait) {
  Start(9);
  Tick();           // start0
  Click(400, 300);  // before "figure 1": ignored
  EXPECT_EQ(0, LessonState.Number);
  Ticks(3);  // "figure 1" at tick 4
  Click(400, 300);
  EXPECT_EQ(99, LessonState.Number);
  EXPECT_EQ(0, LessonState.Step);
  EXPECT_EQ(1, LessonState.Wait) << "the wait still runs out";
  Ticks(2);
  EXPECT_EQ((Phrases{Say(1, "start0"), Say(4, "figure 1"), Say(6, "letspress")}), RecordedPhrases)
      << "item1 is never said";
  EXPECT_EQ(kPhaseFreeChoice, LessonState.Phase);
  EXPECT_EQ(100, LessonState.Number);
}

// The wait set by a jar click replaces the old one whether that was shorter or longer: 3 becomes 4
// in free choice, and 2 becomes 1 in the quiz.
TEST_F(Sequencer, AClickOnAJarReplacesTheRunningWait) {
  MaxNumber = 9;
  LessonState = {.Phase = kPhaseFreeChoice, .Number = 0, .Step = 0, .Wait = 3};
  ChooseJar(5);
  EXPECT_EQ(4, LessonState.Wait);
  LessonState = {.Phase = kPhaseQuiz, .Number = 0, .Step = 0, .Target = 5, .Wait = 2, .Score = 3};
  ChooseJar(5);
  EXPECT_EQ(1, LessonState.Wait);
  // A click on no jar changes only Number.
  LessonState = {.Phase = kPhaseQuiz, .Number = 7, .Step = 0, .Target = 5, .Wait = 2, .Score = 3};
  // This point lies left of the jars, whose first column starts at x 241.
  MoveTo(100, 300);
  Click(100, 300);
  EXPECT_EQ(kPhaseQuiz, LessonState.Phase);
  EXPECT_EQ(0, LessonState.Number);
  EXPECT_EQ(2, LessonState.Wait);
}

TEST_F(Sequencer, TheExitButtonEndsTheLessonInEveryPhaseWithAnyButton) {
  const platform::TMouseButton buttons[] = {platform::TMouseButton::mbLeft,
                                            platform::TMouseButton::mbRight,
                                            platform::TMouseButton::mbMiddle};
  // Each phase is tried with one button, picked by phase % 3, so the buttons take turns and not
  // every pairing is covered.
  for (int phase = kPhaseIntroduction; phase <= kPhaseFarewell; ++phase) {
    SCOPED_TRACE(phase);
    MaxNumber = 6;
    LessonState = {.Phase = phase,
                   .Number = 3,
                   .Step = 2,
                   .Target = 4,
                   .Wait = 1,
                   .ExitHover = 1,
                   .Score = 5,
                   .Round = 1};
    F1fig->Timer1->SetEnabled(true);
    Fmain->Hide();
    // No pointer move comes before this click. ExitHover was set to 1 in the state above, as a
    // move onto the button would have done.
    Click(kExitX, kExitY, buttons[phase % 3]);
    EXPECT_EQ(kPhaseIdle, LessonState.Phase);
    EXPECT_EQ(-1, LessonState.Number);
    EXPECT_EQ(-1, LessonState.Step);
    EXPECT_EQ(0, LessonState.Wait);
    // Leaving by the button stops the timer, unlike the lesson that closes itself, whose last tick
    // leaves it enabled.
    EXPECT_FALSE(F1fig->Timer1->Enabled());
    EXPECT_TRUE(Fmain->Visible());
    // The next lesson starts clean.
    Take();
    Start(6);
    Tick();
    EXPECT_EQ((Phrases{Say(1, "start0")}), RecordedPhrases);
    EXPECT_EQ(0, LessonState.Score);
    EXPECT_EQ(0, LessonState.Round);
  }
}

// The cases sit on both sides of each inner edge: x 741 exits and 740 does not, y 59 exits and 60
// does not.
TEST_F(Sequencer, TheExitButtonIsTheTopRightCornerOfTheWindow) {
  const struct {
    int x, y;
    bool exits;
  } cases[] = {{741, 0, true}, {799, 59, true}, {740, 30, false}, {770, 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    LessonState = {.Phase = kPhasePrize, .Number = 0, .Step = 0, .Wait = 1};
    MoveTo(c.x, c.y);
    EXPECT_EQ(c.exits ? 1 : 0, LessonState.ExitHover);
    Click(c.x, c.y);
    EXPECT_EQ(c.exits ? kPhaseIdle : kPhasePrize, LessonState.Phase);
  }
}

// The busy flag freezes only the jar highlight. The exit button must go on responding, or the
// lesson could not be left while a phrase speaks.
TEST_F(Sequencer, ThePointerIsNotFollowedOverTheJarsWhileAClickPhraseSpeaks) {
  MaxNumber = 9;
  LessonState = {.Phase = kPhaseQuiz, .Number = 0, .Step = 0, .Target = 5, .Score = 3};
  MoveTo(JarX(4), JarY(4));
  EXPECT_EQ(4, LessonState.Step);
  ClickPhraseBusy.store(1);
  MoveTo(JarX(8), JarY(8));
  EXPECT_EQ(4, LessonState.Step);
  MoveTo(kExitX, kExitY);
  EXPECT_EQ(1, LessonState.ExitHover) << "the exit button still lights up";
  ClickPhraseBusy.store(0);
  // The move made during the phrase was dropped, so a new one is sent to bring the highlight to
  // jar 8.
  MoveTo(JarX(8), JarY(8));
  EXPECT_EQ(8, LessonState.Step);
  EXPECT_EQ(0, LessonState.ExitHover);
  // Outside the choosing phases the jar under the pointer is not followed.
  LessonState.Phase = kPhaseCountAnswer;
  MoveTo(JarX(2), JarY(2));
  EXPECT_EQ(8, LessonState.Step);
}

// Each draw differs from the one before, which is kept in LastDraw. With n = 2 the numbers must
// therefore alternate.
TEST_F(Sequencer, RandomNumbersNeverRepeatTwiceInARow) {
  EXPECT_EQ(0, F1fig->Random1toN(0));
  EXPECT_EQ(0, F1fig->Random1toN(-4));
  EXPECT_EQ(1, F1fig->Random1toN(1));
  EXPECT_EQ(0, LastDraw) << "n of 1 or less leaves the last draw alone";
  for (int n : {2, 3, 6, 9}) {
    SCOPED_TRACE(n);
    std::set<int> seen;
    int previous = F1fig->Random1toN(n);
    for (int i = 0; i < 2000; ++i) {
      const int r = F1fig->Random1toN(n);
      ASSERT_GE(r, 1);
      ASSERT_LE(r, n);
      ASSERT_NE(previous, r);
      seen.insert(r);
      previous = r;
    }
    // Staying in range and not repeating would also hold for a draw that skips a number, so every
    // value must have turned up.
    EXPECT_EQ(static_cast<std::size_t>(n), seen.size());
  }
  // The first draw of a run never gives 1.
  for (int i = 0; i < 500; ++i) {
    // Puts back the state of a fresh run before each try. If 1 could come up about once in nine
    // draws, 500 tries would almost surely show it.
    LastDraw = 0;
    ASSERT_NE(1, F1fig->Random1toN(9));
  }
}

// Left and right move by one jar, up and down by a row of three, and a move off the grid is
// ignored: right from jar 3 stays at 3 instead of wrapping to 4.
TEST_F(Sequencer, ArrowKeysMoveOverTheJarsAndEnterChoosesAsAClickDoes) {
  auto key = [](std::uint16_t code) { F1fig->FormKeyDown(F1fig, code, 0); };
  MaxNumber = 9;
  LessonState = {.Phase = kPhaseFreeChoice, .Number = 0, .Step = 0};
  const struct {
    std::uint16_t key;
    int jar;
  } moves[] = {
      {platform::VK_DOWN, 1},  // the first key lights the first jar
      {platform::VK_RIGHT, 2}, {platform::VK_RIGHT, 3}, {platform::VK_RIGHT, 3},
      {platform::VK_DOWN, 6},  {platform::VK_DOWN, 9},  {platform::VK_DOWN, 9},
      {platform::VK_LEFT, 8},  {platform::VK_UP, 5},
  };
  for (const auto& m : moves) {
    key(m.key);
    EXPECT_EQ(m.jar, LessonState.Step);
  }
  // While a click phrase speaks the highlight stays, as with the pointer.
  ClickPhraseBusy.store(1);
  key(platform::VK_LEFT);
  EXPECT_EQ(5, LessonState.Step);
  ClickPhraseBusy.store(0);
  key(platform::VK_RETURN);
  EXPECT_EQ(kPhaseCountChosen, LessonState.Phase);
  EXPECT_EQ(5, LessonState.Number);
  EXPECT_EQ((Phrases{ClickSay(0, "item5 count")}), RecordedPhrases);

  // In a three-jar lesson there is no row below.
  MaxNumber = 3;
  LessonState = {.Phase = kPhaseQuiz, .Number = 0, .Step = 2, .Target = 1, .Score = 3};
  // Jar 5 would be below jar 2, but MaxNumber is 3, so the highlight stays.
  key(platform::VK_DOWN);
  EXPECT_EQ(2, LessonState.Step);
  key(platform::VK_SPACE);
  // Jar 2 is the wrong answer to Target 1, yet it is counted like a right one. The judgement comes
  // after the counting.
  EXPECT_EQ(kPhaseCountAnswer, LessonState.Phase);
  EXPECT_EQ(2, LessonState.Number);
}

TEST_F(Sequencer, EnterSkipsTheIntroductionAndEscapeLeavesTheLesson) {
  auto key = [](std::uint16_t code) { F1fig->FormKeyDown(F1fig, code, 0); };
  Start(6);
  Ticks(4);  // "figure 1" said
  key(platform::VK_RETURN);
  EXPECT_EQ(99, LessonState.Number);
  key(platform::VK_LEFT);  // no jars to move over yet
  EXPECT_EQ(0, LessonState.Step);
  Fmain->Hide();
  key(platform::VK_ESCAPE);
  EXPECT_EQ(kPhaseIdle, LessonState.Phase);
  EXPECT_TRUE(Fmain->Visible());
}

namespace {

// The narration the lesson's plan gives for a lesson with these jars chosen,
// numbers asked for and answers (tests/narration.py): each phrase's text and
// when it is due ("-", "+N", "tap" or "tap+N").
struct TPlannedPhrase {
  std::string Due;
  std::string Text;
};
// Runs the narration script and splits its output into due time and text at the first tab. Trouble
// with the script is recorded as a test failure, and the caller's comparison of texts then stops
// the test.
std::vector<TPlannedPhrase> PlannedNarration(int top, const std::vector<int>& chosen,
                                             const std::vector<int>& asked,
                                             const std::vector<int>& answered) {
  std::ostringstream command;
  // The two macros are string literals joined to their neighbours at compile time. The single
  // quotes make the shell take each path as one word even if it contains spaces.
  command << "'" ZENTROVIK_PYTHON "' '" ZENTROVIK_NARRATION "' --top " << top;
  const std::pair<const char*, const std::vector<int>*> lists[] = {
      {"--chosen", &chosen}, {"--asked", &asked}, {"--answered", &answered}};
  for (const auto& [option, numbers] : lists) {
    // The jars 3, 2 and 1 become " --chosen 3 2 1".
    command << ' ' << option;
    for (const int n : *numbers) command << ' ' << n;
  }
  std::string text;
  FILE* pipe = popen(command.str().c_str(), "r");
  if (pipe == nullptr) {
    // The ASSERT macros need a function returning void, so the failure is added by hand and an
    // empty plan returned.
    ADD_FAILURE() << "cannot run " << command.str();
    return {};
  }
  char buffer[4096];
  // The pipe is read to its end before pclose waits for the script. The buffer has no terminating
  // zero, hence the explicit length.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(0, pclose(pipe)) << command.str();
  std::vector<TPlannedPhrase> phrases;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    phrases.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return phrases;
}

}  // namespace

// The parameter is the lesson's highest number. Sequencer is already a test class, so only the
// parameter interface is added, not testing::TestWithParam.
class WholeLesson : public Sequencer, public testing::WithParamInterface<int> {
 protected:
  // Taps jar k, keeping the tick it was tapped at.
  void TapJar(int k) {
    taps.push_back(CurrentTick);
    ChooseJar(k);
  }
  // In playing order. Each entry must be matched by exactly one click phrase at the end of the
  // test.
  std::vector<int> taps;
};

// Plays a whole lesson as a child would: three jars of free choice, then the
// quiz answered right and wrong by turns, then the prize and the farewell;
// everything said must be the narration of the lesson's plan, each phrase at
// its tick.
TEST_P(WholeLesson, PlaysFromTheMenuToTheEndPhraseByPhrase) {
  const int m = GetParam();
  // The quiz grows with the lesson: 4, 5 and 6 questions for the top numbers 3, 6 and 9.
  const int questions = m / 3 + 3;
  MenuRow = m / 3;
  Fmain->DoIt();  // hides the menu and shows the lesson window
  ASSERT_EQ(m, MaxNumber);
  TickUntilPhase(kPhaseFreeChoice);

  const std::vector<int> chosen = {m, 2, 1};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "choice " << round << ", jar " << chosen[round]);
    TapJar(chosen[round]);
    TickUntilPhase(round < 2 ? kPhaseFreeChoice : kPhaseQuiz);
    EXPECT_EQ(round + 1, LessonState.Score);
  }
  EXPECT_EQ(0, LessonState.Round);

  std::vector<int> asked;
  std::vector<int> answered;
  int right = 0;
  for (int q = 0; q < questions; ++q) {
    SCOPED_TRACE(testing::Message() << "question " << q);
    // Noted before the tap, because judging the answer draws a new Target.
    asked.push_back(LessonState.Target);
    ASSERT_GE(asked.back(), 1);
    ASSERT_LE(asked.back(), m);
    const bool answerRight = q % 2 == 0;
    // Questions with an even index are answered right. The others get the next jar, wrapping from
    // m to 1, which always differs because m is at least 3.
    answered.push_back(answerRight ? asked.back() : asked.back() % m + 1);
    right += answerRight;
    TapJar(answered.back());
    TickUntilPhase(q + 1 == questions ? kPhasePrize : kPhaseQuiz);
    EXPECT_EQ(3 + right, LessonState.Score);
  }

  TickUntilPhase(kPhaseStarCount);
  EXPECT_EQ(3 + right, LessonState.Number);
  TickUntilPhase(kPhaseIdle);
  EXPECT_TRUE(Fmain->Visible());
  EXPECT_EQ(m / 3, MenuRow);
  EXPECT_EQ(0, LessonState.Score);

  // The plan can be asked for only now, since the numbers it depends on were drawn during play.
  const auto plan = PlannedNarration(m, chosen, asked, answered);
  std::vector<std::string> planned;
  for (const auto& phrase : plan) planned.push_back(phrase.Text);
  // Fatal on purpose: equal lists also have equal lengths, which the indexing of RecordedPhrases
  // below relies on.
  ASSERT_EQ(planned, Texts(RecordedPhrases));
  // Each phrase at its tick, a click phrase at its tap.
  std::size_t tap = 0;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const auto& [due, text] = plan[i];
    const auto& said = RecordedPhrases[i];
    SCOPED_TRACE(testing::Message() << "phrase " << i + 1 << " '" << text << "', due " << due);
    EXPECT_EQ(due == "tap", said.Click);
    if (due == "tap") {
      ASSERT_LT(tap, taps.size());
      // Moves on to the next tap, so taps[tap - 1] is the latest one for the "tap+N" phrases that
      // follow. After a tap at tick 20, "tap+5" is due at 25.
      EXPECT_EQ(taps[tap++], said.Tick);
    } else if (due.starts_with("tap+")) {
      ASSERT_GT(tap, 0U);
      EXPECT_EQ(taps[tap - 1] + std::stoi(due.substr(4)), said.Tick);
    } else if (due.starts_with("+")) {
      ASSERT_GT(i, 0U);
      // Counted from the phrase before, so a late phrase shows up once and does not fail all that
      // follow it. A due time of "-" matches no branch and its tick is left unchecked.
      EXPECT_EQ(RecordedPhrases[i - 1].Tick + std::stoi(due.substr(1)), said.Tick);
    }
  }
  EXPECT_EQ(taps.size(), tap);
}

INSTANTIATE_TEST_SUITE_P(EachLesson, WholeLesson, testing::Values(3, 6, 9));
