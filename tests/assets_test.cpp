// The shipped pictures and clips, and their loading.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "assets/Loadres.h"
#include "assets/Var.h"
#include "platform/Resources.h"
#include "platform/WaveClip.h"
#include "tests/support/TestSupport.h"

using namespace zentrovik;
using platform::TResourceBytes;
using testing_support::RGBAt;

namespace {

struct PictureRow {
  std::string name;
  int width;
  int height;
  // Says whether the file stores an alpha channel, not whether anything shows through: "Menu" has
  // true here, and yet every pixel of it is expected to be opaque.
  bool alpha;
};

std::vector<PictureRow> ShippedPictures() {
  // "splash" is listed here although LoadedPictures has no slot for it, so these tests are the
  // ones that decode it.
  std::vector<PictureRow> rows = {
      {"Menu", 300, 360, true}, {"Hint0", 27, 53, true},   {"Hint1", 27, 53, true},
      {"Hint2", 27, 53, true},  {"Hint3", 27, 53, true},   {"Hint5", 27, 53, true},
      {"Sel1", 300, 60, true},  {"Sel0", 78, 105, true},   {"Bank", 106, 160, true},
      {"Itemi", 25, 25, true},  {"Ban1", 80, 121, true},   {"Ban2", 212, 320, true},
      {"Ite2i", 50, 50, true},  {"star", 40, 40, true},    {"exit", 60, 60, true},
      {"bar", 440, 60, false},  {"fon1", 800, 600, false}, {"splash", 300, 60, true},
  };
  for (int i = 0; i < kGlyphCount; ++i) {
    rows.push_back({GlyphTable[i].Name, 42, 71, true});
    rows.push_back({HotGlyphTable[i].Name, 42, 71, true});
  }
  return rows;
}

// Colour type byte of a PNG's header chunk: 2 = RGB, 6 = RGBA.
int PngColourType(TResourceBytes png) {
  // A PNG begins with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // so its data starts at byte 16. Width and height take 8 bytes, the bit depth is byte 24 and the
  // colour type byte 25. Shorter input gives -1, which equals no expected value, so the test fails
  // instead of reading past the end.
  return png.size() > 25 ? png[25] : -1;
}
int PngBitDepth(TResourceBytes png) {
  return png.size() > 24 ? png[24] : -1;
}

std::uint8_t AlphaAt(const TPicture& picture, int x, int y) {
  return picture.Canvas().Pixel(x, y).A;
}

// Stops at the first pixel that is not opaque. A picture without pixels counts as opaque; the
// sizes are held by DecodeWithTheirSizeAndColourType.
bool FullyOpaque(const TPicture& picture) {
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (AlphaAt(picture, x, y) != 255) return false;
  return true;
}

}  // namespace

TEST(ShippedPictures, DecodeWithTheirSizeAndColourType) {
  for (const PictureRow& row : ShippedPictures()) {
    SCOPED_TRACE(row.name);
    const TResourceBytes png = platform::FindResource(row.name, "RCDATA");
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(8, PngBitDepth(png));
    // The file's own colour type is checked before decoding and HasAlpha after it, so a decoder
    // that adds or loses the alpha channel is told apart from a picture saved in the wrong format.
    EXPECT_EQ(row.alpha ? 6 : 2, PngColourType(png));
    TPicture picture;
    picture.LoadFromBytes(png);
    EXPECT_EQ(row.width, picture.Width());
    EXPECT_EQ(row.height, picture.Height());
    EXPECT_EQ(row.alpha, picture.HasAlpha());
  }
}

