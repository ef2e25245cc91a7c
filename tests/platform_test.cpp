// The class-library layer: resources, pictures and canvases, timers and the
// web-address check.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Timer.h"
#include "platform/Viewport.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using testing_support::Near;
using testing_support::RGBAt;
using testing_support::SolidPicture;
using testing_support::SolidPng;

// Checks the platform layer from the bottom up: resources are looked up, decoded into pictures and
// drawn on canvases, whose pixels are then read back. Solid pictures from the test helpers make
// the expected colour of a pixel easy to work out. The timer tests compare against SDL's tick
// clock, and the address and viewport tests feed tables of cases to functions that need no window.
// Decoding ahead runs in rounds, each begun by DecodeAhead and ended by FinishDecodeAhead before
// its pictures are compared.
TEST(Resources, AreFoundByNameAndTypeWithoutRegardToCase) {
  const TResourceBytes lower = FindResource("fig0i", "RCDATA");
  ASSERT_FALSE(lower.empty());
  // The addresses are compared, not the contents: both spellings must lead to the same stored
  // bytes.
  EXPECT_EQ(lower.data(), FindResource("FIG0I", "rcdata").data());
  EXPECT_EQ(FindResource("Ite2i", "RCDATA").data(), FindResource("ITE2I", "RCDATA").data());
  EXPECT_FALSE(FindResource("start", "WAVE").empty());
}

TEST(Resources, AnUnknownNameOrAnotherTypeFindsNothing) {
  EXPECT_TRUE(FindResource("fig0x", "RCDATA").empty());
  EXPECT_TRUE(FindResource("fig0", "WAVE").empty());
  EXPECT_TRUE(FindResource("fig", "RCDATA").empty());  // no prefix match
  EXPECT_TRUE(FindResource("", "RCDATA").empty());
}

TEST(Resources, ThePngResourcesStartWithTheSignature) {
  const TResourceBytes bytes = FindResource("menu", "RCDATA");
  // Stops the test on a shorter resource, since the comparison below reads 8 bytes.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8));
}

TEST(Picture, AMissingResourceRaisesTheLoadError) {
  TPicture picture;
  try {
    picture.LoadFromResourceName("NoSuchPicture");
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& error) {
    EXPECT_STREQ("The png image could not be loaded from the resource ID.", error.what());
  }
  // A failed load must leave the picture empty, not half set up.
  EXPECT_TRUE(picture.Empty());
}

TEST(Picture, BytesThatAreNoPngRaiseTheDecodersMessage) {
  std::vector<std::uint8_t> png = SolidPng(4, 4, 0x112233);
  // The cut at 40 bytes keeps the 8-byte signature and the 25-byte header chunk and ends 7 bytes
  // into the next chunk, so the start is valid PNG but no image data is complete.
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},                                                        // nothing
      {'G', 'I', 'F', '8', '9', 'a'},                            // another format
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),  // cut short
  };
  for (const auto& bytes : broken) {
    SCOPED_TRACE(bytes.size());
    TPicture picture;
    try {
      picture.LoadFromBytes(bytes);
      FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
      EXPECT_STRNE("", error.what());
      // The text must differ from that of a missing resource, so that the two failures can be told
      // apart.
      EXPECT_STRNE("The png image could not be loaded from the resource ID.", error.what());
    }
  }
}

// Pictures decoded ahead share one block of memory among them; each must
// still be its own, equal to the picture decoded on demand, and outlive the
// decoding. Menu is an opaque picture with an alpha channel, fon1 has none.
TEST(Picture, DecodedAheadEqualsDecodedOnDemandAndOutlivesTheDecoding) {
  const std::vector<std::string> names = {"Menu", "Sel1", "fig1", "fig1i", "Itemi", "bar", "fon1"};
  std::vector<std::unique_ptr<TPicture>> ahead;
  DecodeAhead(names);
  for (const std::string& name : names) {
    ahead.push_back(std::make_unique<TPicture>());
    // Loaded by name between DecodeAhead and FinishDecodeAhead, while the round is still open.
    ahead.back()->LoadFromResourceName(name);
  }
  FinishDecodeAhead();
  DecodeAhead({"fig2"});  // a later round must not disturb the pictures of this one
  FinishDecodeAhead();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    TPicture fresh;
    // Loaded from the raw bytes instead of by name, after both rounds have ended, to get a
    // separate decoding to compare with.
    fresh.LoadFromBytes(FindResource(names[i], "RCDATA"));
    const TPicture& picture = *ahead[i];
    // The loops below use the fresh picture's bounds for both pictures, so a difference in size
    // has to end the test here.
    ASSERT_EQ(fresh.Width(), picture.Width());
    ASSERT_EQ(fresh.Height(), picture.Height());
    EXPECT_EQ(fresh.HasAlpha(), picture.HasAlpha());
    int differing = 0;
    for (int y = 0; y < fresh.Height(); ++y) {
      for (int x = 0; x < fresh.Width(); ++x) {
        const TColorRGBA a = fresh.Canvas().Pixel(x, y);
        const TColorRGBA b = picture.Canvas().Pixel(x, y);
        // Each differing pixel adds 1, whichever channels differ, so a bad picture gives one
        // failure with a count instead of one per pixel.
        differing += a.R != b.R || a.G != b.G || a.B != b.B || a.A != b.A;
      }
    }
    EXPECT_EQ(0, differing);
  }
}

