// Table and column checks of the run time and the designer: the object that shows a table
// or a column, whether a column's data type fits an object (type families), whether a
// table or column is already used elsewhere (with the conflict dialogs that resolve it),
// the lists of objects and tables a list box shows, and the document's tables handed to
// its form object (FrtReloadFormTables).
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

// The table and column of a binding (FOMP_BINDING: two texts); false without one.
bool BindingOf(const FormObject* o, std::string* table, std::string* column) {
  void* data;
  WORD length;
  if (!o || !FomGetPropPtr(o, FOMP_BINDING, &data, &length) || !length) return false;
  auto* p = static_cast<const char*>(data);
  auto* end = static_cast<const char*>(std::memchr(p, 0, length));
  if (!end) return false;
  size_t rest = length - static_cast<size_t>(end + 1 - p);
  auto* columnEnd = static_cast<const char*>(std::memchr(end + 1, 0, rest));
  if (!columnEnd) return false;
  table->assign(p, end);
  column->assign(end + 1, columnEnd);
  return true;
}

// The two texts of a column reference.
void RefParts(LPCSTR ref, std::string* table, std::string* column) {
  table->assign(ref ? ref : "");
  column->assign(ref ? ref + table->size() + 1 : "");
}

std::string TableOf(const FormObject* o) {
  char shown[FOM_COLUMNREFSIZE] = "";
  if (o && FomGetProp(o, FOMP_TABLE, shown, sizeof shown) <= 0) shown[0] = 0;
  return shown;
}

bool ShowsTable(FormObject* o, LPCSTR table) {
  std::string shown = TableOf(o);
  return !shown.empty() && lstrcmpi(shown.c_str(), table) == 0;
}

std::string AfterCreator(const std::string& table) {
  size_t dot = table.find('.');
  return dot == std::string::npos ? table : table.substr(dot + 1);
}

// A direct child: the wanted table as stored when it names its creator, else against the
// bound table without its creator; an empty wanted table matches any.
bool BoundTo(const FormObject* o, const std::string& table, const std::string& column, bool asStored) {
  std::string boundTable, boundColumn;
  if (!BindingOf(o, &boundTable, &boundColumn) || lstrcmpi(boundColumn.c_str(), column.c_str()) != 0) return false;
  if (table.empty()) return true;
  if (asStored || table.find('.') != std::string::npos) return lstrcmpi(boundTable.c_str(), table.c_str()) == 0;
  return lstrcmpi(AfterCreator(boundTable).c_str(), table.c_str()) == 0;
}

FormDocument* DocumentOf(FormObject* o) { return FrtGetObjectDocument(o); }

// The data type of the column: the catalogue's, else a throw-away description; 0 unknown.
BYTE ColumnType(FormDocument* d, LPCSTR ref) {
  std::string table, column;
  RefParts(ref, &table, &column);
  if (LONG type = SqleGetColumnInfo(d->catalog, table.c_str(), column.c_str(), SQLE_COLINFO_TYPE))
    return static_cast<BYTE>(type);
  TblColumn described{};
  if (SqleDescribeColumn(d->form, d->documentWindow, ref, d->connection, &described)) return described.type;
  return 0;
}

// The 16-bit handle of the document's record, as its window keeps it.
WORD DocumentWord(const FormDocument* d) {
  return d && d->documentWindow ? GetWindowWord(d->documentWindow, FORMDOC_WINDOWWORD) : 0;
}

}  // namespace

BOOL FrtTypesFit(BYTE objectType, BYTE columnType) {
  auto family = [](BYTE t) -> int {
    switch (t) {
      case DBTYPE_INTEGER:
      case DBTYPE_SMALLINT: return 1;
      case DBTYPE_FLOAT:
      case DBTYPE_DECIMAL:
      case FRT_TYPE_DOUBLE: return 3;
      case DBTYPE_VARCHAR:
      case DBTYPE_CHAR: return 4;
      case DBTYPE_DATE:
      case DBTYPE_DATETIME: return 8;
      default: return 0x100 + t;
    }
  };
  return family(objectType) == family(columnType);
}

FormObject* FrtGetDataSource(FormObject* object) {
  LPARAM source = 0;
  if (!object || FomGetProp(object, FOMP_SOURCE, &source, sizeof source) != sizeof source) return nullptr;
  return reinterpret_cast<FormObject*>(source);
}

FormObject* FrtFindTableObject(FormObject* object, LPCSTR table) {
  if (!object || !table) return nullptr;
  if (ShowsTable(object, table)) return object;
  // Containers show tables; a table window whose columns are not made yet is one too.
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1))
    if ((FomFirstChild(c, 1) || c->type == FOMT_TABLE) && ShowsTable(c, table)) return c;
  return nullptr;
}

