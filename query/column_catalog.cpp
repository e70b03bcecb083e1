// Column arrays of the query's tables and the column reference rule (see the header).
#include "query/column_catalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/global_array.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/toolslib/toolslib.h"
#include "query/formulas.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

#include "query/qry_kernel.h"

namespace {

// Turns the tables of a query into described column lists, and builds on those lists the column
// references, the expression items and the filled list boxes. Work starts from the table list in
// QryQueryFields, a run of NUL-terminated strings ended by an empty one. Each table's position in
// that list is also its slot in a shared cache of column arrays, which is filled the first time a
// table is asked for. Counting, listing and reference building go through that cache, so a table
// already described is not described again. The cache must match the order of the table list and
// is released as a whole. A null column array means failure, and callers stop, report it or fall
// back.
std::vector<std::string> StrBlockStrings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return out;
  while (*p) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  GlobalUnlock(block);
  return out;
}

}  // namespace

// Splits at the last dot, so an owner stays with the table: "ann.orders.id" gives "ann.orders" and
// "id". A name without a dot leaves table empty.
void QrySplitTableColumn(std::string_view name, std::string& table, std::string& column) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    table.clear();
    column.assign(name);
  } else {
    table.assign(name.substr(0, dot));
    column.assign(name.substr(dot + 1));
  }
}

// Splits at the first dot, unlike QrySplitTableColumn: "ann.orders" gives "ann" and "orders", and
// any later dot stays in the table part. Without a dot the owner is empty.
void QrySplitUserTable(std::string_view name, std::string& owner, std::string& table) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    owner.clear();
    table.assign(name);
  } else {
    owner.assign(name.substr(0, dot));
    table.assign(name.substr(dot + 1));
  }
}

std::vector<std::string> QryStrBlockStrings(HGLOBAL block) { return StrBlockStrings(block); }

std::vector<std::string> QryTableNames(const QryQueryFields& q) { return StrBlockStrings(q.tables); }

// Returns a movable block that the caller must free, or null when the allocation fails.
HGLOBAL QrySelectStarFrom(int serverType, LPCSTR table) {
  // Sized to the name: a long quoted name cut short would be another statement.
  std::string text = "SELECT * FROM " + SrvQuotedPath(serverType, table);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(100, text.size() + 1));
  if (!block) return nullptr;
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

// Rewrites each plain column name as "table.column", replacing any other prefix. Computed columns,
// those with formulaText, keep their name. The result is always 1, even when the loop ends early.
int QryQualifyColumnNames(HTBLCOLARRAY columns, LPCSTR table) {
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    LPTBLCOLUMN c = TBLCOLARRAYLOCK(columns, i);
    if (!c) break;
    if (!c->formulaText) {
      std::string t, col;
      QrySplitTableColumn(c->name, t, col);
      // A column that already carries this table's prefix is taken as a sign that the array was
      // qualified before, so the loop ends here. The lock must be released first because the break
      // skips the unlock at the bottom.
      if (t == table) {
        TBLCOLARRAYUNLOCK(columns);
        break;
      }
      // The name field also holds the display picture after the name's NUL.
      size_t nameLen = strlen(c->name);
      // The bounds test keeps the read inside the field: a name that fills it up to its last byte
      // has no picture behind it.
      std::string picture = c->name + nameLen + 1 < c->name + TBLCOL_NAMESIZE ? c->name + nameLen + 1 : "";
      std::string qualified = std::string(table) + "." + col;
      // The 2 counts the NUL after the name and the NUL after the picture. For "orders.id" with
      // picture "##0" that is 9 + 3 + 2 = 14 bytes. When the sum exceeds the field, the column
      // keeps its old unqualified name and picture.
      if (qualified.size() + picture.size() + 2 <= TBLCOL_NAMESIZE) {
        // Clearing the whole field supplies both terminating NULs, since the copies below bring
        // only the characters. The picture had to be saved as a string beforehand because this
        // wipes it.
        memset(c->name, 0, TBLCOL_NAMESIZE);
        memcpy(c->name, qualified.c_str(), qualified.size());
        memcpy(c->name + qualified.size() + 1, picture.c_str(), picture.size());
      }
    }
    TBLCOLARRAYUNLOCK(columns);
  }
  return 1;
}

