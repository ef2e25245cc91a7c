#include "app/WinMain.h"
#include "platform/Forms.h"

int main() {
  int exitCode = 0;
  {
    platform::TApplication application;
    exitCode = zentrovik::WinMain();
    // The application destroys the windows as it goes.
  }
  return exitCode;
}
