// The condition list's two views and the commands that change its shape. Items of the
// picture list, per condition i: a connector (not before the first), "(" per group
// starting at i, the numbered picture, ")" per group ending at i. A picture item's data
// word is its condition's index; "(", ")" and connectors have -1, -2 and -3.
#include "query/condition_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/global_array.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/ctrllib/ctrllib.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

const char kStateProperty[] = "QryCondList";

HWND Pictures(HWND dialog) { return GetDlgItem(dialog, QRY_IDC_CONDPICTURES); }
HWND Lines(HWND dialog) { return GetDlgItem(dialog, QRY_IDC_CONDLINES); }
LRESULT Pic(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(Pictures(dialog), message, wParam, lParam);
}
int ItemCount(HWND dialog) { return static_cast<int>(Pic(dialog, PLM_GETCOUNT)); }
int Data(HWND dialog, int item) { return static_cast<SHORT>(Pic(dialog, PLM_GETDATA, item)); }
void Selection(HWND dialog, int& first, int& last) {
  LRESULT sel = Pic(dialog, PLM_GETSEL);
  first = static_cast<SHORT>(LOWORD(sel));
  last = static_cast<SHORT>(HIWORD(sel));
}
void Select(HWND dialog, int first, int last) {
  Pic(dialog, PLM_SETSEL, 0, first < 0 ? -1 : MAKELONG(first, last));
}
int ConditionCount(const QryCondListState& s) { return s.list ? HIWORD(QryArrayGetDims(s.list)) : 0; }

QueryCondition Record(HGLOBAL list, int i) {
  QueryCondition c{};
  if (auto* p = static_cast<QueryCondition*>(QryArrayLock(list, i))) {
    c = *p;
    QryArrayUnlock(list);
  }
  return c;
}
void SetRecord(HGLOBAL list, int i, const QueryCondition& c) {
  if (auto* p = static_cast<QueryCondition*>(QryArrayLock(list, i))) {
    *p = c;
    QryArrayUnlock(list);
  }
}
std::vector<ConditionGroup> Groups(const QryCondListState& s) {
  std::vector<ConditionGroup> out;
  for (int i = 0, n = s.groups ? HIWORD(QryArrayGetDims(s.groups)) : 0; i < n; ++i) {
    out.push_back(*static_cast<ConditionGroup*>(QryArrayLock(s.groups, i)));
    QryArrayUnlock(s.groups);
  }
  return out;
}

