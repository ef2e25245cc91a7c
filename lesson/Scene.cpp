// Drawing the lesson: every frame is composed in BackBuffer from
// LessonState and the pictures' sizes, then put on the window in one copy.
// All divisions truncate toward zero.
//
// The parts of a frame that stay the same while a lesson runs (the
// background with the introduction's row of jars, with the grid of jars,
// or with the big jar) are drawn once into a layer and copied in, and only
// what changes is drawn over it: the frame comes out the same as if drawn
// anew, at a fraction of the blending.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/Loadres.h"
#include "lesson/F1figure.h"

namespace zentrovik {
namespace {

// Strawberries and stars stand this far above a jar's lower edge.
constexpr int kItemBottomGap = 10;
// The star bar has places for this many stars.
constexpr int kBarPlaces = 10;
// The introduction's row is laid out for a full row of this many jars.
constexpr int kFullRow = 9;
// Jar counts that the big jar accepts.
constexpr int kMaxBigJarCount = 16;
// The small jars of the introduction are drawn this many times over, which
// makes their glass denser.
constexpr int kIntroductionPasses = 3;

// The glyph for a number, or null where the table has none.
TPicture* GlyphAt(const std::array<TPicture*, kGlyphCount>& glyphs, int index) {
  return index >= 0 && index < kGlyphCount ? glyphs[index] : nullptr;
}

// Lays count items into a jar drawn at (x, y): rows from the bottom up,
// each row from the left, perRow to a row.
void FillJar(TBitmap& target, int x, int y, const TPicture& jar, const TPicture& item, int perRow,
             int count) {
  const int rowStart = x + (jar.Width() - perRow * item.Width() + 1) / 2;
  int itemX = rowStart;
  int rowY = y + jar.Height() - item.Height() - kItemBottomGap;
  int inRow = 0;
  for (int drawn = 0; drawn < count; ++drawn) {
    target.Canvas().Draw(itemX, rowY, item);
    itemX += item.Width();
    if (++inRow == perRow) {
      inRow = 0;
      itemX = rowStart;
      rowY -= item.Height();
    }
  }
}

// A small jar: at most `perRow` to a row, fewer than a full row centred.
void PaintSmallJar(TBitmap& target, int x, int y, int count, const TPicture& jar) {
  target.Canvas().Draw(x, y, jar);
  int perRow = jar.Width() / Itemi->Width();
  if (count < perRow) perRow = count;
  FillJar(target, x, y, jar, *Itemi, perRow, count);
}

// A drawing of the unchanging part of some frames, and what it was drawn
// from: the sizes and the serial numbers of the pictures in it.
struct TSceneLayer {
  TBitmap Bitmap;
  std::vector<std::uint64_t> Key;
};

struct TSceneLayers {
  TSceneLayer Introduction;
  // The row with the number being introduced over it: the whole scene of
  // that step, which pointer moves over the exit button draw again.
  TSceneLayer IntroducedNumber;
  TSceneLayer Grid;
  TSceneLayer BigJar;
};

std::unique_ptr<TSceneLayers> sceneLayers;

std::vector<std::uint64_t> LayerKey(const TBitmap& target,
                                    std::initializer_list<const TPicture*> pictures) {
  std::vector<std::uint64_t> key = {
      static_cast<std::uint64_t>(target.Width()), static_cast<std::uint64_t>(target.Height()),
      static_cast<std::uint64_t>(MaxNumber), static_cast<std::uint64_t>(HeaderStrip->Height())};
  for (const TPicture* picture : pictures)
    key.push_back(picture != nullptr ? picture->Serial() : 0);
  for (int i = 1; i <= std::min(MaxNumber, kGlyphCount - 1); ++i) {
    key.push_back(Glyphs[i]->Serial());
    key.push_back(HotGlyphs[i]->Serial());
  }
  return key;
}

}  // namespace

TGridGeometry TF1fig::GridGeometry() const {
  TGridGeometry grid;
  grid.CellWidth = Bank->Width();
  grid.CellHeight = Bank->Height();
  grid.Top = HeaderStrip->Height() / 2 +
             (BackBuffer->Height() - TGridGeometry::kRows * grid.CellHeight) / 2;
  grid.Left = (BackBuffer->Width() - TGridGeometry::kColumns * grid.CellWidth) / 2;
  return grid;
}

void TF1fig::PaintBox1Paint(TObject*) {
  TBitmap& frame = *BackBuffer;
  platform::TCanvas& canvas = frame.Canvas();
  layered_ = StartFromLayer(frame);
  if (!layered_ && fon1 != nullptr && !fon1->Empty()) canvas.Draw(0, 0, *fon1);
  switch (LessonState.Phase) {
    case kPhaseIntroduction:
      Lesson0(frame);
      break;
    case kPhaseFreeChoice:
    case kPhaseQuiz:
      Lesson1(frame);
      break;
    case kPhaseCountChosen:
    case kPhaseCountAnswer:
      Lesson2(frame);
      break;
    case kPhaseStarCount:
      Lesson6(frame);
      break;
    case kPhaseFarewell:
      Lesson7(frame);
      break;
    default:
      Lesson5(frame);
      break;
  }
  layered_ = false;
  // The header covers whatever a scene put into its rows.
  canvas.Draw(0, 0, *HeaderStrip);
  canvas.Draw(HeaderStrip->Width(), 0, *bar);
  const int exitX = HeaderStrip->Width() + bar->Width();
  canvas.Draw(exitX, 0, *exit);
  if (LessonState.ExitHover != 0) canvas.Draw(exitX, 0, *Sel1);
  ProgressStatus(frame);
  PaintBox1->Canvas().Draw(0, 0, frame);
}

bool TF1fig::ShowsBigJar() const {
  const TLessonState& s = LessonState;
  switch (s.Phase) {
    case kPhaseCountChosen:
    case kPhaseCountAnswer:
      return s.Number != 0 && s.Number >= s.Step;
    case kPhaseStarCount:
    case kPhaseFarewell:
      return s.Number > 0 && s.Number >= s.Step;
    default:
      return false;
  }
}

bool TF1fig::IntroductionFitsOverItsRow(const TBitmap& target) const {
  // The digit and its jar must lie wholly above the row's digits, as they
  // do with our pictures, for the row to be kept apart.
  const int digitHeight = Glyphs[0]->Height();
  const int jarBottom = (target.Height() - Ban1->Height() - digitHeight) / 2 + Ban1->Height();
  const int inset = (target.Width() - kFullRow * Ban1->Width()) / 2;
  const int rowTop = target.Height() - Ban1->Height() - inset - digitHeight;
  return jarBottom <= rowTop;
}

bool TF1fig::StartFromLayer(TBitmap& target) {
  if (fon1 == nullptr || fon1->Empty()) return false;
  if (sceneLayers == nullptr) sceneLayers = std::make_unique<TSceneLayers>();
  TSceneLayer* layer = nullptr;
  std::vector<std::uint64_t> key;
  switch (LessonState.Phase) {
    case kPhaseIntroduction:
      if (MaxNumber == -1) MaxNumber = 9;  // as Lesson0 does before anything else
      if (LessonState.Number < 1 || LessonState.Number > 9 || !IntroductionFitsOverItsRow(target)) {
        return false;
      }
      layer = &sceneLayers->Introduction;
      key = LayerKey(target, {fon1, Ban1, Itemi});
      if (layer->Key != key) {
        layer->Bitmap.SetSize(target.Width(), target.Height());
        layer->Bitmap.Canvas().Draw(0, 0, *fon1);
        DrawIntroductionRow(layer->Bitmap);
        layer->Key = key;
      }
      // The digit and its jar lie above the row, so they are laid over a
      // copy of it.
      key.push_back(static_cast<std::uint64_t>(LessonState.Number));
      key.push_back(LessonState.Step == 0 ? 1 : 0);
      if (sceneLayers->IntroducedNumber.Key != key) {
        TBitmap& bitmap = sceneLayers->IntroducedNumber.Bitmap;
        bitmap.SetSize(target.Width(), target.Height());
        bitmap.Canvas().Draw(0, 0, layer->Bitmap);
        DrawIntroductionNumber(bitmap);
        sceneLayers->IntroducedNumber.Key = std::move(key);
      }
      target.Canvas().Draw(0, 0, sceneLayers->IntroducedNumber.Bitmap);
      return true;
    case kPhaseFreeChoice:
    case kPhaseQuiz:
      layer = &sceneLayers->Grid;
      key = LayerKey(target, {fon1, Bank, Itemi});
      break;
    default:
      if (!ShowsBigJar()) return false;
      layer = &sceneLayers->BigJar;
      key = LayerKey(target, {fon1, Ban2});
      break;
  }
  if (layer->Key != key) {
    TBitmap& bitmap = layer->Bitmap;
    bitmap.SetSize(target.Width(), target.Height());
    bitmap.Canvas().Draw(0, 0, *fon1);
    switch (LessonState.Phase) {
      case kPhaseFreeChoice:
      case kPhaseQuiz:
        DrawGrid(bitmap, 0);
        break;
      default:
        bitmap.Canvas().Draw(BigJarX(bitmap), BigJarY(bitmap), *Ban2);
        break;
    }
    layer->Key = std::move(key);
  }
  target.Canvas().Draw(0, 0, layer->Bitmap);
  return true;
}

int TF1fig::BigJarX(const TBitmap& target) const {
  return (target.Width() - Ban2->Width()) / 2;
}

int TF1fig::BigJarY(const TBitmap& target) const {
  return (target.Height() - Ban2->Height() + HeaderStrip->Height()) / 2;
}

void TF1fig::Lesson5(TBitmap& target) {
  target.Canvas().Draw((target.Width() - Sel0->Width()) / 2, (target.Height() - Sel0->Height()) / 2,
                       *Sel0);
}

void TF1fig::Lesson0(TBitmap& target) {
  if (MaxNumber == -1) MaxNumber = 9;
  const int number = LessonState.Number;
  if (number < 1 || number > 9) {
    Lesson5(target);
    return;
  }
  if (layered_) return;  // the layer holds the whole scene
  DrawIntroductionNumber(target);
  DrawIntroductionRow(target);
}

// The number being introduced: its jar (until the counting begins) and its
// digit above it.
void TF1fig::DrawIntroductionNumber(TBitmap& target) {
  const int number = LessonState.Number;
  const int W = target.Width();
  const int H = target.Height();
  const TPicture& digit = *Glyphs[number];
  const int jarX = (W - Ban1->Width()) / 2;
  const int jarY = (H - Ban1->Height() - digit.Height()) / 2;
  if (LessonState.Step == 0) {
    for (int pass = 0; pass < kIntroductionPasses; ++pass)
      PaintBankaMini(target, jarX, jarY, number);
  }
  target.Canvas().Draw((W - digit.Width()) / 2, jarY - digit.Height(), digit);
}

void TF1fig::DrawIntroductionRow(TBitmap& target) {
  const int W = target.Width();
  const int H = target.Height();
  const int inset = (W - kFullRow * Ban1->Width()) / 2;
  const int rowY = H - Ban1->Height() - inset;
  int rowX = (W - Ban1->Width() * MaxNumber) / 2;
  for (int i = 1; i <= MaxNumber; ++i) {
    for (int pass = 0; pass < kIntroductionPasses; ++pass) PaintBankaMini(target, rowX, rowY, i);
    if (const TPicture* glyph = GlyphAt(Glyphs, i)) {
      target.Canvas().Draw(rowX + (Ban1->Width() - glyph->Width()) / 2, rowY - glyph->Height(),
                           *glyph);
    }
    rowX += Ban1->Width();
  }
}

void TF1fig::Lesson1(TBitmap& target) {
  if (!layered_) {
    DrawGrid(target, LessonState.Step);
    return;
  }
  // Over the grid with no jar under the pointer, only the hovered jar's cell
  // changes: its background is laid again and the jar drawn over it.
  const int jar = LessonState.Step;
  if (jar < 1 || jar > MaxNumber) return;
  const platform::TRect cell = GridGeometry().Cell(jar);
  target.Canvas().CopyRect(cell, fon1->Canvas(), cell);
  DrawGridJar(target, jar, jar, cell.Left, cell.Top);
}

void TF1fig::DrawGrid(TBitmap& target, int hovered) {
  const TGridGeometry grid = GridGeometry();
  for (int jar = 1; jar <= MaxNumber; ++jar) {
    const platform::TRect cell = grid.Cell(jar);
    DrawGridJar(target, jar, hovered, cell.Left, cell.Top);
  }
}

void TF1fig::DrawGridJar(TBitmap& target, int jar, int hovered, int cellX, int cellY) {
  const int digitX = cellX + (Bank->Width() - Glyphs[0]->Width()) / 2;
  const int digitY = cellY + (Bank->Height() - Glyphs[0]->Height()) / 2;
  if (jar == hovered) {
    // The jar under the pointer: its digit in orange, in front of the glass.
    PaintBanka(target, cellX, cellY, jar);
    if (const TPicture* glyph = GlyphAt(HotGlyphs, jar))
      target.Canvas().Draw(digitX, digitY, *glyph);
  } else {
    // Any other jar: a blue digit seen through the glass.
    if (const TPicture* glyph = GlyphAt(Glyphs, jar)) target.Canvas().Draw(digitX, digitY, *glyph);
    PaintBanka(target, cellX, cellY, jar);
  }
}

void TF1fig::Lesson2(TBitmap& target) {
  const int number = LessonState.Number;
  const int step = LessonState.Step;
  if (number == 0 || number < step) return;
  const int count = step == 0 ? number : step;
  if (layered_) {
    FillBigJar(target, BigJarX(target), BigJarY(target), count);
  } else {
    PaintBankaBig(target, BigJarX(target), BigJarY(target), count);
  }
}

void TF1fig::Lesson6(TBitmap& target) {
  const int number = LessonState.Number;
  if (number <= 0 || number < LessonState.Step) {
    Lesson5(target);
    return;
  }
  if (layered_) {
    FillStarJar(target, BigJarX(target), BigJarY(target), LessonState.Step);
  } else {
    PaintStars(target, BigJarX(target), BigJarY(target), LessonState.Step);
  }
}

void TF1fig::Lesson7(TBitmap& target) {
  Lesson6(target);
}

void TF1fig::PaintBanka(TBitmap& target, int x, int y, int count) {
  PaintSmallJar(target, x, y, count, *Bank);
}

void TF1fig::PaintBankaMini(TBitmap& target, int x, int y, int count) {
  PaintSmallJar(target, x, y, count, *Ban1);
}

void TF1fig::PaintBankaBig(TBitmap& target, int x, int y, int count) {
  target.Canvas().Draw(x, y, *Ban2);
  FillBigJar(target, x, y, count);
}

void TF1fig::FillBigJar(TBitmap& target, int x, int y, int count) {
  const TPicture& jar = *Ban2;
  if (count < 1 || count > kMaxBigJarCount) return;
  // The digit goes in before the strawberries, which cover it where they meet.
  const TPicture* digit = GlyphAt(count == LessonState.Number ? HotGlyphs : Glyphs, count);
  if (digit != nullptr) {
    target.Canvas().Draw(x + (jar.Width() - Glyphs[0]->Width()) / 2,
                         y + (jar.Height() - Glyphs[0]->Height()) / 3, *digit);
  }
  FillJar(target, x, y, jar, *Ite2i, jar.Width() / Ite2i->Width(), count);
}

void TF1fig::PaintStars(TBitmap& target, int x, int y, int count) {
  target.Canvas().Draw(x, y, *Ban2);
  FillStarJar(target, x, y, count);
}

void TF1fig::FillStarJar(TBitmap& target, int x, int y, int count) {
  const TPicture& jar = *Ban2;
  const bool inRange = count >= 1 && count <= kMaxBigJarCount;
  // Before any star is counted the mascot waits inside the jar.
  const TPicture* inside = inRange ? GlyphAt(Glyphs, count) : Sel0;
  if (inside != nullptr) {
    target.Canvas().Draw(x + (jar.Width() - inside->Width()) / 2,
                         y + (jar.Height() - inside->Height()) / 3, *inside);
  }
  if (!inRange) return;
  // Four stars to a row: the row is measured in big strawberries.
  FillJar(target, x, y, jar, *star, jar.Width() / Ite2i->Width(), count);
}

void TF1fig::ProgressStatus(TBitmap& target) {
  if (LessonState.Phase == kPhaseIntroduction) LessonState.Score = 0;
  const int shown = std::min(LessonState.Score, kBarPlaces);
  if (shown <= 0) return;
  const int x = HeaderStrip->Width() + (bar->Width() - kBarPlaces * star->Width()) / 2;
  const int y = (HeaderStrip->Height() - star->Height()) / 2;
  for (int k = 0; k < shown; ++k) target.Canvas().Draw(x + k * star->Width(), y, *star);
}

int TF1fig::XYtoIND_3x3(int x, int y) {
  const int jar = GridGeometry().JarAt(x, y);
  return jar > MaxNumber ? 0 : jar;
}

void TF1fig::FormDestroy(TObject*) {
  delete BackBuffer;
  BackBuffer = nullptr;
  sceneLayers.reset();
}

}  // namespace zentrovik
