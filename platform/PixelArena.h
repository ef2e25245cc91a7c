// Pixel memory for the pictures decoded at start-up, in one block. Taken
// 4 kB page by page on first touch, a few megabytes of pictures cost more
// at start-up than decoding them does; the block lets the system back it
// with large pages and fault it in with one call where it can.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform {

class TPixelArena {
 public:
  explicit TPixelArena(std::size_t bytes);
  ~TPixelArena();
  TPixelArena(const TPixelArena&) = delete;
  TPixelArena& operator=(const TPixelArena&) = delete;

  // Faults every page in with one call; pages touched before are kept.
  void Populate();

  // Room for `bytes`, 64-byte aligned; null when the arena is full.
  void* Take(std::size_t bytes) {
    if (base_ == nullptr) return nullptr;
    const std::size_t rounded = (bytes + 63) / 64 * 64;
    const std::size_t at = used_.fetch_add(rounded);
    if (at > size_ || rounded > size_ - at) return nullptr;
    return base_ + at;
  }

 private:
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
  std::atomic<std::size_t> used_{0};
};

}  // namespace platform