FormObject* FrtFindColumnObject(FormObject* object, LPCSTR table, LPCSTR column) {
  if (!object || !column) return nullptr;
  std::string wantedTable, wantedColumn = column;
  if (table) {
    wantedTable = table;
  } else {
    char t[FOM_COLUMNREFSIZE] = "", c[FOM_COLUMNREFSIZE] = "";
    if (std::strlen(column) >= sizeof t) return nullptr;
    STRGEXTRACTTABLECOLUMN(column, t, c);
    wantedTable = t;
    wantedColumn = c;
  }
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    if (BoundTo(c, wantedTable, wantedColumn, false)) return c;
    for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1))
      if (BoundTo(g, wantedTable, wantedColumn, true)) return g;
  }
  return nullptr;
}

void FrtBindColumnType(FormObject* object, LPCSTR table, LPCSTR column) {
  if (!object) return;
  FormDocument* d = DocumentOf(object);
  FormCatalog* catalog = d ? d->catalog : nullptr;
  BYTE type = static_cast<BYTE>(SqleGetColumnInfo(catalog, table, column, SQLE_COLINFO_TYPE));
  // The length is what a typed text is cut to: a text column's width. A number's or a
  // date's text is never cut (the decimals of a DECIMAL are no length).
  bool text = type == DBTYPE_CHAR || type == DBTYPE_VARCHAR;
  BYTE length = text ? static_cast<BYTE>(SqleGetColumnInfo(catalog, table, column, SQLE_COLINFO_WIDTH)) : 0;
  FomSetProp(object, FOMP_DATATYPE, &type, sizeof type);
  FomSetProp(object, FOMP_COLUMNLENGTH, &length, sizeof length);
  bool edit = object->type == FOMT_FIELD || (object->type == FOMT_MULTILINE && (type == DBTYPE_CHAR || type == DBTYPE_VARCHAR));
  if (edit && object->window) SendMessage(object->window, EM_LIMITTEXT, 255, 0);
}

BOOL FrtCheckColumnTypeConflict(HWND owner, FormDocument* document, LPCSTR columnRef, BOOL show) {
  FormObject* current = document ? document->currentObject : nullptr;
  if (!current || !columnRef) return FALSE;
  BYTE objectType = static_cast<BYTE>(FomSendMessage(current, FOMM_GETDATATYPE, 0, 0));
  if (!objectType) return FALSE;
  if (FrtTypesFit(objectType, ColumnType(document, columnRef))) return FALSE;
  if (show) FormMessage(owner, IDS_FRT_WRONGTYPE, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION);
  return TRUE;
}

int FrtRunTableConflictDialog(HWND owner, FormDocument* document, BYTE a, BYTE b) {
  LPARAM parameter = static_cast<LPARAM>(MAKELONG(DocumentWord(document), MAKEWORD(a, b)));
  int result = static_cast<int>(
      DialogBoxParam(FormModuleInstance(), "TableConflict", owner, DLGTABLECONFLICT, parameter));
  if (result == -1) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
  if (owner) UpdateWindow(owner);
  return result;
}

BOOL FrtCheckTableConflict(HWND owner, FormDocument* document, LPCSTR table, BOOL showDialog, BOOL useParent,
                           BOOL same) {
  FormObject* current = document ? document->currentObject : nullptr;
  if (useParent && current) current = current->parent;
  if (!current || !table) return FALSE;
  std::string shown = TableOf(current);
  if (shown.empty()) return FALSE;
  bool equal = lstrcmpi(shown.c_str(), table) == 0;
  if (same ? !equal : equal) return FALSE;
  // Only OK resolves it: a dialog that could not be made (-1) leaves the conflict.
  return !showDialog || FrtRunTableConflictDialog(owner, document, useParent ? 1 : 0, same ? 1 : 0) != 1;
}

BOOL FrtCheckColumnInUse(HWND owner, FormDocument* document, LPCSTR columnRef, BOOL showDialog) {
  FormObject* current = document ? document->currentObject : nullptr;
  FormObject* parent = current ? current->parent : nullptr;
  if (!parent || !columnRef) return FALSE;
  std::string table, column;
  RefParts(columnRef, &table, &column);
  bool used = false;
  for (FormObject* c = FomFirstChild(parent, 1); c && !used; c = FomNextSibling(c, 1)) {
    if (c == current || !FomHasClassFlag(c, FOMCT_DATA) || FomHasClassFlag(c, FOMCT_RADIO)) continue;
    std::string boundTable, boundColumn;
    used = BindingOf(c, &boundTable, &boundColumn) && lstrcmpi(boundTable.c_str(), table.c_str()) == 0 &&
           lstrcmpi(boundColumn.c_str(), column.c_str()) == 0;
  }
  if (!used) return FALSE;
  if (!showDialog) return TRUE;
  // The dialog reads the column reference under test from the document.
  LPCSTR saved = document->conflictColumnRef;
  document->conflictColumnRef = columnRef;
  int result = FrtRunColumnConflictDialog(owner, static_cast<LPARAM>(DocumentWord(document)));
  document->conflictColumnRef = saved;
  return result != 1;
}

