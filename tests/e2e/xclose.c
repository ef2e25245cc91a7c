/* Asks an X window to close, the way a window manager's close box does:
 * a WM_PROTOCOLS ClientMessage carrying WM_DELETE_WINDOW.
 *
 *   xclose WINDOW-ID      (decimal or 0x... hexadecimal)
 *
 * Fails when the window does not exist or does not take part in the
 * WM_DELETE_WINDOW protocol, so a test cannot mistake a lost request for
 * a window that ignored it. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int x_error;

static int OnError(Display *display, XErrorEvent *event) {
  (void)display;
  x_error = event->error_code;
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
    return 2;
  }
  char *end = NULL;
  unsigned long id = strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0' || id == 0) {
    fprintf(stderr, "xclose: bad window id '%s'\n", argv[1]);
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "xclose: cannot open display\n");
    return 1;
  }
  XSetErrorHandler(OnError);
  Window window = (Window)id;
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

  Atom *list = NULL;
  int count = 0;
  int takes_part = 0;
  if (XGetWMProtocols(display, window, &list, &count)) {
    for (int i = 0; i < count; ++i) {
      if (list[i] == delete_window) takes_part = 1;
    }
    XFree(list);
  }
  XSync(display, False);
  if (x_error) {
    fprintf(stderr, "xclose: no window 0x%lx\n", id);
    XCloseDisplay(display);
    return 1;
  }
  if (!takes_part) {
    fprintf(stderr, "xclose: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
    XCloseDisplay(display);
    return 1;
  }

  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)delete_window;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  int failed = x_error != 0;
  XCloseDisplay(display);
  if (failed) fprintf(stderr, "xclose: sending to 0x%lx failed\n", id);
  return failed;
}
