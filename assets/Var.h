// The fixed name tables: glyph pictures and voice clips.
#pragma once

#include <array>

namespace zentrovik {

struct TGlyphRow {
  const char* Symbol;
  const char* Name;  // picture resource
};

struct TVoiceRow {
  const char* Key;           // the word that phrases use; case matters
  const char* ResourceName;  // WAVE resource holding the clip
};

constexpr int kGlyphCount = 16;
constexpr int kVoiceCount = 51;

// Row d is the digit d; rows 10 to 15 are the signs + - * : = ?.
extern const std::array<TGlyphRow, kGlyphCount> GlyphTable;
extern const std::array<TGlyphRow, kGlyphCount> HotGlyphTable;
extern const std::array<TVoiceRow, kVoiceCount> VoiceTable;

}  // namespace zentrovik
