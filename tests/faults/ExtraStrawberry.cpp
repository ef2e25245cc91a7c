// Fault "extra-strawberry": every jar of the grid holds one strawberry too
// many, laid on top of its first one.
#include "assets/Loadres.h"
#include "tests/faults/CanvasDraws.h"

void faults::DrawPicture(platform::TCanvas& canvas, int x, int y,
                         const platform::TPicture& picture) {
  static const platform::TPicture* previous = nullptr;
  DrawForReal(canvas, x, y, picture);
  // A jar is drawn, then its strawberries from the bottom row up.
  if (LessonShowsGrid() && &picture == zentrovik::Itemi && previous == zentrovik::Bank)
    DrawForReal(canvas, x, y - picture.Height(), picture);
  previous = &picture;
}
