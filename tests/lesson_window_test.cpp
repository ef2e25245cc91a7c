// The lesson window itself: created once, shown for every lesson, closed
// back to the menu.
#include <gtest/gtest.h>

#include "platform/Forms.h"
#include "tests/support/GameFixture.h"

using namespace zentrovik;
using testing_support::GameTest;

using LessonWindow = GameTest;

// Calls the lesson form's handlers directly and compares the global LessonState and the timer with
// what each stage should leave behind. FormCreate gives the idle state, FormShow starts a lesson
// unless one is running, and Close returns to idle and shows the menu again. LessonState and the
// form are global, so each test sets the fields it depends on before it calls a handler.
TEST_F(LessonWindow, IsCreatedIdleWithItsBackBufferAndAStoppedTimer) {
  EXPECT_EQ("ЗЕНТРОВИК:   Лумпасы", F1fig->Caption);
  EXPECT_EQ(800, F1fig->ClientWidth());
  EXPECT_EQ(600, F1fig->ClientHeight());
  // The expected cursor index depends on whether AppCursor is set, so the test holds in both
  // cases.
  const int cursor = AppCursor != nullptr ? 1 : 0;
  EXPECT_EQ(cursor, F1fig->Cursor);
  EXPECT_EQ(cursor, F1fig->PaintBox1->Cursor);
  EXPECT_EQ(1000, F1fig->Timer1->Interval());
  ASSERT_NE(nullptr, BackBuffer);
  EXPECT_EQ(800, BackBuffer->Width());
  EXPECT_EQ(600, BackBuffer->Height());

  // 7 is a value FormCreate never assigns, so a field still at 7 afterwards was left alone:
  // Target, ExitHover and Round here.
  LessonState = {.Phase = 7,
                 .Number = 7,
                 .Step = 7,
                 .Target = 7,
                 .Wait = 7,
                 .ExitHover = 7,
                 .Score = 7,
                 .Round = 7};
  F1fig->FormCreate(F1fig);
  const TLessonState& s = LessonState;
  EXPECT_EQ(
      (std::array{-1, -1, -1, 7, 0, 7, 0, 7}),
      (std::array{s.Phase, s.Number, s.Step, s.Target, s.Wait, s.ExitHover, s.Score, s.Round}));
}

TEST_F(LessonWindow, ShowingStartsTheIntroductionAndTheTimer) {
  F1fig->FormShow(F1fig);
  EXPECT_EQ(kPhaseIntroduction, LessonState.Phase);
  EXPECT_EQ(0, LessonState.Number);
  EXPECT_EQ(-1, LessonState.Step);
  EXPECT_EQ(0, LessonState.Wait);
  EXPECT_TRUE(F1fig->Timer1->Enabled());

  // Shown while a lesson runs (the timer already ticking): the lesson goes on.
  LessonState.Phase = kPhaseQuiz;
  LessonState.Number = 4;
  F1fig->FormShow(F1fig);
  EXPECT_EQ(kPhaseQuiz, LessonState.Phase);
  EXPECT_EQ(4, LessonState.Number);
}

TEST_F(LessonWindow, ClosingResetsTheLessonButNotItsScoreAndGivesTheMenuBack) {
  MenuRow = 2;
  Fmain->DoIt();
  ASSERT_TRUE(F1fig->Visible());
  LessonState = {.Phase = kPhaseCountAnswer,
                 .Number = 5,
                 .Step = 3,
                 .Target = 4,
                 .Wait = 2,
                 .ExitHover = 1,
                 .Score = 6,
                 .Round = 2};
  F1fig->Close();
  const TLessonState& s = LessonState;
  // Close leaves Target, ExitHover, Score and Round as they were. Score is where it differs from
  // FormCreate, which sets it to 0.
  EXPECT_EQ(
      (std::array{-1, -1, -1, 4, 0, 1, 6, 2}),
      (std::array{s.Phase, s.Number, s.Step, s.Target, s.Wait, s.ExitHover, s.Score, s.Round}));
  EXPECT_FALSE(F1fig->Timer1->Enabled());
  EXPECT_FALSE(F1fig->Visible());
  EXPECT_TRUE(Fmain->Visible());
  EXPECT_FALSE(platform::Application->Terminated()) << "only the menu ends the program";
  // The next lesson starts at the introduction, ExitHover still set.
  Fmain->DoIt();
  EXPECT_EQ(kPhaseIntroduction, LessonState.Phase);
  EXPECT_EQ(1, LessonState.ExitHover);
}
