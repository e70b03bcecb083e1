// The condition list of the conditions dialog (see the header).
#include "query/condition_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/global_array.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"
#include "query/column_catalog.h"
#include "query/conditions.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

using namespace qrydlg;

// The one open condition list. QryCondBeginList sets it and QryCondEndList clears it; in between,
// the exported functions find the working copies of conditions and groups here, and when it is
// null they do nothing or answer a neutral value. The records are the truth: picture items and
// text lines are both drawn from them, with s.current naming the condition whose values the
// controls hold.
QryCondDialogState* g_state = nullptr;

// Only the address of this constant matters: it lies in this module, so the resources can still be
// found when qryModule.instance is not set.
const char kModuleAnchor = 0;
HINSTANCE Resources() { return qryModule.instance ? qryModule.instance : win::ModuleFromAddress(&kModuleAnchor); }

int Ask(HWND dialog, int textId, int captionId, UINT style) {
  return STRGWRITETEXT(dialog, Resources(), STRG_MESSAGEBOX, nullptr, WORD(captionId), WORD(textId), style);
}
bool AskYes(HWND dialog, int textId) {
  return Ask(dialog, textId, IDS_QRY_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
}
void NoMemory(HWND dialog) { Ask(dialog, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_OK | MB_ICONSTOP); }

LRESULT Pics(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(Item(dialog, IDC_COND_PICTURES), message, wParam, lParam);
}
LRESULT Lines(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessage(Item(dialog, IDC_COND_TEXT), message, wParam, lParam);
}

int Count(HGLOBAL array) { return array ? HIWORD(QryArrayGetDims(array)) : 0; }
int ItemCount(HWND dialog) { return int(Pics(dialog, PLM_GETCOUNT)); }
// The cast to SHORT brings back the sign. A value of zero or more is a condition index, while
// connectors and parentheses carry negative markers.
int ItemData(HWND dialog, int item) { return SHORT(Pics(dialog, PLM_GETDATA, item)); }

// An inclusive range of picture items, counted in items and not in conditions. A negative first
// means that nothing is selected.
struct Run {
  int first = -1, last = -1;
  bool empty() const { return first < 0; }
};
Run Selection(HWND dialog) {
  DWORD sel = DWORD(Pics(dialog, PLM_GETSEL));
  Run r{SHORT(LOWORD(sel)), SHORT(HIWORD(sel))};
  if (r.first < 0 || r.last < r.first) return {};
  return r;
}
// A negative first sends -1 for the whole parameter, which clears the selection.
void Select(HWND dialog, int first, int last) {
  Pics(dialog, PLM_SETSEL, 0, first < 0 ? LPARAM(-1) : LPARAM(MAKELONG(WORD(first), WORD(last))));
}
// Sends the dialog the selection notice that the picture list itself would send, so a selection
// made by code runs through OnSelectionChange too. SendMessage returns only after the handler has
// run, so s.current may have changed by then.
void Announce(HWND dialog) {
  SendMessage(dialog, WM_COMMAND, IDC_COND_PICTURES,
              MAKELPARAM(HandleToWord(Item(dialog, IDC_COND_PICTURES)), PLN_SELCHANGE));
}

// Works on a copy so that the array is not kept locked during other calls. The copy holds the same
// operand handles as the record, so freeing them through one leaves the other stale. On failure
// out is unchanged.
bool ReadCondition(HGLOBAL list, int i, QueryCondition& out) {
  auto* c = list ? static_cast<QueryCondition*>(QryArrayLock(list, i)) : nullptr;
  if (!c) return false;
  out = *c;
  QryArrayUnlock(list);
  return true;
}
// Overwrites the whole record without freeing the operands it held; a caller that replaces them
// must free them first.
void WriteCondition(HGLOBAL list, int i, const QueryCondition& in) {
  auto* c = list ? static_cast<QueryCondition*>(QryArrayLock(list, i)) : nullptr;
  if (!c) return;
  *c = in;
  QryArrayUnlock(list);
}
// The connector of record i stands between conditions i and i + 1. Any value but 1, and a record
// that cannot be read, counts as 0.
int Connector(HGLOBAL list, int i) {
  QueryCondition c;
  return ReadCondition(list, i, c) && c.connector == 1 ? 1 : 0;
}

struct Group {
  int first, last;
};
// Takes a snapshot, so the group array is not locked while items are inserted or removed. Both
// ends are condition indexes and inclusive.
std::vector<Group> Groups(const QryCondDialogState& s) {
  std::vector<Group> out;
  for (int i = 0; i < Count(s.groups); ++i) {
    auto* g = static_cast<ConditionGroup*>(QryArrayLock(s.groups, i));
    if (!g) continue;
    out.push_back({g->first, g->last});
    QryArrayUnlock(s.groups);
  }
  return out;
}

// ---- Pictures ----

HBITMAP NumberedPicture(HWND dialog, QryCondDialogState& s, int number) {
  // The number is one-based and the cache zero-based: picture 3 lives in numbered[2]. These
  // bitmaps belong to the dialog state and are used again after every rebuild, so removing an item
  // must not delete them.
  if (number <= int(s.numbered.size()) && s.numbered[number - 1]) return s.numbered[number - 1];
  HBITMAP bitmap = LoadBitmap(Resources(), "NGROUP");
  if (!bitmap) return nullptr;
  char text[12];
  STRGINTTOSTR(number, text);
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = reinterpret_cast<HFONT>(Pics(dialog, WM_GETFONT));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int length = int(strlen(text));
  DWORD extent = GetTextExtent(dc, text, length);
  SetBkMode(dc, TRANSPARENT);
  // Centres the number and sets it near the lower edge. In a 40 by 40 bitmap, text 16 wide and 16
  // high with a descent of 3 starts at x = 20 - 8 = 12 and y = 40 - 16 - 3 = 21.
  TextOut(dc, bm.bmWidth / 2 - int(LOWORD(extent)) / 2, bm.bmHeight - int(HIWORD(extent)) - tm.tmDescent, text,
          length);
  // The font belongs to the picture list, so it is only deselected, not deleted. The bitmap must
  // leave this context too before another one can select it.
  if (oldFont) SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // Filling up with nulls lets the pictures be made in any order; a null slot is drawn when its
  // number is first asked for.
  if (int(s.numbered.size()) < number) s.numbered.resize(number, nullptr);
  s.numbered[number - 1] = bitmap;
  return bitmap;
}

// A screen copy of "lparen" or "rparen" with the parenthesis in red.
HBITMAP ParenPicture(bool open) {
  HBITMAP source = LoadBitmap(Resources(), open ? "lparen" : "rparen");
  if (!source) return nullptr;
  BITMAP bm{};
  GetObject(source, sizeof bm, &bm);
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen, not with the source, because a monochrome bitmap could not
  // hold the red. The caller owns the copy.
  HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  if (copy) {
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(to, red);
    // Matters when the source is monochrome: its 0 bits are then drawn in the destination's text
    // colour, so they arrive as red and stay red after the OR.
    SetTextColor(to, RGB(255, 0, 0));
    PatBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, PATCOPY);
    // Dark ink takes the red of the destination, white paper stays white.
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCPAINT);
    // A brush must not be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(to, oldBrush);
    DeleteObject(red);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
  }
  ReleaseDC(nullptr, screen);
  DeleteObject(source);
  return copy;
}

