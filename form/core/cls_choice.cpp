// The choice objects: option button ("Optionsfeld") and check box ("Umschaltkästchen"),
// which share one procedure, list box ("Auswahlliste") and combo box ("Einzeilige
// Auswahlliste"). Each hands every message it does not answer to FOMDEFPROC.
//
// A button's check state is 0 unchecked, 1 checked, 2 indeterminate; it stands for the
// column values FOMP_CHECKEDVALUE and FOMP_UNCHECKEDVALUE. A list or combo box with a
// value list (FOMP_PICKLIST) shows its value by selecting the item equal to it; without
// one the control holds exactly one item, the value.
#include <cstring>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/win_dialog.h"

namespace {

// Both words are the defaults FomClsGetFormat hands out when an object has no complete format
// record of its own.
constexpr WORD kButtonFormatFlags = 0x8003, kListFormatFlags = 0x800B;
// The same bit of the FOMP_DISPLAY word has two meanings: the button procedure reads it as text on
// the left, the list procedure as sorted.
constexpr WORD kTextOnLeft = 0x0001, kSorted = 0x0001;
constexpr WORD kCreatedNotify = FOMCN_WINDOWCREATED;
constexpr WORD kSelectionChanged = 1;  // LBN_SELCHANGE, CBN_SELCHANGE
constexpr int kUnchecked = 0, kChecked = 1, kIndeterminate = 2;

WORD Low(LPARAM p) { return LOWORD(static_cast<DWORD>(p)); }
WORD High(LPARAM p) { return HIWORD(static_cast<DWORD>(p)); }

bool IsCheckBox(const FormObject* o) { return o->type == FOMT_CHECKBOX; }

// A stored text property that ends inside its entry, or 0.
LPCSTR StoredText(const FormObject* o, WORD id) {
  void* data;
  WORD length;
  // The search for the terminator stays inside the entry, so callers can run strlen on the result
  // without passing its end. The pointer leads into the property itself; no copy is made here.
  if (!FomGetPropPtr(o, id, &data, &length) || !length || !std::memchr(data, 0, length)) return nullptr;
  return static_cast<LPCSTR>(data);
}

// Copies a text into a buffer of `size` bytes (cut to fit); its length there.
LRESULT CopyCut(LPCSTR text, LPSTR buffer, WORD size) {
  // A size of 0 leaves no room even for the terminator, so nothing is written. With size 4,
  // "Berlin" becomes "Ber" and the result is 3.
  if (!text || !buffer || size == 0) return 0;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(size - 1)) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

bool BoundToColumn(const FormObject* o) { return FomHasProp(o, FOMP_BINDING); }

// Answers a menu command in the designer. Odd command numbers and objects without a design target
// are ignored. FomClsBoundCommand gets the first try, and this switch handles what it leaves.
void DesignCommand(FormObject* o, WORD command) {
  HWND owner;
  FormDocument* d;
  if ((command & 1) || !FomClsDesignTarget(o, &owner, &d)) return;
  if (FomClsBoundCommand(o, command, owner, d)) return;
  bool button = o->type == FOMT_OPTION || o->type == FOMT_CHECKBOX;
  switch (command) {
    case FOMCMD_FONT: FormChooseMarkedFont(owner, d, FORMFONT_OBJECT); break;
    case FOMCMD_DISPLAY:
      if (button)
        FetShowMutDisplayDialog(owner, d);
      else
        FetShowListDisplayDialog(owner, d);
      break;
    case FOMCMD_PROPERTIES:
      if (o->type == FOMT_CHECKBOX)
        FetShowCheckPropDialog(owner, d, 200);
      else if (o->type == FOMT_OPTION)
        FetShowRadioPropDialog(owner, d, 200);
      else
        FetShowListPropDialog(owner, d, FOMP_FORMAT);
      break;
  }
}

// ---- Option buttons and check boxes ----

int CheckState(FormObject* o, LPARAM given, LPARAM state) {
  // A nonzero `given` means the caller names the state in the low word. Otherwise the window is
  // asked, and an object without a window counts as unchecked.
  if (given) return static_cast<int>(Low(state));
  return o->window ? static_cast<int>(SendMessage(o->window, BM_GETCHECK, 0, 0)) : kUnchecked;
}

// Gives the column value that a state stands for. Indeterminate stands for no value and gives 0,
// as does a value property that is missing or not terminated.
LPCSTR CheckValue(FormObject* o, int state) {
  if (state == kIndeterminate) return nullptr;
  return StoredText(o, state == kUnchecked ? FOMP_UNCHECKEDVALUE : FOMP_CHECKEDVALUE);
}

// Sets the caption in the property and in the window. Without a given text, FomClsCaptionText
// finds one. If that text did not come from the caption property but from the column or object
// name, it is stored, so the caption no longer follows that name.
void SetCaption(FormObject* o, LPCSTR given) {
  char text[256];
  BOOL stored = FALSE;
  if (given)
    lstrcpyn(text, given, sizeof text);
  else
    FomClsCaptionText(o, text, sizeof text, &stored);
  // The length includes the terminator: "Name" is stored as 5 bytes. A given text leaves `stored`
  // FALSE and is therefore written too.
  if (!stored) FomSetProp(o, FOMP_CAPTION, text, static_cast<SHORT>(std::strlen(text) + 1));
  if (!o->window) return;
  SetWindowText(o->window, text);
  InvalidateRect(o->window, nullptr, FALSE);
}

// Turns the column value into a check state. A value that is missing or matches neither stored
// text shows as indeterminate in a check box and as unchecked in an option button.
void ShowButtonValue(FormObject* o) {
  if (!o->window) return;
  int state = IsCheckBox(o) ? kIndeterminate : kUnchecked;
  if (LPCSTR value = FomClsValueText(o)) {
    // The 1 tells FOMM_GETCHECKVALUE to use the state passed along instead of the window's current
    // one, which is about to be replaced.
    auto checked = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETCHECKVALUE, 1, kChecked));
    auto unchecked = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETCHECKVALUE, 1, kUnchecked));
    // The comparison ignores case, so "ja" matches a stored "JA". The checked value is tried first
    // and wins if both stored texts are equal.
    if (checked && lstrcmpi(value, checked) == 0)
      state = kChecked;
    else if (IsCheckBox(o) && unchecked && lstrcmpi(value, unchecked) == 0)
      state = kUnchecked;
    FrtApplyRuleColor(o, value);
  }
  SendMessage(o->window, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

// Takes a new display word through p1. With p1 0 it applies the stored word again, or 0 if there
// is none. The property is written even without a window.
void SetButtonDisplay(FormObject* o, LPARAM p1, LPARAM p2) {
  WORD display = 0;
  if (auto* given = reinterpret_cast<const WORD*>(p1))
    std::memcpy(&display, given, sizeof display);
  else
    FomGetProp(o, FOMP_DISPLAY, &display, sizeof display);
  FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
  if (!o->window) return;
  LONG style = GetWindowLong(o->window, GWL_STYLE);
  style = (display & kTextOnLeft) ? (style | BS_LEFTTEXT) : (style & ~BS_LEFTTEXT);
  SetWindowLong(o->window, GWL_STYLE, style);
  // BM_SETSTYLE takes the style in a word, hence LOWORD; p2 is its redraw flag. The repaint below
  // erases the background, because the text may have changed sides.
  SendMessage(o->window, BM_SETSTYLE, LOWORD(style), p2);
  InvalidateRect(o->window, nullptr, TRUE);
  UpdateWindow(o->window);
}

// Asking for the suppression also clears it, so one suppression swallows one hint. The list
// classes use this function too.
void ButtonFocusHint(FormObject* o) {
  if (!FomClsTakeHintSuppression()) FomClsWriteHint(o);
}

// Carries out a user's click in run mode. A read-only object refuses it, except in a
// query-by-example form, where FORMA_QBE is set.
void Click(FormObject* o) {
  FormObject* parent = FomGetParent(o);
  FormDocument* d = parent ? FrtGetObjectDocument(parent) : nullptr;
  if (!o->window || !FormIsRunMode(d) || d->switching) return;
  if ((o->flags & FOMF_READONLY) && !(d->flagsA & FORMA_QBE)) return;
  int state = static_cast<int>(SendMessage(o->window, BM_GETCHECK, 0, 0));
  // Clicking an option button that is already checked changes nothing. Otherwise 0 becomes 1, and
  // a check box goes from 1 or 2 to 0. The state is read before FrtUncheckSameColumn runs, so the
  // toggle rests on what the user saw.
  if (IsCheckBox(o) || state != kChecked) {
    FrtUncheckSameColumn(parent, o);
    SendMessage(o->window, BM_SETCHECK, state == kUnchecked ? kChecked : kUnchecked, 0);
    // Without a column there is nothing to save, so the click changes just the window and the form
    // is not told of a modified field.
    if (BoundToColumn(o)) {
      FrtSetFieldModified(o, TRUE);
      JFEDVALIDATEUSEREDIT(o->window);
    }
  }
  if (GetFocus() == o->window) ButtonFocusHint(o);
}

LRESULT ButtonProc(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_LABEL);
    case FOMM_GETDEFBKCOLOR: return FOM_NOCOLOR;
    case FOMM_SETCAPTION: SetCaption(o, reinterpret_cast<LPCSTR>(p1)); return 1;
    case FOMM_INITDEFAULTS: {
      WORD display = 0;
      FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
      return 1;
    }
    case FOMM_SHOWVALUE: ShowButtonValue(o); return 1;
    case FOMM_GETCHECKVALUE: return reinterpret_cast<LRESULT>(CheckValue(o, CheckState(o, p1, p2)));
    case FOMM_GETCHECKVALUELENGTH: {
      int state = CheckState(o, p1, p2);
      // An unchecked option button reports no length, whereas an unchecked check box reports that
      // of its unchecked value.
      if (state == kUnchecked && !IsCheckBox(o)) return 0;
      LPCSTR text = CheckValue(o, state);
      return text ? static_cast<LRESULT>(std::strlen(text)) : 0;
    }
    case FOMM_GETTYPEMASK: return 0x8C07;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, kButtonFormatFlags);
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, FALSE);
    case FOMM_GETSTYLE: {
      WORD display = 0;
      FomGetProp(o, FOMP_DISPLAY, &display, sizeof display);
      return (display & kTextOnLeft) ? BS_LEFTTEXT : 0;
    }
    case FOMM_GETATTRIBCAPS: return 15;
    case FOMM_SETDISPLAY: SetButtonDisplay(o, p1, p2); return 1;
    // Length and text come from the column value through FomClsValueText, not from the check state
    // shown in the window.
    case FOMM_GETVALUELENGTH: {
      LPCSTR value = FomClsValueText(o);
      return value ? static_cast<LRESULT>(std::strlen(value)) : 0;
    }
    case FOMM_GETVALUETEXT: return CopyCut(FomClsValueText(o), reinterpret_cast<LPSTR>(p1), Low(p2));
    case FOMM_CLEARVALUE:
      // Clearing gives 0 even for a check box, unlike ShowButtonValue, which shows a missing value
      // as indeterminate.
      if (o->window) SendMessage(o->window, BM_SETCHECK, kUnchecked, 0);
      return 1;
    case FOMM_GOTFOCUS: ButtonFocusHint(o); return 0;
    case FOMM_COMMAND:
      // With p2 0 the command comes from a menu. Otherwise p2 holds the notification code in its
      // high word, and 0 there is BN_CLICKED. Both paths still go on to FOMDEFPROC.
      if (p2 == 0)
        DesignCommand(o, Low(p1));
      else if (High(p2) == 0)
        Click(o);
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_CHILDNOTIFY:
      // p2 is the new window, and the caption goes straight to it. `stored` is ignored here:
      // unlike SetCaption, this shows a derived caption without writing it to the property.
      if (Low(p1) == kCreatedNotify && p2) {
        char text[256];
        BOOL stored;
        FomClsCaptionText(o, text, sizeof text, &stored);
        if (text[0]) SetWindowText(reinterpret_cast<HWND>(p2), text);
      }
      return 1;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

