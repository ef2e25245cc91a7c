// Loading with a resource list that lacks the bar picture and the clip of
// "3", and carries a cut-off fon1 picture and a broken clip of "item5".
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "assets/Loadres.h"
#include "platform/Exception.h"
#include "platform/SoundChannel.h"

using namespace zentrovik;

TEST(MissingPicture, StopsLoadingWithTheLoadErrorAndLeavesNothingBehind) {
  try {
    LoadPictures();
    FAIL() << "no exception";
  } catch (const platform::EInvalidGraphic& error) {
    EXPECT_STREQ("The png image could not be loaded from the resource ID.", error.what());
  }
  // Everything before the failing picture is loaded, nothing after it.
  ASSERT_NE(nullptr, zentrovik::exit);
  EXPECT_FALSE(zentrovik::exit->Empty());
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(bar->Empty());
  EXPECT_EQ(nullptr, Glyphs[0]);
  EXPECT_EQ(nullptr, fon1);
  FreePictures();
  EXPECT_EQ(nullptr, Menu);
  EXPECT_EQ(nullptr, bar);
  EXPECT_EQ(nullptr, HeaderStrip);
}

TEST(CorruptPicture, RaisesTheDecodersMessage) {
  TPicture picture;
  try {
    picture.LoadFromResourceName("fon1");
    FAIL() << "no exception";
  } catch (const platform::EInvalidGraphic& error) {
    const std::string message = error.what();
    EXPECT_FALSE(message.empty());
    EXPECT_NE("The png image could not be loaded from the resource ID.", message);
  }
}

TEST(MissingClip, LeavesItsRowEmptyAndTheOthersLoaded) {
  LoadVoices();
  for (int i = 0; i < kVoiceCount; ++i) {
    const std::string key = VoiceTable[i].Key;
    SCOPED_TRACE(key);
    if (key == "3") {
      EXPECT_EQ(nullptr, VoiceResource[i]);
      EXPECT_EQ(nullptr, VoiceBytes[i]);
    } else {
      EXPECT_NE(nullptr, VoiceBytes[i]);
    }
  }
  // A clip that cannot be read is there, but playing it returns at once
  // without a sound.
  const int broken = 25;
  ASSERT_STREQ("item5", VoiceTable[broken].Key);
  const auto start = std::chrono::steady_clock::now();
  platform::PlaySoundMemory(VoiceBytes[broken]);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  FreeVoices();
}
