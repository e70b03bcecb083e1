/*
 * Describes each table of a list by running a statement for it, keeps the results in arrays, and
 * answers later lookups from those arrays. SqleBuildCatalog walks the list and DescribeTable runs
 * one statement per table, whose text SqleTableQueryProc supplies by callback. What must outlive
 * the statement is copied into the entry before the statement is destroyed. Lookups compare atoms,
 * not strings, so a name without an atom cannot match. Pointers and handles the getters return
 * belong to the catalogue and end with SqleFreeCatalog.
 */
#include "form/runtime/sqle_catalog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/win/invariant.h"

namespace {

constexpr int kRowIdentifier = 1;  // DBTLISIDENTCOLUMN's kind of a row identifier

FormArray ArrayOf(FormCatalog* catalog) { return catalog; }

// The element count is the high word of the info value: 0x00030000 gives 3. A null array counts as
// empty.
int CountOf(FormArray array) { return array ? static_cast<SHORT>(HIWORD(FormArrayInfo(array))) : 0; }

SqleCatalogTable* TableAt(FormCatalog* catalog, int index) {
  return static_cast<SqleCatalogTable*>(FormArrayAt(ArrayOf(catalog), static_cast<SHORT>(index)));
}

SqleCatalogColumn* ColumnAt(const SqleCatalogTable* table, int index) {
  return static_cast<SqleCatalogColumn*>(FormArrayAt(table->columns, static_cast<SHORT>(index)));
}

// Atom 0 gives an empty string. The buffer holds the longest string an atom can have, 255
// characters and the NUL.
std::string AtomName(ATOM atom) {
  char name[256] = "";
  if (atom) GetAtomName(atom, name, sizeof name);
  return name;
}

// "BOSS.EMP" gives "EMP", and "EMP" comes back whole. The result points into the argument, so it
// is valid only as long as that string; callers passing a temporary use it up within the same
// expression.
const char* AfterFirstDot(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

// Also works on a half-filled entry, since each member is tested before release. Column atoms go
// before the array that holds them. Atoms are reference counted, so each DeleteAtom undoes just
// one AddAtom, and the same name held elsewhere stays valid.
void FreeTable(SqleCatalogTable* table) {
  if (table->columns) {
    for (int i = 0; i < table->columnCount; ++i)
      if (ATOM atom = ColumnAt(table, i)->atom) DeleteAtom(atom);
    FormArrayFree(table->columns);
  }
  if (table->atom) DeleteAtom(table->atom);
  if (table->updateKey) GlobalFree(table->updateKey);
  *table = SqleCatalogTable{};
}

// The entry's columns from the described column array; false when memory is short.
bool TakeColumns(SqleCatalogTable* entry, HTBLCOLARRAY columns, HWND owner, int serverKind) {
  // A null description counts as zero columns.
  int count = columns ? TBLCOLARRAYSIZE(columns) : 0;
  entry->columns = FormArrayCreate(SqleGetHeap(), sizeof(SqleCatalogColumn), static_cast<SHORT>(count));
  if (!entry->columns) return false;
  for (int i = 0; i < count; ++i) {
    const TblColumn* record = TBLCOLARRAYDREF(columns, i);
    SqleCatalogColumn* column = ColumnAt(entry, i);
    column->flags = record->flags;
    column->dataType = record->type;
    column->decimals = record->scale;
    column->width = record->length;
    int conversion = -1;
    column->rowIdMark = DBTLISIDENTCOLUMN(owner, serverKind, AfterFirstDot(record->name), &conversion, 0) ==
                        kRowIdentifier;
    column->atom = AddAtom(record->name);
    // columnCount still excludes this column, so the cleanup handles just those columns whose atom
    // was added.
    if (!column->atom) return false;
    entry->columnCount = static_cast<WORD>(i + 1);  // what SqleFreeCatalog releases
  }
  return true;
}

// Describes one table into its entry; false when its statement cannot be made or run.
bool DescribeTable(FormObject* form, SqleCatalogTable* entry, HWND owner, LPCSTR table, WORD connection) {
  SqleStatementDesc desc{};
  desc.ownerWindow = owner;
  desc.sourceKind = SQLE_SOURCE_AUX;
  // Passes the name by pointer, not as a copy; the text must stay in place until the statement is
  // destroyed.
  desc.ownerData = reinterpret_cast<LPARAM>(table);
  desc.owner = SqleTableQueryProc;
  desc.connection = connection;
  desc.className = "SELECT";
  desc.ownerObject = form;
  SqleStatement* statement = SqleCreateStatement(&desc);
  if (!statement) return false;
  // During this run the statement asks SqleTableQueryProc for its definition.
  bool ok = SqleRun(statement, SQLE_STEPS_CATALOG) != 0;
  if (ok) {
    entry->readOnly = static_cast<WORD>(SqleSend(statement, SQLEM_ISREADONLY, 0, 0));
    // A key the copy lost would read as "no key": the table fails instead.
    if (SqleSend(statement, SQLEM_GETUPDATEKEY, 0, 0)) {
      entry->updateKey = SqleCopyUpdateKey(statement);
      ok = entry->updateKey != nullptr;
    }
  }
  if (ok) {
    entry->access = static_cast<BYTE>(SqleSend(statement, SQLEM_GETACCESS, 0, 0));
    entry->atom = AddAtom(table);
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(statement, SQLEM_GETCOLUMNS, 0, 0));
    // The short circuit skips the columns when the table's atom could not be added. The columns
    // are read here because their array comes from the statement, which is destroyed next.
    ok = entry->atom && TakeColumns(entry, columns, owner, static_cast<int>(SqleGetConnectionInfo(connection, 1)));
  }
  SqleDestroyStatement(statement);
  return ok;
}

}  // namespace

