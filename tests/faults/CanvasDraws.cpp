/*
 * Link-time wrapping sends calls of TCanvas::Draw from other object files to DrawPicture, which
 * the linked fault defines. The fault draws through DrawForReal, which calls the __real_ symbol
 * and so does not come back here; calling Draw itself from a fault would recurse without end.
 */
#include "tests/faults/CanvasDraws.h"

#include "assets/Loadres.h"
#include "lesson/F1figure.h"

extern "C" {
void __real__ZN8platform7TCanvas4DrawEiiRKNS_8TPictureE(platform::TCanvas* canvas, int x, int y,
                                                        const platform::TPicture& picture);
void __wrap__ZN8platform7TCanvas4DrawEiiRKNS_8TPictureE(platform::TCanvas* canvas, int x, int y,
                                                        const platform::TPicture& picture);
}

void __wrap__ZN8platform7TCanvas4DrawEiiRKNS_8TPictureE(platform::TCanvas* canvas, int x, int y,
                                                        const platform::TPicture& picture) {
  faults::DrawPicture(*canvas, x, y, picture);
}

void faults::DrawForReal(platform::TCanvas& canvas, int x, int y,
                         const platform::TPicture& picture) {
  __real__ZN8platform7TCanvas4DrawEiiRKNS_8TPictureE(&canvas, x, y, picture);
}

int faults::DigitOf(const platform::TPicture& picture, bool highlighted) {
  const auto& glyphs = highlighted ? zentrovik::HotGlyphs : zentrovik::Glyphs;
  // Matches by address, so a copy of a glyph is not found. Stopping at 8 lets a caller use slot d
  // + 1, at most 9.
  for (int d = 1; d <= 8; ++d)
    if (glyphs[d] == &picture) return d;
  return -1;
}

bool faults::LessonShowsGrid() {
  const int phase = zentrovik::LessonState.Phase;
  return phase == zentrovik::kPhaseFreeChoice || phase == zentrovik::kPhaseQuiz;
}