// The numbered picture: "NGROUP" with the number written on it in the list's font.
HBITMAP NumberedPicture(HWND dialog, QryCondListState& s, int number) {
  HBITMAP source = LoadBitmap(qryModule.instance, "NGROUP");
  if (!source) return nullptr;
  BITMAP bm{};
  GetObject(source, sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, picture);
  BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(Pictures(dialog), WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(to, font) : nullptr;
  char text[8];
  wsprintf(text, "%d", number);
  SIZE size{};
  GetTextExtentPoint(to, text, lstrlen(text), &size);
  TEXTMETRIC tm{};
  GetTextMetrics(to, &tm);
  SetBkMode(to, TRANSPARENT);
  TextOut(to, (bm.bmWidth - size.cx) / 2, bm.bmHeight - size.cy - tm.tmDescent, text, lstrlen(text));
  if (oldFont) SelectObject(to, oldFont);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  DeleteObject(source);
  if (picture) s.pictures.push_back(picture);
  return picture;
}

// A parenthesis for the screen, drawn in red.
HBITMAP ParenPicture(bool left) {
  HBITMAP source = LoadBitmap(qryModule.instance, left ? "lparen" : "rparen");
  if (!source) return nullptr;
  BITMAP bm{};
  GetObject(source, sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, picture);
  SetTextColor(to, RGB(255, 0, 0));
  SetBkColor(to, GetSysColor(COLOR_WINDOW));
  BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  DeleteObject(source);
  return picture;
}

bool IsParen(HWND dialog, int item) {
  int d = Data(dialog, item);
  return d == QRY_CONDITEM_LPAREN || d == QRY_CONDITEM_RPAREN;
}

void RemoveItem(HWND dialog, int item) {
  if (IsParen(dialog, item))
    if (auto picture = reinterpret_cast<HBITMAP>(Pic(dialog, PLM_GETPICTURE, item))) DeleteObject(picture);
  Pic(dialog, PLM_REMOVE, item);
}

void AppendItem(HWND dialog, int kind, LPARAM pictureOrState, int data) {
  int count = static_cast<int>(Pic(dialog, PLM_APPEND, kind, pictureOrState));
  Pic(dialog, PLM_SETDATA, count - 1, static_cast<WORD>(data));
}
void InsertPicture(HWND dialog, int before, HBITMAP picture, int data) {
  Pic(dialog, PLM_INSERT, PLK_PICTURE, MAKELONG(HandleToWord(picture), before));
  Pic(dialog, PLM_SETDATA, before, static_cast<WORD>(data));
}

// The item of condition i's picture, or -1.
int PictureItem(HWND dialog, int condition) {
  for (int i = 0, n = ItemCount(dialog); i < n; ++i)
    if (Data(dialog, i) == condition) return i;
  return -1;
}

std::string LineText(const QryCondListState& s, int index) {
  if (!s.fields) return {};
  bool last = index == ConditionCount(s) - 1;
  HGLOBAL text = QryCondFormatText(*s.fields, s.list, index, !last);
  if (!text) return {};
  std::string line = static_cast<const char*>(GlobalLock(text));
  GlobalUnlock(text);
  GlobalFree(text);
  return line;
}

void SetLine(HWND dialog, const QryCondListState& s, int index) {
  std::string text = LineText(s, index);
  HWND lines = Lines(dialog);
  if (index >= static_cast<int>(SendMessage(lines, LB_GETCOUNT, 0, 0))) return;
  SendMessage(lines, LB_DELETESTRING, index, 0);
  SendMessage(lines, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
}

// The selected text lines, when they are consecutive.
bool SelectedLines(HWND dialog, int& first, int& last) {
  HWND lines = Lines(dialog);
  int n = static_cast<int>(SendMessage(lines, LB_GETSELCOUNT, 0, 0));
  if (n <= 0) return false;
  std::vector<int> items(static_cast<size_t>(n));
  SendMessage(lines, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(items.data()));
  std::sort(items.begin(), items.end());
  first = items.front();
  last = items.back();
  return last - first + 1 == n;
}

// The conditions of the items first..last: the lowest and highest index, or false.
bool ConditionsIn(HWND dialog, int first, int last, int& low, int& high) {
  low = high = -1;
  for (int i = first; i <= last; ++i) {
    int d = Data(dialog, i);
    if (d < 0) continue;
    if (low < 0 || d < low) low = d;
    if (d > high) high = d;
  }
  return low >= 0;
}

void SetConnectorsFromRecords(HWND dialog, const QryCondListState& s) {
  for (int i = 0, n = ItemCount(dialog); i < n; ++i) {
    if (Data(dialog, i) != QRY_CONDITEM_CONNECTOR) continue;
    // The connector after condition k stands before condition k + 1.
    int before = -1;
    for (int j = i - 1; j >= 0 && before < 0; --j) before = Data(dialog, j) >= 0 ? Data(dialog, j) : -1;
    if (before >= 0) Pic(dialog, PLM_SETSTATE, i, Record(s.list, before).connector ? 1 : 0);
  }
}

void MoveRecord(QryCondListState& s, int from, int before) {
  int n = ConditionCount(s);
  std::vector<QueryCondition> records;
  for (int i = 0; i < n; ++i) records.push_back(Record(s.list, i));
  QueryCondition moved = records[from];
  records.erase(records.begin() + from);
  if (before > from) --before;
  records.insert(records.begin() + std::clamp(before, 0, n - 1), moved);
  for (int i = 0; i < n; ++i) SetRecord(s.list, i, records[i]);
}

void LoadCurrent(HWND dialog, QryCondListState& s) {
  if (s.current >= 0 && s.loadControls) s.loadControls(dialog, s.current);
}

bool Ask(HWND dialog, int textId, UINT style, int yes) {
  return QryMessage(dialog, textId, IDS_QRY_CAPTION, style, nullptr) == yes;
}

}  // namespace

void QryCondListAttach(HWND dialog, QryCondListState* state) {
  SetProp(dialog, kStateProperty, reinterpret_cast<HANDLE>(state));
}

void QryCondListDetach(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s) return;
  for (int i = ItemCount(dialog) - 1; i >= 0; --i)
    if (IsParen(dialog, i)) RemoveItem(dialog, i);
  for (HBITMAP b : s->pictures) DeleteObject(b);
  s->pictures.clear();
  RemoveProp(dialog, kStateProperty);
}

