// The table's own dialogs, built as in-memory templates (the kernel's table services carry
// no resource script): search ("Find") with TBLSEARCH*, and the column settings dialog
// (titles, widths, display formats, hidden columns) of TBLDODLGCOLUMNSETTINGS.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/table/table_control.h"

using namespace appkrn::table;

namespace {

// ---- A DLGTEMPLATE writer ----
class Template {
 public:
  Template(const char* caption, int cx, int cy) {
    Dword(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    countAt_ = bytes_.size();
    bytes_.push_back(0);
    Word(10), Word(10), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Text(""), Text(""), Text(caption);
    Word(8), Text("MS Sans Serif");
  }
  void Item(BYTE kind, WORD id, DWORD style, int x, int y, int cx, int cy, const char* text) {
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(id);
    Dword(style | WS_CHILD | WS_VISIBLE);
    bytes_.push_back(kind);
    Text(text);
    bytes_.push_back(0);
    ++bytes_[countAt_];
  }
  HGLOBAL Block() const {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes_.size()));
    if (h) {
      memcpy(GlobalLock(h), bytes_.data(), bytes_.size());
      GlobalUnlock(h);
    }
    return h;
  }

 private:
  void Word(WORD w) { bytes_.push_back(static_cast<BYTE>(w)), bytes_.push_back(static_cast<BYTE>(w >> 8)); }
  void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
  void Text(const char* s) { bytes_.insert(bytes_.end(), s, s + strlen(s) + 1); }
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
};

constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83;

int RunDialog(HWND owner, const Template& tpl, DLGPROC proc, LPARAM param) {
  HGLOBAL block = tpl.Block();
  if (!block) return -1;
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowWord(owner, GWW_HINSTANCE));
  int r = DialogBoxIndirectParam(inst, block, owner, proc, param);
  GlobalFree(block);
  return r;
}

// ---- Search ----
#pragma pack(push, 1)
struct SearchBlock {
  char text[256];
  WORD matchCase;
  WORD wholeCell;
};
#pragma pack(pop)

constexpr WORD kIdText = 101, kIdCase = 102, kIdWhole = 103;

BOOL CALLBACK SearchDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  static SearchBlock* s;
  switch (msg) {
    case WM_INITDIALOG:
      s = reinterpret_cast<SearchBlock*>(lParam);
      SetDlgItemText(dlg, kIdText, s->text);
      CheckDlgButton(dlg, kIdCase, s->matchCase);
      CheckDlgButton(dlg, kIdWhole, s->wholeCell);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        GetDlgItemText(dlg, kIdText, s->text, sizeof s->text);
        s->matchCase = static_cast<WORD>(IsDlgButtonChecked(dlg, kIdCase));
        s->wholeCell = static_cast<WORD>(IsDlgButtonChecked(dlg, kIdWhole));
        EndDialog(dlg, s->text[0] ? IDOK : IDCANCEL);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

bool Matches(const std::string& cell, const SearchBlock& s) {
  std::string a = cell, b = s.text;
  if (!s.matchCase) {
    AnsiLower(a.data());
    AnsiLower(b.data());
  }
  return s.wholeCell ? a == b : a.find(b) != std::string::npos;
}

// ---- Column settings ----
struct ColumnEdit {
  std::string title;
  int width;
  std::string format;
  bool hidden;
};
struct SettingsState {
  Table* table;
  HTBLCOLARRAY columns;
  std::vector<ColumnEdit> edits;  // by column index
  int shown = -1;
};

constexpr WORD kIdList = 201, kIdTitle = 202, kIdWidth = 203, kIdFormat = 204, kIdHidden = 205;

void StoreShown(HWND dlg, SettingsState& s) {
  if (s.shown < 0) return;
  ColumnEdit& e = s.edits[s.shown];
  char buf[256];
  GetDlgItemText(dlg, kIdTitle, buf, sizeof buf);
  e.title = buf;
  BOOL ok = FALSE;
  UINT w = GetDlgItemInt(dlg, kIdWidth, &ok, FALSE);
  if (ok) e.width = static_cast<int>(std::min<UINT>(w, 4000));
  GetDlgItemText(dlg, kIdFormat, buf, sizeof buf);
  e.format = buf;
  e.hidden = IsDlgButtonChecked(dlg, kIdHidden) != 0;
}

void ShowColumn(HWND dlg, SettingsState& s, int index) {
  s.shown = index;
  const ColumnEdit& e = s.edits[index];
  SetDlgItemText(dlg, kIdTitle, e.title.c_str());
  SetDlgItemInt(dlg, kIdWidth, static_cast<UINT>(e.width), FALSE);
  SetDlgItemText(dlg, kIdFormat, e.format.c_str());
  CheckDlgButton(dlg, kIdHidden, e.hidden);
}

BOOL CALLBACK SettingsDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  static SettingsState* s;
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<SettingsState*>(lParam);
      HWND list = GetDlgItem(dlg, kIdList);
      for (int index : s->table->order)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->edits[index].title.c_str()));
      SendMessage(list, LB_SETCURSEL, 0, 0);
      if (!s->edits.empty()) ShowColumn(dlg, *s, s->table->order[0]);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == kIdList && HIWORD(lParam) == LBN_SELCHANGE) {
        StoreShown(dlg, *s);
        LRESULT pos = SendMessage(GetDlgItem(dlg, kIdList), LB_GETCURSEL, 0, 0);
        if (pos >= 0 && pos < static_cast<LRESULT>(s->table->order.size()))
          ShowColumn(dlg, *s, s->table->order[pos]);
        return TRUE;
      }
      if (wParam == IDOK) {
        StoreShown(dlg, *s);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

extern "C" {

HGLOBAL TBLSEARCHINIT() { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SearchBlock)); }

