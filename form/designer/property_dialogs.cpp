// The property dialogs of the data objects ("Objekteigenschaften"): one template per kind
// of object, each a property page (property_page.cpp) over the marked objects plus what
// its kind adds: the automatic values of a data field or table column (a value, or a
// counter with start and increment), the initial text of a multi-line field, the pick
// list of a list or combo box, the values of option buttons and check boxes, a picture's
// file. The permission boxes lie below the dialog's visible area: the page passes their
// flags through.
//
// The dialogs are modal and run one at a time: their state lives in g_dialog from
// WM_INITDIALOG to the end of the dialog. A list box's pick list is copied when its dialog
// opens, so that Cancel can put back what the data set dialog changed meanwhile.
#include <cstring>
#include <string>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "form/designer/property_page.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/objlib/objlib.h"

namespace {

// Controls every member shares.
constexpr WORD kNameLabel = 90, kUpdateBox = 131, kUpdateNullBox = 132;
// Ids are unique within one template, not across them: 100 is the pick list button of
// "EditObjProp" and "ListObjProp" but the browse button of "PictureObjProp", and 134 is a query,
// initial text, pick list or checked value box. Command therefore looks at the kind before it
// compares such an id.
constexpr WORD kButton = 100;
// "EditObjProp"'s automatic values.
constexpr WORD kValuesBox = 135, kCounterBox = 136, kValuesCombo = 180, kStartEdit = 10, kIncrementEdit = 11;
constexpr WORD kAutoGroup = 91, kStartLabel = 92, kIncrementLabel = 93;
constexpr WORD kEditAutoReadOnly = 137, kEditPickList = 141;
// "MultiObjProp".
constexpr WORD kMultiInitBox = 134, kMultiPrevRowBox = 135, kMultiInitEdit = 12;
// "ListObjProp".
constexpr WORD kListPickBox = 134, kListPreview = 70;
// "RadioObjProp", "CheckObjProp".
constexpr WORD kCheckedBox = 134, kUncheckedBox = 135, kCheckedCombo = 180, kUncheckedCombo = 181;
// "PictureObjProp".
constexpr WORD kFileEdit = 11;

constexpr UINT kFileFilterText = 381;
// Behind the kind word and the typed text (the counter's: start, NUL, increment): a
// value's NUL and a spare byte; the counter's NUL, started word and last number, zeros.
constexpr size_t kValueSlack = 4 - 2;
constexpr size_t kCounterSlack = 21 - 3;

// Edit and Column share the "EditObjProp" template and most of the code. Column differs in how the
// marked objects are walked, in its help topic and in the check for link columns.
enum class Kind { Edit, Column, Multi, List, Radio, Check, Picture };

struct DialogState {
  Kind kind = Kind::Edit;
  FormDocument* document = nullptr;
  PropPageDesc desc{};
  int marked = 0;
  FormObject* single = nullptr;
  // Setting a control's text while the dialog is being filled sends change notifications. Command
  // ignores them while this is true, or filling an edit field would tick its box as if the user
  // had typed.
  bool filling = false;
  bool autoValues = false;  // "EditObjProp": the automatic values can be edited
  // "ListObjProp": the pick list as the dialog found it.
  bool hadPickList = false;
  // Owned here: the block comes from FomDupProp and has to go back through FomFree before the
  // state is reset, or it would leak.
  void* savedPickList = nullptr;
  WORD savedLength = 0;
} g_dialog;

// An id left at 0 says that the template has no such control. The low word of the mask names the
// format flags the page may show and write, so a box needs both its id here and its flag in the
// mask to be filled and read.
PropPageDesc Describe(Kind kind) {
  PropPageDesc d{};
  d.nameLabel = kNameLabel;
  d.nameEdit = 10;
  d.insertBox = 130;
  d.updateBox = kUpdateBox;
  d.updateNullBox = kUpdateNullBox;
  switch (kind) {
    case Kind::Edit:
    case Kind::Column:
      d.kind = kind == Kind::Column ? DPK_TABLECOLUMN : 0;
      d.mask = 0xB39F;
      d.nameEdit = 13;
      d.deleteBox = 133;
      d.queryBox = 134;
      d.autoReadOnlyBox = kEditAutoReadOnly;
      d.negativeBox = 138;
      d.fixedLengthBox = 139;
      d.tabAfterBox = 140;
      d.pickListBox = kEditPickList;
      d.pickListButton = kButton;
      d.hintEdit = 12;
      d.hintLabel = 96;
      break;
    case Kind::Multi:
      d.mask = 0x207F;
      d.deleteBox = 133;
      d.autoReadOnlyBox = 136;
      // Here the page itself reads and stores FOMP_INITVALUE, as plain text. "EditObjProp" leaves
      // these ids at 0: its FOMP_INITVALUE starts with a kind word, which ShowAutoValues and
      // StoreAutoValues handle.
      d.initValuesBox = kMultiInitBox;
      d.initEdit = kMultiInitEdit;
      d.initGroup = 93;
      d.prevRowBox = kMultiPrevRowBox;
      d.hintEdit = 11;
      d.hintLabel = 92;
      break;
    case Kind::List:
      d.mask = 0xB007;
      d.queryBox = 133;
      d.pickListBox = kListPickBox;
      d.pickListButton = kButton;
      d.pickListGroup = 91;
      d.pickListPreview = kListPreview;
      d.hintEdit = 11;
      d.hintLabel = 92;
      break;
    case Kind::Radio:
    case Kind::Check:
      d.mask = kind == Kind::Check ? 0xAC07 : 0xA407;
      d.queryBox = 133;
      d.valueGroup = 93;
      d.checkedBox = kCheckedBox;
      d.checkedCombo = kCheckedCombo;
      if (kind == Kind::Check) {
        d.uncheckedBox = kUncheckedBox;
        d.uncheckedCombo = kUncheckedCombo;
      }
      d.hintEdit = 11;
      d.hintLabel = 92;
      break;
    case Kind::Picture:
      d.mask = 0x201F | PPA_FILENAME;
      d.deleteBox = 133;
      d.autoReadOnlyBox = 137;
      d.hintEdit = 12;
      d.hintLabel = 92;
      d.fileGroup = 93;
      d.fileLabel = 94;
      d.fileEdit = kFileEdit;
      d.browseButton = kButton;
      break;
  }
  d.mask |= PPA_NAME;
  return d;
}

DWORD HelpContext(Kind kind) {
  switch (kind) {
    case Kind::Edit: return HELP_FET_EDITOBJPROP;
    case Kind::Column: return HELP_FET_COLUMNOBJPROP;
    case Kind::Multi: return HELP_FET_MULTIOBJPROP;
    case Kind::List: return HELP_FET_LISTOBJPROP;
    case Kind::Radio: return HELP_FET_RADIOOBJPROP;
    case Kind::Check: return HELP_FET_CHECKOBJPROP;
    case Kind::Picture: return HELP_FET_PICTUREOBJPROP;
  }
  return 0;
}

void Enable(HWND dialog, WORD id, bool on) {
  if (HWND c = GetDlgItem(dialog, id)) EnableWindow(c, on ? TRUE : FALSE);
}

// The third state of a box, 2, counts as not checked, so a mixed box does not trigger the rules
// for a set one.
bool Checked(HWND dialog, WORD id) { return IsDlgButtonChecked(dialog, id) == 1; }

std::string ItemText(HWND dialog, WORD id) {
  char text[256] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

std::string LoadText(UINT id) {
  char text[128] = "";
  FormLoadString(id, text, sizeof text);
  return text;
}

void FreeSavedPickList() {
  if (g_dialog.savedPickList) FomFree(g_dialog.savedPickList);
  g_dialog.savedPickList = nullptr;
}

// The copy is freed before the state is cleared, since the reset drops the last pointer to it.
// After this call g_dialog.single and the document are null, so callers return at once.
void End(HWND dialog, int result) {
  FreeSavedPickList();
  g_dialog = DialogState{};
  EndDialog(dialog, result);
}

// ---- The automatic values of "EditObjProp" ----

bool IsSystemValue(const std::string& text) {
  for (UINT id : {IDS_FRT_INITPREVIOUSROW, IDS_FRT_INITSYSTEMDATE, IDS_FRT_INITSYSTEMTIME, IDS_FRT_INITSYSTEMDATETIME})
    if (text == LoadText(id)) return true;
  return false;
}

void ShowAutoValues(HWND dialog, FormObject* o) {
  // The combo gets its four entries before the property is looked at, so they can be picked even
  // when the object has no automatic value yet.
  for (UINT id : {IDS_FRT_INITPREVIOUSROW, IDS_FRT_INITSYSTEMDATE, IDS_FRT_INITSYSTEMTIME, IDS_FRT_INITSYSTEMDATETIME})
    SendDlgItemMessage(dialog, kValuesCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).c_str()));
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_INITVALUE, &data, &length) || length < 2) return;
  const char* bytes = static_cast<const char*>(data);
  const char* end = bytes + length;
  WORD kind;
  std::memcpy(&kind, bytes, sizeof kind);
  // Reads one string from the block without passing its end. A position at or behind the end gives
  // an empty string, so a counter block that lacks its increment shows an empty field.
  auto text = [end](const char* at) { return at < end ? std::string(at, strnlen(at, static_cast<size_t>(end - at))) : std::string(); };
  if (kind == IVK_VALUE) {
    CheckDlgButton(dialog, kValuesBox, 1);
    std::string value = text(bytes + 2);
    // Starting at -1 searches the whole list. A value that is one of the entries gets selected;
    // for another one the search gives CB_ERR, and the text goes into the combo's edit part.
    LRESULT entry = SendDlgItemMessage(dialog, kValuesCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(value.c_str()));
    if (entry >= 0)
      SendDlgItemMessage(dialog, kValuesCombo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    else
      SetDlgItemText(dialog, kValuesCombo, value.c_str());
  } else if (kind == IVK_COUNTER) {
    CheckDlgButton(dialog, kCounterBox, 1);
    // The increment follows the start's NUL: with the start "100" it is read at 2 + 3 + 1 = 6.
    std::string start = text(bytes + 2);
    SetDlgItemText(dialog, kStartEdit, start.c_str());
    SetDlgItemText(dialog, kIncrementEdit, text(bytes + 2 + start.size() + 1).c_str());
  }
}

