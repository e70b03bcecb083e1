// ChooseColor: wells of the 48 basic and 16 custom colours, the current colour with its
// red, green and blue values, and "Farbe hinzufügen".
//
// The wells are child windows of the class "ColorWell": a click (or Space while focused)
// picks the colour, a double click picks it and ends the dialog with OK.
#include <cstdio>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"

namespace win::commdlg {

namespace {

const char kWellClass[] = "ColorWell";

// Windows 3.x's basic colours, row by row.
const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 232), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 128), RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

// The dialog works on its own copies of the colours. ChooseColor fills current and custom before
// Run, Handle changes them, and ChooseColor copies them back only after OK, so a cancelled dialog
// leaves the caller's record as it was.
class ColorDialog : public CommonDialog {
 public:
  explicit ColorDialog(CHOOSECOLOR* cc) : cc(cc) {}
  CHOOSECOLOR* cc;
  COLORREF current = 0;
  COLORREF custom[16] = {};
  // Index (0..15) of the custom well that the next COLOR_ADD overwrites. A click on a custom well
  // moves it there.
  int nextCustom = 0;
  bool updating = false;

 protected:
  void Init(HWND dlg) override;
  BOOL Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LPOFNHOOKPROC Hook() const override { return (cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr; }
  LPARAM Record() const override { return reinterpret_cast<LPARAM>(cc); }
};

// A well keeps its colour in window bytes 0..3.
COLORREF WellColor(HWND well) { return static_cast<COLORREF>(GetWindowLong(well, 0)); }
// Accepts a null well, as GetDlgItem gives when a caller's template leaves one out.
void SetWellColor(HWND well, COLORREF c) {
  if (!well) return;
  SetWindowLong(well, 0, static_cast<LONG>(c));
  InvalidateRect(well, nullptr, FALSE);
}

// A well only reports to its parent: the control id goes in wParam, the handle and the
// notification code in lParam, which is where ColorDialog::Handle looks for them.
LRESULT CALLBACK WellProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH b = CreateSolidBrush(WellColor(hwnd));
      FillRect(dc, &rc, b);
      DeleteObject(b);
      FrameRect(dc, &rc, GetSysColorBrush(GetFocus() == hwnd ? COLOR_HIGHLIGHT : COLOR_WINDOWFRAME));
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Without this the dialog's keyboard handling would keep the Space that WM_CHAR waits for.
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case WM_SETFOCUS:
    // The frame colour shows the focus, so both changes need a repaint.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SendMessage(GetParent(hwnd), WM_COMMAND, GetDlgCtrlID(hwnd), MAKELPARAM(HandleToWord(hwnd), BN_CLICKED));
      return 0;
    case WM_LBUTTONDBLCLK:
      SendMessage(GetParent(hwnd), WM_COMMAND, GetDlgCtrlID(hwnd), MAKELPARAM(HandleToWord(hwnd), BN_DOUBLECLICKED));
      return 0;
    case WM_CHAR:
      if (wParam == ' ')
        SendMessage(GetParent(hwnd), WM_COMMAND, GetDlgCtrlID(hwnd), MAKELPARAM(HandleToWord(hwnd), BN_CLICKED));
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterWell() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  // Without CS_DBLCLKS the wells would never get WM_LBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WellProc;
  // Room for the one COLORREF that WellColor reads at offset 0.
  wc.cbWndExtra = 4;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWellClass;
  win::detail::RegisterSystemClass(wc);
}

HGLOBAL StandardTemplate() {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 2, 0, 226, 186, OwnText(IDS_COLOR_CAPTION));
  t.Item(4, 4, 140, 9, 0xFFFF, SS_LEFT, kStatic, OwnText(IDS_COLOR_BASIC));
  // Eight wells to a row, 18 units apart across and 14 down: i = 13 is column 5 of row 1, at x = 6
  // + 90 = 96 and y = 14 + 14 = 28. Only the first has WS_GROUP, so the arrow keys move through
  // all 48 as one group. The id offset i is also the index into kBasic.
  for (int i = 0; i < 48; ++i)
    t.Item(6 + (i % 8) * 18, 14 + (i / 8) * 14, 14, 11, COLOR_BOX1 + i, (i == 0 ? WS_GROUP : 0) | WS_TABSTOP,
           kWellClass, "");
  t.Item(4, 102, 140, 9, 0xFFFF, SS_LEFT, kStatic, OwnText(IDS_COLOR_CUSTOM));
  for (int i = 0; i < 16; ++i)
    t.Item(6 + (i % 8) * 18, 112 + (i / 8) * 14, 14, 11, COLOR_CUSTOM1 + i, (i == 0 ? WS_GROUP : 0) | WS_TABSTOP,
           kWellClass, "");
  // Has the wells' class but only displays: its id has no case in Handle, so a click on it changes
  // no colour.
  t.Item(152, 14, 68, 40, COLOR_CURRENT, 0, kWellClass, "");
  t.Item(152, 60, 28, 9, 0xFFFF, SS_RIGHT, kStatic, OwnText(IDS_COLOR_RED));
  t.Item(184, 58, 28, 12, COLOR_RED, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(152, 76, 28, 9, 0xFFFF, SS_RIGHT, kStatic, OwnText(IDS_COLOR_GREEN));
  t.Item(184, 74, 28, 12, COLOR_GREEN, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(152, 92, 28, 9, 0xFFFF, SS_RIGHT, kStatic, OwnText(IDS_COLOR_BLUE));
  t.Item(184, 90, 28, 12, COLOR_BLUE, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
  t.Item(152, 112, 68, 14, COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_COLOR_ADD));
  t.Item(4, 166, 44, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_OK));
  t.Item(52, 166, 44, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_CANCEL));
  // Part of every standard template; Init hides it unless CC_SHOWHELP is set.
  t.Item(100, 166, 44, 14, psh15, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_HELP));
  return t.Handle();
}

