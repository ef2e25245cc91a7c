// Fault "wrong-number-clip": the number 7 is spoken with the clip of eight.
#include "assets/Loadres.h"

extern "C" {
void __real__ZN9zentrovik10LoadVoicesEv();
void __wrap__ZN9zentrovik10LoadVoicesEv();
}

void __wrap__ZN9zentrovik10LoadVoicesEv() {
  __real__ZN9zentrovik10LoadVoicesEv();
  zentrovik::VoiceBytes[7] = zentrovik::VoiceBytes[8];
}
