// Fault "menu-hint-row": the menu's hint stands beside the row below the one
// highlighted.
#include "assets/Loadres.h"
#include "tests/faults/CanvasDraws.h"

void faults::DrawPicture(platform::TCanvas& canvas, int x, int y,
                         const platform::TPicture& picture) {
  using namespace zentrovik;
  for (const platform::TPicture* hint : {Hint0, Hint1, Hint2, Hint3, Hint5}) {
    if (&picture == hint) {
      DrawForReal(canvas, x, y + Sel1->Height(), picture);
      return;
    }
  }
  DrawForReal(canvas, x, y, picture);
}
