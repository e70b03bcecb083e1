// The attribute dialogs of the designer that are neither display nor property settings:
// "FORMAT", the form's lists of output format pictures (FOMP_FORMATLIST) and input masks
// (FOMP_MASKLIST) the display and validation dialogs offer; "VerifyData", a field's
// validation block (its rule, its three colour rules, required, unique, must exist and
// input mask); "ObjectInfo", every object of the form with the hidden flag to set or
// clear. Also what the three kinds of dialogs share (attribute_dialogs.h).
//
// "VerifyData" works on a copy of the field's block: the colour rule shown is copied back
// before another is shown, and only OK stores the copy. Limits are checked against the
// field's data type in the format the user sees, which is also how the run time reads
// them. The value sets behind the rules are written by "DataSet" at once.
//
// "ObjectInfo" keeps two bit arrays over its list entries: the hidden state each object
// had when the dialog opened and the state the user set; OK changes the objects whose two
// bits differ. The dialogs are modal: one state of each serves.
#include "form/designer/attribute_dialogs.h"

#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/designer/display_page.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "form/runtime/sqle_statement.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

extern "C" {
// Runs the dialogs that edit a form's picture lists, a field's validation block and the hidden
// flags of a form's objects. A launcher packs the document's word and up to two further values
// into one LPARAM, and the dialog's WM_INITDIALOG unpacks them into a file-level state. WM_COMMAND
// then works on that state until OK writes it to the form through FomSetProp or FomSetFlags and
// marks the form changed. The state is reset before the dialog ends, so anything needed from it
// has to be read first. Control ids are computed by adding an index to a first id, which ties the
// code to the numbering of the templates.
BOOL CALLBACK DLGFORMAT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGFORMINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGVERIFYDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

ORVEK_EXPORTS(ORVEK_EXPORT(DLGFORMAT) ORVEK_EXPORT(DLGFORMINFO) ORVEK_EXPORT(DLGVERIFYDATA))

// ---- Shared by the attribute, column and list dialogs ----

FormDocument* FetDialogDocument(WORD word) {
  // Word 0 gives null without touching the heap, and a handle LocalLock refuses gives null as
  // well. The initialisation code therefore tests the document before using it.
  auto* d = word ? static_cast<FormDocument*>(LocalLock(WordToHandle<HLOCAL>(word))) : nullptr;
  if (d) LocalUnlock(WordToHandle<HLOCAL>(word));
  return d;
}

WORD FetDocumentWord(const FormDocument* document) {
  // A document without a window answers 0, which FetDialogDocument turns back into null at the
  // other end.
  return document && document->documentWindow ? GetWindowWord(document->documentWindow, FORMDOC_WINDOWWORD) : 0;
}

int FetRunDesignDialog(HWND owner, LPCSTR name, DLGPROC procedure, LPARAM parameter) {
  // The dialogs here end with 1 when something was stored and with 0 otherwise, and -1 means the
  // dialog could not be made. A caller that wants to know about a change tests for greater than 0,
  // as the formats button of "VerifyData" does.
  int result = static_cast<int>(DialogBoxParam(FormModuleInstance(), name, owner, procedure, parameter));
  if (result == -1) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
  if (owner) UpdateWindow(owner);
  return result;
}

void FetSetUpDesignDialog(HWND dialog) {
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
  DGTLCENTERDIALOG(dialog);
}


void FetMarkFormChanged(FormDocument* document) {
  if (document) document->flagsA |= FORMA_MODIFIED;
}

void FetObjectName(const FormObject* object, LPSTR name, int size) {
  if (!name || size <= 0) return;
  // The result is emptied first, so an object that is null or has no name still leaves a valid
  // string behind. A name longer than the caller's buffer is cut to size - 1 characters by
  // lstrcpyn.
  name[0] = 0;
  char buffer[FOM_NAMESIZE] = "";
  if (object && FomGetProp(object, FOMP_NAME, buffer, sizeof buffer) > 0) {
    buffer[sizeof buffer - 1] = 0;
    lstrcpyn(name, buffer, size);
  }
}

namespace {

constexpr int kEdit = 10, kList = 70;
constexpr DWORD kFormatHelp = 26698, kObjectInfoHelp = 26699, kVerifyHelp = 26702;
// The first limit is what the user can type into the edit, the second is the length handed to the
// shared list editor as maxText.
constexpr int kFormatTextLimit = 40, kFormatTextTaken = 64;

// ---- "FORMAT" ----

struct FormatState {
  FormDocument* document = nullptr;
  // FOMP_FORMATLIST or FOMP_MASKLIST. It selects both the property that is read and written and
  // whether new texts are checked at all.
  WORD property = 0;
} g_format;

// A format picture is one the tool library takes as a number picture or else as a date
// or time picture; input masks are taken whatever they say.
BOOL CheckFormatPicture(HWND dialog, LPCSTR text) {
  // The same check serves both lists, so the mask list has to be let through here before any
  // picture test.
  if (g_format.property != FOMP_FORMATLIST) return TRUE;
  ValueConvDesc desc{};
  desc.wKind = TCK_NUMBER;
  desc.lpszPicture = text;
  // One success is enough: the date test runs only when the text is no number picture, and the
  // warning appears only when both refuse it.
  if (ToolsCheckNumberPicture(&desc) || ToolsCheckDatePicture(text)) return TRUE;
  FormMessage(dialog, IDS_FET_BADPICTURE, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION);
  HWND edit = GetDlgItem(dialog, kEdit);
  // The range 0 to -1, packed into lParam, selects the whole text, so the user can type over the
  // refused picture at once.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SetFocus(edit);
  return FALSE;
}

// FALSE declares that this dialog has no arrow buttons 103 and 104, so the order of the list
// cannot be changed with them.
const FetTextListEditor kFormatEditor{kFormatTextTaken, FALSE, CheckFormatPicture};

// Turns the list box into one string-list block and stores it as the form's property. FALSE means
// nothing was stored, whether the block, the form or the property failed, and DLGFORMAT then keeps
// the dialog and its state.
BOOL FormatOk(HWND dialog) {
  FormObject* form = g_format.document ? g_format.document->form : nullptr;
  DWORD size = 0;
  HGLOBAL block = FormStrListFromControl(GetDlgItem(dialog, kList), 0, &size, FALSE);
  if (!block) return FALSE;  // the dialog stays open
  BOOL stored = FALSE;
  if (auto* list = static_cast<LPCSTR>(GlobalLock(block))) {
    stored = form && FomSetProp(form, g_format.property, list, static_cast<SHORT>(FormStrListSize(list)));
    GlobalUnlock(block);
  }
  // The block belongs to this function once it is had, so it is freed on success and failure
  // alike, after the lock is released.
  GlobalFree(block);
  if (!stored) return FALSE;
  FetMarkFormChanged(g_format.document);
  return TRUE;
}

// ---- "ObjectInfo" ----

constexpr int kHideBox = 130;
constexpr WORD kAllObjects = FRT_LIST_CHILDREN | FRT_LIST_GRANDCHILDREN | 0x0004 | FRT_LIST_DATA | FRT_LIST_NONDATA |
                             FRT_LIST_CLEAR | FRT_LIST_CLASSNAME | FRT_LIST_TYPENAME;

struct ObjectInfoState {
  FormDocument* document = nullptr;
  // One block holds both arrays, BitBytes(count) bytes each, the user's starting right behind the
  // opening one. With 10 entries the opening bits are bytes 0 and 1 and the user's bits bytes 2
  // and 3.
  HGLOBAL bits = nullptr;  // the opening bits, then the bits the user set
  DWORD count = 0;
} g_info;

// Rounds up to whole bytes: 0 entries need 0 bytes, 8 need 1 and 9 need 2.
DWORD BitBytes(DWORD count) { return (count + 7) / 8; }

// The object of list entry i: its name is the entry up to the first tab.
FormObject* EntryObject(HWND dialog, int i) {
  // The list holds text and no object pointers, so the object is looked up by name on every call.
  // An entry reading name, tab, further columns is cut at the first tab before the search. The
  // result is null for an index outside the list, without a document, or when no object has that
  // name.
  HWND list = GetDlgItem(dialog, kList);
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (length == LB_ERR || !g_info.document) return nullptr;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  FrtReplaceChar(text.data(), '\t', '\0');
  return FomFindChildByName(g_info.document->form, text.c_str());
}

// Bit i of the opening array (current: of the user's).
BOOL InfoBit(DWORD i, bool current) {
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  // Without a block or beyond the last entry both arrays read as 0. ApplyInfoBits then sees two
  // equal bits and leaves the object alone.
  if (!bits || i >= g_info.count) {
    // A successful GlobalLock needs its GlobalUnlock on this early way out too, or the lock count
    // of the block would never return to 0.
    if (bits) GlobalUnlock(g_info.bits);
    return FALSE;
  }
  BOOL set = FrtBitTest(bits + (current ? BitBytes(g_info.count) : 0), i);
  GlobalUnlock(g_info.bits);
  return set;
}

// Needs the list box already filled, because the entry count and the bit numbers both come from
// it. Bit i stands for list entry i until the dialog ends, so entries must not be added, removed
// or reordered after this call.
void BuildInfoBits(HWND dialog) {
  int n = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
  g_info.count = n > 0 ? static_cast<DWORD>(n) : 0;
  // A block that cannot be had leaves the dialog usable: the box shows 0, OK changes nothing.
  g_info.bits = g_info.count ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * BitBytes(g_info.count) + 2) : nullptr;
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  if (!bits) return;
  for (int i = n - 1; i >= 0; --i) {
    FormObject* o = EntryObject(dialog, i);
    if (!o || !FomTestFlags(o, FOMF_HIDDEN)) continue;
    FrtBitSet(bits, static_cast<DWORD>(i));
    // The user's array starts as a copy of the opening one, so no object counts as changed before
    // the first click.
    FrtBitSet(bits + BitBytes(g_info.count), static_cast<DWORD>(i));
  }
  GlobalUnlock(g_info.bits);
}

void ShowInfoSelection(HWND dialog) {
  LRESULT i = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
  // With no selection LB_GETCURSEL answers LB_ERR, and the box is cleared without a bit being
  // looked up.
  CheckDlgButton(dialog, kHideBox, i != LB_ERR && InfoBit(static_cast<DWORD>(i), true) ? 1 : 0);
}

// Flips the stored bit and then sets the box from it, without reading the box. The bit decides
// what is shown, so box and array agree whatever the click itself did to the box.
void ToggleInfoBit(HWND dialog) {
  LRESULT i = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  if (bits && i != LB_ERR && static_cast<DWORD>(i) < g_info.count)
    FrtBitToggle(bits + BitBytes(g_info.count), static_cast<DWORD>(i));
  if (bits) GlobalUnlock(g_info.bits);
  ShowInfoSelection(dialog);
  // OK stays enabled after the first click even if a second one restores the old state. In that
  // case ApplyInfoBits finds no difference and the form is not marked changed.
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

void EndInfo(HWND dialog, int result) {
  // The block has to be freed before the state is reset, since g_info holds its only handle.
  // Resetting also leaves a null handle for the next opening to find.
  if (g_info.bits) GlobalFree(g_info.bits);
  g_info = ObjectInfoState{};
  EndDialog(dialog, result);
}

// Must run while the list box and the bits still exist, so before EndInfo.
void ApplyInfoBits(HWND dialog) {
  bool changed = false;
  for (DWORD i = 0; i < g_info.count; ++i) {
    BOOL now = InfoBit(i, true);
    // An object hidden at the opening and cleared by the user has opening bit 1 and user bit 0, so
    // FomSetFlags gets 0 and takes the flag away. Equal bits mean the object is not touched.
    if (now == InfoBit(i, false)) continue;
    // An entry whose name no longer finds an object is passed over and does not count as a change.
    if (FormObject* o = EntryObject(dialog, static_cast<int>(i))) {
      FomSetFlags(o, FOMF_HIDDEN, now);
      changed = true;
    }
  }
  if (changed) FetMarkFormChanged(g_info.document);
}


// ---- "VerifyData" ----

constexpr int kRequired = 130, kUnique = 131, kMustExist = 132, kUseMask = 133;
constexpr int kMasks = 180, kColors = 181;
constexpr int kRuleSetButton = 100, kColorSetButton = 101, kFormatsButton = 102;
// Radio button 30 + n shows colour rule n, which is kept in rules[1 + n], because rules[0] is the
// value rule. Button 31 thus edits rules[2].
constexpr int kFirstColorRule = 30, kLastColorRule = 32;
// A field of this data type gets no unique, must exist, input mask or value set; InitVerify
// disables the controls and ShowRule keeps the set buttons off.
constexpr BYTE kLongText = 6;
// One less than the 40 bytes LimitsValid reads a limit into, which leaves room for the closing
// NUL.
constexpr int kLimitLimit = 39;
constexpr WORD kColumnUnique = 0x0002, kColumnNotNull = 0x0010;

// The controls of a rule: four limit edits and the check boxes of below, above, range
// and value set.
struct RuleControls {
  int firstEdit, firstBox, setButton;
};
// Edits and boxes are addressed as first id plus 0 to 3. The value rule has edits 10 to 13 and
// boxes 134 to 137, the colour rule edits 14 to 17 and boxes 138 to 141, and both runs must stay
// without gaps.
constexpr RuleControls kValueRule{10, 134, kRuleSetButton}, kColorRule{14, 138, kColorSetButton};
// The order must match the boxes: index 1 is box 135 or 139 and sets RULE_ABOVE. ShowRule and
// StoreRule both go by this table.
constexpr WORD kRuleBits[4] = {RULE_BELOW, RULE_ABOVE, RULE_RANGE, RULE_VALUESET};

struct VerifyState {
  FormDocument* document = nullptr;
  FormObject* object = nullptr;
  WORD ruleSet = 0, firstColorSet = 0;  // the value-set properties of rule 0 and colour rule 1
  ValidationRules rules{};
  // Data type 0 means no type is known, and LimitsValid then accepts whatever was typed.
  BYTE dataType = 0, columnLength = 0;
  // True while InitVerify fills the controls. Setting an edit's text raises EN_CHANGE just as
  // typing does, and without this flag a stored limit whose test is switched off would have its
  // box checked on opening.
  bool opening = false;
} g_verify;

int ShownColorRule() {
  WORD shown = g_verify.rules.shownColorRule;
  // The number comes out of the stored block, so a value above 2 is read as 0. This keeps 1 +
  // shown within rules[1] to rules[3] for every caller.
  return shown <= kLastColorRule - kFirstColorRule ? shown : 0;
}

void ShowRule(HWND dialog, const RuleRecord& rule, const RuleControls& c) {
  const char* limits[4] = {rule.below, rule.above, rule.low, rule.high};
  for (int i = 0; i < 4; ++i) {
    SendDlgItemMessage(dialog, c.firstEdit + i, EM_LIMITTEXT, kLimitLimit, 0);
    // A limit may fill its array without a closing NUL, so its length is bounded by strnlen. The
    // size of one limit array is used for all four.
    SetDlgItemText(dialog, c.firstEdit + i, std::string(limits[i], strnlen(limits[i], sizeof rule.below)).c_str());
    CheckDlgButton(dialog, c.firstBox + i, (rule.flags & kRuleBits[i]) ? 1 : 0);
  }
  bool setAllowed = g_verify.dataType != kLongText;
  // The button that opens the value set follows its box: it can be pressed only while the rule has
  // RULE_VALUESET and the field's type permits a set.
  EnableWindow(GetDlgItem(dialog, c.setButton), setAllowed && (rule.flags & RULE_VALUESET) ? TRUE : FALSE);
}

void ShowColorRule(HWND dialog) {
  int shown = ShownColorRule();
  CheckRadioButton(dialog, kFirstColorRule, kLastColorRule, kFirstColorRule + shown);
  const RuleRecord& rule = g_verify.rules.rules[1 + shown];
  ShowRule(dialog, rule, kColorRule);
  HWND colors = GetDlgItem(dialog, kColors);
  // The list is rebuilt each time another rule is shown, so it has to be emptied first or the
  // colours would pile up.
  SendMessage(colors, CB_RESETCONTENT, 0, 0);
  FetFillColorList(colors, rule.color, FETLIST_SELECT);
}

// The limits typed must be values of the field's type in the format it shows (the run
// time reads them so); the first that is not is reported and selected.
bool LimitsValid(HWND dialog, const RuleControls& c) {
  // Without an object or a type there is nothing to check a limit against, so it passes.
  if (!g_verify.object || !g_verify.dataType) return true;
  auto format = reinterpret_cast<LPCSTR>(FomSendMessage(g_verify.object, FOMM_GETDISPLAYFORMAT, 0, 0));
  for (int i = 0; i < 4; ++i) {
    char text[kLimitLimit + 1] = "";
    GetDlgItemText(dialog, c.firstEdit + i, text, sizeof text);
    // An empty limit is not an error and is skipped.
    if (text[0] &&
        !FrtValidateDialogEntry(dialog, c.firstEdit + i, text, format, g_verify.dataType, g_verify.columnLength))
      return false;
  }
  return true;
}

void StoreRule(HWND dialog, RuleRecord* rule, const RuleControls& c) {
  char* limits[4] = {rule->below, rule->above, rule->low, rule->high};
  // The flags are rebuilt from the four boxes alone. The rule's colour is not touched here;
  // StoreColorRule sets it afterwards.
  rule->flags = 0;
  for (int i = 0; i < 4; ++i) {
    // The whole array is zeroed before the text goes in, so nothing of a longer earlier limit
    // stays behind the new one in the stored block.
    std::memset(limits[i], 0, sizeof rule->below);
    GetDlgItemText(dialog, c.firstEdit + i, limits[i], sizeof rule->below);
    if (IsDlgButtonChecked(dialog, c.firstBox + i)) rule->flags |= kRuleBits[i];
  }
}

void StoreColorRule(HWND dialog) {
  // The controls are written into the rule that shownColorRule still names. Changing that number
  // first would put one rule's limits into another.
  RuleRecord& rule = g_verify.rules.rules[1 + ShownColorRule()];
  StoreRule(dialog, &rule, kColorRule);
  // Without a selection (a colour outside the list) the rule keeps its colour.
  HWND colors = GetDlgItem(dialog, kColors);
  LRESULT i = SendMessage(colors, CB_GETCURSEL, 0, 0);
  if (i != CB_ERR) rule.color = static_cast<DWORD>(SendMessage(colors, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

void FillMasks(HWND dialog, const std::string& selected) {
  HWND masks = GetDlgItem(dialog, kMasks);
  SendMessage(masks, CB_RESETCONTENT, 0, 0);
  char unformatted[64] = "";
  FormLoadString(IDS_FORM_NOINPUTMASK, unformatted, sizeof unformatted);
  // Entry 0 stands for no mask. VerifyOk relies on this place and takes a mask only from an index
  // above 0.
  SendMessage(masks, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unformatted));
  void* list = nullptr;
  WORD length = 0;
  FormObject* form = g_verify.document ? g_verify.document->form : nullptr;
  if (form && FomGetPropPtr(form, FOMP_MASKLIST, &list, &length) && length) {
    std::string copy(static_cast<const char*>(list), length);
    // The two added NULs end the last text and the list, whatever the last bytes of the property
    // are.
    copy.append(2, '\0');
    FormStrListFillControl(masks, copy.data(), FALSE, TRUE);
  }
  LRESULT at = selected.empty() ? CB_ERR
                                : SendMessage(masks, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(selected.c_str()));
  // No mask, a mask that is no longer listed and a match on entry 0 itself all end at entry 0.
  SendMessage(masks, CB_SETCURSEL, at == CB_ERR || at == 0 ? 0 : static_cast<WPARAM>(at), 0);
}

// The catalogue flags of the field's column: from its container's statement when it has
// one, else from the form's catalogue (design mode runs no statements).
WORD ColumnFlags(FormObject* o) {
  FormObject* parent = o ? FomGetParent(o) : nullptr;
  if (auto* statement = parent ? static_cast<SqleStatement*>(parent->statement) : nullptr) {
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(statement, SQLEM_GETCOLUMNS, 0, 0));
    char ref[FOM_COLUMNREFSIZE] = "";
    if (columns && FomGetColumnRef(o, ref))
      if (auto* column = static_cast<LPTBLCOLUMN>(FormFindTableColumn(columns, ref, nullptr))) return column->flags;
  }
  char binding[FOM_COLUMNREFSIZE] = "";
  // One byte less than the buffer is asked for, so the closing NUL written at binding[n] always
  // has a place.
  int n = o ? FomGetProp(o, FOMP_BINDING, binding, sizeof binding - 1) : 0;
  if (n <= 0 || !g_verify.document) return 0;
  binding[n] = 0;
  // The column's name follows the table's NUL. For "PARTS", NUL, "NO", NUL, NUL the length is 10
  // and the column starts at offset 6; a binding that ends with the table's name puts the pointer
  // at or past the end and yields 0.
  const char* column = binding + std::strlen(binding) + 1;
  if (column >= binding + n) return 0;
  return static_cast<WORD>(SqleGetColumnInfo(g_verify.document->catalog, binding, column, SQLE_COLINFO_FLAGS));
}

void InitVerify(HWND dialog, LPARAM lParam) {
  g_verify = VerifyState{};
  g_verify.opening = true;
  g_verify.document = FetDialogDocument(LOWORD(lParam));
  // The high word carries two property numbers of one byte each, packed by MAKEWORD in
  // FetShowVerifyDialog: the value rule's set in the low byte, the first colour rule's in the high
  // byte.
  g_verify.ruleSet = LOBYTE(HIWORD(lParam));
  g_verify.firstColorSet = HIBYTE(HIWORD(lParam));
  FormObject* o = g_verify.document ? g_verify.document->currentObject : nullptr;
  g_verify.object = o;
  // The block is accepted only in its exact size. With any other answer the dialog starts from an
  // empty block, not from one filled in part.
  if (!o || FomGetProp(o, FOMP_VALIDATION, &g_verify.rules, sizeof g_verify.rules) != sizeof g_verify.rules)
    g_verify.rules = ValidationRules{};
  if (o) {
    FomGetProp(o, FOMP_DATATYPE, &g_verify.dataType, 1);
    g_verify.columnLength = static_cast<BYTE>(FomSendMessage(o, FOMM_GETCOLUMNLENGTH, 0, 0));
  }
  const ValidationRules& r = g_verify.rules;
  CheckDlgButton(dialog, kRequired, (r.flags & VRF_REQUIRED) ? 1 : 0);
  // For this type the boxes are not loaded from the block and the mask list stays empty, so OK
  // finds no mask selected and stores an empty one.
  if (g_verify.dataType == kLongText) {
    for (int id : {kUnique, kMustExist, kUseMask, kMasks, kValueRule.firstBox + 3, kRuleSetButton,
                   kColorRule.firstBox + 3, kColorSetButton})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  } else {
    CheckDlgButton(dialog, kUnique, (r.flags & VRF_UNIQUE) ? 1 : 0);
    CheckDlgButton(dialog, kMustExist, (r.flags & VRF_MUSTEXIST) ? 1 : 0);
    CheckDlgButton(dialog, kUseMask, (r.flags & VRF_INPUTMASK) ? 1 : 0);
    FillMasks(dialog, std::string(r.inputMask, strnlen(r.inputMask, sizeof r.inputMask)));
  }
  ShowRule(dialog, r.rules[0], kValueRule);
  ShowColorRule(dialog);
  FrtSetDialogCaption(dialog, g_verify.document ? g_verify.document->form : nullptr, o);
  // What the catalogue says about the column is applied after the stored flags and overrides them.
  // The box is checked and locked, and since VerifyOk reads locked boxes too, the flag is stored
  // with the field even if the block lacked it.
  WORD flags = ColumnFlags(o);
  if (flags & kColumnUnique) {
    CheckDlgButton(dialog, kUnique, 1);
    EnableWindow(GetDlgItem(dialog, kUnique), FALSE);
  }
  if (flags & kColumnNotNull) {
    CheckDlgButton(dialog, kRequired, 1);
    EnableWindow(GetDlgItem(dialog, kRequired), FALSE);
  }
  FetSetUpDesignDialog(dialog);
  g_verify.opening = false;
}

// A limit typed checks its test: edit 10, 11, 12 (and 13 for the range's end) the boxes
// 134, 135, 136; 14 to 17 the boxes 138 to 140 alike.
void LimitTyped(HWND dialog, int edit) {
  const RuleControls& c = edit >= kColorRule.firstEdit ? kColorRule : kValueRule;
  int k = edit - c.firstEdit;
  // The range has two edits but one box, so the fourth edit shares the third one's: edit 13 gives
  // k = 3 and box 136. Emptying an edit does not clear its box.
  int box = c.firstBox + (k == 3 ? 2 : k);
  if (GetWindowTextLength(GetDlgItem(dialog, edit)) > 0 && !IsDlgButtonChecked(dialog, box))
    CheckDlgButton(dialog, box, 1);
}

void ChooseColorRule(HWND dialog, int button) {
  int wanted = button - kFirstColorRule;
  if (wanted == ShownColorRule()) return;
  if (!LimitsValid(dialog, kColorRule)) {  // the shown rule stays until its limits are right
    CheckRadioButton(dialog, kFirstColorRule, kLastColorRule, kFirstColorRule + ShownColorRule());
    return;
  }
  // The order matters: store under the old number, change the number, then show. Going from button
  // 30 to 32 saves the controls to rules[1] and loads rules[3].
  StoreColorRule(dialog);
  g_verify.rules.shownColorRule = static_cast<WORD>(wanted);
  ShowColorRule(dialog);
}

void VerifyOk(HWND dialog) {
  // Both visible rules are checked before anything is stored. The colour rules not on show need no
  // check here, as ChooseColorRule lets the user leave a rule only with valid limits.
  if (!LimitsValid(dialog, kValueRule) || !LimitsValid(dialog, kColorRule)) return;
  ValidationRules& r = g_verify.rules;
  StoreRule(dialog, &r.rules[0], kValueRule);
  StoreColorRule(dialog);
  BYTE flags = 0;
  if (IsDlgButtonChecked(dialog, kRequired)) flags |= VRF_REQUIRED;
  if (IsDlgButtonChecked(dialog, kUnique)) flags |= VRF_UNIQUE;
  if (IsDlgButtonChecked(dialog, kMustExist)) flags |= VRF_MUSTEXIST;
  if (IsDlgButtonChecked(dialog, kUseMask)) flags |= VRF_INPUTMASK;
  r.flags = flags;
  r.reserved = 0;
  std::memset(r.inputMask, 0, sizeof r.inputMask);
  HWND masks = GetDlgItem(dialog, kMasks);
  LRESULT mask = SendMessage(masks, CB_GETCURSEL, 0, 0);
  // Index 0 is the entry for no mask. A mask of 64 characters or more would not fit the buffer
  // with its NUL and leaves the stored mask empty.
  if (mask != CB_ERR && mask > 0 && SendMessage(masks, CB_GETLBTEXTLEN, static_cast<WPARAM>(mask), 0) < 64) {
    char text[64] = "";
    SendMessage(masks, CB_GETLBTEXT, static_cast<WPARAM>(mask), reinterpret_cast<LPARAM>(text));
    lstrcpyn(r.inputMask, text, sizeof r.inputMask);
  }
  // When the property cannot be stored the dialog stays open with its state intact, so the user
  // can try again or cancel.
  if (!g_verify.object || !FomSetProp(g_verify.object, FOMP_VALIDATION, &r, sizeof r)) return;
  FetMarkFormChanged(g_verify.document);
  // r refers into g_verify, so the reset has to come after its last use.
  g_verify = VerifyState{};
  EndDialog(dialog, 1);
}

BOOL VerifyCommand(HWND dialog, WPARAM id, WORD code) {
  if (id >= static_cast<WPARAM>(kValueRule.firstEdit) && id < static_cast<WPARAM>(kColorRule.firstEdit + 4)) {
    if (code == EN_CHANGE && !g_verify.opening) LimitTyped(dialog, static_cast<int>(id));
    return TRUE;
  }
  switch (id) {
    case kUnique:
    case kMustExist:
      // Unique and must exist exclude each other: checking one clears the other, while clearing
      // one leaves the other as it is.
      if (code == BN_CLICKED && IsDlgButtonChecked(dialog, static_cast<int>(id)))
        CheckDlgButton(dialog, id == kUnique ? kMustExist : kUnique, 0);
      return TRUE;
    case 137:
    case 141: {
      bool rule0 = id == 137;
      BOOL on = IsDlgButtonChecked(dialog, static_cast<int>(id)) && g_verify.dataType != kLongText;
      EnableWindow(GetDlgItem(dialog, rule0 ? kRuleSetButton : kColorSetButton), on);
      return TRUE;
    }
    case kFirstColorRule:
    case kFirstColorRule + 1:
    case kLastColorRule:
      if (code == BN_CLICKED) ChooseColorRule(dialog, static_cast<int>(id));
      return TRUE;
    case kRuleSetButton:
      FetShowDataSetDialog(dialog, g_verify.document, g_verify.ruleSet);
      return TRUE;
    case kColorSetButton:
      // The value sets of the three colour rules are consecutive properties, so the third rule,
      // shown as 2, uses firstColorSet + 2.
      FetShowDataSetDialog(dialog, g_verify.document, static_cast<WORD>(g_verify.firstColorSet + ShownColorRule()));
      return TRUE;
    case kFormatsButton:
      if (FetShowFormatDialog(dialog, g_verify.document, FOMP_MASKLIST) > 0) {
        // The selected mask is remembered as text because FillMasks empties the combo, and the
        // edited list may have moved or lost it. A lost mask falls back to entry 0.
        char selected[64] = "";
        LRESULT at = SendDlgItemMessage(dialog, kMasks, CB_GETCURSEL, 0, 0);
        if (at != CB_ERR && SendDlgItemMessage(dialog, kMasks, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < 64)
          SendDlgItemMessage(dialog, kMasks, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(selected));
        FillMasks(dialog, at > 0 ? selected : "");
      }
      return TRUE;
    case IDOK: VerifyOk(dialog); return TRUE;
    case IDCANCEL:
      g_verify = VerifyState{};
      EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// ---- Launchers ----

int FetShowFormatDialog(HWND owner, FormDocument* document, WORD property) {
  // The low word carries the document and the high word the property, the halves DLGFORMAT takes
  // apart in WM_INITDIALOG.
  return FetRunDesignDialog(owner, "FORMAT", DLGFORMAT, MAKELONG(FetDocumentWord(document), property));
}

int FetShowVerifyDialog(HWND owner, FormDocument* document, WORD first, WORD second) {
  return FetRunDesignDialog(owner, "VerifyData", DLGVERIFYDATA,
                            MAKELONG(FetDocumentWord(document), MAKEWORD(first, second)));
}

int FetShowObjectInfoDialog(HWND owner, FormDocument* document) {
  return FetRunDesignDialog(owner, "ObjectInfo", DLGFORMINFO, MAKELONG(FetDocumentWord(document), 0));
}

// ---- Dialog procedures ----

BOOL CALLBACK DLGFORMAT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_format = FormatState{};
      g_format.document = FetDialogDocument(LOWORD(lParam));
      g_format.property = HIWORD(lParam);
      void* list = nullptr;
      WORD length = 0;
      FormObject* form = g_format.document ? g_format.document->form : nullptr;
      if (form && FomGetPropPtr(form, g_format.property, &list, &length) && length)
        FormStrListFillControl(GetDlgItem(dialog, kList), static_cast<LPCSTR>(list), FALSE, FALSE);
      FetListEditorInit(dialog, &kFormatEditor);
      SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, kFormatTextLimit, 0);
      FetSetUpDesignDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      // The shared list editor sees the command first and answers FALSE for ids that are not its
      // own, which lets OK and Cancel through.
      if (FetListEditorCommand(dialog, &kFormatEditor, wParam, HIWORD(lParam))) return TRUE;
      if (wParam == IDOK) {
        if (FormatOk(dialog)) {
          g_format = FormatState{};
          EndDialog(dialog, 1);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        g_format = FormatState{};
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kFormatHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGFORMINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (g_info.bits) GlobalFree(g_info.bits);
      g_info = ObjectInfoState{};
      g_info.document = FetDialogDocument(LOWORD(lParam));
      SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
      HWND list = GetDlgItem(dialog, kList);
      int stops[2] = {82, 133};
      SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      if (g_info.document && g_info.document->form) FrtFillObjectList(list, g_info.document->form, nullptr, kAllObjects);
      // The list must be filled before this call and an entry selected before ShowInfoSelection,
      // which reads the bit of the selected entry.
      BuildInfoBits(dialog);
      SendMessage(list, LB_SETCURSEL, 0, 0);
      ShowInfoSelection(dialog);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == kList && HIWORD(lParam) == LBN_SELCHANGE) {
        ShowInfoSelection(dialog);
        return TRUE;
      }
      if (wParam == kHideBox && HIWORD(lParam) == BN_CLICKED) {
        ToggleInfoBit(dialog);
        return TRUE;
      }
      if (wParam == IDOK) {
        // OK starts disabled and is enabled by the first click on the hidden box, so an IDOK that
        // arrives earlier is swallowed without closing the dialog.
        if (IsWindowEnabled(GetDlgItem(dialog, IDOK))) {
          ApplyInfoBits(dialog);
          EndInfo(dialog, 1);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndInfo(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kObjectInfoHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGVERIFYDATA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitVerify(dialog, lParam); return TRUE;
    case WM_COMMAND:
      if (VerifyCommand(dialog, wParam, HIWORD(lParam))) return TRUE;
      break;
    case CTLM_OWNERDRAW: FetDrawColorItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case KDM_HELP: return KrnShowHelp(lParam, kVerifyHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}
