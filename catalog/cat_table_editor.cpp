// Creating a table: the table-information dialog (name, label, comment, source of the
// columns), the column editor that creating and modifying a table share, and the DDL the
// catalog issues from the column list: CREATE TABLE, CREATE UNIQUE INDEX for unique
// columns, LABEL ON and COMMENT ON, all in one transaction that is committed only when
// every statement ran. Modifying is cat_modify.cpp.
//
// Column editor states: NEW (the fields describe a column being typed), SHOWN (they show
// a listed column), CHANGED (a shown column's fields were edited). Apply turns NEW or
// CHANGED into a list entry; selecting another entry asks to apply pending changes.
//
// Names typed by the user must be identifiers (STRGISVALIDSQLIDENTIFIER) and are written
// as the server reads them (SRVCAPQUOTENAME); label and comment texts are literals with
// their quotes doubled.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "catalog/cat_table_editor.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace cattbl {

// Creates a table from what the user enters in two dialogs. CatCreateTable points g_create at a
// CreateState on its stack, and nearly all helpers here work on that state, so it must be set
// before they are called. SetFields copies a ColumnDef into the edit fields and Apply checks the
// fields and copies them back; list entries refer to columns by index. On OK the DDL functions
// walk the columns in order, and EndChange commits or rolls back what they did. The second dialog
// is skipped when a transfer from another source has already made the table.
CreateState* g_create = nullptr;

int ServerType() { return g_create->info->serverType; }
// The numbers are the server capability numbers; in this code 3 governs labels and 5 governs
// comments.
bool Cap(int n) { return SRVCAPQUERYSERVERBOOL(ServerType(), n) != FALSE; }

// Type indexes count from 1, so that 0 can stand for no type; an index outside the server's list
// gives null, which callers have to expect.
const SrvColTypeInfo* TypeEntry(WORD index) {
  int count = SRVCAPQUERYSERVERINT(ServerType(), 4);
  const SrvColTypeInfo* types = SRVCAPQUERYCOLTYPEINFO(ServerType());
  return types && index >= 1 && index <= count ? &types[index - 1] : nullptr;
}

// Kinds by type code: 7 decimal (length and scale), 3 to 5 with a length, 6 long.
int Kind(BYTE code) { return code == 7 ? 7 : (code >= 3 && code <= 5) ? 4 : code == 6 ? 6 : 0; }

std::string Quoted(const char* name) { return SrvQuotedPath(ServerType(), name); }

// Doubles the quotes and nothing more: it's becomes it''s. The enclosing quotes are not added
// here.
std::string Literal(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    out += *p;
    if (*p == '\'') out += '\'';
  }
  return out;
}

std::string FieldText(HWND dialog, int id) {
  char buffer[300] = "";
  // Text beyond 299 characters is cut; a missing or empty field gives an empty string.
  GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

void Message(HWND dialog, UINT text, int focus) {
  CatMessage(dialog, text, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  // Focus 0 leaves the fields alone. Otherwise the whole text of the field is selected, so that
  // typing replaces the wrong entry.
  if (focus) {
    SetFocus(GetDlgItem(dialog, focus));
    SendDlgItemMessage(dialog, focus, EM_SETSEL, 0, MAKELPARAM(0, -1));
  }
}

// ---- the column list ----

void Renumber() {
  BYTE at = 0;
  // Positions count the live columns without gaps: for A, a deleted B and C they are 0, 255 and 1.
  for (ColumnDef& c : g_create->columns) c.position = (c.flags & CDF_DELETED) ? 255 : at++;
}

int LiveCount() {
  int n = 0;
  for (const ColumnDef& c : g_create->columns) n += !(c.flags & CDF_DELETED);
  return n;
}

// Ignores case. `skip` is the index of the column being edited, so that it does not count as its
// own duplicate; -1 skips nothing.
int FindLive(const char* name, int skip) {
  for (size_t i = 0; i < g_create->columns.size(); ++i)
    if (static_cast<int>(i) != skip && !(g_create->columns[i].flags & CDF_DELETED) &&
        lstrcmpi(g_create->columns[i].name, name) == 0)
      return static_cast<int>(i);
  return -1;
}

void FillList(HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, 70);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < g_create->columns.size(); ++i) {
    const ColumnDef& c = g_create->columns[i];
    if (c.flags & CDF_DELETED) continue;
    LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
    // Deleted columns are not listed, so a list position is not a column index. With column 1 of
    // three deleted, list position 1 carries index 2.
    SendMessage(list, LB_SETITEMDATA, at, static_cast<LPARAM>(i));
    if (static_cast<int>(i) == select) SendMessage(list, LB_SETCURSEL, at, 0);
  }
}

void ShowLengthFields(HWND dialog, BYTE code) {
  // Decimal types use the pair 13 and 14 for length and scale, the others the single field 12; the
  // ids from 95 on are shown and hidden along with them.
  bool decimal = Kind(code) == 7;
  for (int id : {12, 95}) ShowWindow(GetDlgItem(dialog, id), decimal ? SW_HIDE : SW_SHOW);
  for (int id : {13, 14, 96, 97}) ShowWindow(GetDlgItem(dialog, id), decimal ? SW_SHOW : SW_HIDE);
}

WORD ChosenTypeIndex(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 111, CB_GETCURSEL, 0, 0);
  // 0 for no selection, which TypeEntry turns into null.
  return at < 0 ? 0 : static_cast<WORD>(SendDlgItemMessage(dialog, 111, CB_GETITEMDATA, at, 0));
}

