// The table's own dialogs, built as in-memory templates with the kernel's texts: search
// ("Suchen") with TBLSEARCH*, find and replace ("Ersetzen"), the column settings dialog
// ("Spalteneinstellungen": titles, widths, display formats, hidden columns) of
// TBLDODLGCOLUMNSETTINGS and the display settings ("Tabelleneinstellungen": font and
// colours).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/win/win_commdlg.h"
#include "platform/appkrn/host/kernel_texts.h"

using namespace appkrn::table;
using appkrn::KrnText;

namespace {

// ---- A DLGTEMPLATE writer ----
class Template {
 public:
  // Lays down the header of a 16-bit dialog template: style, item count, position and size, then
  // menu, class, caption and, because of DS_SETFONT, point size and face name. The fields have no
  // padding and the strings are single-byte, so the order of these calls is the format itself.
  Template(const char* caption, int cx, int cy) {
    Dword(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    // The count byte starts at 0 and is raised by Item. Its offset is kept rather than a pointer,
    // as the vector may move its bytes while growing; after the 4 style bytes it is 4.
    countAt_ = bytes_.size();
    bytes_.push_back(0);
    Word(10), Word(10), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Text(""), Text(""), Text(caption);
    Word(8), Text("MS Sans Serif");
  }
  // Appends one control. Items are created in the order they are added, which also sets the tab
  // order and puts a label before its field. x, y, cx and cy are dialog units, not pixels.
  void Item(BYTE kind, WORD id, DWORD style, int x, int y, int cx, int cy, const char* text) {
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    Word(id);
    Dword(style | WS_CHILD | WS_VISIBLE);
    // The class is one byte with its high bit set, which the dialog manager takes for a predefined
    // class instead of the first letter of a class name.
    bytes_.push_back(kind);
    Text(text);
    // Count of extra creation bytes for the control: none, but the byte must be there or the next
    // item would be read one byte off.
    bytes_.push_back(0);
    ++bytes_[countAt_];
  }
  // Copies the finished bytes to a movable global block, the form DialogBoxIndirectParam takes
  // here. The caller owns the handle; null means there was no memory.
  HGLOBAL Block() const {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes_.size()));
    if (h) {
      memcpy(GlobalLock(h), bytes_.data(), bytes_.size());
      GlobalUnlock(h);
    }
    return h;
  }

 private:
  // Low byte first, then high byte, whatever the alignment: 10 becomes 0A 00. Dword builds on this
  // with the low word first, so 0x12345678 is stored as 78 56 34 12.
  void Word(WORD w) { bytes_.push_back(static_cast<BYTE>(w)), bytes_.push_back(static_cast<BYTE>(w >> 8)); }
  void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
  void Text(const char* s) { bytes_.insert(bytes_.end(), s, s + strlen(s) + 1); }
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
};

constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83;

// Runs the template modally and returns what the dialog procedure gave to EndDialog, or -1 when
// there was no block. Callers compare with IDOK, so a failure counts as a cancel. `param` reaches
// the procedure as the lParam of WM_INITDIALOG and has to stay valid until this returns.
int RunDialog(HWND owner, const Template& tpl, DLGPROC proc, LPARAM param) {
  HGLOBAL block = tpl.Block();
  if (!block) return -1;
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowWord(owner, GWW_HINSTANCE));
  int r = DialogBoxIndirectParam(inst, block, owner, proc, param);
  // The dialog is modal, so by now it is gone and nothing reads the template any more.
  GlobalFree(block);
  return r;
}

// ---- Search ----
#pragma pack(push, 1)
struct SearchBlock {
  // At most 255 characters and the NUL. An empty text means there is nothing to search for, which
  // TBLSEARCHCANREPEAT reports and TBLSEARCHEXECUTE refuses.
  char text[256];
  WORD matchCase;
  WORD wholeCell;
};
#pragma pack(pop)

// The search and replace dialogs both use these ids, so ReadSearchFields and the checkbox code fit
// either template.
constexpr WORD kIdText = 101, kIdCase = 102, kIdWhole = 103;