// A typed value or counter number must read as the field's data; counters count in numbers.
bool CheckAutoValues(HWND dialog, FormObject* o) {
  auto type = static_cast<BYTE>(FomSendMessage(o, FOMM_GETDATATYPE, 0, 0));
  auto decimals = static_cast<BYTE>(FomSendMessage(o, FOMM_GETCOLUMNLENGTH, 0, 0));
  auto picture = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETDISPLAYFORMAT, 0, 0));
  if (Checked(dialog, kValuesBox)) {
    std::string value = ItemText(dialog, kValuesCombo);
    // The system entries stand for a value found later and need not read as the field's data, so
    // they pass before the check.
    return IsSystemValue(value) || FrtValidateDialogEntry(dialog, kValuesCombo, value.c_str(), picture, type, decimals);
  }
  if (!Checked(dialog, kCounterBox)) return true;
  bool numeric = type == DBTYPE_INTEGER || type == DBTYPE_SMALLINT || type == DBTYPE_FLOAT || type == DBTYPE_DECIMAL;
  // A field that is not numeric can still have a counter: its numbers are then checked as decimals
  // instead of by the field's own type.
  BYTE counted = numeric ? type : static_cast<BYTE>(DBTYPE_DECIMAL);
  for (WORD id : {kStartEdit, kIncrementEdit})
    if (!FrtValidateDialogEntry(dialog, id, ItemText(dialog, id).c_str(), nullptr, counted, decimals)) return false;
  return true;
}

