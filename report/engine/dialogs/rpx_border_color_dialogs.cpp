// The border dialog "Linien formatieren" and the colour dialogs "Zeilenfarbe
// formatieren" and "Textfarbe formatieren". Both work on a record of the caller,
// which they rewrite only after OK with a change; applying the styles and colours is
// the caller's business.
//
// One colour dialog runs at a time: its working state lives in the library, and the
// 16 custom colours of the colour chooser are kept for the library's life.
#include <cstring>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/win_commdlg.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// ---- Borders ----

constexpr char kBorderProperty[] = "DlgEditBorderData";
constexpr int kOuter = 303, kInner = 301, kInnerLabel = 306, kTop = 305, kLeft = 302, kBottom = 300, kRight = 304;

// Styles are held in the order left, top, right, bottom. given is the starting state, read by both
// the reset and the change test, while chosen is filled from the combos at OK. given[3] packs two
// styles: the bottom in its low byte, the inner one in its high byte.
struct BorderDialogData {
  HWND engine;
  WORD reportId;
  SHORT given[4];
  SHORT chosen[4];
  WORD showInner;
  WORD givenInner;
  WORD chosenInner;
  const char* helpPath;
};

// The styles 0, 1 and 2 double as combo indexes, because the dialog adds the strings none, single,
// double in that order. Any other value becomes index -1, which clears the selection, so an
// undetermined style shows as a blank combo.
void SelectStyle(HWND dialog, int id, int style) {
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, style >= 0 && style <= 2 ? static_cast<WPARAM>(style) : static_cast<WPARAM>(-1), 0);
}
// Inverse of SelectStyle: a blank combo answers CB_ERR, which is negative and comes back as style
// -1.
SHORT StyleOf(HWND dialog, int id) {
  LRESULT at = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  return at >= 0 && at <= 2 ? static_cast<SHORT>(at) : -1;
}

// Serves both the start and the reset. The outer combo is a shortcut that sets the four sides and
// is not read at OK, so it starts at none whatever the sides hold. CB_SETCURSEL raises no
// CBN_SELCHANGE, so loading it does not overwrite the sides.
void LoadBorders(HWND dialog, BorderDialogData* d) {
  SelectStyle(dialog, kOuter, 0);
  // givenInner is a zero-extended byte, so an inner style of -1 arrives as 255, falls outside 0 to
  // 2 and leaves the combo blank.
  SelectStyle(dialog, kInner, d->givenInner);
  SelectStyle(dialog, kLeft, d->given[0]);
  SelectStyle(dialog, kTop, d->given[1]);
  SelectStyle(dialog, kRight, d->given[2]);
  // Strips the inner style from the packed word: 0x0201 gives bottom 1. A byte with the top bit
  // set, such as 0xFF, stands for a negative style and is turned back into -1.
  BYTE bottom = static_cast<BYTE>(d->given[3] & 0xFF);
  SelectStyle(dialog, kBottom, (bottom & 0x80) ? -1 : bottom);
}

}  // namespace

