// The borderless window shown while the pictures and clips are loaded.
#pragma once

#include "platform/Forms.h"

namespace zentrovik {

class TFsplash : public platform::TForm {
 public:
  TFsplash();

  platform::TPanel* Panel2;
  platform::TImage* Image1;
  platform::TPanel* Panel1;
  platform::TProgressBar* ProgressBar1;
};

extern TFsplash* Fsplash;

}  // namespace zentrovik