TEST(ShippedPictures, GlyphCornersAreTransparentAndTheBackgroundsOpaque) {
  for (int i = 0; i < kGlyphCount; ++i) {
    for (const char* name : {GlyphTable[i].Name, HotGlyphTable[i].Name}) {
      SCOPED_TRACE(name);
      TPicture glyph;
      glyph.LoadFromResourceName(name);
      // The corners of a 42 by 71 glyph: the last column is 41 and the last row 70. A change of
      // the glyph size in ShippedPictures has to be made here too.
      for (auto [x, y] : {std::pair{0, 0}, {41, 0}, {0, 70}, {41, 70}}) {
        EXPECT_EQ(0, AlphaAt(glyph, x, y));
      }
    }
  }
  for (const char* name : {"Menu", "bar", "fon1"}) {
    SCOPED_TRACE(name);
    TPicture picture;
    picture.LoadFromResourceName(name);
    EXPECT_TRUE(FullyOpaque(picture));
  }
}

TEST(ShippedPictures, TheGlossFadesFromTopLeftToBottomRight) {
  TPicture gloss;
  gloss.LoadFromResourceName("Sel1");
  const int topLeft = AlphaAt(gloss, 0, 0);
  EXPECT_GE(topLeft, 200);
  EXPECT_EQ(0, AlphaAt(gloss, 299, 59));
  // Non-increasing along the diagonal, with some slack for dithering.
  int previous = 256;
  // Eleven points from corner to corner, in whole pixels: step 5 gives 299 * 5 / 10 = 149 and 59 *
  // 5 / 10 = 29, step 10 gives the last pixel, (299, 59). The first comparison holds for any
  // alpha, since previous starts at 256.
  for (int step = 0; step <= 10; ++step) {
    const int a = AlphaAt(gloss, 299 * step / 10, 59 * step / 10);
    EXPECT_LE(a, previous + 2) << "step " << step;
    previous = a;
  }
}

TEST(ShippedPictures, TheCursorIsA32PixelArrowWithAlphaAndItsHotSpot) {
  const platform::TResourceEntry* entry = platform::FindResourceEntry("Cur1", "CURSOR");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(3, entry->HotSpotX);
  EXPECT_EQ(1, entry->HotSpotY);
  TPicture cursor;
  cursor.LoadFromBytes({entry->Begin, static_cast<std::size_t>(entry->End - entry->Begin)});
  EXPECT_EQ(32, cursor.Width());
  EXPECT_EQ(32, cursor.Height());
  EXPECT_GT(AlphaAt(cursor, 3, 1), 0) << "the tip is the hot spot";
  EXPECT_EQ(0, AlphaAt(cursor, 31, 0));
}

// The pictures are loaded once for the whole suite, not for each test, so the tests share them:
// one that changes a picture has to put it back before it ends. The suite also includes the glyph
// slot test near the end of the file.
struct LoadedPictures : testing::Test {
  static void SetUpTestSuite() { LoadPictures(); }
  static void TearDownTestSuite() { FreePictures(); }
};

TEST_F(LoadedPictures, EverySlotIsFilled) {
  // exit is written with its namespace because the C library has a function of that name, and with
  // the using directive above the bare name would be ambiguous.
  for (TPicture* slot : {Menu, Hint0, Hint1, Hint2, Hint3, Hint5, Sel1, Sel0, Bank, Itemi, Ban1,
                         Ban2, Ite2i, star, zentrovik::exit, bar, fon1}) {
    ASSERT_NE(nullptr, slot);
    EXPECT_FALSE(slot->Empty());
  }
  for (int i = 0; i < kGlyphCount; ++i) {
    ASSERT_NE(nullptr, Glyphs[i]);
    ASSERT_NE(nullptr, HotGlyphs[i]);
  }
  // AppCursor stays null here: SDL's dummy video driver has no cursors. The
  // end-to-end tests see the real one.
}

