// What a change in the format ribbon does: each notification of a ribbon control is
// checked and applied to every selected object through engine messages (with nothing
// selected, to the report's default font and alignment), then the ribbon shows the
// selection again.
#include <cstring>
#include <string>

#include "platform/ctrllib/ctrllib.h"
#include "platform/exprlib/exprlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// The wait cursor for the length of one change.
class WaitCursor {
 public:
  // SetCursor hands back the cursor it replaces. The destructor puts that one back, so each way
  // out of a change restores it.
  WaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(old_); }

 private:
  HCURSOR old_;
};

constexpr LRESULT kAccepted = 1;
// High word 1, low word 0, that is 0x10000. The ribbon's edit tests the two words separately, so a
// refusal must leave the low word empty.
constexpr LRESULT kRefused = MAKELONG(0, 1);

HWND Control(DesignerInstance* inst, WORD id) { return RdxRibbonControl(inst, id); }
// The mask starts at 0, so a selection walk that writes nothing reads as "no kind selected" and
// the callers fall into their branches for an empty selection.
WORD KindMask(DesignerInstance* inst) {
  WORD mask = 0;
  RdxSelectionKindMask(inst, &mask);
  return mask;
}
bool FieldsSelected(DesignerInstance* inst) { return (KindMask(inst) & RPXK_FIELD) != 0; }
int SelectedCount(DesignerInstance* inst) {
  int n = 0;
  RdxForEachSelectedId(inst, [&](WORD) { ++n; });
  return n;
}
HEXPRCTX ContextOf(DesignerInstance* inst) { return WordToHandle<HEXPRCTX>(RdxRibbonReportPage(inst).context); }
// 0xFFFF is turned into -1 before widening. A known type stays in 0..0xFFFE, so no result can
// equal kNotEdited (-2).
LPARAM TypeOf(DesignerInstance* inst, WORD expr) {
  WORD t = XEVGETEXPRESSIONDATATYPE(ContextOf(inst), WordToHandle<HEXPR>(expr));
  return t == 0xFFFF ? -1 : t;
}

// Text beyond 95 characters is cut, because the buffer keeps one byte for the terminator.
std::string TextOf(HWND w) {
  char buf[96] = {};
  GetWindowText(w, buf, sizeof buf);
  return buf;
}

// Puts the chosen list item into the combo's edit.
void TakeChosenItem(HWND combo) {
  // While CBN_SELCHANGE is handled, the edit part still holds the old text. The callers read the
  // combo's text afterwards, so the item must be copied there first. Without a selection the index
  // is -1 and the text stays; an item of 96 or more characters is left out as well, as it would
  // overrun the buffer.
  LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  char buf[96] = {};
  if (at >= 0 && SendMessage(combo, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof buf)) {
    SendMessage(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(buf));
    SetWindowText(combo, buf);
  }
}

// "Der Wert <...> ist nicht erlaubt. Ignorieren?": Yes drops the value (the ribbon shows
// the old one again), No sends the user back to the control.
LRESULT ValuePrompt(DesignerInstance* inst, HWND control) {
  std::string text = TextOf(control);
  int answer = ToolsMessageBox(RdxLibrary().module, inst->designWindow, IDS_RDX_VALUEPROMPT, IDS_RDX_PRODUCT,
                               reinterpret_cast<LPARAM>(text.c_str()), MB_YESNO | MB_ICONEXCLAMATION);
  // Yes counts as accepted although nothing was applied: the refresh has replaced the bad text, so
  // the edit has nothing left to hold on to. No leaves the typed text for correction.
  if (answer == IDYES) {
    RdxRefreshRibbon(inst);
    return kAccepted;
  }
  FocusRibbonControl(control);
  return kRefused;
}

// Re-lays out lines and items after a font change made fields taller or shorter.
void FitBlocks(DesignerInstance* inst) {
  SendMessage(inst->engineWindow, RPXM_FITGRAPHICS, 0, 0);
  SendMessage(inst->engineWindow, RPXM_FITPICTURES, 0, 0);
}

// ---- Per-object callbacks of the selection walks ----

BOOL SetX(HWND, DesignerInstance* inst, WORD id, LPARAM x, LPARAM, LPARAM) {
  SendMessage(inst->engineWindow, RPXM_SETOBJECTX, id, x);
  return TRUE;
}

