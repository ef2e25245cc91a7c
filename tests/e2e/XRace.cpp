// Linked into zentrovik_x_race in place of SDL's event calls (-Wl,--wrap):
// at every window event the game takes, it asks the X server, on SDL's own
// connection, about a window that has just been destroyed, the way SDL
// asks about a window manager's frame that is being taken down: its place
// (XTranslateCoordinates), its parent (XQueryTree), its geometry and
// attributes, and a message sent to it. Each answer is an error that the
// game's handler must let pass. At the end the program says on standard
// error how many such questions it asked and how many were refused.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

extern "C" {
int __real_SDL_PollEvent(SDL_Event* event);
int __real_SDL_WaitEvent(SDL_Event* event);
int __real_SDL_WaitEventTimeout(SDL_Event* event, int timeout);
int __wrap_SDL_PollEvent(SDL_Event* event);
int __wrap_SDL_WaitEvent(SDL_Event* event);
int __wrap_SDL_WaitEventTimeout(SDL_Event* event, int timeout);
}

namespace {

struct Tally {
  int asked = 0;
  int refused = 0;
  ~Tally() {
    std::fprintf(stderr, "x-race: %d questions about windows gone, %d refused\n", asked, refused);
  }
};
Tally tally;

void AskAboutAWindowGone(Uint32 windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  const Window gone = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);

  int x = 0, y = 0;
  Window child = 0;
  tally.asked += 4;
  if (!XTranslateCoordinates(display, gone, root, 0, 0, &x, &y, &child)) ++tally.refused;
  Window treeRoot = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, gone, &treeRoot, &parent, &children, &count)) {
    XFree(children);
  } else {
    ++tally.refused;
  }
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, gone, &child, &x, &y, &width, &height, &border, &depth)) {
    ++tally.refused;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, gone, &attributes)) ++tally.refused;
  // Its answer comes later, while SDL reads the next events.
  XEvent message{};
  message.type = ClientMessage;
  message.xclient.window = gone;
  message.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &message);
  XFlush(display);
}

int Took(int got, const SDL_Event* event) {
  if (got != 0 && event != nullptr && event->type == SDL_WINDOWEVENT) {
    AskAboutAWindowGone(event->window.windowID);
  }
  return got;
}

}  // namespace

int __wrap_SDL_PollEvent(SDL_Event* event) {
  return Took(__real_SDL_PollEvent(event), event);
}

int __wrap_SDL_WaitEvent(SDL_Event* event) {
  return Took(__real_SDL_WaitEvent(event), event);
}

int __wrap_SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  return Took(__real_SDL_WaitEventTimeout(event, timeout), event);
}