// A computed column is known by its formula text, any other by its name field. Conversion to a
// string stops at the first NUL, which leaves out the picture stored behind the name.
std::string QryColumnRecordName(const TblColumn* column) {
  if (column->formulaText) {
    const char* p = static_cast<const char*>(GlobalLock(column->formulaText));
    std::string s = p ? p : "";
    GlobalUnlock(column->formulaText);
    return s;
  }
  return column->name;
}

// Returns the column array of table k, describing the table on first use. The array stays owned by
// the cache, so callers must not free it. On a null result, error is nonzero only if the describe
// itself failed and DBSERROR set it; a bad index or a failed allocation leaves it 0.
HTBLCOLARRAY QryTableColumns(HWND window, QryQueryFields& q, int k, int* error) {
  if (error) *error = 0;
  std::vector<std::string> tables = QryTableNames(q);
  if (k < 0 || k >= int(tables.size()) || !q.tableColumnArrays) return nullptr;
  if (!*q.tableColumnArrays) {
    // One WORD per table. A zero slot means the table has not been described yet, which is also
    // why a failed describe is tried again on the next call.
    HGLOBAL a = QryArrayCreate(MAKELONG(tables.size(), sizeof(WORD)));
    if (!a) return nullptr;
    *q.tableColumnArrays = a;
  }
  HGLOBAL cache = *q.tableColumnArrays;
  WORD* slot = static_cast<WORD*>(QryArrayLock(cache, k));
  if (!slot) return nullptr;
  // The handle is copied out and the cache unlocked before the describe, so no lock is held while
  // the database is being asked.
  HTBLCOLARRAY columns = WordToHandle<HTBLCOLARRAY>(*slot);
  QryArrayUnlock(cache);
  if (columns) return columns;
  HGLOBAL text = QrySelectStarFrom(q.serverType, tables[k].c_str());
  if (!text) return nullptr;
  DBSERRORTOGGLE(0);
  columns = DBTLSELECTDESCRIBE(window, q.connectionCursor, static_cast<LPCSTR>(GlobalLock(text)), 0);
  GlobalUnlock(text);
  GlobalFree(text);
  // The error has to be fetched before the closing DBSERRORTOGGLE call and before the function
  // returns null.
  if (!columns && error) DBSERROR(window, q.connectionCursor, error);
  DBSERRORTOGGLE(1);
  if (!columns) return nullptr;
  // Names are qualified before the array enters the cache, so later callers find "table.column"
  // wherever it fitted the name field.
  QryQualifyColumnNames(columns, tables[k].c_str());
  slot = static_cast<WORD*>(QryArrayLock(cache, k));
  if (slot) *slot = HandleToWord(columns);
  QryArrayUnlock(cache);
  return columns;
}

// Frees the described arrays held in the slots first and then the cache itself. Clearing the
// caller's handle makes a second call harmless and lets QryTableColumns start a new cache.
void QryFreeTableColumns(QryQueryFields& q) {
  if (!q.tableColumnArrays || !*q.tableColumnArrays) return;
  HGLOBAL cache = *q.tableColumnArrays;
  int n = HIWORD(QryArrayGetDims(cache));
  for (int i = 0; i < n; ++i) {
    WORD* slot = static_cast<WORD*>(QryArrayLock(cache, i));
    if (!slot) continue;
    if (*slot) DBTLDUMPCOLUMNARRAY(WordToHandle<HTBLCOLARRAY>(*slot));
    QryArrayUnlock(cache);
  }
  QryArrayFree(cache);
  *q.tableColumnArrays = nullptr;
}

// The name keeps its owner only if the server capability says so; otherwise "ann.orders" becomes
// "orders".
std::string QryQualifiedTable(const QryQueryFields& q, std::string_view table) {
  if (SRVCAPQUERYSERVERBOOL(q.serverType, 48)) return std::string(table);
  std::string owner, bare;
  QrySplitUserTable(table, owner, bare);
  return bare;
}