QryCondListState* QryCondListOf(HWND dialog) {
  return reinterpret_cast<QryCondListState*>(GetProp(dialog, kStateProperty));
}

extern "C" {

int QryCondItemCondition(HWND dialog, int item) {
  int d = item >= 0 && item < ItemCount(dialog) ? Data(dialog, item) : -1;
  return d >= 0 ? d : -1;
}

void QryCondRebuildList(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s) return;
  for (int i = ItemCount(dialog) - 1; i >= 0; --i)
    if (IsParen(dialog, i)) RemoveItem(dialog, i);
  Pic(dialog, PLM_RESET);
  HWND lines = Lines(dialog);
  SendMessage(lines, WM_SETREDRAW, FALSE, 0);
  SendMessage(lines, LB_RESETCONTENT, 0, 0);
  std::vector<ConditionGroup> groups = Groups(*s);
  int n = ConditionCount(*s);
  for (int i = 0; i < n; ++i) {
    if (i > 0) AppendItem(dialog, PLK_CONNECTOR, Record(s->list, i - 1).connector ? 1 : 0, QRY_CONDITEM_CONNECTOR);
    for (const auto& g : groups)
      if (g.first == i) AppendItem(dialog, PLK_PICTURE, reinterpret_cast<LPARAM>(ParenPicture(true)), QRY_CONDITEM_LPAREN);
    AppendItem(dialog, PLK_PICTURE, reinterpret_cast<LPARAM>(NumberedPicture(dialog, *s, i + 1)), i);
    for (const auto& g : groups)
      if (g.last == i) AppendItem(dialog, PLK_PICTURE, reinterpret_cast<LPARAM>(ParenPicture(false)), QRY_CONDITEM_RPAREN);
    std::string line = LineText(*s, i);
    if (i == n - 1) SendMessage(lines, WM_SETREDRAW, TRUE, 0);
    if (!line.empty()) SendMessage(lines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendMessage(lines, WM_SETREDRAW, TRUE, 0);
}

int QryCondAppend(HWND dialog, QueryDocument* doc) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s) return -1;
  HGLOBAL grown = s->list ? QryArrayInsert(s->list, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  if (!grown) {
    QryMessage(dialog, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP | MB_OK, nullptr);
    return -1;
  }
  s->list = grown;
  int index = ConditionCount(*s) - 1;
  QueryCondition c{};
  if (s->storeControls && s->storeControls(dialog, &c))
    SetRecord(grown, index, c);
  else
    s->edited = true;
  if (index > 0)
    AppendItem(dialog, PLK_CONNECTOR, Record(grown, index - 1).connector ? 1 : 0, QRY_CONDITEM_CONNECTOR);
  AppendItem(dialog, PLK_PICTURE, reinterpret_cast<LPARAM>(NumberedPicture(dialog, *s, index + 1)), index);
  std::string line = LineText(*s, index);
  SendMessage(Lines(dialog), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  if (index > 0) SetLine(dialog, *s, index - 1);
  if (index == 0) {
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDTEXTBUTTON), TRUE);
  }
  s->current = index;
  s->editing = 1;
  return index;
}

void QryCondRefreshLine(HWND dialog, int index) {
  if (QryCondListState* s = QryCondListOf(dialog)) SetLine(dialog, *s, index);
}

void QryCondDropGroups(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  for (int i = ItemCount(dialog) - 1; i >= 0; --i)
    if (IsParen(dialog, i)) RemoveItem(dialog, i);
  if (s && s->groups) {
    QryArrayFree(s->groups);
    s->groups = nullptr;
  }
}