void StoreAutoValues(HWND dialog, FormObject* o) {
  std::string block(2, '\0');
  WORD kind = 0;
  if (Checked(dialog, kValuesBox)) {
    kind = IVK_VALUE;
    block += ItemText(dialog, kValuesCombo);
    block.append(kValueSlack, '\0');
  } else if (Checked(dialog, kCounterBox)) {
    kind = IVK_COUNTER;
    block += ItemText(dialog, kStartEdit);
    block += '\0';
    block += ItemText(dialog, kIncrementEdit);
    // A start of "100" and an increment of "5" give 2 + 3 + 1 + 1 + 18 = 25 bytes; the appended
    // zeros also end the increment.
    block.append(kCounterSlack, '\0');
  }
  if (!kind) {
    if (FomHasProp(o, FOMP_INITVALUE)) FomDeleteProp(o, FOMP_INITVALUE);
    return;
  }
  std::memcpy(block.data(), &kind, sizeof kind);
  // The size fits a SHORT: ItemText reads at most 255 characters, so the largest counter block has
  // 2 + 255 + 1 + 255 + 18 = 531 bytes.
  FomSetProp(o, FOMP_INITVALUE, block.data(), static_cast<SHORT>(block.size()));
}

// Runs after FetFillPropPage, because the state of the button at the end is taken from the pick
// list box the page has filled.
void InitEditDialog(HWND dialog) {
  FormObject* o = g_dialog.single;
  bool link = g_dialog.kind == Kind::Column && o && FetIsLinkColumn(o, g_dialog.document);
  // False for several marked objects and for a link column, whose values come from the master row.
  // Ok then skips the check of these controls.
  g_dialog.autoValues = o && !link;
  if (g_dialog.autoValues) ShowAutoValues(dialog, o);
  else
    for (WORD id : {kValuesCombo, kValuesBox, kCounterBox, kAutoGroup, kStartLabel, kIncrementLabel, kStartEdit,
                    kIncrementEdit})
      Enable(dialog, id, false);
  if (link) {
    Enable(dialog, kEditAutoReadOnly, false);
    Enable(dialog, kEditPickList, false);
  }
  // Both conditions count: a box can be checked and yet disabled, for a link column for example,
  // and its button must then stay off.
  Enable(dialog, kButton, IsWindowEnabled(GetDlgItem(dialog, kEditPickList)) && Checked(dialog, kEditPickList));
}

