// The main menu: rows chosen by pointer and keys, and what each row does.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Forms.h"
#include "platform/Object.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TestSupport.h"

using namespace zentrovik;
using testing_support::GameTest;
using testing_support::RGBAt;

namespace {

using MainMenu = GameTest;

// Calls the handler directly instead of queueing an event, so the new row and paint count can be
// checked as soon as this returns.
void Key(std::uint16_t code) {
  Fmain->FormKeyDown(Fmain, code, 0);
}

// Compares the header strip with the 60-pixel band of the menu picture that starts at 60 * row,
// taking every second pixel each way. The picture is 360 high, so row must lie in 0 to 5; row 5
// reads y from 300 to 358.
bool HeaderShowsMenuRow(int row) {
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < 300; x += 2)
      if (RGBAt(HeaderStrip->Canvas(), x, y) != RGBAt(zentrovik::Menu->Canvas(), x, 60 * row + y))
        return false;
  return true;
}

}  // namespace

TEST_F(MainMenu, IsSizedToItsPictureWithTheCustomPointer) {
  EXPECT_EQ("ЗЕНТРОВИК:   ЛУМПАСЫ", Fmain->Caption);
  EXPECT_EQ(300, Fmain->ClientWidth());
  EXPECT_EQ(360, Fmain->ClientHeight());
  EXPECT_EQ(300, Fmain->PaintBox1->Width);
  EXPECT_EQ(360, Fmain->PaintBox1->Height);
  EXPECT_EQ(platform::Application->MainForm(), Fmain);
  // Without cursor support (SDL's dummy driver) the standard pointer stays.
  EXPECT_EQ(AppCursor != nullptr ? 1 : 0, Fmain->Cursor);
  // Slot 1 of the screen's cursors must hold AppCursor itself, even when that is null.
  EXPECT_EQ(AppCursor, platform::Screen->Cursor(1));
}

TEST_F(MainMenu, ArrowKeysMoveWithinTheRowsAndRepaintOnlyWhenTheyMove) {
  const struct {
    std::uint16_t key;
    int row;
    int paints;  // total since the start
  } steps[] = {
      {platform::VK_DOWN, 0, 1},  // nothing selected yet: Down selects the title
      {platform::VK_UP, 0, 1},    // already at the top
      {platform::VK_DOWN, 1, 2},
      {platform::VK_DOWN, 2, 3},
      {platform::VK_DOWN, 3, 4},
      {platform::VK_DOWN, 4, 5},
      {platform::VK_DOWN, 5, 6},
      {platform::VK_DOWN, 5, 6},  // already at the bottom
      {'A', 5, 6},                // other keys do nothing
      {platform::VK_UP, 4, 7},
  };
  // The steps depend on each other: each key acts on the row the previous one left, and the paint
  // count accumulates, so a row cannot be inserted or moved without adjusting those after it.
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(step.row, MenuRow);
    EXPECT_EQ(step.paints, menuPaints);
  }
}

TEST_F(MainMenu, EnterBeforeAnythingIsSelectedOpensNothing) {
  // A leftover value from an earlier lesson, to show that Enter without a selection overwrites it
  // with -1.
  MaxNumber = 6;
  Key(platform::VK_RETURN);
  EXPECT_EQ(-1, MaxNumber);
  EXPECT_EQ(0, MenuRow);
  EXPECT_EQ(0, menuPaints);
  EXPECT_TRUE(Fmain->Visible());
  EXPECT_FALSE(F1fig->Visible());
  // Enter has moved the selection from none to row 0, so Down now reaches row 1, whereas in an
  // untouched menu the first Down gives 0.
  Key(platform::VK_DOWN);
  EXPECT_EQ(1, MenuRow);
}

