#include "assets/Loadres.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/SoundChannel.h"

namespace zentrovik {

TPicture* Menu = nullptr;
TPicture* Hint0 = nullptr;
TPicture* Hint1 = nullptr;
TPicture* Hint2 = nullptr;
TPicture* Hint3 = nullptr;
TPicture* Hint5 = nullptr;
TPicture* Sel1 = nullptr;
TPicture* Sel0 = nullptr;
TPicture* Bank = nullptr;
TPicture* Itemi = nullptr;
TPicture* Ban1 = nullptr;
TPicture* Ban2 = nullptr;
TPicture* Ite2i = nullptr;
TPicture* star = nullptr;
TPicture* exit = nullptr;
TPicture* bar = nullptr;
TPicture* fon1 = nullptr;

std::array<TPicture*, kGlyphCount> Glyphs{};
std::array<TPicture*, kGlyphCount> HotGlyphs{};
TBitmap* HeaderStrip = nullptr;
platform::TCursorHandle AppCursor = nullptr;

std::array<const platform::TResourceEntry*, kVoiceCount> VoiceResource{};
std::array<const platform::TResourceEntry*, kVoiceCount> VoiceLoaded{};
std::array<const std::uint8_t*, kVoiceCount> VoiceBytes{};

namespace {

// The single pictures after Menu, in loading order.
const std::initializer_list<std::pair<TPicture**, const char*>> kSinglePictures = {
    {&Hint0, "Hint0"}, {&Hint1, "Hint1"}, {&Hint2, "Hint2"}, {&Hint3, "Hint3"}, {&Hint5, "Hint5"},
    {&Sel1, "Sel1"},   {&Sel0, "Sel0"},   {&Bank, "Bank"},   {&Itemi, "Itemi"}, {&Ban1, "Ban1"},
    {&Ban2, "Ban2"},   {&Ite2i, "Ite2i"}, {&star, "star"},   {&exit, "exit"},   {&bar, "bar"},
};

// The slot is filled before the load, so a failing picture leaves an empty
// picture behind and FreePictures still finds it.
void LoadSlot(TPicture*& slot, const char* name) {
  if (slot != nullptr) return;
  slot = new TPicture();
  slot->LoadFromResourceName(name);
}

void FreeSlot(TPicture*& slot) {
  delete slot;
  slot = nullptr;
}

}  // namespace

void CopyMenuRowToHeader(int row) {
  if (Menu == nullptr || Menu->Empty()) return;
  if (HeaderStrip == nullptr) HeaderStrip = new TBitmap();
  const int w = Menu->Width();
  const int h = Menu->Height() / kMenuRows;
  HeaderStrip->SetSize(w, h);
  // Every row index is accepted; the copy reads only what lies inside Menu.
  const long long top = static_cast<long long>(h) * row;
  if (top <= -h || top >= Menu->Height()) return;
  HeaderStrip->Canvas().CopyRect({0, 0, w, h}, Menu->Canvas(),
                                 {0, static_cast<int>(top), w, static_cast<int>(top) + h});
}

void LoadPictures() {
  // The second core decodes from the end of the list while this thread
  // loads from its start; a failing picture still stops the loading here.
  std::vector<std::string> names = {"Menu"};
  for (const auto& [slot, name] : kSinglePictures) names.emplace_back(name);
  for (int i = 0; i < kGlyphCount; ++i) {
    names.emplace_back(GlyphTable[i].Name);
    names.emplace_back(HotGlyphTable[i].Name);
  }
  names.emplace_back("fon1");
  platform::DecodeAhead(names);
  struct TFinish {
    ~TFinish() { platform::FinishDecodeAhead(); }
  } finish;

  if (AppCursor == nullptr) AppCursor = platform::LoadCursorFromResource("Cur1");
  LoadSlot(Menu, "Menu");
  CopyMenuRowToHeader(0);
  for (const auto& [slot, name] : kSinglePictures) LoadSlot(*slot, name);
  for (int i = 0; i < kGlyphCount; ++i) {
    Glyphs[i] = new TPicture();
    Glyphs[i]->LoadFromResourceName(GlyphTable[i].Name);
    HotGlyphs[i] = new TPicture();
    HotGlyphs[i]->LoadFromResourceName(HotGlyphTable[i].Name);
  }
  LoadSlot(fon1, "fon1");
}

void FreePictures() {
  delete HeaderStrip;
  HeaderStrip = nullptr;
  FreeSlot(fon1);
  FreeSlot(Menu);
  for (const auto& [slot, name] : kSinglePictures) FreeSlot(*slot);
  for (int i = 0; i < kGlyphCount; ++i) {
    FreeSlot(Glyphs[i]);
    FreeSlot(HotGlyphs[i]);
  }
}

void LoadVoices() {
  std::vector<platform::TResourceBytes> clips;
  for (int i = 0; i < kVoiceCount; ++i) {
    VoiceResource[i] = platform::FindResourceEntry(VoiceTable[i].ResourceName, "WAVE");
    VoiceLoaded[i] = VoiceResource[i];
    VoiceBytes[i] = VoiceResource[i] != nullptr ? VoiceResource[i]->Begin : nullptr;
    if (VoiceBytes[i] != nullptr) {
      clips.push_back(
          {VoiceBytes[i], static_cast<std::size_t>(VoiceResource[i]->End - VoiceBytes[i])});
    }
  }
  // Converted for the sound channel once the menu is up; a clip that cannot
  // be read is then skipped when spoken, like a missing one.
  platform::StartSoundChannel(std::move(clips));
}

void FreeVoices() {
  platform::CloseSoundChannel();
  // The clip bytes are part of the executable and stay readable; releasing
  // a clip only forgets that it was loaded.
  for (auto& loaded : VoiceLoaded) loaded = nullptr;
}

}  // namespace zentrovik