// Width is a measure or one of two marks. -2 (Maximum) is resolved here, object by object, because
// the room to the right depends on where each one stands. -1 (Dynamic) goes to the engine as the
// word 0xFFFF. ApplyWidth caps typed widths at 32767, so none of them can be taken for that mark.
BOOL SetWidth(HWND, DesignerInstance* inst, WORD id, LPARAM width, LPARAM, LPARAM) {
  LPARAM w = width == -2 ? SendMessage(inst->engineWindow, RPXM_GETROOMRIGHT, id, 0) : width;
  SendMessage(inst->engineWindow, RPXM_SETOBJECTWIDTH, id, static_cast<LPARAM>(static_cast<WORD>(w)));
  return TRUE;
}

enum FontChange : LPARAM { kFace, kSize, kBold, kItalic, kUnderline, kStrikeOut };

// Reads the field's whole font, changes one attribute and writes it back, so fields with different
// faces or sizes keep those differences when, say, only bold is set. An object without field info
// is passed over. `face` is used by kFace alone.
BOOL ChangeFont(HWND, DesignerInstance* inst, WORD id, LPARAM change, LPARAM value, LPARAM face) {
  RpxFieldInfo info{};
  if (!SendMessage(inst->engineWindow, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&info))) return TRUE;
  LOGFONT& lf = info.font;
  switch (change) {
    case kFace:
      // Cleared first, so that no rest of a longer old name stays behind the terminator of a
      // shorter new one.
      std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
      lstrcpyn(lf.lfFaceName, reinterpret_cast<const char*>(face), sizeof lf.lfFaceName);
      break;
    // The height is kept in hundredths of a point, not in device units: 10.5 points arrive as
    // 1050. The largest size CheckPointSize passes, 12750, fits a SHORT.
    case kSize: lf.lfHeight = static_cast<SHORT>(value); break;
    case kBold: lf.lfWeight = value ? FW_BOLD : FW_NORMAL; break;
    case kItalic: lf.lfItalic = value ? 1 : 0; break;
    case kUnderline: lf.lfUnderline = value ? 1 : 0; break;
    case kStrikeOut: lf.lfStrikeOut = value ? 1 : 0; break;
  }
  SendMessage(inst->engineWindow, RPXM_SETFIELDFONT, id, reinterpret_cast<LPARAM>(&lf));
  return TRUE;
}

BOOL SetAlign(HWND, DesignerInstance* inst, WORD id, LPARAM align, LPARAM, LPARAM) {
  SendMessage(inst->engineWindow, RPXM_SETFIELDALIGN, id, align);
  return TRUE;
}

BOOL SetFormat(HWND, DesignerInstance* inst, WORD id, LPARAM format, LPARAM, LPARAM) {
  SendMessage(inst->engineWindow, RPXM_SETFIELDNAME, id, format);
  return TRUE;
}

// v3: the type the expression had before the builder edited it in place, or kNotEdited.
constexpr LPARAM kNotEdited = -2;

// Gives one field its expression and adapts its format first. The order matters: info.expr is the
// old expression only because it was read before RPXM_SETFIELDEXPR replaces it.
BOOL SetExpression(HWND, DesignerInstance* inst, WORD id, LPARAM expr, LPARAM crosstab, LPARAM typeBefore) {
  RpxFieldInfo info{};
  if (!SendMessage(inst->engineWindow, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&info))) return TRUE;
  WORD e = static_cast<WORD>(expr);
  // When the builder changed the expression in place, old and new id are the same, so comparing
  // ids would show no change. The type noted before the edit is compared instead: type 0 before
  // and 1 now derives a new format, with 0 as the old expression because its former state is gone.
  // Equal types leave the format alone.
  if (typeBefore != kNotEdited && info.expr == e) {
    // The field's own expression changed under it: its format follows a change of type.
    if (typeBefore != TypeOf(inst, e)) ApplyDerivedFormat(inst, id, 0, e);
  } else {
    ApplyDerivedFormat(inst, id, info.expr, e);
  }
  SendMessage(inst->engineWindow, RPXM_SETFIELDEXPR, id, e);
  if (crosstab) {
    // A crosstab fills the field's tab columns: its width and lines follow the table.
    SendMessage(inst->engineWindow, RPXM_SETOBJECTWIDTH, id, static_cast<LPARAM>(static_cast<WORD>(-1)));
    SendMessage(inst->engineWindow, RPXM_SETFIELDWRAP, id, -1);
    SendMessage(inst->engineWindow, RPXM_SETFIELDTAB, id, e);
  }
  return TRUE;
}

