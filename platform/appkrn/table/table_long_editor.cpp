// Long-cell support (TBLLONG*): a pane over the lower part of the table that shows and
// edits the long text value of the current row's long cell. The pane reads the value and
// writes it back through the table's long-cell messages (TBLM_LONGREAD, TBLM_LONGSTORE),
// which the table offers to its owner first; an owner that does not take them leaves the
// table's own long cells to serve them. The pane follows the current row: before the row
// changes, an edited value is stored for the row it belongs to.
//
// In browse mode (TBLLONGMODE), on a read-only column and for a value longer than the
// pane can hold or not text, the pane only shows the value: storing what it shows would
// lose the rest.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/win/win_commdlg.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn::table {

struct LongSupport {
  HGLOBAL handle = nullptr;
  HWND table = nullptr;
  LPARAM client = 0;  // the document's object client
  bool browse = true;
  HWND pane = nullptr;
  HWND edit = nullptr;
  LONG row = TBL_NOROW;
  WORD column = 0;  // id
  bool readOnly = false;
};

namespace {

constexpr char kPaneClass[] = TBL_LONGPANECLASSNAME;
constexpr WORD kEditId = 1;
constexpr LONG kPaneLimit = 0xFFFE;  // what an edit control holds

std::map<HGLOBAL, LongSupport>& Supports() {
  static std::map<HGLOBAL, LongSupport> map;
  return map;
}

LongSupport* Find(HGLOBAL h) {
  auto it = Supports().find(h);
  return it == Supports().end() ? nullptr : &it->second;
}

LongSupport* OfPane(HWND pane) {
  for (auto& [h, s] : Supports())
    if (s.pane == pane) return &s;
  return nullptr;
}

std::string Title(Table& t, WORD column) {
  int index = ColumnIndexOfId(t, column);
  char title[256] = "";
  if (index >= 0) GetWindowText(t.columns[index].heading, title, sizeof title);
  return title;
}

void Layout(LongSupport& s) {
  Table* t = TableFromWindow(s.table);
  if (!t || !s.pane) return;
  RECT rc;
  GetClientRect(s.table, &rc);
  int top = std::max<int>(t->headerHeight + 3 * t->lineHeight, rc.bottom / 2);
  MoveWindow(s.pane, 0, top, rc.right, std::max<int>(0, rc.bottom - top), TRUE);
  RECT in;
  GetClientRect(s.pane, &in);
  MoveWindow(s.edit, 0, t->lineHeight, in.right, std::max<int>(0, in.bottom - t->lineHeight), TRUE);
}

// The value of a long cell, as the owner (or else the table) serves it; *text false
// when it is not text (bytes after a NUL): the pane then shows what comes before.
bool ReadValue(Table& t, LONG row, WORD column, std::string* text, bool* isText) {
  int index = ColumnIndexOfId(t, column);
  if (index < 0) return false;
  TblLongRequest rq{static_cast<BYTE>(index), 0, row, nullptr, kPaneLimit + 1, 0};
  SendMessage(t.hwnd, TBLM_LONGREAD, 1, reinterpret_cast<LPARAM>(&rq));
  text->clear();
  *isText = true;
  if (!rq.value || rq.status) return rq.status == 0;
  DWORD size = JMEMSIZE(rq.value);
  size_t limit = size ? size : static_cast<size_t>(std::max<LONG>(rq.size, 0));
  const char* p = static_cast<const char*>(rq.value);
  size_t n = strnlen(p, limit);
  text->assign(p, n);
  for (size_t i = n; i < limit && *isText; ++i) *isText = p[i] == 0;
  return true;
}

void Load(LongSupport& s, Table& t, LONG row, WORD column) {
  s.row = row;
  s.column = column;
  std::string text;
  bool isText = true;
  bool ok = row != TBL_NOROW && ReadValue(t, row, column, &text, &isText);
  int index = ColumnIndexOfId(t, column);
  bool columnReadOnly = index < 0 || (t.columns[index].state & (TBLCOL_READONLY | TBLCOL_READONLYSTATE));
  s.readOnly = s.browse || columnReadOnly || !ok || !isText || text.size() > static_cast<size_t>(kPaneLimit);
  if (text.size() > static_cast<size_t>(kPaneLimit)) text.resize(kPaneLimit);
  SetWindowText(s.edit, text.c_str());
  SendMessage(s.edit, EM_SETREADONLY, s.readOnly, 0);
  SendMessage(s.edit, EM_SETMODIFY, FALSE, 0);
  InvalidateRect(s.pane, nullptr, TRUE);
}

// Stores an edited value for the row it was read from; false when the owner refused.
bool Store(LongSupport& s, Table& t) {
  if (!s.edit || s.readOnly || !SendMessage(s.edit, EM_GETMODIFY, 0, 0) || s.row == TBL_NOROW) return true;
  int n = GetWindowTextLength(s.edit);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(s.edit, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  if (!StoreLongValue(t, s.row, s.column, text)) return false;
  SendMessage(s.edit, EM_SETMODIFY, FALSE, 0);
  SendMessage(t.hwnd, TBLM_SETROWFLAGS, ROW_LONGCHANGED | (IsInsertRow(s.row) ? 0 : ROW_UPDATED),
              MAKELONG(s.row, 1));
  Notify(t, TBLN_CELLEDITED, s.row);
  return true;
}

// ---- The value to and from files ----

// The pane keeps the focus across the dialog.
bool AskFile(HWND owner, HWND edit, bool save, char (&file)[260]) {
  file[0] = 0;
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  std::string filter = std::string(KrnText(IDS_TBL_TEXTFILES)) + '\0' + "*.TXT" + '\0' + KrnText(IDS_FD_ALLFILES) + '\0' +
                       "*.*" + '\0';
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "txt";
  ofn.lpstrTitle = KrnText(save ? IDS_TBL_COPYTOFILE : IDS_TBL_INSERTFROMFILE);
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (IsWindow(edit)) SetFocus(edit);
  return ok;
}

void Complain(HWND owner, HWND edit, const std::string& text) {
  MessageBox(owner, text.c_str(), KrnText(IDS_TBL_LONGVALUE), MB_OK | MB_ICONSTOP);
  if (IsWindow(edit)) SetFocus(edit);
}

// Replaced as every file is: a failed write leaves the old file, the target keeps its
// mode and links, and a read-only one is refused.
bool WriteValue(const std::string& path, const std::string& text, int* error) {
  std::string host = win::HostPath(path);
  *error = ENOENT;
  return !host.empty() && win::ReplaceFileContents(host, text, error);
}

// The text of a file that fits into `room` characters; an error text otherwise.
bool ReadText(const std::string& path, size_t room, std::string* text, std::string* error) {
  OFSTRUCT of{};
  HFILE f = OpenFile(path.c_str(), &of, OF_READ);
  if (f == HFILE_ERROR) {
    *error = KrnTextf(IDS_TBL_FILEUNREADABLE, path.c_str(), win::OpenFailureReason(of.nErrCode).c_str());
    return false;
  }
  LONG size = _llseek(f, 0, 2);
  _llseek(f, 0, 0);
  bool ok = size >= 0 && static_cast<size_t>(size) <= room;
  if (ok) {
    text->resize(static_cast<size_t>(size));
    ok = _lread(f, text->data(), static_cast<UINT>(size)) == static_cast<UINT>(size);
    if (!ok) *error = KrnTextf(IDS_TBL_FILEUNREADABLE, path.c_str(), KrnText(IDS_TBL_READFAULT));
  } else {
    *error = KrnTextf(IDS_TBL_FILETOOLARGE, path.c_str());
  }
  _lclose(f);
  if (ok && text->find('\0') != std::string::npos) {
    *error = KrnTextf(IDS_TBL_FILENOTTEXT, path.c_str());
    ok = false;
  }
  return ok;
}

void CopyToFile(LongSupport& s) {
  char file[260];
  if (!AskFile(s.pane, s.edit, true, file)) return;
  int n = GetWindowTextLength(s.edit);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(s.edit, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  int error = 0;
  if (!WriteValue(file, text, &error))
    Complain(s.pane, s.edit, KrnTextf(IDS_TBL_WRITEFAILED, file, win::WriteFailureReason(error).c_str()));
}

void InsertFromFile(LongSupport& s) {
  char file[260];
  if (s.readOnly || !AskFile(s.pane, s.edit, false, file)) return;
  DWORD sel = static_cast<DWORD>(SendMessage(s.edit, EM_GETSEL, 0, 0));
  size_t kept = static_cast<size_t>(GetWindowTextLength(s.edit)) - (HIWORD(sel) - LOWORD(sel));
  std::string text, error;
  if (!ReadText(file, static_cast<size_t>(kPaneLimit) - std::min<size_t>(kept, kPaneLimit), &text, &error)) {
    Complain(s.pane, s.edit, error);
    return;
  }
  SendMessage(s.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

WNDPROC g_editProc = nullptr;

LRESULT CALLBACK PaneEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    if (LongSupport* s = OfPane(GetParent(hwnd)))
      if (Table* t = TableFromWindow(s->table)) CloseLongEditor(*t, true);
    return 0;
  }
  return CallWindowProc(g_editProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LongSupport* s = OfPane(hwnd);
  Table* t = s ? TableFromWindow(s->table) : nullptr;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (s && t) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        rc.bottom = t->lineHeight;
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, t->font ? static_cast<HGDIOBJ>(t->font) : GetStockObject(ANSI_VAR_FONT));
        SetBkMode(dc, TRANSPARENT);
        std::string caption = Title(*t, s->column);
        if (s->readOnly) caption += KrnText(IDS_TBL_READONLY);
        InflateRect(&rc, -4, 0);
        DrawText(dc, caption.c_str(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      if (s && s->edit) SetFocus(s->edit);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterPaneClass() {
  WNDCLASS probe;
  if (GetClassInfo(nullptr, kPaneClass, &probe)) return;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = PaneProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kPaneClass;
  RegisterClass(&wc);
}

void DestroyPane(LongSupport& s) {
  HWND pane = s.pane;
  s.pane = s.edit = nullptr;
  s.row = TBL_NOROW;
  if (pane && IsWindow(pane)) DestroyWindow(pane);
}

}  // namespace

// The value goes over in a kernel block of exactly its length (none for an empty value).
// Owners differ: one copies the value into its cell, another keeps the block itself as
// the cell's; a block the row's cell now holds is not freed here.
bool StoreLongValue(Table& t, LONG row, WORD column, std::string_view value) {
  char* block = nullptr;
  if (!value.empty()) {
    block = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(value.size())));
    if (!block) {
      Notify(t, TBLN_OUTOFMEMORY);
      return false;
    }
    memcpy(block, value.data(), value.size());
  }
  int column0 = ColumnIndexOfId(t, column);
  if (column0 < 0) {
    JMEMFREE(block);
    return false;
  }
  TblLongRequest rq{static_cast<BYTE>(column0), 0, row, block, static_cast<LONG>(value.size()), 0};
  HWND table = t.hwnd;
  bool stored = SendMessage(table, TBLM_LONGSTORE, 0, reinterpret_cast<LPARAM>(&rq)) && !rq.status;
  Table* still = TableFromWindow(table);
  int index = still ? ColumnIndexOfId(*still, column) : -1;
  Row* r = index >= 0 ? FindRow(*still, NormalRow(row)) : nullptr;
  bool kept = block && r && static_cast<size_t>(index) < r->longs.size() && r->longs[index].data == block;
  if (!kept) JMEMFREE(block);
  return stored;
}

bool OpenLongEditor(Table& t, LONG row, int index) {
  LongSupport* s = Find(t.longSupport);
  if (!s || index < 0 || !t.columns[index].isLong || row == TBL_NOROW) return false;
  if (s->pane) {
    if (!Store(*s, t)) return false;
    Load(*s, t, row, t.columns[index].id);
    SetFocus(s->edit);
    return true;
  }
  RegisterPaneClass();
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowWord(t.hwnd, GWW_HINSTANCE));
  s->pane = CreateWindow(kPaneClass, "", WS_CHILD | WS_BORDER | WS_CLIPCHILDREN, 0, 0, 0, 0, t.hwnd, nullptr, inst,
                         nullptr);
  if (!s->pane) return false;
  s->edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                         0, 0, 0, 0, s->pane, WordToHandle<HMENU>(kEditId), inst, nullptr);
  if (!s->edit) {
    DestroyPane(*s);
    Notify(t, TBLN_OUTOFMEMORY);
    return false;
  }
  WNDPROC previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaneEditProc)));
  if (!g_editProc) g_editProc = previous;
  SendMessage(s->edit, WM_SETFONT, reinterpret_cast<WPARAM>(CellFont(t)), 0);
  SendMessage(s->edit, EM_LIMITTEXT, kPaneLimit, 0);
  Layout(*s);
  Load(*s, t, row, t.columns[index].id);
  ShowWindow(s->pane, SW_SHOW);
  SetFocus(s->edit);
  return true;
}