// Works out each control afresh from the edit state, the chosen type and the server's
// capabilities. It must run after state and shown have been set, since both are read here.
void UpdateEnables(HWND dialog) {
  const SrvColTypeInfo* t = TypeEntry(ChosenTypeIndex(dialog));
  int kind = t ? Kind(t->typeCode) : 0;
  const ColumnDef* shown = g_create->shown >= 0 ? &g_create->columns[g_create->shown] : nullptr;
  // True for a column that the table being modified already had, as against one added in this
  // dialog; the two have different limits below.
  bool existing = g_create->modify && shown && !(shown->flags & CDF_NEW) && g_create->state != EDIT_NEW;
  bool lengthOn = t && ((kind == 4 && t->lengthRule != 0) || kind == 7);
  // An existing column can change its length only for the kinds with a single length, and only
  // with capability 9; a decimal stays as it is.
  if (existing) lengthOn = t && kind == 4 && t->lengthRule != 0 && Cap(9);
  for (int id : {12, 13, 14}) EnableWindow(GetDlgItem(dialog, id), lengthOn);
  bool nullable = t && t->nullAllowed;
  bool required = nullable;
  // When modifying, a new column may be made required only while the table holds no rows, because
  // rows already there would have no value for it.
  if (g_create->modify) required = existing ? Cap(9) && nullable : Cap(17) && !g_create->holdsRows && nullable;
  EnableWindow(GetDlgItem(dialog, 50), required);
  bool unique = kind != 6;
  // A unique column needs an index, hence the privilege. A new column in a table that holds rows
  // is excluded.
  if (g_create->modify) unique = unique && g_create->indexPrivilege && (existing || !g_create->holdsRows);
  EnableWindow(GetDlgItem(dialog, 51), unique);
  EnableWindow(GetDlgItem(dialog, 11), !existing || Cap(10));
  EnableWindow(GetDlgItem(dialog, 111), !existing);
  bool something = g_create->state != EDIT_NEW || !FieldText(dialog, 11).empty();
  EnableWindow(GetDlgItem(dialog, 15), something && Cap(3));
  EnableWindow(GetDlgItem(dialog, 16), something && Cap(5));
  // Deleted entries stay in the vector and count towards the maximum here.
  bool room = static_cast<int>(g_create->columns.size()) < kMaxColumns;
  if (g_create->modify) room = room && LiveCount() > 0 && Cap(7);
  EnableWindow(GetDlgItem(dialog, 100), room);
  bool selected = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0) >= 0;
  EnableWindow(GetDlgItem(dialog, 101), selected && (!existing || Cap(8)));
  // The same test as in AskPending: an empty name in the NEW state means that nothing has been
  // typed yet.
  bool pending = g_create->state == EDIT_CHANGED || (g_create->state == EDIT_NEW && !FieldText(dialog, 11).empty());
  EnableWindow(GetDlgItem(dialog, 102), pending && !FieldText(dialog, 11).empty());
  // A typed name is enough, because OK applies it before it looks at the list.
  EnableWindow(GetDlgItem(dialog, IDOK), !FieldText(dialog, 11).empty() || LiveCount() > 0);
  if (g_create->modify) EnableWindow(GetDlgItem(dialog, 104), Cap(4));
}