// Bad arguments, a missing heap or an empty list return before the old catalogue is touched; after
// that point a failure leaves *catalog null.
BOOL SqleBuildCatalog(FormObject* form, FormCatalog** catalog, HWND owner, LPCSTR tables, WORD connection) {
  if (!catalog || !SqleGetHeap() || !tables || !tables[0]) return FALSE;
  // Freed first: while the new one is built the statements ask the server.
  *catalog = SqleFreeCatalog(*catalog);
  int count = 0;
  // Each step skips a name and its NUL, and the empty name ends the list: "A.X\0B.Y\0\0" counts 2.
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1) ++count;
  FormArray array = FormArrayCreate(SqleGetHeap(), sizeof(SqleCatalogTable), static_cast<SHORT>(count));
  if (!array) return FALSE;
  auto* built = static_cast<FormCatalog*>(array);
  int index = 0;
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1, ++index) {
    if (!DescribeTable(form, TableAt(built, index), owner, t, connection)) {
      // Releases the tables already described together with the partly filled one.
      SqleFreeCatalog(built);
      return FALSE;
    }
  }
  *catalog = built;
  return TRUE;
}

LRESULT SqleTableQueryProc(SqleStatement* statement, LPARAM ownerData, WORD notification, LPARAM p1, LPARAM p2) {
  // Answers just the request for a definition; other notifications get the default handling.
  if (notification != SQLEN_GETDEFINITION || !p1 || !ownerData)
    return SQLEDEFOBJECTPROC(statement, ownerData, notification, p1, p2);
  auto table = reinterpret_cast<LPCSTR>(ownerData);
  int serverKind = static_cast<int>(SqleGetConnectionInfo(static_cast<WORD>(SqleGetInfo(statement, 1)), 1));
  // The definition is copied before SQLEN_DEFINITIONTAKEN, so one module buffer serves.
  static char text[FOM_COLUMNREFSIZE * 2 + 16];
  std::string quoted = SrvQuotedPath(serverKind, table);
  int n = std::snprintf(text, sizeof text, "SELECT * FROM %s", quoted.c_str());
  // A result of n at or above the buffer size means the text was cut off, so it is refused rather
  // than run incomplete.
  if (quoted.empty() || n < 0 || n >= static_cast<int>(sizeof text)) return 0;
  auto* definition = reinterpret_cast<SqleDefinition*>(p1);
  definition->fullText = 1;
  definition->text = text;
  // Both lengths include the NUL: a quoted name of one character gives 15 characters of text and a
  // length of 16.
  definition->textLength = static_cast<WORD>(n + 1);
  definition->tables = table;
  definition->tablesLength = static_cast<WORD>(std::strlen(table) + 1);
  return 1;
}

