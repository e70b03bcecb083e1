// Shared pieces of the dialog manager and the standard controls: the parsed dialog
// template, per-window state kept beside the window table, notifications, the
// colours and fonts controls paint with, and the 3-D drawing they share.
//
// Control state lives in a map keyed by the window handle, made at WM_NCCREATE and
// freed at WM_NCDESTROY; a control procedure looks its state up again after any call
// that may re-enter it (a notification can destroy the control).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_dialog.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_user.h"

namespace win::dlg {

// ---- Templates ----
struct ItemTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD style = 0;
  std::string className;  // "BUTTON", ... for the predefined bytes
  std::string text;
  bool textIsId = false;
  WORD textId = 0;
};
struct DialogTemplate {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menuName;
  WORD menuId = 0;
  bool hasMenu = false;
  std::string className;
  std::string caption;
  int pointSize = 0;
  std::string faceName;
  std::vector<ItemTemplate> items;
};
// False when the bytes end before the template does.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out);

// ---- Dialog records ----
struct DialogInfo {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  bool ownsFont = false;
  int baseX = 0, baseY = 0;  // dialog base units of the dialog's font
  HWND focusSaved = nullptr;
  WORD defId = IDOK;
  bool ended = false;
  int result = 0;
  bool modal = false;
  bool messageBox = false;  // colours asked for as CTLCOLOR_MSGBOX
  HWND disabledOwner = nullptr;  // re-enabled when the modal dialog ends
  std::string resourceName;  // template name, for automation
};
DialogInfo* GetDialogInfo(HWND hwnd);
void ForgetDialog(HWND hwnd);

// Creates a dialog from a parsed template (coordinates in dialog units, or pixels).
HWND CreateFromTemplate(HINSTANCE hInstance, const DialogTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param, const std::string& name, bool pixels);
// Runs the modal loop of a created dialog with the message-filter code; answers the
// EndDialog result (-1 when the dialog went away without one). `scripted`: offer the
// dialog to the automation script registered for it and record it.
int RunModal(HWND dlg, HWND owner, int filter, bool scripted);
// Disables every enabled top-level window but `except` (a system- or task-modal box or
// dialog), and enables them again.
void DisableTask(std::vector<HWND>* disabled, HWND except);
void EnableAgain(std::vector<HWND>* disabled);
// Focus to a control as dialog navigation does (edit text selected, default button).
void DialogSetFocus(HWND dlg, HWND ctl);
// A click on a button as the mouse makes it: the auto styles change state, BN_CLICKED.
void ButtonClick(HWND button);
// Whether the button procedure serves the window: a BUTTON, or a class built on it.
bool IsButtonWindow(HWND hwnd);

// Base units of a font (average character width, height); the system font's for NULL.
void FontBaseUnits(HFONT font, int* cx, int* cy);

// ---- Controls ----
void RegisterStandardClasses();
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The combo box a COMBOLBOX list belongs to.
HWND ComboOfList(HWND list);
// Whether a window is a list box, combo box or edit control: also one of a class built
// on the standard one (a superclass under a name of its own), as the real class says.
bool IsListBoxWindow(HWND hwnd);
bool IsComboBoxWindow(HWND hwnd);
bool IsEditWindow(HWND hwnd);
// WM_COMMAND(id, MAKELONG(hwnd, code)) to the parent.
void NotifyParent(HWND hwnd, int code);
// The brush the parent answers to WM_CTLCOLOR (also sets the DC's colours).
HBRUSH ControlColor(HWND hwnd, HDC hdc, int kind);
// The font a control draws with: what WM_SETFONT gave it, or the system font.
HFONT ControlFont(HFONT font);
bool ClassIs(HWND hwnd, const char* name);
// Mnemonic character of a text ("&Open" -> 'o'), 0 when none.
char Mnemonic(const std::string& text);

// A window DC for painting outside WM_PAINT; empty when GDI has no screen.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {}
  ~WindowDc() {
    if (hdc_) ReleaseDC(hwnd_, hdc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return hdc_; }

 private:
  HWND hwnd_;
  HDC hdc_;
};
// BeginPaint/EndPaint; validates the window when GDI has no screen.
class PaintScope {
 public:
  explicit PaintScope(HWND hwnd);
  ~PaintScope();
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC get() const { return hdc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_ = {};
  HDC hdc_ = nullptr;
};

// A memory DC with the font selected, for measuring text.
class MeasureDc {
 public:
  explicit MeasureDc(HFONT font);
  ~MeasureDc();
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC get() const { return hdc_; }
  int Width(const char* text, int count) const;

 private:
  HDC hdc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// ---- Drawing in the Windows 3.x look ----
void FillSolid(HDC hdc, const RECT& r, COLORREF color);
// Raised 3-D face (push button, scroll arrows, thumb); sunken when pressed.
void DrawButtonFace(HDC hdc, const RECT& r, bool pressed, bool thickBorder);
void DrawArrow(HDC hdc, const RECT& r, int direction, bool enabled);  // 0 up 1 down 2 left 3 right
void DrawFrameRect(HDC hdc, const RECT& r, COLORREF color);

// Draws a control's WS_BORDER frame and scroll bars (its WM_NCPAINT).
void PaintControlFrame(HWND hwnd);

// ---- Window scroll bars (non-client) ----
// Draws the WS_HSCROLL/WS_VSCROLL bars of a window on its window DC.
void DrawWindowScrollBars(HWND hwnd, HDC windowDc);
// Tracks a press on a window scroll bar (hit HTHSCROLL/HTVSCROLL at a screen point);
// the tracking loop runs the message-filter hook with MSGF_SCROLLBAR.
void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen);

// ---- Caret ----
// Hides the caret while a control repaints the window that owns it.
void CaretPaintBegin(HWND hwnd);
void CaretPaintEnd(HWND hwnd);
// Forgets the caret of a window being destroyed.
void CaretWindowDestroyed(HWND hwnd);

// ---- Automation: what the dialog manager records ----
void RecordDialogOpened(HWND dialog, const std::string& name);
void RecordDialogClosed(HWND dialog, int result);

}  // namespace win::dlg