void SetFields(HWND dialog, const ColumnDef* c) {
  // Setting a field's text sends EN_CHANGE at once. While `filling` is set, ColumnEditorMessage
  // does not take these for the user's edits; without it, showing a column would mark it as
  // changed.
  g_create->filling = true;
  // Negative numbers mean not given and show as an empty field, the reverse of ReadNumber.
  auto number = [](SHORT v) { return v < 0 ? std::string() : std::to_string(v); };
  SetDlgItemText(dialog, 11, c ? c->name : "");
  // A null column empties the fields and selects the type with index 1.
  WORD index = c ? c->typeIndex : 1;
  int n = static_cast<int>(SendDlgItemMessage(dialog, 111, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendDlgItemMessage(dialog, 111, CB_GETITEMDATA, i, 0) == index) SendDlgItemMessage(dialog, 111, CB_SETCURSEL, i, 0);
  const SrvColTypeInfo* t = TypeEntry(index);
  BYTE code = t ? t->typeCode : 1;
  ShowLengthFields(dialog, code);
  // The stored length goes into field 12 or field 13 by the kind of type, and the field not in use
  // is emptied.
  SetDlgItemText(dialog, 12, c && Kind(code) != 7 ? number(c->length).c_str() : "");
  SetDlgItemText(dialog, 13, c && Kind(code) == 7 ? number(c->length).c_str() : "");
  SetDlgItemText(dialog, 14, c && Kind(code) == 7 ? number(c->scale).c_str() : "");
  CheckDlgButton(dialog, 50, c && c->required);
  CheckDlgButton(dialog, 51, c && c->unique);
  SetDlgItemText(dialog, 15, c ? c->label : "");
  SetDlgItemText(dialog, 16, c ? c->comment : "");
  g_create->filling = false;
}

// An empty field is -1; false (with the message shown) for a bad number.
bool ReadNumber(HWND dialog, int id, int maximum, SHORT* value) {
  std::string text = FieldText(dialog, id);
  *value = -1;
  if (text.empty()) return true;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // A rest after the digits is refused, so "12a" fails, and so does a text of blanks, from which
  // strtol takes nothing.
  if (!end || *end || v < 0 || v > maximum) {
    Message(dialog, IDS_CAT_BADNUMBER, id);
    return false;
  }
  *value = static_cast<SHORT>(v);
  return true;
}

// Checks the fields in full before it writes to any column, so a false return leaves the column
// list unchanged. True also covers the case where there was nothing to apply.
bool Apply(HWND dialog) {
  std::string name = FieldText(dialog, 11);
  // An untouched empty editor counts as success; otherwise OK could not be used after the last
  // column had been applied.
  if (g_create->state == EDIT_NEW && name.empty()) return true;
  if (g_create->state == EDIT_SHOWN) return true;
  const SrvColTypeInfo* t = TypeEntry(ChosenTypeIndex(dialog));
  if (!t) return false;
  bool isNew = g_create->state == EDIT_NEW;
  // -1 for a new column, which has no entry yet that the duplicate search should pass over.
  int self = isNew ? -1 : g_create->shown;
  if (!STRGISVALIDSQLIDENTIFIER(name.c_str())) {
    Message(dialog, IDS_CAT_BADCOLUMNNAME, 11);
    return false;
  }
  if (FindLive(name.c_str(), self) >= 0) {
    Message(dialog, IDS_CAT_DUPLICATECOLUMN, 11);
    return false;
  }
  bool existing = g_create->modify && !isNew && !(g_create->columns[g_create->shown].flags & CDF_NEW);
  // A column added to a table that exists must be able to hold nulls, so types that never allow
  // them are refused here and not by the server.
  if (g_create->modify && !existing && !t->nullAllowed) {
    Message(dialog, IDS_CAT_NOTNULLTYPE, 111);
    return false;
  }
  int kind = Kind(t->typeCode);
  SHORT length = -1, scale = -1;
  int lengthField = kind == 7 ? 13 : 12;
  if (kind == 4 || kind == 7) {
    if (!ReadNumber(dialog, lengthField, t->maxLength, &length)) return false;
    if (kind == 7 && !ReadNumber(dialog, 14, t->maxScale, &scale)) return false;
    // Rule 1 makes the number compulsory; with another rule an empty field stays -1, and the type
    // is then written without it.
    if ((length < 0 && t->lengthRule == 1) || (kind == 7 && scale < 0 && t->scaleRule == 1)) {
      Message(dialog, IDS_CAT_NEEDSLENGTH, lengthField);
      return false;
    }
    // An empty field has become -1 and passes; a typed 0 does not.
    if (length == 0) {
      Message(dialog, IDS_CAT_BADNUMBER, lengthField);
      return false;
    }
    const ColumnDef* old = existing ? &g_create->columns[g_create->shown] : nullptr;
    if (old && kind == 4 && old->length > 0 && length >= 0 && length < old->length) {
      // An existing column keeps at least its length: its rows must still fit.
      SetDlgItemText(dialog, lengthField, std::to_string(old->length).c_str());
      Message(dialog, IDS_CAT_CANNOTSHORTEN, lengthField);
      return false;
    }
    // The scale counts digits within the length: 5 with scale 2 passes, 5 with scale 7 does not.
    // Without a length there is nothing to compare with.
    if (kind == 7 && scale > length && length > 0) {
      Message(dialog, IDS_CAT_BADNUMBER, 14);
      return false;
    }
  }
  ColumnDef fresh = {};
  // `c` is the listed entry itself when editing, but a local for a new column, which joins the
  // vector only after it has been filled.
  ColumnDef& c = isNew ? fresh : g_create->columns[g_create->shown];
  // The flags compare the fields with the stored values, so they must be set before those are
  // overwritten below.
  if (existing) {
    if (lstrcmp(name.c_str(), c.loadName) != 0) c.flags |= CDF_NAMECHANGED;
    if (t->typeCode != c.typeCode || (IsDlgButtonChecked(dialog, 50) ? 1 : 0) != c.required) c.flags |= CDF_TYPECHANGED;
    if ((c.length >= 0 && length >= 0 && c.length != length) || (Kind(c.typeCode) == 7 && c.scale != scale))
      c.flags |= CDF_LENGTHCHANGED;
  }
  lstrcpyn(c.name, name.c_str(), sizeof c.name);
  if (isNew) {
    // A new column has no earlier name, so its first name stands in for the loaded one.
    lstrcpyn(c.loadName, name.c_str(), sizeof c.loadName);
    c.flags = CDF_NEW;
  }
  std::string label = FieldText(dialog, 15), comment = FieldText(dialog, 16);
  c.labelChanged = label != c.label;
  c.commentChanged = comment != c.comment;
  lstrcpyn(c.label, label.c_str(), sizeof c.label);
  lstrcpyn(c.comment, comment.c_str(), sizeof c.comment);
  c.typeCode = t->typeCode;
  c.typeIndex = ChosenTypeIndex(dialog);
  c.length = length;
  c.scale = scale;
  c.required = IsDlgButtonChecked(dialog, 50) ? 1 : 0;
  c.unique = IsDlgButtonChecked(dialog, 51) ? 1 : 0;
  int index = g_create->shown;
  if (isNew) {
    // `c` refers to `fresh` in this case and not into the vector, so it stays valid when the
    // vector grows.
    g_create->columns.push_back(fresh);
    index = static_cast<int>(g_create->columns.size()) - 1;
  }
  Renumber();
  // The list is rebuilt because name or order may have changed; this selects the applied column
  // again, and shown and state are then set to match.
  FillList(dialog, index);
  g_create->shown = index;
  g_create->state = EDIT_SHOWN;
  UpdateEnables(dialog);
  return true;
}

// Pending changes before another column is shown: TRUE to go on.
bool AskPending(HWND dialog) {
  bool pending = g_create->state == EDIT_CHANGED || (g_create->state == EDIT_NEW && !FieldText(dialog, 11).empty());
  if (!pending) return true;
  int answer = CatMessage(dialog, IDS_CAT_APPLYFIRST, IDS_CAT_QUESTIONCAPTION, MB_YESNOCANCEL | MB_ICONQUESTION);
  // Cancel stops the action that asked. Yes lets it go on only if Apply succeeds, and No goes on
  // without storing the edits.
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) return Apply(dialog);
  return true;
}