TEST(Picture, KeepsItsSizeAndWhetherItHasAlpha) {
  auto rgba = SolidPicture(7, 5, 0xFF0000);
  auto rgb = SolidPicture(3, 9, 0x00FF00, 255, false);
  EXPECT_EQ(7, rgba->Width());
  EXPECT_EQ(5, rgba->Height());
  EXPECT_TRUE(rgba->HasAlpha());
  EXPECT_EQ(3, rgb->Width());
  EXPECT_EQ(9, rgb->Height());
  EXPECT_FALSE(rgb->HasAlpha());
}

// Gives each canvas test a 20 x 10 target filled with black, so that blends have a known base and
// untouched pixels can be recognised.
struct CanvasTest : testing::Test {
  void SetUp() override {
    target.SetSize(20, 10);
    target.Canvas().FillRect({0, 0, 20, 10}, 0x000000);
  }
  TBitmap target;
};

TEST_F(CanvasTest, APictureWithAlphaIsBlendedAndOneWithoutCovers) {
  auto half = SolidPicture(4, 4, 0xFFFFFF, 128);
  auto clear = SolidPicture(4, 4, 0xFFFFFF, 0);
  auto opaque = SolidPicture(4, 4, 0x0000FF, 255, false);
  target.Canvas().Draw(0, 0, *half);
  target.Canvas().Draw(5, 0, *clear);
  target.Canvas().Draw(10, 0, *opaque);
  // White at alpha 128 over black gives 255 * 128 / 255 = 128, or 0x80, in each channel. Near
  // leaves room for the rounding of the blend.
  EXPECT_TRUE(Near(0x808080, RGBAt(target.Canvas(), 1, 1)))
      << std::hex << RGBAt(target.Canvas(), 1, 1);
  EXPECT_EQ(0x000000u, RGBAt(target.Canvas(), 6, 1));
  EXPECT_EQ(0x0000FFu, RGBAt(target.Canvas(), 11, 1));
}

TEST_F(CanvasTest, DrawingIsClippedToTheTarget) {
  auto red = SolidPicture(6, 6, 0xFF0000);
  target.Canvas().Draw(-3, -3, *red);    // only its bottom-right quarter is inside
  target.Canvas().Draw(17, 7, *red);     // only its top-left corner is inside
  target.Canvas().Draw(100, 100, *red);  // wholly outside
  EXPECT_EQ(0xFF0000u, RGBAt(target.Canvas(), 0, 0));
  // Drawn at -3, columns and rows 3 to 5 of the 6 x 6 picture land on 0 to 2 of the target, so (2,
  // 2) is the last red pixel and (3, 3) stays black.
  EXPECT_EQ(0xFF0000u, RGBAt(target.Canvas(), 2, 2));
  EXPECT_EQ(0x000000u, RGBAt(target.Canvas(), 3, 3));
  EXPECT_EQ(0xFF0000u, RGBAt(target.Canvas(), 19, 9));
  EXPECT_EQ(0x000000u, RGBAt(target.Canvas(), 16, 9));
}

