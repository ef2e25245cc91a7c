/* Watches windows on an X server from outside the program under test.
 *
 *   xprobe learn CAPTION SETTLE_MS -- COMMAND...
 *       starts COMMAND, waits for its top-level window CAPTION, lets it
 *       settle and prints the colours at 16 points of the window: the look
 *       of the finished first frame.
 *   xprobe startup CAPTION COLOURS -- COMMAND...
 *       starts COMMAND and prints "startup_ms <ms> hwm_kb <kB> mapped_ms
 *       <ms>": the time from the fork to the moment the window CAPTION shows
 *       COLOURS (as printed by learn), the program's peak resident memory
 *       then, and the time at which the window was first seen mapped.
 *       COMMAND is then asked to end (SIGTERM).
 *   xprobe wait CAPTION TIMEOUT_MS
 *       prints "<id> <x> <y> <width> <height>" once CAPTION is on screen.
 *   xprobe move CAPTION X1 Y1 X2 Y2 RUNS
 *       moves the pointer in the window from (X1, Y1) to (X2, Y2), RUNS
 *       times, and prints "move_ms <ms>" for each: the time until the window
 *       shows the frame that belongs to the new position.
 *
 * Windows are found by their UTF-8 caption among the root's children (the
 * benchmark's X server runs no window manager). Pixels are read back with
 * XGetImage, one point per request, polled every 200 microseconds. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kPoints = 16, kMaxMoveRuns = 200 };
static const long kPollMicros = 200;

static Display* display;
static Atom netWmName;
static Atom utf8String;

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void SleepMicros(long micros) {
  struct timespec t = {micros / 1000000, (micros % 1000000) * 1000};
  nanosleep(&t, NULL);
}

/* A window may vanish between finding it and reading it. */
static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static int HasCaption(Window w, const char* caption) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  int same = 0;
  if (XGetWindowProperty(display, w, netWmName, 0, 1024, False, utf8String, &type, &format, &count,
                         &after, &data) == Success &&
      data != NULL) {
    same = strcmp((const char*)data, caption) == 0;
  }
  if (data != NULL) XFree(data);
  return same;
}

/* The viewable top-level window with that caption, or 0. */
static Window FindWindow(const char* caption) {
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return 0;
  }
  for (unsigned int i = count; i-- > 0 && found == 0;) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
    if (HasCaption(children[i], caption)) found = children[i];
  }
  if (children != NULL) XFree(children);
  return found;
}

static Window WaitForWindow(const char* caption, double timeoutMs, pid_t child) {
  const double end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    Window w = FindWindow(caption);
    if (w != 0) return w;
    if (child > 0 && waitpid(child, NULL, WNOHANG) == child) return 0;
    SleepMicros(kPollMicros);
  }
  return 0;
}

/* 0xRRGGBB at (x, y) of w, or -1 when it cannot be read. */
static long PixelAt(Window w, int x, int y) {
  XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) return -1;
  const long value = (long)(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return value;
}

static void SamplePoints(Window w, int xs[kPoints], int ys[kPoints]) {
  XWindowAttributes a;
  XGetWindowAttributes(display, w, &a);
  for (int i = 0; i < kPoints; ++i) {
    xs[i] = a.width * (2 * (i % 4) + 1) / 8;
    ys[i] = a.height * (2 * (i / 4) + 1) / 8;
  }
}

static int Matches(Window w, const int* xs, const int* ys, const long* expected, int n) {
  for (int i = 0; i < n; ++i) {
    if (PixelAt(w, xs[i], ys[i]) != expected[i]) return 0;
  }
  return 1;
}

static pid_t Start(char** command) {
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    perror(command[0]);
    _exit(127);
  }
  return child;
}

static void Stop(pid_t child) {
  if (child <= 0) return;
  kill(child, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(child, NULL, WNOHANG) == child) return;
    SleepMicros(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
}

static long PeakResidentKb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (f == NULL) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f) != NULL) {
    if (sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  }
  fclose(f);
  return kb;
}

static int Learn(const char* caption, int settleMs, char** command) {
  const pid_t child = Start(command);
  Window w = WaitForWindow(caption, 30000, child);
  if (w == 0) {
    fprintf(stderr, "xprobe: no window \"%s\"\n", caption);
    Stop(child);
    return 1;
  }
  SleepMicros(settleMs * 1000L);
  /* The window found first may have been replaced since. */
  const Window settled = FindWindow(caption);
  if (settled != 0) w = settled;
  int xs[kPoints], ys[kPoints];
  SamplePoints(w, xs, ys);
  for (int i = 0; i < kPoints; ++i) printf("%s%06lx", i ? "," : "", PixelAt(w, xs[i], ys[i]));
  printf("\n");
  Stop(child);
  return 0;
}