// ---- List boxes and combo boxes ----

// The control messages of the two kinds.
struct ListMessages {
  // The tables below fill these fields by position, so a change of order here must be repeated in
  // both.
  UINT reset, add, find, setSelection, getSelection, getText, getTextLength, count;
  WORD sortedStyle;
  bool combo;
};
constexpr ListMessages kList{LB_RESETCONTENT, LB_ADDSTRING, LB_FINDSTRINGEXACT, LB_SETCURSEL, LB_GETCURSEL,
                             LB_GETTEXT,      LB_GETTEXTLEN, LB_GETCOUNT,       0x0002,       false};
constexpr ListMessages kCombo{CB_RESETCONTENT, CB_ADDSTRING,   CB_FINDSTRINGEXACT, CB_SETCURSEL, CB_GETCURSEL,
                              CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETCOUNT,        0x0100,       true};

// Brings the control in line with the column value, then has the dependent objects recalculated.
// The selection comes first because the value messages of this class read the selected item.
void ShowListValue(FormObject* o, const ListMessages& m) {
  if (!o->window) return;
  LPCSTR value = FomClsValueText(o);
  LRESULT index = -1;
  if (FomHasProp(o, FOMP_PICKLIST)) {
    // A start index of -1 searches the whole list from the top. A value that is not in the list
    // ends as -1, which selects nothing.
    if (value) index = SendMessage(o->window, m.find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value));
    if (index < 0) index = -1;
  } else {
    // Without a value list the old content must go first, or the items would pile up with each
    // value shown. The value "Bonn" leaves one item, selected at index 0; no value leaves an empty
    // list and index -1.
    SendMessage(o->window, m.reset, 0, 0);
    if (value) {
      SendMessage(o->window, m.add, 0, reinterpret_cast<LPARAM>(value));
      index = 0;
    }
  }
  if (value) FrtApplyRuleColor(o, value);
  // For a combo box, CB_SETCURSEL with -1 also clears the edit field, so no earlier text remains
  // when the new index is -1 as well.
  if (m.combo) SendMessage(o->window, m.setSelection, static_cast<WPARAM>(-1), 0);
  SendMessage(o->window, m.setSelection, static_cast<WPARAM>(index), 0);
  FormRecalcDependents(FrtFindFormObject(o), 1, o);
}

