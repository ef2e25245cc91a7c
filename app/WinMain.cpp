#include "app/WinMain.h"

#include <exception>
#include <string>

#include "app/Splash.h"
#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "menu/Main.h"
#include "platform/Exception.h"
#include "platform/Forms.h"

namespace zentrovik {

int WinMain() {
  using platform::Application;
  std::string message;
  try {
    Application->Initialize();
    Fsplash = new TFsplash();
    Fsplash->Show();
    Fsplash->Update();
    // The bar is filled before anything is loaded; it tells the child that
    // the game is on its way, not how far loading has got.
    Fsplash->ProgressBar1->SetPosition(0);
    while (Fsplash->ProgressBar1->Position() < Fsplash->ProgressBar1->Max) {
      Fsplash->ProgressBar1->SetPosition(Fsplash->ProgressBar1->Position() +
                                         Fsplash->ProgressBar1->Step);
    }
    Fsplash->Update();

    LoadVoices();
    LoadPictures();
    Application->Title = "Zentrovik";
    Application->CreateForm(Fmain);
    Application->CreateForm(F1fig);
    Fsplash->Close();
    delete Fsplash;
    Fsplash = nullptr;
    Application->Run();
    FreePictures();
    FreeVoices();
    return 0;
  } catch (const platform::Exception& error) {
    message = error.what();
  } catch (const std::exception&) {
    message.clear();
  }
  // Under X11, SDL shows the box from a forked copy of this process, which
  // keeps only this thread: a lock that another thread holds at that moment
  // (the clip converter's, or the allocator's) would stay taken in the copy
  // for good, and the box would never appear. The sound channel's threads
  // are therefore ended first; nothing else of ours is running by now.
  FreeVoices();
  Application->ShowException(message);
  // A failure is not a success: the steps not yet done are skipped and the
  // exit code says so.
  delete Fsplash;
  Fsplash = nullptr;
  FreePictures();
  return 1;
}

}  // namespace zentrovik
