// The density of the display a window is on.
#pragma once

struct SDL_Window;

namespace platform {

// Dots per inch, 0 when unknown.
float DisplayDpi(SDL_Window* window);

}  // namespace platform