void NewColumn(HWND dialog) {
  SetFields(dialog, nullptr);
  // Position -1 takes the selection away, so that no listed column seems to be the one being
  // edited.
  SendDlgItemMessage(dialog, 70, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  g_create->state = EDIT_NEW;
  g_create->shown = -1;
  // The focus goes to the name, the first thing a new column needs.
  SetFocus(GetDlgItem(dialog, 11));
  UpdateEnables(dialog);
}

void ShowSelected(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  // The item data, not the list position, is the index into the columns.
  int index = static_cast<int>(SendDlgItemMessage(dialog, 70, LB_GETITEMDATA, at, 0));
  g_create->shown = index;
  SetFields(dialog, &g_create->columns[index]);
  // Set after the fields have been filled, so that the column starts out unedited.
  g_create->state = EDIT_SHOWN;
  UpdateEnables(dialog);
}

void DeleteSelected(HWND dialog) {
  LRESULT at = SendDlgItemMessage(dialog, 70, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  int index = static_cast<int>(SendDlgItemMessage(dialog, 70, LB_GETITEMDATA, at, 0));
  ColumnDef& c = g_create->columns[index];
  // At least one column that the table had from the start must remain; columns added in this
  // dialog do not count, even if several are listed.
  if (g_create->modify && !(c.flags & CDF_NEW)) {
    int originals = 0;
    for (const ColumnDef& o : g_create->columns) originals += !(o.flags & (CDF_NEW | CDF_DELETED));
    if (originals <= 1) {
      Message(dialog, IDS_CAT_LASTORIGINAL);
      return;
    }
  }
  // The entry is marked and not erased, so the indexes of the columns after it stay the same.
  // loadName is left alone, while the emptied name is free for another column.
  c.flags |= CDF_DELETED;
  c.name[0] = '\0';
  Renumber();
  // When creating, nothing on the server corresponds to the marked entries, so after the last live
  // column the vector can be emptied and the editor starts again.
  if (LiveCount() == 0 && !g_create->modify) {
    g_create->columns.clear();
    FillList(dialog, -1);
    NewColumn(dialog);
    return;
  }
  FillList(dialog, -1);
  LRESULT count = SendDlgItemMessage(dialog, 70, LB_GETCOUNT, 0, 0);
  // Selects the column that moved up into the gap, or the new last one: deleting position 2 of 3
  // leaves two entries and selects position 1.
  SendDlgItemMessage(dialog, 70, LB_SETCURSEL, std::min<LRESULT>(at, count - 1), 0);
  ShowSelected(dialog);
}

// ---- the DDL ----

bool Execute(HWND dialog, const std::string& statement) {
  return DBSCOMPILEEXECUTE(dialog, g_create->info->connection, statement.c_str()) != FALSE;
}

// Puts the parts into the places of a text resource. With "A %% B %%" and the parts x and y, the
// first pass finds no "%1", takes the "%%" and gives "A x B %%"; the second gives "A x B y".
std::string Merge(UINT id, std::initializer_list<std::string> parts) {
  std::string text = CatText(id);
  size_t at = 0;
  int n = 1;
  for (const std::string& part : parts) {
    // "%%" places in order; the label templates number theirs "%1" to "%3".
    std::string numbered = "%" + std::to_string(n++);
    // The nearer of the two kinds of place is taken, so numbered places are filled in ascending
    // order too.
    size_t p = text.find(numbered, at);
    size_t q = text.find("%%", at);
    size_t place = p != std::string::npos && (q == std::string::npos || p < q) ? p : q;
    // Parts for which the text has no place are dropped without an error.
    if (place == std::string::npos) break;
    size_t width = place == p ? numbered.size() : 2;
    text.replace(place, width, part);
    // The search goes on behind the inserted part, so a percent sign in a name or comment is not
    // taken for a place.
    at = place + part.size();
  }
  return text;
}

std::string TypeText(const ColumnDef& c) {
  const SrvColTypeInfo* t = TypeEntry(c.typeIndex);
  // The name for DDL comes first, and the displayed name serves when the server has none of its
  // own for the type. An unknown type gives an empty text.
  std::string text = t ? (t->ddlName[0] ? t->ddlName : t->displayName) : "";
  if (t && c.typeCode >= 3 && c.typeCode <= 6 && t->lengthRule != 0 && c.length > 0)
    text += " (" + std::to_string(c.length) + ")";
  // Length 5 with scale 2 appends " (5,2)", and a scale that was not given appends " (5)". The
  // scale is never written without a length.
  if (t && c.typeCode == 7 && t->lengthRule != 0 && c.length > 0) {
    text += " (" + std::to_string(c.length);
    if (t->scaleRule != 0 && c.scale >= 0) text += "," + std::to_string(c.scale);
    text += ")";
  }
  return text;
}

std::string NullText(const ColumnDef& c) {
  const SrvColTypeInfo* t = TypeEntry(c.typeIndex);
  // Capability 24 reverses which case is spelled out: without it required columns get NOT NULL,
  // with it the columns that may be null get NULL. The other case adds nothing.
  if (!Cap(24)) return c.required ? CatText(IDS_CAT_NOTNULL) : "";
  return !c.required && t && t->nullAllowed ? CatText(IDS_CAT_NULL) : "";
}

bool CreateStatement(HWND dialog) {
  std::string text = Merge(IDS_CAT_CREATETABLESQL, {Quoted(g_create->table)});
  std::vector<const ColumnDef*> live;
  // The pointers lead into g_create->columns, which must not change until the statement has been
  // built. Live columns are gathered first so that the last one is known for the closing
  // parenthesis.
  for (const ColumnDef& c : g_create->columns)
    if (!(c.flags & CDF_DELETED)) live.push_back(&c);
  for (size_t i = 0; i < live.size(); ++i) {
    text += Quoted(live[i]->name) + " " + TypeText(*live[i]) + NullText(*live[i]);
    // The closing parenthesis comes from here, while the opening one is expected in the CREATE
    // TABLE text. The blank after it separates the options that may follow.
    text += i + 1 == live.size() ? ") " : ", ";
  }
  char options[256] = "";
  // Options are optional: a false return or an empty text leaves the statement as it is.
  if (DBTLGETCREATEOPTIONS(dialog, 1, options) && options[0]) text += options;
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, g_create->table, 0, IDS_CAT_CREATINGTABLE, 0);
  return Execute(dialog, text);
}

// 1 done, -1 nothing to do, 0 failed.
int UniqueColumns(HWND dialog, bool changedOnly) {
  int result = -1;
  for (const ColumnDef& c : g_create->columns) {
    // With changedOnly, a column that was already unique when it was loaded is passed over, as a
    // second index on it is not wanted.
    if ((c.flags & CDF_DELETED) || !c.unique || (changedOnly && c.uniqueAtLoad)) continue;
    CatStatus(dialog, IDS_CAT_SETTINGUNIQUE);
    std::string index = "JST" + std::to_string(GetTickCount());
    int limit = SRVCAPQUERYSERVERINT(ServerType(), 0);
    if (limit > 0 && static_cast<int>(index.size()) > limit) index.resize(static_cast<size_t>(limit - 1));
    // Several unique columns within one tick get names of their own.
    static unsigned serial = 0;
    index += "_" + std::to_string(++serial % 1000);
    // One failing index ends the work with 0. Indexes made before it are not dropped here; the
    // caller's rollback undoes them.
    if (!Execute(dialog, Merge(IDS_CAT_UNIQUEINDEX, {Quoted(index.c_str()), Quoted(g_create->table), Quoted(c.name)}))) {
      CatStatus(dialog, IDS_CAT_READY);
      return 0;
    }
    CatStatus(dialog, IDS_CAT_UNIQUESET);
    result = 1;
  }
  return result;
}

std::string ColumnPath(const ColumnDef& c) {
  char creator[81] = "", bare[81] = "";
  // Only the bare table name is used, the creator is split off and left out: OWNER.PARTS with
  // column QTY gives PARTS.QTY before quoting.
  STRGEXTRACTUSERTABLE(g_create->table, creator, bare);
  std::string path = std::string(bare) + "." + c.name;
  return Quoted(path.c_str());
}

// 0 failed, 1 done, 255 nothing done.
int ColumnLabels(HWND dialog) {
  int result = 255;
  CatStatus(dialog, IDS_CAT_UPDATINGCOLUMNCOMMENTS);
  for (const ColumnDef& c : g_create->columns) {
    if (c.flags & CDF_DELETED) continue;
    // Labels and comments are tested separately, since a server may have one without the other;
    // columns with neither change cause no statement.
    if (Cap(3) && c.labelChanged) {
      if (!Execute(dialog, Merge(IDS_CAT_LABELON, {CatText(IDS_CAT_COLUMNWORD), ColumnPath(c), Literal(c.label)})))
        return 0;
      result = 1;
    }
    if (Cap(5) && c.commentChanged) {
      if (!Execute(dialog, Merge(IDS_CAT_COMMENTON, {CatText(IDS_CAT_COLUMNWORD), ColumnPath(c), Literal(c.comment)})))
        return 0;
      result = 1;
    }
  }
  // Reached only when no statement failed; after a failure the status line is left to the caller.
  CatStatus(dialog, IDS_CAT_READY);
  return result;
}

bool TableLabels(HWND dialog) {
  CatStatus(dialog, IDS_CAT_UPDATINGTABLECOMMENTS);
  std::string table = Quoted(g_create->table);
  // A server without the capability counts as success, so its absence does not make the creation
  // fail. Empty texts are sent too.
  bool ok = !Cap(3) || Execute(dialog, Merge(IDS_CAT_LABELON, {CatText(IDS_CAT_TABLEWORD), table, Literal(g_create->label)}));
  if (ok && Cap(5))
    ok = Execute(dialog, Merge(IDS_CAT_COMMENTON, {CatText(IDS_CAT_TABLEWORD), table, Literal(g_create->comment)}));
  CatStatus(dialog, IDS_CAT_READY);
  return ok;
}

void EndChange(HWND dialog, bool commit) {
  // The frame is told before and after the end of the transaction, for a commit and a rollback
  // alike, so the two notifications must stay paired around it.
  DOCNOTIFYFRAME(g_create->window, KFN_BEGINDBCHANGE);
  if (commit)
    DBSCOMMIT(dialog, g_create->info->connection);
  else
    DBSROLLBACK(dialog, g_create->info->connection);
  DOCNOTIFYFRAME(g_create->window, KFN_ENDDBCHANGE);
}

bool CreateAll(HWND dialog) {
  // Each step runs only if the ones before it succeeded. The table has to come first, since the
  // indexes, labels and comments name it.
  bool ok = CreateStatement(dialog);
  // Only 0 is failure: -1 here and 255 from ColumnLabels mean that there was nothing to do and
  // must not cause a rollback.
  ok = ok && UniqueColumns(dialog, false) != 0;
  ok = ok && ColumnLabels(dialog) != 0;
  ok = ok && TableLabels(dialog);
  if (ok) {
    CatStatus(dialog, IDS_CAT_TABLECREATED);
    EndChange(dialog, true);
  } else {
    // The wait cursor covers the rollback only and is then replaced by the one found before.
    HCURSOR old = SetCursor(catModule.waitCursor);
    EndChange(dialog, false);
    SetCursor(old);
    CatStatus(dialog, IDS_CAT_READY);
  }
  // False keeps the column dialog open, so the user can correct the columns and try again after
  // the rollback.
  return ok;
}

void CaseField(HWND dialog, int id, int limitCap) {
  // Limits the length of the text and nothing else; the server gives the maximum under the number
  // limitCap.
  SendDlgItemMessage(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(SRVCAPQUERYSERVERINT(ServerType(), limitCap)), 0);
}

// Names are shown as the server keeps them: upper case, lower case or as typed.
std::string CaseName(std::string s) {
  // Rule 0 turns the name to upper case and rule 1 to lower case; any other value keeps it as
  // typed. Names are cut at 128 characters.
  int rule = SRVCAPQUERYSERVERINT(ServerType(), 5);
  char buffer[129];
  lstrcpyn(buffer, s.c_str(), sizeof buffer);
  if (rule == 0) ToolsUpperCase(buffer);
  if (rule == 1) ToolsLowerCase(buffer);
  return buffer;
}

}  // namespace cattbl

