// ChooseFont: face, style and size fields (each a list with a field to type in),
// strikeout, underline and colour, and a sample drawn in the chosen font.
//
// Faces come from EnumFonts on the screen and, with CF_PRINTERFONTS, on the caller's
// printer DC. Sizes are points; the LOGFONT gets lfHeight = -MulDiv(points, LOGPIXELSY,
// 72) of the caller's DC (the screen when there is none).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_resource.h"

namespace win::commdlg {

namespace {

const char kSampleClass[] = "FontSample";
// Style names in the order of the style list: regular, italic, bold, bold italic.
const char* StyleName(int i) { return OwnText(IDS_FONT_STYLE0 + i); }
// In points. These are only the sizes offered; others can be typed in the field.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The colour list: black, maroon, green, olive, navy, purple, teal, gray, silver, red,
// lime, yellow, blue, fuchsia, aqua, white; named by IDS_FONT_COLOR0 + index.
const COLORREF kColors[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),
    RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128),   RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),     RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255),   RGB(255, 255, 255)};

// A face is taken to be the printer's alone until the screen pass of CollectFace clears the flag.
struct Face {
  BYTE charSet = ANSI_CHARSET;
  BYTE pitchAndFamily = 0;
  bool printerOnly = true;
};

// ChooseFont fills `faces` before Run; being a map, it holds a face found on both screen and
// printer once. The record is the caller's and must outlive the dialog.
class FontDialog : public CommonDialog {
 public:
  explicit FontDialog(CHOOSEFONT* cf) : cf(cf) {}
  CHOOSEFONT* cf;
  std::map<std::string, Face> faces;

 protected:
  void Init(HWND dlg) override;
  BOOL Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LPOFNHOOKPROC Hook() const override { return (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr; }
  LPARAM Record() const override { return reinterpret_cast<LPARAM>(cf); }
};

// `data` points to the dialog and a flag that is true for the screen pass. A later pass replaces
// the character set and pitch of a known face but doesn't set printerOnly again. Returning 1 keeps
// the enumeration going.
int CALLBACK CollectFace(const LOGFONT* lf, const TEXTMETRIC*, int, LPARAM data) {
  auto* p = reinterpret_cast<std::pair<FontDialog*, bool>*>(data);
  Face& f = p->first->faces[lf->lfFaceName];
  f.charSet = lf->lfCharSet;
  f.pitchAndFamily = lf->lfPitchAndFamily;
  if (p->second) f.printerOnly = false;
  return 1;
}

// The fallback of 96 applies only to the screen; a caller's DC is taken at its word.
int LogPixelsY(HDC dc) {
  if (dc) return GetDeviceCaps(dc, LOGPIXELSY);
  HDC screen = GetDC(nullptr);
  int v = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return v > 0 ? v : 96;
}

// Trailing spaces are cut, as the text is compared exactly with face and style names.
std::string ComboText(HWND dlg, int id) {
  char buf[LF_FACESIZE + 8] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  std::string s = buf;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the fields say now, over the caller's LOGFONT for fields left empty.
LOGFONT Current(HWND dlg, FontDialog* s, int* points, bool* sizeOk) {
  // Serves both the sample, while the user is still typing, and Accept. An empty size gives 0
  // points with *sizeOk true, so whether a size may be missing is left to the caller.
  LOGFONT lf = s->cf->lpLogFont ? *s->cf->lpLogFont : LOGFONT{};
  std::string face = ComboText(dlg, cmb1);
  if (!face.empty()) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // At most LF_FACESIZE - 1 characters are copied into a zeroed field, so a long name is cut and
    // still terminated.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    // A typed face that isn't listed keeps the character set and pitch of the caller's LOGFONT.
    if (auto it = s->faces.find(face); it != s->faces.end()) {
      lf.lfCharSet = it->second.charSet;
      lf.lfPitchAndFamily = it->second.pitchAndFamily;
    }
  }
  std::string style = ComboText(dlg, cmb2);
  for (int i = 0; i < 4; ++i)
    if (style == StyleName(i)) {
      // The row number doubles as two bits, 2 for bold and 1 for italic, so row 3 is bold italic.
      // Text that matches no style leaves weight and slant as they were.
      lf.lfWeight = (i & 2) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (i & 1) ? 1 : 0;
    }
  std::string size = ComboText(dlg, cmb3);
  char* end = nullptr;
  // The whole text must be a number from 1 to 999: "12pt" stops at "p" and is refused.
  long p = std::strtol(size.c_str(), &end, 10);
  *sizeOk = size.empty() || (end && *end == 0 && p > 0 && p < 1000);
  *points = size.empty() ? 0 : static_cast<int>(p);
  // A negative height asks for the character height without internal leading. 12 points at 96
  // pixels per inch give MulDiv(12, 96, 72) = 16, stored as -16.
  if (!size.empty() && *sizeOk)
    lf.lfHeight = static_cast<SHORT>(-MulDiv(*points, LogPixelsY(s->cf->hDC), 72));
  if (s->cf->Flags & CF_EFFECTS) {
    lf.lfStrikeOut = IsDlgButtonChecked(dlg, chx1) ? 1 : 0;
    lf.lfUnderline = IsDlgButtonChecked(dlg, chx2) ? 1 : 0;
  }
  return lf;
}

LRESULT CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    LOGFONT lf{};
    // Asks by message instead of calling Current, so the request passes through the dialog's hook
    // first. The LOGFONT starts zeroed in case nobody answers.
    SendMessage(GetParent(hwnd), WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&lf));
    // The sample is shown at screen size.
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Asks for the colour row only when the parent is a running common dialog; otherwise the text
    // is black.
    int sel = CommonDialog::Of(GetParent(hwnd))
                  ? static_cast<int>(SendDlgItemMessage(GetParent(hwnd), cmb4, CB_GETCURSEL, 0, 0))
                  : -1;
    SetTextColor(dc, sel >= 0 && sel < 16 ? kColors[sel] : RGB(0, 0, 0));
    DrawText(dc, "AaBbYyZz", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers the sample's window class once. It has to happen before the dialog is created, as the
// standard template holds a control of that class.
void RegisterSample() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.lpfnWndProc = SampleProc;
  wc.lpszClassName = kSampleClass;
  win::detail::RegisterSystemClass(wc);
}