// Edits the caller's SearchBlock in place. The static pointer is set in WM_INITDIALOG and serves
// one open dialog at a time; a nested second one would take it over.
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
        // OK with an empty field ends as a cancel, so TBLDODLGSEARCH does not report a search that
        // could not run.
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

// Where the search text is in a cell (0 for a whole-cell match); npos when not.
size_t MatchAt(const std::string& cell, const SearchBlock& s) {
  // Lowering is done on copies. AnsiLower works in place and keeps the length, so a position found
  // in the lowered copy is also valid in the original cell text.
  std::string a = cell, b = s.text;
  if (!s.matchCase) {
    AnsiLower(a.data());
    AnsiLower(b.data());
  }
  if (s.wholeCell) return a == b ? 0 : std::string::npos;
  // An empty search text would match at 0 in any cell; the callers turn it away before they get
  // here.
  return a.find(b);
}
bool Matches(const std::string& cell, const SearchBlock& s) { return MatchAt(cell, s) != std::string::npos; }

// Moves to the next cell after the current one whose text matches; false at the end.
// With `longs`, long values are read and searched as well; a match there is shown in
// the long-cell pane.
bool FindNext(Table& t, const SearchBlock& s, bool longs = false) {
  TblCellPosition cur = CurrentCell(t);
  // The position holds its row as a SHORT, so the marker is narrowed the same way before
  // comparing. Without a current row the search starts at the first displayed row, before its
  // first column.
  bool none = cur.row == static_cast<SHORT>(TBL_NOROW);
  LONG idx = none ? 0 : DisplayIndexOf(t, NormalRow(cur.row));
  int index = ColumnIndexOfId(t, cur.column);
  int pos = none ? -1 : (index >= 0 ? PositionOfIndex(t, index) : -1);
  if (idx < 0) idx = 0;
  // Only the first row starts after the current column; the loop step sets pos to -1 for the rest.
  // From display row 3, position 1, the cells tried are row 3 from position 2 on, then row 4 from
  // position 0. The search does not wrap round to the top.
  for (; idx < DisplayRowCount(t); ++idx, pos = -1) {
    LONG row = RowAtDisplay(t, idx);
    if (!FetchRow(t, row)) break;
    for (int p = pos + 1; p < static_cast<int>(t.order.size()); ++p) {
      if (!IsShown(t, p)) continue;
      const Column& c = t.columns[t.order[p]];
      std::string value;
      // A long column is passed over when `longs` is off or its value cannot be read. When it is
      // on, this same test fills `value`, so the order of the conditions matters.
      if (c.isLong && (!longs || !ReadLongText(t, row, c.id, &value))) continue;
      if (!c.isLong) value = CellText(t, row, t.order[p]);
      size_t at = MatchAt(value, s);
      if (at == std::string::npos) continue;
      // If the focus cannot move to the match, the search ends as if nothing was found, and the
      // caller beeps.
      if (!MoveFocus(t, row, p)) return false;
      t.anchorRow = row;
      // `at` is the offset within the full long value, so the pane can select the match itself.
      if (c.isLong && OpenLongEditor(t, row, t.order[p])) SelectInLongEditor(t, at, strlen(s.text));
      return true;
    }
  }
  return false;
}

// ---- Replace ----
struct ReplaceState {
  Table* table;
  SearchBlock search;
  char with[256];
  // Counts over the whole life of the dialog, not per button press; TBLDODLGREPLACE returns
  // whether it is above 0.
  int replaced = 0;
};

constexpr WORD kIdWith = 104, kIdReplace = 105, kIdReplaceAll = 106;