// The one of two boxes that was clicked or typed for is set, the other cleared.
void Choose(HWND dialog, WORD chosen, WORD other) {
  // CheckDlgButton sends no click notification, so setting the boxes here does not bring Command
  // in again.
  CheckDlgButton(dialog, chosen, 1);
  CheckDlgButton(dialog, other, 0);
}

// ---- Common steps ----

void RefillPreview(HWND dialog) {
  HWND list = GetDlgItem(dialog, kListPreview);
  if (!list || !g_dialog.single) return;
  // The count of this list matters beyond the display: the page refuses a set pick list box while
  // the preview is empty, so the list has to be refilled when the property changes.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  FetFillListFromProp(list, g_dialog.document, g_dialog.single, FOMP_PICKLIST, 0);
}

void Init(HWND dialog, Kind kind, LPARAM lParam) {
  FreeSavedPickList();
  g_dialog = DialogState{};
  g_dialog.kind = kind;
  g_dialog.document = reinterpret_cast<FormDocument*>(lParam);
  g_dialog.filling = true;
  FormDocument* d = g_dialog.document;
  FormObject* form = d ? d->form : nullptr;
  g_dialog.marked = FrtSetDialogCaption(dialog, form, d ? d->currentObject : nullptr);
  g_dialog.desc = Describe(kind);
  if (g_dialog.marked == 1) {
    FormObject* current = d->currentObject;
    // The current object is preferred when it is marked, the same choice the page makes in
    // SingleObject, so page and dialog work on the same object.
    g_dialog.single = current && (current->flags & FOMF_MARKED) ? current : FrtFindFirstMarked(form);
  }
  FetFillPropPage(dialog, form, d ? d->currentObject : nullptr, g_dialog.marked, &g_dialog.desc);
  switch (kind) {
    case Kind::Edit:
    case Kind::Column: InitEditDialog(dialog); break;
    case Kind::List:
      if (FormObject* o = g_dialog.single) {
        g_dialog.hadPickList = FomHasProp(o, FOMP_PICKLIST);
        // The copy has to be taken before the user can open the data set dialog, which works on
        // the object's property itself.
        if (g_dialog.hadPickList) FomDupProp(o, FOMP_PICKLIST, &g_dialog.savedPickList, &g_dialog.savedLength);
        RefillPreview(dialog);
      }
      break;
    default: break;
  }
  DGTLCENTERDIALOG(dialog);
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
  g_dialog.filling = false;
}

