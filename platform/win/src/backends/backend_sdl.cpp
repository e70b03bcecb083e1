// The SDL2 backend (ORVEK_BACKEND=sdl): the virtual screen in a desktop window, and the
// window's keyboard, text and mouse events as the layer's raw input.
//
// Keys: the key's virtual key comes from the layout's key code for letters and digits
// and from the physical position otherwise; the character it types comes from SDL's
// text input (so dead keys, compose and AltGr work as the desktop's layout says) and is
// attached to the key that produced it, or queued as a character alone when no key
// came with it. AltGr reaches the program as Ctrl+Alt, as on Windows.
// Mouse: moves, buttons and the wheel (at the point where it turned, not where the mouse
// is by the time the program reads it); while a button is held the mouse is captured so
// drags leave the window. Double clicks are the layer's own (time and distance).
// Screen: the window's client area is the virtual screen at 1:1, or enlarged by an
// integer scale (ORVEK_SCALE, else WIN.INI [Desktop] Scale; 1 to 4) with every screen
// pixel drawn as a square of window pixels, never smoothed. When the user resizes or
// maximises the window the screen takes its new size (WinSetScreenSize) and the windows
// follow; the screen starts at ORVEK_SCREEN, else the size the window had when it last
// closed (WIN.INI [Desktop] Screen), else 1024 x 768 within the display. Before the
// program waits, and at most every 15 ms while it is busy, the rectangles that drawing
// touched since the last present (the screen's damage) are copied into the window's
// surface and those alone are shown (on X11 the surface is shared memory the server
// copies from, never a texture drawn anew whole); the cursor follows the layer's current
// cursor shape, and the window's title the caption of the program's main window.
// Close: the window manager's close button (or a quit request) sends the main window
// WM_CLOSE, so the program asks what it asks before it ends; while a modal window holds
// the main window, that window is closed instead, as its own close box would.
// Tests that drive the window with X input wait for its idle answer (sdl_idle_probe.h),
// given as the program is about to wait, after the screen is shown.
// Clipboard: CF_TEXT goes both ways between the layer and the desktop clipboard, as
// UTF-8 on the desktop's side; text a copy only promised is rendered before the program
// waits, so that other programs can paste it. A bitmap copied without text is offered as
// image/png on X11 (x11_image_clipboard.h); without X11 it stays on the program's clipboard.
#ifdef ORVEK_HAVE_SDL2

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/src/backends/screen_present.h"
#include "platform/win/src/backends/sdl_idle_probe.h"
#include "platform/win/src/backends/x11_image_clipboard.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_cp1252.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace win::detail {

namespace {

UINT VkOf(const SDL_Keysym& k) {
  SDL_Keycode code = k.sym;
  if (code >= 'a' && code <= 'z') return static_cast<UINT>(code - 'a' + 'A');
  if (code >= '0' && code <= '9') return static_cast<UINT>(code);
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    default: break;
  }
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12)
    return VK_F1 + (k.scancode - SDL_SCANCODE_F1);
  if (k.scancode >= SDL_SCANCODE_KP_1 && k.scancode <= SDL_SCANCODE_KP_9)
    return VK_NUMPAD1 + (k.scancode - SDL_SCANCODE_KP_1);
  // Letters of layouts beyond ASCII (ä, é, ...) arrive by their position.
  if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
    return static_cast<UINT>('A' + (k.scancode - SDL_SCANCODE_A));
  return 0;
}