// The cell text with every match replaced (the whole text for a whole-cell search).
std::string Replaced(const std::string& cell, const SearchBlock& s, const char* with) {
  if (s.wholeCell) return with;
  std::string hay = cell, needle = s.text, out;
  if (!s.matchCase) {
    AnsiLower(hay.data());
    AnsiLower(needle.data());
  }
  size_t at = 0;
  // Hits are looked for in the lowered copy, but the text between them is taken from the original,
  // so its case survives. The scan goes on behind each hit and never looks at inserted text: "a"
  // by "aa" turns "banana" into "baanaanaa". Without the test for an empty needle, `at` would
  // never advance.
  for (size_t hit; !needle.empty() && (hit = hay.find(needle, at)) != std::string::npos; at = hit + needle.size())
    out.append(cell, at, hit - at).append(with);
  out.append(cell, at, std::string::npos);
  return out.substr(0, 254);
}

// Replaces in the current cell when it matches and may be edited: 1 replaced, 0 refused
// by the document's validation, 2 nothing to replace there.
int ReplaceCurrent(Table& t, ReplaceState& r) {
  if (t.curRow == TBL_NOROW || !Editable(t, t.curPos, t.curRow)) return 2;
  int index = t.order[t.curPos];
  std::string before = CellText(t, t.curRow, index);
  if (!Matches(before, r.search)) return 2;
  std::string after = Replaced(before, r.search, r.with);
  // A match replaced by the same text is no edit: the document is not asked, the count stays, and
  // the answer 2 lets the dialog go on to the next match.
  if (after == before) return 2;
  // Row flags and row number are taken before the validation, which calls on the document;
  // MarkEdited then gets the flags from before the edit and the row that was asked about, even if
  // the current row has changed.
  Row* row = FindRow(t, t.curRow);
  WORD flags = row ? row->flags : 0;
  LONG at = t.curRow;
  int answer = ValidateCellText(t, at, index, before, after.c_str());
  if (answer <= 0) return 0;
  // Answer 3 is neither a refusal nor a counted replacement: MarkEdited is skipped and the caller
  // goes on.
  if (answer == 3) return 2;
  MarkEdited(t, at, index, flags, before, after);
  ++r.replaced;
  return 1;
}

// Every editable matching cell from the first row on; the first refusal stops. A beep
// when nothing was replaced.
void ReplaceAll(Table& t, ReplaceState& r) {
  int before = r.replaced;
  for (LONG idx = 0; idx < DisplayRowCount(t); ++idx) {
    LONG row = RowAtDisplay(t, idx);
    if (!FetchRow(t, row)) break;
    for (int p = 0; p < static_cast<int>(t.order.size()); ++p) {
      if (!Editable(t, p, row) || !Matches(CellText(t, row, t.order[p]), r.search)) continue;
      // ReplaceCurrent works on the current cell, so the focus has to get there first. On a
      // refusal the focus stays on the refused cell, and replacements already made are kept.
      if (!MoveFocus(t, row, p) || ReplaceCurrent(t, r) == 0) {
        MessageBeep(0);
        return;
      }
    }
  }
  // Compared with the count at the start, because `replaced` still holds the hits of earlier
  // presses.
  if (r.replaced == before) MessageBeep(0);
}

void ReadSearchFields(HWND dlg, SearchBlock& s) {
  GetDlgItemText(dlg, kIdText, s.text, sizeof s.text);
  s.matchCase = static_cast<WORD>(IsDlgButtonChecked(dlg, kIdCase));
  s.wholeCell = static_cast<WORD>(IsDlgButtonChecked(dlg, kIdWhole));
}