BOOL QryCondConfirmDropGroups(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s || !s->groups) return TRUE;
  if (!Ask(dialog, IDS_QRY_DROPGROUPS, MB_OKCANCEL | MB_ICONSTOP, IDOK)) return FALSE;
  QryCondDropGroups(dialog);
  return TRUE;
}

void QryCondDelete(HWND dialog, QueryDocument* doc) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s || s->current < 0 || s->current >= ConditionCount(*s)) return;
  if (!Ask(dialog, IDS_QRY_DELETECONDITION, MB_YESNO | MB_ICONQUESTION, IDYES)) return;
  if (!QryCondConfirmDropGroups(dialog)) return;
  int n = ConditionCount(*s);
  int items = ItemCount(dialog);
  RemoveItem(dialog, items - 1);
  if (n > 1) RemoveItem(dialog, items - 2);
  int remaining = ItemCount(dialog);
  Select(dialog, remaining ? remaining - 1 : -1, remaining ? remaining - 1 : -1);
  int index = s->current;
  QueryCondition c = Record(s->list, index);
  if (QryCondOwnsLeft(c)) QryCondTextFree(c.leftOperand);
  if (QryCondOwnsRight(c)) QryCondTextFree(c.rightOperand);
  SendMessage(Lines(dialog), LB_DELETESTRING, index, 0);
  if (n == 1) {
    QryArrayFree(s->list);
    s->list = nullptr;
    s->edited = false;
    s->current = -1;
    QryCondResetView(dialog);
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDTEXTBUTTON), FALSE);
    return;
  }
  if (HGLOBAL shrunk = QryArrayDelete(s->list, index)) s->list = shrunk;
  SetLine(dialog, *s, ConditionCount(*s) - 1);
  int first, last;
  Selection(dialog, first, last);
  s->current = QryCondItemCondition(dialog, first);
  LoadCurrent(dialog, *s);
  SetConnectorsFromRecords(dialog, *s);
}

void QryCondMoveBlock(HWND dialog, int step, QueryDocument* doc) {
  QryCondListState* s = QryCondListOf(dialog);
  int first, last;
  if (!s || !SelectedLines(dialog, first, last)) return;
  int n = ConditionCount(*s);
  if ((step < 0 && first == 0) || (step > 0 && last >= n - 1)) return;
  if (!QryCondConfirmDropGroups(dialog)) return;
  if (step < 0)
    MoveRecord(*s, first - 1, last + 1);  // the record before the block goes behind it
  else
    MoveRecord(*s, last + 1, first);  // the record after the block goes in front of it
  if (s->current >= first && s->current <= last) s->current += step;
  QryCondRebuildList(dialog);
  HWND lines = Lines(dialog);
  for (int i = first + step; i <= last + step; ++i) SendMessage(lines, LB_SETSEL, TRUE, i);
  QryCondSyncListFromLines(dialog);
}

void QryCondDragDrop(HWND dialog, QueryDocument* doc) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s) return;
  LRESULT drag = Pic(dialog, PLM_GETDRAG);
  int from = static_cast<SHORT>(LOWORD(drag)), to = static_cast<SHORT>(HIWORD(drag));
  int at = to > from ? to - 1 : to;
  int moved = Data(dialog, at);
  if (moved < 0) {
    // Only conditions move: anything else goes back where it was.
    auto picture = reinterpret_cast<HBITMAP>(Pic(dialog, PLM_GETPICTURE, at));
    Pic(dialog, PLM_REMOVE, at);
    InsertPicture(dialog, from, picture, moved);
    return;
  }
  int next = at + 1 < ItemCount(dialog) ? Data(dialog, at + 1) : -1;
  MoveRecord(*s, moved, next >= 0 ? next : ConditionCount(*s));
  QryCondRebuildList(dialog);
  int target = std::min(to, ItemCount(dialog) - 1);
  Select(dialog, target, target);
}