// ---- The changes ----

LRESULT ApplyPosition(DesignerInstance* inst) {
  if (!(KindMask(inst) & (RPXK_FIELD | RPXK_GRAPHIC | RPXK_PICTURE))) return kAccepted;
  HWND edit = Control(inst, IDC_RIBBON_POSITION);
  WORD valid = 0;
  LONG x = ToolsGetDlgMeasure(inst->designWindow, IDC_RIBBON_POSITION, &valid, 0, inst->units, 3);
  RdxReportPage page = RdxRibbonReportPage(inst);
  // The engine counts from the left margin, while the user may be reading from the page edge. With
  // a left margin of 1000, a typed 1500 becomes 500, and a typed 800 becomes -200 and is refused
  // below.
  if (inst->viewFlags & RDXV_FROMPAGEEDGE) x -= page.left;
  LONG printable = page.pageWidth - page.left - page.right;
  // Only the left edge is checked, not the object's width. A page 8500 wide with margins of 1000
  // on both sides has 6500 printable, so 6499 passes and 6500 is refused.
  if (!valid || x < 0 || x >= printable) {
    // The end position lies far beyond the text's length, so the whole entry is selected and the
    // next key typed replaces it.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 32767));
    return ValuePrompt(inst, edit);
  }
  WaitCursor wait;
  RdxForEachSelectedItem(inst, SetX, x, 0, 0, TRUE);
  // Cleared here only once the value has been applied. The refusal above returns earlier and
  // leaves the flag alone.
  inst->ribbonTyped.position = 0;
  RdxRefreshRibbon(inst);
  return kAccepted;
}

LRESULT ApplyWidth(DesignerInstance* inst) {
  if (!(KindMask(inst) & (RPXK_FIELD | RPXK_GRAPHIC | RPXK_PICTURE))) return kAccepted;
  HWND combo = Control(inst, IDC_RIBBON_WIDTH);
  std::string text = TextOf(combo);
  LONG width;
  bool valid;
  // The two words are tested before the text is read as a measure, since they are not numbers. The
  // comparison ignores case, so a hand-typed "dynamic" works like the list item.
  if (lstrcmpi(text.c_str(), "Dynamic") == 0) {
    width = -1, valid = true;
  } else if (lstrcmpi(text.c_str(), "Maximum") == 0) {
    width = -2, valid = true;
  } else {
    WORD ok = 0;
    width = ToolsGetDlgMeasure(inst->designWindow, IDC_RIBBON_WIDTH, &ok, 0, inst->units, 3);
    // Zero and negative widths are refused here, which keeps the marks -1 and -2 reachable through
    // their words alone.
    valid = ok && width > 0 && width <= 32767;
  }
  if (!valid) {
    SetFocus(combo);
    return ValuePrompt(inst, combo);
  }
  WaitCursor wait;
  RdxForEachSelectedItem(inst, SetWidth, width, 0, 0, TRUE);
  inst->ribbonTyped.width = 0;
  RdxRefreshRibbon(inst);
  return kAccepted;
}

// The point size in the size combo, in hundredths of a point; false when unreadable.
bool ReadSize(DesignerInstance* inst, LONG* size) {
  // The size is written even when the text is not a number, so callers must look at the answer
  // before using it.
  WORD valid = 0;
  *size = ToolsGetDlgMeasure(inst->designWindow, IDC_RIBBON_SIZE, &valid, 0, 0, 2);
  return valid != 0;
}

// Without a selected field the ribbon edits the report's default font.
LRESULT SendDefaultFont(DesignerInstance* inst, bool checkSize) {
  // The size always travels with the face and styles, even when only one of those changed. With
  // checkSize false (a face or style change) an unreadable size quietly ends the call and nothing
  // is sent; with true it becomes 0, which lies below the minimum of 4.0 points and brings up the
  // message.
  LONG size;
  if (!ReadSize(inst, &size)) {
    if (!checkSize) return kAccepted;
    size = 0;  // refused below
  }
  // The answer 0 sets neither word: the value is neither accepted nor refused. CheckPointSize has
  // already told the user and moved the focus.
  if (checkSize && !CheckPointSize(size, inst->designWindow, Control(inst, IDC_RIBBON_SIZE))) return 0;
  LOGFONT lf;
  // Without a chosen face no font can be built, so nothing goes to the engine and the refresh
  // shows the old default again.
  if (RdxBuildRibbonFont(inst, &lf, size)) SendMessage(inst->engineWindow, RPXM_COMPLETEFONT, 0, reinterpret_cast<LPARAM>(&lf));
  RdxRefreshRibbon(inst);
  return kAccepted;
}

