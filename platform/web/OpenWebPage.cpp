// In the browser a web page opens in a new tab that has no way back into
// the game's page.
#include <emscripten.h>

#include <string>

#include "platform/Shell.h"

namespace platform {
namespace {

// With noopener, window.open gives no handle back even when it worked, so
// there is nothing to report but that it was asked.
EM_JS(void, OpenInNewTab, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer'); });

}  // namespace

bool OpenWebPage(std::string_view url) {
  if (!IsWebAddress(url)) return false;
  const std::string address(url);
  OpenInNewTab(address.c_str());
  return true;
}

}  // namespace platform