void QryCondEnableGroupButtons(HWND dialog) {
  int first, last;
  Selection(dialog, first, last);
  bool add = false, remove = false;
  if (first >= 0) {
    int opens = 0, closes = 0;
    for (int i = first; i <= last; ++i) {
      opens += Data(dialog, i) == QRY_CONDITEM_LPAREN;
      closes += Data(dialog, i) == QRY_CONDITEM_RPAREN;
    }
    add = Data(dialog, first) != QRY_CONDITEM_CONNECTOR && Data(dialog, last) != QRY_CONDITEM_CONNECTOR &&
          opens == closes;
    if (Data(dialog, first) == QRY_CONDITEM_LPAREN && Data(dialog, last) == QRY_CONDITEM_RPAREN) {
      int depth = 0, closedAt = -1;
      for (int i = first; i <= last && closedAt < 0; ++i) {
        depth += Data(dialog, i) == QRY_CONDITEM_LPAREN ? 1 : Data(dialog, i) == QRY_CONDITEM_RPAREN ? -1 : 0;
        if (depth == 0) closedAt = i;
      }
      remove = closedAt == last;
    }
  }
  EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDADDGROUP), add);
  EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDREMOVEGROUP), remove);
}

void QryCondEnableArrows(HWND dialog) {
  int first, last;
  Selection(dialog, first, last);
  bool up = false, down = false;
  if (first >= 0) {
    for (int i = 0; i < first && !up; ++i) up = Data(dialog, i) >= 0;
    for (int i = last + 1, n = ItemCount(dialog); i < n && !down; ++i) down = Data(dialog, i) >= 0;
  }
  EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDUP), up);
  EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDDOWN), down);
}

void QryCondAddGroup(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  int first, last, low, high;
  Selection(dialog, first, last);
  if (!s || first < 0 || !ConditionsIn(dialog, first, last, low, high)) return;
  HGLOBAL groups = s->groups ? QryArrayInsert(s->groups, -1) : QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
  if (!groups) {
    QryMessage(dialog, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP | MB_OK, nullptr);
    return;
  }
  s->groups = groups;
  auto* g = static_cast<ConditionGroup*>(QryArrayLock(groups, HIWORD(QryArrayGetDims(groups)) - 1));
  *g = {static_cast<WORD>(low), static_cast<WORD>(high)};
  QryArrayUnlock(groups);
  InsertPicture(dialog, first, ParenPicture(true), QRY_CONDITEM_LPAREN);
  if (last + 2 >= ItemCount(dialog))
    AppendItem(dialog, PLK_PICTURE, reinterpret_cast<LPARAM>(ParenPicture(false)), QRY_CONDITEM_RPAREN);
  else
    InsertPicture(dialog, last + 2, ParenPicture(false), QRY_CONDITEM_RPAREN);
  Select(dialog, first + 1, last + 1);
  QryCondEnableGroupButtons(dialog);
}

void QryCondRemoveGroup(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  int first, last, low, high;
  Selection(dialog, first, last);
  if (!s || first < 0 || Data(dialog, first) != QRY_CONDITEM_LPAREN || Data(dialog, last) != QRY_CONDITEM_RPAREN)
    return;
  bool found = ConditionsIn(dialog, first, last, low, high);
  RemoveItem(dialog, last);
  RemoveItem(dialog, first);
  Select(dialog, first, last - 2);
  if (found && s->groups) {
    std::vector<ConditionGroup> groups = Groups(*s);
    for (size_t k = 0; k < groups.size(); ++k) {
      if (groups[k].first != low || groups[k].last != high) continue;
      if (groups.size() == 1) {
        QryArrayFree(s->groups);
        s->groups = nullptr;
      } else if (HGLOBAL shrunk = QryArrayDelete(s->groups, static_cast<int>(k))) {
        s->groups = shrunk;
      }
      break;
    }
  }
  SendMessage(dialog, WM_COMMAND, QRY_IDC_CONDPICTURES, MAKELPARAM(HandleToWord(Pictures(dialog)), PLN_SELCHANGE));
}