TEST_F(LoadedPictures, TheHeaderStripHoldsTheTitleRowThenTheActivatedRow) {
  ASSERT_NE(nullptr, HeaderStrip);
  EXPECT_EQ(300, HeaderStrip->Width());
  EXPECT_EQ(60, HeaderStrip->Height());
  // Compares the strip with one 60-pixel row of Menu: row 2 is the part from y = 120 to 179. Each
  // third pixel both ways is enough to tell the rows apart and keeps the loop short.
  auto rowMatches = [](int row) {
    for (int y = 0; y < 60; y += 3)
      for (int x = 0; x < 300; x += 3)
        if (RGBAt(HeaderStrip->Canvas(), x, y) != RGBAt(Menu->Canvas(), x, 60 * row + y))
          return false;
    return true;
  };
  EXPECT_TRUE(rowMatches(0));
  CopyMenuRowToHeader(2);
  EXPECT_TRUE(rowMatches(2));
  // This also shows that rowMatches can fail: were the two menu rows alike, the check before it
  // would prove nothing about the copy.
  EXPECT_FALSE(rowMatches(0));
  // Puts the title row back for the other tests of the suite. The expectations above do not end
  // the test when they fail, so this line is still reached.
  CopyMenuRowToHeader(0);
}

TEST_F(LoadedPictures, BlueAndOrangeDigits) {
  // The ink of a digit: its most opaque pixels, averaged.
  auto ink = [](const TPicture& glyph) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < glyph.Height(); ++y)
      for (int x = 0; x < glyph.Width(); ++x) {
        const auto c = glyph.Canvas().Pixel(x, y);
        // Leaves out the see-through surroundings and the softened edges, whose colours would pull
        // the average away from the ink.
        if (c.A < 250) continue;
        r += c.R, g += c.G, b += c.B, ++n;
      }
    EXPECT_GT(n, 100);
    // The failed expectation above does not stop the lambda, so a glyph without opaque pixels
    // arrives here with n = 0; dividing by at least 1 then gives black instead of a division by
    // zero.
    return std::array<long, 3>{r / std::max(n, 1L), g / std::max(n, 1L), b / std::max(n, 1L)};
  };
  // Glyph row d is the digit d, as the design table below has it, so the digit serves as the
  // index. The margin of 60 levels between red and blue keeps a greyish digit from passing as
  // either colour.
  for (int d = 1; d <= 9; ++d) {
    SCOPED_TRACE(d);
    const auto blue = ink(*Glyphs[d]);
    const auto orange = ink(*HotGlyphs[d]);
    EXPECT_GT(blue[2], blue[0] + 60) << "blue";
    EXPECT_GT(orange[0], orange[2] + 60) << "orange";
    EXPECT_GT(orange[1], orange[2]) << "orange, not red";
  }
}

// ---------------------------------------------------------------------------
// Clips.

namespace {

struct Wave {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<std::string> chunks;  // ids in order
  // Keyed by chunk id, so a repeated chunk would keep the last size only; the list of ids above
  // shows the repetition.
  std::map<std::string, std::uint32_t> sizes;
  double seconds = 0;
};

std::uint32_t Le32(const std::uint8_t* p) {
  // The bytes are promoted to int before the shift. Only the top one is widened to unsigned first,
  // since a value of 0x80 or more shifted by 24 would reach the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Walks the chunks and records what it finds. It uses EXPECT throughout because GoogleTest's
// ASSERT macros work only in functions returning void; a failed check is therefore reported and
// the walk goes on. The caller must pass at least the 12 bytes of the RIFF head, which are read
// without a length check.
Wave ParseWave(TResourceBytes bytes) {
  Wave w;
  EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVE", 4));
  // The RIFF size leaves out the 8 bytes of the id and of the size field itself.
  EXPECT_EQ(bytes.size(), Le32(bytes.data() + 4) + 8u) << "RIFF size";
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
    const std::uint32_t size = Le32(bytes.data() + at + 4);
    w.chunks.push_back(id);
    w.sizes[id] = size;
    if (id == "fmt ") {
      EXPECT_EQ(1, Le16(bytes.data() + at + 8)) << "PCM";
      w.channels = Le16(bytes.data() + at + 10);
      w.rate = static_cast<int>(Le32(bytes.data() + at + 12));
      w.bits = Le16(bytes.data() + at + 22);
    }
    // Chunks start at even offsets, and the padding byte is not counted in the size: a chunk of 61
    // bytes moves on by 8 + 61 + 1 = 70.
    at += 8 + size + (size & 1);
  }
  if (w.rate > 0 && w.channels > 0) {
    // Two bytes a sample, which the test below confirms through bits: 44100 data bytes of mono at
    // 22050 Hz make 44100 / (22050 * 1 * 2) = 1 second. Without a data chunk the lookup yields 0,
    // and so does the length.
    w.seconds = static_cast<double>(w.sizes["data"]) / (w.rate * w.channels * 2);
  }
  return w;
}

// Keyed by the voice key and not by the resource name, because the phrases below are put together
// from keys.
std::map<std::string, double> ClipSeconds() {
  std::map<std::string, double> seconds;
  for (const TVoiceRow& row : VoiceTable) {
    seconds[row.Key] = ParseWave(platform::FindResource(row.ResourceName, "WAVE")).seconds;
  }
  return seconds;
}

}  // namespace

