// The game's X error handler, called as Xlib calls it. It must let pass
// the answers that only say a window had gone (a window manager's frame
// taken down while a question about it was on its way) and hand every
// other error to the handler that was there before, which ends the program.
// Each case runs in a child process, which starts with Xlib's handler and
// none of ours.
#include <gtest/gtest.h>

#include <cstdlib>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "platform/DisplayErrors.h"

namespace {

constexpr int kEndedByThePreviousHandler = 7;

int EndTheProgram(Display*, XErrorEvent*) {
  std::_Exit(kEndedByThePreviousHandler);
}

// Installs the game's handler over EndTheProgram, hands it the error as
// Xlib would and, if it returns, ends the child with status 0.
[[noreturn]] void AnswerWith(int errorCode, int requestCode) {
  XSetErrorHandler(EndTheProgram);
  platform::TolerateVanishedWindows();
  const XErrorHandler installed = XSetErrorHandler(EndTheProgram);
  XSetErrorHandler(installed);
  XErrorEvent error{};
  error.type = 0;
  error.error_code = static_cast<unsigned char>(errorCode);
  error.request_code = static_cast<unsigned char>(requestCode);
  error.resourceid = 0x600003;
  installed(nullptr, &error);
  std::_Exit(0);
}

struct ErrorCase {
  const char* what;
  int errorCode;
  int requestCode;
};

TEST(DisplayErrors, AnswersAboutAVanishedWindowAreLetPass) {
  const ErrorCase cases[] = {
      {"the frame's position translated", BadWindow, X_TranslateCoords},
      {"the frame's parent asked for", BadWindow, X_QueryTree},
      {"the frame's geometry", BadWindow, X_GetGeometry},
      {"the frame's geometry, as a drawable", BadDrawable, X_GetGeometry},
      {"the frame's attributes", BadWindow, X_GetWindowAttributes},
      {"a wake-up sent to a closed window", BadWindow, X_SendEvent},
  };
  for (const ErrorCase& error : cases) {
    SCOPED_TRACE(error.what);
    EXPECT_EXIT(AnswerWith(error.errorCode, error.requestCode), testing::ExitedWithCode(0), "");
  }
}

TEST(DisplayErrors, EveryOtherErrorStillEndsTheProgram) {
  const ErrorCase cases[] = {
      {"a window of ours changed after it had gone", BadWindow, X_ConfigureWindow},
      {"a property written to a window that has gone", BadWindow, X_ChangeProperty},
      {"a drawing on a drawable that has gone", BadDrawable, X_PutImage},
      {"a mismatch in a translation", BadMatch, X_TranslateCoords},
      {"the server out of memory", BadAlloc, X_CreatePixmap},
      {"a grab refused", BadAccess, X_GrabKey},
  };
  for (const ErrorCase& error : cases) {
    SCOPED_TRACE(error.what);
    EXPECT_EXIT(AnswerWith(error.errorCode, error.requestCode),
                testing::ExitedWithCode(kEndedByThePreviousHandler), "");
  }
}

}  // namespace