// Returns null so that the caller can clear its pointer in the same assignment.
FormCatalog* SqleFreeCatalog(FormCatalog* catalog) {
  if (!catalog) return nullptr;
  int count = CountOf(ArrayOf(catalog));
  for (int i = 0; i < count; ++i) FreeTable(TableAt(catalog, i));
  FormArrayFree(ArrayOf(catalog));
  return nullptr;
}

int SqleFindCatalogTable(FormCatalog* catalog, LPCSTR table) {
  if (!catalog || !table) return -1;
  ATOM atom = FindAtom(table);
  // The short name is tried only if the full one has no atom at all. A full name that has an atom
  // but is not catalogued gives -1 without a second attempt. FindAtom ignores case.
  if (!atom) atom = FindAtom(AfterFirstDot(table));
  if (!atom) return -1;
  int count = CountOf(ArrayOf(catalog));
  for (int i = 0; i < count; ++i)
    if (TableAt(catalog, i)->atom == atom) return i;
  return -1;
}

SqleCatalogTable* SqleGetCatalogTable(FormCatalog* catalog, LPCSTR table) {
  int index = SqleFindCatalogTable(catalog, table);
  return index < 0 ? nullptr : TableAt(catalog, index);
}

BYTE SqleGetTableAccess(FormCatalog* catalog, LPCSTR table) {
  SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  return entry ? entry->access : 0;
}

BOOL SqleIsTableReadOnly(FormCatalog* catalog, LPCSTR table) {
  SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  return entry ? entry->readOnly : 0;
}

// Hands out the catalogue's own handle, not a copy, so the caller must not free it.
HGLOBAL SqleGetTableUpdateKey(FormCatalog* catalog, LPCSTR table) {
  SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  return entry ? entry->updateKey : nullptr;
}

int SqleFindCatalogColumn(const SqleCatalogTable* table, LPCSTR column) {
  if (!table || !column || !table->columns) return -1;
  std::string name = column;
  // For table "BOSS.EMP", column "NAME" becomes "EMP.NAME", the form in which column atoms are
  // stored. A name that already has a dot is looked up unchanged.
  if (!std::strchr(column, '.')) name = std::string(AfterFirstDot(AtomName(table->atom).c_str())) + "." + column;
  ATOM atom = FindAtom(name.c_str());
  if (!atom) return -1;
  for (int i = 0; i < table->columnCount; ++i)
    if (ColumnAt(table, i)->atom == atom) return i;
  return -1;
}

SqleCatalogColumn* SqleGetCatalogColumn(const SqleCatalogTable* table, LPCSTR column) {
  int index = SqleFindCatalogColumn(table, column);
  return index < 0 ? nullptr : ColumnAt(table, index);
}

// A 0 can also be a real value, such as no flags set, so it does not prove that the column is
// missing.
LONG SqleGetColumnInfo(FormCatalog* catalog, LPCSTR table, LPCSTR column, WORD what) {
  const SqleCatalogColumn* c = SqleGetCatalogColumn(SqleGetCatalogTable(catalog, table), column);
  if (!c) return 0;
  switch (what) {
    case SQLE_COLINFO_FLAGS: return c->flags;
    case SQLE_COLINFO_TYPE: return c->dataType;
    case SQLE_COLINFO_DECIMALS: return c->decimals;
    case SQLE_COLINFO_ROWID: return c->rowIdMark;
    case SQLE_COLINFO_WIDTH: return c->width;
    default: return 0;
  }
}

