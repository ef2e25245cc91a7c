/*
 * Maps between scene and window pixels by one scale and an offset, which FitScene works out and
 * the two conversions apply in opposite directions. DisplayScale separately picks a whole-number
 * scale.
 */
#include "platform/Viewport.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kStandardDpi = 96.0f;
constexpr int kMaxDisplayScale = 4;

}  // namespace

void TViewport::ToScene(int windowX, int windowY, int& sceneX, int& sceneY) const {
  if (IsIdentity()) {
    sceneX = windowX;
    sceneY = windowY;
    return;
  }
  // Floor keeps points in the left bar negative: with Left 100 and Scale 2, window x 99 gives -1,
  // where truncation would give 0.
  sceneX = static_cast<int>(std::floor((windowX - Left) / Scale));
  sceneY = static_cast<int>(std::floor((windowY - Top) / Scale));
}

void TViewport::ToWindow(int sceneX, int sceneY, int& windowX, int& windowY) const {
  windowX = Left + static_cast<int>(std::floor((sceneX + 0.5) * Scale));
  windowY = Top + static_cast<int>(std::floor((sceneY + 0.5) * Scale));
}

TViewport FitScene(int sceneWidth, int sceneHeight, int windowWidth, int windowHeight) {
  TViewport view;
  // Empty sizes stop here, before the divisions below.
  if (sceneWidth <= 0 || sceneHeight <= 0 || windowWidth <= 0 || windowHeight <= 0 ||
      (sceneWidth == windowWidth && sceneHeight == windowHeight)) {
    view.Width = sceneWidth;
    view.Height = sceneHeight;
    return view;
  }
  view.Scale = std::min(static_cast<double>(windowWidth) / sceneWidth,
                        static_cast<double>(windowHeight) / sceneHeight);
  view.Width = std::min(windowWidth, static_cast<int>(std::lround(sceneWidth * view.Scale)));
  view.Height = std::min(windowHeight, static_cast<int>(std::lround(sceneHeight * view.Scale)));
  view.Left = (windowWidth - view.Width) / 2;
  view.Top = (windowHeight - view.Height) / 2;
  return view;
}

int DisplayScale(float dpi, int sceneWidth, int sceneHeight, int usableWidth, int usableHeight) {
  int scale = std::clamp(static_cast<int>(std::lround(dpi / kStandardDpi)), 1, kMaxDisplayScale);
  // At 144 dpi, 1.5 rounds to 2; an 800-wide scene with 1500 usable drops to 1, the minimum even
  // when that does not fit.
  while (scale > 1 && (sceneWidth * scale > usableWidth || sceneHeight * scale > usableHeight)) {
    --scale;
  }
  return scale;
}

}  // namespace platform
