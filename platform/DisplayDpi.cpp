// Apart from the forms: the window system's own headers come in here only
// (on Windows, <windows.h> would rename CreateWindow and FindResource).
#include "platform/DisplayDpi.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

namespace {

// Where the display does not report its size (common with X servers), the
// desktop's font setting Xft.dpi is what desktops scale by.
float DesktopFontDpi(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    if (const char* value = XGetDefault(info.info.x11.display, "Xft", "dpi")) {
      return static_cast<float>(SDL_atof(value));
    }
  }
  return 0;
}

}  // namespace
#else
namespace {
float DesktopFontDpi(SDL_Window*) {
  return 0;
}
}  // namespace
#endif

namespace platform {

float DisplayDpi(SDL_Window* window) {
  float dpi = 0;
  if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi > 0) return dpi;
  return DesktopFontDpi(window);
}

}  // namespace platform