SDL_SystemCursor CursorShape(HCURSOR cursor) {
  CursorObject o;
  if (!cursor || !GetCursorObject(cursor, &o) || o.hInstance) return SDL_SYSTEM_CURSOR_ARROW;
  switch (o.id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32640: case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

// What the desktop clipboard held at the last exchange.
std::string g_lastClipboard;

bool TakeDesktopText(std::string* text) {
  if (!SDL_HasClipboardText()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return false;
  std::string now = utf8;
  SDL_free(utf8);
  if (now == g_lastClipboard) return false;
  g_lastClipboard = now;
  *text = cp1252::FromUtf8(now);
  return true;
}

void PublishDesktopText(const std::string& text) {
  g_lastClipboard = cp1252::ToUtf8(text);
  SDL_SetClipboardText(g_lastClipboard.c_str());
}

// A static of its own, so that its thread is stopped and joined as the program ends.
X11ImageClipboard& PictureClipboard() {
  static X11ImageClipboard clipboard;
  return clipboard;
}

void PublishDesktopPicture(const std::string& png) {
  // The text SDL finds while the picture is offered is none: the next text is news.
  g_lastClipboard.clear();
  PictureClipboard().Offer(png);
}

const DesktopClipboard kBridge{TakeDesktopText, PublishDesktopText, nullptr};
const DesktopClipboard kBridgeWithPictures{TakeDesktopText, PublishDesktopText, PublishDesktopPicture};

class SdlBackend : public Backend {
 public:
  SdlBackend() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "orvek: the SDL screen cannot start (%s)\n", SDL_GetError());
      return;
    }
    scale_ = ScaleFactor();
    // The click that activates the window is the user's, and WM_MOUSEACTIVATE decides
    // what it does. SDL would drop a click that it reads within 10 ms of reading the
    // focus change, which is any click made while the program was busy as the window
    // got the focus (at start, or under load).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // X11's own surface (shared memory) shows a rectangle for its size; the texture SDL
    // would put in its place is uploaded and drawn whole for any change.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int w = 0, h = 0;
    StartingScreen(&w, &h);
    window_ = SDL_CreateWindow("Orvek", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w * scale_, h * scale_,
                               SDL_WINDOW_RESIZABLE);
    if (!window_ || !SDL_GetWindowSurface(window_)) {
      std::fprintf(stderr, "orvek: the SDL screen cannot start (%s)\n", SDL_GetError());
      return;
    }
    // The window manager may have given another size than asked for.
    FollowWindowSize();
    SDL_StartTextInput();
    idle_.Start(window_);
    lastCursor_ = SDL_NUM_SYSTEM_CURSORS;
    SetDesktopClipboard(PictureClipboard().Start(window_) ? &kBridgeWithPictures : &kBridge);
    ok_ = true;
  }
  ~SdlBackend() override {
    SetDesktopClipboard(nullptr);
    PictureClipboard().Stop();
    if (cursor_) SDL_FreeCursor(cursor_);
    if (window_) SDL_DestroyWindow(window_);
    if (ok_) SDL_Quit();
  }

  const char* Name() const override { return "sdl"; }

  void PollInput() override {
    if (!ok_) return;
    FinishDesktopExport();
    Present(false);
    Pump();
  }

  bool WaitForInput(DWORD timeoutMs, bool forever) override {
    if (!ok_) return false;
    FinishDesktopExport();
    Present(true);
    idle_.AnswerIfAsked();
    if (forever) SDL_WaitEvent(nullptr);
    else SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
    Pump();
    return true;
  }

 private:
  static int ScaleFactor() {
    int scale = 0;
    if (const char* v = std::getenv("ORVEK_SCALE"); v && *v) scale = std::atoi(v);
    if (scale <= 0) scale = GetProfileInt("Desktop", "Scale", 1);
    return std::clamp(scale, 1, 4);
  }

  // The screen to start with, in screen pixels.
  void StartingScreen(int* w, int* h) const {
    *w = GetSystemMetrics(SM_CXSCREEN), *h = GetSystemMetrics(SM_CYSCREEN);
    if (std::getenv("ORVEK_SCREEN")) return;  // the layer took it already
    char kept[32] = {};
    GetProfileString("Desktop", "Screen", "", kept, sizeof kept);
    int kw = 0, kh = 0;
    if (std::sscanf(kept, "%dx%d", &kw, &kh) == 2 && kw >= 320 && kh >= 200) *w = kw, *h = kh;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      *w = std::min(*w, usable.w / scale_);
      *h = std::min(*h, usable.h / scale_);
    }
    *w = std::max(*w, 320), *h = std::max(*h, 200);
  }

  // The window's client area is the screen: a new window size is a new screen size.
  void FollowWindowSize() {
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    int w = std::max(pw / scale_, 320), h = std::max(ph / scale_, 200);
    exposed_ = resized_ = true;
    if (w == GetSystemMetrics(SM_CXSCREEN) && h == GetSystemMetrics(SM_CYSCREEN)) return;
    WinSetScreenSize(w, h);
    // Kept at once: the program may end in any way, and the next start opens at this size.
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", w, h);
    WriteProfileString("Desktop", "Screen", size);
  }

  // The program's main window: the first visible top-level window that no other owns.
  static HWND MainWindow() {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowVisible(h) && !GetWindow(h, GW_OWNER) && (GetWindowLong(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        return h;
    return nullptr;
  }

  void FollowCaption() {
    char caption[256] = {};
    if (HWND main = MainWindow()) GetWindowText(main, caption, sizeof caption);
    if (!caption[0]) std::strcpy(caption, "Orvek");
    if (title_ == caption) return;
    title_ = caption;
    SDL_SetWindowTitle(window_, cp1252::ToUtf8(title_).c_str());
  }

  void Present(bool force) {
    Uint32 now = SDL_GetTicks();
    if (!force && now - lastPresent_ < 15) return;
    lastPresent_ = now;
    // The same surface until the window's size changes; a new one holds nothing yet.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    bool whole = surface != surface_ || resized_;
    surface_ = surface;
    resized_ = false;
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    Frame frame{static_cast<uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h, scale_};
    if (!direct) {
      // Another pixel format: the frame is kept here and converted rectangle by rectangle.
      staging_.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
      frame.pixels = reinterpret_cast<uint8_t*>(staging_.data());
      frame.stride = surface->w * 4;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    PresentDamage(frame, whole, &shown_);
    rects_.clear();
    for (const RECT& r : shown_) {
      SDL_Rect to{r.left, r.top, r.right - r.left, r.bottom - r.top};
      if (!direct)
        SDL_ConvertPixels(to.w, to.h, SDL_PIXELFORMAT_RGB888, frame.pixels + static_cast<size_t>(to.y) * frame.stride + to.x * 4,
                          frame.stride, surface->format->format,
                          static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(to.y) * surface->pitch +
                              to.x * surface->format->BytesPerPixel,
                          surface->pitch);
      rects_.push_back(to);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // An exposed window lost what it showed; the surface still holds all of it.
    if (exposed_ || whole) SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    exposed_ = false;
    FollowCaption();
    SDL_SystemCursor shape = CursorShape(GetCursor());
    if (shape != lastCursor_) {
      if (cursor_) SDL_FreeCursor(cursor_);
      cursor_ = SDL_CreateSystemCursor(shape);
      if (cursor_) SDL_SetCursor(cursor_);
      lastCursor_ = shape;
    }
  }

  void Key(UINT vk, bool down, bool repeat) {
    InputEvent e{};
    e.kind = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    e.vk = vk;
    e.repeat = repeat;
    QueueInput(e);
  }

  void FlushKey() {
    if (!pending_) return;
    QueueInput(pendingKey_);
    pending_ = false;
  }

  void Pump() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT: {
          FlushKey();
          HWND main = MainWindow();
          if (main && IsWindowEnabled(main)) PostMessage(main, WM_CLOSE, 0, 0);
          else if (HWND modal = GetActiveWindow(); modal && modal != main)
            PostMessage(modal, WM_SYSCOMMAND, SC_CLOSE, 0);
          break;
        }
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            exposed_ = true;
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FollowWindowSize();
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Modifiers released outside the window would stay down.
            FlushKey();
            for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
              if (GetAsyncKeyState(static_cast<int>(vk)) < 0) Key(vk, false, false);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          FlushKey();
          UINT vk = VkOf(ev.key.keysym);
          if (!vk) break;
          bool down = ev.type == SDL_KEYDOWN;
          // AltGr is Ctrl+Alt to the program.
          if (ev.key.keysym.scancode == SDL_SCANCODE_RALT) {
            if (down && !ev.key.repeat) Key(VK_CONTROL, true, false);
            if (!down) {
              Key(VK_MENU, false, false);
              Key(VK_CONTROL, false, false);
              break;
            }
          }
          if (!down) {
            Key(vk, false, false);
            break;
          }
          pendingKey_ = InputEvent{};
          pendingKey_.kind = InputEvent::kKeyDown;
          pendingKey_.vk = vk;
          pendingKey_.repeat = ev.key.repeat != 0;
          // Keys that can type wait for their text; the others go now.
          bool typing = (ev.key.keysym.sym >= 0x20 && ev.key.keysym.sym < 0x7F) ||
                        (ev.key.keysym.sym & SDLK_SCANCODE_MASK) == 0;
          bool control = vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE ||
                         vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU;
          if (typing && !control && !(SDL_GetModState() & (KMOD_CTRL | KMOD_LALT))) {
            pendingKey_.layoutChar = true;  // no text after it: a dead key
          }
          pending_ = true;
          break;
        }
        case SDL_TEXTINPUT: {
          std::string text = cp1252::FromUtf8(ev.text.text);
          size_t i = 0;
          if (pending_ && !text.empty()) {
            pendingKey_.ch = static_cast<BYTE>(text[0]);
            pendingKey_.layoutChar = true;
            i = 1;
          }
          FlushKey();
          for (; i < text.size(); ++i) {
            InputEvent e{};
            e.kind = InputEvent::kChar;
            e.ch = static_cast<BYTE>(text[i]);
            QueueInput(e);
          }
          break;
        }
        case SDL_MOUSEMOTION: {
          FlushKey();
          InputEvent e{};
          e.kind = InputEvent::kMouseMove;
          e.x = ev.motion.x / scale_, e.y = ev.motion.y / scale_;
          QueueInput(e);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          FlushKey();
          int button = ev.button.button == SDL_BUTTON_LEFT    ? 0
                       : ev.button.button == SDL_BUTTON_RIGHT ? 1
                       : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
          if (button < 0) break;
          bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          buttons_ += down ? 1 : -1;
          if (buttons_ < 0) buttons_ = 0;
          SDL_CaptureMouse(buttons_ > 0 ? SDL_TRUE : SDL_FALSE);
          InputEvent e{};
          e.kind = down ? InputEvent::kButtonDown : InputEvent::kButtonUp;
          e.button = button;
          e.x = ev.button.x / scale_, e.y = ev.button.y / scale_;
          QueueInput(e, false);
          break;
        }
        case SDL_MOUSEWHEEL: {
          FlushKey();
          int x, y;
#if SDL_VERSION_ATLEAST(2, 26, 0)
          x = ev.wheel.mouseX, y = ev.wheel.mouseY;
#else
          SDL_GetMouseState(&x, &y);
#endif
          InputEvent e{};
          e.kind = InputEvent::kWheel;
          e.x = x / scale_;
          e.y = y / scale_;
          e.wheel = ev.wheel.y * 120;
          QueueInput(e);
          break;
        }
        case SDL_SYSWMEVENT:
          idle_.Take(ev.syswm.msg);
          break;
      }
    }
    FlushKey();
  }

  bool ok_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's surface as last presented into
  SDL_Cursor* cursor_ = nullptr;
  SDL_SystemCursor lastCursor_ = SDL_SYSTEM_CURSOR_ARROW;
  std::vector<uint32_t> staging_;  // the frame, for a surface of another pixel format
  std::vector<RECT> shown_;
  std::vector<SDL_Rect> rects_;
  Uint32 lastPresent_ = 0;
  bool exposed_ = true;
  bool resized_ = true;  // the window's surface is new: all of the screen goes into it
  bool pending_ = false;
  InputEvent pendingKey_{};
  int buttons_ = 0;
  int scale_ = 1;
  std::string title_;
  SdlIdleProbe idle_;
};

[[maybe_unused]] const bool kRegistered = [] {
  RegisterBackend("sdl", [] { return std::unique_ptr<Backend>(new SdlBackend); });
  return true;
}();

}  // namespace

}  // namespace win::detail

#endif  // ORVEK_HAVE_SDL2

#include <cstdlib>
#include <cstring>

#include "platform/win/win_menu.h"

BOOL WinChooseInteractiveBackend() {
  const char* wanted = std::getenv("ORVEK_BACKEND");
  if (wanted && *wanted) return std::strcmp(wanted, "sdl") == 0;
#ifdef ORVEK_HAVE_SDL2
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wl && *wl)) {
    setenv("ORVEK_BACKEND", "sdl", 0);
    return TRUE;
  }
#endif
  return FALSE;
}