bool IsParen(int data) { return data == QRY_CONDITEM_LPAREN || data == QRY_CONDITEM_RPAREN; }

// A position at or past the end appends, and the answer less one is taken as the new item's index.
// The data needs a second message, because the insert message has room only for kind, picture or
// state, and place.
void InsertItem(HWND dialog, int kind, WORD pictureOrState, int at, int data) {
  if (at >= ItemCount(dialog))
    at = int(Pics(dialog, PLM_APPEND, kind, pictureOrState)) - 1;
  else
    Pics(dialog, PLM_INSERT, kind, MAKELONG(pictureOrState, WORD(at)));
  Pics(dialog, PLM_SETDATA, at, MAKELPARAM(WORD(SHORT(data)), 0));
}
void AppendItem(HWND dialog, int kind, WORD pictureOrState, int data) {
  InsertItem(dialog, kind, pictureOrState, ItemCount(dialog), data);
}
// Each parenthesis gets a bitmap of its own, held by nothing but its item. It must therefore be
// removed through RemoveItem, which deletes the bitmap as well.
void InsertParen(HWND dialog, bool open, int at) {
  InsertItem(dialog, PLK_PICTURE, HandleToWord(ParenPicture(open)), at,
             open ? QRY_CONDITEM_LPAREN : QRY_CONDITEM_RPAREN);
}
// Removes an item; a parenthesis takes its picture with it.
void RemoveItem(HWND dialog, int item) {
  // The handle has to be read while the item still exists, and the bitmap is deleted only after
  // the item that shows it is gone.
  HBITMAP picture = IsParen(ItemData(dialog, item)) ? WordToHandle<HBITMAP>(WORD(Pics(dialog, PLM_GETPICTURE, item)))
                                                    : nullptr;
  Pics(dialog, PLM_REMOVE, item);
  if (picture) DeleteObject(picture);
}
// The parentheses go one by one because they own their bitmaps; the reset then drops the rest,
// whose numbered pictures stay in the cache. Going backwards keeps the lower indexes valid.
void RemoveAllItems(HWND dialog) {
  for (int i = ItemCount(dialog) - 1; i >= 0; --i)
    if (IsParen(ItemData(dialog, i))) RemoveItem(dialog, i);
  Pics(dialog, PLM_RESET);
}

// The items of condition i, appended in table order.
void AppendConditionItems(HWND dialog, QryCondDialogState& s, int i) {
  // The connector before condition i comes from record i - 1. With three conditions and a group
  // over 1 to 2, the items become: picture 0, connector, opening, picture 1, connector, picture 2,
  // closing. The picture of condition 1 shows the number 2.
  if (i > 0) AppendItem(dialog, PLK_CONNECTOR, WORD(Connector(s.conditions, i - 1)), QRY_CONDITEM_CONNECTOR);
  std::vector<Group> groups = Groups(s);
  for (const Group& g : groups)
    if (g.first == i) InsertParen(dialog, true, ItemCount(dialog));
  AppendItem(dialog, PLK_PICTURE, HandleToWord(NumberedPicture(dialog, s, i + 1)), i);
  for (const Group& g : groups)
    if (g.last == i) InsertParen(dialog, false, ItemCount(dialog));
}

// Connectors and parentheses shift the items, so the place has to be searched for. In a list of
// three conditions with a group over 1 to 2, condition 1 is item 3.
int PictureItem(HWND dialog, int condition) {
  int n = ItemCount(dialog);
  for (int i = 0; i < n; ++i)
    if (ItemData(dialog, i) == condition) return i;
  return -1;
}

// The connector item that follows condition i's picture and its closing parentheses.
int ConnectorAfter(HWND dialog, int condition) {
  int n = ItemCount(dialog);
  // If the picture is not found, i starts at 0 and the loop does not run. Closing parentheses are
  // skipped; anything else that is not a connector ends the search, and the last condition gives
  // -1.
  for (int i = PictureItem(dialog, condition) + 1; i > 0 && i < n; ++i) {
    int data = ItemData(dialog, i);
    if (data == QRY_CONDITEM_CONNECTOR) return i;
    if (data != QRY_CONDITEM_RPAREN) break;
  }
  return -1;
}

