/*
 * Fmain and F1fig outlive the single test and are shared by the suites of a program, so SetUp has
 * to undo what an earlier test left in them.
 */
#include "tests/support/GameFixture.h"

#include "voice/Sound.h"

namespace testing_support {

using namespace zentrovik;

void GameTest::SetUpTestSuite() {
  if (Fmain != nullptr) return;
  LoadPictures();
  platform::Application->CreateForm(Fmain);
  platform::Application->CreateForm(F1fig);
}

void GameTest::SetUp() {
  MenuRow = -1;
  MaxNumber = -1;
  LessonState = TLessonState{};
  LastDraw = 0;
  CopyMenuRowToHeader(0);
  ClickPhraseBusy.store(0);
  RecordedPhrases.clear();
  CurrentTick = 0;
  F1fig->Hide();
  F1fig->Timer1->SetEnabled(false);
  Fmain->Show();
  Fmain->PaintBox1->OnPaint = [this](platform::TObject* sender) {
    ++menuPaints;
    Fmain->PaintBox1Paint(sender);
  };
  menuPaints = 0;
}

void GameTest::TearDown() {
  // The counting handler captures this fixture, so it must be replaced before the fixture is
  // destroyed.
  Fmain->PaintBox1->OnPaint = [](platform::TObject* sender) { Fmain->PaintBox1Paint(sender); };
}

}  // namespace testing_support
