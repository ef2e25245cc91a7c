// Fault "jar-orange-digit": the jar under the pointer shows the next digit
// in orange.
#include "assets/Loadres.h"
#include "tests/faults/CanvasDraws.h"

void faults::DrawPicture(platform::TCanvas& canvas, int x, int y,
                         const platform::TPicture& picture) {
  const int digit = DigitOf(picture, true);
  if (LessonShowsGrid() && digit > 0) {
    DrawForReal(canvas, x, y, *zentrovik::HotGlyphs[digit + 1]);
    return;
  }
  DrawForReal(canvas, x, y, picture);
}
