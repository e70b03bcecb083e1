// The "SELECT" statement class: a definition from the statement's owner (tables, columns,
// conditions, order, the distinct flag, or a whole text) becomes a SELECT text that is
// described, prepared and executed on a scrollable result cursor; the class finds what
// the user may do with the rows (privileges, a table or writable view, the key by which
// rows are written back) and relays row edits to the row cache the statement is attached to.
//
// Stage bits (SqleSelectData::stage): 1 text built, 4 described, 0x10 prepared, 0x20
// executed; check bits: 0x10 privileges tested, 0x20 update key settled. Building the text
// clears both; describing needs 1 and is refused once 4 is set; preparing needs 4 and
// clears 0x10 and 0x20; executing needs 0x10 and is refused once 0x20 is set.
//
// No value reaches the text: a value condition is written as a bind variable ":n" and its
// value is bound when the statement is prepared (numbers as DbNumber read with the
// program's separators, dates by the document's date format, texts as texts); an empty
// value is IS NULL. Every name is quoted as its server reads it; operators, connectors and
// directions are taken only from the fixed sets SQL knows.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/form_resource.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/numlib/numlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

// ReadPrivilegeRows asks the server for this capability; where it is there, the privileges may be
// read through a cache cursor instead of from the catalogue.
constexpr int kCacheCapability = 33;
// BuildColumns puts this server string at the head of the column list and NameRowId names the
// first column record after it, so both have to use the same index.
constexpr int kRowIdText = 15;
// Sizes the name buffer in SettleUpdateKey and is handed to the key query as its limit, so the two
// cannot drift apart.
constexpr int kMaxKeyColumns = 32;

// Allocated as zeroed raw memory in SQLEM_CREATE, so no constructor runs: a member needing one has
// to be held by pointer, as binds is, and created and deleted by hand.
struct SqleSelectData {
  BYTE access;  // 1 select, 2 insert, 4 update, 8 delete, 0x40 all columns; 0x7F all
  // Set by SettleUpdateKey; also 1 for a view whose rows can be written.
  WORD isTable;
  WORD fullText;
  WORD readOnly;
  WORD keyMarked;
  BYTE stage;
  BYTE checks;
  FormHeap heap;
  // Described from the current text. Each record's buffer is a locked global block of its own,
  // which DropColumns releases.
  HTBLCOLARRAY columns;
  HGLOBAL updateKey;  // GlobalArray of 67-byte names
  WORD keyKind;
  // The result cursor, opened by Prepare and closed when preparing fails or the statement is
  // destroyed. Probes and catalogue queries open cursors of another kind and leave this field
  // alone.
  DBCURSOR cursor;
  WORD distinct;
  char* text;
  // A list of NUL-terminated names closed by an empty one; columnList and order have the same
  // shape. In order the items come in pairs, a column reference and then its direction.
  char* tables;
  char* columnList;
  char* order;
  FormArray conditions;  // a copy of the owner's
  // Optional knowledge from the owner. SettleUpdateKey reads its first WORD as the answer to
  // whether the source is a table, which saves asking the server.
  void* keyBlock;
  WORD keyBlockLength;
  std::vector<int>* binds;  // per ":n" of the text, the condition it takes its value from
};

enum : BYTE { kText = 1, kDescribed = 4, kPrepared = 0x10, kExecuted = 0x20 };
enum : BYTE { kPrivileges = 0x10, kKeySettled = 0x20 };

SqleSelectData* Data(SqleStatement* s) { return static_cast<SqleSelectData*>(SqleGetClassData(s)); }
HWND Window(SqleStatement* s) { return SqleCallWindow(s); }
int ServerKind(SqleStatement* s) { return SqleStatementConnectionInfo(s, 1); }
// Three conditions have to hold: the class allows it, the connection does not work with update
// keys, and the statement reads for a form. BuildColumns and Prepare both ask here, so the text
// and the prepare call agree on a leading row identifier.
bool HasRowId(SqleStatement* s) {
  return SqleGetClassInfo(s, 2) && !SqleStatementConnectionInfo(s, 0) && s->sourceKind == SQLE_SOURCE_FORM;
}

// ---- Texts and lists ----

std::vector<std::string> ListItems(const char* list) {
  // "A\0B\0\0" gives {"A", "B"}, and a null list gives none. The walk stops at the first empty
  // item, so the list has to end in two NULs; CopyPart adds them.
  std::vector<std::string> items;
  for (const char* p = list; p && *p; p += std::strlen(p) + 1) items.emplace_back(p);
  return items;
}