LRESULT ApplyFontChange(DesignerInstance* inst, FontChange change, LPARAM value, const char* face = nullptr) {
  WaitCursor wait;
  // `face` travels as a bare pointer through the walk, so the caller's buffer must live until this
  // call returns. Lines and pictures are fitted once after the walk, when all fields have their
  // new font.
  RdxForEachSelectedFieldByBlock(inst, ChangeFont, change, value, reinterpret_cast<LPARAM>(face), TRUE);
  FitBlocks(inst);
  RdxRefreshRibbon(inst);
  return kAccepted;
}

LRESULT ApplyFace(DesignerInstance* inst) {
  if (!FieldsSelected(inst)) return SendDefaultFont(inst, false);
  HWND combo = Control(inst, IDC_RIBBON_FONT);
  LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  char face[LF_FACESIZE + 1] = {};
  // A face name of 32 or more characters is not applied: a LOGFONT has room for 31 and the
  // terminator, and a cut name would ask for another font.
  if (at < 0 || SendMessage(combo, CB_GETLBTEXTLEN, at, 0) >= LF_FACESIZE) return kAccepted;
  SendMessage(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(face));
  return ApplyFontChange(inst, kFace, 0, face);
}

LRESULT ApplyChosenSize(DesignerInstance* inst) {
  // Must come before the size is read, because both ways below take it from the combo's text and
  // not from the list.
  TakeChosenItem(Control(inst, IDC_RIBBON_SIZE));
  if (!FieldsSelected(inst)) return SendDefaultFont(inst, true);
  LONG size;
  if (!ReadSize(inst, &size)) return kAccepted;
  return ApplyFontChange(inst, kSize, size);
}

LRESULT ApplyTypedSize(DesignerInstance* inst) {
  // Cleared before any check. A second commit of the same text, for instance while the message box
  // is up, then finds no typed value and does not complain again.
  inst->ribbonTyped.size = 0;
  HWND combo = Control(inst, IDC_RIBBON_SIZE);
  if (!FieldsSelected(inst)) return SendDefaultFont(inst, true);
  LONG size;
  if (!ReadSize(inst, &size)) {
    SetFocus(combo);
    // 0 is never a valid size, so this call serves only to show the message and return the focus.
    CheckPointSize(0, inst->designWindow, combo);
    FitBlocks(inst);
    return kRefused;
  }
  if (!CheckPointSize(size, inst->designWindow, combo)) return kAccepted;
  return ApplyFontChange(inst, kSize, size);
}

LRESULT ApplyAlignment(DesignerInstance* inst, WORD id) {
  // The buttons are made exclusive by hand. This loop and the subtraction below rely on the three
  // ids being consecutive in the order left, centre, right, which gives the alignments 0, 1 and 2.
  for (WORD b = IDC_RIBBON_LEFT; b <= IDC_RIBBON_RIGHT; ++b) SendMessage(Control(inst, b), BM_SETCHECK, b == id, 0);
  WPARAM align = id - IDC_RIBBON_LEFT;
  if (!FieldsSelected(inst)) {
    SendMessage(inst->engineWindow, RPXM_SETDEFAULTALIGN, align, 0);
    return kAccepted;
  }
  WaitCursor wait;
  RdxForEachSelectedFieldByBlock(inst, SetAlign, static_cast<LPARAM>(align), 0, 0, TRUE);
  RdxRefreshRibbon(inst);
  return kAccepted;
}

