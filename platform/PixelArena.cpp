#include "platform/PixelArena.h"

#include <sys/mman.h>

namespace platform {

// One anonymous mapping, its start moved up to a 2 MB boundary so that the
// kernel can back it with huge pages.
TPixelArena::TPixelArena(std::size_t bytes) {
  constexpr std::size_t kLargePage = 2u << 20;
  const std::size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* mapping =
      mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mappingSize_ = size + kLargePage;
  const auto address = reinterpret_cast<std::uintptr_t>(mapping);
  base_ = static_cast<std::uint8_t*>(mapping) + ((kLargePage - address % kLargePage) % kLargePage);
  size_ = bytes;
  madvise(base_, size, MADV_HUGEPAGE);  // only advice: ignored where not supported
}

TPixelArena::~TPixelArena() {
  if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
}

void TPixelArena::Populate() {
#ifdef MADV_POPULATE_WRITE
  if (base_ != nullptr) madvise(base_, size_, MADV_POPULATE_WRITE);
#endif
}

}  // namespace platform
