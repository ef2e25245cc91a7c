// SDL wakes the event loop that waits for input by sending a message to one
// of our windows over a second connection to the X server. When a window is
// closed at that moment (the menu's exit row), the server can see the close
// first and answer the message with BadWindow, which Xlib reads only while
// SDL shuts down; its default handler then ends a program that was ending
// well with status 1. That answer is harmless and is let pass; every other
// error goes to the handler there was before. The handler is set before SDL
// starts, so that SDL, which restores the handler it found as it shuts down,
// keeps it to the end.
#include "platform/DisplayErrors.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler previousHandler = nullptr;

int OnDisplayError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void platform::TolerateLateWakeups() {
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(OnDisplayError);
}
#else
void platform::TolerateLateWakeups() {}
#endif
