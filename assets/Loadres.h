// The pictures and voice clips, loaded once at start-up and kept for the run.
#pragma once

#include <array>
#include <cstdint>

#include "assets/Var.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"

namespace zentrovik {

using platform::TBitmap;
using platform::TPicture;

// Picture slots, named after their resources; empty until LoadPictures.
extern TPicture* Menu;
extern TPicture* Hint0;
extern TPicture* Hint1;
extern TPicture* Hint2;
extern TPicture* Hint3;
extern TPicture* Hint5;
extern TPicture* Sel1;
extern TPicture* Sel0;
extern TPicture* Bank;
extern TPicture* Itemi;
extern TPicture* Ban1;
extern TPicture* Ban2;
extern TPicture* Ite2i;
extern TPicture* star;
extern TPicture* exit;
extern TPicture* bar;
extern TPicture* fon1;

// Index d is the digit d (blue, and orange for emphasis); 10 to 15 the signs.
extern std::array<TPicture*, kGlyphCount> Glyphs;
extern std::array<TPicture*, kGlyphCount> HotGlyphs;

// The menu picture is this many rows of equal height, the title first.
constexpr int kMenuRows = 6;

// One row of the menu picture: the title after loading, then the row the
// menu activated last. The lesson window shows it at its top left.
extern TBitmap* HeaderStrip;

// The custom pointer, or null when the executable carries none.
extern platform::TCursorHandle AppCursor;

// Throws platform::EInvalidGraphic for a picture that is missing or broken;
// the pictures after it are then not loaded.
void LoadPictures();
void FreePictures();

// Copies row `row` of Menu into HeaderStrip (a plain copy; rows outside the
// picture read nothing of it).
void CopyMenuRowToHeader(int row);

// The voice clips, indexed like VoiceTable. A row whose resource is missing
// keeps null entries and is skipped when spoken.
extern std::array<const platform::TResourceEntry*, kVoiceCount> VoiceResource;
extern std::array<const platform::TResourceEntry*, kVoiceCount> VoiceLoaded;
extern std::array<const std::uint8_t*, kVoiceCount> VoiceBytes;

// Finds every clip and hands it to the sound channel to be readied.
void LoadVoices();
// Stops the sound channel first, so no speaking thread can be left playing
// a clip that is being released, then releases the clips.
void FreeVoices();

}  // namespace zentrovik
