/* Records what a PulseAudio sink plays, with when each part of it is
 * played, on the wall clock: the browser tests' measure of when a sound is
 * heard in an engine whose page does not tell (Firefox, WebKitGTK), and a
 * check on the page's own figure where it does (Chromium).
 *
 *   heard SINK RATE SOUND TIMES
 *
 * records SINK's monitor as 16-bit mono samples at RATE into SOUND, and
 * after each read appends "FRAMES MS" to TIMES: the recording is FRAMES
 * samples long, and its last sample is played by the sink at MS
 * milliseconds since the epoch (Date.now()'s clock). Runs until SIGTERM or
 * SIGINT, or until the server goes.
 *
 * A monitor hands over what its sink renders as soon as it is rendered,
 * which may be ahead of the moment the sink plays it; the server tells
 * that as a negative latency, which is counted in, so MS is the sink's
 * playing time, as a sound card's would be. */
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static pa_mainloop* loop;
static FILE* sound;
static FILE* times;
static unsigned long long frames;

static double WallMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

static void Fail(const char* what, pa_context* context) {
  fprintf(stderr, "heard: %s: %s\n", what, pa_strerror(pa_context_errno(context)));
  pa_mainloop_quit(loop, 1);
}

static void Readable(pa_stream* stream, size_t bytes, void* unused) {
  (void)bytes;
  (void)unused;
  while (pa_stream_readable_size(stream) > 0) {
    const void* data;
    size_t length;
    if (pa_stream_peek(stream, &data, &length) < 0) {
      Fail("reading", pa_stream_get_context(stream));
      return;
    }
    if (length == 0) break;
    /* A hole in the stream is silence of its length. */
    if (data != NULL) {
      fwrite(data, 1, length, sound);
    } else {
      static const char zeros[4096];
      for (size_t left = length; left > 0;) {
        const size_t n = left < sizeof zeros ? left : sizeof zeros;
        fwrite(zeros, 1, n, sound);
        left -= n;
      }
    }
    frames += length / 2;
    pa_stream_drop(stream);
  }
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream, &latency, &negative) < 0) return; /* no timing yet */
  const double ms = WallMs() + (negative ? 1.0 : -1.0) * (double)latency / 1e3;
  fprintf(times, "%llu %.3f\n", frames, ms);
  fflush(sound);
  fflush(times);
}

static void StreamState(pa_stream* stream, void* unused) {
  (void)unused;
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
    Fail("the recording ended", pa_stream_get_context(stream));
}

static const char* sinkName;
static unsigned rate;

static void ContextState(pa_context* context, void* unused) {
  (void)unused;
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
      const pa_sample_spec spec = {.format = PA_SAMPLE_S16LE, .rate = rate, .channels = 1};
      pa_stream* stream = pa_stream_new(context, "heard", &spec, NULL);
      if (stream == NULL) {
        Fail("a recording stream", context);
        return;
      }
      pa_stream_set_state_callback(stream, StreamState, NULL);
      pa_stream_set_read_callback(stream, Readable, NULL);
      /* Small fragments: each read's time places its samples closely. */
      const pa_buffer_attr attr = {.maxlength = (uint32_t)-1,
                                   .fragsize = (uint32_t)pa_usec_to_bytes(5000, &spec)};
      char monitor[256];
      snprintf(monitor, sizeof monitor, "%s.monitor", sinkName);
      const pa_stream_flags_t flags =
          PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
      if (pa_stream_connect_record(stream, monitor, &attr, flags) < 0)
        Fail("recording the monitor", context);
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      Fail("the server", context);
      break;
    default:
      break;
  }
}

static void Stop(pa_mainloop_api* api, pa_signal_event* event, int signal, void* unused) {
  (void)api;
  (void)event;
  (void)signal;
  (void)unused;
  pa_mainloop_quit(loop, 0);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: heard SINK RATE SOUND TIMES\n");
    return 2;
  }
  sinkName = argv[1];
  rate = (unsigned)strtoul(argv[2], NULL, 10);
  sound = fopen(argv[3], "wb");
  times = fopen(argv[4], "w");
  if (rate == 0 || sound == NULL || times == NULL) {
    fprintf(stderr, "heard: cannot write %s or %s, or no rate\n", argv[3], argv[4]);
    return 2;
  }
  loop = pa_mainloop_new();
  pa_mainloop_api* api = pa_mainloop_get_api(loop);
  pa_signal_init(api);
  pa_signal_new(SIGTERM, Stop, NULL);
  pa_signal_new(SIGINT, Stop, NULL);
  pa_context* context = pa_context_new(api, "zentrovik tests");
  pa_context_set_state_callback(context, ContextState, NULL);
  if (pa_context_connect(context, NULL, PA_CONTEXT_NOFLAGS, NULL) < 0) {
    Fail("connecting", context);
    return 1;
  }
  int result = 1;
  pa_mainloop_run(loop, &result);
  fclose(sound);
  fclose(times);
  return result;
}