void Ok(HWND dialog) {
  HWND ok = GetDlgItem(dialog, IDOK);
  if (ok && !IsWindowEnabled(ok)) return;
  FormDocument* d = g_dialog.document;
  if (!d) {
    End(dialog, 0);
    return;
  }
  bool editValues = (g_dialog.kind == Kind::Edit || g_dialog.kind == Kind::Column) && g_dialog.marked == 1 && g_dialog.single;
  // The automatic values are checked before the page is applied, since the page writes to the
  // objects. A wrong value then keeps the dialog open with nothing stored.
  if (editValues && g_dialog.autoValues && !CheckAutoValues(dialog, g_dialog.single)) return;
  if (FetApplyPropPage(dialog, d->form, d->currentObject, g_dialog.marked, &g_dialog.desc) != 0) return;
  if (editValues) StoreAutoValues(dialog, g_dialog.single);
  End(dialog, 1);
}

void Cancel(HWND dialog) {
  if (g_dialog.kind == Kind::List && g_dialog.single) {
    // An object that had a list gets the copy back; one that had none loses the list added
    // meanwhile. This must come before End, which frees the copy.
    if (g_dialog.hadPickList && g_dialog.savedPickList)
      FomSetProp(g_dialog.single, FOMP_PICKLIST, g_dialog.savedPickList, static_cast<SHORT>(g_dialog.savedLength));
    else if (!g_dialog.hadPickList && FomHasProp(g_dialog.single, FOMP_PICKLIST))
      FomDeleteProp(g_dialog.single, FOMP_PICKLIST);
  }
  End(dialog, 0);
}

// Typing into a value combo sets its box when the combo holds text, clears it when empty.
void FollowText(HWND dialog, WORD box, WORD combo) {
  CheckDlgButton(dialog, box, ItemText(dialog, combo).empty() ? 0 : 1);
}

void BrowseFile(HWND dialog) {
  char filter[128] = "";
  FormLoadString(kFileFilterText, filter, sizeof filter);
  char name[FMT_FILERECORDSIZE] = "";
  GetDlgItemText(dialog, kFileEdit, name, sizeof name);
  if (OBXMBROWSEFILES(dialog, filter, name, sizeof name)) SetDlgItemText(dialog, kFileEdit, name);
}

void Command(HWND dialog, WORD id, WORD code) {
  if (id == IDOK) return Ok(dialog);
  if (id == IDCANCEL) return Cancel(dialog);
  if (g_dialog.filling) return;
  // Checking either update box clears the other, in all kinds of dialog. Each line acts when its
  // box has become checked, so clearing one does not set the other and both may be clear.
  if (code == BN_CLICKED && id == kUpdateBox && Checked(dialog, kUpdateBox)) CheckDlgButton(dialog, kUpdateNullBox, 0);
  if (code == BN_CLICKED && id == kUpdateNullBox && Checked(dialog, kUpdateNullBox)) CheckDlgButton(dialog, kUpdateBox, 0);
  switch (g_dialog.kind) {
    case Kind::Edit:
    case Kind::Column:
      if (code == BN_CLICKED && id == kValuesBox && Checked(dialog, kValuesBox)) CheckDlgButton(dialog, kCounterBox, 0);
      if (code == BN_CLICKED && id == kCounterBox && Checked(dialog, kCounterBox)) CheckDlgButton(dialog, kValuesBox, 0);
      // Any edit selects the value, even one that empties the combo, unlike FollowText. The
      // counter is dropped because the property holds one kind at a time.
      if (id == kValuesCombo && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE)) Choose(dialog, kValuesBox, kCounterBox);
      if ((id == kStartEdit || id == kIncrementEdit) && code == EN_CHANGE) Choose(dialog, kCounterBox, kValuesBox);
      if (code == BN_CLICKED && id == kEditPickList) Enable(dialog, kButton, Checked(dialog, kEditPickList));
      if (code == BN_CLICKED && id == kButton) FetShowDataSetDialog(dialog, g_dialog.document, FOMP_PICKLIST);
      break;
    case Kind::Multi:
      if (code == BN_CLICKED && id == kMultiInitBox && Checked(dialog, kMultiInitBox))
        CheckDlgButton(dialog, kMultiPrevRowBox, 0);
      if (code == BN_CLICKED && id == kMultiPrevRowBox && Checked(dialog, kMultiPrevRowBox))
        CheckDlgButton(dialog, kMultiInitBox, 0);
      if (id == kMultiInitEdit && code == EN_CHANGE) {
        FollowText(dialog, kMultiInitBox, kMultiInitEdit);
        // Text in the field rules out the previous row. Emptying the field clears its own box but
        // leaves the previous row box as it was.
        if (Checked(dialog, kMultiInitBox)) CheckDlgButton(dialog, kMultiPrevRowBox, 0);
      }
      break;
    case Kind::List:
      if (code == BN_CLICKED && id == kListPickBox) Enable(dialog, kButton, Checked(dialog, kListPickBox));
      if (code == BN_CLICKED && id == kButton && FetShowDataSetDialog(dialog, g_dialog.document, FOMP_PICKLIST) > 0)
        RefillPreview(dialog);
      break;
    case Kind::Check:
      if (id == kUncheckedCombo && code == CBN_EDITCHANGE) FollowText(dialog, kUncheckedBox, kUncheckedCombo);
      [[fallthrough]];
    case Kind::Radio:
      if (id == kCheckedCombo && code == CBN_EDITCHANGE) FollowText(dialog, kCheckedBox, kCheckedCombo);
      break;
    case Kind::Picture:
      if (code == BN_CLICKED && id == kButton) BrowseFile(dialog);
      break;
  }
}