// Before and After split at the first separator and differ when there is none: for "U.T" they give
// "U" and "T", for a bare "T" they give "" and "T". Callers rely on this to read an empty creator
// as "not named".
std::string Before(const std::string& s, char c) {
  size_t at = s.find(c);
  return at == std::string::npos ? std::string() : s.substr(0, at);
}
std::string After(const std::string& s, char c) {
  size_t at = s.find(c);
  return at == std::string::npos ? s : s.substr(at + 1);
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A copy of `length` bytes in the heap, closed by two NULs whatever the owner lent.
char* CopyPart(FormHeap heap, const void* part, WORD length) {
  // The two extra bytes come zeroed, so a single string and a list are both closed. A null or
  // empty part yields nullptr, which TakeDefinition tells apart from a failed copy by looking at
  // what the owner gave.
  if (!part || !length || length > FORMHEAP_MAXSIZE - 2) return nullptr;
  auto* copy = static_cast<char*>(FormHeapAllocZero(heap, static_cast<WORD>(length + 2)));
  if (copy) std::memcpy(copy, part, length);
  return copy;
}
char* CopyText(FormHeap heap, const std::string& text) {
  return CopyPart(heap, text.c_str(), static_cast<WORD>(text.size() + 1));
}
void Free(char*& p) {
  if (p) FormHeapFree(p);
  p = nullptr;
}

// The buffer starts empty and LoadString cuts at its size, so a template may have at most 511
// characters.
std::string LoadTemplate(SqleStatement* s, UINT id) {
  char text[512] = "";
  LoadString(SqleClassInstance(s), id, text, sizeof text);
  return text;
}
// The template with each "%%" in turn replaced by an insert (the kernel's merge).
std::string Merge(SqleStatement* s, std::string text, std::initializer_list<std::string> inserts) {
  // An upper bound for every stage of the merge: a replacement takes out a "%%" and adds one
  // insert, so the template, all inserts and the closing NUL together are enough.
  size_t room = text.size() + 1;
  for (const std::string& i : inserts) room += i.size();
  std::vector<char> buffer(room);
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  // The order of the inserts is the order of the marks in the template; BuildText therefore passes
  // the columns before the tables. One failed merge makes the result empty, which BuildText and
  // ReadPrivilegeRows treat as failure.
  for (const std::string& i : inserts)
    if (!STRGMERGETEXT(Window(s), buffer.data(), i.c_str(), static_cast<int>(room))) return {};
  return buffer.data();
}

std::string Quoted(SqleStatement* s, const std::string& path) { return SrvQuotedPath(ServerKind(s), path); }

// A name for the CATALOG language: quoted, its quotes doubled, read exactly as written.
std::string CatalogName(const std::string& name) {
  // O'B becomes 'O''B', so a quote inside the name cannot end the literal early.
  std::string out = "'";
  for (char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// ---- Column arrays and keys ----

void DropColumns(SqleStatement* s, SqleSelectData* d) {
  // The long blocks go first, while the column records still exist. Each cell buffer is found
  // again through its address and unlocked before it is freed, because AllocateBuffers keeps it
  // locked. Null buffers are skipped, so an array that was only partly supplied can be dropped
  // too.
  if (!d->columns) return;
  SqleReleaseLongBlocks(s);
  int n = TBLCOLARRAYSIZE(d->columns);
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    if (HGLOBAL block = c->buffer ? GlobalHandle(c->buffer) : nullptr) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    c->buffer = nullptr;
  }
  DBTLDUMPCOLUMNARRAY(d->columns);
  d->columns = nullptr;
}

void DropKey(SqleSelectData* d) {
  if (d->updateKey) GlobalFree(d->updateKey);
  d->updateKey = nullptr;
  d->keyKind = 0;
  d->keyMarked = 0;
}

// The bind list is cleared along with the conditions because it holds indexes into them. Columns,
// key and cursor are not touched; TakeDefinition and Destroy drop those themselves.
void FreeDefinition(SqleSelectData* d) {
  Free(d->text);
  Free(d->tables);
  Free(d->columnList);
  Free(d->order);
  if (d->conditions) FormHeapFree(d->conditions);
  d->conditions = nullptr;
  if (d->keyBlock) FormHeapFree(d->keyBlock);
  d->keyBlock = nullptr;
  d->keyBlockLength = 0;
  d->binds->clear();
}

std::string FirstTable(SqleSelectData* d) { return d->tables ? d->tables : ""; }
int TableCount(SqleSelectData* d) { return static_cast<int>(ListItems(d->tables).size()); }
// The array keeps its element count in the high word of its info; without conditions the count is
// 0, so callers need no null test of their own.
int ConditionCount(SqleSelectData* d) { return d->conditions ? HIWORD(FormArrayInfo(d->conditions)) : 0; }
SqleCondition* ConditionAt(SqleSelectData* d, int i) {
  return static_cast<SqleCondition*>(FormArrayAt(d->conditions, static_cast<SHORT>(i)));
}

// The owner's definition copied into the statement; the owner hears that it was taken in
// every case.
bool TakeDefinition(SqleStatement* s, SqleSelectData* d, WORD kind) {
  // Returns true only if the owner answered and every part it gave was copied. If the owner
  // declines, the previous definition, columns and key stay as they were.
  SqleDefinition def{};
  bool copied = false;
  if (SqleNotifyOwner(s, SQLEN_GETDEFINITION, reinterpret_cast<LPARAM>(&def), kind)) {
    // Columns and key were derived from the old definition, so they go with it before the new
    // parts are taken in.
    FreeDefinition(d);
    DropColumns(s, d);
    DropKey(d);
    d->fullText = def.fullText;
    d->distinct = def.distinct;
    d->tables = CopyPart(d->heap, def.tables, def.tablesLength);
    if (def.fullText) {
      d->text = CopyPart(d->heap, def.text, def.textLength);
      // A ready text still needs its table list: privileges, view probe and update key all work
      // from the first table named there.
      copied = d->text && d->tables;
    } else {
      d->columnList = CopyPart(d->heap, def.columns, def.columnsLength);
      d->order = CopyPart(d->heap, def.order, def.orderLength);
      // The conditions are copied as one block and used as a FormArray in the copy, so they do not
      // pass through CopyPart, which would append two bytes.
      if (def.conditions && def.conditionsLength) {
        d->conditions = FormHeapAlloc(d->heap, def.conditionsLength);
        if (d->conditions) std::memcpy(d->conditions, def.conditions, def.conditionsLength);
      }
      if (def.keyBlock && def.keyBlockLength) {
        d->keyBlock = FormHeapAlloc(d->heap, def.keyBlockLength);
        if (d->keyBlock) {
          std::memcpy(d->keyBlock, def.keyBlock, def.keyBlockLength);
          d->keyBlockLength = def.keyBlockLength;
        }
      }
      // A part the owner gave that could not be copied fails the copy.
      copied = d->tables && (!def.columns || !def.columnsLength || d->columnList) &&
               (!def.order || !def.orderLength || d->order) &&
               (!def.conditions || !def.conditionsLength || d->conditions) &&
               (!def.keyBlock || !def.keyBlockLength || d->keyBlock);
    }
    // A half-copied definition is dropped whole. Otherwise a lost condition would lead to a valid
    // text that selects more rows than the owner asked for.
    if (!copied) FreeDefinition(d);
  }
  SqleNotifyOwner(s, SQLEN_DEFINITIONTAKEN, reinterpret_cast<LPARAM>(&def), 0);
  return copied;
}

// ---- Building the text ----

// The creator of a column reference's own table ("T.C" or "creator.T.C"), else the first
// table's; "" when the table list names none.
std::string CreatorFor(SqleSelectData* d, const std::string& ref) {
  // With the table list "U.T", the reference "T.C" gives "U"; "U.T.C" gives "" because it already
  // names its creator, and so does a bare "C". Table names are compared without regard to case,
  // and the first match wins.
  std::string table = Before(ref, '.');
  if (std::count(ref.begin(), ref.end(), '.') >= 2) return "";  // already qualified
  for (const std::string& t : ListItems(d->tables))
    if (!table.empty() && lstrcmpi(After(t, '.').c_str(), table.c_str()) == 0) return Before(t, '.');
  // A table that is not in the list, such as an alias, borrows the first table's creator.
  return table.empty() ? "" : Before(FirstTable(d), '.');
}

std::string QualifiedColumn(SqleStatement* s, SqleSelectData* d, const std::string& ref) {
  std::string creator = CreatorFor(d, ref);
  return Quoted(s, creator.empty() ? ref : creator + "." + ref);
}

// Also used as the failure test: an empty table list gives an empty text, and BuildText stops on
// it.
std::string BuildTables(SqleStatement* s, SqleSelectData* d) {
  std::string out;
  for (const std::string& t : ListItems(d->tables)) out += (out.empty() ? "" : ", ") + Quoted(s, t);
  return out;
}

std::string BuildColumns(SqleStatement* s, SqleSelectData* d) {
  // Without a column list the result is empty and BuildText fails; this function does not fall
  // back to "*".
  std::vector<std::string> refs = ListItems(d->columnList);
  if (refs.empty()) return {};
  std::string out;
  FormCatalog* catalog = reinterpret_cast<FormCatalog*>(SqleGetInfo(s, 8));
  std::string first = FirstTable(d), bare = After(first, '.');
  // The catalogue knows its tables by the names listed (a bare name finds none of them).
  // An auxiliary query (a lookup, a check) reads no row it could write back.
  if (TableCount(d) == 1 && s->ownerObject && s->sourceKind == SQLE_SOURCE_FORM &&
      !(catalog && SqleIsTableReadOnly(catalog, first.c_str()))) {
    // At most one leading identifier is written: the server's own where HasRowId allows it, else
    // the row id column the catalogue knows for the table. It is kept in out and not in items, so
    // the duplicate test below never compares against it.
    char rowId[TBLCOL_NAMESIZE] = "";
    if (HasRowId(s)) {
      out = SRVCAPQUERYSERVERSTR(ServerKind(s), kRowIdText);
    } else if (catalog && SqleGetRowIdColumn(catalog, first.c_str(), rowId)) {
      out = QualifiedColumn(s, d, bare + "." + rowId);
    }
    if (!out.empty()) out += ", ";
  }
  // Columns the rows are ordered by but that were not asked for are appended after the owner's, so
  // the owner's columns keep their sequence. With the columns "T.A" and the order "T.B", "DESC", a
  // single table gives T.A followed by a plain B.
  std::vector<std::string> items;
  for (const std::string& r : refs) items.push_back(QualifiedColumn(s, d, r));
  std::vector<std::string> pairs = ListItems(d->order);
  // Steps by two because each reference is followed by its direction.
  for (size_t i = 0; i < pairs.size(); i += 2) {
    const std::string& ref = pairs[i];
    bool selected = false;
    for (const std::string& r : refs) selected |= lstrcmpi(r.c_str(), ref.c_str()) == 0;
    if (selected) continue;
    // The table name is kept only where several tables are read and the reference has one; with
    // one table the bare column is enough.
    std::string item = TableCount(d) > 1 && !Before(ref, '.').empty() ? Quoted(s, ref) : Quoted(s, After(ref, '.'));
    bool listed = false;
    // Compares the finished, quoted items, so a column that appears twice in the order is added
    // once.
    for (const std::string& it : items) listed |= it == item;
    if (!listed) items.push_back(item);
  }
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

// Only the start of the text counts: " descending" gives DESC, while an empty or unknown text
// gives ASC. The owner's own words never enter the statement.
std::string Direction(const std::string& text) { return Upper(Trim(text)).rfind("DESC", 0) == 0 ? "DESC" : "ASC"; }

// The template opens the clause and the pairs follow: "T.B", "desc" adds the quoted T, a dot, the
// quoted B and " DESC". A last reference without a direction is sorted ascending.
std::string BuildOrder(SqleStatement* s, SqleSelectData* d) {
  std::vector<std::string> pairs = ListItems(d->order);
  std::string out = LoadTemplate(s, IDS_FRT_ORDERBY);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    char table[TBLCOL_NAMESIZE] = "", column[TBLCOL_NAMESIZE] = "";
    // Cut to fit the two fixed buffers the split below writes into.
    std::string ref = pairs[i].substr(0, TBLCOL_NAMESIZE - 1);
    std::string direction = Direction(i + 1 < pairs.size() ? pairs[i + 1] : "");
    std::string name;
    // With a table list the reference is split so that table and column are quoted separately;
    // without one it is quoted as a single path.
    if (d->tables) {
      STRGEXTRACTTABLECOLUMN(ref.c_str(), table, column);
      name = table[0] ? Quoted(s, table) + "." + Quoted(s, column) : Quoted(s, column);
    } else {
      name = Quoted(s, ref);
    }
    out += (i ? ", " : "") + name + " " + direction;
  }
  return out;
}

// Only comparison operators SQL knows; anything else fails the text.
bool CleanOperator(const char* text, std::string* out) {
  // Compared after trimming and upper-casing, and the listed spelling is what gets written: " like
  // " becomes LIKE. The result is set only on a match, and BuildWhere gives up the whole clause
  // when there is none.
  static const char* const known[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "LIKE", "NOT LIKE"};
  std::string op = Upper(Trim(text));
  for (const char* k : known)
    if (op == k) return *out = op, true;
  return false;
}
// The same rule as for operators: an unknown connector fails the clause and is not replaced by a
// default.
bool CleanConnector(const char* text, std::string* out) {
  std::string c = Upper(Trim(text));
  if (c != "AND" && c != "OR" && c != "AND NOT") return false;
  *out = c;
  return true;
}

std::string BuildWhere(SqleStatement* s, SqleSelectData* d) {
  // Joins the conditions in the owner's order and fills the bind list that BindValues reads later,
  // so text and list always come from the same pass. An empty result means that an operator or
  // connector was refused.
  int n = ConditionCount(d);
  bool allValues = true;
  for (int i = 0; i < n; ++i) allValues &= ConditionAt(d, i)->form == 1;
  // Rows shown in a visible table window of the form: the join to the master row stays
  // apart from the group of the others.
  bool grouped = allValues && s->cacheId && !CacheGetInfo(s->cacheId, 2);
  // The numbering starts again at ":1" with each build; leftovers would shift every later value.
  d->binds->clear();
  std::string out = LoadTemplate(s, IDS_FRT_WHERE);
  // "AND NOT" opens a group that the list's end closes: the conditions from there on
  // together leave rows out (a row addressed by its key).
  bool negated = false;
  for (int i = 0; i < n; ++i) {
    const SqleCondition* c = ConditionAt(d, i);
    std::string connector, op;
    if (i > 0) {
      // In a grouped clause the first connector is AND whatever the owner gave. Three value
      // conditions joined by OR become "c0 AND (c1 OR c2)"; without the brackets c2 alone would
      // let in rows that belong to another master row.
      if (grouped && i == 1) connector = "AND";
      else if (!CleanConnector(c->connector, &connector)) return {};
      if (connector == "AND NOT") {
        // Only one such group can be open, because a single closing bracket is added at the end.
        // The conditions c0, c1, c2 with "AND NOT" and "AND" become "c0 AND NOT (c1 AND c2)".
        if (negated) return {};
        negated = true;
        connector += " (";
        out += " " + connector;
      } else {
        out += " " + connector + " ";
      }
    }
    // With two conditions the group would hold a single one, so no brackets are written; the test
    // at the end of the loop has to match this one.
    if (grouped && n > 2 && i == 1) out += "(";
    // The names are fixed-size fields that may be filled to the last byte, so their length is
    // bounded by the field and does not rely on a closing NUL.
    std::string left = Quoted(s, std::string(c->table, strnlen(c->table, sizeof c->table))) + "." +
                       Quoted(s, std::string(c->column, strnlen(c->column, sizeof c->column)));
    // A comparison of two columns: table2 and value together name the right-hand one. This case
    // has to be tested before the empty value, since value holds a column name here and nothing is
    // bound.
    if (c->form == 2) {
      if (!CleanOperator(c->op, &op)) return {};
      out += left + " " + op + " " + Quoted(s, std::string(c->table2, strnlen(c->table2, sizeof c->table2))) + "." +
             Quoted(s, std::string(c->value, strnlen(c->value, sizeof c->value)));
    } else if (!c->value[0]) {
      // The operator is not looked at in this branch, so an empty value means IS NULL even when
      // the condition says "<>" or "=".
      out += left + "  " + LoadTemplate(s, IDS_FRT_ISNULL);
    } else {
      if (!CleanOperator(c->op, &op)) return {};
      // Pushed before the number is written, so the list's size is the number. If condition 1 of
      // three is empty, the list becomes {0, 2} and the text holds ":1" and ":2".
      d->binds->push_back(i);
      out += left + " " + op + " :" + std::to_string(d->binds->size());
    }
    if (grouped && n > 2 && i == n - 1) out += ")";
  }
  if (negated) out += ")";
  return out;
}

// Empty text is reported as 0, the failure value of the build messages. Otherwise the receiver
// owns the heap copy; BuildText frees it after reading.
LRESULT HeapText(SqleSelectData* d, const std::string& text) {
  return text.empty() ? 0 : reinterpret_cast<LRESULT>(CopyText(d->heap, text));
}

// Fetches the definition, then asks for the parts one by one and joins them in the order SQL
// needs: columns and tables, conditions, order. The stage is raised only at the very end, so after
// a failure describing, preparing and executing all refuse.
LRESULT BuildText(SqleStatement* s, SqleSelectData* d) {
  d->stage = 0;
  d->checks = 0;
  Free(d->text);
  if (!TakeDefinition(s, d, SQLE_DEFINE_TEXT)) return 0;
  // A text given whole is used as it stands: no clause is added and no value is bound, since the
  // bind list was cleared with the old definition.
  if (d->fullText) {
    d->stage = kText;
    return 1;
  }
  // The parts are requested by message and not by direct call, so they pass through the
  // statement's class procedure; here they arrive at the cases at the end of SqleSelectClassProc.
  auto part = [&](WORD message) {
    char* p = reinterpret_cast<char*>(SqleSend(s, message, reinterpret_cast<LPARAM>(d), 0));
    std::string text = p ? p : "";
    if (p) FormHeapFree(p);
    return text;
  };
  std::string from = part(SQLEM_BUILDTABLES), columns = part(SQLEM_BUILDCOLUMNS);
  if (from.empty() || columns.empty()) return 0;
  std::string text =
      Merge(s, LoadTemplate(s, d->distinct ? IDS_FRT_SELECTDISTINCT : IDS_FRT_SELECTALL), {columns, from});
  if (text.empty()) return 0;
  // A clause that was asked for but came back empty fails the build. Going on without it would
  // select rows the conditions were meant to leave out.
  if (ConditionCount(d)) {
    std::string where = part(SQLEM_BUILDWHERE);
    if (where.empty()) return 0;
    text += where;
  }
  if (d->order && d->order[0]) {
    std::string order = part(SQLEM_BUILDTAIL);
    if (order.empty()) return 0;
    text += order;
  }
  d->text = CopyText(d->heap, text);
  if (!d->text) return 0;
  d->stage = kText;
  return 1;
}

// ---- Describing, preparing, executing ----

// The server's row identifier a form's SELECT leads with gets its own name: SQLite
// describes ROWID under the name of an INTEGER PRIMARY KEY it stands for, and every
// lookup of a column by name would land on it instead of the key's own column.
void NameRowId(SqleStatement* s, SqleSelectData* d) {
  // Keeps whatever stands before the last dot and replaces the rest, so "T.ID" becomes "T." plus
  // the server's identifier. The whole field is cleared first, which also removes the display
  // picture stored behind the name.
  if (!TBLCOLARRAYSIZE(d->columns) || !SqleLeadsWithRowId(s)) return;
  std::string rowId = SRVCAPQUERYSERVERSTR(ServerKind(s), kRowIdText);
  TblColumn* c = TBLCOLARRAYDREF(d->columns, 0);
  const char* dot = std::strrchr(c->name, '.');
  std::string name = (dot ? std::string(c->name, static_cast<size_t>(dot + 1 - c->name)) : std::string()) + rowId;
  name = name.substr(0, TBLCOL_NAMESIZE - 1);
  std::memset(c->name, 0, sizeof c->name);
  std::memcpy(c->name, name.c_str(), name.size());
}

// Only the first record is examined: if its name has a dot, all names are taken as qualified. For
// the table "U.T" a column "C" becomes "T.C", without the creator, which is the form BindValues
// and QualifiedKey look for.
void QualifyNames(SqleSelectData* d) {
  int n = TBLCOLARRAYSIZE(d->columns);
  if (!n || std::strchr(TBLCOLARRAYDREF(d->columns, 0)->name, '.')) return;
  std::string table = After(FirstTable(d), '.');
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    std::string name = (table + "." + c->name).substr(0, TBLCOL_NAMESIZE - 1);
    std::memset(c->name, 0, sizeof c->name);  // the picture behind the name goes too
    std::memcpy(c->name, name.c_str(), name.size());
  }
}

// All buffers are set to null before the first allocation, so that after a failure in the middle
// DropColumns frees just the blocks that were really allocated.
bool AllocateBuffers(SqleStatement* s, SqleSelectData* d) {
  int n = TBLCOLARRAYSIZE(d->columns);
  // A background statement gets two cells per column in one block; the second half is the one
  // Prepare shows the owner.
  bool twice = s->flags & SQLEF_BACKGROUND;
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    c->buffer = nullptr;
  }
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    WORD size = c->type == DBTYPE_LONGVARCHAR ? SQLE_LONGCELLSIZE : SQLE_VALUESIZE;
    HGLOBAL block = MEMGLOBALALLOC(Window(s), GMEM_MOVEABLE | GMEM_ZEROINIT, twice ? 2u * size : size);
    if (!block) return false;
    c->buffer = static_cast<LPBYTE>(GlobalLock(block));
    // The declared size is held to the cell that was allocated, so a wide column cannot be fetched
    // past the end of its buffer.
    if (c->type != DBTYPE_LONGVARCHAR && c->bufSize > SQLE_VALUESIZE) c->bufSize = SQLE_VALUESIZE;
  }
  return true;
}

