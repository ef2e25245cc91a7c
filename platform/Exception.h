// The class library's exception type: what the entry routine shows in its error box.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A picture resource that is missing or cannot be decoded.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
