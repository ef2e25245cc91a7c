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

// The lesson as it stands. Number and Step mean different things from one
// phase to the next; m is MaxNumber.
struct TLessonState {
  // One of the phases above.
  std::int32_t Phase = kPhaseIdle;
  // Introduction: the digit introduced last (0 before the first; 99 once a
  // click has skipped the rest). Free choice and quiz: what the step before
  // left (m + 1 after the introduction, 0 after a count) until a click puts
  // the jar under the pointer here (0 for none). Counting: the jar being
  // counted, 1 to m. Prize: 0. Star count and farewell: the stars to count.
  std::int32_t Number = -1;
  // Introduction: -1 before the greeting, the digit between "figure d" and
  // "item d", otherwise 0. Free choice and quiz: the jar under the pointer
  // (0 for none). Counting a chosen jar: -1 right after the click, 0 while
  // it is named, then the strawberries counted so far; counting an answer:
  // 0 after the click, then those counted. Prize: -1, then 0. Star count:
  // -1, 0, then the stars moved into the big jar so far. Farewell: the stars.
  std::int32_t Step = -1;
  // The number of strawberries the quiz asks for, 1 to m.
  std::int32_t Target = 0;
  // Ticks still to be let pass before the next step.
  std::int32_t Wait = 0;
  // 1 while the pointer is over the exit button.
  std::int32_t ExitHover = 0;
  // Stars earned so far; the star bar shows them, and the star count takes
  // them off it one by one.
  std::int32_t Score = 0;
  // Free choice and its counting: jars counted so far. Quiz and its
  // counting: answers judged so far. Farewell: its steps taken.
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

// Where the 3x3 grid of jars lies: shared by the painter, the hit test and
// the keys that move over the jars. Jars are numbered 1 to 9 by rows from
// the top left.
struct TGridGeometry {
  static constexpr int kColumns = 3;
  static constexpr int kRows = 3;

  int Left = 0;
  int Top = 0;
  int CellWidth = 0;
  int CellHeight = 0;
  int Right() const { return Left + kColumns * CellWidth; }
  int Bottom() const { return Top + kRows * CellHeight; }

  static int ColumnOf(int jar) { return (jar - 1) % kColumns; }
  static int RowOf(int jar) { return (jar - 1) / kColumns; }
  static int JarIn(int column, int row) { return row * kColumns + column + 1; }
  // The cell that jar stands in.
  platform::TRect Cell(int jar) const {
    const int x = Left + CellWidth * ColumnOf(jar);
    const int y = Top + CellHeight * RowOf(jar);
    return {x, y, x + CellWidth, y + CellHeight};
  }
  // The jar whose cell holds (x, y), 0 for none. Strict bounds: the grid's
  // first column and first row of pixels belong to no jar.
  int JarAt(int x, int y) const {
    if (!(Left < x && x < Right() && Top < y && y < Bottom())) return 0;
    return JarIn((x - Left) / CellWidth, (y - Top) / CellHeight);
  }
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