BOOL PropertyDialog(Kind kind, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: Init(dialog, kind, lParam); return TRUE;
    // The notification code is read from the high word of lParam, the 16-bit Windows layout of
    // WM_COMMAND.
    case WM_COMMAND: Command(dialog, LOWORD(wParam), HIWORD(static_cast<DWORD>(lParam))); return TRUE;
    case KDM_HELP:
      KrnShowHelp(lParam, HelpContext(kind));
      return TRUE;
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

int RunDialog(HWND owner, FormDocument* document, LPCSTR name, DLGPROC procedure) {
  if (!document || !document->form) return 0;
  int result = static_cast<int>(
      DialogBoxParam(FormModuleInstance(), name, owner, procedure, reinterpret_cast<LPARAM>(document)));
  // A result of -1 means that the dialog could not be created. It is reported and turned into 0,
  // so callers see the same result as for Cancel.
  if (result == -1) {
    FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONHAND);
    result = 0;
  }
  if (owner) UpdateWindow(owner);
  return result;
}

}  // namespace

extern "C" {
// A DLGPROC has no parameter for the kind, and the lParam of WM_INITDIALOG already carries the
// document, so each kind has a procedure of its own.
BOOL CALLBACK DLGEDITOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Edit, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGCOLUMNOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Column, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGMULTIOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Multi, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGLISTOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::List, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGRADIOOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Radio, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGCHECKOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Check, dialog, message, wParam, lParam);
}
BOOL CALLBACK DLGPICTUREOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return PropertyDialog(Kind::Picture, dialog, message, wParam, lParam);
}
}  // extern "C"

int FetShowEditPropDialog(HWND owner, FormDocument* document) {
  return RunDialog(owner, document, "EditObjProp", DLGEDITOBJPROP);
}
int FetShowColumnPropDialog(HWND owner, FormDocument* document) {
  // The same template as for a data field; the procedure alone tells the two kinds apart.
  return RunDialog(owner, document, "EditObjProp", DLGCOLUMNOBJPROP);
}
int FetShowMultiPropDialog(HWND owner, FormDocument* document) {
  return RunDialog(owner, document, "MultiObjProp", DLGMULTIOBJPROP);
}
int FetShowListPropDialog(HWND owner, FormDocument* document, WORD) {
  return RunDialog(owner, document, "ListObjProp", DLGLISTOBJPROP);
}
int FetShowRadioPropDialog(HWND owner, FormDocument* document, WORD) {
  return RunDialog(owner, document, "RadioObjProp", DLGRADIOOBJPROP);
}
int FetShowCheckPropDialog(HWND owner, FormDocument* document, WORD) {
  return RunDialog(owner, document, "CheckObjProp", DLGCHECKOBJPROP);
}
int FetShowPicturePropDialog(HWND owner, FormDocument* document, WORD) {
  return RunDialog(owner, document, "PictureObjProp", DLGPICTUREOBJPROP);
}