LRESULT Describe(SqleStatement* s, SqleSelectData* d, bool compileOnly) {
  // The busy mark is set around each server call here, and these steps refuse while it is on, so a
  // message arriving during a call cannot start a second one on the same statement.
  if (s->busy || !(d->stage & kText) || (d->stage & kDescribed) || !d->text) return 0;
  DBCURSOR cursor = SqleOpenStatementCursor(s, 1);
  if (!cursor) return 0;
  // With columns at hand a compile request only checks the text and leaves the stage alone;
  // without them it goes on to a full description.
  if (compileOnly && d->columns) {
    SqleSetBusy(s);
    BOOL compiled = DBSCOMPILE(Window(s), cursor, d->text, 0);
    SqleClearBusy(s);
    return compiled;
  }
  DropColumns(s, d);
  SqleSetBusy(s);
  d->columns = DBTLSELECTDESCRIBE(Window(s), cursor, d->text, 0);
  SqleClearBusy(s);
  if (!d->columns) return 0;
  // The row identifier is renamed before names are qualified, so it gets the table prefix like any
  // other column.
  NameRowId(s, d);
  if (!(s->flags & SQLEF_KEEPNAMES)) QualifyNames(d);
  if (!AllocateBuffers(s, d)) {
    DropColumns(s, d);
    return 0;
  }
  d->stage |= kDescribed;
  return 1;
}