BOOL FrtCheckTableInUse(HWND owner, FormDocument* document, LPCSTR table, BOOL showDialog) {
  FormObject* shown = document && table ? FrtFindTableObject(document->form, table) : nullptr;
  if (!shown || shown == document->form) return FALSE;
  if (!showDialog) return TRUE;
  // The dialog speaks of the table window that shows the table.
  FormObject* saved = document->currentObject;
  document->currentObject = shown;
  // The table window holds a source another object uses.
  int result = FrtRunTableConflictDialog(owner, document, 0, 1);
  document->currentObject = saved;
  return result != 1;
}

void FrtUncheckSameColumn(FormObject* parent, FormObject* object) {
  std::string table, column;
  if (!BindingOf(object, &table, &column)) return;
  struct Wanted {
    FormObject* object;
    std::string table, column;
    FormDocument* document;
  } wanted{object, table, column, DocumentOf(object)};
  FormObject* form = FrtFindFormObject(parent ? parent : object);
  FomEnumObjects(
      form, object, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        auto* w = reinterpret_cast<Wanted*>(p1);
        std::string t, c;
        if (!o->window || !BindingOf(o, &t, &c) || lstrcmpi(t.c_str(), w->table.c_str()) != 0 ||
            lstrcmpi(c.c_str(), w->column.c_str()) != 0 || SendMessage(o->window, BM_GETCHECK, 0, 0) != 1)
          return 0;
        if (w->document && (w->document->flagsA & FORMA_QBE)) FomDeleteProp(o, FOMP_QBETEXT);
        SendMessage(o->window, BM_SETCHECK, 0, 0);
        return 1;
      },
      reinterpret_cast<LPARAM>(&wanted), 0, FOME_DATA | FOME_STOPONNONZERO | FOME_WINDOWED);
}

void FrtUnbindChildren(FormObject* table, LPCSTR columnRef) {
  if (!table) return;
  std::string wantedTable, wantedColumn;
  if (columnRef) RefParts(columnRef, &wantedTable, &wantedColumn);
  for (FormObject* c = FomFirstChild(table, 1); c; c = FomNextSibling(c, 1)) {
    std::string t, col;
    if (columnRef && (!BindingOf(c, &t, &col) || lstrcmpi(t.c_str(), wantedTable.c_str()) != 0 ||
                      lstrcmpi(col.c_str(), wantedColumn.c_str()) != 0))
      continue;
    FomDeleteProp(c, FOMP_BINDING);
    void* none = nullptr;
    FomSetProp(c, FOMP_VALUE, &none, sizeof none);
  }
}

LPCSTR FrtGetNamedValue(FormObject* object, LPCSTR name) {
  FormObject* o = object && name ? FomFindChildByName(object, name) : nullptr;
  return o ? reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETVALUE, 0, 0)) : nullptr;
}

int FrtCountContainers(FormObject* object) {
  int n = 0;
  for (FormObject* c = object ? FomFirstChild(object, 1) : nullptr; c; c = FomNextSibling(c, 1))
    if (FomFirstChild(c, 1)) ++n;
  return n;
}