LRESULT ApplyStyle(DesignerInstance* inst, WORD id) {
  if (!FieldsSelected(inst)) return SendDefaultFont(inst, false);
  // The button must already show its new state when the command arrives, as its check is taken for
  // the wanted style. A mixed selection therefore becomes uniform: every selected field gets the
  // same value instead of having its own reversed.
  LPARAM on = SendMessage(Control(inst, id), BM_GETCHECK, 0, 0) == 1;
  FontChange change = id == IDC_RIBBON_BOLD ? kBold : id == IDC_RIBBON_ITALIC ? kItalic
                      : id == IDC_RIBBON_UNDERLINE ? kUnderline : kStrikeOut;
  WaitCursor wait;
  RdxForEachSelectedFieldByBlock(inst, ChangeFont, change, on, 0, TRUE);
  RdxRefreshRibbon(inst);
  return kAccepted;
}

void ApplyExpression(DesignerInstance* inst, WORD expr, LPARAM typeBefore = kNotEdited) {
  WaitCursor wait;
  // The crosstab test is made once for the whole selection, as all fields get the same expression.
  // Expression 0 takes the content away and is never a crosstab.
  LPARAM crosstab = expr && IsCrosstabReference(RdxRibbonReportPage(inst).context, expr) ? 1 : 0;
  RdxForEachSelectedFieldByBlock(inst, SetExpression, expr, crosstab, typeBefore, TRUE);
  RdxRefreshRibbon(inst);
}

LRESULT ApplyChosenContent(DesignerInstance* inst) {
  HWND combo = Control(inst, IDC_RIBBON_CONTENT);
  if (!FieldsSelected(inst)) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return kAccepted;
  }
  TakeChosenItem(combo);
  std::string text = TextOf(combo);
  ApplyExpression(inst, FindExpressionByText(RdxRibbonReportPage(inst).context, text.c_str()));
  return kAccepted;
}

LRESULT ApplyTypedContent(DesignerInstance* inst) {
  HWND combo = Control(inst, IDC_RIBBON_CONTENT);
  char text[256] = {};
  GetWindowText(combo, text, sizeof text);
  LPSTR start = ToolsSkipSpace(text);
  if (*start) ToolsTrimCopy(text, start, sizeof text);
  else text[0] = 0;
  WORD expr = 0;
  // An empty text and a typed '' both leave expr at 0, which clears the content of the selected
  // fields. Anything else must parse or match an existing expression, or the commit is refused
  // before a field is touched.
  if (text[0] && std::strcmp(text, "''") != 0) {
    // A parse error is shown and its span selected in the combo's edit.
    expr = ParseOrFindExpression(RdxRibbonReportPage(inst).context, text, GetDlgItem(combo, IDC_COMBO_EDIT));
    if (!expr) return kRefused;
  }
  inst->ribbonTyped.content = 0;
  ApplyExpression(inst, expr);
  return kAccepted;
}

void ShowAppliedFormat(DesignerInstance* inst, const char* format) {
  // The list is filled again first, since filling may drop the combo's text. A picture that is not
  // in the list is then put into the edit as it is.
  RdxFillFormatList(inst);
  HWND combo = Control(inst, IDC_RIBBON_FORMAT);
  if (SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(format)) < 0)
    SetWindowText(combo, format);
}

LRESULT ApplyFormatText(DesignerInstance* inst, const char* format) {
  WaitCursor wait;
  RdxForEachSelectedFieldByBlock(inst, SetFormat, reinterpret_cast<LPARAM>(format), 0, 0, TRUE);
  ShowAppliedFormat(inst, format);
  // Cleared last, so that a change notice raised by the refilled combo cannot leave the flag set.
  // There is no ribbon refresh on this path to do it.
  inst->ribbonTyped.format = 0;
  return kAccepted;
}

LRESULT ApplyChosenFormat(DesignerInstance* inst) {
  HWND combo = Control(inst, IDC_RIBBON_FORMAT);
  if (!FieldsSelected(inst)) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return kAccepted;
  }
  TakeChosenItem(combo);
  std::string format = TextOf(combo);
  return ApplyFormatText(inst, format.c_str());
}