void QryReportMissingTable(HWND window, const QryQueryFields& q, const std::string& table) {
  // The message names the table and the database: both go into the string's two "%s".
  char format[300], text[600];
  QryLoadString(IDS_QRY_MISSINGTABLE, format, sizeof format);
  std::string shown = format;
  // The table goes in first, then the database, each taking the first "%s" still present. A null
  // database is shown as an empty string, and a format with fewer placeholders ends the loop
  // early.
  for (const std::string& insert : {table, std::string(q.database ? q.database : "")}) {
    size_t at = shown.find("%s");
    if (at == std::string::npos) break;
    shown.replace(at, 2, insert);
  }
  lstrcpyn(text, shown.c_str(), sizeof text);
  STRGWRITETEXT(window, QryResources(), STRG_MESSAGEBOX5, text, IDS_QRY_ERRORCAPTION, 0, MB_ICONHAND);
}

// Answers 0, 1 or 2, where 2 means more than one because counting stops at the second match, or -1
// when a table cannot be described, with its index in failedTable. The comparison is
// case-sensitive. The table output holds the first match, even when the answer is 2.
int QryCountColumnTables(HWND window, QryQueryFields& q, const char* column, std::string* table, int* failedTable,
                         int* errorCode) {
  if (table) table->clear();
  std::vector<std::string> tables = QryTableNames(q);
  int matches = 0;
  for (int k = 0; k < int(tables.size()); ++k) {
    HTBLCOLARRAY columns = QryTableColumns(window, q, k, errorCode);
    if (!columns) {
      if (failedTable) *failedTable = k;
      return -1;
    }
    int n = TBLCOLARRAYSIZE(columns);
    for (int i = 0; i < n; ++i) {
      std::string t, c;
      QrySplitTableColumn(QryColumnRecordName(TBLCOLARRAYDREF(columns, i)), t, c);
      if (c != column) continue;
      if (++matches > 1) return matches;
      // A record whose name could not be qualified has no prefix, so the name from the table list
      // stands in.
      if (table) *table = t.empty() ? tables[k] : t;
    }
  }
  return matches;
}

// Gives the shortest form of a column name that is still unambiguous. With tables A(ID, NAME) and
// B(ID), "A.NAME" becomes "NAME", while "A.ID" stays qualified because ID is counted twice. It
// returns false only when the column's own table cannot be described, and then missingTable names
// it.
bool QryColumnReference(HWND window, QryQueryFields& q, std::string_view name, std::string& out,
                        std::string& missingTable) {
  std::string table, column;
  QrySplitTableColumn(name, table, column);
  missingTable.clear();
  std::vector<std::string> tables = QryTableNames(q);
  if (!table.empty() && tables.size() > 1) {
    for (int k = 0; k < int(tables.size()); ++k) {
      // Only the column's own table matters here. A failure of another table shows up below as a
      // count of -1 and leads to the qualified form.
      if (tables[k] == table && !QryTableColumns(window, q, k)) {
        missingTable = table;
        return false;
      }
    }
  }
  // Bare when no other table has the column; qualified when one cannot be described.
  if (table.empty() || tables.size() <= 1) {
    out = column;
    return true;
  }
  int matches = QryCountColumnTables(window, q, column.c_str(), nullptr, nullptr, nullptr);
  if (matches >= 0 && matches <= 1) {
    out = column;
    return true;
  }
  out = QryQualifiedTable(q, table) + "." + column;
  return true;
}

