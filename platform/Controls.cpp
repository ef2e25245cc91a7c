/*
 * Keeps the tree of controls and paints it from the form downwards. A control adds itself to its
 * parent when created and is deleted with it. Painting hands each child a canvas cut to its
 * bounds, so drawing code works from its own top-left corner. A paint box passes that canvas on to
 * its OnPaint handler through Canvas().
 */
#include "platform/Controls.h"

#include <algorithm>

#include "platform/Forms.h"

namespace platform {

TControl::TControl(TControl* parent) : parent_(parent) {
  if (parent_ != nullptr) parent_->children_.push_back(this);
}

TControl::~TControl() {
  if (parent_ != nullptr) std::erase(parent_->children_, this);
  // Children are created on the heap with their parent and die with it.
  std::vector<TControl*> children;
  // The list is emptied first and each child loses its parent, so a child's destructor doesn't
  // reach back into this one.
  children.swap(children_);
  for (TControl* child : children) {
    child->parent_ = nullptr;
    delete child;
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

TForm* TControl::OwnerForm() {
  TControl* control = this;
  while (control->parent_ != nullptr) control = control->parent_;
  // Gives nullptr when the topmost control is not a form.
  return dynamic_cast<TForm*>(control);
}

void TControl::ClientOrigin(int& x, int& y) const {
  x = 0;
  y = 0;
  // Stops before the topmost control, whose own Left and Top are not part of a client position.
  for (const TControl* control = this; control->parent_ != nullptr; control = control->parent_) {
    x += control->Left;
    y += control->Top;
  }
}

void TControl::PaintTo(TCanvas& canvas) {
  Paint(canvas);
  // Children go over their parent, and later ones over earlier ones.
  for (TControl* child : children_) {
    TCanvas childCanvas = canvas.SubCanvas(child->BoundsRect());
    child->PaintTo(childCanvas);
  }
}

// ---------------------------------------------------------------------------

TCanvas& TPaintBox::Canvas() {
  TForm* form = OwnerForm();
  if (form != nullptr && !form->InPaint()) canvas_ = form->WindowCanvas(*this);
  return canvas_;
}

void TPaintBox::Repaint() {
  if (TForm* form = OwnerForm()) form->Update();
}

void TPaintBox::Paint(TCanvas& canvas) {
  // Stored before the handler runs, because Canvas() returns it during a paint cycle.
  canvas_ = canvas;
  if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kBevelLight = 0xFFFFFF;
constexpr std::uint32_t kBevelShadow = 0xA0A0A0;

void RaisedBevel(TCanvas& canvas, int width, int height) {
  canvas.FillRect({0, 0, width, 1}, kBevelLight);
  canvas.FillRect({0, 0, 1, height}, kBevelLight);
  canvas.FillRect({0, height - 1, width, height}, kBevelShadow);
  canvas.FillRect({width - 1, 0, width, height}, kBevelShadow);
}

}  // namespace

void TPanel::Paint(TCanvas& canvas) {
  canvas.FillRect({0, 0, Width, Height}, Color);
  RaisedBevel(canvas, Width, Height);
}

void TImage::Paint(TCanvas& canvas) {
  if (!Picture.Empty()) canvas.Draw(0, 0, Picture);
}

void TProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, Min, Max);
}

void TProgressBar::Paint(TCanvas& canvas) {
  constexpr std::uint32_t kTrack = 0xE6E6E6;
  constexpr std::uint32_t kFill = 0x06B025;
  canvas.FillRect({0, 0, Width, Height}, kTrack);
  // At least 1, so that equal Min and Max don't divide by zero. Width 200 at position 25 of 0 to
  // 100 fills 50 pixels.
  const int span = std::max(Max - Min, 1);
  const int filled = static_cast<int>(static_cast<long long>(Width) * (position_ - Min) / span);
  canvas.FillRect({0, 0, filled, Height}, kFill);
}

}  // namespace platform
