// The column dialog "Column" ("Spalten") and the lookup dialog "DefineLookup" ("Werte
// anzeigen") of the document's current object.
//
// "Column" has two modes. Binding mode (property FOMP_BINDING) binds the object to a
// column of the form's tables: the column must be free among its siblings and, inside a
// table window, of the table the window shows (the conflict dialogs settle both); the
// binding is "table", NUL, "column", NUL, NUL and the object takes the column's type. List
// mode (any other property: a pick list or a rule's value set) names the column a list
// takes its values from: a value set of source 1 whose column type fits the object. With
// the palette's column choice pending the dialog takes that choice and confirms itself.
// OK is enabled exactly when the column combo's text is one of its items.
//
// "DefineLookup" edits the field's LookupDesc: the lookup table with its match and result
// columns, the field whose value is matched, and what a value without a row does. An
// unbound field takes the result column's type; a bound one must fit it. The dialogs are
// modal: one state of each serves.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/designer/attribute_dialogs.h"
#include "form/runtime/field_rules.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/lookups.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"

extern "C" {
// Lets the user pick tables and columns for the current object and writes the choice into its
// properties. Both dialogs load the old value into a file-level state, select the table, fill the
// column combos from that selection, and only then select columns, so the order of these steps
// matters. OK checks for conflicts and leaves the dialog open when one is found or a property
// cannot be stored. A successful OK or a delete marks the form changed, and the End functions
// clear the state before closing. References travel as NUL-separated texts, built by ColumnRef and
// taken apart by SplitRef.
BOOL CALLBACK DLGCOLUMN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDEFINELOOKUP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

ORVEK_EXPORTS(ORVEK_EXPORT(DLGCOLUMN) ORVEK_EXPORT(DLGDEFINELOOKUP))

namespace {

constexpr int kTables = 180, kColumns = 181, kDelete = 100;
constexpr DWORD kColumnHelp = 26696, kLookupHelp = 26677;
constexpr int kColumnTextTaken = 64;
constexpr WORD kTableColumnType = 13;
// Removed together with FOMP_EXPRESSION when the object is bound to a column.
constexpr WORD kFormulaExtra = 66;
// The palette gets no size with PALM_GETCHOICE, so the buffer has to hold whatever choice it
// writes.
constexpr int kChoiceSize = 134;

// Reads the text shown in the control, typed or chosen, where SelectedText reads the selected list
// item. The buffer has one byte more than the limit for the closing NUL, and the string is cut to
// what was really read.
std::string ComboText(HWND dialog, int id, int limit) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  int n = GetDlgItemText(dialog, id, text.data(), limit + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The selected item's text ("" without a selection).
std::string SelectedText(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  LRESULT i = combo ? SendMessage(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (i == CB_ERR) return "";
  LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  std::string text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  // The closing NUL must not stay in the string. ColumnRef would add its own behind it, and the
  // doubled NUL would end the reference after the table.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Selects the item that is `text`, else (a creator-qualified name the list shows bare, or
// the other way round) the one of the same bare name, else entry 0.
void SelectOrFirst(HWND dialog, int id, const std::string& text) {
  int found = text.empty() ? -1 : FormListFindItem(dialog, id, text.c_str(), TRUE, TRUE);
  if (found < 0 && !text.empty()) {
    HWND combo = GetDlgItem(dialog, id);
    LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
    // The second pass compares both names without their qualifier and without regard to case, so a
    // stored "A.PARTS" finds an item "Parts". The first such item wins.
    std::string bare = FrtStripQualifier(text.c_str());
    for (LRESULT i = 0; i < n && found < 0; ++i) {
      char item[FOM_COLUMNREFSIZE] = "";
      // An item that would not fit the buffer with its NUL is passed over.
      if (SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof item)) continue;
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      if (lstrcmpi(FrtStripQualifier(item), bare.c_str()) == 0) found = static_cast<int>(i);
    }
    if (found >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  }
  if (found < 0) SendDlgItemMessage(dialog, id, CB_SETCURSEL, 0, 0);
}

std::string ColumnRef(const std::string& table, const std::string& column) {
  // Single characters are appended because a "\0" literal would count as an empty string and add
  // nothing. "PARTS" and "NO" give 5 + 1 + 2 + 2 = 10 bytes, and callers must pass size(), not a
  // string length.
  return table + '\0' + column + '\0' + '\0';
}

// The two texts of a reference (table, column) within `length` bytes.
bool SplitRef(const char* p, size_t length, std::string* table, std::string* column) {
  const char* end = p + length;
  size_t t = strnlen(p, length);
  // Without a NUL inside the given length there is no second text, and both results are left as
  // they were.
  if (p + t >= end) return false;
  const char* c = p + t + 1;
  *table = std::string(p, t);
  *column = std::string(c, strnlen(c, static_cast<size_t>(end - c)));
  // An empty table counts as no reference although both results have been written by then, so a
  // caller that goes on after false has to clear them.
  return !table->empty();
}

// ---- "Column" ----

struct ColumnState {
  FormDocument* document = nullptr;
  FormObject* object = nullptr;
  // FOMP_BINDING puts the dialog into binding mode; with any other property the value is a value
  // set.
  WORD property = 0;
  bool binding = false;
  bool onForm = false;    // the object lies directly on the form
  // Decides whether the delete button is enabled. It describes the object itself, even when the
  // value shown comes from the palette.
  bool hadValue = false;  // the object had the property
  std::string table, column;  // the current value, empty without one
} g_column;

// Refills the column combo for the selected table and leaves it empty without one. It neither
// selects a column nor updates OK, so each caller does both afterwards.
void FillColumns(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kColumns);
  std::string table = SelectedText(dialog, kTables);
  FormDocument* d = g_column.document;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (table.empty() || !d) return;
  // Binding mode and objects directly on the form list the columns from the form's catalogue, the
  // other cases through the document's cursor. InitColumn chooses the source of the tables by the
  // same condition, and the two have to stay in step.
  if (g_column.binding || g_column.onForm)
    SqleFillColumnList(d->catalog, table.c_str(), combo, TRUE, FALSE, 1);
  else
    LISTLISTCOLUMNS(combo, d->cursor, table.c_str(), d->user, TRUE, 0, 0);
}

void ColumnChanged(HWND dialog) {
  std::string text = ComboText(dialog, kColumns, kColumnTextTaken);
  bool listed = !text.empty() && FormListFindItem(dialog, kColumns, text.c_str(), TRUE, FALSE) >= 0;
  EnableWindow(GetDlgItem(dialog, IDOK), listed ? TRUE : FALSE);
}

// The current value: the palette's column choice when the dialog is to take it, else the
// object's property (in list mode only a value set of a column).
void ReadCurrentValue() {
  FormDocument* d = g_column.document;
  FormObject* o = g_column.object;
  void* data = nullptr;
  WORD length = 0;
  g_column.hadValue = FomGetPropPtr(o, g_column.property, &data, &length) != FALSE;
  if (d && (d->flagsB & FORMB_TAKESELECTION) && d->toolPalette) {
    char choice[kChoiceSize] = {};
    SendMessage(d->toolPalette, PALM_GETCHOICE, 0, reinterpret_cast<LPARAM>(choice));
    // The last two bytes are cleared so that the table and column texts end within the buffer
    // however long the choice is.
    choice[sizeof choice - 1] = choice[sizeof choice - 2] = 0;
    if (choice[0] && SplitRef(choice, sizeof choice, &g_column.table, &g_column.column)) return;
    // An empty or unreadable choice is dropped, and the object's own property is used after all.
    g_column.table.clear();
    g_column.column.clear();
  }
  if (!g_column.hadValue) return;
  const char* p = static_cast<const char*>(data);
  // A binding is the bare reference, while a value set has a ValueSetHead in front of it. Both
  // forms are written by ColumnOk.
  if (g_column.binding) {
    SplitRef(p, length, &g_column.table, &g_column.column);
    return;
  }
  ValueSetHead head{};
  // Data shorter than the head cannot be a value set and leaves table and column empty.
  if (length < sizeof head) return;
  std::memcpy(&head, p, sizeof head);
  if (head.source == VALUESET_TABLE) SplitRef(p + sizeof head, length - sizeof head, &g_column.table, &g_column.column);
}

void InitColumn(HWND dialog, LPARAM lParam) {
  g_column = ColumnState{};
  g_column.document = FetDialogDocument(LOWORD(lParam));
  g_column.property = HIWORD(lParam);
  g_column.binding = g_column.property == FOMP_BINDING;
  FormDocument* d = g_column.document;
  FormObject* o = d ? d->currentObject : nullptr;
  g_column.object = o;
  FormObject* parent = o ? FomGetParent(o) : nullptr;
  g_column.onForm = d && parent == d->form;
  ReadCurrentValue();
  HWND tables = GetDlgItem(dialog, kTables);
  if (d && (g_column.binding || g_column.onForm))
    FrtFillTableList(tables, d->form, g_column.onForm, TRUE, FALSE, 1);
  else if (d)
    LISTLISTTABLESTYPE(tables, d->cursor, d->user, LISTTABLES_ALL, TRUE);
  std::string table = g_column.table;
  // With no current value a table is proposed: the one the parent shows, else one of the form's
  // that FrtFindUnusedTable finds. For value sets other than a pick list nothing is proposed and
  // entry 0 is selected.
  if (table.empty() && (g_column.binding || g_column.property == FOMP_PICKLIST)) {
    char shown[FOM_COLUMNREFSIZE] = "";
    if (parent && FomGetProp(parent, FOMP_TABLE, shown, sizeof shown) > 0 && shown[0]) {
      shown[sizeof shown - 1] = 0;
      table = shown;
    } else if (LPCSTR unused = d ? FrtFindUnusedTable(d->form) : nullptr) {
      table = unused;
    }
  }
  SelectOrFirst(dialog, kTables, table);
  // Reads the table combo's selection, so it has to follow the selection of the table and come
  // before any column is looked for.
  FillColumns(dialog);
  HWND columns = GetDlgItem(dialog, kColumns);
  std::string column = g_column.column;
  // A pick list without a value starts with the column its own field is bound to.
  if (column.empty() && o && !g_column.binding && g_column.property == FOMP_PICKLIST) {
    char ref[FOM_COLUMNREFSIZE] = "";
    std::string boundTable;
    if (FomGetProp(o, FOMP_BINDING, ref, sizeof ref) > 0) SplitRef(ref, sizeof ref, &boundTable, &column);
  }
  int at = -1;
  if (!column.empty()) {
    at = FormListFindItem(dialog, kColumns, column.c_str(), TRUE, TRUE);
  } else if (g_column.binding && parent) {
    // A new binding starts with a column not yet used under the same parent.
    at = FrtFindUnusedColumn(columns, parent, SelectedText(dialog, kTables).c_str(), FALSE, TRUE);
    if (at >= 0) SendMessage(columns, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  if (at < 0) SendMessage(columns, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL raises no CBN_SELCHANGE, so the dialog sends itself the notification. This runs
  // ColumnChanged and gives OK its first state.
  SendMessage(dialog, WM_COMMAND, kColumns, MAKELONG(HandleToWord(columns), CBN_SELCHANGE));
  EnableWindow(GetDlgItem(dialog, kDelete), g_column.hadValue ? TRUE : FALSE);
  FrtSetDialogCaption(dialog, d ? d->form : nullptr, o);
  FetSetUpDesignDialog(dialog);
  // Posted, not sent, so it is handled after the initialisation has finished. ColumnOk applies its
  // usual checks, and the dialog stays open for the user if one of them fails.
  if (d && (d->flagsB & FORMB_TAKESELECTION)) PostMessage(dialog, WM_COMMAND, IDOK, 0);
}

void EndColumn(HWND dialog, int result) {
  // The request to take the palette's choice is dropped however the dialog ends, cancel included,
  // or the next opening would take it again. It has to happen before the reset loses the document.
  if (g_column.document) g_column.document->flagsB &= ~FORMB_TAKESELECTION;
  g_column = ColumnState{};
  EndDialog(dialog, result);
}

void ColumnOk(HWND dialog) {
  // The IDOK that InitColumn posts does not come from the button, so the button's state is tested
  // here. A text that is not in the list is never stored.
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
  FormDocument* d = g_column.document;
  FormObject* o = g_column.object;
  std::string table = SelectedText(dialog, kTables);
  std::string column = ComboText(dialog, kColumns, kColumnTextTaken);
  if (!d || !o || table.empty() || column.empty()) return;
  std::string ref = ColumnRef(table, column);
  if (g_column.binding) {
    // The conflict checks answer TRUE when the column must not be taken. They come before the
    // first change to the object, so a refusal leaves it as it was.
    if (FrtCheckColumnInUse(dialog, d, ref.c_str(), TRUE)) return;
    if (!g_column.onForm) {
      if (FrtCheckTableConflict(dialog, d, table.c_str(), TRUE, TRUE, FALSE)) return;
      // Inside a table window the table belongs to the window, so it is stored at the parent. The
      // size counts the closing NUL.
      FomSetProp(FomGetParent(o), FOMP_TABLE, table.c_str(), static_cast<SHORT>(table.size() + 1));
    }
    // A bound object takes its value from the column, so an expression it had before is removed.
    FomDeleteProp(o, FOMP_EXPRESSION);
    FomDeleteProp(o, kFormulaExtra);
    if (!FomSetProp(o, FOMP_BINDING, ref.data(), static_cast<SHORT>(ref.size()))) return;
    FrtBindColumnType(o, table.c_str(), column.c_str());
    FormAddExpressionItem(o, d);
  } else {
    if (FrtCheckColumnTypeConflict(dialog, d, ref.c_str(), TRUE)) return;
    ValueSetHead head{VALUESET_TABLE, 0, 0};
    // The head goes in front of the reference as raw bytes, the layout ReadCurrentValue reads
    // back. The length passed on is head plus reference, so the NULs inside are kept.
    std::string value(reinterpret_cast<const char*>(&head), sizeof head);
    value += ref;
    if (!FomSetProp(o, g_column.property, value.data(), static_cast<SHORT>(value.size()))) return;
  }
  FetMarkFormChanged(d);
  EndColumn(dialog, 1);
}

void DeleteColumn(HWND dialog) {
  FormObject* o = g_column.object;
  if (!o || FormMessage(dialog, IDS_FET_DELETECOLUMN, IDS_FORM_WARNINGCAPTION, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // If the sort entry cannot be removed the property is kept and the dialog stays open.
  if (!FrtRemoveSortColumn(o)) return;
  BOOL removed = FomDeleteProp(o, g_column.property);
  if (removed) FetMarkFormChanged(g_column.document);
  // The dialog closes even when the property could not be deleted, but then with 0 and without
  // marking the form changed.
  EndColumn(dialog, removed ? 1 : 0);
}

// ---- "DefineLookup" ----

constexpr int kLookupTable = 180, kSourceField = 181, kMatchColumn = 182, kResultColumn = 183;
constexpr int kDefaultText = 10, kMessageText = 11, kLookupLimit = 79;
// The two choices are buttons 30 and 33, so the radio group is always set over the whole range
// from 30 to 33.
constexpr int kMissEmpty = 30, kMissDefault = 33;
constexpr int kReportBox = 130, kReportStatus = 131, kReportBeep = 132;
constexpr WORD kSourceFields = FRT_LIST_CHILDREN | FRT_LIST_COMBO | FRT_LIST_DATA | FRT_LIST_CLEAR;

struct LookupState {
  FormDocument* document = nullptr;
  FormObject* object = nullptr;
  LookupDesc desc{};
  // Keeps the texts set by InitLookup from counting as typed, which would switch the miss action
  // to the default text.
  bool opening = false;
} g_lookup;

// A text in the descriptor may fill its array without a closing NUL, hence the bounded length.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Match and result column come from the same table, so both combos are refilled together. Callers
// select the entries afterwards.
void FillLookupColumns(HWND dialog) {
  FormDocument* d = g_lookup.document;
  std::string table = SelectedText(dialog, kLookupTable);
  for (int id : {kMatchColumn, kResultColumn}) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    if (d && !table.empty()) LISTLISTCOLUMNS(combo, d->cursor, table.c_str(), d->user, TRUE, 0, 0);
  }
}

void InitLookup(HWND dialog, LPARAM lParam) {
  g_lookup = LookupState{};
  g_lookup.opening = true;
  FormDocument* d = FetDialogDocument(LOWORD(lParam));
  g_lookup.document = d;
  FormObject* o = d ? d->currentObject : nullptr;
  g_lookup.object = o;
  // The source fields offered are the object's siblings: for a table column those in its table
  // window, otherwise the form's objects.
  FormObject* owner = o && FomGetType(o) == kTableColumnType ? FomGetParent(o) : d ? d->form : nullptr;
  char name[FOM_NAMESIZE] = "";
  FetObjectName(o, name, sizeof name);
  SetDlgItemText(dialog, 90, name);
  SetDlgItemText(dialog, 91, name);
  bool had = o && FomGetProp(o, FOMP_LOOKUP, &g_lookup.desc, sizeof g_lookup.desc) == static_cast<int>(sizeof g_lookup.desc);
  // A property of another size may have been read in part, so the descriptor is emptied again.
  if (!had) g_lookup.desc = LookupDesc{};
  // Asks whether the property exists, not whether it could be read, so a lookup of an unexpected
  // size can still be deleted.
  EnableWindow(GetDlgItem(dialog, kDelete), o && FomHasProp(o, FOMP_LOOKUP) ? TRUE : FALSE);
  const LookupDesc& l = g_lookup.desc;
  if (d) LISTLISTTABLESTYPE(GetDlgItem(dialog, kLookupTable), d->cursor, d->user, LISTTABLES_ALL, TRUE);
  SelectOrFirst(dialog, kLookupTable, Field(l.table, sizeof l.table));
  if (owner) FrtFillObjectList(GetDlgItem(dialog, kSourceField), owner, nullptr, kSourceFields);
  SelectOrFirst(dialog, kSourceField, Field(l.sourceField, sizeof l.sourceField));
  // Needs the table selected above and must come before the two columns are looked for in the
  // refilled combos.
  FillLookupColumns(dialog);
  SelectOrFirst(dialog, kMatchColumn, Field(l.matchColumn, sizeof l.matchColumn));
  SelectOrFirst(dialog, kResultColumn, Field(l.resultColumn, sizeof l.resultColumn));
  for (int id : {kDefaultText, kMessageText}) SendDlgItemMessage(dialog, id, EM_LIMITTEXT, kLookupLimit, 0);
  SetDlgItemText(dialog, kDefaultText, Field(l.defaultText, sizeof l.defaultText).c_str());
  SetDlgItemText(dialog, kMessageText, Field(l.message, sizeof l.message).c_str());
  CheckRadioButton(dialog, kMissEmpty, kMissDefault, l.missAction == LOOKUP_MISS_EMPTY ? kMissEmpty : kMissDefault);
  CheckDlgButton(dialog, kReportBox, (l.reportFlags & LOOKUP_REPORT_BOX) ? 1 : 0);
  CheckDlgButton(dialog, kReportStatus, (l.reportFlags & LOOKUP_REPORT_STATUS) ? 1 : 0);
  CheckDlgButton(dialog, kReportBeep, (l.reportFlags & LOOKUP_REPORT_BEEP) ? 1 : 0);
  FrtSetDialogCaption(dialog, d ? d->form : nullptr, o);
  FetSetUpDesignDialog(dialog);
  g_lookup.opening = false;
}

void EndLookup(HWND dialog, int result) {
  g_lookup = LookupState{};
  EndDialog(dialog, result);
}

void CopyText(char* out, size_t size, const std::string& text) {
  std::memset(out, 0, size);
  // Copies at most size - 1 characters into a zeroed array, so a NUL always follows: with size 8 a
  // text of 7 is copied whole and one of 12 is cut to 7.
  std::memcpy(out, text.data(), text.size() < size ? text.size() : size - 1);
}

void LookupOk(HWND dialog) {
  FormDocument* d = g_lookup.document;
  FormObject* o = g_lookup.object;
  if (!d || !o) return;
  std::string table = SelectedText(dialog, kLookupTable);
  std::string match = SelectedText(dialog, kMatchColumn), result = SelectedText(dialog, kResultColumn);
  std::string ref = ColumnRef(table, result);
  // An unbound field has no column to dictate its type and takes the result column's. The
  // catalogue is asked first, and SqleDescribeColumn only when it answers 0; if both give no type
  // the field keeps its own.
  if (!FomHasProp(o, FOMP_BINDING)) {
    BYTE type = static_cast<BYTE>(SqleGetColumnInfo(d->catalog, table.c_str(), result.c_str(), SQLE_COLINFO_TYPE));
    TblColumn described{};
    if (!type && !table.empty() && !result.empty() &&
        SqleDescribeColumn(d->form, d->documentWindow, ref.c_str(), d->connection, &described))
      type = described.type;
    if (type) FomSetProp(o, FOMP_DATATYPE, &type, 1);
  } else if (FrtCheckColumnTypeConflict(dialog, d, ref.c_str(), TRUE)) {
    // The result column does not fit the bound field's type: nothing has been written to the
    // descriptor yet and the dialog stays open.
    return;
  }
  LookupDesc& l = g_lookup.desc;
  CopyText(l.table, sizeof l.table, table);
  CopyText(l.matchColumn, sizeof l.matchColumn, match);
  CopyText(l.resultColumn, sizeof l.resultColumn, result);
  CopyText(l.sourceField, sizeof l.sourceField, SelectedText(dialog, kSourceField));
  l.missAction = IsDlgButtonChecked(dialog, kMissDefault) ? LOOKUP_MISS_DEFAULT : LOOKUP_MISS_EMPTY;
  CopyText(l.defaultText, sizeof l.defaultText, ComboText(dialog, kDefaultText, kLookupLimit));
  l.reportFlags = 0;
  if (IsDlgButtonChecked(dialog, kReportBox)) l.reportFlags |= LOOKUP_REPORT_BOX;
  if (IsDlgButtonChecked(dialog, kReportStatus)) l.reportFlags |= LOOKUP_REPORT_STATUS;
  if (IsDlgButtonChecked(dialog, kReportBeep)) l.reportFlags |= LOOKUP_REPORT_BEEP;
  CopyText(l.message, sizeof l.message, ComboText(dialog, kMessageText, kLookupLimit));
  // The descriptor is stored as one block of fixed size, the size InitLookup demands when it reads
  // it back. If this fails the dialog stays open.
  if (!FomSetProp(o, FOMP_LOOKUP, &l, sizeof l)) return;
  FormAddExpressionItem(o, d);
  FetMarkFormChanged(d);
  EndLookup(dialog, 1);
}

void DeleteLookup(HWND dialog) {
  FormObject* o = g_lookup.object;
  if (!o || FormMessage(dialog, IDS_FET_DELETELOOKUP, IDS_FORM_WARNINGCAPTION, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // The result is 1 only when the property was really removed, and the document has to be marked
  // before EndLookup clears the state.
  BOOL removed = FomDeleteProp(o, FOMP_LOOKUP);
  if (removed) FetMarkFormChanged(g_lookup.document);
  EndLookup(dialog, removed ? 1 : 0);
}

}  // namespace

// ---- Launchers ----

int FetShowColumnDialog(HWND owner, FormDocument* document, WORD property) {
  return FetRunDesignDialog(owner, "Column", DLGCOLUMN, MAKELONG(FetDocumentWord(document), property));
}

int FetShowLookupDialog(HWND owner, FormDocument* document) {
  // "DefineLookup" always edits FOMP_LOOKUP, so the high word is unused and 0.
  return FetRunDesignDialog(owner, "DefineLookup", DLGDEFINELOOKUP, MAKELONG(FetDocumentWord(document), 0));
}

// ---- Dialog procedures ----

BOOL CALLBACK DLGCOLUMN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitColumn(dialog, lParam); return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kTables:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            FillColumns(dialog);
            // Setting the selection by message raises no notification, so ColumnChanged is called
            // directly to bring OK up to date with the new table.
            SendDlgItemMessage(dialog, kColumns, CB_SETCURSEL, 0, 0);
            ColumnChanged(dialog);
          }
          return TRUE;
        case kColumns: {
          // Completing puts text into the combo, which reports it as typed again.
          static bool completing = false;
          if (completing) return TRUE;
          if (HIWORD(lParam) == CBN_EDITCHANGE) {
            completing = true;
            FormComboAutoComplete(GetDlgItem(dialog, kColumns));
            completing = false;
          }
          // Checked after the completion, so OK is judged by the completed text and not by the
          // letters typed so far.
          if (HIWORD(lParam) == CBN_EDITCHANGE || HIWORD(lParam) == CBN_SELCHANGE) ColumnChanged(dialog);
          return TRUE;
        }
        case kDelete: DeleteColumn(dialog); return TRUE;
        case IDOK: ColumnOk(dialog); return TRUE;
        case IDCANCEL: EndColumn(dialog, 0); return TRUE;
        default: break;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kColumnHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGDEFINELOOKUP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: InitLookup(dialog, lParam); return TRUE;
    case WM_COMMAND:
      switch (wParam) {
        case kDefaultText:
          // Typing a default text selects the button that uses it, sparing the user a second step.
          if (HIWORD(lParam) == EN_CHANGE && !g_lookup.opening)
            CheckRadioButton(dialog, kMissEmpty, kMissDefault, kMissDefault);
          return TRUE;
        case kLookupTable:
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            // The old columns belong to the former table, so both combos are refilled and set to
            // their first entry.
            FillLookupColumns(dialog);
            SendDlgItemMessage(dialog, kMatchColumn, CB_SETCURSEL, 0, 0);
            SendDlgItemMessage(dialog, kResultColumn, CB_SETCURSEL, 0, 0);
          }
          return TRUE;
        case kDelete: DeleteLookup(dialog); return TRUE;
        case IDOK: LookupOk(dialog); return TRUE;
        case IDCANCEL: EndLookup(dialog, 0); return TRUE;
        default: break;
      }
      break;
    case KDM_HELP: return KrnShowHelp(lParam, kLookupHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}
