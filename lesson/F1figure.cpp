/*
 * Builds the lesson window and starts and ends a lesson on it. The constructor routes window,
 * paint, mouse, key and timer events to the class's methods. FormCreate must run before the first
 * paint, because scenes are composed in BackBuffer, which FormDestroy frees. FormShow starts the
 * timer and FormClose stops it.
 */
#include "lesson/F1figure.h"

#include <ctime>

#include "assets/Loadres.h"
#include "menu/Main.h"

namespace zentrovik {

TLessonState LessonState;
// If this is still -1 when the introduction is drawn, the drawing code sets it to 9.
std::int32_t MaxNumber = -1;
TBitmap* BackBuffer = nullptr;
TF1fig* F1fig = nullptr;

TF1fig::TF1fig() : PaintBox1(new platform::TPaintBox(this)), Timer1(new platform::TTimer()) {
  Name = "F1fig";
  Caption = "ЗЕНТРОВИК:   Лумпасы";
  BorderStyle = platform::TBorderStyle::bsSingle;
  Position = platform::TPosition::poOwnerFormCenter;
  Color = platform::clSilver;
  AutoSize = true;
  KeyPreview = true;
  SetClientSize(800, 600);
  PaintBox1->SetBounds(0, 0, 800, 600);
  PaintBox1->Color = platform::clBlue;
  Timer1->SetEnabled(false);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, platform::TCloseAction& action) { FormClose(s, action); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  PaintBox1->OnPaint = [this](TObject* s) { PaintBox1Paint(s); };
  PaintBox1->OnMouseDown = [this](TObject* s, platform::TMouseButton button, TShiftState shift,
                                  int x, int y) { PaintBox1MouseDown(s, button, shift, x, y); };
  PaintBox1->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) {
    PaintBox1MouseMove(s, shift, x, y);
  };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
    FormKeyDown(s, key, shift);
  };
}

TF1fig::~TF1fig() = default;

void TF1fig::FormCreate(TObject*) {
  DoubleBuffered = true;
  if (AppCursor != nullptr) {
    Cursor = 1;
    PaintBox1->Cursor = 1;
  }
  random_.seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  if (BackBuffer == nullptr) BackBuffer = new TBitmap();
  // Must match the paint box: GridGeometry centres the jars by BackBuffer's size, and the hit test
  // uses that same grid.
  BackBuffer->SetWidth(PaintBox1->Width);
  BackBuffer->SetHeight(PaintBox1->Height);
  LessonState.Phase = kPhaseIdle;
  LessonState.Number = -1;
  LessonState.Step = -1;
  LessonState.Wait = 0;
  LessonState.Score = 0;
}

void TF1fig::FormShow(TObject*) {
  // Only an idle lesson starts over; Step stays -1, so the greeting is still to come.
  if (LessonState.Phase == kPhaseIdle) {
    LessonState.Phase = kPhaseIntroduction;
    LessonState.Number = 0;
  }
  Timer1->SetEnabled(true);
}

void TF1fig::FormClose(TObject*, platform::TCloseAction&) {
  Timer1->SetEnabled(false);
  // Idle makes the next FormShow begin with the introduction. Score is kept here; ProgressStatus
  // zeroes it when the introduction is painted.
  LessonState.Phase = kPhaseIdle;
  LessonState.Number = -1;
  LessonState.Step = -1;
  LessonState.Wait = 0;
  // The close action stays "hide": the window serves every lesson.
  Fmain->Show();
}

}  // namespace zentrovik
