// Pick lists and value sets: the data set dialog "DataSet" ("Auswahlliste") chooses
// whether a field's pick list (FOMP_PICKLIST) or a rule's value set (FOMP_VALUESET + n)
// comes from values typed in or from a table column, with the row limit and the
// distinct flag; the value list dialog "ValueList" ("Werteliste") edits the typed values;
// FetFillListFromProp fills a list or combo box from such a property. Also the text list
// editor that "ValueList" and "FORMAT" share (attribute_dialogs.h).
//
// "DataSet" states: opened (a copy of the property kept when the object had one) →
// sub-dialogs may replace the property ("ValueList", "Column") → OK (the distinct word
// and the limit written into the property as it then stands) or Cancel (the copy stored
// back, or the property removed when there was none, which also drops what the
// sub-dialogs stored). OK is enabled exactly when the property's source matches the
// chosen source button. The dialogs are modal: one state of each serves.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/designer/attribute_dialogs.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/values.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"

extern "C" {
BOOL CALLBACK DLGDATASET(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGVALUELIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

ORVEK_EXPORTS(ORVEK_EXPORT(DLGDATASET) ORVEK_EXPORT(DLGVALUELIST))

namespace {

// Both dialogs use these two ids in different roles: in "ValueList" they are the text being edited
// and the value list, in "DataSet" the row limit and the preview list. A dialog that shares the
// text list editor must number its controls this way.
constexpr int kEdit = 10, kList = 70;
constexpr int kNew = 100, kChange = 101, kDelete = 102, kUp = 103, kDown = 104;

// The buffer has one place more than the limit for the closing zero, so a limit of 255 reads
// through 256 bytes. GetDlgItemText returns the length without that zero, and the string is cut to
// it; an empty or absent control gives an empty string.
std::string ControlText(HWND dialog, int id, int limit) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  int n = GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// A control the dialog does not have is passed over, so callers need not know which buttons a
// template carries.
void Enable(HWND dialog, int id, bool on) {
  if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

}  // namespace

// ---- The text list editor ----

namespace {

LRESULT ListSend(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, kList, message, wParam, lParam);
}

// New needs a text that is not listed yet. LB_FINDSTRINGEXACT ignores case, so with "Rot" in the
// list "ROT" cannot be added as new. Change asks only for some text and a selected item, which
// lets the selected item's own capitals be altered.
void EditChanged(HWND dialog, const FetTextListEditor* editor) {
  std::string text = ControlText(dialog, kEdit, editor->maxText);
  bool has = !text.empty();
  bool listed = has && ListSend(dialog, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text.c_str())) != LB_ERR;
  Enable(dialog, kNew, has && !listed);
  Enable(dialog, kChange, has && ListSend(dialog, LB_GETCURSEL) != LB_ERR);
}

void SelectAllText(HWND dialog) { SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, MAKELPARAM(0, -1)); }

// The selected item into the edit (handled as typed, all of it selected) and the item
// buttons for its place.
void ItemSelected(HWND dialog, const FetTextListEditor* editor) {
  LRESULT i = ListSend(dialog, LB_GETCURSEL);
  if (i == LB_ERR) return;
  LRESULT length = ListSend(dialog, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  // LB_GETTEXTLEN does not count the closing zero that LB_GETTEXT writes, hence the extra byte.
  std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  ListSend(dialog, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  SetDlgItemText(dialog, kEdit, text.c_str());
  // The text now equals a listed item, so this turns New off and Change on.
  EditChanged(dialog, editor);
  SelectAllText(dialog);
  Enable(dialog, kDelete, true);
  if (editor->arrows) {
    LRESULT count = ListSend(dialog, LB_GETCOUNT);
    // With three items, item 0 gets only Down (0 + 1 < 3) and item 2 only Up (2 + 1 is not below
    // 3); a single item gets neither.
    Enable(dialog, kUp, i > 0);
    Enable(dialog, kDown, i + 1 < count);
  }
}

// Adds the edit's text as a new item or puts it in place of the selected one. The editor's check
// runs before the list is touched, so a refused text leaves the items and the selection as they
// were.
void PutText(HWND dialog, const FetTextListEditor* editor, bool replace) {
  std::string text = ControlText(dialog, kEdit, editor->maxText);
  if (text.empty()) return;
  if (editor->check && !editor->check(dialog, text.c_str())) return;
  LRESULT at;
  if (replace) {
    at = ListSend(dialog, LB_GETCURSEL);
    if (at == LB_ERR) return;
    HWND list = GetDlgItem(dialog, kList);
    // Drawing is off only for the deletion, so the list is not seen without the item; it must be
    // on again before the insertion for the new text to be painted.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    ListSend(dialog, LB_DELETESTRING, static_cast<WPARAM>(at));
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    // LB_INSERTSTRING puts the text at the given index even in a sorted list, so a changed value
    // keeps its place. LB_ADDSTRING below picks the place itself and returns it.
    at = ListSend(dialog, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
  } else {
    at = ListSend(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (at == LB_ERR || at == LB_ERRSPACE) return;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the edit and the buttons are brought up to date by the
  // direct call that follows.
  ListSend(dialog, LB_SETCURSEL, static_cast<WPARAM>(at));
  ItemSelected(dialog, editor);
}

// Deletes the selected item and selects a neighbour, so that Delete can be used repeatedly. When
// the last item goes, no selection is left, and the buttons that depend on one are turned off here
// because ItemSelected would return without touching them.
void DeleteText(HWND dialog, const FetTextListEditor* editor) {
  LRESULT at = ListSend(dialog, LB_GETCURSEL);
  if (at == LB_ERR) return;
  ListSend(dialog, LB_DELETESTRING, static_cast<WPARAM>(at));
  LRESULT count = ListSend(dialog, LB_GETCOUNT);
  if (count <= 0) {
    Enable(dialog, kDelete, false);
    if (editor->arrows) {
      Enable(dialog, kUp, false);
      Enable(dialog, kDown, false);
    }
    // The text is no longer listed, so New comes on and one click adds it again; Change goes off
    // for want of a selection.
    EditChanged(dialog, editor);  // the edit still holds the deleted text
    SelectAllText(dialog);
    return;
  }
  // The item that moved up into the gap is selected, or the new last one: of three items, deleting
  // index 1 selects index 1 again, deleting index 2 leaves two and selects index 1.
  ListSend(dialog, LB_SETCURSEL, static_cast<WPARAM>(at < count ? at : count - 1));
  ItemSelected(dialog, editor);
}

// The selected text one place up or down; pick lists show the values in this order.
void MoveText(HWND dialog, const FetTextListEditor* editor, bool up) {
  LRESULT at = ListSend(dialog, LB_GETCURSEL);
  if (at == LB_ERR) return;
  int from = static_cast<int>(at);
  if (FormListMoveItem(GetDlgItem(dialog, kList), from, up ? from - 1 : from + 1) == LB_ERR) return;
  // Sets the arrow buttons again from the current selection, since the item may have reached an
  // end of the list.
  ItemSelected(dialog, editor);
}

}  // namespace

// Puts the buttons in the state for no selection and no typed text. It does not fill the list;
// typing or a selection turns the buttons on later.
void FetListEditorInit(HWND dialog, const FetTextListEditor* editor) {
  for (int id : {kNew, kChange, kDelete}) Enable(dialog, id, false);
  if (editor->arrows) {
    Enable(dialog, kUp, false);
    Enable(dialog, kDown, false);
  }
}

// TRUE means the id belongs to the editor, even when the notification needed no action; FALSE
// leaves the command to the dialog. A dialog therefore calls this first and handles its own OK and
// Cancel afterwards.
BOOL FetListEditorCommand(HWND dialog, const FetTextListEditor* editor, WPARAM id, WORD code) {
  switch (id) {
    case kEdit:
      if (code == EN_CHANGE) EditChanged(dialog, editor);
      return TRUE;
    case kList:
      if (code == LBN_SELCHANGE) ItemSelected(dialog, editor);
      return TRUE;
    case kNew: PutText(dialog, editor, false); return TRUE;
    case kChange: PutText(dialog, editor, true); return TRUE;
    case kDelete: DeleteText(dialog, editor); return TRUE;
    case kUp:
    case kDown:
      // Without arrows these two ids are not the editor's, and the dialog may use them itself.
      if (!editor->arrows) return FALSE;
      MoveText(dialog, editor, id == kUp);
      return TRUE;
    default: return FALSE;
  }
}

// ---- "ValueList" ----

namespace {

constexpr DWORD kValueListHelp = 26703, kDataSetHelp = 26697;
// The edit control is limited to this length, and the editor reads back with the same limit
// through kValueEditor, so no typed text is cut when it is taken. Keep the two uses equal.
constexpr int kValueTextTaken = 255;

// State of the open "ValueList" dialog, held here because the editor's check gets only the dialog
// and the text. It is reset when the dialog opens and on both ways out.
struct ValueListState {
  FormDocument* document = nullptr;
  WORD property = 0;
  BYTE dataType = 0;
  BYTE columnLength = 0;
} g_values;

// The object is looked up at each use, not stored in the dialog states; a null document simply
// gives a null object, which callers test for.
FormObject* CurrentObject(FormDocument* d) { return d ? d->currentObject : nullptr; }

// A value is checked against the field's data type in the format the field shows.
BOOL CheckValue(HWND dialog, LPCSTR text) {
  FormObject* o = CurrentObject(g_values.document);
  // TRUE accepts the text. Without an object, or with data type 0, there is nothing to check
  // against and any value passes.
  if (!o || !g_values.dataType) return TRUE;
  auto format = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETDISPLAYFORMAT, 0, 0));
  return FrtValidateDialogEntry(dialog, kEdit, text, format, g_values.dataType, g_values.columnLength);
}

const FetTextListEditor kValueEditor{kValueTextTaken, TRUE, CheckValue};

// The property's head and what follows it, when it has at least a head.
bool ReadValueSet(FormObject* o, WORD property, ValueSetHead* head, const char** rest, const char** end) {
  void* data = nullptr;
  WORD length = 0;
  // A property shorter than a head counts as absent; the copy below would otherwise read past its
  // end.
  if (!o || !FomGetPropPtr(o, property, &data, &length) || length < sizeof(ValueSetHead)) return false;
  std::memcpy(head, data, sizeof *head);
  if (rest) *rest = static_cast<const char*>(data) + sizeof *head;
  if (end) *end = static_cast<const char*>(data) + length;
  return true;
}

// Stores the list box's texts as the property's typed values. The block is requested with room for
// the head in front, which is then written over the first bytes. FALSE on any failure keeps the
// dialog open with the list intact.
BOOL ValueListOk(HWND dialog) {
  FormObject* o = CurrentObject(g_values.document);
  DWORD size = 0;
  HGLOBAL block = FormStrListFromControl(GetDlgItem(dialog, kList), sizeof(ValueSetHead), &size, FALSE);
  if (!block) return FALSE;  // the dialog stays open
  BOOL stored = FALSE;
  if (auto* bytes = static_cast<BYTE*>(GlobalLock(block))) {
    // The limit and the distinct flag start at zero here; when "DataSet" opened this dialog, its
    // OK writes its own settings over them.
    ValueSetHead head{VALUESET_LIST, 0, 0};
    std::memcpy(bytes, &head, sizeof head);
    // The length is passed as a SHORT, so 32767 bytes is the most that can be stored; 32768 would
    // turn negative.
    stored = o && size <= 0x7FFF && FomSetProp(o, g_values.property, bytes, static_cast<SHORT>(size));
    GlobalUnlock(block);
  }
  GlobalFree(block);
  if (stored) FetMarkFormChanged(g_values.document);
  return stored;
}

// ---- "DataSet" ----

constexpr int kValuesSource = 30, kColumnSource = 31, kAllRows = 32, kMaxRows = 33;
// These numbers are also the text list editor's New, Change and Delete, so the "DataSet" procedure
// must not pass its commands to FetListEditorCommand.
constexpr int kEditValues = 100, kChooseColumn = 101, kPreview = 102;
constexpr int kStatus = 90, kPreviewTop = 91, kDistinct = 130;
// Only a suggestion shown in the limit edit while "all rows" is checked; OK then stores -1, not
// this number.
constexpr int kAllRowsShown = 50;

struct DataSetState {
  FormDocument* document = nullptr;
  WORD property = 0;
  // Kept apart from `copy` because Cancel must tell "there was no property" (remove what was
  // stored) from "there was one but no copy was made" (leave the property alone).
  bool hadProperty = false;
  void* copy = nullptr;  // the property as it was, in the object's heap
  WORD copyLength = 0;
  bool previewShown = false;
  bool opening = false;  // the controls are being filled: no typing to answer
  int fullHeight = 0;
} g_dataSet;

FormObject* DataSetObject() { return CurrentObject(g_dataSet.document); }

// Shows the property as stored. A limit or distinct flag just set in the dialog does not appear,
// since both reach the property only at OK.
void FillPreview(HWND dialog) {
  HWND list = GetDlgItem(dialog, kList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  FetFillListFromProp(list, g_dataSet.document, DataSetObject(), g_dataSet.property, 0);
}

// The status text and OK for the chosen source: OK only while the property's source is
// the one chosen.
void SourceClicked(HWND dialog) {
  bool column = IsDlgButtonChecked(dialog, kColumnSource) != 0;
  // The row limit and the distinct flag matter only for a table column, so their controls are off
  // for typed values.
  for (int id : {kAllRows, kMaxRows, kDistinct, kEdit}) Enable(dialog, id, column);
  ValueSetHead head{};
  bool has = ReadValueSet(DataSetObject(), g_dataSet.property, &head, nullptr, nullptr);
  // For example, with typed values stored, a click on the column button gives column true and a
  // source other than VALUESET_TABLE: no match, the "no list" status and OK off, until the column
  // dialog stores a column or the values button is chosen again.
  bool matches = has && (column ? head.source == VALUESET_TABLE : head.source != VALUESET_TABLE);
  UINT text = !matches ? IDS_FET_NOLIST : head.source == VALUESET_TABLE ? IDS_FET_COLUMNLIST : IDS_FET_VALUELIST;
  char status[81] = "";
  FormLoadString(text, status, sizeof status);
  SetDlgItemText(dialog, kStatus, status);
  if (HWND s = GetDlgItem(dialog, kStatus)) InvalidateRect(s, nullptr, TRUE);
  Enable(dialog, IDOK, matches);
}

void ChooseSource(HWND dialog, int button) {
  CheckRadioButton(dialog, kValuesSource, kColumnSource, button);
  // CheckRadioButton only sets the marks and sends no click to the dialog, so the status and OK
  // are refreshed directly.
  SourceClicked(dialog);
}

void InitDataSet(HWND dialog, LPARAM lParam) {
  g_dataSet = DataSetState{};
  g_dataSet.document = FetDialogDocument(LOWORD(lParam));
  g_dataSet.property = HIWORD(lParam);
  // SetDlgItemInt below makes the edit send EN_CHANGE, which the dialog takes as typing a limit.
  // Without this flag, showing the suggested 50 would switch "all rows" to the limited choice.
  g_dataSet.opening = true;
  FormObject* o = DataSetObject();
  ValueSetHead head{};
  if (o && FomHasProp(o, g_dataSet.property)) {
    g_dataSet.hadProperty = true;
    FomDupProp(o, g_dataSet.property, &g_dataSet.copy, &g_dataSet.copyLength);
    ReadValueSet(o, g_dataSet.property, &head, nullptr, nullptr);
    CheckRadioButton(dialog, kValuesSource, kColumnSource, head.source == VALUESET_LIST ? kValuesSource : kColumnSource);
    // A negative limit stands for all rows.
    if (head.maxRows < 0) {
      CheckRadioButton(dialog, kAllRows, kMaxRows, kAllRows);
      SetDlgItemInt(dialog, kEdit, kAllRowsShown, FALSE);
    } else {
      CheckRadioButton(dialog, kAllRows, kMaxRows, kMaxRows);
      SetDlgItemInt(dialog, kEdit, static_cast<UINT>(head.maxRows), FALSE);
    }
    CheckDlgButton(dialog, kDistinct, head.distinct ? 1 : 0);
  } else {
    CheckRadioButton(dialog, kValuesSource, kColumnSource, kValuesSource);
    CheckRadioButton(dialog, kAllRows, kMaxRows, kAllRows);
    CheckDlgButton(dialog, kDistinct, 1);
  }
  SourceClicked(dialog);
  // Cut off at the preview's top edge until "Vorschau>>" shows it.
  RECT window{}, top{};
  GetWindowRect(dialog, &window);
  // Must be read before the window is shortened below; ShowPreview uses it to restore the full
  // size.
  g_dataSet.fullHeight = window.bottom - window.top;
  if (HWND preview = GetDlgItem(dialog, kPreviewTop)) {
    GetWindowRect(preview, &top);
    POINT p{top.left, top.top};
    ScreenToClient(dialog, &p);
    // SetWindowPos takes the outer height, so the frame at top and bottom and the caption are
    // added to the client position. With the preview at 120, a frame of 4 and a caption of 20 the
    // height is 120 + 8 + 20 = 148.
    int height = p.y + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER);
  }
  FrtSetDialogCaption(dialog, g_dataSet.document ? g_dataSet.document->form : nullptr, o);
  FetSetUpDesignDialog(dialog);
  g_dataSet.opening = false;
}

// Works one way only: the button goes off and the preview stays until the dialog closes. The list
// is first filled here, so a table is not read for a preview nobody asked for.
void ShowPreview(HWND dialog) {
  if (g_dataSet.previewShown) return;
  g_dataSet.previewShown = true;
  RECT window{};
  GetWindowRect(dialog, &window);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, g_dataSet.fullHeight, SWP_NOMOVE | SWP_NOZORDER);
  Enable(dialog, kPreview, false);
  FillPreview(dialog);
}

void FreeCopy() {
  if (g_dataSet.copy) FomFree(g_dataSet.copy);
  g_dataSet.copy = nullptr;
}

void EndDataSet(HWND dialog, int result) {
  // Must come before the reset, which clears the only pointer to the copy.
  FreeCopy();
  g_dataSet = DataSetState{};
  EndDialog(dialog, result);
}

void DataSetOk(HWND dialog) {
  // IDOK also arrives from the Enter key, so the button's state is tested here to keep the rule
  // that SourceClicked set.
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
  bool column = IsDlgButtonChecked(dialog, kColumnSource) != 0;
  SHORT maximum = -1;
  if (!IsDlgButtonChecked(dialog, kAllRows)) {
    BOOL read = FALSE;
    UINT n = GetDlgItemInt(dialog, kEdit, &read, FALSE);
    // The limit is stored as a SHORT: 32767 is the largest, while 40000 would become negative and
    // read as all rows. A bad entry is reported only for a column; for typed values the edit is
    // disabled and the limit stays -1.
    if (read && n <= 32767) {
      maximum = static_cast<SHORT>(n);
    } else if (column) {
      FormMessage(dialog, IDS_FET_BADENTRY, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION);
      SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, MAKELPARAM(0, -1));
      SetFocus(GetDlgItem(dialog, kEdit));
      return;
    }
  }
  void* data = nullptr;
  WORD length = 0;
  // The head is changed in place in the property's memory. Its size does not change, so the names
  // or values behind it stay untouched.
  if (FomGetPropPtr(DataSetObject(), g_dataSet.property, &data, &length) && length >= sizeof(ValueSetHead)) {
    ValueSetHead head;
    std::memcpy(&head, data, sizeof head);
    head.distinct = IsDlgButtonChecked(dialog, kDistinct) ? 1 : 0;
    head.maxRows = maximum;
    std::memcpy(data, &head, sizeof head);
  }
  FetMarkFormChanged(g_dataSet.document);
  EndDataSet(dialog, 1);
}

// The copy has to be stored back before EndDataSet frees it and clears the state.
void DataSetCancel(HWND dialog) {
  FormObject* o = DataSetObject();
  if (o && g_dataSet.hadProperty && g_dataSet.copy)
    FomSetProp(o, g_dataSet.property, g_dataSet.copy, static_cast<SHORT>(g_dataSet.copyLength));
  else if (o && !g_dataSet.hadProperty)
    FomDeleteProp(o, g_dataSet.property);
  EndDataSet(dialog, 0);
}

// "Editieren..." and "Auswählen...": the sub-dialog on the same property; on OK its source
// is chosen and the preview shown again.
void RunSourceDialog(HWND dialog, bool values) {
  FormDocument* d = g_dataSet.document;
  WORD property = g_dataSet.property;
  int result = values ? FetShowValueListDialog(dialog, property, d) : FetShowColumnDialog(dialog, d, property);
  if (result != 1) return;
  ChooseSource(dialog, values ? kValuesSource : kColumnSource);
  if (g_dataSet.previewShown) FillPreview(dialog);
}

}  // namespace

// ---- Launchers and the list filler ----

int FetShowDataSetDialog(HWND owner, FormDocument* document, WORD property) {
  // lParam has room for two words: the document's word goes in the low one, the property in the
  // high one, and WM_INITDIALOG takes them apart in the same order.
  return FetRunDesignDialog(owner, "DataSet", DLGDATASET, MAKELONG(FetDocumentWord(document), property));
}

int FetShowValueListDialog(HWND owner, WORD property, FormDocument* document) {
  return FetRunDesignDialog(owner, "ValueList", DLGVALUELIST, MAKELONG(FetDocumentWord(document), property));
}

// Fills the control from the property's typed values or from its table column. Only the column
// source needs the document, for its cursor; typed values are listed even when it is null. FALSE
// also covers a missing control or object and a property without a full head.
BOOL FetFillListFromProp(HWND control, FormDocument* document, FormObject* object, WORD property, WORD combo) {
  ValueSetHead head{};
  const char *rest = nullptr, *end = nullptr;
  if (!control || !object || !ReadValueSet(object, property, &head, &rest, &end)) return FALSE;
  if (head.source == VALUESET_TABLE) {
    size_t tableLength = strnlen(rest, static_cast<size_t>(end - rest));
    // The table name must end with a zero inside the property, with the column name behind it. In
    // "ABC\0XY\0" the table length is 3 and the column starts at offset 4; a name running to the
    // end without a zero is refused.
    if (rest + tableLength >= end || !document) return FALSE;
    const char* column = rest + tableLength + 1;
    std::string table(rest, tableLength), name(column, strnlen(column, static_cast<size_t>(end - column)));
    return LISTLISTDATA(control, document->cursor, table.c_str(), name.c_str(), combo, head.distinct ? TRUE : FALSE,
                        head.maxRows)
               ? TRUE
               : FALSE;
  }
  // The values end inside the property: a list cut off by a damaged block is taken as
  // far as it is whole.
  std::string values(rest, static_cast<size_t>(end - rest));
  // The first zero ends a last value that was cut off, the second is the empty string that closes
  // the list: "A\0B" becomes A, B, end.
  values.push_back('\0');
  values.push_back('\0');
  return FormStrListFillControl(control, values.data(), TRUE, combo ? TRUE : FALSE);
}

// ---- Dialog procedures ----

BOOL CALLBACK DLGVALUELIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_values = ValueListState{};
      g_values.document = FetDialogDocument(LOWORD(lParam));
      g_values.property = HIWORD(lParam);
      FormObject* o = CurrentObject(g_values.document);
      if (o) {
        g_values.dataType = static_cast<BYTE>(FomSendMessage(o, FOMM_GETDATATYPE, 0, 0));
        g_values.columnLength = static_cast<BYTE>(FomSendMessage(o, FOMM_GETCOLUMNLENGTH, 0, 0));
      }
      ValueSetHead head{};
      const char *rest = nullptr, *end = nullptr;
      // A property that names a table column leaves the list empty, and it is replaced only if OK
      // is pressed.
      if (ReadValueSet(o, g_values.property, &head, &rest, &end) && head.source == VALUESET_LIST) {
        std::string values(rest, static_cast<size_t>(end - rest));
        values.append(2, '\0');
        FormStrListFillControl(GetDlgItem(dialog, kList), values.data(), FALSE, FALSE);
      }
      SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, kValueTextTaken, 0);
      FetListEditorInit(dialog, &kValueEditor);
      FrtSetDialogCaption(dialog, g_values.document ? g_values.document->form : nullptr, o);
      FetSetUpDesignDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      // In this 16-bit form of WM_COMMAND wParam is the control id and the high word of lParam the
      // notification code.
      if (FetListEditorCommand(dialog, &kValueEditor, wParam, HIWORD(lParam))) return TRUE;
      if (wParam == IDOK) {
        if (IsWindowEnabled(GetDlgItem(dialog, IDOK)) && ValueListOk(dialog)) {
          g_values = ValueListState{};
          EndDialog(dialog, 1);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        // The edits lived only in the list box, so unlike "DataSet" there is nothing to restore.
        g_values = ValueListState{};
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kValueListHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGDATASET(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitDataSet(dialog, lParam); return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kValuesSource:
        case kColumnSource:
          if (HIWORD(lParam) == BN_CLICKED) ChooseSource(dialog, static_cast<int>(wParam));
          return TRUE;
        case kEdit:
          // Typing a limit implies wanting one, so the limited choice is checked for the user.
          if (HIWORD(lParam) == EN_CHANGE && !g_dataSet.opening && !IsDlgButtonChecked(dialog, kMaxRows))
            CheckRadioButton(dialog, kAllRows, kMaxRows, kMaxRows);
          return TRUE;
        case kEditValues: RunSourceDialog(dialog, true); return TRUE;
        case kChooseColumn: RunSourceDialog(dialog, false); return TRUE;
        case kPreview: ShowPreview(dialog); return TRUE;
        case IDOK: DataSetOk(dialog); return TRUE;
        case IDCANCEL: DataSetCancel(dialog); return TRUE;
        default: break;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kDataSetHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}