bool HasLongSupport(Table& t, HGLOBAL longHandle) { return longHandle && t.longSupport == longHandle; }

bool ReadLongText(Table& t, LONG row, WORD column, std::string* text) {
  bool isText;
  return ReadValue(t, row, column, text, &isText) && !text->empty();
}

void SelectInLongEditor(Table& t, size_t at, size_t length) {
  LongSupport* s = Find(t.longSupport);
  if (!s || !s->edit) return;
  SendMessage(s->edit, EM_SETSEL, 0, MAKELONG(std::min<size_t>(at, 0xFFFF), std::min<size_t>(at + length, 0xFFFF)));
}

void LongEditorFollow(Table& t) {
  LongSupport* s = Find(t.longSupport);
  if (!s || !s->pane || s->row == t.curRow) return;
  Store(*s, t);
  if (t.curRow == TBL_NOROW) {
    CloseLongEditor(t, false);
    return;
  }
  Load(*s, t, t.curRow, s->column);
}

void CloseLongEditor(Table& t, bool store) {
  LongSupport* s = Find(t.longSupport);
  if (!s || !s->pane) return;
  if (store && !Store(*s, t)) {
    MessageBeep(0);  // refused: the pane stays with the text
    return;
  }
  bool focused = GetFocus() == s->edit;
  DestroyPane(*s);
  if (focused && IsWindow(t.hwnd)) SetFocus(t.hwnd);
}