void QryCondSyncLinesFromList(HWND dialog) {
  HWND lines = Lines(dialog);
  SendMessage(lines, LB_SETSEL, FALSE, -1);
  int first, last;
  Selection(dialog, first, last);
  if (first < 0) return;
  if (first == last && IsParen(dialog, first)) {
    // A parenthesis alone stands for its whole group.
    bool opening = Data(dialog, first) == QRY_CONDITEM_LPAREN;
    int depth = 0, n = ItemCount(dialog);
    for (int i = first; i >= 0 && i < n; i += opening ? 1 : -1) {
      depth += Data(dialog, i) == (opening ? QRY_CONDITEM_LPAREN : QRY_CONDITEM_RPAREN) ? 1
               : Data(dialog, i) == (opening ? QRY_CONDITEM_RPAREN : QRY_CONDITEM_LPAREN) ? -1 : 0;
      if (depth == 0) {
        if (opening) last = i; else first = i;
        break;
      }
    }
    Select(dialog, first, last);
    for (int id : {QRY_IDC_CONDREMOVEGROUP, QRY_IDC_CONDDELETE, QRY_IDC_CONDADDGROUP})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  for (int i = first; i <= last; ++i)
    if (int d = Data(dialog, i); d >= 0) SendMessage(lines, LB_SETSEL, TRUE, d);
}

void QryCondSyncListFromLines(HWND dialog) {
  int first, last;
  if (SelectedLines(dialog, first, last)) {
    Select(dialog, PictureItem(dialog, first), PictureItem(dialog, last));
  } else {
    Select(dialog, -1, -1);
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDUP), FALSE);
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDDOWN), FALSE);
  }
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
}

int QryCondLoadList(HWND dialog, QueryDocument* doc) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s || !doc) return 0;
  HGLOBAL list = s->having ? doc->havingConditions : doc->whereConditions;
  HGLOBAL groups = s->having ? doc->havingGroups : doc->whereGroups;
  if (!list) {
    // The default controls become condition 1.
    for (int picker : {50, 51})
      SendMessage(dialog, WM_COMMAND, picker, MAKELPARAM(HandleToWord(GetDlgItem(dialog, picker)), CBN_SELCHANGE));
    QryCondAppend(dialog, doc);
    Select(dialog, 0, 0);
    s->editing = 1;
    s->edited = true;
    return s->editing;
  }
  HGLOBAL copy = QryCondArrayCopy(list);
  HGLOBAL groupCopy = nullptr;
  if (copy && groups) {
    DWORD size = GlobalSize(groups);
    if ((groupCopy = GlobalAlloc(GMEM_MOVEABLE, size))) {
      std::memcpy(GlobalLock(groupCopy), GlobalLock(groups), size);
      GlobalUnlock(groups);
      GlobalUnlock(groupCopy);
    }
  }
  if (!copy || (groups && !groupCopy)) {
    if (copy) QryCondArrayFree(copy);
    EndDialog(dialog, 0);
    return 0;
  }
  s->list = copy;
  s->groups = groupCopy;
  QryCondRebuildList(dialog);
  Select(dialog, 0, 0);
  s->current = 0;
  LoadCurrent(dialog, *s);
  QueryCondition first = Record(copy, 0);
  bool shaped = first.leftKind == QOPND_LIST || first.leftKind == QOPND_RANGE || first.rightKind == QOPND_LIST ||
                first.rightKind == QOPND_RANGE;
  EnableWindow(GetDlgItem(dialog, 51), !shaped);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  s->editing = 1;
  return s->editing;
}

void QryCondResetView(HWND dialog) {
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  if (QryCondListState* s = QryCondListOf(dialog)) s->editing = 0;
  Select(dialog, -1, -1);
  SendDlgItemMessage(dialog, 90, LKM_SETOUTER, LK_LEFT, 0);
  SendDlgItemMessage(dialog, 90, LKM_SETOUTER, LK_RIGHT, 0);
}