void ShowCurrent(HWND dlg, ColorDialog* s) {
  // Writing a field raises EN_CHANGE, which must not reach TakeTyped halfway. Going from (0,0,0)
  // to (255,128,0), the write of red would otherwise read back (255,0,0) into current, and green
  // would then be written as 0.
  s->updating = true;
  SetWellColor(GetDlgItem(dlg, COLOR_CURRENT), s->current);
  SetDlgItemInt(dlg, COLOR_RED, GetRValue(s->current), FALSE);
  SetDlgItemInt(dlg, COLOR_GREEN, GetGValue(s->current), FALSE);
  SetDlgItemInt(dlg, COLOR_BLUE, GetBValue(s->current), FALSE);
  s->updating = false;
}

// A value typed into one of the fields: 0..255, anything else leaves the colour.
void TakeTyped(HWND dlg, ColorDialog* s) {
  BOOL ok[3];
  UINT v[3] = {GetDlgItemInt(dlg, COLOR_RED, &ok[0], FALSE), GetDlgItemInt(dlg, COLOR_GREEN, &ok[1], FALSE),
               GetDlgItemInt(dlg, COLOR_BLUE, &ok[2], FALSE)};
  // All three fields must be valid, so an emptied field blocks the others too. Typing 300 passes
  // through 3 and 30 and leaves the component at 30. The fields are not rewritten, so the typing
  // is not disturbed.
  for (int i = 0; i < 3; ++i)
    if (!ok[i] || v[i] > 255) return;
  s->current = RGB(v[0], v[1], v[2]);
  SetWellColor(GetDlgItem(dlg, COLOR_CURRENT), s->current);
}

void ColorDialog::Init(HWND dlg) {
  for (int i = 0; i < 48; ++i) SetWellColor(GetDlgItem(dlg, COLOR_BOX1 + i), kBasic[i]);
  for (int i = 0; i < 16; ++i) SetWellColor(GetDlgItem(dlg, COLOR_CUSTOM1 + i), custom[i]);
  if (!(cc->Flags & CC_SHOWHELP))
    if (HWND h = GetDlgItem(dlg, psh15)) ShowWindow(h, SW_HIDE);
  ShowCurrent(dlg, this);
}

BOOL ColorDialog::Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  UINT code = HIWORD(lParam);
  if ((id >= COLOR_BOX1 && id < COLOR_BOX1 + 48) || (id >= COLOR_CUSTOM1 && id < COLOR_CUSTOM1 + 16)) {
    current = WellColor(GetDlgItem(dlg, id));
    // Tells custom from basic wells by the lower bound alone, which relies on the basic ids lying
    // below COLOR_CUSTOM1.
    if (id >= COLOR_CUSTOM1) nextCustom = id - COLOR_CUSTOM1;
    ShowCurrent(dlg, this);
    // Sent after current is set, so that OK returns the well just double-clicked.
    if (code == BN_DOUBLECLICKED) SendMessage(dlg, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  switch (id) {
    case COLOR_RED:
    case COLOR_GREEN:
    case COLOR_BLUE:
      if (code == EN_CHANGE && !updating) TakeTyped(dlg, this);
      return TRUE;
    case COLOR_ADD:
      custom[nextCustom] = current;
      SetWellColor(GetDlgItem(dlg, COLOR_CUSTOM1 + nextCustom), current);
      // Repeated adding fills the wells in turn and starts again at the first after the sixteenth.
      nextCustom = (nextCustom + 1) % 16;
      return TRUE;
    case IDOK:
      EndDialog(dlg, IDOK);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

}  // namespace win::commdlg

using namespace win::commdlg;

BOOL ChooseColor(CHOOSECOLOR* cc) {
  // Cleared first, so that an error left by an earlier call is not taken for this one's.
  LastError() = 0;
  if (!cc) return FALSE;
  if (cc->lStructSize != sizeof(CHOOSECOLOR)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    LastError() = CDERR_NOHOOK;
    return FALSE;
  }
  // The class has to exist before the dialog is created, since the template's wells are windows of
  // it.
  RegisterWell();
  ColorDialog s(cc);
  s.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
  // The array is optional; without it the sixteen custom wells start black.
  if (cc->lpCustColors)
    for (int i = 0; i < 16; ++i) s.custom[i] = cc->lpCustColors[i];
  // The same field holds either a module or a template handle, depending on the flags, so it is
  // passed to ChooseTemplate in both forms.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(cc->hInstance);
  TemplateChoice tmpl;
  if (!ChooseTemplate(cc->Flags & CC_ENABLETEMPLATEHANDLE, reinterpret_cast<HGLOBAL>(cc->hInstance),
                      cc->Flags & CC_ENABLETEMPLATE, module, cc->lpTemplateName, StandardTemplate, &tmpl))
    return FALSE;
  // Any result but IDOK leaves before the copying below, so colours added in a cancelled dialog
  // are dropped.
  if (s.Run(module, cc->hwndOwner, tmpl) != IDOK) return FALSE;
  cc->rgbResult = s.current;
  if (cc->lpCustColors)
    for (int i = 0; i < 16; ++i) cc->lpCustColors[i] = s.custom[i];
  return TRUE;
}