// Unlike the search dialog, this one works on the table while it stays open; only IDCANCEL closes
// it. The default button carries IDOK but means "find next", so Enter searches on.
BOOL CALLBACK ReplaceDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  static ReplaceState* r;
  switch (msg) {
    case WM_INITDIALOG:
      r = reinterpret_cast<ReplaceState*>(lParam);
      SetDlgItemText(dlg, kIdText, r->search.text);
      SetDlgItemText(dlg, kIdWith, r->with);
      CheckDlgButton(dlg, kIdCase, r->search.matchCase);
      CheckDlgButton(dlg, kIdWhole, r->search.wholeCell);
      return TRUE;
    case WM_COMMAND: {
      WORD id = static_cast<WORD>(wParam);
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id != IDOK && id != kIdReplace && id != kIdReplaceAll) break;
      ReadSearchFields(dlg, r->search);
      GetDlgItemText(dlg, kIdWith, r->with, sizeof r->with);
      Table& t = *r->table;
      // An open cell editor has to be ended first, since the search and the replacement work on
      // the stored cell texts. If it cannot be ended, nothing is searched or replaced.
      if (!r->search.text[0] || !EndEdit(t, true)) {
        MessageBeep(0);
        return TRUE;
      }
      // Find next only searches. Replace handles the current cell first and searches on after 1
      // (replaced) or 2 (nothing to replace there), so pressing it on a cell without a match
      // simply finds the first one.
      if (id == kIdReplaceAll) {
        ReplaceAll(t, *r);
      } else if (id == IDOK || ReplaceCurrent(t, *r) != 0) {
        if (!FindNext(t, r->search)) MessageBeep(0);
      } else {
        MessageBeep(0);  // the document refused the new text: stay on the cell
      }
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Table settings ----
struct StyleState {
  TableStyle style;
};

constexpr WORD kIdFontText = 301, kIdFont = 302, kIdTextColor = 303, kIdPickText = 304, kIdBackColor = 305,
               kIdPickBack = 306, kIdDefault = 307;

// Red, green, blue in decimal: the COLORREF 0x000080FF gives "255, 128, 0", as red is in the
// lowest byte.
std::string ColorText(COLORREF c) {
  return std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " + std::to_string(GetBValue(c));
}

void ShowStyle(HWND dlg, const TableStyle& s) {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  // A negative lfHeight is the character height in pixels and is turned into points with rounding:
  // -13 at 96 dpi is 13 * 72 / 96 = 9.75, shown as 10. 96 stands in when there is no screen DC or
  // it reports 0.
  int points = s.font.lfHeight < 0 ? MulDiv(-s.font.lfHeight, 72, dpi ? dpi : 96) : s.font.lfHeight;
  std::string font = std::string(s.font.lfFaceName) + ", " + std::to_string(points) + " pt";
  if (s.font.lfWeight >= FW_BOLD) font += KrnText(IDS_TBL_BOLD);
  if (s.font.lfItalic) font += KrnText(IDS_TBL_ITALIC);
  SetDlgItemText(dlg, kIdFontText, font.c_str());
  SetDlgItemText(dlg, kIdTextColor, ColorText(s.textColor).c_str());
  SetDlgItemText(dlg, kIdBackColor, ColorText(s.backColor).c_str());
}

bool PickColor(HWND dlg, COLORREF* color) {
  // Static, so the custom colours the user mixes are still offered at the next call, for text and
  // background alike.
  static COLORREF custom[16];
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dlg;
  cc.rgbResult = *color;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  // On cancel `*color` keeps its value, and the false result tells the background case to leave
  // the brush alone.
  if (!ChooseColor(&cc)) return false;
  *color = cc.rgbResult;
  return true;
}

BOOL CALLBACK StyleDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  static StyleState* st;
  switch (msg) {
    case WM_INITDIALOG:
      st = reinterpret_cast<StyleState*>(lParam);
      ShowStyle(dlg, st->style);
      return TRUE;
    case WM_COMMAND:
      switch (static_cast<WORD>(wParam)) {
        case kIdFont: {
          // The font dialog works on a copy, so cancelling it cannot leave a half-changed font in
          // the style.
          LOGFONT lf = st->style.font;
          CHOOSEFONT cf{};
          cf.lStructSize = sizeof cf;
          cf.hwndOwner = dlg;
          cf.lpLogFont = &lf;
          cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
          if (ChooseFont(&cf)) st->style.font = lf;
          break;
        }
        case kIdPickText:
          PickColor(dlg, &st->style.textColor);
          break;
        case kIdPickBack:
          if (PickColor(dlg, &st->style.backColor)) {
            // The style holds the background twice, as a colour and as a brush; both have to
            // change together.
            st->style.brush.lbStyle = BS_SOLID;
            st->style.brush.lbColor = st->style.backColor;
          }
          break;
        case kIdDefault:
          DLLGETDEFAULTTABLESETTINGS(GetParent(dlg), &st->style);
          break;
        case IDOK:
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
      // Reached by the cases that break, which may have changed the style; OK and Cancel have
      // returned by then.
      ShowStyle(dlg, st->style);
      return TRUE;
  }
  return FALSE;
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
  // Working copies: the table and its column records are not touched until the dialog ends with
  // IDOK, so Cancel has nothing to undo.
  std::vector<ColumnEdit> edits;  // by column index
  int shown = -1;
};

constexpr WORD kIdList = 201, kIdTitle = 202, kIdWidth = 203, kIdFormat = 204, kIdHidden = 205;

// Takes the fields back into the edit of the column on show. It has to run before ShowColumn,
// which overwrites both the fields and `shown`, and before OK closes the dialog.
void StoreShown(HWND dlg, SettingsState& s) {
  if (s.shown < 0) return;
  ColumnEdit& e = s.edits[s.shown];
  char buf[256];
  GetDlgItemText(dlg, kIdTitle, buf, sizeof buf);
  e.title = buf;
  BOOL ok = FALSE;
  UINT w = GetDlgItemInt(dlg, kIdWidth, &ok, FALSE);
  // Text that is not an unsigned number leaves the old width in place; larger numbers are cut, so
  // 5000 becomes 4000.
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
      // The list follows the display order while the edits go by column index, so a list position
      // is translated through `order`: with order {2, 0, 1} the first line is column 2. This holds
      // only while the list box is not sorted, so LBS_SORT must stay out of its style.
      for (int index : s->table->order)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->edits[index].title.c_str()));
      // LB_SETCURSEL sends no LBN_SELCHANGE, which is why the first column is shown explicitly
      // afterwards.
      SendMessage(list, LB_SETCURSEL, 0, 0);
      if (!s->edits.empty()) ShowColumn(dlg, *s, s->table->order[0]);
      return TRUE;
    }
    case WM_COMMAND:
      // In 16-bit WM_COMMAND wParam is the control id alone, and the notification code is in the
      // high word of lParam.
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

