/*
 * Builds the splash window's fixed layout; WinMain fills the bar and deletes the window.
 */
#include "app/Splash.h"

namespace zentrovik {

TFsplash* Fsplash = nullptr;

// Members initialise in declaration order, so each panel must stay declared before the child built
// on it.
TFsplash::TFsplash()
    : Panel2(new platform::TPanel(this)),
      Image1(new platform::TImage(Panel2)),
      Panel1(new platform::TPanel(this)),
      ProgressBar1(new platform::TProgressBar(Panel1)) {
  Name = "Fsplash";
  Caption = "ЗЕНТРОВИК";
  BorderStyle = platform::TBorderStyle::bsNone;
  StayOnTop = true;
  Position = platform::TPosition::poScreenCenter;
  AutoSize = true;
  Color = platform::clBtnFace;
  SetClientSize(302, 73);
  Panel2->SetBounds(0, 0, 302, 62);
  Image1->SetBounds(1, 1, 300, 60);
  Image1->Picture.LoadFromResourceName("splash");
  // Starts 2 pixels below Panel2 and ends at 64 + 9 = 73, the client height.
  Panel1->SetBounds(0, 64, 301, 9);
  ProgressBar1->SetBounds(1, 1, 299, 7);
}

}  // namespace zentrovik
