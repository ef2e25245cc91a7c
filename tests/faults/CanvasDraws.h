// What a fault does to the pictures the game draws. Every draw of a picture
// on a canvas (platform::TCanvas::Draw, wrapped at link time) is handed to
// the fault, which draws what it likes with DrawForReal.
#pragma once

#include "platform/Graphics.h"

namespace faults {

// Draws `picture` at (x, y) as the fault would have it.
void DrawPicture(platform::TCanvas& canvas, int x, int y, const platform::TPicture& picture);

// The draw itself, untouched.
void DrawForReal(platform::TCanvas& canvas, int x, int y, const platform::TPicture& picture);

// The glyph array slot holding `picture` (1 to 8, digits that have a next
// one), or -1.
int DigitOf(const platform::TPicture& picture, bool highlighted);

// Whether the lesson shows its grid of jars: choosing, or counting a jar.
bool LessonShowsGrid();

}  // namespace faults