LRESULT ApplyTypedFormat(DesignerInstance* inst) {
  HWND combo = Control(inst, IDC_RIBBON_FORMAT);
  if (!FieldsSelected(inst)) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return kAccepted;
  }
  char format[64] = {};
  GetWindowText(combo, format, sizeof format);
  DWORD check = CheckFormatValue(inst, format, inst->designWindow, -1);
  if (LOWORD(check)) return ApplyFormatText(inst, format);
  // Retry keeps the typed picture and the flag, so the next commit checks it again. The focus
  // request is posted, to run after the current message has been dealt with.
  if (HIWORD(check)) {
    PostMessage(inst->designWindow, RDXM_SETFOCUS, reinterpret_cast<WPARAM>(combo), 0);
    return kRefused;
  }
  // Cancel: the picture the field has.
  char old[64] = {};
  // With one object selected its stored picture comes back. With several the edit is emptied, as
  // their pictures may differ.
  if (SelectedCount(inst) == 1) {
    RpxFieldInfo info{};
    if (SendMessage(inst->engineWindow, RPXM_GETFIELDINFO, RdxFirstSelectedOfKind(inst, RPXK_FIELD),
                    reinterpret_cast<LPARAM>(&info)))
      lstrcpyn(old, info.format, sizeof old);
  }
  SetWindowText(combo, old);
  inst->ribbonTyped.format = 0;
  return kAccepted;
}

// A generated name counts as no name, since the user did not give it.
bool IsUnnamed(HEXPRCTX context, WORD expr) {
  HEXPR e = WordToHandle<HEXPR>(expr);
  return XEVGETEXPRESSIONNAMELENGTH(context, e) == 0 || XEVISEXPNAMEGENERATED(context, e);
}

LRESULT RunExpressionBuilder(DesignerInstance* inst) {
  // Noted before the builder or a message can take the focus; each way out below gives it back.
  HWND hadFocus = RibbonFocusTarget(inst, GetFocus());
  HEXPRCTX context = ContextOf(inst);
  WORD contextWord = RdxRibbonReportPage(inst).context;
  // `current` is what the ribbon shows, `toEdit` what the builder opens, `copy` the private copy,
  // if one is made. A named expression is never copied: the builder gets it directly, so a change
  // reaches its other users too.
  WORD current = inst->ribbonExpr, toEdit = current, copy = 0;
  if (!current) {
    // A new expression replaces the text being typed into an item on the canvas.
    if (SendMessage(inst->designWindow, RDXM_GETACTIVEEDITDATA, 0, 0) == 1) {
      if (HWND itemEdit = reinterpret_cast<HWND>(SendMessage(inst->designWindow, RDXM_GETACTIVEEDIT, 0, 0))) {
        SetWindowText(itemEdit, "");
        SendMessage(Control(inst, IDC_RIBBON_CONTENT), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SendMessage(itemEdit, WM_KEYDOWN, VK_ESCAPE, 0);
      }
    }
  } else if (IsUnnamed(context, current)) {
    // An expression of its own that other objects share is edited as a copy.
    bool one = SelectedCount(inst) == 1;
    WORD field = RdxFirstSelectedOfKind(inst, RPXK_FIELD);
    if (!one || SendMessage(inst->engineWindow, RPXM_ISEXPRUSED, current, field)) {
      copy = CopyExpression(contextWord, current, inst->designWindow);
      // Without a copy the builder is not opened, as editing the shared expression would change
      // objects outside the selection.
      if (!copy) {
        FocusRibbonControl(hadFocus);
        return kAccepted;
      }
      toEdit = copy;
    }
  }
  // The type has to be read now. The builder may change the expression in place, and afterwards
  // its old type can no longer be found out.
  LPARAM typeBefore = toEdit ? TypeOf(inst, toEdit) : kNotEdited;
  WORD built = static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_BUILDEXPR,
                                             reinterpret_cast<WPARAM>(inst->designWindow), toEdit));
  // The builder gave nothing back, so no field refers to the copy and it is removed from the
  // context.
  if (!built && copy) XEVDESTROYEXP(context, WordToHandle<HEXPR>(copy));
  if (built) {
    inst->ribbonExpr = built;
    RdxFillContentList(inst);
    // Two cases. Expression 7 edited in place comes back as 7, and the type noted above decides
    // about the format. If 7 was shared and copy 9 was edited, the fields still hold 7, so
    // SetExpression compares 7 with 9 in the usual way.
    ApplyExpression(inst, built, built == toEdit ? typeBefore : kNotEdited);
  }
  FocusRibbonControl(hadFocus);
  return kAccepted;
}

LRESULT ToggleRulerZero(DesignerInstance* inst) {
  // No object moves. ApplyPosition reads the same flag, so the button, the ruler's origin and the
  // position shown must change together, or a typed position would be off by the left margin.
  inst->viewFlags ^= RDXV_FROMPAGEEDGE;
  SendMessage(Control(inst, IDC_RIBBON_RULERZERO), BM_SETCHECK, (inst->viewFlags & RDXV_FROMPAGEEDGE) ? 1 : 0, 0);
  RdxRulerSetOrigin(inst);
  RdxRefreshRibbon(inst);
  return kAccepted;
}

}  // namespace