// A date, time or both read by the document's date format, else as the settings write it;
// bound in the server's own date text.
bool DateText(int serverKind, BYTE type, const char* text, std::string* out) {
  // Reads the text into date parts and writes them again with the server's own picture for a date,
  // a time or both. The result is set only on success; text that is no date, or a server without a
  // picture, fails the binding.
  ValueConvDesc v;
  ToolsConvInit(&v);
  v.wKind = type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
  if (!SqleParseDateText(type, text, nullptr, &v.parts)) return false;
  char written[64] = "";
  v.lpszDest = written;
  v.wDestSize = sizeof written;
  v.lpszOutPicture = SRVCAPQUERYSERVERSTR(serverKind, type == DBTYPE_DATE ? 1 : type == DBTYPE_TIME ? 2 : 3);
  v.bFlags = static_cast<BYTE>((v.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
  if (!v.lpszOutPicture[0] || !ToolsFormatDateTime(&v)) return false;
  *out = written;
  return true;
}

// The text value of a character condition: leading blanks dropped, surrounding quotes
// (single or double) taken off.
std::string CharacterValue(const char* value) {
  // Trailing blanks are kept, so quotes followed by a blank are not a surrounding pair and stay in
  // the value. A value of blanks only becomes an empty string, not IS NULL, because BuildWhere has
  // already written a variable for it.
  std::string v = value;
  v.erase(0, v.find_first_not_of(' '));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    char q = v.front();
    std::string inner;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      inner += v[i];
      // Inside single quotes a doubled quote stands for one: 'O''B' gives O'B. The last test keeps
      // the closing quote from being taken as the second of a pair; within double quotes nothing
      // is folded.
      if (q == '\'' && v[i] == '\'' && v[i + 1] == '\'' && i + 2 < v.size()) ++i;
    }
    v = inner;
  }
  return v;
}