// ---- Text lines ----

// A line that cannot be formatted stays as an empty line, so that line i is always
// condition i: the selection of lines and the groups are counted in conditions.
std::string LineText(const QryCondDialogState& s, int i, bool withConnector) {
  if (!s.doc) return {};
  QryDocumentFields fields(s.doc);
  HGLOBAL block = QryCondFormatText(fields.fields(), s.conditions, i, withConnector);
  if (!block) return {};
  // The formatted text arrives in a global block that must be freed here, so it is copied into the
  // string before the unlock.
  std::string text = static_cast<const char*>(GlobalLock(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

// A list box cannot change the text of a line, so the line is deleted and inserted again. That
// loses its selection, which is why it is read first and set again last. Every line but the last
// shows its connector.
void SetLine(HWND dialog, const QryCondDialogState& s, int i) {
  bool selected = Lines(dialog, LB_GETSEL, i) > 0;
  std::string text = LineText(s, i, i + 1 < Count(s.conditions));
  if (i < int(Lines(dialog, LB_GETCOUNT))) Lines(dialog, LB_DELETESTRING, i);
  Lines(dialog, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text.c_str()));
  if (selected) Lines(dialog, LB_SETSEL, TRUE, i);
}

// The count is negative when the list box reports an error, which gives an empty result. Sorting
// is what Consecutive relies on.
std::vector<int> SelectedLines(HWND dialog) {
  int n = int(Lines(dialog, LB_GETSELCOUNT));
  std::vector<int> out(std::max(n, 0));
  if (n > 0) Lines(dialog, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(out.data()));
  std::sort(out.begin(), out.end());
  return out;
}
bool Consecutive(const std::vector<int>& lines) {
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i] != lines[i - 1] + 1) return false;
  return !lines.empty();
}

// ---- Records ----

void FreeTexts(QueryCondition& c) {
  if (QryCondOwnsLeft(c)) QryCondTextFree(c.leftOperand);
  if (QryCondOwnsRight(c)) QryCondTextFree(c.rightOperand);
  c.leftOperand = c.rightOperand = 0;
}

// Moves record `from` to place `to` (the others keep their order).
void MoveRecord(QryCondDialogState& s, int from, int to) {
  if (from == to) return;
  QueryCondition moved;
  if (!ReadCondition(s.conditions, from, moved)) return;
  // Each record between the two places moves one step towards the gap, then the moved one fills
  // the far end. From 0 to 2 turns A B C D into B C A D. Records move whole, so no text is copied
  // or freed. Pictures and lines are not touched; callers rebuild them.
  int step = to > from ? 1 : -1;
  for (int i = from; i != to; i += step) {
    QueryCondition next;
    ReadCondition(s.conditions, i + step, next);
    WriteCondition(s.conditions, i, next);
  }
  WriteCondition(s.conditions, to, moved);
  // The current index follows its record. After a move from 0 to 2, a current 0 becomes 2, and a
  // current 1 or 2 becomes 0 or 1; indexes outside the range stay.
  if (s.current == from)
    s.current = to;
  else if (s.current >= std::min(from, to) && s.current <= std::max(from, to))
    s.current -= step;
}

void SetConnectorsFromRecords(HWND dialog, const QryCondDialogState& s) {
  for (int i = 0; i + 1 < Count(s.conditions); ++i) {
    int item = ConnectorAfter(dialog, i);
    if (item >= 0) Pics(dialog, PLM_SETSTATE, item, Connector(s.conditions, i));
  }
}

void EnableConditionControls(HWND dialog, bool on) {
  for (int id : {IDC_COND_LEFTLIST, IDC_COND_RIGHTLIST, IDC_COND_OPERATOR, IDC_COND_VALUE, IDC_COND_LEFTTABLE,
                 IDC_COND_RIGHTTABLE})
    Enable(dialog, id, on);
}

// After loading, the controls equal the record, so nothing is left to apply. A negative index
// loads nothing and just clears the mark.
void Load(HWND dialog, QryCondDialogState& s, int i) {
  if (i >= 0 && s.editor.load) s.editor.load(dialog, i);
  s.edited = false;
}
// If the editor has no store function or refuses, the edited mark stays as it was and the caller
// must not treat the record as updated.
bool Store(HWND dialog, QryCondDialogState& s, int i) {
  if (!s.editor.store || !s.editor.store(dialog, i)) return false;
  s.edited = false;
  return true;
}

// The connector shown after the current condition goes back to what its record holds.
void RestoreCurrentConnector(HWND dialog, const QryCondDialogState& s) {
  int item = s.current >= 0 ? ConnectorAfter(dialog, s.current) : -1;
  if (item >= 0) Pics(dialog, PLM_SETSTATE, item, Connector(s.conditions, s.current));
}

// The user may switch any connector, not only the current condition's; one that is not
// part of the current edit goes into its record at once, so that what the pictures show
// is what the list holds.
void TakeOtherConnectors(HWND dialog, QryCondDialogState& s) {
  for (int i = 0; i + 1 < Count(s.conditions); ++i) {
    // The current condition's connector is part of the pending edit and reaches its record through
    // Store, or is put back by RestoreCurrentConnector.
    if (i == s.current) continue;
    int item = ConnectorAfter(dialog, i);
    QueryCondition c;
    if (item < 0 || !ReadCondition(s.conditions, i, c)) continue;
    WORD state = Pics(dialog, PLM_GETSTATE, item) == 1 ? 1 : 0;
    if (c.connector == state) continue;
    c.connector = state;
    WriteCondition(s.conditions, i, c);
    SetLine(dialog, s, i);
  }
}

// ---- Notifications ----

