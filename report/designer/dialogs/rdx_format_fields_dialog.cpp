// The format dialog of the selected fields ("Felder formatieren", RDXDLGEI) and of the
// selected background texts ("Hintergrundtext formatieren", RDXDLGEK): one dialog
// procedure for both templates.
//
// Fill reads every selected item of the dialog's kind and keeps each property "as
// read": the common value, or kMixed where the items differ (an empty text, expression
// -1, condition 0, a border setting -9 / byte 247). Mixed values show as empty controls
// or the indeterminate state of a check box. Every control the user touches sets its
// change flag; OK collects the touched values (a value it cannot read keeps the dialog
// open with the focus on it) and writes only those to every selected item of the kind.
// The change flags are cleared at every fill (start and Reset).
//
// Expressions: a copy of a generated common expression is made for editing when other
// objects share it; that copy is destroyed on Cancel and Reset. After OK the old
// common expression is destroyed when nothing uses it any more.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/dialog_record.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_dialogs_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

constexpr char kProperty[] = "DlgData";
constexpr char kEditProperty[] = "EditData";
// -9 lies outside the values these properties take here (0, 1 and 2, -1, font heights, line
// counts), so Merge can store it beside real values and no later item can match it.
constexpr int kMixed = -9;
// The same mark in a one-byte border member: -9 stored in eight bits is 256 - 9 = 247. The member
// is a signed char, so code that compares it with this constant casts it to BYTE first; without
// the cast -9 would never equal 247.
constexpr BYTE kMixedByte = 247;

// Controls.
constexpr int kBold = 500, kItalic = 501, kStrikeout = 502, kSuppress = 503, kGroupBreak = 504, kPageBreak = 505,
              kUnderline = 506, kOverlay = 507, kFace = 508, kSize = 509, kFormat = 510, kWidth = 511,
              kWrapLines = 512, kPosition = 513, kText = 514, kBorders = 515, kEditor = 516, kTabs = 517,
              kAlignCentre = 518, kAlignLeft = 519, kAlignRight = 520, kWrapDynamic = 521, kWrapMaximum = 522,
              kWrapNone = 523, kConditionButton = 524, kConditionList = 525, kColours = 526, kReset = 4,
              kComboEdit = 1001;
constexpr WORD kHelpFields = 820, kHelpTexts = 818;

// Change flags, the three bytes in one word.
enum : DWORD {
  kChFace = 0x01, kChSize = 0x02, kChBold = 0x04, kChItalic = 0x08, kChStrikeout = 0x10, kChUnderline = 0x20,
  kChOverlay = 0x40, kChFormat = 0x80,
  kChAlign = 0x0100, kChBorders = 0x0200, kChPosition = 0x0400, kChWidth = 0x0800, kChExpression = 0x1000,
  kChCondition = 0x2000, kChSuppress = 0x4000, kChPageBreak = 0x8000,
  kChGroupBreak = 0x010000, kChWrap = 0x020000, kChTabs = 0x040000, kChColours = 0x080000,
};

// The subclassed edit of the format combo.
struct ComboEditData {
  WNDPROC previous;
  HWND combo;
};

// A property as read (common value or kMixed) and as chosen in the dialog.
struct Pair {
  int read;
  int chosen;
};

// State of one run of the dialog. Fill rebuilds the values read, the side dialogs change the
// edited copies, Collect turns the controls into the chosen values, and ApplyToItem writes those
// whose change flag is set.
struct FormatFieldsRecord {
  DesignerInstance* di;
  HWND dialog;
  HWND designWindow;
  HWND engineWindow;
  WORD reportId;
  int textMode;  // 1 background texts, 0 fields

  // Number of selected items that match textMode, not the size of the whole selection.
  int counted;
  // Id of the item when exactly one matches, otherwise 0. It serves as the user to leave out when
  // asking whether an expression is shared, and as the source of the sample font.
  WORD onlyField;
  // Becomes 1 once at least one message has been sent to change an item, and is then the dialog's
  // result. OK without a change therefore ends with 0.
  int applied;
  bool wrapDiffers;
  bool pageBand;
  int wrapRead;

  RpxExprComboRecord condition;

  char faceRead[32];
  char faceChosen[32];
  // Starts as the common format, but BuildExpression replaces it with a derived format when the
  // data type changes. From then until Reset it is the text CheckFormat puts back.
  char formatRead[64];

  Pair size, bold, italic, strikeout, underline, overlay, suppress, pageBreak, groupBreak;

  int positionRead;  // -1 linked
  LONG newX;
  LONG leftRead;
  int widthRead;  // -1 dynamic, -2 maximum
  LONG newWidth;
  // Kept apart from newWidth because the maximum is no single number: ApplyToItem asks the engine
  // for the room to the right of each item.
  bool maximumChosen;
  LONG rightRead;
  int alignRead;
  int alignChosen;

  int commonExpression;  // -1 when the items differ or have none
  int chosenExpression;  // -1 none
  // Expression copy that this dialog has to destroy, 0 when there is none. Confirm clears the
  // member without destroying the copy when the items have taken it over.
  WORD editCopy;
  WORD conditionRead;  // 0 when the items differ
  WORD conditionChosen;

  RpxBorderRecord bordersRead;
  RpxBorderRecord bordersEdited;

  bool tabsCommon;  // all items have the same tab stops (tabs holds them; empty = none)
  std::vector<BYTE> tabs;
  // Movable global block owned by the record. It is replaced when the tab dialog returns another
  // block, and freed at the next fill and when the dialog ends.
  HGLOBAL dialogTabs;  // the array the tab dialog edits

  bool firstSeen;
  RpxColorRecord coloursRead;
  RpxColorRecord coloursEdited;

  int newWrap;
  DWORD changes;
  // The condition list is filled by the first fill only; later fills skip that step.
  bool conditionFilled;
  bool textTyped;  // the background text was edited since the fill
  ComboEditData* editData;  // moves to the format combo's edit at the start
};

WORD Context(const FormatFieldsRecord* r) {
  RpxReportInfo info{};
  SendMessage(r->engineWindow, RPXM_GETREPORTINFO, r->reportId, reinterpret_cast<LPARAM>(&info));
  return info.exprContext;
}

// The height is worked out once per process from the first dialog's font and then reused. It is
// the larger of the text height and the bitmap height plus 2; without a bitmap bmHeight stays 0,
// so the second candidate is just 2 and the text decides.
UINT FontItemHeight(HWND dialog) {
  static UINT height = 0;
  if (height) return height;
  HDC dc = GetDC(dialog);
  HFONT old = static_cast<HFONT>(SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0))));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The previous font must go back into the device context before it is released, since the
  // selected one belongs to the dialog.
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  BITMAP bm{};
  if (RdxLibrary().bitmap2) GetObject(RdxLibrary().bitmap2, sizeof bm, &bm);
  height = static_cast<UINT>(std::max<int>(tm.tmHeight, bm.bmHeight + 2));
  return height;
}

// A measurement in the designer's unit: centimetres with two decimals, inches with three.
void FormatMeasure(const DesignerInstance* di, LONG value, LPSTR out) {
  if (di->units == 1)
    ToolsFormatMetric(value, 0, out);
  else
    ToolsFormatScaled(value, 0, out, 3);
}

// The context is asked from the engine at each call and not kept in the record.
HEXPRCTX Ctx(const FormatFieldsRecord* r) { return WordToHandle<HEXPRCTX>(Context(r)); }
HEXPR Expr(int expression) { return WordToHandle<HEXPR>(static_cast<WORD>(expression)); }

// Both "no expression" (0) and "differs or none" (-1) give -1, and so does the 0xFFFF answer.
// Callers therefore have a single value for "type unknown".
int TypeOf(const FormatFieldsRecord* r, int expression) {
  if (expression <= 0) return -1;
  WORD type = XEVGETEXPRESSIONDATATYPE(Ctx(r), Expr(expression));
  return type == 0xFFFF ? -1 : type;
}

// The type the format is checked and offered for: of the expression chosen here, else
// of the common one, else -1.
int FormatType(const FormatFieldsRecord* r) {
  if (r->chosenExpression > 0) return TypeOf(r, r->chosenExpression);
  return TypeOf(r, r->commonExpression);
}

