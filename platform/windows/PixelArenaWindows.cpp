#include "platform/PixelArena.h"

#include <windows.h>

namespace platform {

// Large pages on Windows need a privilege that a child's account does not
// have, so the block is committed with ordinary pages.
TPixelArena::TPixelArena(std::size_t bytes) {
  void* mapping = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping == nullptr) return;
  mapping_ = mapping;
  mappingSize_ = bytes;
  base_ = static_cast<std::uint8_t*>(mapping);
  size_ = bytes;
}

TPixelArena::~TPixelArena() {
  if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

// Committed pages are zero-filled by the system on first touch; there is no
// call that faults a private block in ahead, so the decoders' first writes
// do it.
void TPixelArena::Populate() {}

}  // namespace platform