void OnSelectionChange(HWND dialog, QryCondDialogState& s) {
  Run sel = Selection(dialog);
  bool one = !sel.empty() && sel.first == sel.last;
  if (one) {
    EnableConditionControls(dialog, true);
  } else if (!sel.empty()) {
    Enable(dialog, IDC_COND_APPLY, false);
    Enable(dialog, IDC_COND_DELETE, false);
    EnableConditionControls(dialog, false);
  }
  // This call may widen a single selected parenthesis to its whole group. The buttons therefore
  // come after it, and the selection is read anew below before deciding whether one item is
  // selected.
  QryCondSyncLinesFromList(dialog);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  sel = Selection(dialog);
  one = !sel.empty() && sel.first == sel.last;
  int condition = one ? QryCondItemCondition(dialog, sel.first) : -1;
  if (one && !IsParen(ItemData(dialog, sel.first))) {
    // State 0 means that no condition is being edited, as after QryCondResetView. Edited controls
    // may then hold a condition that is not in the list yet, so the user is offered to add it
    // before a load overwrites them.
    if (s.editingState == 0) {
      if (s.edited && AskYes(dialog, IDS_QRY_CONDADDNEW)) {
        QryCondAppend(dialog, s.doc);
      } else {
        s.current = condition;
        Load(dialog, s, condition);
      }
      s.editingState = 1;
    } else {
      // Leaving a condition with unapplied edits asks first. On no, the controls are overwritten
      // by the load below, but the connector lives in the picture list and has to be put back
      // separately.
      if (condition != s.current && s.current >= 0 && s.edited) {
        if (AskYes(dialog, IDS_QRY_CONDAPPLYFIRST)) {
          if (Store(dialog, s, s.current)) QryCondRefreshLine(dialog, s.current);
        } else {
          RestoreCurrentConnector(dialog, s);
        }
      }
      // Selecting the current condition again keeps what the controls hold.
      if (condition != s.current) {
        // A selected connector has condition -1: nothing is current then, and Load only clears the
        // edited mark.
        s.current = condition;
        Load(dialog, s, condition);
      }
    }
  } else {
    s.current = -1;
  }
  QryCondUpdateButtons(dialog);
}

void OnEdit(HWND dialog, QryCondDialogState& s) {
  // Must run before s.current changes below, since it leaves out the connector of the condition
  // edited so far.
  TakeOtherConnectors(dialog, s);
  s.edited = true;
  s.editingState = 1;
  Run sel = Selection(dialog);
  if (!sel.empty() && sel.last > sel.first) {
    // An edit belongs to one condition, so a longer selection shrinks to its last item that is not
    // a closing parenthesis. With items 2 to 6 being opening, picture, connector, picture,
    // closing, keep goes from 6 to 5, the second picture.
    int keep = sel.last;
    while (keep > sel.first && ItemData(dialog, keep) == QRY_CONDITEM_RPAREN) --keep;
    Select(dialog, keep, keep);
    s.current = QryCondItemCondition(dialog, keep);
    QryCondSyncLinesFromList(dialog);
    QryCondEnableGroupButtons(dialog);
    QryCondEnableArrows(dialog);
  }
  QryCondUpdateButtons(dialog);
}

// "&Neu": the controls become a new condition.
void OnNew(HWND dialog, QryCondDialogState& s) {
  if (s.current >= 0 && s.edited) {
    if (AskYes(dialog, IDS_QRY_APPLYBEFOREADD)) {
      if (Store(dialog, s, s.current)) QryCondRefreshLine(dialog, s.current);
    } else {
      RestoreCurrentConnector(dialog, s);
    }
  }
  if (QryCondAppend(dialog, s.doc) < 0) return;
  // No group can end at a condition just added, so the last item is its picture. QryCondAppend has
  // already made it current, so the announced selection finds the same condition and keeps what
  // the controls hold.
  int last = ItemCount(dialog) - 1;
  Select(dialog, last, last);
  Announce(dialog);
}

// "&Anwenden": the controls go into the current condition.
void OnApply(HWND dialog, QryCondDialogState& s) {
  if (!s.edited || s.current < 0) return;
  if (!Store(dialog, s, s.current)) return;
  QryCondRefreshLine(dialog, s.current);
  // Store has cleared the edited mark, so the update below disables the apply button; the focus
  // moves away first, so that it is not left on a disabled control.
  SetFocus(Item(dialog, IDOK));
  Lines(dialog, LB_SETSEL, FALSE, -1);
  Lines(dialog, LB_SETSEL, TRUE, s.current);
  QryCondUpdateButtons(dialog);
}

}  // namespace

QryCondDialogState* QryCondDialog() { return g_state; }