BOOL SqleMarkCatalogColumnFlags(FormCatalog* catalog, LPCSTR table, HTBLCOLARRAY columns) {
  const SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  if (!entry) return FALSE;
  int count = columns ? TBLCOLARRAYSIZE(columns) : 0;
  for (int i = 0; i < count; ++i) {
    TblColumn* record = TBLCOLARRAYDREF(columns, i);
    // Flags are only added, never cleared, and records whose column is not found stay as they are.
    if (const SqleCatalogColumn* c = SqleGetCatalogColumn(entry, record->name)) record->flags |= c->flags;
  }
  return TRUE;
}

BOOL SqleGetRowIdColumn(FormCatalog* catalog, LPCSTR table, LPSTR out) {
  const SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  if (!entry || !out) return FALSE;
  for (int i = 0; i < entry->columnCount; ++i) {
    const SqleCatalogColumn* c = ColumnAt(entry, i);
    if (!c->rowIdMark) continue;
    // The buffer must hold FOM_COLUMNREFSIZE bytes, as lstrcpyn counts the NUL in its limit. The
    // first marked column wins; without one the buffer is left untouched.
    lstrcpyn(out, AfterFirstDot(AtomName(c->atom).c_str()), FOM_COLUMNREFSIZE);
    return TRUE;
  }
  return FALSE;
}

BOOL SqleFillColumnList(FormCatalog* catalog, LPCSTR table, HWND list, BOOL clear, BOOL withNone, WORD kind) {
  if (!catalog || !table) return FALSE;
  bool combo = kind == 1;
  // Redrawing is off while filling, so the list does not repaint for each string; it is turned on
  // again below and painted once.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  if (clear) SendMessage(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  const SqleCatalogTable* entry = SqleGetCatalogTable(catalog, table);
  if (entry) {
    for (int i = 0; i < entry->columnCount; ++i) {
      const SqleCatalogColumn* c = ColumnAt(entry, i);
      if (c->rowIdMark) continue;
      std::string name = AtomName(c->atom);
      // Any of the low seven access bits set shows "NAME" instead of "EMP.NAME".
      const char* shown = (entry->access & 0x7F) ? AfterFirstDot(name.c_str()) : name.c_str();
      SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    }
  }
  if (clear && withNone) {
    char none[40] = "";
    LoadString(FormModuleInstance(), IDS_FRT_NONE, none, sizeof none);
    // Inserting at index 0 keeps this entry on top even in a sorted list, where adding would sort
    // it in. It appears even if the table was not found.
    SendMessage(list, combo ? CB_INSERTSTRING : LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(none));
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  return entry != nullptr;
}

HGLOBAL SqleCopyUpdateKey(SqleStatement* statement) {
  auto key = reinterpret_cast<HGLOBAL>(SqleSend(statement, SQLEM_GETUPDATEKEY, 0, 0));
  if (!key) return nullptr;
  DWORD dims = QryArrayGetDims(key);
  int count = HIWORD(dims);
  WORD size = LOWORD(dims);
  // The high word of the dimensions is the number of names, the low word their size. The copy uses
  // TDOC_KEYNAMESIZE whatever the source size is, so readers can rely on one element size.
  HGLOBAL copy = QryArrayCreate(MAKELONG(count, TDOC_KEYNAMESIZE));
  for (int i = 0; i < count && copy; ++i) {
    auto* from = static_cast<const char*>(QryArrayLock(key, i));
    if (!from) break;
    auto* to = static_cast<char*>(QryArrayLock(copy, i));
    // The smaller size limits the copy, so neither element is overrun.
    std::memcpy(to, from, size < TDOC_KEYNAMESIZE ? size : TDOC_KEYNAMESIZE);
    QryArrayUnlock(copy);
    QryArrayUnlock(key);
  }
  if (!copy) {
    STRGWRITETEXT(statement->ownerWindow, FormModuleInstance(), STRG_MESSAGEBOX, nullptr,
                  IDS_FORM_ERRORCAPTION, IDS_FORM_NOMEMORY, MB_ICONSTOP);
  }
  return copy;
}