// Builds the references of the query's columns as a block of NUL-terminated strings, in table
// order. One failure discards the whole list and returns null. The caller frees the block.
HGLOBAL QryListAllColumns(HWND window, QryQueryFields& q) {
  std::vector<std::string> tables = QryTableNames(q);
  std::string all;
  for (int k = 0; k < int(tables.size()); ++k) {
    int error = 0;
    HTBLCOLARRAY columns = QryTableColumns(window, q, k, &error);
    if (!columns) {
      // Another failure of the describe was reported with the database's own message.
      if (error == DBERR_NOTFOUND) QryReportMissingTable(window, q, tables[k]);
      return nullptr;
    }
    int n = TBLCOLARRAYSIZE(columns);
    for (int i = 0; i < n; ++i) {
      std::string name = QryColumnRecordName(TBLCOLARRAYDREF(columns, i)), ref, missing;
      if (!QryColumnReference(window, q, name, ref, missing)) {
        QryReportMissingTable(window, q, missing);
        return nullptr;
      }
      all += ref;
      all += '\0';
    }
  }
  // The extra zeroed byte is the empty string that ends the list; with no columns it is the entire
  // block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, all.size() + 1);
  if (!block) return nullptr;
  memcpy(GlobalLock(block), all.data(), all.size());
  GlobalUnlock(block);
  return block;
}

namespace {

// Types not named here, unknown ones included, count as numbers.
WORD ItemValueType(int dataType) {
  switch (dataType) {
    case DBTYPE_VARCHAR:
    case DBTYPE_CHAR:
      return XEV_TEXT;
    case DBTYPE_LONGVARCHAR:
      return XEV_LONG;
    case DBTYPE_DATE:
    case DBTYPE_TIME:
    case DBTYPE_DATETIME:
      return XEV_DATE;
    default:
      return XEV_NUMBER;
  }
}

// Splits "SUM,4,0" into the name "SUM" and the numbers 4 and 0. Text without a comma is all name
// and gives no numbers; an empty field reads as 0.
std::vector<int> Numbers(const char* text, std::string& name) {
  std::vector<int> out;
  std::string s = text;
  size_t p = s.find(',');
  name = s.substr(0, p);
  while (p != std::string::npos) {
    size_t q = s.find(',', p + 1);
    out.push_back(atoi(s.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1).c_str()));
    p = q;
  }
  return out;
}

}  // namespace

// Stops at the first failure and leaves the items added so far in the context, so the caller
// decides whether the context is still of use.
bool QryAddColumnItems(HWND window, QryQueryFields& q, HEXPRCTX context) {
  std::vector<std::string> tables = QryTableNames(q);
  for (int k = 0; k < int(tables.size()); ++k) {
    HTBLCOLARRAY columns = QryTableColumns(window, q, k);
    if (!columns) return false;
    int n = TBLCOLARRAYSIZE(columns);
    for (int i = 0; i < n; ++i) {
      const TblColumn* c = TBLCOLARRAYDREF(columns, i);
      std::string ref, missing;
      if (!QryColumnReference(window, q, QryColumnRecordName(c), ref, missing)) return false;
      EXPRITEM item{};
      item.kind = XEV_NAMEDITEM;
      item.type = ItemValueType(c->type);
      item.callbackName = "";
      snprintf(item.name, sizeof item.name, "%s", ref.c_str());
      if (!XEVADDEXPRESSIONITEM(context, &item)) return false;
    }
  }
  return true;
}

// Each capability string holds a name, then type, class, argument count and two flags, then a kind
// and type pair per argument. Numbers missing at the end read as 0. The result is always 1, as
// failures to add an item are ignored.
int QryAddServerFunctions(HWND window, QryQueryFields& q, HEXPRCTX context, bool groupFunctionsAllowed,
                          bool groupFunctionsOnly) {
  char text[129];
  for (int n = 0; SRVCAPQUERYFUNCTIONSTR(q.serverType, n, text); ++n) {
    std::string name;
    std::vector<int> v = Numbers(text, name);
    EXPRITEM item{};
    item.kind = XEV_FUNCTION;
    snprintf(item.name, sizeof item.name, "%s", name.c_str());
    item.type = v.size() > 0 ? WORD(v[0]) : 0;
    item.itemClass = v.size() > 1 ? WORD(v[1]) : 0;
    item.argCount = v.size() > 2 ? WORD(v[2]) : 0;
    item.flags[0] = v.size() > 3 ? WORD(v[3]) : 0;
    item.flags[1] = v.size() > 4 ? WORD(v[4]) : 0;
    bool aggregate = false;
    // Argument a uses numbers 5 + 2a and 6 + 2a, so a second argument needs v[7] and v[8]. A pair
    // missing its second half is dropped, as are arguments beyond XEV_MAX_ARGS.
    for (size_t a = 0; a < XEV_MAX_ARGS && 5 + 2 * a + 1 < v.size(); ++a) {
      item.args[a].kind = WORD(v[5 + 2 * a]);
      item.args[a].type = WORD(v[6 + 2 * a]);
      if (item.args[a].kind == XEV_ARG_AGGREGATE) aggregate = true;
    }
    // A function counts as a group function when at least one argument is of the aggregate kind.
    if (!groupFunctionsAllowed && aggregate) continue;
    if (groupFunctionsOnly && !aggregate) continue;
    XEVADDEXPRESSIONITEM(context, &item);
  }
  if (!groupFunctionsOnly) {
    for (int n = 0; SRVCAPQUERYPARMKEYWORDSTR(q.serverType, n, text); ++n) {
      std::string name;
      std::vector<int> v = Numbers(text, name);
      EXPRITEM item{};
      item.kind = XEV_KEYWORD;
      snprintf(item.name, sizeof item.name, "%s", name.c_str());
      item.type = v.empty() ? 0 : WORD(v[0]);
      XEVADDEXPRESSIONITEM(context, &item);
    }
  }
  return 1;
}

