// The yardstick page: SDL on WebAssembly that opens a window and draws one
// frame, then tells the page.
#include <SDL.h>
#include <emscripten.h>

int main(void) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("empty", 0, 0, 300, 360, 0);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 30, 60, 140));
  SDL_UpdateWindowSurface(window);
  EM_ASM(performance.mark('empty-frame'));
  emscripten_exit_with_live_runtime();
  return 0;
}