void LayoutLongEditor(Table& t) {
  if (LongSupport* s = Find(t.longSupport)) Layout(*s);
}

// The support itself stays until the document finishes it.
void EndLongSupport(Table& t) {
  if (LongSupport* s = Find(t.longSupport)) {
    DestroyPane(*s);
    s->table = nullptr;
  }
  t.longSupport = nullptr;
}

// The owner did not take a long-cell message: the table's own long cells serve it.
LRESULT LongCellMessage(Table& t, UINT msg, LPARAM lParam) {
  auto* rq = reinterpret_cast<TblLongRequest*>(lParam);
  if (!rq) return 0;
  int index = rq->column < t.columns.size() ? rq->column : -1;
  Row* r = FindRow(t, NormalRow(rq->row));
  rq->status = 0;
  if (index < 0 || !r) {
    rq->status = 1;
    return 0;
  }
  EnsureLongs(t, *r);
  LongCell& cell = r->longs[index];
  switch (msg) {
    case TBLM_LONGREAD:
      rq->value = cell.data;
      rq->size = cell.data ? cell.length : 0;
      return cell.data != nullptr;
    case TBLM_LONGSIZE:
      rq->size = cell.data ? cell.length : 0;
      return 1;
    case TBLM_LONGSTORE: {
      LONG n = rq->value ? std::max<LONG>(rq->size, 0) : 0;
      if (n == 0) {  // an empty value is no value
        JMEMFREE(cell.data);
        cell = LongCell{};
        InvalidateRow(t, NormalRow(rq->row));
        return 1;
      }
      // A copy with a NUL after it for readers of C strings; the length leaves it out.
      void* copy = JMEMALLOC(static_cast<DWORD>(n + 1));
      if (!copy) {
        rq->status = 1;
        return 0;
      }
      if (n && rq->value) memcpy(copy, rq->value, static_cast<size_t>(n));
      static_cast<char*>(copy)[n] = 0;
      JMEMFREE(cell.data);
      cell = LongCell{0, n, 0, copy};
      InvalidateRow(t, NormalRow(rq->row));
      return 1;
    }
  }
  return 0;
}

}  // namespace appkrn::table