using namespace cattbl;

extern "C" {

}  // extern "C"

namespace cattbl {

void FillTypeList(HWND dialog) {
  int count = SRVCAPQUERYSERVERINT(ServerType(), 4);
  const SrvColTypeInfo* types = SRVCAPQUERYCOLTYPEINFO(ServerType());
  for (int i = 0; types && i < count; ++i) {
    // Several server types may share one displayed name; the first of them is listed and the later
    // ones are skipped.
    if (SendDlgItemMessage(dialog, 111, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(types[i].displayName)) >= 0)
      continue;
    LRESULT at = SendDlgItemMessage(dialog, 111, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(types[i].displayName));
    // The 1-based type index is stored with the item, so the choice does not depend on the order
    // in which the combo box shows its entries.
    SendDlgItemMessage(dialog, 111, CB_SETITEMDATA, at, i + 1);
  }
  CaseField(dialog, 11, 1);
  SendDlgItemMessage(dialog, 12, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessage(dialog, 13, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessage(dialog, 14, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessage(dialog, 15, EM_LIMITTEXT, 30, 0);
  SendDlgItemMessage(dialog, 16, EM_LIMITTEXT, 254, 0);
}

void ShowColumn(HWND dialog, int index) {
  FillList(dialog, index);
  // A negative index opens the editor on an empty new column, otherwise the listed column is
  // selected and shown.
  if (index < 0) {
    NewColumn(dialog);
    return;
  }
  ShowSelected(dialog);
}

// Handles the commands that both column dialogs have in common and returns FALSE for the rest.
// `onOk` does the actual work once the pending column has been applied; the dialog closes only if
// it returns true.
BOOL ColumnEditorMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL (*onOk)(HWND dialog)) {
  if (message != WM_COMMAND) return FALSE;
  WORD id = LOWORD(wParam);
  // The notification code is taken from the high word of lParam and the control id from wParam,
  // the 16-bit layout of WM_COMMAND.
  WORD code = HIWORD(lParam);
  if (!g_create->filling && ((id >= 11 && id <= 16 && code == EN_CHANGE) || ((id == 50 || id == 51) && code == BN_CLICKED) ||
                             (id == 111 && code == CBN_SELCHANGE))) {
    if (id == 11 && code == EN_CHANGE) {
      // The name as the server will keep it.
      std::string typed = FieldText(dialog, 11), cased = CaseName(typed);
      if (cased != typed) {
        // Writing the text back sends EN_CHANGE again from within this one; the flag stops that
        // inner message from being handled as an edit.
        g_create->filling = true;
        SetDlgItemText(dialog, 11, cased.c_str());
        // Setting the text moves the caret to the start, so it is put behind the last character
        // for typing to continue.
        SendDlgItemMessage(dialog, 11, EM_SETSEL, 0, MAKELPARAM(cased.size(), cased.size()));
        g_create->filling = false;
      }
    }
    if (id == 111) {
      const SrvColTypeInfo* t = TypeEntry(ChosenTypeIndex(dialog));
      ShowLengthFields(dialog, t ? t->typeCode : 1);
      g_create->filling = true;
      // Length and scale belong to the type chosen before, and may even be in a field that is now
      // hidden, so they are emptied.
      for (int f : {12, 13, 14}) SetDlgItemText(dialog, f, "");
      g_create->filling = false;
    }
    // NEW stays NEW while the user types; only a shown column becomes CHANGED.
    if (g_create->state == EDIT_SHOWN) g_create->state = EDIT_CHANGED;
    UpdateEnables(dialog);
    return TRUE;
  }
  if (id == 70 && code == LBN_SELCHANGE) {
    int previous = g_create->shown;
    if (!AskPending(dialog)) {
      // The list box has already moved to the entry clicked on. Refilling it puts the selection
      // back on the column still in the fields, or on none if `previous` is -1.
      FillList(dialog, previous);
      return TRUE;
    }
    ShowSelected(dialog);
    return TRUE;
  }
  switch (id) {
    case 100:
      if (g_create->state == EDIT_CHANGED && !AskPending(dialog)) return TRUE;
      // A typed new column is applied without a question, since asking for the next one implies
      // that it is wanted; a bad field keeps it in the editor.
      if (g_create->state == EDIT_NEW && !FieldText(dialog, 11).empty() && !Apply(dialog)) return TRUE;
      NewColumn(dialog);
      return TRUE;
    case 101:
      if (g_create->state == EDIT_CHANGED && !AskPending(dialog)) return TRUE;
      DeleteSelected(dialog);
      return TRUE;
    case 102:
      Apply(dialog);
      return TRUE;
    case IDOK:
      // The column still in the fields belongs to the table too, so it is applied first; if it is
      // not accepted, the dialog stays.
      if (!Apply(dialog)) return TRUE;
      // A table needs at least one column, so OK does nothing on an empty list.
      if (LiveCount() == 0) return TRUE;
      if (onOk(dialog)) EndDialog(dialog, TRUE);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}


// The source buttons, the combo of activities, the file button and OK by the state of
// the name and the chosen source.
void EnableSources(HWND dialog) {
  // Nothing about the table can be described until it has a name, so label, comment and OK all
  // depend on this.
  bool named = !FieldText(dialog, 10).empty();
  EnableWindow(GetDlgItem(dialog, 11), named && Cap(3));
  EnableWindow(GetDlgItem(dialog, 91), named && Cap(3));
  EnableWindow(GetDlgItem(dialog, 12), named && Cap(5));
  EnableWindow(GetDlgItem(dialog, 92), named && Cap(5));
  // The clipboard source is offered only while the clipboard holds the kernel's own transfer
  // format.
  EnableWindow(GetDlgItem(dialog, 31), IsClipboardFormatAvailable(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)));
  EnableWindow(GetDlgItem(dialog, 32), SendDlgItemMessage(dialog, 110, CB_GETCOUNT, 0, 0) > 0);
  EnableWindow(GetDlgItem(dialog, 33), DFFCOUNTFILTERS(DFF_IMPORT) > 0);
  // A source that can no longer be had gives way to the keyboard.
  for (int id : {31, 32, 33})
    if (IsDlgButtonChecked(dialog, id) && !IsWindowEnabled(GetDlgItem(dialog, id))) CheckRadioButton(dialog, 30, 33, 30);
  // The combo of activities and the file controls follow the chosen source, so this has to come
  // after the fallback above has settled it.
  EnableWindow(GetDlgItem(dialog, 110), IsDlgButtonChecked(dialog, 32));
  bool file = IsDlgButtonChecked(dialog, 33);
  for (int id : {101, 94, 95}) EnableWindow(GetDlgItem(dialog, id), file);
  EnableWindow(GetDlgItem(dialog, IDOK), named);
}

// OK of the table-information dialog: the name checked, then the table made from the
// chosen source by the kernel's transfer, its label and comment written, all committed
// together or rolled back. False keeps the dialog open.
bool TakeTableInfo(HWND dialog) {
  std::string name = FieldText(dialog, 10);
  // Label and comment are taken over before the checks, as TableLabels and the column dialog's
  // creation read them from the state.
  lstrcpyn(g_create->label, FieldText(dialog, 11).c_str(), sizeof g_create->label);
  lstrcpyn(g_create->comment, FieldText(dialog, 12).c_str(), sizeof g_create->comment);
  if (!STRGISVALIDSQLIDENTIFIER(name.c_str())) {
    Message(dialog, IDS_CAT_BADNAME, 10);
    return false;
  }
  // With capability 34 the table name is preceded by the database: SAMPLE and PARTS give
  // SAMPLE.PARTS.
  std::string full = Cap(34) ? std::string(g_create->info->database) + "." + name : name;
  lstrcpyn(g_create->table, full.c_str(), sizeof g_create->table);
  if (DBTLTABLEEXISTS(dialog, g_create->info->connection, g_create->table)) {
    Message(dialog, IDS_CAT_TABLEEXISTS, 10);
    return false;
  }
  // Reset on each attempt, so that an earlier one cannot make CatCreateTable skip the column
  // dialog.
  g_create->byTransfer = false;
  if (!IsDlgButtonChecked(dialog, 31) && !IsDlgButtonChecked(dialog, 32) && !IsDlgButtonChecked(dialog, 33))
    return true;  // typed in: the column dialog follows
  DBCURSOR cursor = g_create->info->connection;
  BOOL moved = FALSE;
  if (IsDlgButtonChecked(dialog, 31)) {
    // The clipboard object belongs to this function and is destroyed whether or not the transfer
    // succeeded.
    HWND clip = CBSCREATEOBJECT();
    moved = clip && DFFDOTBLCREATION(dialog, "", reinterpret_cast<LPARAM>(clip), cursor, g_create->table, 1, 0);
    if (clip) CBSDESTROYOBJECT(clip);
  } else if (IsDlgButtonChecked(dialog, 32)) {
    LRESULT at = SendDlgItemMessage(dialog, 110, CB_GETCURSEL, 0, 0);
    HWND source = at >= 0 ? reinterpret_cast<HWND>(SendDlgItemMessage(dialog, 110, CB_GETITEMDATA, at, 0)) : nullptr;
    // The handle was stored when the combo was filled, so it is checked again in case that window
    // has gone since.
    moved = source && IsWindow(source) &&
            DFFDOTBLCREATION(dialog, "", reinterpret_cast<LPARAM>(source), cursor, g_create->table, 1, 0);
  } else {
    // Without a chosen file there is nothing to transfer; the focus goes to the file button and
    // the dialog stays open.
    if (!g_create->importFile.fileName[0]) {
      SetFocus(GetDlgItem(dialog, 101));
      return false;
    }
    moved = DFFDOTBLCREATION(dialog, g_create->importFile.fileName, g_create->importFile.typeIndex, cursor,
                             g_create->table, 1, 0);
  }
  // The kernel told the user why a transfer failed, and rolled it back.
  if (!moved) return false;
  bool labelled = TableLabels(dialog);
  // Table, label and comment share this one decision: if the labels fail, the transferred table is
  // rolled back with them.
  EndChange(dialog, labelled);
  if (!labelled) return false;
  // Tells CatCreateTable that the table exists already and the column dialog is not needed.
  g_create->byTransfer = true;
  return true;
}

}  // namespace cattbl

BOOL CALLBACK DLGCREATENEWTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The types must be in the combo box before NewColumn, which selects the first of them.
      FillTypeList(dialog);
      g_create->columns.clear();
      NewColumn(dialog);
      DGTLCENTERDIALOG(dialog);
      // FALSE because NewColumn has set the focus itself; with TRUE Windows would move it to the
      // first control.
      return FALSE;
    case KDM_HELP:
      DocCallHelp(HELP_CAT_CREATETABLE, lParam);
      return TRUE;
    default:
      return ColumnEditorMessage(dialog, message, wParam, lParam, [](HWND d) -> BOOL { return CreateAll(d); });
  }
}