extern "C" BOOL CALLBACK RPXEDITBORDERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<BorderDialogData>(dialog, kBorderProperty, lParam);
    if (!d) return FALSE;
    for (int id : {kOuter, kInner, kTop, kLeft, kBottom, kRight}) {
      SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
      // The order of these strings fixes the meaning of the combo indexes; SelectStyle and StyleOf
      // depend on it.
      for (UINT text : {IDS_RPX_STYLENONE, IDS_RPX_STYLESINGLE, IDS_RPX_STYLEDOUBLE}) {
        char s[32] = {};
        LoadString(RpxEngineModule(), text, s, sizeof s);
        SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      }
    }
    // The hidden combo is still filled and loaded, so OK reads the given inner style back from it
    // and a value of 0 to 2 or -1 does not count as a change.
    if (!d->showInner) {
      ShowWindow(GetDlgItem(dialog, kInner), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, kInnerLabel), SW_HIDE);
    }
    LoadBorders(dialog, d);
    ToolsPlaceDialog(dialog);
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG has attached the record find none and are left to
  // the default handling.
  auto* d = RpxDialogData<BorderDialogData>(dialog, kBorderProperty);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kBorderProperty, 832)) return *answer;
  switch (message) {
    case WM_COMMAND:
      // The cases compare the whole wParam with a control id and take the notification code from
      // the high word of lParam.
      switch (wParam) {
        case kOuter:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            SHORT style = StyleOf(dialog, kOuter);
            // A blank outer combo yields -1 here, which blanks the four sides as well.
            for (int id : {kLeft, kTop, kRight, kBottom}) SelectStyle(dialog, id, style);
          }
          return TRUE;
        case IDOK: {
          HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
          d->chosen[0] = StyleOf(dialog, kLeft);
          d->chosen[1] = StyleOf(dialog, kTop);
          d->chosen[2] = StyleOf(dialog, kRight);
          d->chosen[3] = StyleOf(dialog, kBottom);
          d->chosenInner = static_cast<WORD>(StyleOf(dialog, kInner));
          SetCursor(old);
          BYTE givenBottom = static_cast<BYTE>(d->given[3] & 0xFF);
          // The bottom and inner styles are compared as bytes because given[3] also carries the
          // inner style. With 0x0201 given and bottom 1 chosen, the words differ but the bytes
          // agree. A blank combo's -1 likewise becomes 0xFF and matches a given 0xFF.
          bool changed = d->chosen[0] != d->given[0] || d->chosen[1] != d->given[1] || d->chosen[2] != d->given[2] ||
                         static_cast<BYTE>(d->chosen[3]) != givenBottom ||
                         static_cast<BYTE>(d->chosenInner) != static_cast<BYTE>(d->givenInner);
          // The result 1 is what makes RpxBorderDialog copy chosen into the caller's record; 0
          // leaves the record alone.
          EndDialog(dialog, changed ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        // Reset: shows the given styles again and sets the outer combo back to none.
        case 4:
          LoadBorders(dialog, d);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Answers 1 when the record was rewritten, and 0 for a null record, a cancel or an OK without a
// change. The flag inner decides whether the inner style's combo and label are visible.
LRESULT RpxBorderDialog(ReportInstance* inst, HWND owner, RpxBorderRecord* record, bool inner) {
  if (!record) return 0;
  return RpxRunDialog<BorderDialogData>(
      "RPXDLGBD", owner, RPXEDITBORDERDLGPROC, 0,
      [&](BorderDialogData* d) {
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        // The casts through BYTE stop a negative bottom from spreading its sign bits over the
        // inner style: bottom -1 with inner 2 packs to 0x02FF.
        SHORT words[4] = {record->left, record->top, record->right,
                          static_cast<SHORT>(static_cast<BYTE>(record->bottom) | (static_cast<BYTE>(record->inner) << 8))};
        std::memcpy(d->given, words, sizeof words);
        std::memcpy(d->chosen, words, sizeof words);
        d->showInner = inner ? 1 : 0;
        d->givenInner = static_cast<BYTE>(record->inner);
        d->helpPath = inst->helpPath;
      },
      [&](BorderDialogData* d, int result) -> LRESULT {
        if (result != 1) return 0;
        record->left = d->chosen[0];
        record->top = d->chosen[1];
        record->right = d->chosen[2];
        // Going back through signed char turns 0xFF into -1 again, so a blank combo is stored in
        // the record as -1.
        record->bottom = static_cast<signed char>(d->chosen[3] & 0xFF);
        record->inner = static_cast<signed char>(d->chosenInner & 0xFF);
        return 1;
      });
}

// ---- Colours ----

namespace {

constexpr int kBack = 301, kAlternate = 302, kBackDefine = 303, kFrame = 304, kFrameDefine = 305, kText = 306,
              kTextDefine = 307, kSample = 308, kColorReset = 309;
// A table holds 16 fixed colours at 0 to 15 and, at index 16, the one colour the user defined or
// the record brought along.
constexpr int kEntries = 17, kDefined = 16;

struct ColorEntry {
  COLORREF color;
  char name[20];
};

// Shared by the dialog procedure, the subclassed sample window and the colour helpers. A non-null
// record marks a running dialog. Edits go to working and reach the record at OK. custom and
// customSet outlive the single dialog, whereas the tables are refilled at each start.
struct ColorDialogState {
  ReportInstance* inst = nullptr;
  RpxColorRecord* record = nullptr;
  RpxColorRecord working{};
  bool changed = false;
  ColorEntry tables[3][kEntries]{};  // background, frame, text
  WNDPROC sampleProc = nullptr;
  COLORREF custom[16];
  bool customSet = false;
  // A field has a text colour and a sample text; a line has the alternate check box instead. This
  // reads working, so it is meaningful once LoadColors has copied the record.
  bool fields() const { return working.kind == RPXK_FIELD; }
};

ColorDialogState& State() {
  static ColorDialogState state;
  return state;
}

// COLORREF stores blue in the high byte, so 0xFF0000 is blue and 0x0000FF red. The positions run
// parallel to the string ids from IDS_RPX_COLORAUTO on. Entries 0 and 1 are both black, so a
// search by value meets entry 0 first.
constexpr COLORREF kColors[16] = {0x000000, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF,
                                  0xFFFFFF, 0x7F0000, 0x007F00, 0x7F007F, 0x00007F, 0x007F7F, 0x7F7F7F, 0xC0C0C0};

// Must run before the combos are filled or a colour is looked up. Entry 3, for example, takes the
// string IDS_RPX_COLORAUTO + 3 and kColors[3]. The background table differs in entry 0, which is
// transparent, and entry 16 starts out white.
void FillTables() {
  ColorDialogState& s = State();
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < kEntries; ++i) {
      UINT id = IDS_RPX_COLORAUTO + static_cast<UINT>(i);
      COLORREF color = i < 16 ? kColors[i] : 0xFFFFFF;
      if (t == 0 && i == 0) {
        id = IDS_RPX_COLORTRANSPARENT;
        color = RPX_TRANSPARENT;
      }
      s.tables[t][i].color = color;
      LoadString(RpxEngineModule(), id, s.tables[t][i].name, sizeof s.tables[t][i].name);
    }
  }
}

DWORD* Working(int table) {
  ColorDialogState& s = State();
  return table == 0 ? &s.working.back : table == 1 ? &s.working.frame : &s.working.text;
}
int ComboOf(int table) { return table == 0 ? kBack : table == 1 ? kFrame : kText; }

// Shows the working colour of a table in its combo. The first match wins: white is found at 8
// before a white entry 16, and black is found at 0 for frame and text but at 1 for the background,
// whose entry 0 is transparent. A colour without a match, say 0x123456, is put into entry 16 and
// selected there.
void SelectColor(HWND dialog, int table) {
  ColorDialogState& s = State();
  DWORD color = *Working(table);
  int at = kDefined;
  for (int i = 0; i < kEntries; ++i)
    if (s.tables[table][i].color == color) {
      at = i;
      break;
    }
  if (at == kDefined) s.tables[table][kDefined].color = color;
  SendDlgItemMessage(dialog, ComboOf(table), CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Copies the record into working and then brings the controls in line, both at the start and on
// reset. The copy has to come first, because fields() and SelectColor read working.
void LoadColors(HWND dialog) {
  ColorDialogState& s = State();
  s.working = *s.record;
  if (!s.fields()) {
    SetDlgItemText(dialog, kSample, "");
    CheckDlgButton(dialog, kAlternate, s.working.alternate ? 1 : 0);
  }
  // The text combo is handled for a field alone; a line stops after background and frame.
  for (int t = 0; t < (s.fields() ? 3 : 2); ++t) SelectColor(dialog, t);
  InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
  s.changed = false;
}

UINT CALLBACK ColorHook(HWND dialog, UINT message, WPARAM, LPARAM lParam);

// Lets the user mix a colour for one table. Cancelling the chooser changes nothing. Otherwise the
// colour goes to entry 16 even when a fixed entry equals it: 0x0000FF is selected at 16 here,
// although SelectColor would pick entry 6.
void Define(HWND dialog, int table) {
  ColorDialogState& s = State();
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dialog;
  DWORD current = *Working(table);
  // Transparent is a marker and not a colour the chooser could show, so the chooser starts from
  // white.
  cc.rgbResult = current == RPX_TRANSPARENT ? 0xFFFFFF : current;
  // The chooser writes the user's custom colours back into this array, which is how they are still
  // there the next time.
  cc.lpCustColors = s.custom;
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
  cc.lCustData = s.fields() ? 834 : 836;
  cc.lpfnHook = ColorHook;
  if (!ChooseColor(&cc)) return;
  s.tables[table][kDefined].color = cc.rgbResult;
  *Working(table) = cc.rgbResult;
  // Selecting by message raises no CBN_SELCHANGE, so working, changed and the repaint of the
  // sample are handled here by hand.
  SendDlgItemMessage(dialog, ComboOf(table), CB_SETCURSEL, kDefined, 0);
  s.changed = true;
  InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
}

// The chooser passes its CHOOSECOLOR with WM_INITDIALOG, so the help context is taken from
// lCustData then and kept for later help messages. FALSE leaves the other messages to the chooser.
UINT CALLBACK ColorHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  static WORD context = 0;
  if (message == WM_INITDIALOG) {
    context = static_cast<WORD>(reinterpret_cast<CHOOSECOLOR*>(lParam)->lCustData);
    return TRUE;
  }
  if (message == RDXM_HELP) return RpxDialogHelp(lParam, context);
  return FALSE;
}

// Draws a combo row and a framed colour square on its left. With a row from left 10, top 0 to
// bottom 16, h is 16, the frame spans 11 to 25 by 1 to 15, and the filling lies one pixel further
// in. A transparent entry gets the frame without a filling.
void DrawItem(const DRAWITEMSTRUCT* dis) {
  ColorDialogState& s = State();
  int table = dis->CtlID == kBack ? 0 : dis->CtlID == kFrame ? 1 : 2;
  // An empty combo reports item -1, which is a huge value as UINT, so this one test also rejects
  // it.
  if (dis->itemID >= static_cast<UINT>(kEntries)) return;
  const ColorEntry& e = s.tables[table][dis->itemID];
  int h = dis->rcItem.bottom - dis->rcItem.top;
  CtrlDrawListItem(dis, e.name, nullptr, nullptr, h + 3);
  RECT frame{static_cast<SHORT>(dis->rcItem.left + 1), static_cast<SHORT>(dis->rcItem.top + 1), static_cast<SHORT>(dis->rcItem.left + h - 1),
             static_cast<SHORT>(dis->rcItem.bottom - 1)};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(dis->hDC, &frame, black);
  if (e.color != RPX_TRANSPARENT) {
    RECT inside{static_cast<SHORT>(frame.left + 1), static_cast<SHORT>(frame.top + 1), static_cast<SHORT>(frame.right - 1),
                static_cast<SHORT>(frame.bottom - 1)};
    HBRUSH brush = CreateSolidBrush(e.color);
    FillRect(dis->hDC, &inside, brush);
    DeleteObject(brush);
  }
}

}  // namespace

// Window procedure put over the sample control. It paints straight from working, so invalidating
// the sample is enough to show a new colour. Messages other than WM_PAINT go to the control's
// former procedure.
extern "C" LRESULT CALLBACK RPXECSAMPLEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorDialogState& s = State();
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    COLORREF back = s.working.back == RPX_TRANSPARENT ? 0xFFFFFF : s.working.back;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    if (s.fields()) {
      char text[32] = {};
      GetWindowText(hwnd, text, sizeof text);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, s.working.text);
      DrawText(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The frame comes last because the filling covers the whole client area and would hide it.
    HBRUSH frame = CreateSolidBrush(s.working.frame);
    FrameRect(dc, &rc, frame);
    DeleteObject(frame);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return s.sampleProc ? CallWindowProc(s.sampleProc, hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

extern "C" BOOL CALLBACK RPXEDITCOLORSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorDialogState& s = State();
  switch (message) {
    case WM_INITDIALOG: {
      HWND sample = GetDlgItem(dialog, kSample);
      // Keeps the former procedure, which RPXECSAMPLEPROC needs for the messages it does not
      // paint.
      s.sampleProc = reinterpret_cast<WNDPROC>(SetWindowLong(sample, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RPXECSAMPLEPROC)));
      FillTables();
      // Asks the record for the kind and not fields(), since working is not loaded until
      // LoadColors below.
      for (int t = 0; t < (s.record->kind == RPXK_FIELD ? 3 : 2); ++t) {
        SendDlgItemMessage(dialog, ComboOf(t), CB_RESETCONTENT, 0, 0);
        // Strings are added in table order because a combo index is used directly as a table
        // index, in DrawItem as well as on a selection change.
        for (const ColorEntry& e : s.tables[t]) SendDlgItemMessage(dialog, ComboOf(t), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name));
      }
      LoadColors(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      ToolsPlaceDialog(dialog);
      // FALSE keeps the focus on OK as set above; TRUE would let the dialog manager move it.
      return FALSE;
    }
    // Can arrive before WM_INITDIALOG, so it relies on the dialog's font alone and not on the
    // tables or working. A row is one pixel higher than the font.
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      TEXTMETRIC tm{};
      HDC dc = GetDC(dialog);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
      GetTextMetrics(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      mis->itemHeight = static_cast<UINT>(tm.tmHeight + 1);
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kBack:
        case kFrame:
        case kText:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            int table = wParam == kBack ? 0 : wParam == kFrame ? 1 : 2;
            LRESULT at = SendDlgItemMessage(dialog, static_cast<int>(wParam), CB_GETCURSEL, 0, 0);
            if (at >= 0 && at < kEntries) {
              *Working(table) = s.tables[table][at].color;
              // Set even when the same colour is picked again; the comparison at OK takes it back.
              s.changed = true;
              InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
            }
          }
          return TRUE;
        case kBackDefine:
          Define(dialog, 0);
          return TRUE;
        case kFrameDefine:
          Define(dialog, 1);
          return TRUE;
        case kTextDefine:
          Define(dialog, 2);
          return TRUE;
        case kColorReset:
          LoadColors(dialog);
          return TRUE;
        case IDOK:
          if (!s.fields()) {
            WORD alternate = IsDlgButtonChecked(dialog, kAlternate) ? 1 : 0;
            // Compared as truth values, so a nonzero alternate word other than 1 keeps its value
            // while the box stays checked.
            if ((s.working.alternate != 0) != (alternate != 0)) {
              s.working.alternate = alternate;
            }
            if ((s.working.alternate != 0) != (s.record->alternate != 0)) s.changed = true;
          }
          // Picking another colour and then the first one again leaves working equal to the
          // record, which counts as no change.
          if (s.changed && std::memcmp(&s.working, s.record, sizeof s.working) == 0) s.changed = false;
          // The caller's record is written here, before the dialog ends, and not in
          // RpxColorsDialog.
          if (s.changed) *s.record = s.working;
          EndDialog(dialog, s.changed ? 1 : 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case RDXM_HELP:
      return RpxDialogHelp(lParam, s.fields() ? 834 : 836);
  }
  return FALSE;
}

// Runs the dialog for a line or a field, each with its own template, and answers 1 when the record
// was rewritten. Another kind, a null record or a dialog already running gives 0, as does a dialog
// that could not be created.
LRESULT RpxColorsDialog(ReportInstance* inst, HWND owner, RpxColorRecord* record) {
  if (!record || (record->kind != RPXK_LINE && record->kind != RPXK_FIELD)) return 0;
  ColorDialogState& s = State();
  // A second dialog would overwrite the working state and the record pointer of the running one.
  if (s.record) return 0;  // one colour dialog at a time
  if (!s.customSet) {
    for (COLORREF& c : s.custom) c = 0xFFFFFF;
    s.customSet = true;
  }
  s.inst = inst;
  s.record = record;
  int result = DialogBoxParam(RpxEngineModule(), record->kind == RPXK_FIELD ? "RPXDLGECI" : "RPXDLGECL", owner,
                              RPXEDITCOLORSDLGPROC, 0);
  // Clearing the record is what allows the next colour dialog to start.
  s.record = nullptr;
  s.inst = nullptr;
  s.sampleProc = nullptr;
  return result == 1 ? 1 : 0;
}
