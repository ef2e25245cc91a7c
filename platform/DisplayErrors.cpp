// Two kinds of X error answer are harmless here and are let pass; every
// other error goes to the handler there was before (Xlib's, which ends the
// program).
//
// SDL wakes the event loop that waits for input by sending a message to one
// of our windows over a second connection to the X server. When a window is
// closed at that moment (the menu's exit row), the server can see the close
// first and answer the message with BadWindow, which Xlib reads only while
// SDL shuts down.
//
// A window manager that frames windows (openbox, GNOME's, KDE's, Xfce's)
// races us the same way. On each real ConfigureNotify SDL asks the server for
// our window's parent, the manager's frame, and then translates the window's
// position from that frame. When one of our windows is hidden (a lesson
// closing, the menu coming back) the manager takes its frame down, and a
// question about the frame still on its way is answered with BadWindow or
// BadDrawable. Only questions that read a window's tree, place or attributes
// are let pass: they change nothing, and SDL reads the next configure event
// anyway.
//
// The handler is set before SDL starts, so that SDL, which restores the
// handler it found as it shuts down, keeps it to the end.
#include "platform/DisplayErrors.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

XErrorHandler previousHandler = nullptr;

bool IsAboutAVanishedWindow(const XErrorEvent& error) {
  if (error.error_code != BadWindow && error.error_code != BadDrawable) return false;
  switch (error.request_code) {
    case X_SendEvent:
    case X_TranslateCoords:
    case X_QueryTree:
    case X_GetGeometry:
    case X_GetWindowAttributes:
      return true;
    default:
      return false;
  }
}

int OnDisplayError(Display* display, XErrorEvent* error) {
  if (IsAboutAVanishedWindow(*error)) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void platform::TolerateVanishedWindows() {
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(OnDisplayError);
}
#else
void platform::TolerateVanishedWindows() {}
#endif
