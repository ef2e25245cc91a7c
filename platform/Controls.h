// Controls placed on a form: paint boxes, and the panels, image and progress
// bar that the splash window is made of.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Graphics.h"
#include "platform/Object.h"

namespace platform {

class TForm;

constexpr int crDefault = 0;

// Colours as 0xRRGGBB.
constexpr std::uint32_t clBtnFace = 0xF0F0F0;
constexpr std::uint32_t clSilver = 0xC0C0C0;
constexpr std::uint32_t clBlue = 0x0000FF;

// A control is created with new and owned by its parent, which deletes it.
class TControl : public TObject {
 public:
  explicit TControl(TControl* parent);
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Cursor = crDefault;

  void SetBounds(int left, int top, int width, int height);
  TControl* Parent() const { return parent_; }
  const std::vector<TControl*>& Children() const { return children_; }
  TForm* OwnerForm();
  // Position of the control's top-left corner in its form's client area.
  void ClientOrigin(int& x, int& y) const;
  TRect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }

  // Draws the control and its children; canvas coordinates start at the
  // control's top-left corner.
  virtual void PaintTo(TCanvas& canvas);
  // Whether pointer events over the control go to it.
  virtual bool HandlesMouse() const { return false; }

 protected:
  virtual void Paint(TCanvas&) {}

 private:
  TControl* parent_;
  std::vector<TControl*> children_;
};

// A rectangle that the program paints itself, with pointer events.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TControl* parent) : TControl(parent) {}

  uint32_t Color = clBtnFace;
  std::function<void(TObject*)> OnPaint;
  std::function<void(TObject*, TShiftState, int, int)> OnMouseMove;
  std::function<void(TObject*, TMouseButton, TShiftState, int, int)> OnMouseDown;
  std::function<void(TObject*)> OnClick;

  // The paint box's canvas on its window. Drawn on inside a paint cycle it
  // reaches the screen with the cycle; drawn on outside one, each operation
  // is put on the screen at once.
  TCanvas& Canvas();
  // Paints the whole window now.
  void Repaint();

  bool HandlesMouse() const override { return true; }

 protected:
  void Paint(TCanvas& canvas) override;

 private:
  TCanvas canvas_;
};

// A raised panel with a one-pixel bevel.
class TPanel : public TControl {
 public:
  explicit TPanel(TControl* parent) : TControl(parent) {}
  uint32_t Color = clBtnFace;

 protected:
  void Paint(TCanvas& canvas) override;
};

class TImage : public TControl {
 public:
  explicit TImage(TControl* parent) : TControl(parent) {}
  TPicture Picture;

 protected:
  void Paint(TCanvas& canvas) override;
};

class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TControl* parent) : TControl(parent) {}
  int Min = 0;
  int Max = 100;
  int Step = 1;
  int Position() const { return position_; }
  void SetPosition(int position);

 protected:
  void Paint(TCanvas& canvas) override;

 private:
  int position_ = 0;
};

}  // namespace platform