// The selected fields in the order of the selection array, taken before anything
// changes (the notifications of the changes may touch the array).
std::vector<WORD> SelectedItems(const FormatFieldsRecord* r) {
  std::vector<WORD> all, ids;
  RdxForEachSelectedId(r->di, [&](WORD id) { all.push_back(id); });
  for (WORD id : all) {
    RpxKindInfo kind{};
    if (SendMessage(r->engineWindow, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind)) && kind.kind == RPXK_FIELD)
      ids.push_back(id);
  }
  return ids;
}

// Answers true only for an item of the dialog's own kind: bit 0 of the flags marks a background
// text and has to agree with textMode. Fill and ApplyToItem both filter through this, so a mixed
// selection leaves the other kind untouched.
bool ReadField(const FormatFieldsRecord* r, WORD id, RpxFieldInfo* info) {
  *info = RpxFieldInfo{};
  if (!SendMessage(r->engineWindow, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(info))) return false;
  return ((info->flags & 1) != 0) == (r->textMode == 1);
}

// The low word of the line answer is the block id, and 0 means there is no block to ask about.
// Failure of either request counts as "not in a page band".
bool InPageBand(const FormatFieldsRecord* r, WORD id) {
  DWORD where = static_cast<DWORD>(SendMessage(r->engineWindow, RPXM_GETFIELDLINE, id, 0));
  RpxBlockInfo block{};
  return LOWORD(where) &&
         SendMessage(r->engineWindow, RPXM_GETBLOCKINFO, LOWORD(where), reinterpret_cast<LPARAM>(&block)) &&
         block.levelNumber == RPXLEVEL_PAGE;
}

// Returns the complete tab block, count included, so that two items can be compared byte by byte.
// No tab stops and a failed request both give an empty vector.
std::vector<BYTE> ReadTabs(const FormatFieldsRecord* r, WORD id) {
  int count = static_cast<int>(SendMessage(r->engineWindow, RPXM_GETFIELDTABCOUNT, id, 0));
  if (count <= 0) return {};
  std::vector<BYTE> block(RPX_TABBLOCKSIZE(count));
  reinterpret_cast<RpxTabBlock*>(block.data())->count = static_cast<SHORT>(count);
  if (!SendMessage(r->engineWindow, RPXM_GETFIELDTABS, id, reinterpret_cast<LPARAM>(block.data()))) return {};
  return block;
}

// Folds one item's value into the common one. Sizes 1000, 1000, 1200 give 1000, 1000, kMixed; a
// fourth item of 1200 stays kMixed, because -9 differs from it as well. The first item has to
// overwrite, since Fill starts the members at kMixed.
void Merge(int* read, int value, bool first) {
  if (first)
    *read = value;
  else if (*read != value)
    *read = kMixed;
}

// Works side by side, so items that share only the left border still show that one while the other
// sides become mixed.
void MergeBorders(RpxBorderRecord* read, const RpxBorderRecord& b, bool first) {
  if (first) {
    *read = b;
    return;
  }
  if (read->left != b.left) read->left = kMixed;
  if (read->top != b.top) read->top = kMixed;
  if (read->right != b.right) read->right = kMixed;
  if (read->bottom != b.bottom) read->bottom = static_cast<signed char>(kMixedByte);
  if (read->inner != b.inner) read->inner = static_cast<signed char>(kMixedByte);
}

// ---- Showing values ----

void SetCheckState(HWND dialog, int id, int value) {
  // Value 2 is the indeterminate state, shown when the items differ; any other nonzero value is
  // shown as checked.
  CheckDlgButton(dialog, id, value == kMixed ? 2 : value ? 1 : 0);
}

void ShowPosition(FormatFieldsRecord* r) {
  char text[32] = "";
  if (r->positionRead == -1) {
    LoadString(RdxLibrary().module, IDS_RDX_POSITIONLINKED, text, sizeof text);
  } else if (r->positionRead != kMixed) {
    LONG x = r->leftRead;
    // Positions are stored without the report's left margin. With this view flag the margin is
    // added for display and Collect subtracts it again: a stored 300 with a margin of 200 shows as
    // 500, and 500 typed back gives 300.
    if (r->di->viewFlags & RDXV_FROMPAGEEDGE) {
      RpxReportInfo info{};
      SendMessage(r->engineWindow, RPXM_GETREPORTINFO, r->reportId, reinterpret_cast<LPARAM>(&info));
      x += info.left;
    }
    FormatMeasure(r->di, x, text);
  }
  SetDlgItemText(r->dialog, kPosition, text);
}

void ShowWidth(FormatFieldsRecord* r) {
  HWND combo = GetDlgItem(r->dialog, kWidth);
  char dynamic[16] = {}, maximum[16] = {};
  LoadString(RdxLibrary().module, IDS_RDX_WIDTHDYNAMIC, dynamic, sizeof dynamic);
  LoadString(RdxLibrary().module, IDS_RDX_WIDTHMAXIMUM, maximum, sizeof maximum);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // With differing widths there is no measure to offer, so the list holds only the two words and
  // the edit part stays empty. In the other case the measure comes first and the two words follow
  // it.
  if (r->widthRead == kMixed) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dynamic));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(maximum));
    SetWindowText(combo, "");
    return;
  }
  char measure[32] = {};
  // The measure shown is the distance between the item's edges, so a dynamic width has a number in
  // the list too, although the dynamic entry is the one selected.
  FormatMeasure(r->di, r->rightRead - r->leftRead, measure);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(measure));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dynamic));
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(maximum));
  // Index 1 is the dynamic entry behind the measure, index 0 the measure itself.
  SendMessage(combo, CB_SETCURSEL, r->widthRead == -1 ? 1 : 0, 0);
}

void ShowSize(FormatFieldsRecord* r) {
  HWND combo = GetDlgItem(r->dialog, kSize);
  if (r->size.read == kMixed) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowText(combo, "");
    return;
  }
  char text[16];
  // Sizes are held in hundredths of a point. 1000 leaves no remainder and is looked up as "10";
  // 1050 leaves 50 and is written into the edit part with two decimals. A whole size that the list
  // lacks takes the second way as well.
  if (r->size.read % 100 == 0) {
    std::snprintf(text, sizeof text, "%d", r->size.read / 100);
    if (SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) >= 0) return;
  }
  ToolsFormatScaled(r->size.read, 0, text, 2);
  SetWindowText(combo, text);
}

// Called by Fill, and again by BuildExpression when a new expression changes the type. The engine
// fills the list for the type, then the current format is added and selected.
void FillFormatList(FormatFieldsRecord* r) {
  HWND combo = GetDlgItem(r->dialog, kFormat);
  int type = FormatType(r);
  EnableWindow(combo, TRUE);
  SendMessage(r->engineWindow, RPXM_FILLFORMATCOMBO, reinterpret_cast<WPARAM>(combo), type);
  if (r->formatRead[0]) {
    // The item added is the one selected: a search would take the first picture that
    // differs only in case ("HH" for "hh").
    int at = ToolsComboAddString(combo, r->formatRead, 0);
    if (at >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // The text is also written directly, so the edit part shows the format even when adding it to
    // the list failed.
    SetWindowText(combo, r->formatRead);
  } else {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowText(combo, "");
  }
  // The combo is enabled at the top and disabled only here, so a later call with another type
  // makes it usable again. Type -1 means there is no single type to check a format against.
  if (type == 2 || type == -1) EnableWindow(combo, FALSE);
}

// The text of a quoted literal as the user typed it: one pair of enclosing apostrophes
// removed, each doubled apostrophe made single.
std::string LiteralText(const char* source) {
  std::string s = source ? source : "";
  // The size test keeps a lone apostrophe from being taken as both the opening and the closing
  // one. Text without the enclosing pair is left at its full length.
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') s = s.substr(1, s.size() - 2);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Skips the second apostrophe of a pair after the first has been copied: 'it''s' loses its
    // outer marks to become it''s, and then reads it's.
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return out;
}

// The literal of a typed text: each apostrophe doubled when there are 1 to 12 of them,
// the whole enclosed in apostrophes.
std::string QuotedLiteral(const std::string& text) {
  // The apostrophes are counted before anything is written, because doubling depends on the total.
  // For it's the count is 1, so the result is 'it''s', which LiteralText turns back into it's.
  size_t apostrophes = 0;
  for (char c : text) apostrophes += c == '\'';
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'' && apostrophes >= 1 && apostrophes <= 12) out += '\'';
  }
  return out + "'";
}

