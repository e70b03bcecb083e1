// The join key dialog (see the header). Pictures and connectors of the picture list
// alternate: picture of join 0, connector 0, picture of join 1, ...; the connector after
// join i is item 2i + 1 and shows join i's connector.
#include "query/join_key_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/global_array.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "query/column_catalog.h"
#include "query/join_keys.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

using namespace qrydlg;

// Added to the link control in this order when the dialog opens, so index 0, "=", is the operator
// selected at the start. LoadJoin selects an operator by its text and StoreControls saves that
// text in the record, so the order can change but the wording must match stored records.
const char* const kOperators[] = {"=", "NOT =", ">", "NOT >", "<", "NOT <", ">=", "<="};
constexpr UINT kKeepLinesMessage = 1124;
constexpr DWORD kHelpContext = 12290;
// Item data that marks an entry of the picture list as picture or connector. They are negative, so
// they pass through WORD() before being packed into lParam.
constexpr SHORT kPictureData = -2, kConnectorData = -3;

// What the one open dialog works on. OnInitDialog allocates it and the WM_DESTROY branch of
// DLGJOINKEY deletes it, together with the bitmaps and a working array that was not handed to the
// document.
struct JoinKeyState {
  QueryDocument* doc = nullptr;
  HGLOBAL joins = nullptr;  // the working array; null while there are none
  // Index of the join the controls stand for, -1 when there is none. It counts joins, not items of
  // the picture list, where join 2 is item 4.
  int current = -1;
  // The controls may differ from the record of `current`. Code that selects columns through
  // AnnounceSelection sets this as a side effect, so LoadJoin clears it after those calls.
  bool edited = false;
  // 0 until the first joins are loaded, then 1; Apply stays disabled while it is 0.
  int editingState = 0;
  // Whether the document held column arrays before the dialog loaded any. Cancelling releases them
  // only if it did not.
  bool hadColumnArrays = false;
  bool outerJoins = false;
  int pictureHeight = 0;
  std::vector<HBITMAP> bitmaps;
  // A position of -1 means that the level has not been started, so the first pair is tried as it
  // is instead of being stepped over.
  int level = 1, leftPos = -1, rightPos = -1;  // the next-match search
};

// Null before WM_INITDIALOG and after WM_DESTROY; DLGJOINKEY answers FALSE to other messages in
// those times. It holds one state, so one such dialog can be open at a time.
JoinKeyState* g_state = nullptr;

// The module's own resources, also before its start routine ran. An object of this file
// tells the module: a program that refers to qryModule may hold its own copy of it.
const char kModuleAnchor = 0;
HINSTANCE Resources() { return qryModule.instance ? qryModule.instance : win::ModuleFromAddress(&kModuleAnchor); }

int Ask(HWND dialog, int textId, int captionId, UINT style) {
  return STRGWRITETEXT(dialog, Resources(), STRG_MESSAGEBOX, nullptr, WORD(captionId), WORD(textId), style);
}



int JoinCount(const JoinKeyState& s) { return s.joins ? HIWORD(QryArrayGetDims(s.joins)) : 0; }

// Copies the record out, so the array is locked just for the copy and callers may grow, shrink or
// write the array afterwards. On false, `out` keeps what it held.
bool ReadJoin(const JoinKeyState& s, int i, JoinKeyRecord& out) {
  auto* j = s.joins ? static_cast<JoinKeyRecord*>(QryArrayLock(s.joins, i)) : nullptr;
  if (!j) return false;
  out = *j;
  QryArrayUnlock(s.joins);
  return true;
}

// Does nothing when there is no array or the element cannot be locked; callers get no sign of it.
void WriteJoin(const JoinKeyState& s, int i, const JoinKeyRecord& in) {
  auto* j = s.joins ? static_cast<JoinKeyRecord*>(QryArrayLock(s.joins, i)) : nullptr;
  if (!j) return;
  *j = in;
  QryArrayUnlock(s.joins);
}

// Clears the whole field first, so no bytes of a longer earlier name remain, and copies at most N
// - 1 characters, so the text stays terminated. A 4 byte field given "NOT =" would hold "NOT".
template <size_t N>
void CopyField(char (&to)[N], const std::string& from) {
  memset(to, 0, N);
  strncpy(to, from.c_str(), N - 1);
}

std::string PickedTable(HWND dialog, int pickerId) {
  HWND picker = Item(dialog, pickerId);
  return ListItemText(picker, int(SendMessage(picker, CB_GETCURSEL, 0, 0)), true);
}

int Selection(HWND dialog, int listId) { return int(Send(dialog, listId, LB_GETCURSEL)); }

// The line of a side drawn to the list's selected row, counted from the first visible row.
void DrawSideLine(HWND dialog, int listId) {
  int side = listId == IDC_JK_LEFTCOLUMNS ? LK_LEFT : LK_RIGHT;
  int selected = Selection(dialog, listId);
  int row = selected < 0 ? -1 : selected - int(Send(dialog, listId, LB_GETTOPINDEX));
  Send(dialog, IDC_JK_LINK, LKM_SETLINE, side, MAKELPARAM(WORD(row), 0));
}

// LB_SETCURSEL sends no notification of its own, so this sends the one a click would cause: id in
// wParam, list handle in the low word of lParam, code in the high word. OnCommand handles it
// before the call returns, which marks the join as edited and redraws the line.
void AnnounceSelection(HWND dialog, int listId) {
  SendMessage(dialog, WM_COMMAND, listId, MAKELPARAM(HandleToWord(Item(dialog, listId)), LBN_SELCHANGE));
}

