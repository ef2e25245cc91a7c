// In the browser the page has one canvas, and SDL's canvas driver lets one
// window at a time own it (its size, its pointer and touch handlers). So a
// form's window lives only while the form is shown: the form being shown
// takes the canvas over, and a hidden form gives its window up. The page
// then fits the canvas to the screen.
#include <SDL.h>
#include <emscripten.h>

#include "platform/Forms.h"

namespace platform {
namespace {

// The form whose window owns the canvas; null between two forms.
TForm* canvasOwner = nullptr;

// The page is told the scene's size, and which window it is by the form's
// name; the canvas may hold it enlarged.
EM_JS(void, FitCanvasToPage, (int width, int height, const char* name), {
  if (Module['onCanvasShown']) Module['onCanvasShown'](width, height, UTF8ToString(name));
});

// Copying a frame onto the canvas is the costliest thing a step does on a
// slow phone; it is done once the step, and any phrase the step has begun,
// have had their turn (a timer's), so that a tap on a jar is heard first.
// The frame copied is the latest. A window's first frame is copied at once:
// the canvas it has just taken over is blank until then.
bool surfaceWaits = false;
TForm* revealedNotShown = nullptr;

EM_JS(void, ShowSurfaceSoon, (), {
  setTimeout(
      function() { Module['_ZentrovikShowSurface'](); }, 0);
});

}  // namespace

void TForm::ShowSurface() {
  if (revealedNotShown == this) {
    revealedNotShown = nullptr;
    SDL_UpdateWindowSurface(window_);
    return;
  }
  if (surfaceWaits) return;
  surfaceWaits = true;
  ShowSurfaceSoon();
}

void TForm::AttachWindow() {
  // The new form may be shown before the old one is hidden (a lesson's
  // close handler shows the menu); the old window must go first, because
  // destroying a window takes every handler off the canvas.
  if (canvasOwner != nullptr && canvasOwner != this) canvasOwner->ConcealWindow();
  if (window_ == nullptr) CreateWindow();
  canvasOwner = this;
}

void TForm::RevealWindow() {
  revealedNotShown = this;
  SDL_ShowWindow(window_);
  FitCanvasToPage(Width, Height, Name.c_str());
}

void TForm::ConcealWindow() {
  if (window_ == nullptr) return;
  SDL_FreeSurface(scene_);
  scene_ = nullptr;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (canvasOwner == this) canvasOwner = nullptr;
  if (revealedNotShown == this) revealedNotShown = nullptr;
}

}  // namespace platform

// The page's timer for a frame that waits: the window that owns the canvas
// now shows its surface, if it is still there.
extern "C" EMSCRIPTEN_KEEPALIVE void ZentrovikShowSurface() {
  platform::surfaceWaits = false;
  if (platform::canvasOwner != nullptr && platform::canvasOwner->Window() != nullptr) {
    SDL_UpdateWindowSurface(platform::canvasOwner->Window());
  }
}