std::string ExpressionSource(const FormatFieldsRecord* r, int expression) {
  if (expression <= 0) return {};
  HEXPRCTX context = Ctx(r);
  WORD length = XEVGETEXPRESSIONTEXTLENGTH(context, Expr(expression));
  // One character more than the reported length leaves room for the terminating zero. The string
  // is afterwards cut at that zero, so its size matches the text received.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  XEVGETEXPRESSIONTEXT(context, Expr(expression), static_cast<WORD>(text.size()), text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

// May be called repeatedly: the id is cleared after the copy is destroyed, so Cancel followed by
// the cleanup after the dialog does not destroy it twice.
void DropEditCopy(FormatFieldsRecord* r) {
  if (!r->editCopy) return;
  XEVDESTROYEXP(Ctx(r), Expr(r->editCopy));
  r->editCopy = 0;
}

// Runs at the start and on Reset. It first sets the values read to "nothing seen", then folds the
// items in one by one, and only then sets the controls. On Reset the old edit copy has to be
// dropped before the call, because a new one may be stored over its id here.
void Fill(FormatFieldsRecord* r) {
  HWND dialog = r->dialog;
  r->counted = 0;
  r->onlyField = 0;
  r->wrapDiffers = false;
  r->pageBand = false;
  r->wrapRead = kMixed;
  for (Pair* p : {&r->size, &r->bold, &r->italic, &r->strikeout, &r->underline, &r->overlay, &r->suppress,
                  &r->pageBreak, &r->groupBreak})
    *p = Pair{kMixed, kMixed};
  r->faceRead[0] = r->formatRead[0] = '\0';
  r->positionRead = r->widthRead = r->alignRead = r->alignChosen = kMixed;
  r->leftRead = r->rightRead = 0;
  r->commonExpression = r->chosenExpression = -1;
  r->conditionRead = r->conditionChosen = 0;
  r->bordersRead = RpxBorderRecord{kMixed, kMixed, kMixed, static_cast<signed char>(kMixedByte),
                                   static_cast<signed char>(kMixedByte)};
  r->tabsCommon = false;
  r->tabs.clear();
  r->firstSeen = false;
  r->coloursRead = RpxColorRecord{};

  for (WORD id : SelectedItems(r)) {
    RpxFieldInfo info;
    bool pageBand = InPageBand(r, id);
    // Items of the other kind are skipped before they are counted, so they influence neither the
    // common values nor onlyField.
    if (!ReadField(r, id, &info)) continue;
    if (pageBand) r->pageBand = true;
    ++r->counted;
    // The second matching item resets this to 0, and later ones keep it there.
    r->onlyField = r->counted == 1 ? id : 0;
    bool first = !r->firstSeen;
    r->firstSeen = true;
    DWORD back = static_cast<DWORD>(SendMessage(r->engineWindow, RPXM_GETBACKCOLOR, id, 0));
    DWORD frame = static_cast<DWORD>(SendMessage(r->engineWindow, RPXM_GETFRAMECOLOR, id, 0));
    DWORD text = static_cast<DWORD>(SendMessage(r->engineWindow, RPXM_GETTEXTCOLOR, id, 0));
    if (first) {
      r->coloursRead.kind = RPXK_FIELD;
      r->coloursRead.back = back;
      r->coloursRead.frame = frame;
      r->coloursRead.text = text;
    } else if (r->coloursRead.back != back || r->coloursRead.frame != frame || r->coloursRead.text != text) {
      r->coloursRead.back = 0x00FFFFFF;
      r->coloursRead.frame = r->coloursRead.text = 0;
    }
    int wrap = info.wrap;
    // Remembered separately from wrapRead, so the controls can tell "differs" from a wrap setting
    // without testing for the mark.
    if (!first && r->wrapRead != wrap) r->wrapDiffers = true;
    Merge(&r->wrapRead, wrap, first);
    // The weight is reduced to bold or not: 700 and above counts as bold, so weights 700 and 800
    // do not make the property mixed.
    Merge(&r->bold.read, info.font.lfWeight >= 700 ? 1 : 0, first);
    Merge(&r->italic.read, info.font.lfItalic ? 1 : 0, first);
    Merge(&r->strikeout.read, info.font.lfStrikeOut ? 1 : 0, first);
    Merge(&r->underline.read, info.font.lfUnderline ? 1 : 0, first);
    Merge(&r->overlay.read, SendMessage(r->engineWindow, RPXM_GETFIELDFLAG20, id, 0) ? 1 : 0, first);
    Merge(&r->size.read, info.font.lfHeight, first);
    Merge(&r->suppress.read, info.flag10 ? 1 : 0, first);
    LRESULT breaks = SendMessage(r->engineWindow, RPXM_GETFIELDFLAGS, id, 0);
    Merge(&r->pageBreak.read, (breaks & 1) ? 1 : 0, first);
    Merge(&r->groupBreak.read, (breaks & 2) ? 1 : 0, first);
    Merge(&r->alignRead, info.align, first);
    // The position differs with the code or the left edge; a fixed width with the
    // measured width.
    if (first) {
      // Only "linked" (-1) or "own position" (0) is kept here; the place itself is in leftRead.
      // Two linked items with different left edges still become mixed, because the edge is
      // compared too.
      r->positionRead = info.x == -1 ? -1 : 0;
      r->leftRead = info.left;
      r->rightRead = info.right;
      r->widthRead = info.width;
    } else {
      if (r->positionRead != (info.x == -1 ? -1 : 0) || r->leftRead != info.left) r->positionRead = kMixed;
      // Fixed widths are also compared by their edges: items from 100 to 300 and from 400 to 600
      // both measure 200 and stay common, while one from 400 to 650 makes the width mixed. Dynamic
      // widths (-1) match whatever they measure.
      if (r->widthRead != info.width || (info.width >= 0 && r->rightRead - r->leftRead != info.right - info.left))
        r->widthRead = kMixed;
    }
    Merge(&r->commonExpression, info.expr ? info.expr : -1, first);
    // The mark is turned into -1 at once, so later code has one test, greater than 0, for a usable
    // common expression. An item without an expression also counts as -1, and -1 cannot turn back
    // into an id with the next item.
    if (r->commonExpression == kMixed) r->commonExpression = -1;
    RpxBorderRecord borders{};
    SendMessage(r->engineWindow, RPXM_GETLINERECT, id, reinterpret_cast<LPARAM>(&borders));
    MergeBorders(&r->bordersRead, borders, first);
    WORD condition = static_cast<WORD>(SendMessage(r->engineWindow, RPXM_GETCONDITION, id, 0));
    if (first)
      r->conditionRead = condition;
    else if (r->conditionRead != condition)
      r->conditionRead = 0;
    std::vector<BYTE> tabs = ReadTabs(r, id);
    if (first) {
      r->tabs = tabs;
      r->tabsCommon = true;
    } else if (r->tabsCommon && r->tabs != tabs) {
      r->tabs.clear();
      r->tabsCommon = false;
    }
    if (first) {
      lstrcpyn(r->faceRead, info.font.lfFaceName, sizeof r->faceRead);
      lstrcpyn(r->formatRead, info.format, sizeof r->formatRead);
    } else {
      // An empty text marks a difference and stays empty, because a later item with a face name
      // differs from it again.
      if (lstrcmp(r->faceRead, info.font.lfFaceName) != 0) r->faceRead[0] = '\0';
      if (lstrcmp(r->formatRead, info.format) != 0) r->formatRead[0] = '\0';
    }
  }
  std::memcpy(r->coloursRead.carried, &r->bordersRead, sizeof r->coloursRead.carried);

  // A copy is needed when the generated expression has another user: a second selected item, or
  // something other than the only selected field. Editing the shared one in the builder would
  // change those users too, even if the dialog were cancelled. Named expressions are not copied.
  if (r->commonExpression > 0 && XEVISEXPNAMEGENERATED(Ctx(r), Expr(r->commonExpression)) &&
      (r->counted > 1 ||
       SendMessage(r->engineWindow, RPXM_ISEXPRUSED, static_cast<WPARAM>(r->commonExpression), r->onlyField)))
    r->editCopy = CopyExpression(Context(r), static_cast<WORD>(r->commonExpression), nullptr);
  if (r->textMode == 1) {
    SetDlgItemText(dialog, kText, LiteralText(ExpressionSource(r, r->commonExpression).c_str()).c_str());
    // Both signs of typing are cleared after the text has been set, because setting it can raise a
    // change notification that sets textTyped.
    SendDlgItemMessage(dialog, kText, EM_SETMODIFY, 0, 0);
    r->textTyped = false;
  }
  if (r->counted == 0) return;

  // With a single item no value can be mixed, so the boxes lose their third state and the user
  // cannot click into it. The window test passes over boxes a template does not have.
  if (r->counted == 1) {
    for (int id : {kBold, kItalic, kStrikeout, kUnderline, kOverlay, kSuppress, kGroupBreak, kPageBreak})
      if (HWND box = GetDlgItem(dialog, id)) SendMessage(box, BM_SETSTYLE, BS_AUTOCHECKBOX, 1);
  }
  // The borders edited must start equal to those read: Collect finds a border change by comparing
  // the two records, not by a flag set on a click.
  r->bordersEdited = r->bordersRead;

  if (r->textMode == 0) {
    for (int id : {kWrapNone, kWrapDynamic, kWrapMaximum}) CheckDlgButton(dialog, id, 0);
    SetDlgItemText(dialog, kWrapLines, "");
    EnableWindow(GetDlgItem(dialog, kOverlay), TRUE);
    // Nothing is checked when the items differ. Collect then finds no wrap button set and writes
    // no wrap unless the user chooses one.
    if (r->wrapDiffers) {
    } else if (r->wrapRead == -1) {
      CheckDlgButton(dialog, kWrapDynamic, 1);
    } else if (r->wrapRead > 0) {
      CheckDlgButton(dialog, kWrapMaximum, 1);
      SetDlgItemInt(dialog, kWrapLines, static_cast<UINT>(r->wrapRead), FALSE);
    } else if (r->wrapRead == 0) {
      CheckDlgButton(dialog, kWrapNone, 1);
      EnableWindow(GetDlgItem(dialog, kOverlay), FALSE);
    }
    SetCheckState(dialog, kOverlay, r->overlay.read);
    // One item in a page band is enough to lock the wrap and overlay controls for the whole
    // selection. This comes after the general setup, which may have enabled the overlay box.
    if (r->pageBand) {
      SetDlgItemText(dialog, kWrapLines, "");
      for (int id : {kWrapLines, kWrapNone, kWrapDynamic, kWrapMaximum, kOverlay})
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
  // A mixed alignment (-9) matches none of the three, so the buttons stay clear and Collect drops
  // the alignment unless one is chosen.
  CheckDlgButton(dialog, kAlignLeft, r->alignRead == 0);
  CheckDlgButton(dialog, kAlignCentre, r->alignRead == 1);
  CheckDlgButton(dialog, kAlignRight, r->alignRead == 2);
  ShowPosition(r);
  ShowWidth(r);
  SetCheckState(dialog, kBold, r->bold.read);
  SetCheckState(dialog, kItalic, r->italic.read);
  SetCheckState(dialog, kStrikeout, r->strikeout.read);
  SetCheckState(dialog, kUnderline, r->underline.read);
  if (r->textMode == 0) {
    SetCheckState(dialog, kSuppress, r->suppress.read);
    SetCheckState(dialog, kPageBreak, r->pageBreak.read);
    SetCheckState(dialog, kGroupBreak, r->groupBreak.read);
    // The two break boxes can be used only while suppress is fully checked; the indeterminate
    // state (2) counts as off. The kSuppress command repeats this rule after a click.
    bool suppressed = IsDlgButtonChecked(dialog, kSuppress) == 1;
    EnableWindow(GetDlgItem(dialog, kPageBreak), suppressed);
    EnableWindow(GetDlgItem(dialog, kGroupBreak), suppressed);
    FillFormatList(r);
  }
  HWND face = GetDlgItem(dialog, kFace);
  RdxFillFaceList(r->di, face);
  // A common face that the list does not hold also ends with no selection, not with the one
  // selected before.
  if (!r->faceRead[0] ||
      SendMessage(face, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(r->faceRead)) < 0)
    SendMessage(face, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  HWND size = GetDlgItem(dialog, kSize);
  SendMessage(size, CB_RESETCONTENT, 0, 0);
  for (int points = 4; points <= 127; ++points) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", points);
    SendMessage(size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  ShowSize(r);
  // The block of the previous fill may hold edited tab stops, so it is thrown away and built anew
  // from the values just read. It stays null when there are no common tab stops.
  if (r->dialogTabs) GlobalFree(r->dialogTabs);
  r->dialogTabs = nullptr;
  if (!r->tabs.empty()) {
    r->dialogTabs = GlobalAlloc(GMEM_MOVEABLE, r->tabs.size());
    if (void* p = r->dialogTabs ? GlobalLock(r->dialogTabs) : nullptr) {
      std::memcpy(p, r->tabs.data(), r->tabs.size());
      GlobalUnlock(r->dialogTabs);
    }
  }
  // The flags are cleared after the controls have been set, so a flag raised by notifications
  // during the filling does not count as a choice of the user.
  r->changes = 0;
  if (!r->conditionFilled) {
    r->conditionFilled = true;
    r->condition.module = RdxLibrary().module;
    r->condition.textId = IDS_RDX_NONE;
    r->condition.owner = dialog;
    r->condition.control = GetDlgItem(dialog, kConditionList);
    r->condition.flags = RPXEC_NONEENTRY | RPXEC_INPUTS4;
    r->condition.current = r->conditionRead;
    SendMessage(r->engineWindow, RPXM_EXPRCOMBO, 1, reinterpret_cast<LPARAM>(&r->condition));
  }
  r->coloursEdited = r->coloursRead;
}

// ---- Checks ----

std::string ControlText(HWND dialog, int id, int limit = 255) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The format typed into the format combo; false (focus back on the combo) when it is
// no picture of the type.
bool CheckFormat(FormatFieldsRecord* r) {
  if (r->textMode == 1) return true;
  std::string text = ControlText(r->dialog, kFormat, 63);
  // The low word of the answer says whether the format is accepted. On a refusal the high word
  // decides about the text: 0 puts formatRead back, another value leaves what was typed.
  DWORD answer = CheckFormatValue(r->di, text.c_str(), r->dialog, FormatType(r));
  if (LOWORD(answer)) return true;
  if (!HIWORD(answer)) SetDlgItemText(r->dialog, kFormat, r->formatRead);
  // The focus is asked for with a posted message because this check also runs while the focus is
  // moving out of the combo; it takes effect after that move is finished.
  PostMessage(r->dialog, RDXM_SETFOCUS, reinterpret_cast<WPARAM>(GetDlgItem(r->dialog, kFormat)), 0);
  return false;
}

// ---- The side dialogs ----

void EditBorders(FormatFieldsRecord* r) {
  RpxBorderRecord b = r->bordersEdited;
  auto toDialog = [](SHORT v) -> SHORT { return v == kMixed ? -1 : v; };
  auto byteToDialog = [](signed char v) -> signed char { return static_cast<BYTE>(v) == kMixedByte ? -1 : v; };
  b.left = toDialog(b.left);
  b.top = toDialog(b.top);
  b.right = toDialog(b.right);
  b.bottom = byteToDialog(b.bottom);
  b.inner = byteToDialog(b.inner);
  SendMessage(r->engineWindow, RPXM_BORDER2DLG, reinterpret_cast<WPARAM>(r->dialog), reinterpret_cast<LPARAM>(&b));
  auto back = [](SHORT v) -> SHORT { return v < 0 ? kMixed : v; };
  auto byteBack = [](signed char v) -> signed char { return v < 0 ? static_cast<signed char>(kMixedByte) : v; };
  r->bordersEdited = RpxBorderRecord{back(b.left), back(b.top), back(b.right), byteBack(b.bottom), byteBack(b.inner)};
}

// Opens the builder on the latest expression: the one chosen earlier in this dialog, else the edit
// copy, else the common one, else 0 when there is none. The result stays in the record and reaches
// the items only on OK.
void BuildExpression(FormatFieldsRecord* r) {
  int toEdit = r->chosenExpression > 0 ? r->chosenExpression
               : r->editCopy          ? r->editCopy
               : r->commonExpression > 0 ? r->commonExpression
                                         : 0;
  // Has to be read before the builder runs, since the id may stand for a changed expression
  // afterwards.
  int oldType = TypeOf(r, toEdit);
  WORD built = static_cast<WORD>(
      SendMessage(r->engineWindow, RPXM_BUILDEXPR, reinterpret_cast<WPARAM>(r->dialog), toEdit));
  // An answer of 0 leaves the earlier choice and the flags as they were.
  if (!built) return;
  r->chosenExpression = built;
  r->changes |= kChExpression;
  int newType = TypeOf(r, built);
  // The builder may have edited toEdit itself, so the types are compared as they were.
  char format[80] = {};
  if (newType != oldType && DeriveFieldFormat(r->di, 0, built, format, FALSE)) {
    // The derived format takes the place of the one read so that FillFormatList shows it. The flag
    // set below makes OK check it and write it like one the user typed.
    lstrcpyn(r->formatRead, format, sizeof r->formatRead);
    FillFormatList(r);
    r->changes |= kChFormat;
  }
  if (IsCrosstabReference(Context(r), built)) {
    HWND width = GetDlgItem(r->dialog, kWidth);
    SendMessage(width, CB_SETCURSEL, 1, 0);
    r->changes |= kChWidth;
    // Fill disables the wrap buttons when an item lies in a page band; the wrap is then left alone
    // here.
    if (IsWindowEnabled(GetDlgItem(r->dialog, kWrapDynamic))) {
      CheckDlgButton(r->dialog, kWrapNone, 0);
      CheckDlgButton(r->dialog, kWrapMaximum, 0);
      CheckDlgButton(r->dialog, kWrapDynamic, 1);
      SetDlgItemText(r->dialog, kWrapLines, "");
      r->changes |= kChWrap;
    }
  }
}

bool ReadPointSize(FormatFieldsRecord* r, int* size) {
  WORD valid = 0;
  LONG value = ToolsGetDlgMeasure(r->dialog, kSize, &valid, 0, 0, 2);
  if (!valid || !CheckPointSize(value, r->dialog, GetDlgItem(r->dialog, kSize))) return false;
  *size = static_cast<int>(value);
  return true;
}

void EditColours(FormatFieldsRecord* r) {
  RpxColorRecord c = r->coloursEdited;
  // Hands the colour dialog the borders as they stand in this dialog, including changes not yet
  // written to the items.
  const RpxBorderRecord& borders =
      std::memcmp(&r->bordersEdited, &r->bordersRead, sizeof borders) != 0 ? r->bordersEdited : r->bordersRead;
  std::memcpy(c.carried, &borders, sizeof c.carried);
  c.sampleFont = 0;
  // The sample font needs one definite item. With several items sampleFont stays 0.
  if (r->onlyField) {
    RpxFieldInfo info;
    ReadField(r, r->onlyField, &info);
    LOGFONT lf = info.font;
    LOGFONT pending = lf;
    auto pick = [&](int id, BYTE* field) {
      UINT state = IsDlgButtonChecked(r->dialog, id);
      // An indeterminate box leaves the item's own setting in place.
      if (state < 2) *field = state ? 1 : 0;
    };
    UINT bold = IsDlgButtonChecked(r->dialog, kBold);
    if (bold < 2) pending.lfWeight = bold ? 700 : 400;
    pick(kItalic, &pending.lfItalic);
    pick(kStrikeout, &pending.lfStrikeOut);
    pick(kUnderline, &pending.lfUnderline);
    if (r->changes & kChFace) {
      std::string face = ControlText(r->dialog, kFace, 31);
      lstrcpyn(pending.lfFaceName, face.c_str(), sizeof pending.lfFaceName);
    }
    int size;
    // A size that cannot be read does not stop the colour dialog; the sample then keeps the item's
    // stored size.
    if ((r->changes & kChSize) && ReadPointSize(r, &size)) pending.lfHeight = size;
    HDC dc = reinterpret_cast<HDC>(LOWORD(SendMessage(r->engineWindow, RPXM_GETOUTPUTDC, 0, 0)));
    // Tries the font as set in the dialog first and the item's stored font second. Each is
    // converted on a copy, since the points-to-height conversion changes the record it is given.
    for (LOGFONT* candidate : {&pending, &lf}) {
      LOGFONT device = *candidate;
      if (dc && !ToolsPointsToHeight(dc, &device)) continue;
      c.sampleFont = static_cast<WORD>(SendMessage(r->engineWindow, RPXM_GETFONT, 0, reinterpret_cast<LPARAM>(&device)));
      if (c.sampleFont) break;
    }
  }
  SendMessage(r->engineWindow, RPXM_COLORSDLG, reinterpret_cast<WPARAM>(r->dialog), reinterpret_cast<LPARAM>(&c));
  // The font is needed only while the colour dialog is open. The handle is then zeroed so that it
  // is neither kept in coloursEdited nor seen as a difference in the comparison below.
  if (c.sampleFont) SendMessage(r->engineWindow, RPXM_RELEASEFONT, c.sampleFont, 0);
  c.sampleFont = 0;
  r->coloursEdited = c;
  RpxColorRecord compared = r->coloursRead;
  compared.sampleFont = 0;
  if (std::memcmp(&c, &compared, 26) != 0) r->changes |= kChColours;
}

// ---- OK ----

bool ReadMeasure(FormatFieldsRecord* r, int id, LONG* value) {
  WORD valid = 0;
  *value = ToolsGetDlgMeasure(r->dialog, id, &valid, 0, r->di->units ? 1 : 0, 3);
  if (valid) return true;
  RefuseField(r->dialog, id);
  return false;
}

// The third state means "leave the items as they are", so it withdraws the change flag even if the
// box was clicked. Clicking from mixed through checked and back to mixed writes nothing.
int ThreeState(HWND dialog, int id, DWORD flag, DWORD* changes) {
  UINT state = IsDlgButtonChecked(dialog, id);
  if (state == 2) *changes &= ~flag;
  return state == 1 ? 1 : 0;
}

// Reads the controls into the record without changing an item, so a refusal halfway leaves the
// items' formatting as it was. It can run again after the user has corrected the value; flags it
// has withdrawn belong to controls without a definite choice.
bool Collect(FormatFieldsRecord* r) {
  HWND dialog = r->dialog;
  if (std::memcmp(&r->bordersEdited, &r->bordersRead, sizeof r->bordersRead) != 0) r->changes |= kChBorders;
  if (r->textMode == 0 && (r->changes & kChWrap)) {
    if (IsDlgButtonChecked(dialog, kWrapNone) == 1) {
      r->newWrap = 0;
    } else if (IsDlgButtonChecked(dialog, kWrapDynamic) == 1) {
      r->newWrap = -1;
    } else if (IsDlgButtonChecked(dialog, kWrapMaximum) == 1) {
      BOOL ok = FALSE;
      UINT lines = GetDlgItemInt(dialog, kWrapLines, &ok, FALSE);
      // The upper bound is the largest signed 16-bit number. 0 is refused because as a wrap value
      // it would mean "no wrap", and -1 is already the value for dynamic.
      if (!ok || lines < 1 || lines > 0x7FFF) {
        RefuseField(dialog, kWrapLines);
        return false;
      }
      r->newWrap = static_cast<int>(lines);
    } else {
      r->changes &= ~kChWrap;
    }
  }
  if (r->changes & kChAlign) {
    r->alignChosen = IsDlgButtonChecked(dialog, kAlignRight) == 1    ? 2
                     : IsDlgButtonChecked(dialog, kAlignCentre) == 1 ? 1
                     : IsDlgButtonChecked(dialog, kAlignLeft) == 1   ? 0
                                                                     : kMixed;
    if (r->alignChosen == kMixed) r->changes &= ~kChAlign;
  }
  r->bold.chosen = ThreeState(dialog, kBold, kChBold, &r->changes);
  r->italic.chosen = ThreeState(dialog, kItalic, kChItalic, &r->changes);
  r->strikeout.chosen = ThreeState(dialog, kStrikeout, kChStrikeout, &r->changes);
  r->underline.chosen = ThreeState(dialog, kUnderline, kChUnderline, &r->changes);
  if (r->textMode == 0) {
    r->overlay.chosen = ThreeState(dialog, kOverlay, kChOverlay, &r->changes);
    r->suppress.chosen = ThreeState(dialog, kSuppress, kChSuppress, &r->changes);
    r->pageBreak.chosen = ThreeState(dialog, kPageBreak, kChPageBreak, &r->changes);
    r->groupBreak.chosen = ThreeState(dialog, kGroupBreak, kChGroupBreak, &r->changes);
  }
  if ((r->changes & kChSize) && !ReadPointSize(r, &r->size.chosen)) return false;
  if (r->changes & kChFace) {
    HWND face = GetDlgItem(dialog, kFace);
    LRESULT at = SendMessage(face, CB_GETCURSEL, 0, 0);
    // The chosen face is taken from the list by its index, so without a selected entry there is no
    // name to write.
    if (at < 0) {
      MessageBeep(0);
      return false;
    }
    SendMessage(face, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r->faceChosen));
  }
  if (r->changes & kChWidth) {
    HWND width = GetDlgItem(dialog, kWidth);
    std::string text = ControlText(dialog, kWidth, 31);
    char dynamic[16] = {}, maximum[16] = {};
    LoadString(RdxLibrary().module, IDS_RDX_WIDTHDYNAMIC, dynamic, sizeof dynamic);
    LoadString(RdxLibrary().module, IDS_RDX_WIDTHMAXIMUM, maximum, sizeof maximum);
    r->maximumChosen = false;
    // The words are compared as text, ignoring case, so typing them works as well as picking them.
    // They are loaded from the same resources that ShowWidth used to fill the list.
    if (lstrcmpi(text.c_str(), dynamic) == 0) {
      r->newWidth = -1;
    } else if (lstrcmpi(text.c_str(), maximum) == 0) {
      r->maximumChosen = true;
    } else if (!ReadMeasure(r, kWidth, &r->newWidth) || r->newWidth < 0 || r->newWidth > 0x7FFF) {
      RefuseField(dialog, kWidth);
      (void)width;
      return false;
    }
  }
  if (r->changes & kChPosition) {
    if (!ReadMeasure(r, kPosition, &r->newX)) return false;
    if (r->di->viewFlags & RDXV_FROMPAGEEDGE) {
      RpxReportInfo info{};
      SendMessage(r->engineWindow, RPXM_GETREPORTINFO, r->reportId, reinterpret_cast<LPARAM>(&info));
      r->newX -= info.left;
    }
    // The range is checked after the margin has been taken off. With a margin of 200, typing 150
    // gives -50 and is refused.
    if (r->newX < 0 || r->newX > 0x7FFF) {
      RefuseField(dialog, kPosition);
      return false;
    }
  }
  if (r->textMode == 1 && (r->textTyped || SendDlgItemMessage(dialog, kText, EM_GETMODIFY, 0, 0))) {
    std::string literal = QuotedLiteral(ControlText(dialog, kText, 4096));
    // The typed text is stored as a quoted literal expression. 0 means no expression could be had,
    // and the dialog stays open.
    WORD found = ParseOrFindExpression(Context(r), literal.c_str(), GetDlgItem(dialog, kText));
    if (!found) return false;
    r->chosenExpression = found;
    r->changes |= kChExpression;
  }
  if (r->dialogTabs || r->tabsCommon) {
    std::vector<BYTE> edited;
    if (r->dialogTabs) {
      if (auto* p = static_cast<const BYTE*>(GlobalLock(r->dialogTabs))) {
        edited.assign(p, p + RPX_TABBLOCKSIZE(reinterpret_cast<const RpxTabBlock*>(p)->count));
        GlobalUnlock(r->dialogTabs);
      }
    }
    if (r->changes & kChTabs) {
      // Leaving the tab dialog without a real change withdraws the flag. With differing tab stops
      // there is nothing to compare with, so the edited block is written to the items.
      if (r->tabsCommon && edited == r->tabs) r->changes &= ~kChTabs;
    }
  }
  WORD condition = static_cast<WORD>(SendMessage(r->engineWindow, RPXM_EXPRCOMBO, 6, reinterpret_cast<LPARAM>(&r->condition)));
  r->conditionChosen = condition;
  // Differing conditions were read as 0, so an answer of 0 is then no change and the items keep
  // their own conditions.
  if (condition != r->conditionRead) r->changes |= kChCondition;
  return true;
}

// Writes the flagged values to one item and tells whether a message was sent. The item is read
// afresh, which supplies its own font and expression as the base for the changes.
bool ApplyToItem(FormatFieldsRecord* r, WORD id) {
  RpxFieldInfo info;
  if (!ReadField(r, id, &info)) return false;
  HWND engine = r->engineWindow;
  bool sent = false;
  auto send = [&](UINT message, WPARAM w, LPARAM l) {
    SendMessage(engine, message, w, l);
    sent = true;
  };
  if (r->changes & kChBorders) {
    RpxBorderRecord b{};
    SendMessage(engine, RPXM_GETLINERECT, id, reinterpret_cast<LPARAM>(&b));
    // Starts from the item's own borders and replaces only the decided sides. If just the left
    // side was set, an item keeps its own top, right, bottom and inner values; an item that
    // already has the result gets no message.
    RpxBorderRecord n = b;
    const RpxBorderRecord& e = r->bordersEdited;
    if (e.left != kMixed) n.left = e.left;
    if (e.top != kMixed) n.top = e.top;
    if (e.right != kMixed) n.right = e.right;
    if (static_cast<BYTE>(e.bottom) != kMixedByte) n.bottom = e.bottom;
    if (static_cast<BYTE>(e.inner) != kMixedByte) n.inner = e.inner;
    if (std::memcmp(&n, &b, sizeof b) != 0) send(RPXM_SETLINERECT, id, reinterpret_cast<LPARAM>(&n));
  }
  if (r->changes & kChTabs) {
    void* tabs = r->dialogTabs ? GlobalLock(r->dialogTabs) : nullptr;
    send(RPXM_SETFIELDTABS, id, reinterpret_cast<LPARAM>(tabs));
    if (tabs) GlobalUnlock(r->dialogTabs);
  }
  if (r->textMode == 0) {
    if (r->changes & kChWrap) send(RPXM_SETFIELDWRAP, id, r->newWrap);
    if (r->changes & kChOverlay) send(RPXM_SETFIELDFLAG20, id, r->overlay.chosen);
  }
  if (r->changes & kChAlign) send(RPXM_SETFIELDALIGN, id, r->alignChosen);
  if (r->changes & (kChFace | kChSize | kChBold | kChItalic | kChStrikeout | kChUnderline)) {
    // The item's own font is the base, so making a selection bold keeps the differing faces and
    // sizes.
    LOGFONT lf = info.font;
    if (r->changes & kChBold) lf.lfWeight = r->bold.chosen ? 700 : 400;
    if (r->changes & kChItalic) lf.lfItalic = static_cast<BYTE>(r->italic.chosen);
    if (r->changes & kChStrikeout) lf.lfStrikeOut = static_cast<BYTE>(r->strikeout.chosen);
    if (r->changes & kChUnderline) lf.lfUnderline = static_cast<BYTE>(r->underline.chosen);
    if (r->changes & kChFace) lstrcpyn(lf.lfFaceName, r->faceChosen, sizeof lf.lfFaceName);
    if (r->changes & kChSize) lf.lfHeight = r->size.chosen;
    send(RPXM_SETFIELDFONT, id, reinterpret_cast<LPARAM>(&lf));
  }
  if (r->textMode == 0 && (r->changes & kChSuppress)) send(RPXM_SETFIELDFLAG10, id, r->suppress.chosen);
  if (r->textMode == 0 && (r->changes & (kChPageBreak | kChGroupBreak))) {
    // The mask names the flags to change and the values give their new state. With only the page
    // break touched and checked, mask and value are both 1, and the group break bit is masked out
    // whatever its box shows.
    WORD mask = ((r->changes & kChPageBreak) ? 1 : 0) | ((r->changes & kChGroupBreak) ? 2 : 0);
    WORD values = (r->pageBreak.chosen ? 1 : 0) | (r->groupBreak.chosen ? 2 : 0);
    send(RPXM_SETFIELDFLAGS, id, MAKELONG(values & mask, mask));
  }
  if (r->changes & kChWidth) {
    // Asked for each item, so two items at different positions can get different maximum widths.
    LONG width = r->maximumChosen ? static_cast<LONG>(SendMessage(engine, RPXM_GETROOMRIGHT, id, 0)) : r->newWidth;
    send(RPXM_SETOBJECTWIDTH, id, width);
  }
  if (r->changes & kChPosition) send(RPXM_SETOBJECTX, id, r->newX);
  if ((r->changes & kChExpression) && r->chosenExpression > 0) {
    // Needs the item's old expression as well as the new one, and is called before the new one is
    // set. A format chosen in the dialog is sent further down and so has the last word.
    ApplyDerivedFormat(r->di, id, info.expr, static_cast<WORD>(r->chosenExpression));
    send(RPXM_SETFIELDEXPR, id, r->chosenExpression);
    if (IsCrosstabReference(Context(r), static_cast<WORD>(r->chosenExpression))) {
      // A crosstab reference gets dynamic width and wrap (-1), but only where the user has not
      // made a choice in this dialog.
      if (!(r->changes & kChWidth)) send(RPXM_SETOBJECTWIDTH, id, -1);
      if (!(r->changes & kChWrap)) send(RPXM_SETFIELDWRAP, id, -1);
      send(RPXM_SETFIELDTAB, id, r->chosenExpression);
    }
  }
  if (r->changes & kChCondition) {
    send(RPXM_SETCONDITION, id, r->conditionChosen);
    // Once an item uses the condition, the combo record no longer lists it as its private
    // expression. The record is passed to the engine again when the dialog ends.
    if (r->condition.privateExpr == r->conditionChosen) r->condition.privateExpr = 0;
  }
  if (r->textMode == 0 && (r->changes & kChFormat)) {
    // The picture text goes out through RPXM_SETFIELDNAME. CheckFormat has already accepted it, as
    // OK runs that check whenever the format flag is set.
    std::string format = ControlText(r->dialog, kFormat, 63);
    // The ribbon's format list follows with the ribbon refresh after the dialog.
    send(RPXM_SETFIELDNAME, id, reinterpret_cast<LPARAM>(format.c_str()));
  }
  if (r->changes & kChColours) {
    send(RPXM_SETBACKCOLOR, id, static_cast<LPARAM>(r->coloursEdited.back));
    send(RPXM_SETFRAMECOLOR, id, static_cast<LPARAM>(r->coloursEdited.frame));
    send(RPXM_SETTEXTCOLOR, id, static_cast<LPARAM>(r->coloursEdited.text));
  }
  return sent;
}

// Collects first and writes only if each value could be read. The expression left behind is dealt
// with after the last item has been written, since until then the items themselves still use it.
bool Confirm(FormatFieldsRecord* r) {
  if (!Collect(r)) return false;
  // Kept for the clean-up below, which needs the expression the items had in common before the
  // change.
  int oldExpression = r->commonExpression;
  for (WORD id : SelectedItems(r))
    if (ApplyToItem(r, id)) r->applied = 1;
  SendMessage(r->engineWindow, RPXM_FITGRAPHICS, 0, 0);
  SendMessage(r->engineWindow, RPXM_FITPICTURES, 0, 0);
  // Only a generated expression goes with its last user: a formula the user named stays
  // in the report's list.
  if (r->chosenExpression > 0 && oldExpression > 0 && oldExpression != r->chosenExpression &&
      XEVISEXPNAMEGENERATED(Ctx(r), Expr(oldExpression)) &&
      !SendMessage(r->engineWindow, RPXM_ISEXPRUSED, static_cast<WPARAM>(oldExpression), 0))
    XEVDESTROYEXP(Ctx(r), Expr(oldExpression));
  // If the builder returned the edit copy itself, the items now use it and it must live on;
  // otherwise it is destroyed here. Clearing the id afterwards keeps the final cleanup from
  // destroying a copy in use.
  if (r->editCopy && r->editCopy != r->chosenExpression) DropEditCopy(r);
  r->editCopy = 0;
  return true;
}

BOOL OnCommand(HWND dialog, FormatFieldsRecord* r, WORD id, WORD code) {
  switch (id) {
    case IDOK: {
      // The format is checked before the rest, and only if it was touched, so an untouched empty
      // format of a mixed selection does not block OK.
      if ((r->changes & kChFormat) && !CheckFormat(r)) return TRUE;
      HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      bool done = Confirm(r);
      // The cursor is restored before the outcome is looked at, so it does not stay on the
      // hourglass when a value was refused.
      SetCursor(old);
      if (done) EndDialog(dialog, r->applied);
      return TRUE;
    }
    case IDCANCEL:
      DropEditCopy(r);
      EndDialog(dialog, 0);
      return TRUE;
    case kReset:
      // The copy has to go before Fill, which reads the items again and may make a new one.
      DropEditCopy(r);
      Fill(r);
      return TRUE;
    case kBold:
    case kItalic:
    case kStrikeout:
    case kUnderline:
      if (code == BN_CLICKED)
        r->changes |= id == kBold ? kChBold : id == kItalic ? kChItalic : id == kStrikeout ? kChStrikeout : kChUnderline;
      return TRUE;
    case kSuppress:
      if (code == BN_CLICKED) {
        r->changes |= kChSuppress;
        bool on = IsDlgButtonChecked(dialog, kSuppress) == 1;
        EnableWindow(GetDlgItem(dialog, kPageBreak), on);
        EnableWindow(GetDlgItem(dialog, kGroupBreak), on);
      }
      return TRUE;
    case kGroupBreak:
    case kPageBreak:
      if (code == BN_CLICKED) r->changes |= id == kGroupBreak ? kChGroupBreak : kChPageBreak;
      return TRUE;
    case kOverlay:
      if (code == BN_CLICKED) {
        r->changes |= kChOverlay;
        if (r->pageBand && IsDlgButtonChecked(dialog, kOverlay) == 1) EnableWindow(GetDlgItem(dialog, kOverlay), FALSE);
      }
      return TRUE;
    case kFace:
      if (code == CBN_SELCHANGE) r->changes |= kChFace;
      return TRUE;
    case kSize:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) r->changes |= kChSize;
      return TRUE;
    case kFormat:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) r->changes |= kChFormat;
      return TRUE;
    case kWidth:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) r->changes |= kChWidth;
      return TRUE;
    case kWrapLines:
      if (code == EN_CHANGE) {
        r->changes |= kChWrap;
        // Tells typing from text set by the program. Choosing "none" or "dynamic" empties this
        // field while the focus is elsewhere; without the test that would check "maximum" again.
        if (GetFocus() == GetDlgItem(dialog, kWrapLines)) {
          CheckDlgButton(dialog, kWrapNone, 0);
          CheckDlgButton(dialog, kWrapDynamic, 0);
          CheckDlgButton(dialog, kWrapMaximum, 1);
          EnableWindow(GetDlgItem(dialog, kOverlay), TRUE);
        }
      }
      return TRUE;
    case kPosition:
      if (code == EN_CHANGE) r->changes |= kChPosition;
      return TRUE;
    case kText:
      if (code == EN_CHANGE) r->textTyped = true;
      return TRUE;
    case kBorders:
      EditBorders(r);
      return TRUE;
    case kEditor:
      if (code == BN_CLICKED) BuildExpression(r);
      return TRUE;
    case kTabs: {
      HGLOBAL edited = reinterpret_cast<HGLOBAL>(SendMessage(r->engineWindow, RPXM_TABSDLG,
                                                             reinterpret_cast<WPARAM>(dialog),
                                                             reinterpret_cast<LPARAM>(r->dialogTabs)));
      if (edited) {
        // The tab dialog may return the same block or a new one. The old block is freed only in
        // the second case; freeing it in the first would leave the record with a dead handle.
        if (r->dialogTabs && r->dialogTabs != edited) GlobalFree(r->dialogTabs);
        r->dialogTabs = edited;
        r->changes |= kChTabs;
      }
      return TRUE;
    }
    case kAlignCentre:
    case kAlignLeft:
    case kAlignRight:
      if (code == BN_CLICKED) r->changes |= kChAlign;
      return TRUE;
    case kWrapNone:
    case kWrapDynamic:
      r->changes |= kChWrap;
      SetDlgItemText(dialog, kWrapLines, "");
      // Without wrapping the overlay box is cleared and locked, the same state that Fill shows for
      // a common wrap of 0. Dynamic wrapping unlocks it.
      if (id == kWrapNone) {
        CheckDlgButton(dialog, kOverlay, 0);
        EnableWindow(GetDlgItem(dialog, kOverlay), FALSE);
      } else {
        EnableWindow(GetDlgItem(dialog, kOverlay), TRUE);
      }
      r->changes |= kChWrap;
      return TRUE;
    case kWrapMaximum:
      r->changes |= kChWrap;
      EnableWindow(GetDlgItem(dialog, kWrapLines), TRUE);
      // The number of lines is still to be typed, so the focus goes straight there; Collect
      // refuses OK while the field holds no valid number.
      SetFocus(GetDlgItem(dialog, kWrapLines));
      return TRUE;
    case kConditionButton:
      if (code == BN_CLICKED) SendMessage(r->engineWindow, RPXM_EXPRCOMBO, 4, reinterpret_cast<LPARAM>(&r->condition));
      return TRUE;
    case kConditionList:
      if (code == CBN_SELCHANGE) SendMessage(r->engineWindow, RPXM_EXPRCOMBO, 2, reinterpret_cast<LPARAM>(&r->condition));
      return TRUE;
    case kColours:
      EditColours(r);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" LRESULT CALLBACK RDXEICOMBOEDITWNDPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = static_cast<ComboEditData*>(GetProp(edit, kEditProperty));
  if (!data) return 0;
  // Copied to a local because WM_DESTROY removes the property before the message is passed on.
  WNDPROC previous = data->previous;
  switch (message) {
    case WM_KILLFOCUS:
      // Moving the focus from the edit to its own combo is not leaving the format field, so no
      // check is started.
      if (reinterpret_cast<HWND>(wParam) != data->combo)
        PostMessage(GetParent(data->combo), RDX_ENDEDIT, wParam, reinterpret_cast<LPARAM>(edit));
      break;
    case WM_DESTROY:
      // Puts the earlier procedure back before the window goes, so later messages such as
      // WM_NCDESTROY no longer come here, where the property would be missing.
      SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemoveProp(edit, kEditProperty);
      break;
  }
  return CallWindowProc(previous, edit, message, wParam, lParam);
}

extern "C" BOOL CALLBACK RDXEDITITEMSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDialogHelpMessage || message == WM_DESTROY) {
    // Background texts and fields share the dialog but not the help topic.
    auto* r = DialogRecord<FormatFieldsRecord>(dialog, kProperty);
    // The record can be missing, for example when a message arrives before WM_INITDIALOG has
    // stored it; the topic for fields is used then.
    WORD context = r && r->textMode == 1 ? kHelpTexts : kHelpFields;
    if (auto answer = DialogFrameMessage(dialog, message, lParam, kProperty, context)) return *answer;
  }
  switch (message) {
    case WM_INITDIALOG: {
      auto* r = reinterpret_cast<FormatFieldsRecord*>(lParam);
      if (!r) return FALSE;
      SetProp(dialog, kProperty, r);
      r->dialog = dialog;
      if (r->textMode == 0) {
        HWND combo = GetDlgItem(dialog, kFormat);
        // A drop-down combo box keeps its edit control as a child with id 1001, which is why the
        // combo is the parent in this lookup.
        if (HWND edit = GetDlgItem(combo, kComboEdit)) {
          if (ComboEditData* data = r->editData) {
            data->combo = combo;
            // The property must be in place before the procedure is exchanged, since the new
            // procedure answers 0 to any message that finds no data.
            SetProp(edit, kEditProperty, data);
            data->previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RDXEICOMBOEDITWNDPROC)));
          }
        }
        EnableWindow(combo, FALSE);
        SendMessage(combo, CB_LIMITTEXT, 64, 0);
      }
      SendDlgItemMessage(dialog, kPosition, EM_LIMITTEXT, 10, 0);
      SendDlgItemMessage(dialog, kWidth, CB_LIMITTEXT, 7, 0);
      ToolsPlaceDialog(dialog);
      // Comes last because Fill works through r->dialog and sets the final state of the controls,
      // including the format combo disabled above.
      Fill(r);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam == kFace) {
        RdxDrawFontItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      return CtrlDefDlgProc(dialog, message, wParam, lParam);
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = FontItemHeight(dialog);
      return TRUE;
    case RDXM_SETFOCUS:
      SetFocus(reinterpret_cast<HWND>(wParam));
      return TRUE;
    case RDX_ENDEDIT: {
      auto* r = DialogRecord<FormatFieldsRecord>(dialog, kProperty);
      HWND to = reinterpret_cast<HWND>(wParam);
      // The check is left out on the way to three buttons: OK checks the format itself, while
      // Cancel and Reset throw the typed text away, so a complaint would only be in the way.
      if (r && to != GetDlgItem(dialog, IDOK) && to != GetDlgItem(dialog, IDCANCEL) &&
          to != GetDlgItem(dialog, kReset))
        CheckFormat(r);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* r = DialogRecord<FormatFieldsRecord>(dialog, kProperty);
      if (!r) return FALSE;
      return OnCommand(dialog, r, LOWORD(wParam), HIWORD(lParam));
    }
  }
  return FALSE;
}