// The WM_COMMAND messages that loading a join posted, handled before it returns.
void DispatchWaitingCommands(HWND dialog) {
  // The filter takes WM_COMMAND alone, so painting, mouse and keyboard messages keep their place
  // in the queue. The handlers run inside the caller, which must have its state in order before
  // calling.
  MSG m;
  while (PeekMessage(&m, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessage(&m);
}

void UpdateButtons(HWND dialog, const JoinKeyState& s) {
  bool joins = JoinCount(s) > 0;
  EnableWindow(Item(dialog, IDC_JK_NEW), TRUE);
  EnableWindow(Item(dialog, IDC_JK_APPLY), s.edited && joins && s.editingState == 1);
  EnableWindow(Item(dialog, IDC_JK_DELETE), joins);
}

// Restarts the search at level 1 from the rows selected now. Call it after the selection has
// changed, or the search would go on from the old pair.
void ResetNextMatch(HWND dialog, JoinKeyState& s) {
  s.level = 1;
  s.leftPos = Selection(dialog, IDC_JK_LEFTCOLUMNS);
  s.rightPos = Selection(dialog, IDC_JK_RIGHTCOLUMNS);
}

// ---- Pictures ----

void AddPicture(HWND dialog, JoinKeyState& s, int connectorState) {
  HWND pictures = Item(dialog, IDC_JK_PICTURES);
  int count = int(SendMessage(pictures, PLM_GETCOUNT, 0, 0));
  // Pictures and connectors alternate, so the number follows from the item count: 0 items give 1,
  // 1 item gives 2, 3 items give 3.
  int number = (count + 1) / 2 + 1;
  // Without a bitmap the item is still appended below, with a null picture, so item positions keep
  // matching join numbers.
  HBITMAP bitmap = LoadBitmap(Resources(), "JOINKEYBMP");
  if (bitmap) {
    char prefix[32], digits[12];
    QryLoadString(IDS_QRY_JOINPICTURE, prefix, sizeof prefix);
    STRGINTTOSTR(number, digits);
    std::string text = std::string(prefix) + digits;
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(pictures, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    DWORD extent = GetTextExtent(dc, text.c_str(), int(text.size()));
    SetBkMode(dc, TRANSPARENT);
    // Centres the text and puts it one descent above the lower edge: in a bitmap 64 wide and 48
    // high, text of 30 by 13 with descent 3 starts at x = 32 - 15 = 17 and y = 48 - 13 - 3 = 32.
    int x = bm.bmWidth / 2 - int(LOWORD(extent)) / 2;
    int y = bm.bmHeight - int(HIWORD(extent)) - tm.tmDescent;
    TextOut(dc, x, y, text.c_str(), int(text.size()));
    // The font and bitmap are selected out before the DC goes; a bitmap still selected in one DC
    // cannot be selected into another.
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Kept until WM_DESTROY, because the picture list was given the handle of this bitmap.
    s.bitmaps.push_back(bitmap);
  }
  // A connector goes in front of each picture but the first. It belongs to the join before it, so
  // the caller passes the connector state of that previous join.
  if (count > 0) {
    int at = int(SendMessage(pictures, PLM_APPEND, PLK_CONNECTOR, connectorState ? 1 : 0)) - 1;
    SendMessage(pictures, PLM_SETDATA, at, MAKELPARAM(WORD(kConnectorData), 0));
  }
  int at = int(SendMessage(pictures, PLM_APPEND, PLK_PICTURE, HandleToWord(bitmap))) - 1;
  SendMessage(pictures, PLM_SETDATA, at, MAKELPARAM(WORD(kPictureData), 0));
}

// What the picture list shows of the connectors is what the joins hold: the user switches
// any connector, not only the current join's.
void TakeConnectors(HWND dialog, JoinKeyState& s) {
  int n = JoinCount(s);
  for (int i = 0; i < n; ++i) {
    JoinKeyRecord r;
    if (!ReadJoin(s, i, r)) continue;
    // The last join has no connector item. With 3 joins, items 1 and 3 are read and join 2 gets 0;
    // any answer other than 1 also counts as 0, which is AND.
    LRESULT state = i + 1 < n ? Send(dialog, IDC_JK_PICTURES, PLM_GETSTATE, 2 * i + 1) : 0;
    r.connector = state == 1 ? 1 : 0;
    WriteJoin(s, i, r);
  }
}

// The picture list lets the user drag a picture elsewhere; here a picture's place is its
// join's number, so the picture goes back where it was.
void UndoDrag(HWND dialog, const JoinKeyState& s) {
  HWND pictures = Item(dialog, IDC_JK_PICTURES);
  DWORD drag = DWORD(SendMessage(pictures, PLM_GETDRAG, 0, 0));
  int from = SHORT(LOWORD(drag)), to = SHORT(HIWORD(drag));
  if (from < 0 || to < 0) return;
  // `to` is the gap the picture was dropped in, counted before it left its old place. Dragged from
  // 0 to gap 4 it now sits at 3; dragged from 4 to gap 0 it sits at 0.
  int at = to > from ? to - 1 : to;
  // The handle has to be read before the item is removed, since the reinserted item is built from
  // it.
  WORD picture = WORD(SendMessage(pictures, PLM_GETPICTURE, at, 0));
  SendMessage(pictures, PLM_REMOVE, at, 0);
  SendMessage(pictures, PLM_INSERT, PLK_PICTURE, MAKELPARAM(picture, WORD(from)));
  // The inserted item is a new one, so its data is set again. The selection is then restored by
  // join number, not by item position.
  SendMessage(pictures, PLM_SETDATA, from, MAKELPARAM(WORD(kPictureData), 0));
  if (s.current >= 0) SendMessage(pictures, PLM_SELECTPICTURE, s.current, 0);
}

// ---- Joins and controls ----

void StoreControls(HWND dialog, JoinKeyState& s, int i) {
  JoinKeyRecord r;
  if (!ReadJoin(s, i, r)) return;
  CopyField(r.leftTable, PickedTable(dialog, IDC_JK_LEFTTABLE));
  CopyField(r.rightTable, PickedTable(dialog, IDC_JK_RIGHTTABLE));
  for (int listId : {IDC_JK_LEFTCOLUMNS, IDC_JK_RIGHTCOLUMNS}) {
    int selected = Selection(dialog, listId);
    // With no row selected the record keeps the column name it had.
    if (selected < 0) continue;
    CopyField(listId == IDC_JK_LEFTCOLUMNS ? r.leftColumn : r.rightColumn,
              ListItemText(Item(dialog, listId), selected, false));
  }
  int op = int(Send(dialog, IDC_JK_LINK, LKM_GETCURSEL));
  char opText[64] = "";
  if (op >= 0) Send(dialog, IDC_JK_LINK, LKM_GETTEXT, op, reinterpret_cast<LPARAM>(opText));
  CopyField(r.op, opText);
  WriteJoin(s, i, r);
  // The record is written first, since TakeConnectors reads and rewrites the records in the array,
  // this one included. Reading it again afterwards matters: without that, the write below would
  // put the old connector back.
  TakeConnectors(dialog, s);
  ReadJoin(s, i, r);
  WORD left = Send(dialog, IDC_JK_LINK, LKM_GETOUTER, LK_LEFT) ? 1 : 0;
  WORD right = Send(dialog, IDC_JK_LINK, LKM_GETOUTER, LK_RIGHT) ? 1 : 0;
  if (left != r.leftOuter || right != r.rightOuter) {
    r.leftOuter = left;
    r.rightOuter = right;
    WriteJoin(s, i, r);
    HWND pictures = Item(dialog, IDC_JK_PICTURES);
    // Disabling the list can cost it the focus, so the selection is read beforehand, then set
    // again on the first selected item, and the focus ends on the picture list wherever it was
    // before.
    DWORD selection = DWORD(SendMessage(pictures, PLM_GETSEL, 0, 0));
    EnableWindow(pictures, FALSE);
    EnableWindow(pictures, TRUE);
    SendMessage(pictures, PLM_SETSEL, 0, MAKELPARAM(LOWORD(selection), LOWORD(selection)));
    SetFocus(pictures);
  }
}

void Apply(HWND dialog, JoinKeyState& s) {
  if (s.current < 0) return;
  StoreControls(dialog, s, s.current);
  s.edited = false;
}

// Shows join i in the controls without changing `current`; callers set that first, so that
// commands handled during loading refer to the right join.
void LoadJoin(HWND dialog, JoinKeyState& s, int i) {
  JoinKeyRecord r;
  if (!ReadJoin(s, i, r)) return;
  struct Side {
    int picker, list, side;
    const char *table, *column;
  } sides[] = {{IDC_JK_LEFTTABLE, IDC_JK_LEFTCOLUMNS, LK_LEFT, r.leftTable, r.leftColumn},
               {IDC_JK_RIGHTTABLE, IDC_JK_RIGHTCOLUMNS, LK_RIGHT, r.rightTable, r.rightColumn}};
  for (const Side& side : sides) {
    int before = int(Send(dialog, side.picker, CB_GETCURSEL));
    int after = QryFindListItem(dialog, side.picker, side.table, TRUE, TRUE);
    // The column list is refilled only when the picker moved to another table. It has to happen
    // before the column is looked up, because the column is searched in the refilled list.
    if (after >= 0 && after != before) QryFillSideColumns(dialog, Item(dialog, side.picker), s.doc, side.picker);
    QryFindListItem(dialog, side.list, side.column, FALSE, TRUE);
    AnnounceSelection(dialog, side.list);
  }
  // The announcements above went through OnCommand and set this flag, though the user changed
  // nothing.
  s.edited = false;
  Send(dialog, IDC_JK_LINK, LKM_SELECTTEXT, WPARAM(-1), reinterpret_cast<LPARAM>(r.op));
  Send(dialog, IDC_JK_LINK, LKM_SETOUTER, LK_LEFT, r.leftOuter ? 1 : 0);
  Send(dialog, IDC_JK_LINK, LKM_SETOUTER, LK_RIGHT, r.rightOuter ? 1 : 0);
  DispatchWaitingCommands(dialog);
}

// A new join from the controls; its index, or -1 when the array cannot grow.
int AppendJoin(HWND dialog, JoinKeyState& s) {
  int n = JoinCount(s);
  // On failure s.joins still holds the old array, because the new handle is stored only after the
  // check. The first join creates the array with one element.
  HGLOBAL grown = s.joins ? QryArrayInsert(s.joins, -1) : QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
  if (!grown) return -1;
  s.joins = grown;
  StoreControls(dialog, s, n);
  JoinKeyRecord r;
  ReadJoin(s, n, r);
  // StoreControls copied the outer marks of the join shown before; a new join starts without marks
  // and with AND.
  r.leftOuter = r.rightOuter = 0;
  r.connector = 0;
  WriteJoin(s, n, r);
  AddPicture(dialog, s, 0);
  if (n == 0) {
    EnableWindow(Item(dialog, IDOK), TRUE);
    EnableWindow(Item(dialog, IDC_JK_SHOWTEXT), TRUE);
  }
  s.editingState = 1;
  s.edited = false;
  UpdateButtons(dialog, s);
  // `current` is left as it was; the caller sets it from this index.
  return n;
}

void ResetView(HWND dialog, JoinKeyState& s) {
  int count = int(Send(dialog, IDC_JK_PICTURES, PLM_GETCOUNT));
  // Selects the last item, which is a picture because the list ends with one. With 3 joins there
  // are 5 items and item 4 is chosen.
  if (count > 0) Send(dialog, IDC_JK_PICTURES, PLM_SETSEL, 0, MAKELPARAM(WORD(count - 1), WORD(count - 1)));
  s.edited = false;
  Send(dialog, IDC_JK_LINK, LKM_SETOUTER, LK_LEFT, 0);
  Send(dialog, IDC_JK_LINK, LKM_SETOUTER, LK_RIGHT, 0);
  DispatchWaitingCommands(dialog);
  s.editingState = 1;
  UpdateButtons(dialog, s);
}

bool LoadJoins(HWND dialog, JoinKeyState& s) {
  QueryDocument* doc = s.doc;
  if (doc->joinRecords) {
    // The dialog edits a copy, so cancelling leaves the document's joins as they were. OnOk
    // replaces the original with it.
    s.joins = MEMCOPYSEGMENT(dialog, doc->joinRecords);
    if (!s.joins) return false;
  } else {
    // A null array can simply mean that no join was proposed; the flag tells this apart from a
    // failure, which closes the dialog.
    bool failed = false;
    QryDocumentFields fields(doc);
    s.joins = QryProposeJoins(dialog, fields.fields(), &failed);
    if (failed) return false;
  }
  int n = JoinCount(s);
  if (n > 0) {
    JoinKeyRecord r{};
    for (int i = 0; i < n; ++i) {
      // Taken before ReadJoin overwrites r: the connector in front of picture i belongs to join i
      // - 1. If join 0 holds OR, picture 1 is appended behind an OR connector.
      WORD previous = r.connector;
      ReadJoin(s, i, r);
      AddPicture(dialog, s, i ? previous : 0);
    }
    s.current = 0;
    LoadJoin(dialog, s, 0);
  } else {
    int tables = int(Send(dialog, IDC_JK_LEFTTABLE, CB_GETCOUNT));
    Send(dialog, IDC_JK_LEFTTABLE, CB_SETCURSEL, 0);
    // The second table goes on the right if there is one; with a single table both sides show the
    // same.
    Send(dialog, IDC_JK_RIGHTTABLE, CB_SETCURSEL, tables > 1 ? 1 : 0);
    QryFillSideColumns(dialog, Item(dialog, IDC_JK_LEFTTABLE), doc, IDC_JK_LEFTTABLE);
    QryFillSideColumns(dialog, Item(dialog, IDC_JK_RIGHTTABLE), doc, IDC_JK_RIGHTTABLE);
    Send(dialog, IDC_JK_LEFTCOLUMNS, LB_SETCURSEL, 0);
    Send(dialog, IDC_JK_RIGHTCOLUMNS, LB_SETCURSEL, 0);
    DrawSideLine(dialog, IDC_JK_LEFTCOLUMNS);
    DrawSideLine(dialog, IDC_JK_RIGHTCOLUMNS);
    s.current = AppendJoin(dialog, s);
    ResetView(dialog, s);
  }
  Send(dialog, IDC_JK_PICTURES, PLM_SETSEL, 0, MAKELPARAM(0, 0));
  if (s.current >= 0) s.current = 0;
  s.editingState = 1;
  UpdateButtons(dialog, s);
  ResetNextMatch(dialog, s);
  return true;
}

// ---- Next match ----

HTBLCOLARRAY SideColumns(HWND dialog, QryQueryFields& q, int pickerId) {
  int k = int(Send(dialog, pickerId, CB_GETCURSEL));
  return QryTableColumns(dialog, q, k < 0 ? 0 : k);
}

// Turns a position in the column array into a row of the list box. The two differ because the list
// leaves out some columns, so the row is looked up by name, ignoring case. Answers -1 when the
// column is not listed.
int ListedRow(HWND dialog, int listId, HTBLCOLARRAY columns, int position) {
  std::string table, column;
  QrySplitTableColumn(QryColumnRecordName(TBLCOLARRAYDREF(columns, position)), table, column);
  HWND list = Item(dialog, listId);
  int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (lstrcmpi(ListItemText(list, i, false).c_str(), column.c_str()) == 0) return i;
  return -1;
}

bool SearchNextMatch(HWND dialog, JoinKeyState& s) {
  QryDocumentFields fields(s.doc);
  QryQueryFields& q = fields.fields();
  HTBLCOLARRAY left = SideColumns(dialog, q, IDC_JK_LEFTTABLE);
  HTBLCOLARRAY right = SideColumns(dialog, q, IDC_JK_RIGHTTABLE);
  int leftCount = int(Send(dialog, IDC_JK_LEFTCOLUMNS, LB_GETCOUNT));
  int rightCount = int(Send(dialog, IDC_JK_RIGHTCOLUMNS, LB_GETCOUNT));
  if (!left || !right || leftCount == 0 || rightCount == 0) return false;
  // Positions only grow within a level and the levels only rise, so the walk ends: at
  // the end of the lists, or when the last level has nothing more.
  for (;;) {
    int previousLeft = s.leftPos, previousRight = s.rightPos;
    // At the start of a level the pair (0, 0) is tried itself. Otherwise the walk first steps past
    // the last pair, right side fastest: with 4 right columns, (2, 3) becomes (3, 0).
    if (s.leftPos == -1) s.leftPos = 0;
    if (s.rightPos == -1) s.rightPos = 0;
    if (previousLeft != -1) {
      if (++s.rightPos >= rightCount) {
        s.rightPos = 0;
        ++s.leftPos;
      }
      // Running off the left list ends the search whatever the level, and the next call starts
      // again at level 1.
      if (s.leftPos >= leftCount) {
        s.level = 1;
        s.leftPos = s.rightPos = 0;
        return false;
      }
    }
    // The positions go in as the place to start from and come back as the pair found, so they must
    // hold valid indexes here.
    bool found = DBTLMATCHCOLBYINFO(dialog, left, right, s.level, &s.leftPos, &s.rightPos);
    if (!found) {
      if (s.level == 3) {
        s.level = 1;
        s.leftPos = s.rightPos = -1;
        return false;
      }
      // Nothing more at this level: the next one starts from the beginning, which the -1 positions
      // signal.
      ++s.level;
      s.leftPos = s.rightPos = -1;
      continue;
    }
    int leftRow = ListedRow(dialog, IDC_JK_LEFTCOLUMNS, left, s.leftPos);
    // The match lies on a column the left list does not show. Levels 1 and 2 are then given up for
    // the next level, while level 3 goes on with the following pair.
    if (leftRow < 0) {
      if (s.level == 3) {
        if (s.leftPos < leftCount) continue;
        s.level = 1;
        s.leftPos = s.rightPos = -1;
        return false;
      }
      ++s.level;
      s.leftPos = s.rightPos = -1;
      continue;
    }
    int rightRow = ListedRow(dialog, IDC_JK_RIGHTCOLUMNS, right, s.rightPos);
    // An unlisted right column just moves the walk on to the next pair of the same level.
    if (rightRow < 0) continue;
    // The pair is taken unless both positions lie before those this turn began with. At the start
    // of a level these were -1, so the first listed pair is taken.
    if (s.rightPos >= previousRight || s.leftPos >= previousLeft) {
      Send(dialog, IDC_JK_LEFTCOLUMNS, LB_SETCURSEL, leftRow);
      Send(dialog, IDC_JK_RIGHTCOLUMNS, LB_SETCURSEL, rightRow);
      DrawSideLine(dialog, IDC_JK_LEFTCOLUMNS);
      DrawSideLine(dialog, IDC_JK_RIGHTCOLUMNS);
      // LB_SETCURSEL does not notify the dialog, so the lines are drawn and the edit is noted
      // here.
      s.edited = true;
      s.editingState = 1;
      return true;
    }
  }
}

// ---- Text view ----

std::string JoinLine(const JoinKeyRecord& r, bool last) {
  // Gives, for example, "EMP.DEPT(+) = DEPT.ID AND". The last line has no connector, since no join
  // follows it.
  std::string line = std::string(r.leftTable) + "." + r.leftColumn + (r.leftOuter ? "(+)" : "") + " " + r.op + " " +
                     r.rightTable + "." + r.rightColumn + (r.rightOuter ? "(+)" : "");
  if (!last) line += r.connector == 1 ? " OR" : " AND";
  return line;
}

void SwitchTextView(HWND dialog, JoinKeyState& s) {
  HWND text = Item(dialog, IDC_JK_TEXT), button = Item(dialog, IDC_JK_SHOWTEXT);
  RECT from, to;
  GetWindowRect(button, &from);
  GetWindowRect(text, &to);
  SNAPSNAPWINDOW(&from, &to, 1, 1);
  // Whether the text list is visible is the only record of which view is shown, so it is read
  // before the list is hidden or shown.
  bool hideNow = IsWindowVisible(text);
  if (hideNow) ShowWindow(text, SW_HIDE);
  SetFocus(hideNow ? Item(dialog, IDC_JK_LEFTTABLE) : button);
  char caption[40];
  QryLoadString(hideNow ? IDS_QRY_SHOWTEXT : IDS_QRY_HIDETEXT, caption, sizeof caption);
  SetWindowText(button, caption);
  for (int id : {IDC_JK_LEFTTABLE, IDC_JK_LEFTCOLUMNS, IDC_JK_LINK, IDC_JK_RIGHTTABLE, IDC_JK_RIGHTCOLUMNS,
                 IDC_JK_NEXTMATCH})
    ShowWindow(Item(dialog, id), hideNow ? SW_SHOW : SW_HIDE);
  if (!hideNow) {
    // The lines are built from the records, so connectors switched in the picture list must be
    // stored first.
    TakeConnectors(dialog, s);
    SendMessage(text, LB_RESETCONTENT, 0, 0);
    int n = JoinCount(s);
    for (int i = 0; i < n; ++i) {
      JoinKeyRecord r;
      if (!ReadJoin(s, i, r)) continue;
      std::string line = JoinLine(r, i + 1 == n);
      SendMessage(text, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      ToolsListChanged(text);
    }
    ShowWindow(text, SW_SHOW);
    SendMessage(text, LB_SETCURSEL, s.current, 0);
    // The records must not change while their text is shown, so the controls that alter or switch
    // joins are disabled; leaving the text view enables them again.
    for (int id : {IDC_JK_PICTURES, IDC_JK_NEW, IDC_JK_APPLY, IDC_JK_DELETE}) EnableWindow(Item(dialog, id), FALSE);
    return;
  }
  EnableWindow(Item(dialog, IDC_JK_PICTURES), TRUE);
  UpdateButtons(dialog, s);
  int selected = int(SendMessage(text, LB_GETCURSEL, 0, 0));
  int before = s.current;
  // Rows of the text correspond to joins, so the row selected there becomes the current join.
  if (selected >= 0) s.current = selected;
  if (s.current >= 0) {
    Send(dialog, IDC_JK_PICTURES, PLM_SELECTPICTURE, s.current);
    // Loading is skipped for the same join, which keeps edits the user chose not to apply before
    // switching to the text.
    if (s.current != before) LoadJoin(dialog, s, s.current);
  }
}

// ---- Commands ----

void OnPictureSelection(HWND dialog, JoinKeyState& s) {
  int first = SHORT(LOWORD(Send(dialog, IDC_JK_PICTURES, PLM_GETSEL)));
  if (first < 0) return;
  // Halving maps a picture to its join and a connector to the join it follows: item 4 gives join
  // 2, item 3 gives join 1.
  int index = first / 2;
  // Pending edits go into the join being left, so this must run before `current` changes and
  // LoadJoin overwrites the controls.
  if (s.edited && s.current >= 0) Apply(dialog, s);
  if (index != s.current && index < JoinCount(s)) {
    s.current = index;
    LoadJoin(dialog, s, index);
  }
  ResetNextMatch(dialog, s);
  UpdateButtons(dialog, s);
}

void OnOuterChanged(HWND dialog, JoinKeyState& s) {
  if (!s.outerJoins) return;
  bool right = Send(dialog, IDC_JK_LINK, LKM_GETOUTER, LK_RIGHT) != 0;
  bool left = Send(dialog, IDC_JK_LINK, LKM_GETOUTER, LK_LEFT) != 0;
  // When both sides are marked, the right one is checked and, if refused, is the one taken away.
  std::string table = PickedTable(dialog, right ? IDC_JK_RIGHTTABLE : IDC_JK_LEFTTABLE);
  int server = s.doc->serverType;
  // Taking a mark away is always allowed.
  if (!right && !left) {
    s.edited = true;
  } else if (QryOuterMarkAllowed(SRVCAPQUERYSERVERBOOL(server, 43), SRVCAPQUERYSERVERBOOL(server, 44), s.joins,
                                 s.current, table.c_str())) {
    s.edited = true;
  } else {
    Ask(dialog, IDS_QRY_ONEOUTERJOIN, IDS_QRY_ERRORCAPTION, MB_OK | MB_ICONSTOP);
    // Takes the refused mark off in the control; the record was not touched yet, as marks are
    // stored when the join is applied.
    Send(dialog, IDC_JK_LINK, LKM_SETOUTER, right ? LK_RIGHT : LK_LEFT, 0);
  }
  UpdateButtons(dialog, s);
}

void OnLink(HWND dialog, JoinKeyState& s, int code) {
  switch (code) {
    case LKN_SELECTFIRSTLEFT:
    case LKN_SELECTFIRSTRIGHT: {
      int listId = code == LKN_SELECTFIRSTLEFT ? IDC_JK_LEFTCOLUMNS : IDC_JK_RIGHTCOLUMNS;
      Send(dialog, listId, LB_SETCURSEL, Send(dialog, listId, LB_GETTOPINDEX));
      AnnounceSelection(dialog, listId);
      break;
    }
    case LKN_LINEMOVEDLEFT:
    case LKN_LINEMOVEDRIGHT: {
      bool leftSide = code == LKN_LINEMOVEDLEFT;
      int listId = leftSide ? IDC_JK_LEFTCOLUMNS : IDC_JK_RIGHTCOLUMNS;
      int line = int(Send(dialog, IDC_JK_LINK, LKM_GETLINE, leftSide ? LK_LEFT : LK_RIGHT));
      if (line >= 0) Send(dialog, listId, LB_SETCURSEL, Send(dialog, listId, LB_GETTOPINDEX) + line);
      s.edited = true;
      UpdateButtons(dialog, s);
      break;
    }
    case LKN_OPERATORCHANGED:
      s.edited = true;
      UpdateButtons(dialog, s);
      break;
    case LKN_OUTERCHANGED:
      OnOuterChanged(dialog, s);
      break;
  }
}

void OnDelete(HWND dialog, JoinKeyState& s) {
  if (s.current < 0 || Ask(dialog, IDS_QRY_JOINDELETE, IDS_QRY_CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The connectors must be stored while items and records still agree; after the deletion they are
  // shifted against each other by one join.
  TakeConnectors(dialog, s);
  int n = JoinCount(s);
  HGLOBAL shrunk = QryArrayDelete(s.joins, s.current);
  if (!shrunk) return;
  s.joins = shrunk;
  HWND pictures = Item(dialog, IDC_JK_PICTURES);
  // Pictures carry numbers by position, so the last one is removed whichever join was deleted. The
  // connector in front of it is then the last item and goes too, if there was more than one join.
  SendMessage(pictures, PLM_REMOVE, SendMessage(pictures, PLM_GETCOUNT, 0, 0) - 1, 0);
  if (n > 1) SendMessage(pictures, PLM_REMOVE, SendMessage(pictures, PLM_GETCOUNT, 0, 0) - 1, 0);
  // Each remaining join keeps its own connector: those after the deleted one move down.
  for (int k = s.current; k + 1 < n - 1; ++k) {
    JoinKeyRecord r;
    // Of 4 joins with join 1 deleted, the former join 2 is now join 1, and its connector is shown
    // in item 3. The new last join has no connector item.
    if (ReadJoin(s, k, r)) SendMessage(pictures, PLM_SETSTATE, 2 * k + 1, r.connector == 1 ? 1 : 0);
  }
  if (n - 1 > 0) {
    s.current = 0;
    // Join 0 is loaded before its picture is selected, so a selection notice finds the controls
    // already showing it and cannot store the deleted join's values there.
    LoadJoin(dialog, s, 0);
    SendMessage(pictures, PLM_SETSEL, 0, MAKELPARAM(0, 0));
  } else {
    s.current = -1;
    // OK stays enabled, because confirming without joins is allowed; OnOk then stores null.
    ResetView(dialog, s);
    EnableWindow(Item(dialog, IDC_JK_SHOWTEXT), FALSE);
  }
  UpdateButtons(dialog, s);
}

// OnOk does not call this, so after OK the column arrays stay with the document.
void FreeDialogColumnArrays(JoinKeyState& s) {
  if (s.hadColumnArrays) return;
  QryDocumentFields fields(s.doc);
  QryFreeTableColumns(fields.fields());
}

// Answers whether the dialog may close: true when all tables are joined or the user accepts that
// they are not.
bool ConfirmIncomplete(HWND dialog, HGLOBAL joins, const JoinKeyState& s) {
  if (QryTablesAllJoined(s.doc->tables, joins)) return true;
  return Ask(dialog, IDS_QRY_NOTALLJOINED, IDS_QRY_CAPTION, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
}

void OnOk(HWND dialog, JoinKeyState& s) {
  if (s.edited && s.current >= 0) Apply(dialog, s);
  TakeConnectors(dialog, s);
  // Refusing keeps the dialog open, with the pending edits already applied to the working array.
  if (!ConfirmIncomplete(dialog, JoinCount(s) ? s.joins : nullptr, s)) return;
  QueryDocument* doc = s.doc;
  if (doc->joinRecords) QryArrayFree(doc->joinRecords);
  // The document represents no joins by null, not by an empty array.
  if (s.joins && JoinCount(s) == 0) {
    QryArrayFree(s.joins);
    s.joins = nullptr;
  }
  doc->joinRecords = s.joins;
  // The document owns the array from here on; clearing the handle keeps WM_DESTROY from freeing
  // it.
  s.joins = nullptr;
  doc->modified = 1;
  doc->resultOutOfDate = 1;
  QryQueryChanged(doc->window, doc);
  EndDialog(dialog, 1);
}

void OnCancel(HWND dialog, JoinKeyState& s) {
  // Asks about the document's own joins, not the working copy, as those are the ones that remain
  // after cancelling.
  if (!ConfirmIncomplete(dialog, s.doc->joinRecords, s)) return;
  if (s.joins) GlobalFree(s.joins);
  s.joins = nullptr;
  FreeDialogColumnArrays(s);
  EndDialog(dialog, 0);
}

void OnCommand(HWND dialog, JoinKeyState& s, int id, int code) {
  switch (id) {
    case IDC_JK_LEFTCOLUMNS:
    case IDC_JK_RIGHTCOLUMNS:
      if (code != LBN_SELCHANGE) return;
      s.edited = true;
      UpdateButtons(dialog, s);
      DrawSideLine(dialog, id);
      return;
    case IDC_JK_PICTURES:
      if (code == PLN_SELCHANGE) {
        OnPictureSelection(dialog, s);
      } else if (code == PLN_EDIT) {
        s.edited = true;
        UpdateButtons(dialog, s);
      } else if (code == PLN_DRAGGED) {
        UndoDrag(dialog, s);
      }
      return;
    case IDC_JK_LINK:
      OnLink(dialog, s, code);
      return;
    case IDC_JK_LEFTTABLE:
    case IDC_JK_RIGHTTABLE:
      if (code != CBN_SELCHANGE) return;
      s.edited = true;
      QryFillSideColumns(dialog, Item(dialog, id), s.doc, id);
      DrawSideLine(dialog, id == IDC_JK_LEFTTABLE ? IDC_JK_LEFTCOLUMNS : IDC_JK_RIGHTCOLUMNS);
      UpdateButtons(dialog, s);
      // The mark was set for the table chosen before, so the new one starts without it.
      Send(dialog, IDC_JK_LINK, LKM_SETOUTER, id == IDC_JK_LEFTTABLE ? LK_LEFT : LK_RIGHT, 0);
      // Runs after the list was refilled, so the search starts from the new list's selection and
      // proposes a matching pair of columns.
      ResetNextMatch(dialog, s);
      SearchNextMatch(dialog, s);
      return;
    case IDC_JK_NEXTMATCH:
      SearchNextMatch(dialog, s);
      UpdateButtons(dialog, s);
      return;
    case IDC_JK_SHOWTEXT:
      // Answering No does not discard the edits; they stay pending while the text shows the stored
      // values.
      if (s.edited && s.current >= 0 &&
          Ask(dialog, IDS_QRY_APPLYBEFORESQL, IDS_QRY_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES)
        Apply(dialog, s);
      SwitchTextView(dialog, s);
      return;
    case IDC_JK_NEW: {
      if (s.editingState == 1 && s.edited && JoinCount(s) > 0 && s.current >= 0 &&
          Ask(dialog, IDS_QRY_APPLYBEFOREADD, IDS_QRY_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES)
        Apply(dialog, s);
      // The new join is filled from the controls. If the user answered No above, the edited values
      // therefore go into the new join alone, and the current one keeps its stored values.
      int added = AppendJoin(dialog, s);
      if (added < 0) return;
      ResetView(dialog, s);
      ResetNextMatch(dialog, s);
      s.current = added;
      return;
    }
    case IDC_JK_APPLY:
      if (s.edited && s.current >= 0) Apply(dialog, s);
      ResetNextMatch(dialog, s);
      UpdateButtons(dialog, s);
      return;
    case IDC_JK_DELETE:
      OnDelete(dialog, s);
      return;
    case IDOK:
      OnOk(dialog, s);
      return;
    case IDCANCEL:
      OnCancel(dialog, s);
      return;
  }
}

BOOL OnInitDialog(HWND dialog, QueryDocument* doc) {
  auto* s = new JoinKeyState;
  // Set before any control is filled: loading joins sends commands to DLGJOINKEY, which ignores
  // them without a state.
  g_state = s;
  s->doc = doc;
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(screen, &tm);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  // Room for an icon and a line of text below it: an icon of 32, text of 13 and descent 3 give 48.
  // The stock font used for measuring is selected out before the DC is released.
  s->pictureHeight = GetSystemMetrics(SM_CYICON) + tm.tmHeight + tm.tmDescent;

  // Must be noted before the loop below, which loads the columns of every table and so may create
  // the arrays.
  s->hadColumnArrays = doc->tableColumnArrays != nullptr;
  {
    QryDocumentFields fields(doc);
    int n = int(QryTableNames(fields.fields()).size());
    for (int k = 0; k < n; ++k) QryTableColumns(dialog, fields.fields(), k);
  }

  HWND link = Item(dialog, IDC_JK_LINK);
  s->outerJoins = SRVCAPQUERYSERVERBOOL(doc->serverType, 1);
  if (!s->outerJoins) SetWindowLong(link, GWL_STYLE, GetWindowLong(link, GWL_STYLE) | LKS_NOOUTERMARKS);

  ShowWindow(Item(dialog, IDC_JK_TEXT), SW_HIDE);
  RECT left, right;
  GetWindowRect(Item(dialog, IDC_JK_LEFTCOLUMNS), &left);
  GetWindowRect(Item(dialog, IDC_JK_RIGHTCOLUMNS), &right);
  POINT topLeft{left.right, left.top};
  ScreenToClient(dialog, &topLeft);
  // The link control fills the gap between the column lists at the left list's height: with the
  // left list ending at 110 and the right one starting at 170 it is 60 wide.
  MoveWindow(link, topLeft.x, topLeft.y, right.left - left.right, left.bottom - left.top, TRUE);

  for (const char* op : kOperators) SendMessage(link, LKM_ADDOPERATOR, 0, reinterpret_cast<LPARAM>(op));
  SendMessage(link, LKM_SETCURSEL, 0, 0);

  LISTLISTSTRINGBLOCK(Item(dialog, IDC_JK_LEFTTABLE), doc->tables, 1);
  LISTLISTSTRINGBLOCK(Item(dialog, IDC_JK_RIGHTTABLE), doc->tables, 1);

  HWND pictures = Item(dialog, IDC_JK_PICTURES);
  RECT pr;
  GetWindowRect(pictures, &pr);
  POINT at{pr.left, pr.top};
  ScreenToClient(dialog, &at);
  MoveWindow(pictures, at.x, at.y, pr.right - pr.left, s->pictureHeight + 2 * GetSystemMetrics(SM_CYBORDER), TRUE);

  if (!LoadJoins(dialog, *s)) {
    if (s->joins) GlobalFree(s->joins);
    // EndDialog leads to WM_DESTROY, which frees a working array still held here, so the handle is
    // cleared after freeing it.
    s->joins = nullptr;
    FreeDialogColumnArrays(*s);
    EndDialog(dialog, 0);
    return TRUE;
  }
  DGTLCENTERDIALOG(dialog);
  return TRUE;
}

}  // namespace

// Decides whether the current join may mark markedTable as outer, from two server abilities:
// several marked joins at all, or several marks on the same table. With only the second, and join
// 0 marking EMP, join 1 may mark EMP but not DEPT.
bool QryOuterMarkAllowed(bool severalOuter, bool chainedOuter, HGLOBAL joins, int current, const char* markedTable) {
  int n = joins ? HIWORD(QryArrayGetDims(joins)) : 0;
  bool otherMarked = false, chained = false;
  for (int i = 0; i < n; ++i) {
    // The join being edited does not count against itself; its record may still hold marks from
    // before the edit.
    if (i == current) continue;
    auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
    if (!j) continue;
    if (j->leftOuter || j->rightOuter) otherMarked = true;
    // For a join without marks this yields the right table, which does no harm because the next
    // test asks for a mark first. With both marks set, the left table is compared.
    const char* outerTable = j->leftOuter ? j->leftTable : j->rightTable;
    if ((j->leftOuter || j->rightOuter) && strcmp(outerTable, markedTable) == 0) chained = true;
    QryArrayUnlock(joins);
  }
  if (chainedOuter && joins && chained) return true;
  return severalOuter || !joins || !otherMarked;
}

extern "C" {

// Answers 1 after OK, 0 after cancelling or when the joins could not be loaded, and -1, after a
// message, when the dialog could not be opened.
int QryJoinKeyDialog(HWND window, QueryDocument* doc) {
  // The picture list and the link control are the control library's classes.
  int result = !CtrlInit(31, -1) ? -1 : DialogBoxParam(Resources(), "JoinKey", window, DLGJOINKEY, reinterpret_cast<LPARAM>(doc));
  if (result == -1) STRGWRITETEXT(window, Resources(), STRG_MESSAGEBOX, nullptr, IDS_QRY_ERRORCAPTION,
                                  IDS_QRY_NOMEMORY, MB_OK | MB_ICONSTOP);
  return result;
}

BOOL CALLBACK DLGJOINKEY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<QueryDocument*>(lParam));
  JoinKeyState* s = g_state;
  if (!s) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // The 16-bit message layout: the whole wParam is the control id and the notification code is
      // the high word of lParam. AnnounceSelection packs its message the same way.
      OnCommand(dialog, *s, int(wParam), int(HIWORD(lParam)));
      return TRUE;
    case WM_CTLCOLOR:
      // Arrives while controls are being painted, as after scrolling a column list. The lines are
      // adjusted by a posted message, so outside the painting, and FALSE leaves the colours to the
      // default.
      PostMessage(dialog, kKeepLinesMessage, 0, 0);
      return FALSE;
    case kKeepLinesMessage:
      QryKeepLinkLines(dialog);
      return TRUE;
    case KDM_HELP:
      DocCallHelp(kHelpContext, lParam);
      return TRUE;
    case WM_DESTROY:
      for (HBITMAP b : s->bitmaps) DeleteObject(b);
      if (s->joins) GlobalFree(s->joins);
      delete s;
      g_state = nullptr;
      return FALSE;
  }
  return FALSE;
}

void QryMatchColumns(HWND dialog, int targetId, int sourceId) {
  HWND target = GetDlgItem(dialog, targetId), source = GetDlgItem(dialog, sourceId);
  int targetCount = int(SendMessage(target, LB_GETCOUNT, 0, 0));
  int sourceCount = int(SendMessage(source, LB_GETCOUNT, 0, 0));
  int selected = int(SendMessage(source, LB_GETCURSEL, 0, 0));
  bool all = selected < 0;
  // A selected source row is the only one tried; without a selection all rows are tried in order.
  int first = all ? 0 : selected, last = all ? sourceCount - 1 : selected;
  std::vector<std::string> targets;
  for (int i = 0; i < targetCount; ++i) targets.push_back(ListItemText(target, i, false));
  int targetRow = -1, sourceRow = -1;
  // Pass 1 wants equal names, pass 2 a name contained in the other, pass 3 a target that begins
  // with the source name. A weaker pass runs only when the stronger one failed for all tried rows,
  // so an exact match further down wins over a partial one above.
  for (int pass = 1; pass <= 3 && targetRow < 0; ++pass) {
    for (int i = first; i <= last && targetRow < 0; ++i) {
      std::string text = ListItemText(source, i, false);
      if (text.empty()) continue;
      if (pass == 3) {
        // LB_FINDSTRING ignores case, unlike the two passes before: "Id" finds "ID_NO" only here.
        int found = int(SendMessage(target, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
        if (found >= 0) targetRow = found;
      }
      for (int t = 0; pass < 3 && t < targetCount && targetRow < 0; ++t) {
        // In pass 2 source "DEPT" fits target "DEPT_NO". The reverse, source "DEPT_NO" and target
        // "DEPT", counts only when no source row was selected.
        bool match = pass == 1 ? targets[t] == text
                               : targets[t].find(text) != std::string::npos ||
                                     (all && !targets[t].empty() && text.find(targets[t]) != std::string::npos);
        if (match) targetRow = t;
      }
      if (targetRow >= 0) sourceRow = i;
    }
  }
  // Without a match the first rows are chosen; the source row is used only when none was selected
  // before.
  if (targetRow < 0) targetRow = sourceRow = 0;
  SendMessage(target, LB_SETCURSEL, targetRow, 0);
  SendMessage(dialog, WM_COMMAND, targetId, MAKELPARAM(HandleToWord(target), LBN_SELCHANGE));
  if (all) {
    SendMessage(source, LB_SETCURSEL, sourceRow, 0);
    SendMessage(dialog, WM_COMMAND, sourceId, MAKELPARAM(HandleToWord(source), LBN_SELCHANGE));
  }
  SetFocus(target);
}

void QryFillSideColumns(HWND dialog, HWND picker, QueryDocument* doc, int pickerId) {
  if (!picker) picker = GetDlgItem(dialog, pickerId);
  int listId = pickerId == IDC_JK_LEFTTABLE ? IDC_JK_LEFTCOLUMNS : IDC_JK_RIGHTCOLUMNS;
  HWND list = GetDlgItem(dialog, listId);
  std::string table = ListItemText(picker, int(SendMessage(picker, CB_GETCURSEL, 0, 0)), true);
  {
    QryDocumentFields fields(doc);
    if (QryListTableColumns(list, dialog, fields.fields(), table.c_str(), false, QRY_LIST_NOLONG | QRY_LIST_NOSYSTEM) <
        0)
      SendMessage(list, LB_RESETCONTENT, 0, 0);
  }
  int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
  RECT rc;
  GetClientRect(list, &rc);
  int rowHeight = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  // Index of the last fully visible line: a client height of 130 with rows of 13 gives 9. The test
  // avoids dividing by a row height of 0.
  int shown = rowHeight > 0 ? (rc.bottom - rc.top) / rowHeight - 1 : 0;
  // The lowest line an end of the link may reach: 6 columns from the top give 5, 20 columns give
  // the visible limit 9, and an empty list gives -1, hence the signed cast below.
  int limit = std::min(count - top - 1, shown);
  SendMessage(GetDlgItem(dialog, IDC_JK_LINK), LKM_SETROWLIMIT, listId == IDC_JK_LEFTCOLUMNS ? LK_LEFT : LK_RIGHT,
              MAKELPARAM(0, WORD(SHORT(limit))));
}

// Brings the focused column list and its link line back together after scrolling, one correction a
// call. TRUE means something was changed, FALSE that all fits or neither column list has the
// focus.
BOOL QryKeepLinkLines(HWND dialog) {
  HWND focus = GetFocus();
  int listId = focus == GetDlgItem(dialog, IDC_JK_LEFTCOLUMNS)    ? IDC_JK_LEFTCOLUMNS
               : focus == GetDlgItem(dialog, IDC_JK_RIGHTCOLUMNS) ? IDC_JK_RIGHTCOLUMNS
                                                                  : 0;
  if (!listId) return FALSE;
  int selected = int(SendMessage(focus, LB_GETCURSEL, 0, 0));
  if (selected < 0) return FALSE;
  int top = int(SendMessage(focus, LB_GETTOPINDEX, 0, 0));
  RECT rc;
  GetClientRect(focus, &rc);
  int rowHeight = std::max(1, int(SendMessage(focus, LB_GETITEMHEIGHT, 0, 0)));
  int lastVisible = top + (rc.bottom - rc.top) / rowHeight - 1;
  // A selection scrolled out of sight moves to the nearest visible row: with rows 5 to 14 showing,
  // row 3 becomes 5 and row 20 becomes 14. The line itself is left to a later call.
  if (selected < top || selected > lastVisible) {
    SendMessage(focus, LB_SETCURSEL, selected < top ? top : lastVisible, 0);
    return TRUE;
  }
  int side = listId == IDC_JK_LEFTCOLUMNS ? LK_LEFT : LK_RIGHT;
  HWND link = GetDlgItem(dialog, IDC_JK_LINK);
  // Set only when it differs, so repeated calls from painting come to rest instead of redrawing
  // the link each time.
  if (SendMessage(link, LKM_GETLINE, side, 0) != selected - top) {
    SendMessage(link, LKM_SETLINE, side, MAKELPARAM(WORD(selected - top), 0));
    return TRUE;
  }
  return FALSE;
}

}  // extern "C"
