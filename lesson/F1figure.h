// The lesson window: one 800x600 paint box, a one-second timer, and the
// lesson state that the scene draws and the sequencer advances.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

namespace zentrovik {

using platform::TBitmap;
using platform::TObject;
using platform::TShiftState;

// The phases of a lesson, kept in LessonState.Phase.
enum : std::int32_t {
  kPhaseIdle = -1,
  kPhaseIntroduction = 0,
  kPhaseFreeChoice = 1,
  kPhaseCountChosen = 2,
  kPhaseQuiz = 3,
  kPhaseCountAnswer = 4,
  kPhasePrize = 5,
  kPhaseStarCount = 6,
  kPhaseFarewell = 7,
};

struct TLessonState {
  std::int32_t Phase = kPhaseIdle;
  std::int32_t Number = -1;
  std::int32_t Step = -1;
  std::int32_t Target = 0;
  std::int32_t Wait = 0;
  std::int32_t ExitHover = 0;
  std::int32_t Score = 0;
  std::int32_t Round = 0;
};

extern TLessonState LessonState;
// Highest number of the lesson (3, 6 or 9), -1 before the menu chose one.
extern std::int32_t MaxNumber;
// The frame is composed here and put on the window in one copy.
extern TBitmap* BackBuffer;
// The last narration phrase the sequencer built from fragments.
extern std::string Phrase;
// The previous draw of Random1toN, counted from 0.
extern std::int32_t LastDraw;

// Where the 3x3 grid of jars lies: shared by the painter and the hit test.
struct TGridGeometry {
  int Left = 0;
  int Top = 0;
  int CellWidth = 0;
  int CellHeight = 0;
  int Right() const { return Left + 3 * CellWidth; }
  int Bottom() const { return Top + 3 * CellHeight; }
};

class TF1fig : public platform::TForm {
 public:
  TF1fig();
  ~TF1fig() override;

  platform::TPaintBox* PaintBox1;
  std::unique_ptr<platform::TTimer> Timer1;

  // The window.
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, platform::TCloseAction& action);
  void FormDestroy(TObject* sender);

  // The scene.
  void PaintBox1Paint(TObject* sender);
  void Lesson0(TBitmap& target);
  void Lesson1(TBitmap& target);
  void Lesson2(TBitmap& target);
  void Lesson5(TBitmap& target);
  void Lesson6(TBitmap& target);
  void Lesson7(TBitmap& target);
  void PaintBanka(TBitmap& target, int x, int y, int count);
  void PaintBankaMini(TBitmap& target, int x, int y, int count);
  void PaintBankaBig(TBitmap& target, int x, int y, int count);
  void PaintStars(TBitmap& target, int x, int y, int count);
  void ProgressStatus(TBitmap& target);
  int XYtoIND_3x3(int x, int y);
  TGridGeometry GridGeometry() const;

  // The sequencer.
  void Timer1Timer(TObject* sender);
  void PaintBox1MouseDown(TObject* sender, platform::TMouseButton button, TShiftState shift, int X,
                          int Y);
  void PaintBox1MouseMove(TObject* sender, TShiftState shift, int X, int Y);
  int Random1toN(int n);
  // Play without a mouse: the arrow keys move over the jars as the pointer
  // does, Enter and Space choose as a click does, Escape leaves the lesson.
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);

 private:
  // Scene helpers: the layers of unchanging parts, and the pieces that the
  // named routines and the layers share.
  bool StartFromLayer(TBitmap& target);
  bool ShowsBigJar() const;
  bool IntroductionFitsOverItsRow(const TBitmap& target) const;
  void DrawIntroductionRow(TBitmap& target);
  void DrawIntroductionNumber(TBitmap& target);
  void DrawGrid(TBitmap& target, int hovered);
  void DrawGridJar(TBitmap& target, int jar, int hovered, int cellX, int cellY);
  void FillBigJar(TBitmap& target, int x, int y, int count);
  void FillStarJar(TBitmap& target, int x, int y, int count);
  int BigJarX(const TBitmap& target) const;
  int BigJarY(const TBitmap& target) const;

  bool OverExitButton(int X, int Y) const;
  void MoveHighlight(int columns, int rows);
  void JarCentre(int jar, int& x, int& y) const;
  void StepIntroduction();
  void StepCountChosen();
  void StepCountAnswer();
  void StepPrize();
  void StepStarCount();
  void StepFarewell();

  std::mt19937 random_;
  // True while a frame is drawn over a layer that holds its unchanging part.
  bool layered_ = false;
};

extern TF1fig* F1fig;

}  // namespace zentrovik