TEST(ShippedClips, AreSixteenBitPcmWavesLaidOutAsExpected) {
  for (const TVoiceRow& row : VoiceTable) {
    SCOPED_TRACE(row.ResourceName);
    const TResourceBytes bytes = platform::FindResource(row.ResourceName, "WAVE");
    // 44 bytes are the RIFF head (12), a format chunk of 16 bytes with its head (24) and the head
    // of the data chunk (8), so a clip must hold more than its headers.
    ASSERT_GT(bytes.size(), 44u);
    const Wave w = ParseWave(bytes);
    // The third id is taken from the clip itself, so any name passes there, while the order of the
    // first two and the count of three are fixed. With fewer chunks the expected list still has
    // three entries and the comparison fails.
    EXPECT_EQ((std::vector<std::string>{"fmt ", "data", w.chunks.size() > 2 ? w.chunks[2] : ""}),
              w.chunks);
    ASSERT_EQ(3u, w.chunks.size());
    EXPECT_EQ(16u, w.sizes.at("fmt "));
    EXPECT_EQ(60u, w.sizes.at(w.chunks[2])) << "a 68-byte chunk after the data";
    EXPECT_EQ(16, w.bits);
    // Matches the resources "bns" and "bns2", the two clips kept in stereo.
    const bool stereo = std::string(row.ResourceName).starts_with("bns");
    EXPECT_EQ(stereo ? 2 : 1, w.channels);
    EXPECT_EQ(stereo ? 32000 : 22050, w.rate);
    EXPECT_GT(w.seconds, 0.15);
    EXPECT_LT(w.seconds, 2.6);
  }
}

TEST(ShippedClips, KeepTheirLengthConvertedForTheSoundChannel) {
  // Converted to the channel's mono 22050 Hz, a clip plays as long as its
  // own header says: the stereo 32 kHz ones as well, which played as if at
  // 22050 Hz would be some 45 % longer, and low.
  for (const TVoiceRow& row : VoiceTable) {
    SCOPED_TRACE(row.ResourceName);
    const TResourceBytes bytes = platform::FindResource(row.ResourceName, "WAVE");
    const double expected = ParseWave(bytes).seconds;
    platform::TClipSamples samples;
    ASSERT_TRUE(platform::ConvertWave(bytes, samples));
    EXPECT_NEAR(expected, static_cast<double>(samples.size()) / platform::kChannelRate, 0.002);
  }
}