TEST_F(CanvasTest, CopyRectIsAPlainCopyThatReadsOnlyInsideTheSource) {
  // With alpha 10 a blend over black would leave green at about 10 of 255, so a full 0x00FF00 can
  // only come from a plain copy.
  auto translucent = SolidPicture(10, 4, 0x00FF00, 10);
  target.Canvas().CopyRect({0, 0, 10, 4}, translucent->Canvas(), {0, 0, 10, 4});
  EXPECT_EQ(0x00FF00u, RGBAt(target.Canvas(), 5, 2)) << "alpha must be ignored";

  // A source rectangle half below the picture copies its top half only.
  target.Canvas().FillRect({0, 0, 20, 10}, 0x000000);
  // Source rows 2 to 5 are asked for, but the picture has only rows 0 to 3. Rows 2 and 3 land on
  // target rows 0 and 1, and target row 2 keeps its black.
  target.Canvas().CopyRect({0, 0, 10, 4}, translucent->Canvas(), {0, 2, 10, 6});
  EXPECT_EQ(0x00FF00u, RGBAt(target.Canvas(), 5, 1));
  EXPECT_EQ(0x000000u, RGBAt(target.Canvas(), 5, 2));
  // Wholly outside: nothing is read and nothing changes.
  target.Canvas().FillRect({0, 0, 20, 10}, 0x123456);
  target.Canvas().CopyRect({0, 0, 10, 4}, translucent->Canvas(), {0, -400, 10, -396});
  target.Canvas().CopyRect({0, 0, 10, 4}, translucent->Canvas(), {0, 4000, 10, 4004});
  EXPECT_EQ(0x123456u, RGBAt(target.Canvas(), 5, 2));
}

TEST(Bitmap, TakesWidthAndHeightOneAfterTheOther) {
  TBitmap bitmap;
  bitmap.SetWidth(300);
  // The bitmap has been given no height yet. The width must be kept until the height arrives.
  EXPECT_EQ(300, bitmap.Width());
  bitmap.SetHeight(60);
  EXPECT_EQ(300, bitmap.Width());
  EXPECT_EQ(60, bitmap.Height());
  ASSERT_NE(nullptr, bitmap.Surface());
  EXPECT_EQ(300, bitmap.Surface()->w);
  EXPECT_EQ(60, bitmap.Surface()->h);
}

TEST(Timer, IsDueOneIntervalAfterItWasEnabled) {
  TTimer timer;
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(1000, timer.Interval());
  timer.SetEnabled(false);
  // The pause sets the moment of enabling apart from that of construction: a due time still
  // counted from construction would fall below the lower bound.
  SDL_Delay(30);
  const std::uint64_t before = SDL_GetTicks64();
  timer.SetEnabled(true);
  // The clock is read before and after enabling, so the due time must lie between the two readings
  // plus 1000 ms, however slowly the test runs.
  EXPECT_GE(timer.Due(), before + 1000);
  EXPECT_LE(timer.Due(), SDL_GetTicks64() + 1000);
}

TEST(Timer, LateTicksDoNotPushLaterOnesBack) {
  // Fired at `late` ms after it was due, the timer is next due at `next`
  // ms after that first due time.
  const struct {
    std::uint64_t late;
    std::uint64_t next;
  } cases[] = {
      {0, 1000},     // on time
      {80, 1000},    // a busy moment: the beat is kept
      {999, 1000},   // just before the next beat
      {1000, 2000},  // a whole tick missed: not made up for
      {2500, 3000},  // and two and a half
  };
  for (const auto& c : cases) {
    // A new timer for each case, so that no earlier firing has moved its due time.
    TTimer timer;
    timer.OnTimer = [](TObject*) {};
    const std::uint64_t due = timer.Due();
    // Fire is handed the time, so lateness is simulated without waiting. The next due time is the
    // first whole interval after that moment: 999 ms late gives 1000, while 1000 ms late is
    // already on a beat and gives 2000.
    timer.Fire(due + c.late);
    EXPECT_EQ(due + c.next, timer.Due()) << "fired " << c.late << " ms late";
  }
}

TEST(Timer, FiresFromTheApplicationLoopAndOnlyWhenEnabled) {
  TTimer timer;
  timer.SetInterval(20);
  int fired = 0;
  timer.OnTimer = [&](TObject*) { ++fired; };
  const std::uint64_t start = SDL_GetTicks64();
  // The loop ends at the second firing. The limit of 2000 ms keeps a timer that never fires from
  // hanging the test.
  while (fired < 2 && SDL_GetTicks64() - start < 2000) {
    Application->ProcessMessages();
    SDL_Delay(5);
  }
  EXPECT_EQ(2, fired);
  timer.SetEnabled(false);
  // 50 ms is more than two intervals of 20 ms, so a timer that was still enabled would be due by
  // now.
  SDL_Delay(50);
  Application->ProcessMessages();
  EXPECT_EQ(2, fired);
}