extern "C" {

// Must come before QryCondLoadList, which fills in the conditions. Groups are copied here, so
// later changes do not touch the document's own array. Null means the copy failed, and no list is
// open then. The document is only pointed to and must outlive the list.
QryCondDialogState* QryCondBeginList(HWND dialog, QueryDocument* doc, const QryCondEditor* editor) {
  if (g_state) QryCondEndList(dialog);
  auto* s = new QryCondDialogState;
  s->doc = doc;
  if (editor) s->editor = *editor;
  HGLOBAL groups = doc->havingMode ? doc->havingGroups : doc->whereGroups;
  if (groups) {
    s->groups = MEMCOPYSEGMENT(nullptr, groups);
    if (!s->groups) {
      delete s;
      return nullptr;
    }
  }
  g_state = s;
  return s;
}

void QryCondEndList(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  // Items go before the numbered bitmaps they show, and while the window still exists, because the
  // parenthesis bitmaps can be reached only through their items.
  if (dialog && IsWindow(dialog)) RemoveAllItems(dialog);
  for (HBITMAP b : s->numbered)
    if (b) DeleteObject(b);
  if (s->conditions) QryCondArrayFree(s->conditions);
  if (s->groups) QryArrayFree(s->groups);
  delete s;
  g_state = nullptr;
}

// The state still owns this handle. Adding or deleting a condition may replace it, and
// QryCondEndList frees it, so it must not be kept across those calls.
HGLOBAL QryOpenConditionsWorkingList() { return g_state ? g_state->conditions : nullptr; }

int QryCondItemCondition(HWND dialog, int item) {
  if (item < 0 || item >= ItemCount(dialog)) return -1;
  int data = ItemData(dialog, item);
  return data >= 0 ? data : -1;
}

// Answers 1 when the list is ready and 2 when no list is open or the conditions could not be
// copied; in the latter case it has already ended the dialog. havingMode selects which of the
// document's two lists is taken.
int QryCondLoadList(HWND dialog, QueryDocument* doc) {
  QryCondDialogState* s = g_state;
  if (!s) return 2;
  HGLOBAL list = doc->havingMode ? doc->havingConditions : doc->whereConditions;
  // Without stored conditions the list starts with one made from the controls. It counts as
  // edited, so it can still be applied.
  if (!list) {
    s->quiet = true;
    if (s->editor.announceKinds) s->editor.announceKinds(dialog);
    QryCondAppend(dialog, doc);
    s->quiet = false;
    Select(dialog, 0, 0);
    s->editingState = 1;
    s->edited = true;
    QryCondUpdateButtons(dialog);
    return s->editingState;
  }
  s->conditions = QryCondArrayCopy(list);
  if (!s->conditions) {
    s->editingState = 2;
    EndDialog(dialog, 0);
    return s->editingState;
  }
  QryCondRebuildList(dialog);
  Select(dialog, 0, 0);
  s->current = 0;
  Load(dialog, *s, 0);
  QueryCondition first;
  if (ReadCondition(s->conditions, 0, first)) {
    // A list or range on either side locks the choice of the right operand's kind.
    auto listOrRange = [](WORD kind) { return kind == QOPND_LIST || kind == QOPND_RANGE; };
    if (listOrRange(first.leftKind) || listOrRange(first.rightKind)) Enable(dialog, IDC_COND_RIGHTKIND, false);
  }
  QryCondSyncLinesFromList(dialog);
  QryCondEnableGroupButtons(dialog);
  QryCondUpdateButtons(dialog);
  s->editingState = 1;
  return s->editingState;
}

// Draws pictures and lines anew from the records, in one loop so that both keep the same order.
// The selection is lost, so callers set it again afterwards.
void QryCondRebuildList(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  RemoveAllItems(dialog);
  HWND lines = Item(dialog, IDC_COND_TEXT);
  SendMessage(lines, WM_SETREDRAW, FALSE, 0);
  SendMessage(lines, LB_RESETCONTENT, 0, 0);
  int n = Count(s->conditions);
  for (int i = 0; i < n; ++i) {
    AppendConditionItems(dialog, *s, i);
    std::string text = LineText(*s, i, i + 1 < n);
    SendMessage(lines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessage(lines, WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again does not repaint by itself, so the list box is invalidated.
  InvalidateRect(lines, nullptr, TRUE);
}

int QryCondAppend(HWND dialog, QueryDocument* doc) {
  QryCondDialogState* s = g_state;
  if (!s) return -1;
  // The working list stays as it was when it cannot grow.
  HGLOBAL grown = s->conditions ? QryArrayInsert(s->conditions, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  if (!grown) {
    NoMemory(dialog);
    return -1;
  }
  s->conditions = grown;
  int index = Count(s->conditions) - 1;
  // The record is filled before its items and line are made, as both are read from it. If storing
  // fails, the new record stays and the controls remain marked as edited.
  if (!Store(dialog, *s, index)) s->edited = true;
  AppendConditionItems(dialog, *s, index);
  std::string text = LineText(*s, index, false);
  Lines(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The line before was the last one and showed no connector; now it needs one.
  if (index > 0) SetLine(dialog, *s, index - 1);
  if (index == 0) {
    Enable(dialog, IDOK, true);
    Enable(dialog, IDC_COND_SHOWTEXT, true);
  }
  s->current = index;
  s->editingState = 1;
  return index;
}

void QryCondRefreshLine(HWND dialog, int index) {
  QryCondDialogState* s = g_state;
  if (!s || index < 0 || index >= Count(s->conditions)) return;
  SetLine(dialog, *s, index);
}

void QryCondDelete(HWND dialog, QueryDocument* doc) {
  QryCondDialogState* s = g_state;
  if (!s || s->current < 0) return;
  if (!AskYes(dialog, IDS_QRY_CONDDELETE)) return;
  // Deleting renumbers the conditions, which would make the groups' indexes wrong. Dropping the
  // groups also ensures that the last item is a picture and the one before it a connector, as the
  // removal below assumes.
  if (!QryCondConfirmDropGroups(dialog)) return;
  int n = Count(s->conditions);
  int last = ItemCount(dialog) - 1;
  // Pictures show positions, so the last one goes, whichever condition is deleted. With three
  // conditions, items 4 and 3 are removed; the pictures 1 and 2 that remain now stand for the
  // surviving records.
  RemoveItem(dialog, last);
  if (n > 1) RemoveItem(dialog, last - 1);
  int select = ItemCount(dialog) - 1;
  Select(dialog, select, select);

  int deleted = s->current;
  QueryCondition c;
  if (ReadCondition(s->conditions, deleted, c)) {
    // The texts must be freed before the record leaves the array, since the record holds the
    // handles to them.
    FreeTexts(c);
    WriteCondition(s->conditions, deleted, c);
  }
  if (n == 1) {
    QryArrayFree(s->conditions);
    s->conditions = nullptr;
    s->edited = false;
    QryCondResetView(dialog);
    Enable(dialog, IDC_COND_SHOWTEXT, false);
  } else if (HGLOBAL shrunk = QryArrayDelete(s->conditions, deleted)) {
    s->conditions = shrunk;
  }
  Lines(dialog, LB_DELETESTRING, deleted);
  // The condition that is last now may have shown a connector before, so its line is written again
  // without one.
  if (Count(s->conditions) > 0) SetLine(dialog, *s, Count(s->conditions) - 1);

  Run sel = Selection(dialog);
  s->current = sel.empty() ? -1 : QryCondItemCondition(dialog, sel.first);
  if (s->current >= 0) {
    // Every line after the deleted one moved up; their texts are unchanged.
    Load(dialog, *s, s->current);
    QryCondSyncLinesFromList(dialog);
  }
  // The connector removed was the last one, not necessarily that of the deleted condition, so the
  // states of the others are set from the records.
  SetConnectorsFromRecords(dialog, *s);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  QryCondUpdateButtons(dialog);
}

void QryCondMoveBlock(HWND dialog, int step, QueryDocument* doc) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  std::vector<int> lines = SelectedLines(dialog);
  if (!Consecutive(lines)) return;
  int first = lines.front(), last = lines.back(), n = Count(s->conditions);
  if ((step < 0 && first == 0) || (step > 0 && last + 1 >= n)) return;
  if (!QryCondConfirmDropGroups(dialog)) return;
  if (step < 0)
    MoveRecord(*s, first - 1, last);
  else
    MoveRecord(*s, last + 1, first);
  QryCondRebuildList(dialog);
  for (int i = first + step; i <= last + step; ++i) Lines(dialog, LB_SETSEL, TRUE, i);
  QryCondSyncListFromLines(dialog);
}

void QryCondDragDrop(HWND dialog, QueryDocument* doc) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  DWORD drag = DWORD(Pics(dialog, PLM_GETDRAG));
  int from = SHORT(LOWORD(drag)), to = SHORT(HIWORD(drag));
  if (from < 0 || to < 0) return;
  // The target counts places with the item still at its old one, so a move to the right lands one
  // lower: from 0 to 3 the item now stands at 2.
  int at = to > from ? to - 1 : to;
  int data = ItemData(dialog, at);
  if (data < 0) {
    WORD picture = WORD(Pics(dialog, PLM_GETPICTURE, at));
    // Removed by the plain message and not by RemoveItem, because a parenthesis's bitmap goes back
    // into the list with it.
    Pics(dialog, PLM_REMOVE, at);
    InsertItem(dialog, PLK_PICTURE, picture, from, data);
    Select(dialog, from, from);
    return;
  }
  int next = QryCondItemCondition(dialog, at + 1);
  int n = Count(s->conditions);
  // The record goes right before condition next. Moving down, the records between close up first,
  // so the target is one less: condition 0 dropped before condition 2 moves to 1, and A B C
  // becomes B A C.
  if (next >= 0)
    MoveRecord(*s, data, data < next ? next - 1 : next);
  else
    MoveRecord(*s, data, n - 1);
  QryCondRebuildList(dialog);
  int select = std::min(to, ItemCount(dialog) - 1);
  Select(dialog, select, select);
  QryCondSyncLinesFromList(dialog);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
  QryCondUpdateButtons(dialog);
}

void QryCondAddGroup(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  Run sel = Selection(dialog);
  if (sel.empty()) return;
  int firstCondition = -1, lastCondition = -1;
  // The selection may begin or end with the parentheses of an inner group, so the first and last
  // conditions inside it are searched for.
  for (int i = sel.first; i <= sel.last; ++i) {
    int c = QryCondItemCondition(dialog, i);
    if (c < 0) continue;
    if (firstCondition < 0) firstCondition = c;
    lastCondition = c;
  }
  if (firstCondition < 0) return;
  HGLOBAL grown = s->groups ? QryArrayInsert(s->groups, -1) : QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
  if (!grown) {
    NoMemory(dialog);
    return;
  }
  s->groups = grown;
  auto* g = static_cast<ConditionGroup*>(QryArrayLock(s->groups, Count(s->groups) - 1));
  if (g) {
    g->first = WORD(firstCondition);
    g->last = WORD(lastCondition);
    QryArrayUnlock(s->groups);
  }
  // The opening parenthesis shifts the selection by one, so the closing one goes to last + 2.
  // Selecting items 2 to 4 puts them at 2 and 6, with the old items now at 3 to 5.
  InsertParen(dialog, true, sel.first);
  InsertParen(dialog, false, sel.last + 2);
  Select(dialog, sel.first + 1, sel.last + 1);
  QryCondSyncLinesFromList(dialog);
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
}

void QryCondRemoveGroup(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  Run sel = Selection(dialog);
  if (sel.empty() || ItemData(dialog, sel.first) != QRY_CONDITEM_LPAREN ||
      ItemData(dialog, sel.last) != QRY_CONDITEM_RPAREN)
    return;
  // The closing one goes first, so that the index of the opening one stays valid. A selection of 2
  // to 6 then becomes 2 to 4.
  RemoveItem(dialog, sel.last);
  RemoveItem(dialog, sel.first);
  Select(dialog, sel.first, sel.last - 2);
  int firstCondition = -1, lastCondition = -1;
  for (int i = sel.first; i <= sel.last - 2; ++i) {
    int c = QryCondItemCondition(dialog, i);
    if (c < 0) continue;
    if (firstCondition < 0) firstCondition = c;
    lastCondition = c;
  }
  // Of two equal groups one record goes, as one pair of parentheses did.
  std::vector<Group> groups = Groups(*s);
  for (int i = 0; i < int(groups.size()); ++i) {
    if (groups[i].first != firstCondition || groups[i].last != lastCondition) continue;
    // An empty group list is kept as null, which is how QryCondConfirmDropGroups knows there is
    // nothing to ask about.
    if (groups.size() == 1) {
      QryArrayFree(s->groups);
      s->groups = nullptr;
    } else if (HGLOBAL shrunk = QryArrayDelete(s->groups, i)) {
      s->groups = shrunk;
    }
    break;
  }
  Announce(dialog);
}

// Callers ask this before they renumber conditions, while nothing has been changed yet, so FALSE
// lets them simply return. Without groups the answer is TRUE and no question appears.
BOOL QryCondConfirmDropGroups(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s || !s->groups) return TRUE;
  if (Ask(dialog, IDS_QRY_CONDGROUPSDROPPED, IDS_QRY_CAPTION, MB_OKCANCEL | MB_ICONSTOP) != IDOK) return FALSE;
  QryCondDropGroups(dialog);
  return TRUE;
}

void QryCondDropGroups(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  for (int i = ItemCount(dialog) - 1; i >= 0; --i)
    if (IsParen(ItemData(dialog, i))) RemoveItem(dialog, i);
  if (s->groups) QryArrayFree(s->groups);
  s->groups = nullptr;
}

void QryCondSyncLinesFromList(HWND dialog) {
  Lines(dialog, LB_SETSEL, FALSE, -1);
  Run sel = Selection(dialog);
  if (sel.empty()) return;
  if (sel.first == sel.last && IsParen(ItemData(dialog, sel.first))) {
    int n = ItemCount(dialog), depth = 0, match = -1;
    bool open = ItemData(dialog, sel.first) == QRY_CONDITEM_LPAREN;
    // Walks from the selected parenthesis towards its partner, forwards or backwards, until the
    // depth is back at 0. For two openings, a picture and two closings, starting at item 0 gives
    // depths 1, 2, 2, 1, 0 and so finds item 4.
    for (int i = sel.first; i >= 0 && i < n && match < 0; i += open ? 1 : -1) {
      int data = ItemData(dialog, i);
      if (data == QRY_CONDITEM_LPAREN) ++depth;
      if (data == QRY_CONDITEM_RPAREN) --depth;
      if (depth == 0) match = i;
    }
    if (match >= 0) {
      sel = open ? Run{sel.first, match} : Run{match, sel.first};
      Select(dialog, sel.first, sel.last);
    }
    Enable(dialog, IDC_COND_REMOVEGROUP, false);
    Enable(dialog, IDC_COND_DELETE, false);
    Enable(dialog, IDC_COND_ADDGROUP, false);
  }
  for (int i = sel.first; i <= sel.last; ++i) {
    int c = QryCondItemCondition(dialog, i);
    if (c >= 0) Lines(dialog, LB_SETSEL, TRUE, c);
  }
}

void QryCondSyncListFromLines(HWND dialog) {
  std::vector<int> lines = SelectedLines(dialog);
  // The picture list holds one unbroken run, so lines with gaps between them cannot be shown there
  // and clear its selection.
  if (Consecutive(lines)) {
    Select(dialog, PictureItem(dialog, lines.front()), PictureItem(dialog, lines.back()));
  } else {
    Select(dialog, -1, -1);
    Enable(dialog, IDC_COND_UP, false);
    Enable(dialog, IDC_COND_DOWN, false);
  }
  QryCondEnableGroupButtons(dialog);
  QryCondEnableArrows(dialog);
}

void QryCondEnableGroupButtons(HWND dialog) {
  Run sel = Selection(dialog);
  bool add = false, remove = false;
  if (!sel.empty()) {
    int opens = 0, closes = 0;
    for (int i = sel.first; i <= sel.last; ++i) {
      int data = ItemData(dialog, i);
      opens += data == QRY_CONDITEM_LPAREN;
      closes += data == QRY_CONDITEM_RPAREN;
    }
    // A new group must begin and end at a condition or a parenthesis, and take in as many openings
    // as closings.
    add = ItemData(dialog, sel.first) != QRY_CONDITEM_CONNECTOR &&
          ItemData(dialog, sel.last) != QRY_CONDITEM_CONNECTOR && opens == closes;
    if (ItemData(dialog, sel.first) == QRY_CONDITEM_LPAREN && ItemData(dialog, sel.last) == QRY_CONDITEM_RPAREN) {
      // Having parentheses at both ends is not enough: in two groups side by side, seven items
      // long, the first closes at item 2 and not at 6. The selection is one group only if the
      // depth first returns to 0 at its last item.
      int depth = 0, closedAt = -1;
      for (int i = sel.first; i <= sel.last && closedAt < 0; ++i) {
        int data = ItemData(dialog, i);
        depth += data == QRY_CONDITEM_LPAREN ? 1 : data == QRY_CONDITEM_RPAREN ? -1 : 0;
        if (depth == 0) closedAt = i;
      }
      remove = closedAt == sel.last;
    }
  }
  Enable(dialog, IDC_COND_ADDGROUP, add);
  Enable(dialog, IDC_COND_REMOVEGROUP, remove);
}

void QryCondEnableArrows(HWND dialog) {
  Run sel = Selection(dialog);
  bool up = false, down = false;
  if (!sel.empty()) {
    // Looks for a condition and not just for an item, since a parenthesis in front of the first
    // picture leaves nothing to move past.
    for (int i = 0; i < sel.first && !up; ++i) up = QryCondItemCondition(dialog, i) >= 0;
    for (int i = sel.last + 1; i < ItemCount(dialog) && !down; ++i) down = QryCondItemCondition(dialog, i) >= 0;
  }
  Enable(dialog, IDC_COND_UP, up);
  Enable(dialog, IDC_COND_DOWN, down);
}

void QryCondToggleText(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  RECT from, to;
  GetWindowRect(Item(dialog, IDC_COND_SHOWTEXT), &from);
  GetWindowRect(Item(dialog, IDC_COND_TEXT), &to);
  SNAPSNAPWINDOW(&from, &to, 0, 0);
  bool show = !s->textShown;
  s->textShown = show;
  Show(dialog, IDC_COND_TEXT, show);
  Show(dialog, IDC_COND_UP, show);
  Show(dialog, IDC_COND_DOWN, show);
  for (int id : {IDC_COND_OPERATOR, IDC_COND_LEFTKIND, IDC_COND_RIGHTKIND, IDC_COND_BUILDER, IDC_COND_VALUES,
                 IDC_COND_LEFTLABEL, IDC_COND_RIGHTLABEL, IDC_COND_LEFTLIST, IDC_COND_RIGHTLIST})
    Show(dialog, id, !show);
  // The right operand has either a table or a value control, so its kind decides which one comes
  // back.
  Show(dialog, IDC_COND_RIGHTTABLE, !show && s->rightKind == QOPND_COLUMN);
  Show(dialog, IDC_COND_VALUE, !show && s->rightKind != QOPND_COLUMN);
  char text[64];
  QryLoadString(show ? IDS_QRY_HIDETEXT : IDS_QRY_SHOWTEXT, text, sizeof text);
  SetWindowText(Item(dialog, IDC_COND_SHOWTEXT), text);
  // These stay off while the text is shown, because QryCondUpdateButtons returns early as long as
  // textShown is set.
  if (show) {
    Enable(dialog, IDC_COND_NEW, false);
    Enable(dialog, IDC_COND_APPLY, false);
    Enable(dialog, IDC_COND_DELETE, false);
    return;
  }
  Enable(dialog, IDC_COND_LEFTKIND, true);
  Enable(dialog, IDC_COND_RIGHTKIND, s->rightKind != QOPND_LIST && s->rightKind != QOPND_RANGE);
  QryCondUpdateButtons(dialog);
  // Back in the controls, the line that last had the caret becomes the selected condition, and the
  // announcement loads it.
  int focused = int(Lines(dialog, LB_GETCARETINDEX));
  if (focused >= 0 && focused < Count(s->conditions) && focused != s->current) {
    Pics(dialog, PLM_SELECTPICTURE, focused);
    Announce(dialog);
  }
}

// Returns to the state in which no condition is being edited. s->current is left as it is, so the
// caller has to set it.
void QryCondResetView(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  QryCondUpdateButtons(dialog);
  s->editingState = 0;
  Select(dialog, -1, -1);
  SendMessage(Item(dialog, IDC_COND_OPERATOR), LKM_SETOUTER, LK_LEFT, 0);
  SendMessage(Item(dialog, IDC_COND_OPERATOR), LKM_SETOUTER, LK_RIGHT, 0);
}

void QryCondUpdateButtons(HWND dialog) {
  QryCondDialogState* s = g_state;
  if (!s) return;
  if (s->textShown) return;
  Run sel = Selection(dialog);
  bool one = !sel.empty() && sel.first == sel.last;
  // A negative answer means that no left column is selected, and without one no new condition can
  // be made.
  Enable(dialog, IDC_COND_NEW, SendMessage(Item(dialog, IDC_COND_LEFTLIST), LB_GETCURSEL, 0, 0) >= 0);
  Enable(dialog, IDC_COND_APPLY, s->edited && one && s->current >= 0);
  Enable(dialog, IDC_COND_DELETE, one && s->current >= 0);
}

// Reads the picture and not the record. The two can differ for the current condition until its
// edit is stored. -1 means that no connector follows, as after the last condition.
int QryCondConnectorState(HWND dialog, int index) {
  int item = ConnectorAfter(dialog, index);
  return item < 0 ? -1 : int(Pics(dialog, PLM_GETSTATE, item));
}

BOOL QryCondListCommand(HWND dialog, int id, int code) {
  QryCondDialogState* s = g_state;
  if (!s) return FALSE;
  switch (id) {
    case IDC_COND_PICTURES:
      if (code == PLN_SELCHANGE) OnSelectionChange(dialog, *s);
      if (code == PLN_EDIT) OnEdit(dialog, *s);
      if (code == PLN_DRAGGED) QryCondDragDrop(dialog, s->doc);
      return TRUE;
    case IDC_COND_TEXT:
      QryCondSyncListFromLines(dialog);
      return TRUE;
    case IDC_COND_SHOWTEXT:
      // Showing the text hides the controls, so a condition entered there but not yet in the list
      // is offered for adding first.
      if (s->editingState == 0 && AskYes(dialog, IDS_QRY_CONDADDNEW)) QryCondAppend(dialog, s->doc);
      QryCondToggleText(dialog);
      return TRUE;
    case IDC_COND_NEW:
      OnNew(dialog, *s);
      return TRUE;
    case IDC_COND_APPLY:
      OnApply(dialog, *s);
      return TRUE;
    case IDC_COND_DELETE:
      QryCondDelete(dialog, s->doc);
      return TRUE;
    case IDC_COND_ADDGROUP:
      QryCondAddGroup(dialog);
      return TRUE;
    case IDC_COND_REMOVEGROUP:
      QryCondRemoveGroup(dialog);
      return TRUE;
    case IDC_COND_UP:
    case IDC_COND_DOWN:
      QryCondMoveBlock(dialog, id == IDC_COND_UP ? -1 : 1, s->doc);
      return TRUE;
  }
  return FALSE;
}

}  // extern "C"