// Runs the dialog for the fields, or for the background texts when textMode is nonzero. Answers
// the dialog's positive result when something was written, and 0 for Cancel, for OK without a
// change and for a failed start.
LRESULT RdxFormatItemsDialog(DesignerInstance* di, int textMode) {
  HLOCAL editBlock = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(ComboEditData));
  auto* editData = editBlock ? static_cast<ComboEditData*>(LocalLock(editBlock)) : nullptr;
  if (!editData) {
    if (editBlock) LocalFree(editBlock);
    return 0;
  }
  LRESULT answer = RunDialogWithRecord<FormatFieldsRecord>(
      RdxLibrary().module, textMode ? "RDXDLGEK" : "RDXDLGEI", di->designWindow, RDXEDITITEMSDLGPROC, 0,
      [&](FormatFieldsRecord* r) {
        r->di = di;
        r->designWindow = di->designWindow;
        r->engineWindow = di->engineWindow;
        r->reportId = di->reportId;
        // Reduced to 0 or 1 because other code compares it with exactly these values.
        r->textMode = textMode ? 1 : 0;
        r->editData = editData;
      },
      [&](FormatFieldsRecord* r, int result) -> LRESULT {
        // Runs after the dialog has ended and frees what the record still owns. DropEditCopy does
        // nothing after Cancel or a successful OK, since the id is 0 by then.
        if (r->dialogTabs) GlobalFree(r->dialogTabs);
        r->dialogTabs = nullptr;
        DropEditCopy(r);
        SendMessage(r->engineWindow, RPXM_EXPRCOMBO, 3, reinterpret_cast<LPARAM>(&r->condition));
        // A failed dialog call gives -1, which callers must not take for a change.
        return result > 0 ? result : 0;
      });
  // Freed only after the dialog call has returned, when the edit control that refers to the block
  // is gone.
  LocalUnlock(editBlock);
  LocalFree(editBlock);
  return answer;
}