TEST(ShippedClips, EveryComposedPhraseEndsBeforeTheNextOneStarts) {
  const auto s = ClipSeconds();
  auto sum = [&](std::initializer_list<std::string> keys) {
    double total = 0;
    // at() throws for a key the voice table lacks, so a misspelt key fails the test instead of
    // adding nothing to the sum.
    for (const auto& k : keys) total += s.at(k);
    return total;
  };
  struct Limit {
    std::string phrase;
    double seconds;
    double limit;
  };
  std::vector<Limit> limits = {
      {"count", sum({"count"}), 1.8},   {"true", sum({"true"}), 1.8},
      {"false", sum({"false"}), 1.8},   {"prize st34", sum({"prize", "st34"}), 2.8},
      {"start0", sum({"start0"}), 2.8},
  };
  for (int n = 1; n <= 9; ++n) {
    const std::string d = std::to_string(n);
    limits.push_back({"figure " + d, sum({"figure", d}), 1.8});
    limits.push_back({"item" + d, sum({"item" + d}), 1.8});
    limits.push_back({"bonus " + d + "th", sum({"bonus", d + "th"}), 1.8});
    if (n >= 3) {
      // 3 and 4 take "st34", 5 to 9 take "st56". For n = 3 the longest phrase is "congratulation",
      // "prize", "3", "st34", whose four lengths together must stay within 3.8 seconds.
      const std::string suffix = n <= 4 ? "st34" : "st56";
      limits.push_back({"bonus " + d + " " + suffix, sum({"bonus", d, suffix}), 3.8});
      limits.push_back({"congratulation prize " + d + " " + suffix,
                        sum({"congratulation", "prize", d, suffix}), 3.8});
    }
  }
  for (const auto& l : limits) EXPECT_LE(l.seconds, l.limit) << l.phrase;
}

TEST(Voices, EveryRowLoadsAndItsImageIsARiffWave) {
  LoadVoices();
  for (int i = 0; i < kVoiceCount; ++i) {
    SCOPED_TRACE(VoiceTable[i].Key);
    ASSERT_NE(nullptr, VoiceResource[i]);
    ASSERT_NE(nullptr, VoiceBytes[i]);
    EXPECT_EQ(0, std::memcmp(VoiceBytes[i], "RIFF", 4));
  }
  FreeVoices();
  for (int i = 0; i < kVoiceCount; ++i) EXPECT_EQ(nullptr, VoiceLoaded[i]);
}

// ---------------------------------------------------------------------------
// The name tables, row by row, as the game's design gives them. They are
// written out here rather than read from the game's own tables, so that a
// row pointing at the wrong picture or clip is caught, and each slot and
// clip the game loaded is checked to hold what its design row names.

namespace {

struct DesignGlyphRow {
  const char* symbol;
  const char* plain;
  const char* highlighted;
};

// The position matters as much as the names, since the tests compare row i with row i of the
// game's tables. A row too many does not compile; a row too few leaves null names, which the
// string comparisons report.
constexpr DesignGlyphRow kDesignGlyphRows[kGlyphCount] = {
    {"0", "fig0", "fig0i"}, {"1", "fig1", "fig1i"}, {"2", "fig2", "fig2i"}, {"3", "fig3", "fig3i"},
    {"4", "fig4", "fig4i"}, {"5", "fig5", "fig5i"}, {"6", "fig6", "fig6i"}, {"7", "fig7", "fig7i"},
    {"8", "fig8", "fig8i"}, {"9", "fig9", "fig9i"}, {"+", "fpls", "fplsi"}, {"-", "fmin", "fmini"},
    {"*", "fmul", "fmuli"}, {":", "fdiv", "fdivi"}, {"=", "fequ", "fequi"}, {"?", "fask", "faski"},
};

struct DesignVoiceRow {
  const char* key;
  const char* resource;
};

// Indexes follow from the order: "1" to "10" are rows 1 to 10, "1th" to "10th" rows 11 to 20, and
// "item1" to "item10" rows 21 to 30. asset_fault_test.cpp relies on this with "item5" at row 25,
// so a row inserted before it shifts that index.
constexpr DesignVoiceRow kDesignVoiceRows[kVoiceCount] = {
    {"start0", "start"}, {"1", "f1"},       {"2", "f2"},       {"3", "f3"},
    {"4", "f4"},         {"5", "f5"},       {"6", "f6"},       {"7", "f7"},
    {"8", "f8"},         {"9", "f9"},       {"10", "f10"},     {"1th", "t1"},
    {"2th", "t2"},       {"3th", "t3"},     {"4th", "t4"},     {"5th", "t5"},
    {"6th", "t6"},       {"7th", "t7"},     {"8th", "t8"},     {"9th", "t9"},
    {"10th", "t10"},     {"item1", "i1"},   {"item2", "i2"},   {"item3", "i3"},
    {"item4", "i4"},     {"item5", "i5"},   {"item6", "i6"},   {"item7", "i7"},
    {"item8", "i8"},     {"item9", "i9"},   {"item10", "i10"}, {"letspress", "prs"},
    {"press", "prs2"},   {"+", "pls"},      {"-", "min"},      {"=", "equ"},
    {"ask", "ask"},      {"true", "tru"},   {"false", "fls"},  {"congratulation", "cng"},
    {"win", "win"},      {"umniza", "wum"}, {"molod", "wmo"},  {"figure", "fig"},
    {"ask0", "ask0"},    {"count", "cnt"},  {"bonus", "bns"},  {"bonus2", "bns2"},
    {"prize", "pri"},    {"st34", "st34"},  {"st56", "st56"},
};

bool SamePixels(const TPicture& a, const TPicture& b) {
  // The sizes are compared first so that the loop, which runs over a's size, never asks b for a
  // pixel outside it.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Canvas().Pixel(x, y) == b.Canvas().Pixel(x, y))) return false;
  return true;
}

}  // namespace