// The row is y / 60 rounded toward zero and not limited to the menu: -59 still gives 0, -60 gives
// -1, 360 gives 6 and 1000 gives 16. Code that uses MenuRow must therefore cope with rows that do
// not exist.
TEST_F(MainMenu, ThePointerSelectsTheRowUnderItAlsoWhileDraggedOutside) {
  const struct {
    int y;
    int row;
  } cases[] = {{0, 0},  {59, 0},  {60, 1},   {119, 1},   {359, 5},  {360, 6},
               {-1, 0}, {-59, 0}, {-60, -1}, {-200, -3}, {1000, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    const int before = menuPaints;
    Fmain->PaintBox1MouseMove(Fmain->PaintBox1, 0, 100, c.y);
    EXPECT_EQ(c.row, MenuRow);
    // An upper limit rather than an exact count, because some neighbouring cases, such as 0 and
    // 59, share a row and need no repaint.
    EXPECT_LE(menuPaints - before, 1);
  }
  // Moving within one row does not repaint.
  Fmain->PaintBox1MouseMove(Fmain->PaintBox1, 0, 10, 130);
  // Both 130 and 179 lie in row 2, which covers y from 120 to 179, so the second move must leave
  // this count alone.
  const int paints = menuPaints;
  Fmain->PaintBox1MouseMove(Fmain->PaintBox1, 0, 290, 179);
  EXPECT_EQ(paints, menuPaints);
}

TEST_F(MainMenu, TheHighlightAndHintFollowTheRow) {
  // Row 2 glossed with its hint at (273, 123); rows outside show neither.
  auto frame = [] {
    // The paint box is copied to a bitmap first and one pixel is read from the copy. The point
    // (150, 130) lies inside row 2 and well left of the hint, so it shows the gloss alone.
    platform::TBitmap shot;
    shot.SetSize(300, 360);
    shot.Canvas().CopyRect({0, 0, 300, 360}, Fmain->PaintBox1->Canvas(), {0, 0, 300, 360});
    return shot.Canvas().Pixel(150, 130);
  };
  MenuRow = -1;
  Fmain->Update();
  const auto plain = frame();
  MenuRow = 2;
  Fmain->Update();
  const auto glossed = frame();
  EXPECT_GT(glossed.R + glossed.G + glossed.B, plain.R + plain.G + plain.B) << "gloss is white";
  MenuRow = 7;
  Fmain->Update();
  EXPECT_EQ(plain, frame());
}

TEST_F(MainMenu, LessonRowsSetTheHighestNumberAndOpenTheLesson) {
  const struct {
    int row;
    int maxNumber;
  } cases[] = {{1, 3}, {2, 6}, {3, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The menu must be visible again at the start of each round, since opening a lesson hides it.
    Fmain->Show();
    MenuRow = c.row;
    Fmain->DoIt();
    EXPECT_EQ(c.maxNumber, MaxNumber);
    EXPECT_TRUE(HeaderShowsMenuRow(c.row));
    EXPECT_FALSE(Fmain->Visible());
    EXPECT_TRUE(F1fig->Visible());
    EXPECT_EQ(kPhaseIntroduction, LessonState.Phase);
    // Coming back, the same row is still selected.
    F1fig->Close();
    EXPECT_TRUE(Fmain->Visible());
    EXPECT_FALSE(F1fig->Visible());
    EXPECT_EQ(c.row, MenuRow);
  }
}

TEST_F(MainMenu, RowsOutsideTheMenuReadNothingOutsideThePicture) {
  // Row 6 is the first one past the picture, as 6 * 60 = 360 is its height. DoIt puts MenuRow back
  // to 0, which is why each round sets it anew.
  for (int row : {6, 1000, -1, -1000}) {
    SCOPED_TRACE(row);
    MenuRow = row;
    Fmain->DoIt();
    EXPECT_EQ(-1, MaxNumber);
    EXPECT_EQ(0, MenuRow);
    EXPECT_EQ(300, HeaderStrip->Width());
    EXPECT_EQ(60, HeaderStrip->Height());
    EXPECT_TRUE(Fmain->Visible());
  }
}

TEST_F(MainMenu, TheWebSiteRowOpensThePublishersPageInTheBrowser) {
  // A stand-in browser launcher that writes down what it was asked to open.
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("zentrovik-open-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path record = dir / "opened";
  {
    std::ofstream script(dir / "xdg-open");
    // The script writes its arguments one per line to a temporary name and then renames it. The
    // wait below looks for the final name, so it cannot find a half-written record.
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record.string() << ".tmp\"\nmv \""
           << record.string() << ".tmp\" \"" << record.string() << "\"\n";
  }
  // Without the execute permission the search through PATH would not run the script.
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  // The directory goes in front, so this script is found before any installed xdg-open.
  const std::string path = dir.string() + ":" + std::getenv("PATH");
  setenv("PATH", path.c_str(), 1);

  MaxNumber = 6;
  MenuRow = 4;
  Fmain->DoIt();
  EXPECT_TRUE(Fmain->Visible());
  EXPECT_EQ(6, MaxNumber);
  EXPECT_EQ(4, MenuRow);
  // The launcher runs on its own, so the record may appear after DoIt returns. The loop waits at
  // most 200 * 25 ms, about 5 seconds, and stops as soon as the file exists.
  for (int i = 0; i < 200 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::ifstream in(record);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(kPublisherUrl, opened);
  fs::remove_all(dir);
}

TEST_F(MainMenu, TheExitRowEndsTheProgram) {
  MenuRow = 5;
  Fmain->DoIt();
  EXPECT_TRUE(platform::Application->Terminated());
  EXPECT_FALSE(Fmain->Visible());
}