void QryCondToggleText(HWND dialog) {
  QryCondListState* s = QryCondListOf(dialog);
  HWND lines = Lines(dialog), button = GetDlgItem(dialog, QRY_IDC_CONDTEXTBUTTON);
  bool show = !IsWindowVisible(lines);
  RECT from{}, to{};
  GetWindowRect(button, &from);
  GetWindowRect(lines, &to);
  SNAPSNAPWINDOW(&from, &to, 0, 0);
  QueryCondition current = s && s->current >= 0 ? Record(s->list, s->current) : QueryCondition{};
  bool rightColumn = current.rightKind == QOPND_COLUMN;
  // The condition's own controls give way to the text lines and back.
  for (int id : {90, 50, 51, 100, 109, 91, 92, 70, 71}) ShowWindow(GetDlgItem(dialog, id), show ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(dialog, 111), !show && rightColumn ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, 10), !show && !rightColumn ? SW_SHOW : SW_HIDE);
  for (int id : {QRY_IDC_CONDLINES, QRY_IDC_CONDUP, QRY_IDC_CONDDOWN})
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
  char text[40];
  QryLoadString(show ? IDS_QRY_HIDETEXT : IDS_QRY_SHOWTEXT, text, sizeof text);
  SetWindowText(button, text);
  if (show) {
    for (int id : {102, QRY_IDC_CONDAPPLY, QRY_IDC_CONDDELETE}) EnableWindow(GetDlgItem(dialog, id), FALSE);
    return;
  }
  EnableWindow(GetDlgItem(dialog, 50), TRUE);
  EnableWindow(GetDlgItem(dialog, 51), current.rightKind != QOPND_LIST && current.rightKind != QOPND_RANGE);
  for (int id : {102, QRY_IDC_CONDAPPLY, QRY_IDC_CONDDELETE}) EnableWindow(GetDlgItem(dialog, id), TRUE);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  int focused = static_cast<int>(SendMessage(lines, LB_GETCARETINDEX, 0, 0));
  if (s && focused >= 0 && focused != s->current && focused < ConditionCount(*s)) {
    int item = PictureItem(dialog, focused);
    Select(dialog, item, item);
    SendMessage(dialog, WM_COMMAND, QRY_IDC_CONDPICTURES, MAKELPARAM(HandleToWord(Pictures(dialog)), PLN_SELCHANGE));
  }
}

void QryCondPictureNotify(HWND dialog, QueryDocument* doc, int code) {
  QryCondListState* s = QryCondListOf(dialog);
  if (!s) return;
  int first, last;
  Selection(dialog, first, last);
  if (code == PLN_DRAGGED) {
    QryCondDragDrop(dialog, doc);
    return;
  }
  if (code == PLN_EDIT) {
    s->edited = true;
    s->editing = 1;
    if (first >= 0 && last > first) {
      int keep = last;
      while (keep > first && Data(dialog, keep) == QRY_CONDITEM_RPAREN) --keep;
      Select(dialog, keep, keep);
      s->current = QryCondItemCondition(dialog, keep);
    }
    return;
  }
  if (code != PLN_SELCHANGE) return;
  bool one = first >= 0 && first == last;
  for (int id : {70, 71, 90, 10, 110, 111}) EnableWindow(GetDlgItem(dialog, id), one);
  if (!one) {
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDAPPLY), FALSE);
    EnableWindow(GetDlgItem(dialog, QRY_IDC_CONDDELETE), FALSE);
  }
  QryCondSyncLinesFromList(dialog);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  if (!one || IsParen(dialog, first)) {
    if (!one) s->current = -1;
    return;
  }
  int item = QryCondItemCondition(dialog, first);
  if (s->editing == 0) {
    if (s->edited && Ask(dialog, IDS_QRY_ADDCONDITION, MB_YESNO | MB_ICONQUESTION, IDYES)) {
      QryCondAppend(dialog, doc);
    } else {
      s->current = item;
      LoadCurrent(dialog, *s);
    }
    s->editing = 1;
    return;
  }
  if (item != s->current && s->current >= 0 && s->edited) {
    if (Ask(dialog, IDS_QRY_APPLYCHANGES, MB_YESNO | MB_ICONQUESTION, IDYES)) {
      QueryCondition c = Record(s->list, s->current);
      if (s->storeControls && s->storeControls(dialog, &c)) SetRecord(s->list, s->current, c);
      QryCondRefreshLine(dialog, s->current);
    } else {
      SetConnectorsFromRecords(dialog, *s);
    }
  }
  s->current = item;
  if (item >= 0) LoadCurrent(dialog, *s);
  s->edited = false;
}

}  // extern "C"