void TBLSEARCHFINISH(HGLOBAL search) {
  if (search) GlobalFree(search);
}

BOOL TBLSEARCHCANREPEAT(HGLOBAL search) {
  auto* s = search ? static_cast<SearchBlock*>(GlobalLock(search)) : nullptr;
  if (!s) return FALSE;
  BOOL can = s->text[0] != 0;
  GlobalUnlock(search);
  return can;
}

// From the cell after the current one onward, row by row; rows not held are fetched as
// the search reaches them (the user asked for it), up to the end of the result.
BOOL TBLSEARCHEXECUTE(HWND table, HGLOBAL search, BOOL) {
  Table* t = TableFromWindow(table);
  auto* p = search ? static_cast<SearchBlock*>(GlobalLock(search)) : nullptr;
  if (!t || !p) return FALSE;
  SearchBlock s = *p;
  GlobalUnlock(search);
  if (!s.text[0] || !EndEdit(*t, true)) return FALSE;
  TblCellPosition cur = CurrentCell(*t);
  LONG idx = cur.row == static_cast<SHORT>(TBL_NOROW) ? 0 : DisplayIndexOf(*t, NormalRow(cur.row));
  int index = ColumnIndexOfId(*t, cur.column);
  int pos = cur.row == static_cast<SHORT>(TBL_NOROW) ? -1 : (index >= 0 ? PositionOfIndex(*t, index) : -1);
  if (idx < 0) idx = 0;
  for (; idx < DisplayRowCount(*t); ++idx, pos = -1) {
    LONG row = RowAtDisplay(*t, idx);
    if (!FetchRow(*t, row)) break;
    for (int p2 = pos + 1; p2 < static_cast<int>(t->order.size()); ++p2) {
      if (!IsShown(*t, p2) || t->columns[t->order[p2]].isLong) continue;
      if (Matches(CellText(*t, row, t->order[p2]), s)) return MoveFocus(*t, row, p2);
    }
  }
  MessageBeep(0);
  return FALSE;
}

