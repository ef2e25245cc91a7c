/*
 * Looks up embedded resources by scanning the generated table from the front; the byte lookup
 * builds on the entry lookup and returns a view, not a copy.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

const TResourceEntry* FindResourceEntry(std::string_view name, std::string_view type) {
  for (int i = 0; i < kResourceEntryCount; ++i) {
    const TResourceEntry& entry = kResourceEntries[i];
    // With duplicate rows, the first one wins.
    if (SameText(entry.Name, name) && SameText(entry.Type, type)) return &entry;
  }
  return nullptr;
}

TResourceBytes FindResource(std::string_view name, std::string_view type) {
  const TResourceEntry* entry = FindResourceEntry(name, type);
  if (entry == nullptr) return {};
  // End is one past the last byte, so a zero-length resource looks like a missing one here.
  return {entry->Begin, static_cast<std::size_t>(entry->End - entry->Begin)};
}

}  // namespace platform
