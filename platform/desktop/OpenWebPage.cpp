// On the desktop a web page opens in the user's browser, through SDL and
// never through a shell.
#include <SDL.h>

#include <string>

#include "platform/Shell.h"

namespace platform {

bool OpenWebPage(std::string_view url) {
  if (!IsWebAddress(url)) return false;
  const std::string address(url);
  return SDL_OpenURL(address.c_str()) == 0;
}

}  // namespace platform