using namespace appkrn::table;

extern "C" {

HGLOBAL TBLLONGINIT(HWND table) {
  Table* t = TableFromWindow(table);
  if (!t) return nullptr;
  if (t->longSupport) return t->longSupport;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
  if (!h) return nullptr;
  LongSupport& s = Supports()[h];
  s.handle = h;
  s.table = table;
  t->longSupport = h;
  return h;
}

BOOL TBLLONGCLIENT(HGLOBAL h, LPARAM client) {
  LongSupport* s = Find(h);
  if (!s) return FALSE;
  s->client = client;
  return TRUE;
}

BOOL TBLLONGMODE(HGLOBAL h, BOOL browse) {
  LongSupport* s = Find(h);
  Table* t = s ? TableFromWindow(s->table) : nullptr;
  if (!s) return FALSE;
  bool was = s->browse;
  s->browse = browse != 0;
  if (t && s->pane && was != s->browse) {
    if (s->browse) Store(*s, *t);  // what was edited before the switch is kept
    Load(*s, *t, s->row, s->column);
  }
  return TRUE;
}

void TBLLONGFINISH(HGLOBAL h) {
  LongSupport* s = Find(h);
  if (!s) return;
  if (Table* t = TableFromWindow(s->table)) EndLongSupport(*t);
  Supports().erase(h);
  GlobalFree(h);
}

// After the column settings changed: the pane's title, font and layout are renewed.
void TBLLONGUPDATESCROLLSTYLE(HGLOBAL h) {
  LongSupport* s = Find(h);
  Table* t = s ? TableFromWindow(s->table) : nullptr;
  if (!t || !s->pane) return;
  if (ColumnIndexOfId(*t, s->column) < 0) {
    CloseLongEditor(*t, false);
    return;
  }
  SendMessage(s->edit, WM_SETFONT, reinterpret_cast<WPARAM>(CellFont(*t)), TRUE);
  Layout(*s);
  InvalidateRect(s->pane, nullptr, TRUE);
}

// Table notifications: the pane follows the current row and goes with the rows.
BOOL TBLLONGTABLENOTIFY(HGLOBAL h, WPARAM, LPARAM lParam) {
  LongSupport* s = Find(h);
  Table* t = s ? TableFromWindow(s->table) : nullptr;
  if (!t || !s->pane) return FALSE;
  switch (HIWORD(lParam)) {
    case TBLN_ROWCHANGED:
    case TBLN_ROWCHANGING:
      LongEditorFollow(*t);
      break;
    case TBLN_FREELONGS:
      CloseLongEditor(*t, false);
      break;
  }
  return FALSE;
}

HWND TBLLONGGETEDITWND(HGLOBAL h) {
  LongSupport* s = Find(h);
  return s ? s->edit : nullptr;
}

// The pane takes the Edit menu's commands while it has the focus.
BOOL TBLCANEDITLONG(HGLOBAL h) {
  LongSupport* s = Find(h);
  return s && s->edit && GetFocus() == s->edit;
}

// Closes the pane, storing what was edited; FALSE when the owner refused the value.
BOOL TBLSENDDISPLAYMESSAGE(HGLOBAL h) {
  LongSupport* s = Find(h);
  Table* t = s ? TableFromWindow(s->table) : nullptr;
  if (!t) return FALSE;
  CloseLongEditor(*t, true);
  return s->pane == nullptr;
}

BOOL TBLPROCESSLONGEDITCMD(HGLOBAL h, WORD command, LPARAM) {
  LongSupport* s = Find(h);
  if (!s || !s->edit) return FALSE;
  UINT msg = 0;
  switch (command) {
    case TBLCMD_UNDO: msg = EM_UNDO; break;
    case TBLCMD_CUT: msg = WM_CUT; break;
    case TBLCMD_COPY: msg = WM_COPY; break;
    case TBLCMD_PASTE: msg = WM_PASTE; break;
    case TBLCMD_CLEAR: msg = WM_CLEAR; break;
    case TBLCMD_SELECTALL:
      SendMessage(s->edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
      return TRUE;
    case TBLCMD_COPYTOFILE:
      CopyToFile(*s);
      return TRUE;
    case TBLCMD_INSERTFROMFILE:
      InsertFromFile(*s);
      return TRUE;
    default:
      return FALSE;
  }
  SendMessage(s->edit, msg, 0, 0);
  return TRUE;
}

// The Edit menu's items while the pane has the focus: by its selection, its mode and the
// clipboard.
BOOL TBLSETLONGMENUSTATE(HWND, HGLOBAL h, HMENU menu) {
  LongSupport* s = Find(h);
  if (!s || !s->edit || !menu) return FALSE;
  DWORD sel = static_cast<DWORD>(SendMessage(s->edit, EM_GETSEL, 0, 0));
  bool selection = LOWORD(sel) != HIWORD(sel);
  bool edits = !s->readOnly;
  auto state = [](bool on) { return MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED); };
  EnableMenuItem(menu, TBLCMD_UNDO, state(edits && SendMessage(s->edit, EM_CANUNDO, 0, 0)));
  EnableMenuItem(menu, TBLCMD_COPY, state(selection));
  EnableMenuItem(menu, TBLCMD_CUT, state(selection && edits));
  EnableMenuItem(menu, TBLCMD_CLEAR, state(selection && edits));
  EnableMenuItem(menu, TBLCMD_PASTE, state(edits && IsClipboardFormatAvailable(CF_TEXT)));
  EnableMenuItem(menu, TBLCMD_SELECTALL, state(true));
  EnableMenuItem(menu, TBLCMD_COPYTOFILE, state(true));
  EnableMenuItem(menu, TBLCMD_INSERTFROMFILE, state(edits));
  return TRUE;
}

// Long values here are text: the object items of the Edit pop-up are grayed.
BOOL TBLSETOBJECTMENUSTATE(HGLOBAL h, HMENU popup) {
  if (!Find(h) || !popup) return FALSE;
  for (UINT id : {TBLCMD_OBJECTFIRST, TBLCMD_OBJECTFIRST + 1, TBLCMD_OBJECTFIRST + 2, TBLCMD_OBJECTFIRST + 3,
                  TBLCMD_OBJECTFIRST + 4, TBLCMD_OBJECTFIRST + 5, TBLCMD_OBJECTFIRST + 6, TBLCMD_OBJECTLINKS,
                  TBLCMD_INSERTOBJECT})
    EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
  return TRUE;
}

}  // extern "C"