bool BindValues(SqleStatement* s, SqleSelectData* d) {
  HWND w = Window(s);
  // Bind variables count from 1 and the list from 0, so entry k belongs to ":k+1". The first value
  // that cannot be read or bound ends the loop and makes Prepare fail.
  for (size_t k = 0; k < d->binds->size(); ++k) {
    const SqleCondition* c = ConditionAt(d, (*d->binds)[k]);
    int number = static_cast<int>(k + 1);
    std::string value(c->value, strnlen(c->value, sizeof c->value));
    BOOL bound;
    if (c->dataType == DBTYPE_VARCHAR || c->dataType == DBTYPE_CHAR || c->dataType == DBTYPE_LONGVARCHAR ||
        !c->dataType) {
      // A condition without a data type is bound as it stands; only known character types lose
      // leading blanks and surrounding quotes.
      std::string text = c->dataType ? CharacterValue(value.c_str()) : value;
      bound = DBSBINDBYNUMBER(w, d->cursor, number, text.c_str(), static_cast<int>(text.size()), DBBIND_TEXT);
    } else if (c->dataType >= DBTYPE_DATE && c->dataType <= DBTYPE_DATETIME) {
      std::string text;
      bound = DateText(ServerKind(s), c->dataType, Trim(value).c_str(), &text) &&
              DBSBINDBYNUMBER(w, d->cursor, number, text.c_str(), 0, DBBIND_TEXT);
    } else {
      // The column is looked up as "T.C", the creator removed, to match the names QualifyNames
      // writes. Its display picture lies behind the name's closing NUL and helps to read the
      // number; if the column is not among those selected, the number is read without a picture.
      std::string ref = After(std::string(c->table), '.') + "." + c->column;
      auto* column = static_cast<TblColumn*>(FormFindTableColumn(d->columns, ref.c_str(), nullptr));
      const char* picture = column ? column->name + std::strlen(column->name) + 1 : nullptr;
      DbNumber n{};
      bound = SqleParseNumberText(Trim(value).c_str(), picture, &n) &&
              DBSBINDBYNUMBER(w, d->cursor, number, &n, sizeof n, DBBIND_DBNUMBER);
    }
    if (!bound) return false;
  }
  return true;
}

// Opens the scrollable cursor, prepares the text with the described columns, binds the values, and
// then shows the owner every column buffer. Any failure closes the cursor, so a statement is never
// left half prepared.
LRESULT Prepare(SqleStatement* s, SqleSelectData* d) {
  if (s->busy || !(d->stage & kDescribed) || !d->columns) return 0;
  d->stage &= ~(kPrepared | kExecuted);
  d->cursor = SqleOpenStatementCursor(s, (s->flags & SQLEF_SHAREDSCROLL) ? 5 : 6);
  if (!d->cursor) return 0;
  SqleSetBusy(s);
  // Binding has to follow the prepare, since the variables belong to the text prepared on this
  // cursor.
  bool ok = DBTLSELECTPREPARE(Window(s), d->cursor, d->columns, d->text, nullptr, HasRowId(s) ? 1 : 0) &&
            BindValues(s, d);
  SqleClearBusy(s);
  int n = ok ? TBLCOLARRAYSIZE(d->columns) : 0;
  for (int i = 0; i < n && ok; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    WORD half = c->type == DBTYPE_LONGVARCHAR ? SQLE_LONGCELLSIZE : SQLE_VALUESIZE;
    // The owner sees the second half of a background statement's block and the first half
    // otherwise; the half computed here has to use the same cell sizes as AllocateBuffers.
    LPBYTE owners = (s->flags & SQLEF_BACKGROUND) ? c->buffer + half : c->buffer;
    // An answer of zero for any column stops the loop and fails the prepare.
    ok = SqleNotifyOwner(s, SQLEN_BINDCOLUMN, reinterpret_cast<LPARAM>(owners), reinterpret_cast<LPARAM>(c->name)) != 0;
  }
  if (!ok) {
    d->cursor = SqleCloseStatementCursor(s, d->cursor);
    return 0;
  }
  d->stage |= kPrepared;
  return 1;
}

// One prepare allows one execution; running again needs Prepare, which takes back the executed
// bit.
LRESULT Execute(SqleStatement* s, SqleSelectData* d) {
  if (s->busy || !(d->stage & kPrepared) || (d->stage & kExecuted)) return 0;
  SqleSetBusy(s);
  BOOL executed = DBSEXECUTE(Window(s), d->cursor);
  SqleClearBusy(s);
  if (!executed) return 0;
  // A new result: what was known of the old one's end no longer holds.
  s->lastRow = -1;
  s->currentRow = 0;
  d->stage |= kExecuted;
  return 1;
}

// ---- Privileges, the view probe and the update key ----

bool ReadPrivilegeRows(SqleStatement* s, SqleSelectData* d, const std::string& creator, const std::string& table) {
  HWND w = Window(s);
  DBCURSOR cursor = SqleOpenStatementCursor(s, 1);
  if (!cursor) return false;
  // Equal to cursor unless a cache cursor is found; the comparison below chooses the query by it.
  DBCURSOR reading = cursor;
  bool ok;
  SqleSetBusy(s);
  if (SRVCAPQUERYSERVERBOOL(ServerKind(s), kCacheCapability)) {
    // -1 is a failure, 0 means there is no cache and the catalogue is read, and any other value is
    // the cursor to read from.
    int cache = LISTUSECACHECURSOR(cursor);
    if (cache == -1) {
      SqleClearBusy(s);
      return false;
    }
    if (cache) reading = static_cast<DBCURSOR>(cache);
  }
  // The cache query takes creator and table as bound values, while the catalogue text has them
  // merged in as literals, which is why only that branch needs CatalogName.
  if (reading != cursor) {
    char text[512] = "";
    ok = LISTBUILDCACHESELECTSTRING(w, reading, SqleClassInstance(s), LISTCACHE_PRIVILEGES, IDS_FRT_PRIVCACHE, text,
                                    sizeof text) &&
         DBSCOMPILE(w, reading, text, 0) &&
         DBSBINDBYNUMBER(w, reading, 1, creator.c_str(), static_cast<int>(creator.size()), DBBIND_TEXT) &&
         DBSBINDBYNUMBER(w, reading, 2, table.c_str(), static_cast<int>(table.size()), DBBIND_TEXT) &&
         DBSEXECUTE(w, reading);
  } else {
    std::string text = Merge(s, LoadTemplate(s, IDS_FRT_PRIVCATALOG), {CatalogName(creator), CatalogName(table)});
    ok = !text.empty() && DBSCOMPILEEXECUTE(w, reading, text.c_str());
  }
  // One short text per result column, in this order: the update-columns mark, select, insert,
  // update, delete.
  char rights[5][4] = {};
  for (int i = 0; ok && i < 5; ++i) ok = DBSSETSELECT(w, reading, i + 1, DBBIND_TEXT, rights[i], sizeof rights[i]);
  BYTE access = 0;
  bool perColumn = false;
  int fetched = 1;
  auto granted = [](const char* r) { return r[0] == 'Y' || r[0] == 'G'; };
  // A fetch gives 0 for a row; 1 ends the rows normally and anything above is an error. Rights
  // from several rows add up, so one granting row is enough.
  while (ok && (fetched = DBSFETCH(w, reading)) == 0) {
    // The update-columns mark grants the update right column by column, also where the
    // table-wide right is 'N' (a column-only grant).
    if (rights[0][0] == '*' || granted(rights[0])) {
      access |= 4;
      perColumn = true;
    }
    if (granted(rights[1])) access |= 1;
    if (granted(rights[2])) access |= 2;
    if (granted(rights[3])) access |= 4;
    if (granted(rights[4])) access |= 8;
    // Cleared after every row so that a column the next fetch does not write cannot repeat the
    // last row's grant.
    std::memset(rights, 0, sizeof rights);
  }
  SqleClearBusy(s);
  if (!ok || fetched > 1) return false;
  // Adds "all columns" only when no row limited the update right. Select and update table-wide
  // give 1 + 4 + 0x40 = 0x45; with a column mark the result stays 5, and SettleUpdateKey then asks
  // for the rights of each column.
  if ((access & 4) && !perColumn) access |= 0x40;
  d->access = access;
  return true;
}