BOOL TBLDODLGSEARCH(HWND table, HGLOBAL search) {
  auto* s = search ? static_cast<SearchBlock*>(GlobalLock(search)) : nullptr;
  if (!s) return FALSE;
  Template tpl("Find", 200, 62);
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 8, 30, 10, "&Find:");
  tpl.Item(kEdit, kIdText, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 150, 12, "");
  tpl.Item(kButton, kIdCase, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 24, 90, 10, "Match &case");
  tpl.Item(kButton, kIdWhole, BS_AUTOCHECKBOX | WS_TABSTOP, 100, 24, 90, 10, "&Whole cell");
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 42, 50, 14, "OK");
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 42, 50, 14, "Cancel");
  int r = RunDialog(table, tpl, SearchDlgProc, reinterpret_cast<LPARAM>(s));
  GlobalUnlock(search);
  if (r != IDOK) return FALSE;
  TBLSEARCHEXECUTE(table, search, FALSE);
  return TRUE;
}

// Notifications reach the search as they reach the document; a search keeps no state
// that a table change invalidates, as it always starts after the current cell.
BOOL TBLSEARCHTABLENOTIFY(HGLOBAL search, WORD id, WORD code, HWND table) { return FALSE; }

BOOL TBLDODLGCOLUMNSETTINGS(HWND table, HTBLCOLARRAY columns, int serverType) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return FALSE;
  SettingsState s{t, columns, {}, -1};
  char title[256];
  for (size_t i = 0; i < t->columns.size(); ++i) {
    const Column& c = t->columns[i];
    GetWindowText(c.heading, title, sizeof title);
    std::string format;
    if (const TblColumn* tc = columns ? TBLCOLARRAYDREF(columns, static_cast<int>(i)) : nullptr) {
      size_t n = strnlen(tc->name, TBLCOL_NAMESIZE);
      if (n + 1 < TBLCOL_NAMESIZE) format = tc->name + n + 1;
    }
    s.edits.push_back({title, c.width, format, (c.state & TBLCOL_HIDDEN) != 0});
  }
  Template tpl("Column Settings", 220, 120);
  tpl.Item(kListBox, kIdList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 6, 6, 80, 106, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 8, 40, 10, "&Title:");
  tpl.Item(kEdit, kIdTitle, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 134, 6, 80, 12, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 24, 40, 10, "&Width:");
  tpl.Item(kEdit, kIdWidth, WS_BORDER | WS_TABSTOP, 134, 22, 40, 12, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 40, 40, 10, "&Format:");
  tpl.Item(kEdit, kIdFormat, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 134, 38, 80, 12, "");
  tpl.Item(kButton, kIdHidden, BS_AUTOCHECKBOX | WS_TABSTOP, 92, 56, 80, 10, "&Hidden");
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 108, 100, 50, 14, "OK");
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 164, 100, 50, 14, "Cancel");
  if (RunDialog(table, tpl, SettingsDlgProc, reinterpret_cast<LPARAM>(&s)) != IDOK) return FALSE;
  for (size_t i = 0; i < s.edits.size(); ++i) {
    Column& c = t->columns[i];
    const ColumnEdit& e = s.edits[i];
    SetWindowText(c.heading, e.title.c_str());
    c.width = e.width;
    c.state = e.hidden ? (c.state | TBLCOL_HIDDEN) : (c.state & ~TBLCOL_HIDDEN);
    if (TblColumn* tc = columns ? TBLCOLARRAYLOCK(columns, static_cast<int>(i)) : nullptr) {
      size_t n = strnlen(tc->name, TBLCOL_NAMESIZE);
      if (n + 1 < TBLCOL_NAMESIZE) {
        size_t room = TBLCOL_NAMESIZE - n - 2;
        std::string f = e.format.substr(0, room);
        memcpy(tc->name + n + 1, f.c_str(), f.size() + 1);
        int width = TBLCALCCOLUMNDATAWIDTH(serverType, tc);
        c.dataWidth = std::max(c.dataWidth, width);
      }
      TBLCOLARRAYUNLOCK(columns);
    }
  }
  UpdateScrollBars(*t);
  InvalidateRect(table, nullptr, TRUE);
  Notify(*t, TBLN_SETTINGSCHANGED);
  return TRUE;
}

}  // extern "C"