// Zeroed, so a new search has no text and both options off. The handle belongs to the caller until
// TBLSEARCHFINISH.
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
BOOL TBLSEARCHEXECUTE(HWND table, HGLOBAL search, HGLOBAL longHandle) {
  Table* t = TableFromWindow(table);
  auto* p = search ? static_cast<SearchBlock*>(GlobalLock(search)) : nullptr;
  if (!t || !p) return FALSE;
  // Works on a copy, so the block need not stay locked while rows are fetched and the focus moves.
  SearchBlock s = *p;
  GlobalUnlock(search);
  if (!s.text[0] || !EndEdit(*t, true)) return FALSE;
  if (FindNext(*t, s, HasLongSupport(*t, longHandle))) return TRUE;
  MessageBeep(0);
  return FALSE;
}

BOOL TBLDODLGREPLACE(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return FALSE;
  // The texts of the last replace are offered again.
  static SearchBlock last{};
  static char lastWith[256];
  ReplaceState r{t, last, {}, 0};
  memcpy(r.with, lastWith, sizeof r.with);
  Template tpl(KrnText(IDS_TBL_REPLACE), 240, 78);
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 8, 50, 10, KrnText(IDS_TBL_FINDWHAT));
  tpl.Item(kEdit, kIdText, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 6, 110, 12, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 24, 50, 10, KrnText(IDS_TBL_REPLACEWITH));
  tpl.Item(kEdit, kIdWith, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 22, 110, 12, "");
  tpl.Item(kButton, kIdCase, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 42, 80, 10, KrnText(IDS_TBL_MATCHCASE));
  tpl.Item(kButton, kIdWhole, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 56, 80, 10, KrnText(IDS_TBL_WHOLECELL));
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 180, 6, 54, 14, KrnText(IDS_TBL_FINDNEXT));
  tpl.Item(kButton, kIdReplace, BS_PUSHBUTTON | WS_TABSTOP, 180, 24, 54, 14, KrnText(IDS_TBL_REPLACEONE));
  tpl.Item(kButton, kIdReplaceAll, BS_PUSHBUTTON | WS_TABSTOP, 180, 42, 54, 14, KrnText(IDS_TBL_REPLACEALL));
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 180, 60, 54, 14, KrnText(IDS_TBL_CLOSE));
  RunDialog(table, tpl, ReplaceDlgProc, reinterpret_cast<LPARAM>(&r));
  // The table may have been destroyed while the dialog ran; then `t` is no longer valid and the
  // texts are not remembered.
  if (!IsWindow(table)) return FALSE;
  last = r.search;
  memcpy(lastWith, r.with, sizeof lastWith);
  return r.replaced > 0;
}