// Takes the cheapest answer first: what the form's catalogue already knows, then full rights for a
// table without a creator or created by the user, and only then a query. Sets the bit Execute's
// callers can test through SQLEM_GETACCESS, which reports 0 until then.
LRESULT CheckPrivileges(SqleStatement* s, SqleSelectData* d) {
  if (s->busy) return 0;
  if (!d->tables && !TakeDefinition(s, d, SQLE_DEFINE_CHECK)) return 0;
  d->access = 0;
  std::string first = FirstTable(d);
  auto* catalog = reinterpret_cast<FormCatalog*>(SqleGetInfo(s, 8));
  if (BYTE known = catalog ? SqleGetTableAccess(catalog, first.c_str()) : 0) {
    d->access = known;
    d->checks |= kPrivileges;
    return 1;
  }
  char creator[TBLCOL_NAMESIZE] = "", table[TBLCOL_NAMESIZE] = "";
  STRGEXTRACTUSERTABLE(first.substr(0, TBLCOL_NAMESIZE - 1).c_str(), creator, table);
  if (!creator[0] || SqleStatementConnectionInfo(s, 2) || lstrcmp(creator, SqleConnectionUser(s->connection)) == 0)
    d->access = 0x7F;
  else if (!ReadPrivilegeRows(s, d, creator, table))
    return 0;
  // Read-only means that none of insert, update and delete is there: access 1 gives true, access 5
  // gives false.
  d->readOnly = d->access != 0x7F && !(d->access & (2 | 4 | 8));
  d->checks |= kPrivileges;
  return 1;
}

// Compiles, never runs, an UPDATE of each column the user may write: a view that takes
// one is writable. Columns that do not take it are marked, and take the insert right away.
bool ProbeView(SqleStatement* s, SqleSelectData* d, const std::string& table) {
  HWND w = Window(s);
  DBCURSOR cursor = SqleOpenStatementCursor(s, 1);
  if (!cursor) return false;
  int kind = ServerKind(s);
  char creator[TBLCOL_NAMESIZE] = "", bare[TBLCOL_NAMESIZE] = "", both[2 * TBLCOL_NAMESIZE] = "";
  STRGEXTRACTUSERTABLE(table.substr(0, TBLCOL_NAMESIZE - 1).c_str(), creator, bare);
  STRGCONCATUSERTABLE(creator, bare, both);
  // The start of the UPDATE is the same for every column; only the assignment behind it changes in
  // the loop.
  std::string head = Merge(s, LoadTemplate(s, IDS_FRT_PROBEUPDATE), {Quoted(s, both)});
  bool writable = false;
  // A refused compile is an expected answer here, so error reports are switched off for the loop.
  // They have to be switched on again before leaving, so the loop must not return early.
  DBSERRORTOGGLE(0);
  int n = TBLCOLARRAYSIZE(d->columns);
  for (int i = 0; i < n; ++i) {
    TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    std::string name = After(c->name, '.');
    int conversion = -1;
    // A column the server numbers itself cannot be assigned; it is marked and not probed, so it
    // does not cost the view its insert right.
    if (DBTLISIDENTCOLUMN(w, kind, name.c_str(), &conversion, 0) || (c->flags & TCF_MARK)) {
      c->flags |= TCF_MARK;
      continue;
    }
    if (c->type == DBTYPE_LONGVARCHAR) continue;
    // The 0x40 test still holds after a refused column has taken the insert bit: 0x7F becomes
    // 0x7D, which no longer equals full access but keeps 0x40.
    bool everyColumn = (d->access & 0x40) || d->access == 0x7F;
    if (!everyColumn && !((c->flags & TCF_UPDATABLE) && (d->access & 4))) continue;
    bool number = c->type == DBTYPE_INTEGER || c->type == DBTYPE_SMALLINT || c->type == DBTYPE_FLOAT ||
                  c->type == DBTYPE_DECIMAL;
    char set[600] = "";
    lstrcpyn(set, LoadTemplate(s, number ? IDS_FRT_PROBENUMBER : IDS_FRT_PROBETEXT).c_str(), sizeof set);
    std::string quoted = Quoted(s, name);
    STRGMERGETEXT(w, set, quoted.c_str(), sizeof set);
    TdocMergeDefaultLiteral(w, kind, c->type, set, sizeof set);
    std::string text = head + set;
    SqleSetBusy(s);
    BOOL compiled = DBSCOMPILE(w, cursor, text.c_str(), 0);
    SqleClearBusy(s);
    if (compiled) {
      writable = true;
    } else {
      c->flags |= TCF_READONLY;
      d->access &= static_cast<BYTE>(~2);
    }
  }
  DBSERRORTOGGLE(1);
  return writable;
}

// The key names of the statement's update key, named as its column records are.
HGLOBAL QualifiedKey(SqleSelectData* d, HGLOBAL key) {
  // Works in place and returns the same handle: for the table "U.T" the key name "ID" becomes
  // "T.ID". Nothing changes when the columns are unqualified, and names that already have a dot
  // are kept.
  if (!key || !TBLCOLARRAYSIZE(d->columns) || !std::strchr(TBLCOLARRAYDREF(d->columns, 0)->name, '.')) return key;
  std::string table = After(FirstTable(d), '.');
  int count = HIWORD(QryArrayGetDims(key));
  for (int k = 0; k < count; ++k) {
    auto* element = static_cast<char*>(QryArrayLock(key, k));
    char* name = element + TDOC_KEYNAMEOFFSET;
    if (!std::strchr(name, '.')) {
      std::string q = (table + "." + name).substr(0, TDOC_KEYNAMESIZE - TDOC_KEYNAMEOFFSET - 1);
      std::memset(name, 0, TDOC_KEYNAMESIZE - TDOC_KEYNAMEOFFSET);
      std::memcpy(name, q.c_str(), q.size());
    }
    QryArrayUnlock(key);
  }
  return key;
}