TEST(NameTables, TheGlyphTablesHoldTheDesignsRows) {
  for (int i = 0; i < kGlyphCount; ++i) {
    const DesignGlyphRow& row = kDesignGlyphRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.symbol << ")");
    EXPECT_STREQ(row.symbol, GlyphTable[i].Symbol);
    EXPECT_STREQ(row.plain, GlyphTable[i].Name);
    EXPECT_STREQ(row.symbol, HotGlyphTable[i].Symbol);
    EXPECT_STREQ(row.highlighted, HotGlyphTable[i].Name);
  }
}

TEST(NameTables, TheVoiceTableHoldsTheDesignsRows) {
  for (int i = 0; i < kVoiceCount; ++i) {
    const DesignVoiceRow& row = kDesignVoiceRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.key << ")");
    EXPECT_STREQ(row.key, VoiceTable[i].Key);
    EXPECT_STREQ(row.resource, VoiceTable[i].ResourceName);
  }
}

// Each design name is decoded afresh and compared by pixels, since the slots hold decoded pictures
// of their own. This catches a loader that fills a slot from the wrong row even when the name
// tables are right.
TEST_F(LoadedPictures, EachGlyphSlotHoldsThePictureItsDesignRowNames) {
  for (int i = 0; i < kGlyphCount; ++i) {
    const DesignGlyphRow& row = kDesignGlyphRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.symbol << ")");
    TPicture plain, highlighted;
    plain.LoadFromResourceName(row.plain);
    highlighted.LoadFromResourceName(row.highlighted);
    ASSERT_NE(nullptr, Glyphs[i]);
    ASSERT_NE(nullptr, HotGlyphs[i]);
    EXPECT_TRUE(SamePixels(plain, *Glyphs[i])) << "Glyphs[" << i << "] is not " << row.plain;
    EXPECT_TRUE(SamePixels(highlighted, *HotGlyphs[i]))
        << "HotGlyphs[" << i << "] is not " << row.highlighted;
  }
}

TEST(Voices, EachRowHoldsTheClipItsDesignRowNames) {
  LoadVoices();
  for (int i = 0; i < kVoiceCount; ++i) {
    const DesignVoiceRow& row = kDesignVoiceRows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.key << ")");
    const TResourceBytes clip = platform::FindResource(row.resource, "WAVE");
    ASSERT_FALSE(clip.empty()) << "no resource " << row.resource;
    // Compares addresses, not contents: the loaded voice has to point at the resource's own bytes.
    // A loader that made copies would fail here even with the right clip.
    EXPECT_EQ(clip.data(), VoiceBytes[i]) << "the clip loaded is not " << row.resource;
  }
  FreeVoices();
}
