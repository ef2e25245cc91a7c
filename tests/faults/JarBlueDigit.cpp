// Fault "jar-blue-digit": in the grid, the jar of two strawberries shows a
// blue 3.
#include "assets/Loadres.h"
#include "tests/faults/CanvasDraws.h"

void faults::DrawPicture(platform::TCanvas& canvas, int x, int y,
                         const platform::TPicture& picture) {
  if (LessonShowsGrid() && DigitOf(picture, false) == 2) {
    DrawForReal(canvas, x, y, *zentrovik::Glyphs[3]);
    return;
  }
  DrawForReal(canvas, x, y, picture);
}
