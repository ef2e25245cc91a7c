// The main menu: six picture rows (title, three lessons, web site, exit)
// chosen with the pointer or the arrow keys.
#pragma once

#include <cstdint>

#include "platform/Forms.h"

namespace zentrovik {

using platform::TObject;
using platform::TShiftState;

// The selected row: -1 until something is chosen. It survives a lesson, so
// the menu comes back with the same row highlighted.
extern int MenuRow;

class TFmain : public platform::TForm {
 public:
  TFmain();

  platform::TPaintBox* PaintBox1;

  void FormCreate(TObject* sender);
  void FormDestroy(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void PaintBox1Paint(TObject* sender);
  void PaintBox1MouseMove(TObject* sender, TShiftState shift, int X, int Y);
  void PaintBox1Click(TObject* sender);

  // Acts on MenuRow: a lesson, the web page, or the end of the program.
  void DoIt();
};

extern TFmain* Fmain;

// The publisher's web page, opened by the web-site row.
extern const char* const kPublisherUrl;

}  // namespace zentrovik