HGLOBAL StandardTemplate() {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 13, 54, 264, 147, OwnText(IDS_FONT_CAPTION));
  t.Item(6, 3, 40, 9, stc1, SS_LEFT, kStatic, OwnText(IDS_FONT_FACE));
  // Only the face list is sorted. In the style and colour lists the row number is used as an
  // index, so they must keep the order in which they are filled.
  t.Item(6, 13, 94, 54, cmb1, CBS_DROPDOWN | CBS_SORT | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(108, 3, 44, 9, stc2, SS_LEFT, kStatic, OwnText(IDS_FONT_STYLE));
  t.Item(108, 13, 64, 54, cmb2, CBS_DROPDOWN | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(179, 3, 30, 9, stc3, SS_LEFT, kStatic, OwnText(IDS_FONT_SIZE));
  t.Item(179, 13, 32, 54, cmb3, CBS_DROPDOWN | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(218, 6, 40, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_OK));
  t.Item(218, 23, 40, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_CANCEL));
  t.Item(218, 40, 40, 14, psh3, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_FONT_APPLY));
  t.Item(218, 57, 40, 14, psh15, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_DLG_HELP));
  t.Item(6, 72, 84, 34, grp1, BS_GROUPBOX, kButton, OwnText(IDS_FONT_EFFECTS));
  t.Item(10, 82, 49, 10, chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kButton, OwnText(IDS_FONT_STRIKEOUT));
  t.Item(10, 94, 51, 10, chx2, BS_AUTOCHECKBOX | WS_TABSTOP, kButton, OwnText(IDS_FONT_UNDERLINE));
  t.Item(6, 110, 30, 9, stc4, SS_LEFT, kStatic, OwnText(IDS_FONT_COLOR));
  t.Item(6, 120, 84, 100, cmb4, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
  t.Item(98, 72, 160, 49, grp2, BS_GROUPBOX, kButton, OwnText(IDS_FONT_SAMPLE));
  t.Item(104, 81, 149, 37, stc5, 0, kSampleClass, "");
  return t.Handle();
}

// A caller's template may lack the control, in which case nothing is done.
void Hide(HWND dlg, int id) {
  if (HWND h = GetDlgItem(dlg, id)) ShowWindow(h, SW_HIDE);
}