// The two windows come in either order (documents pass them so): the one that is a table
// is the table, the other the document that keeps the TableStyle (KDM_GETTABLESTYLE /
// KDM_SETTABLESTYLE). Without a document the table's own font is set.
BOOL TBLDODLGTABLESETTINGS(HWND first, HWND second) {
  // If `first` is not a table, `second` is taken untested; the null check on `t` below covers the
  // case that neither is one.
  HWND table = TableFromWindow(first) ? first : second;
  HWND document = table == first ? second : first;
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return FALSE;
  // The same window passed twice, or a document window that no longer exists, is treated as no
  // document.
  if (document == table || (document && !IsWindow(document))) document = nullptr;
  StyleState st{};
  // The defaults go in first, so fields that the document or the font object does not fill still
  // have values.
  DLLGETDEFAULTTABLESETTINGS(document, &st.style);
  if (document) {
    SendMessage(document, KDM_GETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&st.style));
  } else if (t->font) {
    GetObject(t->font, sizeof st.style.font, &st.style.font);
  }
  TableStyle before = st.style;
  Template tpl(KrnText(IDS_TBL_SETTINGS), 210, 84);
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 8, 50, 10, KrnText(IDS_TBL_FONTLABEL));
  tpl.Item(kStatic, kIdFontText, SS_LEFT, 56, 8, 90, 10, "");
  tpl.Item(kButton, kIdFont, BS_PUSHBUTTON | WS_TABSTOP, 150, 6, 54, 14, KrnText(IDS_TBL_FONTBUTTON));
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 26, 50, 10, KrnText(IDS_TBL_TEXTLABEL));
  tpl.Item(kStatic, kIdTextColor, SS_LEFT, 56, 26, 90, 10, "");
  tpl.Item(kButton, kIdPickText, BS_PUSHBUTTON | WS_TABSTOP, 150, 24, 54, 14, KrnText(IDS_TBL_TEXTBUTTON));
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 44, 50, 10, KrnText(IDS_TBL_BACKLABEL));
  tpl.Item(kStatic, kIdBackColor, SS_LEFT, 56, 44, 90, 10, "");
  tpl.Item(kButton, kIdPickBack, BS_PUSHBUTTON | WS_TABSTOP, 150, 42, 54, 14, KrnText(IDS_TBL_BACKBUTTON));
  tpl.Item(kButton, kIdDefault, BS_PUSHBUTTON | WS_TABSTOP, 6, 64, 54, 14, KrnText(IDS_TBL_DEFAULT));
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 94, 64, 54, 14, KrnText(IDS_TBL_OK));
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 150, 64, 54, 14, KrnText(IDS_TBL_CANCEL));
  if (RunDialog(table, tpl, StyleDlgProc, reinterpret_cast<LPARAM>(&st)) != IDOK || !IsWindow(table)) return FALSE;
  // OK without any change returns FALSE too, and neither the document nor the table hears of it.
  if (memcmp(&before, &st.style, sizeof before) == 0) return FALSE;
  if (document) {
    SendMessage(document, KDM_SETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&st.style));
  } else if (HFONT font = CreateFontIndirect(&st.style.font)) {
    SendMessage(table, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    t->ownFont = true;
  }
  Notify(*t, TBLN_SETTINGSCHANGED);
  return TRUE;
}

