// In the browser a web page opens in a new tab that has no way back into
// the game's page.
#include <emscripten.h>

#include <string>

#include "platform/Shell.h"

namespace platform {
namespace {

EM_JS(int, OpenInNewTab, (const char* url), {
  // With noopener, window.open gives no handle back even when it worked.
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});

}  // namespace

bool OpenWebPage(std::string_view url) {
  if (!IsWebAddress(url)) return false;
  const std::string address(url);
  return OpenInNewTab(address.c_str()) != 0;
}

}  // namespace platform
