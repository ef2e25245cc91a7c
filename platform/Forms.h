// Windows (forms), the application object that owns them and runs the
// event loop, and the screen's list of cursors.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Object.h"
#include "platform/Viewport.h"

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace platform {

class TTimer;

enum class TBorderStyle { bsNone, bsSingle };
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum class TCloseAction { caNone, caHide };

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  // The form's name, as its unit calls it ("Fmain"): the web page is told
  // which window it shows by it.
  std::string Name;
  std::string Caption;  // UTF-8
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  TPosition Position = TPosition::poScreenCenter;
  bool StayOnTop = false;
  bool AutoSize = false;
  bool KeyPreview = false;
  bool DoubleBuffered = false;
  uint32_t Color = clBtnFace;

  void SetClientSize(int width, int height);
  int ClientWidth() const { return Width; }
  int ClientHeight() const { return Height; }

  std::function<void(TObject*)> OnCreate;
  std::function<void(TObject*)> OnShow;
  std::function<void(TObject*, TCloseAction&)> OnClose;
  std::function<void(TObject*)> OnDestroy;
  std::function<void(TObject*, std::uint16_t&, TShiftState)> OnKeyDown;

  bool Visible() const { return visible_; }
  void Show();
  void Hide();
  // The close handler decides; by default the form hides. Closing the main
  // form ends the application's loop.
  void Close();
  // Paints the whole window now and puts it on the screen.
  void Update();
  void Repaint() { Update(); }

  // Full screen shows the scene enlarged by the largest factor that fits,
  // centred between bars; F11 toggles it, Escape leaves it.
  bool FullScreen() const;
  void SetFullScreen(bool fullScreen);
  // Puts the pointer over a point of the client area.
  void WarpPointer(int x, int y);

  // Called once by TApplication::CreateForm, after the global is assigned.
  void DoCreate();
  SDL_Window* Window() const { return window_; }
  // A canvas on the window, for drawing outside a paint cycle.
  TCanvas WindowCanvas(const TControl& control);
  bool InPaint() const { return inPaint_; }
  void HandleEvent(const SDL_Event& event);

 private:
  void CreateWindow();
  // How the window comes onto the target's screen and leaves it; each
  // target has its own file for these.
  void AttachWindow();
  void RevealWindow();
  void ConcealWindow();
  // Puts the window's surface on the screen.
  void ShowSurface();
  void ApplyAutoSize();
  void Layout();
  SDL_Surface* FrameSurface();
  void Present();
  void ApplyCursor(const TControl* control);
  TControl* ControlAt(int x, int y);
  void MoveTo(TPaintBox* box, int x, int y, TShiftState shift);

  SDL_Window* window_ = nullptr;
  // Where frames are composed when the window's pixels are not the scene's
  // (a high-density display, full screen); null when they are the same.
  SDL_Surface* scene_ = nullptr;
  TViewport viewport_;
  int displayScale_ = 1;
  int lastMoveX_ = -1000000;
  int lastMoveY_ = -1000000;
  bool visible_ = false;
  bool inPaint_ = false;
  TControl* captured_ = nullptr;
};

// Cursor handle as loaded from a cursor resource; null when there is none.
using TCursorHandle = void*;

TCursorHandle LoadCursorFromResource(std::string_view name);

class TScreen {
 public:
  void SetCursor(int index, TCursorHandle cursor) { cursors_[index] = cursor; }
  TCursorHandle Cursor(int index) const;
  // Releases the cursors in the list; only at exit.
  void FreeCursors();

 private:
  std::map<int, TCursorHandle> cursors_;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();

  std::string Title = "zentrovik";

  // Opens the display. Throws Exception when there is none.
  void Initialize();
  bool Initialized() const { return initialized_; }

  template <class T>
  void CreateForm(T*& global) {
    T* form = new T();
    global = form;
    AddForm(form);
    form->DoCreate();
  }

  TForm* MainForm() const { return mainForm_; }
  // Shows the main form and handles events until it closes.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Handles whatever events are waiting, without blocking; fires due timers.
  void ProcessMessages();
  // A stop-icon message box captioned with Title; standard error without a display.
  void ShowException(const std::string& message);
  void DestroyForms();
  // Paints every shown form again now (a picture has changed under it).
  void RepaintShownForms();

  void AddTimer(TTimer* timer);
  void RemoveTimer(TTimer* timer);
  void AddForm(TForm* form);

 private:
  void Dispatch(const SDL_Event& event);
  void FireDueTimers();
  int MillisecondsToNextTimer() const;

  bool initialized_ = false;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  std::vector<TForm*> forms_;
  std::vector<TTimer*> timers_;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace platform