// Finds out whether rows can be written back and by which key, and marks the column records
// accordingly. The settled bit is set only on the successful ways out, so a failed attempt can be
// repeated.
LRESULT SettleUpdateKey(SqleStatement* s, SqleSelectData* d) {
  if (!(d->stage & kDescribed)) return 0;
  if (!(d->checks & kPrivileges)) CheckPrivileges(s, d);
  if (!d->columns) return 0;
  HWND w = Window(s);
  std::string table = FirstTable(d);
  auto* catalog = reinterpret_cast<FormCatalog*>(SqleGetInfo(s, 8));
  // When the form's catalogue knows the table, the column flags come from there and the server is
  // not asked; no update key is stored on this path.
  if (catalog && SqleFindCatalogTable(catalog, table.c_str()) >= 0) {
    SqleMarkCatalogColumnFlags(catalog, table.c_str(), d->columns);
    d->checks |= kKeySettled;
    return 1;
  }
  const void* stored = s->ownerObject ? reinterpret_cast<const void*>(FomSendMessage(
                                            s->ownerObject, FOMM_FORM_GETUPDATEKEYS, reinterpret_cast<LPARAM>(d->tables), 0))
                                      : nullptr;
  DBCURSOR cursor = SqleOpenStatementCursor(s, 1);
  if (!cursor) return 0;
  LPCSTR user = SqleConnectionUser(s->connection);
  bool wasTable;
  if (d->keyBlock && d->keyBlockLength >= sizeof(WORD)) {
    // Copied out because the block is plain bytes with no promise of alignment.
    WORD first;
    std::memcpy(&first, d->keyBlock, sizeof first);
    wasTable = first != 0;
  } else {
    int editable = 0;
    SqleSetBusy(s);
    wasTable = DBTLISTABLE(w, cursor, user, table.c_str(), &editable) && editable;
    SqleClearBusy(s);
  }
  // isTable may still be raised below for a writable view; wasTable keeps the original answer for
  // the not-null step.
  d->isTable = wasTable;
  bool columnRights = true;
  // Needed only for an update right granted column by column. It has to come before ProbeView,
  // which tests the updatable flag of each column.
  if ((d->access & 4) && !(d->access & 0x40)) {
    SqleSetBusy(s);
    columnRights = DBTLSETAUTHORITYCOLFLAGS(w, cursor, d->columns, table.c_str(), user);
    SqleClearBusy(s);
  }
  if (!columnRights) return 0;
  if (!d->isTable) {
    // A view also counts as writable if the insert right is left. The order matters: ProbeView
    // takes that right away when a column refuses, and only then is it tested.
    if (ProbeView(s, d, table) || (d->access & 2))
      d->isTable = 1;
    else
      d->readOnly = 1;
  }
  if (d->isTable && SqleStatementConnectionInfo(s, 0)) {
    DropKey(d);
    HGLOBAL key = nullptr;
    WORD kind = 1;
    // A key stored with the form goes before one worked out by the server.
    if (stored) {
      if (!SqleParseStoredKey(0, stored, &key, &kind)) return 0;
    } else {
      char names[kMaxKeyColumns * TDOC_KEYNAMESIZE] = "";
      int mode = 2;
      SqleSetBusy(s);
      int count = DBTLGETUPDATEKEY(w, cursor, user, table.c_str(), names, kMaxKeyColumns, &mode);
      SqleClearBusy(s);
      // A negative count is an error. Zero is accepted and leaves the key null, so the statement
      // is settled without key columns.
      if (count < 0) return 0;
      kind = static_cast<WORD>(mode == 2 ? 2 : 1);
      if (count > 0 && !(key = TdocKeyListFromNames(names, count))) return 0;
    }
    // Qualified before marking, so that the key names can match the names in the column records.
    d->updateKey = QualifiedKey(d, key);
    d->keyKind = kind;
    d->keyMarked = static_cast<WORD>(TdocMarkKeyColumns(w, d->columns, d->updateKey, kind));
  }
  if (wasTable) {
    SqleSetBusy(s);
    BOOL marked = DBTLSETNOTNULLCOLFLAGS(w, cursor, d->columns, table.c_str());
    SqleClearBusy(s);
    if (!marked) return 0;
  }
  d->checks |= kKeySettled;
  return 1;
}

// The privileges come first since the key depends on them. When both steps are asked for, only the
// result of the second is returned.
LRESULT CheckAccess(SqleStatement* s, SqleSelectData* d, LPARAM steps) {
  LRESULT result = 0;
  if (steps & SQLE_STEP_ACCESS) result = CheckPrivileges(s, d);
  if (steps & SQLE_STEP_UPDATEKEY) result = SettleUpdateKey(s, d);
  return result;
}

// ---- Row edits, relayed to the row cache ----

TblColumn* FindColumn(SqleSelectData* d, LPCSTR name) {
  // Before the describe there are no usable records, so any lookup gives nullptr.
  if (!(d->stage & kDescribed) || !name) return nullptr;
  return static_cast<TblColumn*>(FormFindTableColumn(d->columns, name, nullptr));
}

LRESULT AddRow(SqleStatement* s, SqleSelectData* d) {
  WORD cache = s->cacheId;
  if (!cache) return 0;
  // Values still waiting in the column buffers are written to their row first; the new row will
  // use the same buffers.
  if (CacheTestRowFlags(cache, -1, ROW_BUFFERED)) {
    CacheBuffersToRow(cache, s, -1, FALSE);
    CacheSetRowFlags(cache, -1, MAKELONG(0, ROW_BUFFERED));
  }
  LONG row = CacheAddRow(cache);
  if (!row) return 0;
  // In these calls the low word says set or clear and the high word names the flag, so this sets
  // what the lines above cleared.
  CacheSetRowFlags(cache, row, MAKELONG(1, ROW_BUFFERED));
  int n = d->columns ? TBLCOLARRAYSIZE(d->columns) : 0;
  for (int i = 0; i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(d->columns, i);
    CacheSetCellModified(cache, CacheColumnId(cache, c), row, c->type, TRUE);
  }
  // Goes to the default procedure directly: sending SQLEM_SETROW to the statement would arrive
  // here again and add row after row.
  LRESULT result = SQLEDEFCLASSPROC(s, SQLEM_SETROW, row, 0);
  SqleNotifyOwner(s, SQLEN_ROWCHANGED, 0, 0);
  return result;
}

LRESULT ColumnChanged(SqleStatement* s, SqleSelectData* d, LPCSTR name) {
  WORD cache = s->cacheId;
  if (!cache) return 0;
  // An inserted row stays inserted, however often it is edited; only a row that was not inserted
  // here becomes an updated one.
  if (!CacheTestRowFlags(cache, -1, ROW_INSERTED)) CacheSetRowFlags(cache, -1, MAKELONG(1, ROW_UPDATED));
  CacheSetRowFlags(cache, -1, MAKELONG(1, ROW_BUFFERED));
  if (const TblColumn* c = FindColumn(d, name)) CacheSetCellModified(cache, CacheColumnId(cache, c), -1, c->type, TRUE);
  return 0;
}

// FreeDefinition still clears the bind list, so the list is deleted after it. The class data is
// reset last, and later messages then fall through to the default procedure.
LRESULT Destroy(SqleStatement* s, SqleSelectData* d) {
  FreeDefinition(d);
  DropColumns(s, d);
  DropKey(d);
  if (d->cursor) SqleCloseStatementCursor(s, d->cursor);
  delete d->binds;
  FormHeapFree(d);
  SqleSetClassData(s, nullptr);
  return 1;
}

}  // namespace

