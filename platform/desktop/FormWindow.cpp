// On the desktop every form has a window of its own, made when the form is
// first shown and hidden between showings.
#include <SDL.h>

#include "platform/Forms.h"

namespace platform {

void TForm::AttachWindow() {
  if (window_ == nullptr) CreateWindow();
}

void TForm::RevealWindow() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void TForm::ConcealWindow() {
  SDL_HideWindow(window_);
}

void TForm::ShowSurface() {
  SDL_UpdateWindowSurface(window_);
}

}  // namespace platform