// Returns a context the caller owns, or null. Without columnItems it has neither columns nor
// server functions.
HEXPRCTX QryCreateExprContext(HWND window, QryQueryFields& q, bool groupFunctionsAllowed, bool columnItems) {
  std::string datePicture = SRVCAPQUERYSERVERSTR(q.serverType, 1);
  std::string dateTimePicture = SRVCAPQUERYSERVERSTR(q.serverType, 3);
  std::string timePicture = SRVCAPQUERYSERVERSTR(q.serverType, 2);
  HEXPRCTX context = XEVCREATEEC(window, nullptr, FORMULANAMECHANGED, WORD(SRVCAPQUERYSERVERINT(q.serverType, 3)));
  if (!context) return nullptr;
  XEVSETHELPPATH(context, qryModule.helpDirectory, qryModule.kernelInstance);
  std::string date = SRVCAPQUERYSERVERSTR(q.serverType, 13), dateTime = SRVCAPQUERYSERVERSTR(q.serverType, 0),
              time = SRVCAPQUERYSERVERSTR(q.serverType, 14);
  if (!date.empty() || !dateTime.empty() || !time.empty())
    XEVSETDATECONVERT(context, date.empty() ? nullptr : date.c_str(), dateTime.empty() ? nullptr : dateTime.c_str(),
                      time.empty() ? nullptr : time.c_str(), WORD(SRVCAPQUERYSERVERINT(q.serverType, 7)));
  XEVSETDATEPICTURE(context, datePicture.c_str(), dateTimePicture.c_str(), timePicture.c_str());
  if (columnItems) {
    // A half-filled context is destroyed, not returned. In practice the columns decide this,
    // because QryAddServerFunctions always answers 1.
    if (!QryAddColumnItems(window, q, context) ||
        !QryAddServerFunctions(window, q, context, groupFunctionsAllowed, false)) {
      XEVDESTROYEC(context);
      return nullptr;
    }
  }
  // The formula callbacks find their query through the context.
  if (q.document) XEVSETUSERLONG(context, reinterpret_cast<LPARAM>(q.document));
  XEVSETDELPERMISSIONCALLBACK(context, QUERYCANDELETEEXP);
  XEVSETLISTVALUESCALLBACK(context, LISTSUPPLYCOLUMNVALUES);
  return context;
}

void QryReloadColumnItems(QryQueryFields& q, HWND window) {
  // Columns are added only after the old variables were deleted, which avoids doubled items. The
  // server functions are not added again here.
  if (q.exprContext && XEVDELETEALLECVARS(q.exprContext)) QryAddColumnItems(window, q, q.exprContext);
}