// The table information dialog's full height, kept while it is shortened (one runs at a
// time: it is modal).
static int g_fullTableInfoHeight = 0;

extern "C" {

BOOL CALLBACK DLGGETTABLEINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CaseField(dialog, 10, 0);
      SendDlgItemMessage(dialog, 11, EM_LIMITTEXT, 30, 0);
      SendDlgItemMessage(dialog, 12, EM_LIMITTEXT, 254, 0);
      SetDlgItemText(dialog, 10, g_create->table);
      SetDlgItemText(dialog, 11, g_create->label);
      SetDlgItemText(dialog, 12, g_create->comment);
      SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELPARAM(0, -1));
      LISTLISTDOCUMENTTYPE(GetDlgItem(dialog, 110), 0, 0x4000, TRUE);
      SendDlgItemMessage(dialog, 110, CB_SETCURSEL, 0, 0);
      g_create->importFile = FileDialogInfo{};
      // Shortened to end one pixel above the divider's bottom until "Von >>"; placed where
      // the full dialog would be centred, 10 pixels higher.
      RECT full, divider;
      // The full size is measured before the dialog is shortened, as command 100 later restores
      // exactly this height.
      GetWindowRect(dialog, &full);
      GetWindowRect(GetDlgItem(dialog, 96), &divider);
      int width = full.right - full.left, height = full.bottom - full.top;
      g_fullTableInfoHeight = height;
      DWORD at = DGTLGETSCREENCENTER(GetParent(dialog), width, height);
      // The casts to SHORT keep a negative coordinate negative; as a plain word, -10 would be
      // 65526. With the top at 100 and the divider's bottom at 300, the height is 199.
      MoveWindow(dialog, static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at)) - 10, width,
                 divider.bottom - full.top - 1, FALSE);
      EnableSources(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 10 && HIWORD(lParam) == EN_CHANGE) {
        std::string typed = FieldText(dialog, 10), cased = CaseName(typed);
        if (cased != typed) {
          // This sends EN_CHANGE once more, but the text then already has the right case, so the
          // nested call does not set it again.
          SetDlgItemText(dialog, 10, cased.c_str());
          SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELPARAM(cased.size(), cased.size()));
        }
        EnableSources(dialog);
        return TRUE;
      }
      switch (LOWORD(wParam)) {
        case 30: case 31: case 32: case 33:
          EnableSources(dialog);
          return TRUE;
        case 100: {
          RECT full;
          GetWindowRect(dialog, &full);
          // Position and width stay and the height grows back to the stored one, which uncovers
          // the source controls.
          MoveWindow(dialog, full.left, full.top, full.right - full.left, g_fullTableInfoHeight, TRUE);
          CheckRadioButton(dialog, 30, 33, 30);
          // The dialog does not shrink again while it is open, so the button has no further use.
          EnableWindow(GetDlgItem(dialog, 100), FALSE);
          EnableSources(dialog);
          return TRUE;
        }
        case 101: {
          FileDialogInfo info{};
          info.mode = FDI_MODE_IMPORT;
          info.flags = 16420;
          LoadString(catModule.instance, IDS_CAT_IMPORTTABLE, info.caption, sizeof info.caption);
          // A cancelled file dialog leaves the file chosen earlier and the table name untouched.
          if (!OPENDODLGOPEN(dialog, &info)) return TRUE;
          g_create->importFile = info;
          DGTLCHOPSTATICPATH(GetDlgItem(dialog, 95), info.fileName);
          // The file's name up to its first "." names the table.
          std::string name = info.fileName;
          // "/tmp/parts.v2.csv" gives "parts", which CaseName then turns into PARTS on an
          // upper-case server. The result replaces a name typed before.
          size_t slash = name.find_last_of("/\\");
          if (slash != std::string::npos) name = name.substr(slash + 1);
          name = CaseName(name.substr(0, name.find('.')));
          SetDlgItemText(dialog, 10, name.c_str());
          EnableSources(dialog);
          return TRUE;
        }
        case IDOK:
          if (TakeTableInfo(dialog)) EndDialog(dialog, TRUE);
          return TRUE;
        case IDCANCEL:
          // Cancel empties what the dialog had collected, so the state describes no table.
          g_create->table[0] = g_create->label[0] = g_create->comment[0] = '\0';
          g_create->byTransfer = false;
          EndDialog(dialog, FALSE);
          return TRUE;
      }
      break;
    case KDM_HELP:
      DocCallHelp(HELP_CAT_TABLEINFO, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // extern "C"

BOOL CatCreateTable(HWND window, BOOL service) {
  CreateState state;
  state.window = window;
  state.info = CatInfoOf(window);
  if (!state.info) return FALSE;
  // The previous state is kept and put back at the end, so a nested call does not disturb an outer
  // one and g_create never points to a state that has gone.
  CreateState* outer = g_create;
  g_create = &state;
  int r = DialogBox(catModule.instance, "GetTableInfo", window, DLGGETTABLEINFO);
  // The column dialog follows only after an OK, and only if no transfer has made the table.
  if (r == TRUE && !state.byTransfer) r = DialogBox(catModule.instance, "CreateNewTable", window, DLGCREATENEWTABLE);
  // DialogBox returns -1 when a dialog could not be created, which is reported here for either of
  // the two.
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  // The name is published only on success; after a cancel the value from an earlier creation
  // remains.
  if (r == TRUE) lstrcpyn(catModule.createdTable, state.table, sizeof catModule.createdTable);
  g_create = outer;
  return r == TRUE;
}