// The selected item's text, empty without a selection.
std::vector<char> SelectedText(FormObject* o, const ListMessages& m) {
  // An empty vector means that there is no text to be had. A selected item with an empty text
  // gives one zero byte instead, so callers test empty() before using data().
  if (!o->window) return {};
  LRESULT selected = SendMessage(o->window, m.getSelection, 0, 0);
  if (selected < 0) return {};
  LRESULT length = SendMessage(o->window, m.getTextLength, static_cast<WPARAM>(selected), 0);
  if (length < 0) return {};
  std::vector<char> text(static_cast<size_t>(length) + 1, 0);
  LRESULT got = SendMessage(o->window, m.getText, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
  if (got < 0 || got > length) return {};
  // The reported length may exceed the text really copied, so the buffer shrinks to the latter.
  // With length 6 and 5 characters copied, 6 bytes remain, the last one 0.
  text.resize(static_cast<size_t>(got) + 1);
  text.back() = 0;
  return text;
}

void SelectionChanged(FormObject* o) {
  FormObject* parent = FomGetParent(o);
  FormDocument* d = FrtGetObjectDocument(o);
  // The object's parent must itself have a parent and the object a column; otherwise a new
  // selection does not mark the field as modified.
  if (!FormIsRunMode(d) || !parent || !FomGetParent(parent) || !BoundToColumn(o)) return;
  FrtSetFieldModified(o, TRUE);
  JFEDVALIDATEUSEREDIT(o->window);
}

LRESULT ListProc(FormObject* o, UINT message, LPARAM p1, LPARAM p2, const ListMessages& m) {
  switch (message) {
    case FOMM_RUNINIT: {
      // Filling needs both halves of p1 nonzero and an existing window. A list box must also have
      // a window two levels up; a combo box is filled without that test.
      if (!Low(p1) || !High(p1) || !o->window) return 1;
      HWND parent = GetParent(o->window);
      if (!m.combo && (!parent || !GetParent(parent))) return 1;
      FetFillListFromProp(o->window, FrtGetObjectDocument(o), o, FOMP_PICKLIST, m.combo ? 1 : 0);
      return 1;
    }
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_OBJECT);
    case FOMM_GETDEFBKCOLOR: return FomClsDefaultStrokeColor();
    case FOMM_SHOWVALUE: ShowListValue(o, m); return 1;
    case FOMM_PREPAREMODE: FomClsSendColumnFormat(o, p1); return 1;
    case FOMM_GETTYPEMASK: return 0x900F;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, kListFormatFlags);
    // TRUE drops the stored value list once the new format no longer has the pick list flag. The
    // buttons pass FALSE.
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, TRUE);
    case FOMM_GETSTYLE: {
      WORD display = 0;
      FomGetProp(o, FOMP_DISPLAY, &display, sizeof display);
      return (display & kSorted) ? m.sortedStyle : 0;
    }
    case FOMM_GETATTRIBCAPS: return 0x1000F;
    // The format text follows the two-byte display word, hence offset 2.
    case FOMM_GETDISPLAYFORMAT: return reinterpret_cast<LRESULT>(FomClsDisplayFormat(o, 2));
    case FOMM_GETROWCOUNT: return o->window ? SendMessage(o->window, m.count, 0, 0) : 1;
    case FOMM_SETROW:
      if (o->window) SendMessage(o->window, m.setSelection, static_cast<WPARAM>(p1), 0);
      return p1;
    case FOMM_GETVALUELENGTH: {
      // Unlike the buttons, a list answers with the text of its selected item, not with the column
      // value.
      std::vector<char> text = SelectedText(o, m);
      return text.empty() ? 0 : static_cast<LRESULT>(std::strlen(text.data()));
    }
    case FOMM_GETVALUETEXT: {
      std::vector<char> text = SelectedText(o, m);
      return text.empty() ? 0 : CopyCut(text.data(), reinterpret_cast<LPSTR>(p1), Low(p2));
    }
    case FOMM_GOTFOCUS: ButtonFocusHint(o); return 0;
    case FOMM_CONTEXTMENU:
      // A combo box leaves the context menu to FOMDEFPROC; a list box opens the frame's menu
      // itself.
      if (m.combo) break;
      FomClsTrackFrameMenu(o, p1);
      return 1;
    case FOMM_COMMAND:
      if (p2 == 0)
        DesignCommand(o, Low(p1));
      else if (High(p2) == kSelectionChanged)
        SelectionChanged(o);
      return FOMDEFPROC(o, message, p1, p2);
  }
  return FOMDEFPROC(o, message, p1, p2);
}

}  // namespace

// Option button and check box enter the same procedure, which tells them apart by the object's
// type. A null object is answered with 0.
extern "C" LRESULT CALLBACK FormRadioButton(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  return o ? ButtonProc(o, message, p1, p2) : 0;
}

extern "C" LRESULT CALLBACK FormCheckBox(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  return o ? ButtonProc(o, message, p1, p2) : 0;
}

// List box and combo box differ in the message table passed along; ListProc tests its `combo`
// field where their behaviour differs.
extern "C" LRESULT CALLBACK FormListBox(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  return o ? ListProc(o, message, p1, p2, kList) : 0;
}

extern "C" LRESULT CALLBACK FormComboBox(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  return o ? ListProc(o, message, p1, p2, kCombo) : 0;
}