static int Startup(const char* caption, const char* colours, char** command) {
  long expected[kPoints];
  const char* p = colours;
  for (int i = 0; i < kPoints; ++i) {
    char* end = NULL;
    expected[i] = strtol(p, &end, 16);
    if (end == p) {
      fprintf(stderr, "xprobe: %d colours expected\n", kPoints);
      return 2;
    }
    p = *end == ',' ? end + 1 : end;
  }
  const double start = NowMs();
  const pid_t child = Start(command);
  Window w = WaitForWindow(caption, 30000, child);
  if (w == 0) {
    fprintf(stderr, "xprobe: no window \"%s\"\n", caption);
    Stop(child);
    return 1;
  }
  const double mapped = NowMs() - start;
  int xs[kPoints], ys[kPoints];
  SamplePoints(w, xs, ys);
  const double end = NowMs() + 30000;
  while (!Matches(w, xs, ys, expected, kPoints)) {
    if (NowMs() > end || waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "xprobe: \"%s\" never showed its first frame\n", caption);
      Stop(child);
      return 1;
    }
    SleepMicros(kPollMicros);
    /* SDL may replace its first window with one fit for OpenGL. */
    if (PixelAt(w, 0, 0) < 0) {
      const Window again = FindWindow(caption);
      if (again != 0) {
        w = again;
        SamplePoints(w, xs, ys);
      }
    }
  }
  const double took = NowMs() - start;
  printf("startup_ms %.1f hwm_kb %ld mapped_ms %.1f\n", took, PeakResidentKb(child), mapped);
  Stop(child);
  return 0;
}

static int WaitAndPrint(const char* caption, int timeoutMs) {
  const Window w = WaitForWindow(caption, timeoutMs, 0);
  if (w == 0) return 1;
  XWindowAttributes a;
  XGetWindowAttributes(display, w, &a);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  printf("%lu %d %d %d %d\n", (unsigned long)w, x, y, a.width, a.height);
  return 0;
}

static XImage* WholeWindow(Window w) {
  XWindowAttributes a;
  XGetWindowAttributes(display, w, &a);
  return XGetImage(display, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
}

static void MovePointer(Window w, int x, int y) {
  XWarpPointer(display, None, w, 0, 0, 0, 0, x, y);
  XFlush(display);
}

static int CompareDoubles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int Move(const char* caption, int x1, int y1, int x2, int y2, int runs) {
  const Window w = WaitForWindow(caption, 10000, 0);
  if (w == 0) {
    fprintf(stderr, "xprobe: no window \"%s\"\n", caption);
    return 1;
  }
  if (runs > kMaxMoveRuns) runs = kMaxMoveRuns;
  MovePointer(w, x1, y1);
  SleepMicros(400000);
  XImage* first = WholeWindow(w);
  MovePointer(w, x2, y2);
  SleepMicros(400000);
  XImage* second = WholeWindow(w);
  if (first == NULL || second == NULL) return 1;
  /* Points that differ between the two frames, spread over all of them. */
  int differing = 0;
  for (int y = 0; y < first->height; ++y)
    for (int x = 0; x < first->width; ++x)
      differing += XGetPixel(first, x, y) != XGetPixel(second, x, y);
  if (differing == 0) {
    fprintf(stderr, "xprobe: the move changed nothing on the window\n");
    return 1;
  }
  int xs[kPoints], ys[kPoints], n = 0, seen = 0;
  long before[kPoints], after[kPoints];
  const int stride = differing / kPoints + 1;
  for (int y = 0; y < first->height && n < kPoints; ++y)
    for (int x = 0; x < first->width && n < kPoints; ++x) {
      const unsigned long a = XGetPixel(first, x, y), b = XGetPixel(second, x, y);
      if (a == b || seen++ % stride != 0) continue;
      xs[n] = x;
      ys[n] = y;
      before[n] = (long)(a & 0xFFFFFF);
      after[n] = (long)(b & 0xFFFFFF);
      ++n;
    }
  XDestroyImage(first);
  XDestroyImage(second);

  double took[kMaxMoveRuns];
  int measured = 0;
  for (int run = 0; run < runs; ++run) {
    MovePointer(w, x1, y1);
    double limit = NowMs() + 1000;
    while (!Matches(w, xs, ys, before, n) && NowMs() < limit) SleepMicros(kPollMicros);
    /* Clear of the lesson's one-second repaint, at a varying phase. */
    SleepMicros(150000 + (run % 7) * 20000);
    const double start = NowMs();
    MovePointer(w, x2, y2);
    limit = start + 1000;
    while (!Matches(w, xs, ys, after, n) && NowMs() < limit) SleepMicros(kPollMicros);
    const double ms = NowMs() - start;
    if (ms < 1000) took[measured++] = ms;
    printf("move_ms %.2f\n", ms);
  }
  if (measured == 0) return 1;
  qsort(took, (size_t)measured, sizeof took[0], CompareDoubles);
  printf("move_median_ms %.2f points %d\n", took[measured / 2], n);
  return 0;
}

static char** CommandAfterDashes(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0 && i + 1 < argc) return argv + i + 1;
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: xprobe learn|startup|wait|move CAPTION ...\n");
    return 2;
  }
  display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "xprobe: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  utf8String = XInternAtom(display, "UTF8_STRING", False);
  setvbuf(stdout, NULL, _IOLBF, 0);
  const char* verb = argv[1];
  const char* caption = argv[2];
  int status = 2;
  if (strcmp(verb, "learn") == 0 && argc > 4) {
    char** command = CommandAfterDashes(argc, argv, 4);
    if (command != NULL) status = Learn(caption, atoi(argv[3]), command);
  } else if (strcmp(verb, "startup") == 0 && argc > 4) {
    char** command = CommandAfterDashes(argc, argv, 4);
    if (command != NULL) status = Startup(caption, argv[3], command);
  } else if (strcmp(verb, "wait") == 0 && argc == 4) {
    status = WaitAndPrint(caption, atoi(argv[3]));
  } else if (strcmp(verb, "move") == 0 && argc == 8) {
    status =
        Move(caption, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), atoi(argv[7]));
  } else {
    fprintf(stderr, "xprobe: bad arguments\n");
  }
  XCloseDisplay(display);
  return status;
}
