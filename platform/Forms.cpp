#include "platform/Forms.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/DisplayDpi.h"
#include "platform/DisplayErrors.h"
#include "platform/Exception.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/SoundChannel.h"
#include "platform/Timer.h"
#include "platform/Viewport.h"

namespace platform {

// Set by the TApplication constructor and cleared by its destructor. Outside that span it is null,
// which is why the form code tests it first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Each KMOD mask covers the left and the right key, so either one sets the flag.
TShiftState ModifierState(Uint16 mod) {
  TShiftState state = 0;
  if (mod & KMOD_SHIFT) state |= ssShift;
  if (mod & KMOD_ALT) state |= ssAlt;
  if (mod & KMOD_CTRL) state |= ssCtrl;
  return state;
}

// SDL's mouse events carry no modifier keys, so those are read from the keyboard's present state
// and joined with the buttons passed in.
TShiftState ButtonState(Uint32 buttons) {
  TShiftState state = ModifierState(static_cast<Uint16>(SDL_GetModState()));
  if (buttons & SDL_BUTTON_LMASK) state |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) state |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) state |= ssMiddle;
  return state;
}

// Virtual-key code of an SDL key, 0 for keys the program has no code for.
std::uint16_t VirtualKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_F11:
      return VK_F11;
    default:
      // Relies on SDL's letter codes being consecutive: SDLK_c is SDLK_a + 2 and gives 'A' + 2,
      // which is 'C'. Shift makes no difference here; it travels separately in the shift state.
      if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint16_t>('A' + (key - SDLK_a));
      if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint16_t>('0' + (key - SDLK_0));
      return 0;
  }
}

// A button with no value of its own, such as a side button, is passed on as the left one.
TMouseButton MouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_RIGHT:
      return TMouseButton::mbRight;
    case SDL_BUTTON_MIDDLE:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

// Decoded on the first call and kept for the rest of the run, failure included, so a missing icon
// is not looked up again. All windows share the surface, and callers must not free it.
SDL_Surface* WindowIcon() {
  static SDL_Surface* icon = [] {
    SDL_Surface* surface = nullptr;
    TResourceBytes bytes = FindResource("MAINICON", "ICON");
    if (!bytes.empty()) {
      try {
        surface = DecodePng(bytes, nullptr);
      } catch (const Exception&) {
        surface = nullptr;  // a window without an icon is no reason to stop
      }
    }
    return surface;
  }();
  return icon;
}

}  // namespace

// ---------------------------------------------------------------------------

TForm::TForm() : TControl(nullptr) {}

