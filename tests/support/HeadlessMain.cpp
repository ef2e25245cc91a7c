// gtest main for the headless tests: SDL's dummy video and audio drivers
// (unless a test run chose others), and an initialised application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Forms.h"

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
#ifdef ZENTROVIK_TEST_AUDIO_FILE
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", ZENTROVIK_TEST_AUDIO_FILE, 1);
#else
  setenv("SDL_AUDIODRIVER", "dummy", 0);
#endif
  testing::InitGoogleTest(&argc, argv);
  platform::TApplication application;
  application.Initialize();
  return RUN_ALL_TESTS();
}
