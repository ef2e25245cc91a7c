// How a window's scene (the client area in the program's own pixels) is put
// on a window of another size: on a high-density display, and full screen.
#pragma once

namespace platform {

struct TViewport {
  double Scale = 1.0;
  int Left = 0;  // where the scaled scene starts in the window
  int Top = 0;
  int Width = 0;  // size of the scaled scene in the window
  int Height = 0;

  bool IsIdentity() const { return Scale == 1.0 && Left == 0 && Top == 0; }
  // A window pixel to the scene pixel shown there; points left of or above
  // the scene give negative coordinates.
  void ToScene(int windowX, int windowY, int& sceneX, int& sceneY) const;
  // A scene point to the middle of the window pixels that show it.
  void ToWindow(int sceneX, int sceneY, int& windowX, int& windowY) const;
};

// The scene scaled by the largest factor that fits the window, centred, with
// bars where the shapes differ.
TViewport FitScene(int sceneWidth, int sceneHeight, int windowWidth, int windowHeight);

// Whole-number scale for a display of the given density (96 dpi is 1), kept
// small enough that the scaled scene fits the usable part of the display.
int DisplayScale(float dpi, int sceneWidth, int sceneHeight, int usableWidth, int usableHeight);

}  // namespace platform