void FontDialog::Init(HWND dlg) {
  for (auto& [name, face] : faces)
    SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (int i = 0; i < 4; ++i) SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StyleName(i)));
  for (int sz : kSizes) {
    if ((cf->Flags & CF_LIMITSIZE) && (sz < cf->nSizeMin || sz > cf->nSizeMax)) continue;
    std::string t = std::to_string(sz);
    SendDlgItemMessage(dlg, cmb3, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  for (int i = 0; i < 16; ++i)
    SendDlgItemMessage(dlg, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(OwnText(IDS_FONT_COLOR0 + i)));
  int color = 0;
  // The mask drops the top byte, which isn't part of the colour. A colour that isn't in the table
  // leaves row 0, black, selected.
  for (int i = 0; i < 16; ++i)
    if (kColors[i] == (cf->rgbColors & 0xFFFFFF)) color = i;
  SendDlgItemMessage(dlg, cmb4, CB_SETCURSEL, color, 0);
  // Without CF_EFFECTS the hidden fields don't reach the record: Current skips the check boxes and
  // Accept skips the colour.
  if (!(cf->Flags & CF_EFFECTS))
    for (int id : {grp1, chx1, chx2, stc4, cmb4}) Hide(dlg, id);
  if (!(cf->Flags & CF_APPLY)) Hide(dlg, psh3);
  if (!(cf->Flags & CF_SHOWHELP)) Hide(dlg, psh15);
  if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
    const LOGFONT& lf = *cf->lpLogFont;
    if (!(cf->Flags & CF_NOFACESEL)) {
      // The length is bounded, as a face name that fills the field may have no terminator.
      std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
      // A negative result means no row matched; the face is then shown as typed text, so it isn't
      // lost.
      if (SendDlgItemMessage(dlg, cmb1, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str())) < 0)
        SetDlgItemText(dlg, cmb1, face.c_str());
    }
    if (!(cf->Flags & CF_NOSTYLESEL)) {
      // The reverse of the bits in Current: weight 700 with italic gives 2 | 1 = 3, bold italic.
      // Weights from 600 up count as bold.
      int st = (lf.lfWeight >= 600 ? 2 : 0) | (lf.lfItalic ? 1 : 0);
      SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, st, 0);
      SetDlgItemText(dlg, cmb2, StyleName(st));
    }
    if (!(cf->Flags & CF_NOSIZESEL) && lf.lfHeight) {
      // The reverse of the height in Current: -16 at 96 pixels per inch gives -12, shown as 12.
      // The absolute value lets positive heights through as well.
      int points = std::abs(MulDiv(lf.lfHeight, 72, LogPixelsY(cf->hDC)));
      std::string t = std::to_string(points);
      if (SendDlgItemMessage(dlg, cmb3, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str())) < 0)
        SetDlgItemText(dlg, cmb3, t.c_str());
    }
    CheckDlgButton(dlg, chx1, lf.lfStrikeOut ? 1 : 0);
    CheckDlgButton(dlg, chx2, lf.lfUnderline ? 1 : 0);
  }
}

int Ask(HWND dlg, const std::string& text) {
  return MessageBox(dlg, text.c_str(), OwnText(IDS_FONT_CAPTION), MB_OK | MB_ICONINFORMATION);
}

