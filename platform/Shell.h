// Opening a web page in the desktop's browser.
#pragma once

#include <string_view>

namespace platform {

// Whether the address is one we are willing to hand to the browser: an
// http or https address without blanks or control characters.
bool IsWebAddress(std::string_view url);
// Opens the address in the default browser, without any shell in between.
// False when the address is refused or the desktop could not open it.
bool OpenWebPage(std::string_view url);

}  // namespace platform