BOOL TBLDODLGSEARCH(HWND table, HGLOBAL search) {
  // The block stays locked for the whole dialog, because SearchDlgProc reads and writes it
  // directly.
  auto* s = search ? static_cast<SearchBlock*>(GlobalLock(search)) : nullptr;
  if (!s) return FALSE;
  Template tpl(KrnText(IDS_TBL_FIND), 200, 62);
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 6, 8, 30, 10, KrnText(IDS_TBL_FINDLABEL));
  tpl.Item(kEdit, kIdText, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 150, 12, "");
  tpl.Item(kButton, kIdCase, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 24, 90, 10, KrnText(IDS_TBL_MATCHCASE));
  tpl.Item(kButton, kIdWhole, BS_AUTOCHECKBOX | WS_TABSTOP, 100, 24, 90, 10, KrnText(IDS_TBL_WHOLECELL));
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 84, 42, 50, 14, KrnText(IDS_TBL_OK));
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 42, 50, 14, KrnText(IDS_TBL_CANCEL));
  int r = RunDialog(table, tpl, SearchDlgProc, reinterpret_cast<LPARAM>(s));
  GlobalUnlock(search);
  return r == IDOK;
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
      // The name field holds two strings, the name and behind its NUL the display format. With a
      // name of 4 characters the format starts at offset 5; a name that leaves no byte behind its
      // NUL has none.
      size_t n = strnlen(tc->name, TBLCOL_NAMESIZE);
      if (n + 1 < TBLCOL_NAMESIZE) format = tc->name + n + 1;
    }
    // Pushed for every column, hidden ones included, so that an edit's index is the column's
    // index; the dialog and the loop after it rely on that.
    s.edits.push_back({title, c.width, format, (c.state & TBLCOL_HIDDEN) != 0});
  }
  Template tpl(KrnText(IDS_TBL_COLUMNS), 220, 120);
  tpl.Item(kListBox, kIdList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 6, 6, 80, 106, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 8, 40, 10, KrnText(IDS_TBL_TITLE));
  tpl.Item(kEdit, kIdTitle, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 134, 6, 80, 12, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 24, 40, 10, KrnText(IDS_TBL_WIDTH));
  tpl.Item(kEdit, kIdWidth, WS_BORDER | WS_TABSTOP, 134, 22, 40, 12, "");
  tpl.Item(kStatic, 0xFFFF, SS_LEFT, 92, 40, 40, 10, KrnText(IDS_TBL_FORMAT));
  tpl.Item(kEdit, kIdFormat, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 134, 38, 80, 12, "");
  tpl.Item(kButton, kIdHidden, BS_AUTOCHECKBOX | WS_TABSTOP, 92, 56, 80, 10, KrnText(IDS_TBL_HIDDEN));
  tpl.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 108, 100, 50, 14, KrnText(IDS_TBL_OK));
  tpl.Item(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 164, 100, 50, 14, KrnText(IDS_TBL_CANCEL));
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
        // Name, its NUL, the format and its NUL must fit: with n = 4 the format may have
        // TBLCOL_NAMESIZE - 6 characters, and its NUL then falls on the last byte of the field.
        // Longer formats are cut.
        size_t room = TBLCOL_NAMESIZE - n - 2;
        std::string f = e.format.substr(0, room);
        memcpy(tc->name + n + 1, f.c_str(), f.size() + 1);
        // Measured after the new format is in the record, since the record is what gets measured.
        // The data width can grow here but not shrink.
        int width = TBLCALCCOLUMNDATAWIDTH(serverType, tc);
        c.dataWidth = std::max(c.dataWidth, width);
      }
      TBLCOLARRAYUNLOCK(columns);
    }
  }
  // Widths and hidden columns may have changed, so the scroll ranges are recomputed before the
  // repaint and before the document is told.
  UpdateScrollBars(*t);
  InvalidateRect(table, nullptr, TRUE);
  Notify(*t, TBLN_SETTINGSCHANGED);
  return TRUE;
}

}  // extern "C"