// Gives the query functions a view of a document. Most fields are plain copies, but the column
// cache and the effective select list are reached through pointers to this object's own members,
// because the functions may replace those handles. The view is therefore valid only while this
// object lives.
QryDocumentFields::QryDocumentFields(QueryDocument* doc) : doc_(doc) {
  arrays_ = doc->tableColumnArrays;
  effective_ = doc->effectiveSelectList;
  q_.noDuplicates = doc->noDuplicates;
  q_.joinConnector = doc->joinConnector;
  q_.tables = doc->tables;
  q_.selectedColumns = doc->selectedColumns;
  q_.sortList = doc->sortList;
  q_.joinRecords = doc->joinRecords;
  q_.whereConditions = doc->whereConditions;
  q_.whereGroups = doc->whereGroups;
  q_.groupColumns = doc->groupColumns;
  q_.havingConditions = doc->havingConditions;
  q_.havingGroups = doc->havingGroups;
  q_.tableColumnArrays = &arrays_;
  q_.effectiveSelectList = &effective_;
  q_.exprContext = doc->exprContext;
  q_.serverType = doc->serverType;
  q_.connectionCursor = doc->connectionCursor;
  q_.database = doc->database;
  q_.user = doc->user;
  q_.document = doc;
}

// Only these two handles go back to the document; changes to other fields of the view are lost. A
// value stored directly in the document meanwhile is overwritten, and the document must still
// exist.
QryDocumentFields::~QryDocumentFields() {
  doc_->tableColumnArrays = arrays_;
  doc_->effectiveSelectList = effective_;
}

// Returns 0 when the list was filled and -1 on failure. A table outside the query gives -1 and
// leaves the list untouched. Otherwise the list is emptied first, then filled from the described
// array or, if the describe failed, by the kernel.
int QryListTableColumns(HWND list, HWND window, QryQueryFields& q, const char* table, bool isCombo, int flags) {
  int k = DBTLGETTABLEINDEX(q.tables, table);
  HTBLCOLARRAY columns = k >= 0 ? QryTableColumns(window, q, k) : nullptr;
  if (k >= 0) SendMessage(list, isCombo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  if (!columns) {
    // A table of the query without a described array: the kernel lists its columns.
    if (k < 0) return -1;
    WORD kernelFlags = WORD(((flags & QRY_LIST_NOLONG) ? LISTCOLS_NOLONG : 0) |
                            ((flags & QRY_LIST_NOSYSTEM) ? LISTCOLS_NOSYSTEM : 0));
    std::string owner, bare;
    QrySplitUserTable(table, owner, bare);
    // The kernel takes owner and table separately; a name without an owner is looked up under the
    // query's user.
    if (!LISTLISTCOLUMNS(list, q.connectionCursor, bare.c_str(), owner.empty() ? q.user : owner.c_str(), isCombo,
                         kernelFlags, 0))
      return -1;
    ToolsListChanged(list);
    return 0;
  }
  // Redrawing is off while the rows go in, so the list does not repaint for each one. Once it is
  // on again the list must be invalidated to show the new rows.
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if ((flags & QRY_LIST_NOLONG) && c->type == DBTYPE_LONGVARCHAR) continue;
    std::string t, name;
    QrySplitTableColumn(QryColumnRecordName(c), t, name);
    int conversion = 0;
    if ((flags & QRY_LIST_NOSYSTEM) && DBTLISIDENTCOLUMN(window, q.serverType, name.c_str(), &conversion, 0) != 0)
      continue;
    LRESULT at = SendMessage(list, isCombo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // A negative answer is the control's error code, such as no space left. The rows already added
    // stay, and the result is still 0.
    if (at < 0) break;
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  ToolsListChanged(list);
  UpdateWindow(list);
  return 0;
}

// Compares two table names, treating the current user's own prefix as absent. For user "ann",
// "ANN.orders" equals "orders", but "bob.orders" does not. The owner is matched without regard to
// case, the rest exactly.
bool QrySameTable(const QryQueryFields& q, const char* a, const char* b) {
  auto withoutUser = [&](const char* name) {
    std::string owner, table;
    QrySplitUserTable(name, owner, table);
    if (!owner.empty() && q.user && lstrcmpi(owner.c_str(), q.user) == 0) return table;
    return std::string(name);
  };
  return withoutUser(a) == withoutUser(b);
}