TEST(Shell, OnlyPlainWebAddressesAreOpened) {
  // The scheme must be http or https, in either case, and the host after it must neither be empty
  // nor begin with a hyphen, which a command line could take for an option. Spaces and line breaks
  // are refused even later in the address.
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://zentrovik.ru/", true},
      {"http://example.org/path?q=1&r=2", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"ftp://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https://-badoption", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--new-window", false},
      {"example.org", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.accepted, IsWebAddress(c.url));
  }
  // Only a refused address is passed on, so running the test opens no page.
  EXPECT_FALSE(OpenWebPage("file:///etc/passwd"));
}

TEST(Viewport, TheSceneIsScaledByTheLargestFactorThatFitsAndCentred) {
  const struct {
    int windowW, windowH;
    double scale;
    int left, top, width, height;
  } cases[] = {
      {800, 600, 1.0, 0, 0, 800, 600},        // the window itself
      {1600, 1200, 2.0, 0, 0, 1600, 1200},    // a display of twice the density
      {1920, 1080, 1.8, 240, 0, 1440, 1080},  // full screen: bars left and right
      {1280, 1024, 1.6, 0, 32, 1280, 960},    // bars above and below
      {2560, 1600, 8.0 / 3, 213, 0, 2133, 1600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowW << "x" << c.windowH);
    // The scale is the smaller of the two ratios: 1920 / 800 = 2.4 and 1080 / 600 = 1.8 give 1.8,
    // a width of 1440 and a left bar of (1920 - 1440) / 2 = 240. Fractions are dropped in the last
    // case: 2133.3 becomes 2133, and half of the remaining 427 becomes 213.
    const TViewport v = FitScene(800, 600, c.windowW, c.windowH);
    EXPECT_DOUBLE_EQ(c.scale, v.Scale);
    EXPECT_EQ(c.left, v.Left);
    EXPECT_EQ(c.top, v.Top);
    EXPECT_EQ(c.width, v.Width);
    EXPECT_EQ(c.height, v.Height);
  }
}

TEST(Viewport, WindowPointsMapBackToScenePixels) {
  const TViewport v = FitScene(800, 600, 1920, 1080);  // scale 1.8, 240 px bars
  // Points are rounded down, not towards zero: x = 239 gives -1 / 1.8 = -0.56 and so -1, which
  // keeps the bar distinct from scene column 0. Points in the bars are not clamped, so x = 0 gives
  // -134.
  const struct {
    int wx, wy, sx, sy;
  } cases[] = {{240, 0, 0, 0},      {241, 1, 0, 0},         {1679, 1079, 799, 599},
               {239, 500, -1, 277}, {240 + 18, 18, 10, 10}, {0, 0, -134, 0}};
  for (const auto& c : cases) {
    int sx = 0, sy = 0;
    v.ToScene(c.wx, c.wy, sx, sy);
    EXPECT_EQ(c.sx, sx) << c.wx;
    EXPECT_EQ(c.sy, sy) << c.wy;
  }
  // Every scene pixel's middle lands back on that pixel.
  for (int x = 0; x < 800; x += 7) {
    int wx = 0, wy = 0, sx = 0, sy = 0;
    // The remainder keeps y inside the scene's 600 rows: x = 602 is paired with y = 2.
    v.ToWindow(x, x % 600, wx, wy);
    v.ToScene(wx, wy, sx, sy);
    ASSERT_EQ(x, sx);
    ASSERT_EQ(x % 600, sy);
  }
  // At scale 1 the window's own coordinates pass unchanged, negative included.
  int sx = 0, sy = 0;
  FitScene(300, 360, 300, 360).ToScene(-59, 400, sx, sy);
  EXPECT_EQ(-59, sx);
  EXPECT_EQ(400, sy);
}

TEST(Viewport, TheDisplayScaleFollowsTheDensityAndKeepsTheWindowOnTheScreen) {
  // The factor is the density divided by 96, rounded down, at least 1 and at most 4, and no larger
  // than lets 800 x 600 fit the usable area. 144 dpi gives 1.5 and so 1. 288 dpi would give 3, but
  // 1440 / 600 = 2.4 limits it to 2. An unknown density of 0 gives 1.
  const struct {
    float dpi;
    int usableW, usableH, scale;
  } cases[] = {
      {0, 1920, 1080, 1},   {96, 1920, 1080, 1},  {120, 1920, 1080, 1},
      {144, 1920, 1080, 1}, {192, 3840, 2160, 2}, {288, 3840, 2160, 3},
      {288, 2560, 1440, 2}, {192, 1280, 800, 1},  {1000, 9000, 9000, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi on " << c.usableW << "x" << c.usableH);
    EXPECT_EQ(c.scale, DisplayScale(c.dpi, 800, 600, c.usableW, c.usableH));
  }
}