// Only the scene is freed here. The surface that SDL_GetWindowSurface returns belongs to the
// window and goes with it.
TForm::~TForm() {
  SDL_FreeSurface(scene_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Sizes are in scene units and the window gets them multiplied: 640 x 480 at a display scale of 2
// makes a window of 1280 x 960. Before the window exists only the fields change, and CreateWindow
// reads them later.
void TForm::SetClientSize(int width, int height) {
  Width = width;
  Height = height;
  if (window_ != nullptr) {
    SDL_SetWindowSize(window_, width * displayScale_, height * displayScale_);
    Layout();
  }
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

// Takes the farthest right and bottom edges among the children. One at Left 10 with Width 200 and
// another at Left 150 with Width 100 give 250. A form without children keeps its size.
void TForm::ApplyAutoSize() {
  if (!AutoSize || Children().empty()) return;
  int right = 0;
  int bottom = 0;
  for (const TControl* child : Children()) {
    right = std::max(right, child->Left + child->Width);
    bottom = std::max(bottom, child->Top + child->Height);
  }
  SetClientSize(right, bottom);
}

// The window is made hidden, so that scaling and placing it are not seen; Show reveals it
// afterwards. Throws when SDL cannot create it.
void TForm::CreateWindow() {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (BorderStyle == TBorderStyle::bsNone) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
  if (StayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // Made unscaled at first, because the density is asked of the window itself and the scale is
  // known only after that.
  window_ = SDL_CreateWindow(Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(Width, 1), std::max(Height, 1), flags);
  if (window_ == nullptr) throw Exception(std::string("Cannot create a window: ") + SDL_GetError());
  if (SDL_Surface* icon = WindowIcon()) SDL_SetWindowIcon(window_, icon);

  // On a high-density display the window shows the scene enlarged, so a
  // lesson is not a postage stamp on a 4K screen.
  SDL_Rect usable{0, 0, Width, Height};
  // The rectangle starts out as the form's own size, which stands if SDL cannot report the
  // display's bounds.
  SDL_GetDisplayUsableBounds(0, &usable);
  displayScale_ = DisplayScale(DisplayDpi(window_), Width, Height, usable.w, usable.h);
  const int windowWidth = std::max(Width, 1) * displayScale_;
  const int windowHeight = std::max(Height, 1) * displayScale_;
  if (displayScale_ > 1) SDL_SetWindowSize(window_, windowWidth, windowHeight);

  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  TForm* owner = Application != nullptr ? Application->MainForm() : nullptr;
  // Centring on the main form needs its window to exist already; otherwise the form is centred on
  // the screen.
  if (Position == TPosition::poOwnerFormCenter && owner != nullptr && owner != this &&
      owner->window_ != nullptr) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(owner->window_, &ox, &oy);
    SDL_GetWindowSize(owner->window_, &ow, &oh);
    // With the owner at 100 and 800 wide, a window 400 wide goes to 100 + (800 - 400) / 2 = 300.
    // The maximum keeps the left edge from falling before the usable area when the owner is small
    // or near the border.
    x = std::max(usable.x, ox + (ow - windowWidth) / 2);
    y = std::max(usable.y, oy + (oh - windowHeight) / 2);
  }
  SDL_SetWindowPosition(window_, x, y);
  Layout();
}

// Recomputes how the scene maps onto the window. It has to run after each change of the client or
// window size, since pointer conversion, FrameSurface and Present all rely on its result.
void TForm::Layout() {
  if (window_ == nullptr) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  viewport_ = FitScene(Width, Height, w, h);
  // When scene and window pixels coincide, the controls can draw straight into the window surface
  // and the extra copy is dropped.
  if (viewport_.IsIdentity()) {
    SDL_FreeSurface(scene_);
    scene_ = nullptr;
  } else if (scene_ == nullptr || scene_->w != Width || scene_->h != Height) {
    SDL_FreeSurface(scene_);
    scene_ = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGB888);
  }
}

// Sizing comes before AttachWindow, because a new window takes its measurements from Width and
// Height. A form that is already visible is just raised, and its show handler does not run again.
void TForm::Show() {
  if (visible_) {
    if (window_ != nullptr) SDL_RaiseWindow(window_);
    return;
  }
  ApplyAutoSize();
  AttachWindow();
  // Set before the show handler runs: Hide returns at once while this is false, so a Close from
  // inside the handler would otherwise go unnoticed.
  visible_ = true;
  if (OnShow) OnShow(this);
  if (!visible_) return;  // the show handler may have closed the form again
  RevealWindow();
  ApplyCursor(this);
  Update();
}

// The window is kept for the next showing. Dropping the capture stops a later button release from
// clicking a control on a hidden form.
void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  captured_ = nullptr;
  if (window_ != nullptr) {
    // visible_ is already false here, so the Update inside SetFullScreen returns without painting.
    // The form comes back windowed when it is shown again.
    if (FullScreen()) SetFullScreen(false);
    ConcealWindow();
  }
}

// The handler receives the action by reference, preset to caHide, and refuses by setting caNone.
// Terminate only sets a flag, so the form still exists when this returns.
void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

// SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit and includes the one for plain full screen,
// so the whole mask is compared; a test for non-zero would accept either mode.
bool TForm::FullScreen() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                   SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void TForm::SetFullScreen(bool fullScreen) {
  if (window_ == nullptr || fullScreen == FullScreen()) return;
  SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // The new window size decides the viewport and the frame surface, so the layout has to be
  // settled before painting.
  Layout();
  Update();
}

// The window surface is fetched anew each time, because SDL invalidates it when the window is
// resized. Callers should not hold on to the pointer.
SDL_Surface* TForm::FrameSurface() {
  if (window_ == nullptr) return nullptr;
  return scene_ != nullptr ? scene_ : SDL_GetWindowSurface(window_);
}

// Lays the ground colour if needed, lets the controls paint in order, then presents once, so a
// half-painted frame is not shown.
void TForm::Update() {
  if (!visible_ || window_ == nullptr) return;
  SDL_Surface* surface = FrameSurface();
  if (surface == nullptr) return;
  TCanvas canvas(surface, 0, 0, {0, 0, Width, Height});
  // A control that covers the whole client area paints every pixel itself
  // (the windows are double-buffered); only otherwise is the ground laid.
  const bool covered = std::any_of(Children().begin(), Children().end(), [&](const TControl* c) {
    return c->Left <= 0 && c->Top <= 0 && c->Left + c->Width >= Width &&
           c->Top + c->Height >= Height;
  });
  // InPaint reports this flag, which tells a paint cycle from drawing done through WindowCanvas.
  inPaint_ = true;
  if (!covered) canvas.FillRect({0, 0, Width, Height}, Color);
  PaintTo(canvas);
  inPaint_ = false;
  Present();
}

void TForm::Present() {
  if (window_ == nullptr) return;
  if (scene_ != nullptr) {
    // The scene enlarged into the window, sharp (nearest pixel), with black
    // bars where the window's shape differs from the scene's.
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (window == nullptr) return;
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    SDL_Rect to{viewport_.Left, viewport_.Top, viewport_.Width, viewport_.Height};
    SDL_BlitScaled(scene_, nullptr, window, &to);
  }
  ShowSurface();
}

// Gives a canvas whose origin is the control's corner and whose clip is the control's area. It
// borrows the frame surface and captures the form, so it should be used at once and not kept
// across a resize or beyond the form's life. An invisible form yields an empty canvas.
TCanvas TForm::WindowCanvas(const TControl& control) {
  if (!visible_ || window_ == nullptr) return {};
  SDL_Surface* surface = FrameSurface();
  if (surface == nullptr) return {};
  int x = 0, y = 0;
  control.ClientOrigin(x, y);
  TCanvas whole(surface, 0, 0, {0, 0, Width, Height});
  TCanvas canvas = whole.SubCanvas({x, y, x + control.Width, y + control.Height});
  // Set on the final canvas, because SubCanvas does not pass the hook on. Each drawing call then
  // reaches the screen by itself.
  canvas.OnChanged = [this] { Present(); };
  return canvas;
}

void TForm::WarpPointer(int x, int y) {
  if (!visible_ || window_ == nullptr) return;
  int wx = 0, wy = 0;
  viewport_.ToWindow(x, y, wx, wy);
  SDL_WarpMouseInWindow(window_, wx, wy);
}

// Descends from the form to the deepest control that handles the mouse, and returns null if none
// does; the form itself is not a candidate.
TControl* TForm::ControlAt(int x, int y) {
  // Children are searched top-most first: the last one added lies on top.
  TControl* found = nullptr;
  std::function<void(TControl*, int, int)> search = [&](TControl* parent, int px, int py) {
    for (auto it = parent->Children().rbegin(); it != parent->Children().rend(); ++it) {
      TControl* child = *it;
      if (!child->BoundsRect().Contains(px, py)) continue;
      // Recorded before going deeper, so a child that handles the mouse replaces its parent, and
      // the parent stands if no child does.
      if (child->HandlesMouse()) found = child;
      // Coordinates become relative to the child: the point 50, 40 in a control at Left 10, Top 20
      // is searched as 40, 20.
      search(child, px - child->Left, py - child->Top);
      // Stops at the first child that contains the point, even if it ignores the mouse, so it
      // shields the siblings beneath it.
      return;
    }
  };
  search(this, x, y);
  return found;
}

// Uses the control's cursor, or the form's when the control is null or has crDefault. An index
// with no loaded cursor falls back to the system pointer.
void TForm::ApplyCursor(const TControl* control) {
  int index = control != nullptr && control->Cursor != crDefault ? control->Cursor : Cursor;
  auto* cursor = static_cast<SDL_Cursor*>(Screen != nullptr ? Screen->Cursor(index) : nullptr);
  SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
}

void TForm::MoveTo(TPaintBox* box, int x, int y, TShiftState shift) {
  // Noted even when there is no box to tell, so that a press at this same spot is not taken for a
  // new position.
  lastMoveX_ = x;
  lastMoveY_ = y;
  if (box == nullptr || !box->OnMouseMove) return;
  int ox = 0, oy = 0;
  box->ClientOrigin(ox, oy);
  ApplyCursor(box);
  box->OnMouseMove(box, shift, x - ox, y - oy);
}

void TForm::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          // The window itself stays until the form is destroyed; the close handler may even
          // refuse.
          Close();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Also how a window manager's full-screen request arrives.
          Layout();
          Update();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Update();
          break;
        case SDL_WINDOWEVENT_ENTER:
          // SDL has one current cursor for all windows, so a form sets its own again when the
          // pointer comes in.
          ApplyCursor(this);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = event.key.keysym.sym;
      // Handled ahead of the key handler, which therefore does not see F11, nor Escape while in
      // full screen. Escape in a normal window does reach it.
      if (sym == SDLK_F11) {
        SetFullScreen(!FullScreen());
        break;
      }
      if (sym == SDLK_ESCAPE && FullScreen()) {
        SetFullScreen(false);
        break;
      }
      if (KeyPreview && OnKeyDown) {
        std::uint16_t key = VirtualKey(sym);
        if (key != 0) OnKeyDown(this, key, ModifierState(event.key.keysym.mod));
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      // Events queued before the form was hidden can still arrive, so the mouse cases test for
      // visibility.
      if (!visible_) break;
      int x = 0, y = 0;
      viewport_.ToScene(event.motion.x, event.motion.y, x, y);
      // A captured box keeps receiving moves when the pointer leaves it, so a drag continues; its
      // coordinates may then be negative or beyond its size.
      TControl* target = captured_ != nullptr ? captured_ : ControlAt(x, y);
      MoveTo(dynamic_cast<TPaintBox*>(target), x, y, ButtonState(event.motion.state));
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (!visible_) break;
      int x = 0, y = 0;
      viewport_.ToScene(event.button.x, event.button.y, x, y);
      auto* box = dynamic_cast<TPaintBox*>(ControlAt(x, y));
      if (box == nullptr) break;
      const TShiftState shift = ButtonState(SDL_GetMouseState(nullptr, nullptr));
      // A press where the pointer has not been seen moving (a tap on a touch
      // screen) is a move there first, so the press acts on what lies under it.
      if (x != lastMoveX_ || y != lastMoveY_) MoveTo(box, x, y, shift);
      // The move handler may have closed the form. Hide has then cleared the capture, and setting
      // it now would leave it behind.
      if (!visible_) break;
      // Set before the press handler, so that a Hide from inside that handler can still clear it.
      captured_ = box;
      if (box->OnMouseDown) {
        int ox = 0, oy = 0;
        box->ClientOrigin(ox, oy);
        box->OnMouseDown(box, MouseButton(event.button.button), shift, x - ox, y - oy);
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      auto* box = dynamic_cast<TPaintBox*>(captured_);
      // The capture lasts until the last button is up: with left and right held, releasing the
      // right one keeps it. The released button is masked out in case SDL still counts it as down.
      if ((SDL_GetMouseState(nullptr, nullptr) & ~SDL_BUTTON(event.button.button)) == 0) {
        captured_ = nullptr;
      }
      if (box == nullptr || !visible_ || event.button.button != SDL_BUTTON_LEFT) break;
      int x = 0, y = 0;
      viewport_.ToScene(event.button.x, event.button.y, x, y);
      int ox = 0, oy = 0;
      box->ClientOrigin(ox, oy);
      // A click needs the release inside the box where the press began; dragging out before
      // letting go cancels it.
      if (TRect{ox, oy, ox + box->Width, oy + box->Height}.Contains(x, y) && box->OnClick) {
        box->OnClick(box);
      }
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------

TCursorHandle LoadCursorFromResource(std::string_view name) {
  const TResourceEntry* entry = FindResourceEntry(name, "CURSOR");
  // SDL can make cursors only while the video system is up, so this is tested before decoding.
  if (entry == nullptr || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Surface* image = nullptr;
  try {
    image = DecodePng({entry->Begin, static_cast<std::size_t>(entry->End - entry->Begin)}, nullptr);
  } catch (const Exception&) {
    return nullptr;  // a broken cursor leaves the standard pointer
  }
  // The cursor does not depend on the surface once it is made, so the surface is freed straight
  // away. The caller owns the handle; one placed in TScreen's list is released by FreeCursors.
  SDL_Cursor* cursor = SDL_CreateColorCursor(image, entry->HotSpotX, entry->HotSpotY);
  SDL_FreeSurface(image);
  return cursor;
}

TCursorHandle TScreen::Cursor(int index) const {
  auto it = cursors_.find(index);
  return it == cursors_.end() ? nullptr : it->second;
}

// Has to run while the video system is still up.
void TScreen::FreeCursors() {
  for (auto& [index, cursor] : cursors_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
  cursors_.clear();
}

// ---------------------------------------------------------------------------

TApplication::TApplication() {
  Application = this;
  if (Screen == nullptr) Screen = new TScreen();
}

// The destroy handlers run while Application and Screen are still set, and windows and cursors are
// released before the video system they belong to is shut down.
TApplication::~TApplication() {
  DestroyForms();
  if (Screen != nullptr) {
    if (initialized_) Screen->FreeCursors();
    delete Screen;
    Screen = nullptr;
  }
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (initialized_) return;
  // Frames are composed in software; the plain shared-memory window surface
  // starts faster and needs far less memory than one backed by OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // In the browser build without threads, SDL would otherwise give the
  // page back inside every frame it presents (through Asyncify), which only
  // the phrase fibers are built for; the loop returns to the page anyway.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  const char* const noDisplay =
      "No display could be opened: Zentrovik needs a graphical desktop (X11 or Wayland) to run "
      "on.";
  TolerateVanishedWindows();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw Exception(std::string(noDisplay) + " (" + SDL_GetError() + ")");
  }
  // Without a display SDL falls back to drivers that draw nowhere; the game
  // would then run unseen. Those are only for an explicit choice (tests).
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if ((chosen == nullptr || *chosen == '\0') &&
      (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw Exception(noDisplay);
  }
  // The audio system announces each device it finds, from whichever thread
  // brings it up; nothing here wants to know, and each such event wakes the
  // loop for nothing.
  SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  initialized_ = true;
}

// The application owns the form from here on, and the first one added becomes the main form.
// CreateForm adds before it calls DoCreate, so MainForm is already set inside that form's create
// handler.
void TApplication::AddForm(TForm* form) {
  forms_.push_back(form);
  if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::DestroyForms() {
  // The destroy handlers run while every form still exists.
  std::vector<TForm*> forms;
  // Emptying the list first means that a repeated call finds nothing to destroy and that events
  // dispatched by a destroy handler reach no form.
  forms.swap(forms_);
  for (TForm* form : forms) {
    if (form->OnDestroy) form->OnDestroy(form);
  }
  // Last made, first deleted, so the main form outlives the others.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) delete *it;
  mainForm_ = nullptr;
}

void TApplication::RepaintShownForms() {
  for (TForm* form : forms_) {
    if (form->Visible() && !form->InPaint()) form->Update();
  }
}

// The list holds bare pointers and owns nothing: a timer has to be removed before it is deleted.
void TApplication::AddTimer(TTimer* timer) {
  timers_.push_back(timer);
}

void TApplication::RemoveTimer(TTimer* timer) {
  std::erase(timers_, timer);
}

// Returns -1 when no timer is enabled and 0 when one is overdue. At 1000, timers due at 1040 and
// 990 give 0. The comparison precedes the subtraction because the times are unsigned.
int TApplication::MillisecondsToNextTimer() const {
  const std::uint64_t now = SDL_GetTicks64();
  std::int64_t next = -1;
  for (const TTimer* timer : timers_) {
    if (!timer->Enabled()) continue;
    const std::int64_t left =
        timer->Due() > now ? static_cast<std::int64_t>(timer->Due() - now) : 0;
    if (next < 0 || left < next) next = left;
  }
  return static_cast<int>(next);
}

void TApplication::FireDueTimers() {
  const std::uint64_t now = SDL_GetTicks64();
  // Collected first, since a handler may add or remove timers and so change the list during the
  // loop.
  std::vector<TTimer*> due;
  for (TTimer* timer : timers_) {
    if (timer->Enabled() && timer->Due() <= now) due.push_back(timer);
  }
  for (TTimer* timer : due) {
    // An earlier handler may have stopped this timer.
    if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end() && timer->Enabled() &&
        timer->Due() <= now) {
      // The membership test above comes first, so a timer that was removed and perhaps deleted is
      // not touched. As now is fixed for the pass, one rescheduled to a later time waits for the
      // next.
      timer->Fire(now);
    }
  }
}

void TApplication::Dispatch(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    // A request to end the program (a signal, the session ending).
    if (mainForm_ != nullptr) mainForm_->Close();
    // Set whatever the close handler answered: a quit request cannot be refused.
    terminated_ = true;
    return;
  }
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    if (event.adevice.iscapture == 0) SoundDeviceRemoved(event.adevice.which);
    return;
  }
  Uint32 windowId = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      windowId = event.window.windowID;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      windowId = event.key.windowID;
      break;
    case SDL_MOUSEMOTION:
      windowId = event.motion.windowID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      windowId = event.button.windowID;
      break;
    default:
      return;
  }
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  // An event can outlast its window, in which case SDL no longer knows the number.
  if (window == nullptr) return;
  for (TForm* form : forms_) {
    if (form->Window() == window) {
      form->HandleEvent(event);
      // Leaves at once, because the handler may have changed the list being walked.
      return;
    }
  }
}

void TApplication::ProcessMessages() {
  SDL_Event event;
  while (!terminated_ && SDL_PollEvent(&event)) Dispatch(event);
  // Timers come after the waiting events, and not at all once an event has ended the program.
  if (!terminated_) FireDueTimers();
}

void TApplication::ShowException(const std::string& message) {
  // Written out before the box is tried, whatever becomes of it: SDL may
  // hand the box to zenity, which, with no display to open, fails without
  // SDL telling us, and the person who started the game would be left with
  // nothing.
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), message.c_str());
  std::fflush(stderr);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Title.c_str(), message.c_str(), nullptr);
}

}  // namespace platform
