#include "app/WinMain.h"

#include <exception>

#include "app/Splash.h"
#include "assets/Loadres.h"
#include "lesson/F1figure.h"
#include "menu/Main.h"
#include "platform/Exception.h"
#include "platform/Forms.h"

namespace zentrovik {

int WinMain() {
  using platform::Application;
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
    Application->ShowException(error.what());
  } catch (const std::exception&) {
    Application->ShowException("");
  }
  // A failure is not a success: the steps not yet done are skipped and the
  // exit code says so.
  delete Fsplash;
  Fsplash = nullptr;
  FreePictures();
  FreeVoices();
  return 1;
}

}  // namespace zentrovik