BOOL RdxPressRibbonButton(DesignerInstance* inst, WORD id) {
  HWND button = Control(inst, id);
  if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) return FALSE;
  // A toggle button is switched before the command is routed, because ApplyStyle reads the
  // button's state as the wanted one. Without this step the key would apply the old style again.
  if (GetWindowLong(button, GWL_STYLE) & QZBS_TOGGLE)
    SendMessage(button, BM_SETCHECK, SendMessage(button, BM_GETCHECK, 0, 0) == 1 ? 0 : 1, 0);
  RouteRibbonCommand(inst, id, BN_CLICKED, button);
  return TRUE;
}

// Typing only marks a control as changed; the value is applied at RBN_COMMIT. A commit without a
// mark is accepted and touches nothing, so tabbing through the ribbon does not force one shown
// value on a mixed selection. A choice from a list is applied at once.
LRESULT RouteRibbonCommand(DesignerInstance* inst, WORD id, WORD code, HWND) {
  // Controls can already send notices while the ribbon is being built; these are ignored.
  if (!inst->ribbonCreated) return 0;
  switch (id) {
    case IDC_RIBBON_POSITION:
      if (code == EN_CHANGE) {
        inst->ribbonTyped.position = 1;
        return 0;
      }
      if (code == RBN_COMMIT) return inst->ribbonTyped.position ? ApplyPosition(inst) : kAccepted;
      return 0;
    case IDC_RIBBON_WIDTH:
      if (code == CBN_SELCHANGE) {
        TakeChosenItem(Control(inst, id));
        return ApplyWidth(inst);
      }
      if (code == CBN_EDITCHANGE) {
        inst->ribbonTyped.width = 1;
        return kAccepted;
      }
      if (code == RBN_COMMIT) return inst->ribbonTyped.width ? ApplyWidth(inst) : kAccepted;
      return 0;
    case IDC_RIBBON_FONT:
      // Only a choice from the list changes the face, so this combo has no typed flag and no
      // commit.
      return code == CBN_SELCHANGE ? ApplyFace(inst) : 0;
    case IDC_RIBBON_SIZE:
      if (code == CBN_SELCHANGE) return ApplyChosenSize(inst);
      if (code == CBN_EDITCHANGE) {
        inst->ribbonTyped.size = 1;
        return kAccepted;
      }
      if (code == RBN_COMMIT) return inst->ribbonTyped.size ? ApplyTypedSize(inst) : kAccepted;
      return 0;
    case IDC_RIBBON_LEFT:
    case IDC_RIBBON_CENTRE:
    case IDC_RIBBON_RIGHT:
      return code == BN_CLICKED ? ApplyAlignment(inst, id) : 0;
    case IDC_RIBBON_BOLD:
    case IDC_RIBBON_ITALIC:
    case IDC_RIBBON_UNDERLINE:
    case IDC_RIBBON_STRIKEOUT:
      return code == BN_CLICKED ? ApplyStyle(inst, id) : 0;
    case IDC_RIBBON_CONTENT:
      if (code == CBN_SELCHANGE) return ApplyChosenContent(inst);
      if (code == CBN_EDITCHANGE) {
        inst->ribbonTyped.content = 1;
        return kAccepted;
      }
      if (code == RBN_COMMIT) return inst->ribbonTyped.content ? ApplyTypedContent(inst) : kAccepted;
      return 0;
    case IDC_RIBBON_FORMAT:
      if (code == CBN_SELCHANGE) return ApplyChosenFormat(inst);
      if (code == CBN_EDITCHANGE) {
        inst->ribbonTyped.format = 1;
        return kAccepted;
      }
      if (code == RBN_COMMIT) return inst->ribbonTyped.format ? ApplyTypedFormat(inst) : kAccepted;
      return 0;
    case IDC_RIBBON_EDITOR:
      return code == BN_CLICKED ? RunExpressionBuilder(inst) : 0;
    case IDC_RIBBON_RULERZERO:
      return code == BN_CLICKED ? ToggleRulerZero(inst) : 0;
  }
  return 0;
}