namespace {

struct ListFill {
  HWND control;
  LPCSTR table;  // the given table name; for FRT_LIST_SAMECOLUMN followed by the column
  WORD flags;
};

// One entry of an object list: the name, then what the flags add.
void AddObjectEntry(const ListFill& f, FormObject* o, bool child) {
  if ((o->flags & (FOMF_HIDDEN | FOMF_NOSAVE)) == (FOMF_HIDDEN | FOMF_NOSAVE)) return;
  bool data = FomHasClassFlag(o, FOMCT_DATA) != 0;
  if (!((data && (f.flags & FRT_LIST_DATA)) || (!data && (f.flags & FRT_LIST_NONDATA)))) return;
  BYTE type = static_cast<BYTE>(FomSendMessage(o, FOMM_GETDATATYPE, 0, 0));
  if ((f.flags & FRT_LIST_NOLONG) && (type == 0 || type == DBTYPE_LONGVARCHAR)) return;
  if (child && (f.flags & FRT_LIST_NOTABLES) && o->type == FOMT_TABLE) return;
  if (f.flags & FRT_LIST_TABLE) {
    std::string table, column;
    if (!BindingOf(o, &table, &column) || !f.table || lstrcmpi(table.c_str(), f.table) != 0) return;
    if (child && (f.flags & FRT_LIST_SAMECOLUMN) &&
        lstrcmpi(column.c_str(), f.table + std::strlen(f.table) + 1) != 0)
      return;
  }
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  std::string entry = name;
  if (f.flags & FRT_LIST_COLUMNREF) {
    char ref[FOM_COLUMNREFSIZE] = "";
    FomGetColumnRef(o, ref);
    entry.append("\t").append(ref);
  }
  if (child && (f.flags & FRT_LIST_CLASSNAME)) {
    char cls[255] = "";
    FomSendMessage(o, FOMM_GETCLASSNAME, sizeof cls - 1, reinterpret_cast<LPARAM>(cls));
    entry.append("\t").append(cls);
  }
  if (child && (f.flags & FRT_LIST_TYPENAME)) {
    char typeName[101] = "";
    FormLoadString(IDS_FRT_TYPENAME + type, typeName, sizeof typeName);
    entry.append("\t").append(typeName);
  }
  bool combo = (f.flags & FRT_LIST_COMBO) != 0;
  SendMessage(f.control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

}  // namespace

void FrtFillObjectList(HWND control, FormObject* object, LPCSTR table, WORD flags) {
  if (!control || !object) return;
  bool combo = (flags & FRT_LIST_COMBO) != 0;
  if (flags & FRT_LIST_CLEAR) SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  ListFill f{control, table, flags};
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    if (flags & FRT_LIST_CHILDREN) AddObjectEntry(f, c, true);
    if (flags & FRT_LIST_GRANDCHILDREN)
      for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1)) AddObjectEntry(f, g, false);
  }
}

LRESULT FrtFillTableList(HWND control, FormObject* form, BOOL firstOnly, BOOL clear, BOOL addNone, WORD kind) {
  if (!control || !form) return -1;
  bool combo = kind == 1;
  auto listed = reinterpret_cast<LPCSTR>(FomSendMessage(form, FOMM_FORM_GETTABLES, 0, 0));
  if (firstOnly) {
    if (clear) SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    if (!listed || !*listed) return -1;
    return SendMessage(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(listed));
  }
  // With dependent tables the master is not offered.
  LPCSTR tables = listed && *listed && listed[std::strlen(listed) + 1] ? listed + std::strlen(listed) + 1 : listed;
  static const char kNoTables[2] = {0, 0};
  if (!tables) tables = kNoTables;
  if (clear && addNone) {
    SendMessage(control, WM_SETREDRAW, FALSE, 0);
    FormStrListFillControl(control, tables, TRUE, combo);
    char none[40] = "";
    FormLoadString(IDS_FRT_NONE, none, sizeof none);
    LRESULT answer = SendMessage(control, combo ? CB_INSERTSTRING : LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(none));
    SendMessage(control, WM_SETREDRAW, TRUE, 0);
    return answer;
  }
  return FormStrListFillControl(control, tables, clear, combo);
}

// The form object of a document window learns its document; its connection is the
// document's. With `rebuild` the catalogue of the form's tables is built again; a build
// that fails leaves the document without one (the statements then ask the server).
BOOL FrtReloadFormTables(HWND documentWindow, BOOL rebuild) {
  if (!documentWindow) return FALSE;
  WORD local = GetWindowWord(documentWindow, FORMDOC_WINDOWWORD);
  auto* document = local ? static_cast<FormDocument*>(LocalLock(WordToHandle<HLOCAL>(local))) : nullptr;
  if (!document) return FALSE;
  LocalUnlock(WordToHandle<HLOCAL>(local));
  if (!document->form) return TRUE;
  FomSendMessage(document->form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(document), 0);
  document->form->connection = document->connection;
  auto* listed = reinterpret_cast<LPCSTR>(FomSendMessage(document->form, FOMM_FORM_GETTABLES, 0, 0));
  if (!listed || !listed[0]) return TRUE;
  std::string tables;  // a copy: describing must not depend on the form's property store
  for (LPCSTR t = listed; *t; t += std::strlen(t) + 1) tables.append(t).push_back('\0');
  tables.push_back('\0');
  if (rebuild) SqleBuildCatalog(document->form, &document->catalog, documentWindow, tables.data(), document->connection);
  FomSendMessage(document->form, FOMM_FORM_CHECKTABLES, reinterpret_cast<LPARAM>(tables.data()),
                 reinterpret_cast<LPARAM>(document));
  return TRUE;
}