LRESULT SqleSelectClassProc(SqleStatement* s, WORD message, LPARAM p1, LPARAM p2) {
  if (message == SQLEM_CREATE) {
    auto* d = static_cast<SqleSelectData*>(FormHeapAllocZero(SqleGetHeap(), sizeof(SqleSelectData)));
    if (!d) return 0;
    d->heap = SqleGetHeap();
    d->binds = new std::vector<int>;
    SqleSetClassData(s, d);
    return 1;
  }
  SqleSelectData* d = Data(s);
  // Before creation and after destruction there is no data, and every message goes to the default
  // handling.
  if (!d) return SQLEDEFCLASSPROC(s, message, p1, p2);
  switch (message) {
    case SQLEM_DESTROY: return Destroy(s, d);
    case SQLEM_BUILDTEXT: return BuildText(s, d);
    case SQLEM_DESCRIBE: return Describe(s, d, false);
    case SQLEM_COMPILE: return Describe(s, d, true);
    case SQLEM_BIND: return Prepare(s, d);
    case SQLEM_EXECUTE: return Execute(s, d);
    case SQLEM_CHECKACCESS: return CheckAccess(s, d, p1);
    case SQLEM_GETCURSOR: return d->cursor;
    case SQLEM_GETTABLES: return reinterpret_cast<LRESULT>(d->tables);
    case SQLEM_GETLIST:
      return p2 == 1 ? reinterpret_cast<LRESULT>(d->tables) : p2 == 2 ? reinterpret_cast<LRESULT>(d->columnList) : 0;
    case SQLEM_GETCOLUMNS: return reinterpret_cast<LRESULT>(d->columns);
    case SQLEM_GETACCESS: return (d->checks & kPrivileges) ? d->access : 0;
    case SQLEM_ISREADONLY: return d->readOnly;
    case SQLEM_GETUPDATEKEY: return reinterpret_cast<LRESULT>(d->updateKey);
    case SQLEM_GETORDERCOPY: {
      if (!d->order) return 0;
      // Starts at 1 for the closing empty item: "A", "ASC" needs 1 + 2 + 4 = 7 bytes.
      DWORD size = 1;
      for (const char* p = d->order; *p; p += std::strlen(p) + 1) size += static_cast<DWORD>(std::strlen(p) + 1);
      HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
      if (!copy) return 0;
      std::memcpy(GlobalLock(copy), d->order, size);
      GlobalUnlock(copy);
      return reinterpret_cast<LRESULT>(copy);
    }
    case SQLEM_COMMIT:
      if (s->busy || !d->cursor) return 0;
      return DBCNCOMMITTODROPLOCKS(GetActiveWindow(), SqleConnectionDatabase(s->connection), ServerKind(s), d->cursor);
    case SQLEM_FINDCOLUMN: {
      TblColumn* c = FindColumn(d, reinterpret_cast<LPCSTR>(p1));
      // Without a target the caller gets a pointer into the statement's own array, which is gone
      // after the next describe; with one, the record is copied and the target returned.
      if (!c || !p2) return reinterpret_cast<LRESULT>(c);
      int index = static_cast<int>(c - TBLCOLARRAYDREF(d->columns, 0));
      TblColumn* locked = TBLCOLARRAYLOCK(d->columns, index);
      std::memcpy(reinterpret_cast<void*>(p2), locked, sizeof *locked);
      TBLCOLARRAYUNLOCK(d->columns);
      return p2;
    }
    case SQLEM_SETCOLUMNFORMAT: {
      TblColumn* c = FindColumn(d, reinterpret_cast<LPCSTR>(p1));
      auto format = reinterpret_cast<LPCSTR>(p2);
      if (!c || !format) return 0;
      // The format is kept in the same field, behind the name's closing NUL, where BindValues
      // reads it as the picture. Describing rewrites these fields, so a format has to be set after
      // it.
      size_t at = std::strlen(c->name) + 1;
      if (at >= sizeof c->name) return 0;
      std::memset(c->name + at, 0, sizeof c->name - at);
      lstrcpyn(c->name + at, format, static_cast<int>(sizeof c->name - at - 1));
      return 1;
    }
    case SQLEM_DELETEROW: {
      HWND table = WordToHandle<HWND>(LOWORD(p2));
      // A live table window is handed the work; otherwise the cached row is only flagged as
      // deleted.
      if (table && IsWindow(table)) TBLDOCLEAR(table);
      else if (s->cacheId) CacheSetRowFlags(s->cacheId, -1, MAKELONG(1, ROW_DELETED));
      return 0;
    }
    case SQLEM_SETROW: return AddRow(s, d);
    case SQLEM_COLUMNCHANGED: return ColumnChanged(s, d, reinterpret_cast<LPCSTR>(p1));
    case SQLEM_SETCACHEMODE: return s->cacheId ? CacheSetTableMode(s->cacheId, LOWORD(p1)) : 0;
    case SQLEM_TESTROWFLAGS: return s->cacheId ? CacheTestRowFlags(s->cacheId, -1, LOWORD(p1)) : 0;
    case SQLEM_BUILDTABLES: return HeapText(d, BuildTables(s, d));
    case SQLEM_BUILDCOLUMNS: return HeapText(d, BuildColumns(s, d));
    case SQLEM_BUILDTAIL: return HeapText(d, BuildOrder(s, d));
    case SQLEM_BUILDWHERE: return HeapText(d, BuildWhere(s, d));
    default: return SQLEDEFCLASSPROC(s, message, p1, p2);
  }
}

LPCSTR SqleSelectText(SqleStatement* s) {
  // The class data may be cast only if the statement belongs to this class, hence the test of its
  // procedure.
  SqleSelectData* d = s && s->classProc == SqleSelectClassProc ? Data(s) : nullptr;
  return d && (d->stage & kText) ? d->text : nullptr;
}

// Byte 0 holds the number of key columns, byte 1 is skipped, and then come pairs of NUL-terminated
// table and column names. A count of 2 with "T", "A", "T", "B" gives the list A, B. No key at all
// counts as success with a null list; on success the caller owns the list.
BOOL SqleParseStoredKey(WORD, const void* storedKey, HGLOBAL* names, WORD* kind) {
  *names = nullptr;
  *kind = 1;
  auto* key = static_cast<const BYTE*>(storedKey);
  if (!key || !key[0]) return TRUE;
  int count = key[0];
  HGLOBAL list = QryArrayCreate(MAKELONG(1, TDOC_KEYNAMESIZE));
  const char* p = reinterpret_cast<const char*>(key + 2);
  for (int k = 0; k < count && list; ++k) {
    p += std::strlen(p) + 1;  // the table name
    // The array is created with one element, so it grows only from the second name on.
    if (k > 0) {
      HGLOBAL grown = QryArrayInsert(list, -1);
      if (!grown) {
        QryArrayFree(list);
        list = nullptr;
        break;
      }
      list = grown;
    }
    auto* element = static_cast<char*>(QryArrayLock(list, k));
    lstrcpyn(element + TDOC_KEYNAMEOFFSET, p, TDOC_KEYNAMESIZE - TDOC_KEYNAMEOFFSET);
    QryArrayUnlock(list);
    p += std::strlen(p) + 1;
  }
  if (!list) {
    *kind = 0;
    return FALSE;
  }
  *names = list;
  return TRUE;
}