// Checks the fields and fills the caller's record; false keeps the dialog open.
bool Accept(HWND dlg, FontDialog* s) {
  // The record isn't touched until every check has passed, so a refused OK leaves the caller's
  // data as it was.
  CHOOSEFONT* cf = s->cf;
  int points = 0;
  bool sizeOk = true;
  LOGFONT lf = Current(dlg, s, &points, &sizeOk);
  std::string face = ComboText(dlg, cmb1);
  // A field may stay empty only while its "no selection" flag is set; the size is treated the same
  // way below.
  if (face.empty() && !(cf->Flags & CF_NOFACESEL)) {
    Ask(dlg, OwnText(IDS_FONT_CHOOSE));
    return false;
  }
  if (!face.empty() && (cf->Flags & CF_FORCEFONTEXIST) && !s->faces.count(face)) {
    Ask(dlg, OwnText(IDS_FONT_NOSUCHFACE));
    return false;
  }
  if (!sizeOk || (points == 0 && !(cf->Flags & CF_NOSIZESEL))) {
    Ask(dlg, OwnText(IDS_FONT_SIZENUMBER));
    return false;
  }
  if (points && (cf->Flags & CF_LIMITSIZE) && (points < cf->nSizeMin || points > cf->nSizeMax)) {
    Ask(dlg, OwnTextf(IDS_FONT_SIZERANGE, unsigned(cf->nSizeMin), unsigned(cf->nSizeMax)));
    return false;
  }
  if (cf->lpLogFont) *cf->lpLogFont = lf;
  // The flags tell the caller which fields are filled: one is cleared when its field has a value
  // and otherwise stays as it came in.
  if (!face.empty()) cf->Flags &= ~CF_NOFACESEL;
  if (!ComboText(dlg, cmb2).empty()) cf->Flags &= ~CF_NOSTYLESEL;
  if (points) {
    cf->Flags &= ~CF_NOSIZESEL;
    // In tenths of a point, so 12 points are stored as 120.
    cf->iPointSize = points * 10;
  }
  if (cf->Flags & CF_EFFECTS) {
    int sel = static_cast<int>(SendDlgItemMessage(dlg, cmb4, CB_GETCURSEL, 0, 0));
    if (sel >= 0 && sel < 16) cf->rgbColors = kColors[sel];
  }
  // Counting first keeps the [] from adding an unlisted face to the map. Such a face is reported
  // as a screen font.
  bool printerOnly = s->faces.count(face) && s->faces[face].printerOnly;
  cf->nFontType = (lf.lfWeight >= 600 ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (lf.lfItalic ? ITALIC_FONTTYPE : 0) |
                  (printerOnly ? PRINTER_FONTTYPE : SCREEN_FONTTYPE);
  if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) {
    std::string st = ComboText(dlg, cmb2);
    // The caller's buffer must hold LF_FACESIZE characters, as strncpy pads with zeros up to the
    // last one.
    std::strncpy(cf->lpszStyle, st.c_str(), LF_FACESIZE - 1);
    cf->lpszStyle[LF_FACESIZE - 1] = 0;
  }
  return true;
}

BOOL FontDialog::Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CHOOSEFONT_GETLOGFONT: {
      auto* out = reinterpret_cast<LOGFONT*>(lParam);
      int points;
      bool ok;
      if (out) *out = Current(dlg, this, &points, &ok);
      // The return value of a dialog procedure only says that the message was handled, so the
      // answer for the sender goes into DWL_MSGRESULT.
      SetWindowLong(dlg, DWL_MSGRESULT, out ? TRUE : FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (Accept(dlg, this)) EndDialog(dlg, IDOK);
          return TRUE;
        case cmb1:
        case cmb2:
        case cmb3:
        case cmb4:
        case chx1:
        case chx2:
          // Nothing is stored when a field changes. The sample is only marked for repainting and
          // fetches the current values when it paints.
          if (HWND sample = GetDlgItem(dlg, stc5)) InvalidateRect(sample, nullptr, TRUE);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

}  // namespace win::commdlg

using namespace win::commdlg;

// Faces are collected before the template is chosen and the dialog runs, as Init only copies them
// into the list. FALSE stands for both cancel and failure; LastError tells them apart.
BOOL ChooseFont(CHOOSEFONT* cf) {
  LastError() = 0;
  if (!cf) return FALSE;
  if (cf->lStructSize != sizeof(CHOOSEFONT)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    LastError() = CDERR_NOHOOK;
    return FALSE;
  }
  RegisterSample();
  FontDialog s(cf);
  HDC screen = GetDC(nullptr);
  std::pair<FontDialog*, bool> screenPass{&s, true}, printerPass{&s, false};
  // With neither flag set, the screen's faces are listed.
  if ((cf->Flags & CF_SCREENFONTS) || !(cf->Flags & CF_PRINTERFONTS))
    EnumFonts(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&screenPass));
  ReleaseDC(nullptr, screen);
  // The printer pass comes second, so for a face found on both devices the printer's character set
  // and pitch are the ones kept.
  if ((cf->Flags & CF_PRINTERFONTS) && cf->hDC)
    EnumFonts(cf->hDC, nullptr, CollectFace, reinterpret_cast<LPARAM>(&printerPass));
  TemplateChoice tmpl;
  if (!ChooseTemplate(cf->Flags & CF_ENABLETEMPLATEHANDLE, reinterpret_cast<HGLOBAL>(cf->hInstance),
                      cf->Flags & CF_ENABLETEMPLATE, cf->hInstance, cf->lpTemplateName, StandardTemplate, &tmpl))
    return FALSE;
  return s.Run(cf->hInstance, cf->hwndOwner, tmpl) == IDOK ? TRUE : FALSE;
}
