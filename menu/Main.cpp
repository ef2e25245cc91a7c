/*
 * Shows the menu picture with one row marked and acts on that row. Pointer moves and the up and
 * down keys only change MenuRow and repaint; a click or Enter goes to DoIt, which reads MenuRow.
 * For a lesson row it puts the lesson's highest number in MaxNumber and swaps the menu for the
 * lesson form. The menu pictures must be loaded before the form is created, because FormCreate
 * takes the size of the paint box from them.
 */
#include "menu/Main.h"

#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "platform/Shell.h"

#ifndef ZENTROVIK_PUBLISHER_URL
#define ZENTROVIK_PUBLISHER_URL "https://zentrovik.ru/"
#endif

namespace zentrovik {

int MenuRow = -1;
TFmain* Fmain = nullptr;
const char* const kPublisherUrl = ZENTROVIK_PUBLISHER_URL;

namespace {

constexpr int kTitleRow = 0;
constexpr int kLastRow = kMenuRows - 1;
constexpr int kWebSiteRow = 4;
constexpr int kExitRow = 5;

// The small picture shown at the right end of a selected row.
TPicture* HintForRow(int row) {
  switch (row) {
    case 1:
      return Hint1;
    case 2:
      return Hint2;
    case 3:
      return Hint3;
    case 4:
      return Hint0;
    case 5:
      return Hint5;
    default:
      return nullptr;
  }
}

// Highest number of the lesson on a row, 0 for rows that are no lesson.
int LessonMaxNumber(int row) {
  switch (row) {
    case 1:
      return 3;
    case 2:
      return 6;
    case 3:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

TFmain::TFmain() : PaintBox1(new platform::TPaintBox(this)) {
  Name = "Fmain";
  Caption = "ЗЕНТРОВИК:   ЛУМПАСЫ";
  BorderStyle = platform::TBorderStyle::bsSingle;
  Position = platform::TPosition::poScreenCenter;
  KeyPreview = true;
  Color = platform::clBtnFace;
  SetClientSize(349, 157);
  PaintBox1->SetBounds(0, 0, 345, 129);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
    FormKeyDown(s, key, shift);
  };
  PaintBox1->OnPaint = [this](TObject* s) { PaintBox1Paint(s); };
  PaintBox1->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) {
    PaintBox1MouseMove(s, shift, x, y);
  };
  PaintBox1->OnClick = [this](TObject* s) { PaintBox1Click(s); };
}

void TFmain::FormCreate(TObject*) {
  DoubleBuffered = true;
  // Without a cursor picture the form keeps the default cursor; otherwise the picture is
  // registered as number 1 and chosen by that number.
  if (AppCursor != nullptr) {
    platform::Screen->SetCursor(1, AppCursor);
    Cursor = 1;
  }
  PaintBox1->Width = Menu->Width();
  PaintBox1->Height = Menu->Height();
  AutoSize = true;
}

void TFmain::FormDestroy(TObject*) {}

void TFmain::FormKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  switch (key) {
    case platform::VK_RETURN:
      DoIt();
      break;
    case platform::VK_UP:
      // The keys stop at both ends and do not wrap. From -1, Up does nothing and Down selects row
      // 0.
      if (MenuRow - 1 >= kTitleRow) {
        --MenuRow;
        PaintBox1->Repaint();
      }
      break;
    case platform::VK_DOWN:
      if (MenuRow + 1 <= kLastRow) {
        ++MenuRow;
        PaintBox1->Repaint();
      }
      break;
    default:
      break;
  }
}

void TFmain::PaintBox1Paint(TObject*) {
  platform::TCanvas& canvas = PaintBox1->Canvas();
  if (Menu != nullptr && !Menu->Empty()) canvas.Draw(0, 0, *Menu);
  TPicture* hint = HintForRow(MenuRow);
  // A MenuRow of -1 puts the marker one full height above the box, out of sight, so no separate
  // case is needed.
  int y = Sel1->Height() * MenuRow;
  canvas.Draw(0, y, *Sel1);
  if (hint != nullptr) {
    const int x = Sel1->Width() - hint->Width();
    // Centres the hint in the marker: heights of 60 and 40 move it down by 10.
    y += (Sel1->Height() - hint->Height()) / 2;
    canvas.Draw(x, y, *hint);
  }
}

void TFmain::PaintBox1MouseMove(TObject*, TShiftState, int, int Y) {
  // Integer division truncates toward zero: while a drag goes above the
  // box, Y from -59 to -1 still gives row 0.
  const int row = Y / (Menu->Height() / kMenuRows);
  if (row != MenuRow) {
    MenuRow = row;
    PaintBox1->Repaint();
  }
}

void TFmain::PaintBox1Click(TObject*) {
  DoIt();
}

void TFmain::DoIt() {
  CopyMenuRowToHeader(MenuRow);
  if (const int maxNumber = LessonMaxNumber(MenuRow); maxNumber != 0) {
    // Set before the lesson form is shown, since the lesson takes its range of jars and its number
    // of questions from it.
    MaxNumber = maxNumber;
    Hide();
    F1fig->Show();
    return;
  }
  switch (MenuRow) {
    case kTitleRow:
      break;
    case kWebSiteRow:
      platform::OpenWebPage(kPublisherUrl);
      break;
    case kExitRow:
      Close();
      break;
    default:
      // Reached by a row outside the menu, such as -1 when Enter is pressed before anything is
      // selected.
      MaxNumber = -1;
      MenuRow = 0;
      break;
  }
}

}  // namespace zentrovik
