// The two windows of the game, created once per test program over the
// shipped pictures, and put back to their start state before each test.
#pragma once

#include <gtest/gtest.h>

#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "menu/Main.h"
#include "tests/support/PhraseRecorder.h"

namespace testing_support {

class GameTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Paint cycles of the menu since the test began.
  int menuPaints = 0;
};

}  // namespace testing_support
