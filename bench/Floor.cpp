// The floor for the start-up figure: the least an SDL program does before
// its first frame is on the screen. It opens one window, presents one frame
// and waits for the end of the run.
//
//   bench_floor [--sdl-defaults] [WIDTH HEIGHT]
//
// By default it sets the same hints as the game's platform layer (a plain
// window surface, no OpenGL behind it); --sdl-defaults leaves SDL's own
// choices, for reference. The window is captioned "zentrovik floor".
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool sdlDefaults = false;
  int width = 300;
  int height = 360;
  int sizeArgs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sdl-defaults") == 0) {
      sdlDefaults = true;
    } else if (sizeArgs == 0) {
      width = std::atoi(argv[i]);
      ++sizeArgs;
    } else {
      height = std::atoi(argv[i]);
      ++sizeArgs;
    }
  }
  if (!sdlDefaults) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("zentrovik floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  // A frame with some content, so the probe can tell it from an empty window.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x30, 0x60, 0xC0));
  SDL_Rect band{0, height / 3, width, height / 3};
  SDL_FillRect(surface, &band, SDL_MapRGB(surface->format, 0xF0, 0xC0, 0x20));
  SDL_UpdateWindowSurface(window);

  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_UpdateWindowSurface(window);
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
