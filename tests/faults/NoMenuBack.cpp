// Fault "no-menu-back": a lesson that closes never shows the menu again.
// The main form (the menu) is not shown while the last other form shown
// (the lesson) is still up, which is how a closing lesson gives it back.
#include "platform/Forms.h"

extern "C" {
void __real__ZN8platform5TForm4ShowEv(platform::TForm* form);
void __wrap__ZN8platform5TForm4ShowEv(platform::TForm* form);
}

void __wrap__ZN8platform5TForm4ShowEv(platform::TForm* form) {
  static platform::TForm* other = nullptr;
  const platform::TForm* menu =
      platform::Application != nullptr ? platform::Application->MainForm() : nullptr;
  if (form != menu) {
    other = form;
  } else if (other != nullptr && other->Visible()) {
    return;
  }
  __real__ZN8platform5TForm4ShowEv(form);
}
