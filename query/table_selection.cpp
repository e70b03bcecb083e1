// A changed choice of tables carried into the query: what was removed, added and renamed,
// the formulas that can no longer work, and the rewriting of joins, column lists,
// conditions and the expression context; and the table renames of a re-qualification.
#include "query/table_selection.h"

#include <algorithm>
#include <cstring>

#include "platform/appkrn/appkrn_db.h"
#include "query/column_catalog.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/tables_dialog.h"
#include "query/conditions.h"
#include "common/global_array.h"
#include "query/join_keys.h"
#include "query/qry_execute.h"
#include "query/qrydoc.h"

namespace {

// Compares the query's old tables with a new choice by describing the columns of both, records the
// differences in a QryTableChange and applies that record to the document. QryChangeTables drives
// this: it asks for the tables, builds the change while the document still holds the old list,
// applies it, and only then installs the new list, reloads the columns and sees to joins and
// expression context. Lists of names travel as global blocks of zero-terminated strings closed by
// an empty one, and are unpacked to vectors for editing. A separate path, QryRequalifyTables,
// changes only the creator prefixes of the tables and carries these renames through the query.
std::vector<std::string> Entries(HGLOBAL block) {
  std::vector<std::string> entries;
  DWORD size = block ? GlobalSize(block) : 0;
  const char* p = size ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return entries;
  size_t at = 0;
  while (at < size && p[at]) {
    size_t n = strnlen(p + at, size - at);
    entries.emplace_back(p + at, n);
    at += n + 1;
  }
  GlobalUnlock(block);
  return entries;
}

// The inverse of Entries. The size starts at 1 for the closing zero byte, which GMEM_ZEROINIT
// supplies: "A" and "BC" take 1 + 2 + 3 = 6 bytes. The caller owns the block; null means that the
// allocation failed.
HGLOBAL BlockOf(const std::vector<std::string>& entries) {
  size_t size = 1;
  for (const auto& e : entries) size += e.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  for (const auto& e : entries) {
    std::memcpy(p, e.c_str(), e.size() + 1);
    p += e.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

// The comparison is exact, unlike QrySameTable, so a name must be spelled as it was when the
// rename was recorded. The pointer is into the vector and lasts only as long as that is unchanged.
const QryTableRename* Find(const std::vector<QryTableRename>& renames, const std::string& table) {
  for (const auto& r : renames)
    if (r.from == table) return &r;
  return nullptr;
}

// Rewrites "table.column" entries of a list (every `step`-th entry from the first: the
// column side of a list of pairs). The list is replaced only when the new one exists.
void RenameInList(Handle16<HGLOBAL>& list, const std::vector<QryTableRename>& renames, size_t step) {
  if (!list) return;
  std::vector<std::string> entries = Entries(list);
  bool changed = false;
  for (size_t i = 0; i < entries.size(); i += step) {
    std::string table, column;
    QrySplitTableColumn(entries[i], table, column);
    // An entry without a table part does not depend on the table's name and stays as it is. With
    // EMP renamed to ANN.EMP, "EMP.NAME" becomes "ANN.EMP.NAME".
    if (table.empty()) continue;
    if (const QryTableRename* r = Find(renames, table)) {
      entries[i] = r->to + "." + column;
      changed = true;
    }
  }
  if (!changed) return;
  // If the allocation fails, the list keeps its old names.
  if (HGLOBAL block = BlockOf(entries)) {
    GlobalFree(list);
    list = block;
  }
}

// N is taken from the array itself, so a longer new name is cut to N - 1 characters and
// terminated. A field is renamed at most once per call, so A to B and B to A in one set swap
// correctly.
template <size_t N>
void RenameField(char (&field)[N], const std::vector<QryTableRename>& renames) {
  if (const QryTableRename* r = Find(renames, std::string(field, strnlen(field, N))))
    lstrcpyn(field, r->to.c_str(), N);
}

void RenameInConditions(HGLOBAL list, const std::vector<QryTableRename>& renames) {
  int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
  for (int i = 0; i < count; ++i) {
    // Conditions are edited in place, one locked record at a time; one that cannot be locked is
    // skipped.
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    RenameField(c->leftTable, renames);
    RenameField(c->rightTable, renames);
    QryArrayUnlock(list);
  }
}

// Carries the renames into the enumeration callback and the finished item names out of it.
struct ItemRenames {
  const std::vector<QryTableRename>* renames;
  std::vector<QryTableRename> items;
};

}  // namespace

extern "C" {

// Collects the column items whose table part is renamed; they are renamed after the walk,
// so that the walk never sees its own list change.
BOOL CALLBACK SWAPEXPRESSIONTABLES(HEXPRCTX, LPCSTR name, LPVOID user) {
  auto* work = static_cast<ItemRenames*>(user);
  std::string table, column;
  QrySplitTableColumn(name, table, column);
  if (!table.empty())
    if (const QryTableRename* r = Find(*work->renames, table)) work->items.push_back({name, r->to + "." + column});
  return TRUE;
}

}  // extern "C"

void QryRenameTablesInQuery(QueryDocument* doc, const std::vector<QryTableRename>& renames) {
  if (renames.empty()) return;
  // Step 1 is for plain column lists. Step 2 is for lists of pairs, where the second string is a
  // sort direction or a title and must not be taken for a column.
  RenameInList(doc->groupColumns, renames, 1);
  RenameInList(doc->sortList, renames, 2);
  RenameInList(doc->selectedColumns, renames, 1);
  RenameInList(doc->columnTitles, renames, 2);
  RenameInConditions(doc->whereConditions, renames);
  RenameInConditions(doc->havingConditions, renames);
  if (HGLOBAL joins = doc->joinRecords) {
    int count = HIWORD(QryArrayGetDims(joins));
    for (int i = 0; i < count; ++i) {
      auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
      if (!j) continue;
      RenameField(j->leftTable, renames);
      RenameField(j->rightTable, renames);
      QryArrayUnlock(joins);
    }
  }
  // The items are first collected by the callback and renamed here, when the enumeration has
  // returned.
  if (HEXPRCTX context = doc->exprContext) {
    ItemRenames work{&renames, {}};
    XEVENUMEXPITEMS(context, XEV_NAMEDITEM, SWAPEXPRESSIONTABLES, &work);
    for (const auto& item : work.items)
      XEVRENAMEEXPRESSIONITEM(context, XEV_NAMEDITEM, item.from.c_str(), item.to.c_str());
  }
}

// Adapts table names to another user: for a file by ANN opened by BOB, "EMP" becomes "ANN.EMP" and
// "BOB.DEPT" becomes "DEPT". Returns either the block passed in or a new one, and does not free
// the old block, so the caller must compare the handles to know which it holds.
HGLOBAL QryRequalifyTables(LPCSTR fileUser, LPCSTR currentUser, HGLOBAL tables, QueryDocument* doc) {
  std::vector<std::string> entries = Entries(tables);
  std::vector<QryTableRename> renames;
  std::string current = currentUser ? currentUser : "", author = fileUser ? fileUser : "";
  for (std::string& entry : entries) {
    std::string creator, table;
    QrySplitUserTable(entry, creator, table);
    std::string now = entry;
    if (!creator.empty()) {
      if (creator == current) now = table;
    } else if (!author.empty()) {
      now = author + "." + table;
    }
    if (now != entry) {
      renames.push_back({entry, now});
      entry = now;
    }
  }
  if (renames.empty()) return tables;
  // The new block is made before the query is touched, so a failed allocation leaves both the list
  // and the query with the old names.
  HGLOBAL block = BlockOf(entries);
  if (!block) return tables;
  QryRenameTablesInQuery(doc, renames);
  return block;
}

// ---- Changing the table list ----

void QryReportMissingTable(HWND window, const QryQueryFields& q, const std::string& table);

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

// The buffer starts as an empty string, so a call that writes nothing yields an empty name, which
// CHECKFORNAMEDEXPRESSIONS passes over.
std::string ExpressionName(HEXPRCTX context, HEXPR e) {
  char name[XEV_MAX_NAME + 1] = "";
  XEVGETEXPRESSIONNAME(context, e, sizeof name, name);
  return name;
}

// Passed through the enumeration's user value; grew reports that a pass doomed something, so
// another pass is needed.
struct DoomSearch {
  QryTableChange* change;
  bool grew = false;
};

bool IsDoomed(const QryTableChange& change, HEXPR e) {
  for (HEXPR d : change.doomed)
    if (d == e) return true;
  return false;
}

// Conditions store a formula as a 16-bit handle, widened here for the comparison; 0 means no
// operand.
bool UsesDoomed(const QryTableChange& change, WORD operand) {
  return operand && IsDoomed(change, WordToHandle<HEXPR>(operand));
}

}  // namespace

extern "C" {

// Dooms an expression that needs a removed column, or an aggregate once the query no
// longer summarises.
BOOL CALLBACK CHECKFORDELEXPRESSIONS(HEXPRCTX context, HEXPR e, LPARAM user) {
  auto* search = reinterpret_cast<DoomSearch*>(user);
  QryTableChange& change = *search->change;
  bool doomed = change.noLongerSummarising && XEVISAGGREGATEUSED(context, e);
  // The search ends at the first removed column that the expression uses.
  for (size_t i = 0; !doomed && i < change.removedColumns.size(); ++i)
    doomed = XEVISITEMUSED(context, e, XEV_NAMEDITEM, change.removedColumns[i].c_str());
  if (doomed) change.doomed.push_back(e);
  return TRUE;
}

// Dooms an expression that uses a doomed one by name.
BOOL CALLBACK CHECKFORNAMEDEXPRESSIONS(HEXPRCTX context, HEXPR e, LPARAM user) {
  auto* search = reinterpret_cast<DoomSearch*>(user);
  QryTableChange& change = *search->change;
  // An expression already in the list is not added again, since QryApplyTableChange destroys each
  // entry of it.
  if (IsDoomed(change, e)) return TRUE;
  // The size is read afresh for each expression, so one doomed earlier in this pass already counts
  // for those that follow.
  size_t known = change.doomed.size();
  for (size_t i = 0; i < known; ++i) {
    std::string name = ExpressionName(context, change.doomed[i]);
    if (!name.empty() && XEVISITEMUSED(context, e, XEV_NAMEDEXPR, name.c_str())) {
      change.doomed.push_back(e);
      search->grew = true;
      break;
    }
  }
  return TRUE;
}

// Collects the aggregate functions of the context.
BOOL CALLBACK CHECKFORAGGREGATES(HEXPRCTX context, LPCSTR name, LPVOID user) {
  // Names are only gathered here; QryApplyTableChange deletes the functions after the walk.
  if (XEVISITEMAGGREGATE(context, name)) static_cast<std::vector<std::string>*>(user)->push_back(name);
  return TRUE;
}

}  // extern "C"

bool QryDescribeTables(HWND window, QueryDocument* doc, HGLOBAL tables, QryDescriptionSet* set) {
  QryDocumentFields fields(doc);
  // Works on a copy of the document's fields, with the table list and the column cache replaced by
  // its own. The document's own list and cached columns therefore stay untouched, and this routine
  // can describe tables that are not yet part of the query.
  QryQueryFields q = fields.fields();
  Handle16<HGLOBAL> cache{nullptr};
  q.tables = tables;
  q.tableColumnArrays = &cache;
  std::vector<std::string> names = QryTableNames(q);
  QryDescriptionSet result;
  bool ok = true;
  for (size_t k = 0; k < names.size() && ok; ++k) {
    HTBLCOLARRAY columns = QryTableColumns(window, q, static_cast<int>(k));
    if (!columns) {
      QryReportMissingTable(window, q, names[k]);
      ok = false;
      break;
    }
    QryTableDescription d{names[k], {}};
    for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n; ++i) {
      const TblColumn* c = TBLCOLARRAYDREF(columns, i);
      std::string table, column;
      // Only the bare column name is kept; QryDescribedColumnName adds the table again where it is
      // needed.
      QrySplitTableColumn(c->name, table, column);
      d.columns.push_back({column, c->type});
    }
    result.push_back(std::move(d));
  }
  // The private cache is freed on success and failure alike, while the caller's set is written
  // only if every table could be described.
  QryFreeTableColumns(q);
  if (ok) *set = std::move(result);
  return ok;
}

// A column gets its table as a prefix only if another table of the set has a column of the same
// name. With EMP(NAME, DEPTNO) and DEPT(DEPTNO), EMP gives "NAME" but a qualified DEPTNO. A
// column's name thus depends on the whole set, and adding or removing one table can rename columns
// of another.
std::string QryDescribedColumnName(QueryDocument* doc, const QryDescriptionSet& set, size_t k, size_t i) {
  const std::string& column = set[k].columns[i].first;
  for (size_t j = 0; j < set.size(); ++j) {
    if (j == k) continue;
    for (const auto& other : set[j].columns)
      if (other.first == column) {
        QryQueryFields q;
        q.serverType = doc->serverType;
        return QryQualifiedTable(q, set[k].table) + "." + column;
      }
  }
  return column;
}

bool QryBuildTableChange(HWND window, QueryDocument* doc, HGLOBAL tables, WORD oldSimpleQueries,
                         QryTableChange* out) {
  // Everything is gathered in a local record and handed over at the end, so a failure leaves the
  // caller's record unchanged. The document itself is only read.
  QryTableChange change;
  if (!QryDescribeTables(window, doc, doc->tables, &change.oldSet) ||
      !QryDescribeTables(window, doc, tables, &change.newSet))
    return false;
  QryQueryFields q;
  q.user = doc->user;
  // Gives the index of the same table in the other set, or -1. The document's user takes part in
  // the comparison, and two names that match may still be spelled differently; that difference is
  // recorded below as a table rename.
  auto match = [&](const QryDescriptionSet& in, const std::string& table) -> int {
    for (size_t k = 0; k < in.size(); ++k)
      if (QrySameTable(q, in[k].table.c_str(), table.c_str())) return static_cast<int>(k);
    return -1;
  };
  for (size_t k = 0; k < change.oldSet.size(); ++k) {
    int kept = match(change.newSet, change.oldSet[k].table);
    if (kept < 0) {
      change.removedTables.push_back(change.oldSet[k].table);
      // Removed columns are named by the old set, because that is how the query's lists and
      // expressions refer to them.
      for (size_t i = 0; i < change.oldSet[k].columns.size(); ++i)
        change.removedColumns.push_back(QryDescribedColumnName(doc, change.oldSet, k, i));
      continue;
    }
    const QryTableDescription& now = change.newSet[kept];
    if (now.table != change.oldSet[k].table) change.tableRenames.push_back({change.oldSet[k].table, now.table});
    // Columns of a kept table are paired by position, up to the shorter of the two descriptions.
    // If DEPT joins EMP, the column known as "DEPTNO" becomes a qualified one and is recorded as a
    // rename, though its table did not change.
    size_t n = std::min(now.columns.size(), change.oldSet[k].columns.size());
    for (size_t i = 0; i < n; ++i) {
      std::string before = QryDescribedColumnName(doc, change.oldSet, k, i);
      std::string after = QryDescribedColumnName(doc, change.newSet, kept, i);
      if (before != after) change.columnRenames.push_back({before, after});
    }
  }
  for (size_t k = 0; k < change.newSet.size(); ++k) {
    if (match(change.oldSet, change.newSet[k].table) >= 0) continue;
    change.addedTables.push_back(change.newSet[k].table);
    for (size_t i = 0; i < change.newSet[k].columns.size(); ++i)
      change.addedColumns.push_back(QryDescribedColumnName(doc, change.newSet, k, i));
  }
  // Zero in simpleQueries means a summarising query. The document already holds the new setting
  // here, so the old one has to come in as a parameter.
  change.noLongerSummarising = oldSimpleQueries == 0 && doc->simpleQueries != 0;
  change.nowSummarising = oldSimpleQueries != 0 && doc->simpleQueries == 0;
  if (HEXPRCTX context = doc->exprContext) {
    DoomSearch search{&change};
    XEVENUMEXPRESSIONS(context, CHECKFORDELEXPRESSIONS, reinterpret_cast<LPARAM>(&search));
    // Repeats until a pass finds nothing new, because formulas can use each other. Let A use a
    // removed column, B use A and C use B, walked in the order C, B, A: the first pass adds B, the
    // second C, and the third ends the loop. Without a doomed expression there is nothing to
    // follow.
    while (!change.doomed.empty()) {
      search.grew = false;
      XEVENUMEXPRESSIONS(context, CHECKFORNAMEDEXPRESSIONS, reinterpret_cast<LPARAM>(&search));
      if (!search.grew) break;
    }
  }
  *out = std::move(change);
  return true;
}

namespace {

const std::string* Renamed(const std::vector<QryTableRename>& renames, const std::string& name) {
  for (const auto& r : renames)
    if (r.from == name) return &r.to;
  return nullptr;
}

// Rewrites a column list (pairs: each column followed by its direction): removed columns
// and doomed formulas go, renamed columns get their new names; an empty list becomes null.
void RewriteColumnList(Handle16<HGLOBAL>& list, bool pairs, const QryTableChange& change,
                       const std::vector<std::string>& doomedNames) {
  if (!list) return;
  std::vector<std::string> entries = Entries(list), kept;
  size_t step = pairs ? 2 : 1;
  for (size_t i = 0; i < entries.size(); i += step) {
    const std::string& entry = entries[i];
    // A formula stands in the list as its name with "()" behind it, so "TOTAL()" is looked up as
    // "TOTAL" among the doomed names. Other entries are looked up among the removed columns.
    bool formula = entry.size() > 2 && entry.compare(entry.size() - 2, 2, "()") == 0;
    if (formula ? Contains(doomedNames, entry.substr(0, entry.size() - 2)) : Contains(change.removedColumns, entry))
      continue;
    const std::string* renamed = formula ? nullptr : Renamed(change.columnRenames, entry);
    kept.push_back(renamed ? *renamed : entry);
    // The direction is copied only with its column. If NAME is removed from NAME, ASC, SALARY,
    // DESC, the step of 2 passes over ASC as well and SALARY, DESC remain.
    if (pairs && i + 1 < entries.size()) kept.push_back(entries[i + 1]);
  }
  if (kept.empty()) {
    GlobalFree(list);
    list = nullptr;
  } else if (kept != entries) {
    // The old list is freed only once its replacement exists.
    if (HGLOBAL block = BlockOf(kept)) {
      GlobalFree(list);
      list = block;
    }
  }
}

// Conditions and groups go together, since a group is a range of condition indices and means
// nothing without them. Either handle may be null.
void FreeConditionList(Handle16<HGLOBAL>& conditions, Handle16<HGLOBAL>& groups) {
  if (HGLOBAL c = conditions) QryCondArrayFree(c);
  if (HGLOBAL g = groups) QryArrayFree(g);
  conditions = groups = nullptr;
}

// Drops the conditions on removed tables or doomed expressions (with their texts; the
// groups follow the indices), then renames the tables of the rest.
void ApplyToConditions(QueryDocument* doc, Handle16<HGLOBAL>& conditions, Handle16<HGLOBAL>& groups,
                       const QryTableChange& change) {
  QryQueryFields q;
  q.user = doc->user;
  auto removed = [&](const char* table) {
    // An empty name means that this side of the condition has no table, so it cannot match a
    // removed one.
    if (!table[0]) return false;
    for (const auto& t : change.removedTables)
      if (QrySameTable(q, t.c_str(), table)) return true;
    return false;
  };
  HGLOBAL list = conditions;
  int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
  // Runs from the last condition to the first, so that a deletion does not shift the ones still to
  // be visited.
  for (int i = count - 1; i >= 0; --i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    bool drop = removed(c->leftTable) || removed(c->rightTable) ||
                (c->leftKind == QOPND_FORMULA && UsesDoomed(change, c->leftOperand)) ||
                ((c->rightKind == QOPND_FORMULA || c->rightKind == QOPND_LIST || c->rightKind == QOPND_RANGE) &&
                 UsesDoomed(change, c->rightOperand));
    if (!drop) {
      RenameField(c->leftTable, change.tableRenames);
      RenameField(c->rightTable, change.tableRenames);
      QryArrayUnlock(list);
      continue;
    }
    // Only the texts that the condition owns are freed. The operands are then zeroed, so that the
    // freed handles are not left in the record when the whole list is released just below.
    if (QryCondOwnsLeft(*c)) QryCondTextFree(c->leftOperand);
    if (QryCondOwnsRight(*c)) QryCondTextFree(c->rightOperand);
    c->leftOperand = c->rightOperand = 0;
    QryArrayUnlock(list);
    // The last condition is not deleted singly: the list is released with its groups, and both
    // handles become null.
    if (HIWORD(QryArrayGetDims(list)) == 1) {
      FreeConditionList(conditions, groups);
      return;
    }
    // Deleting can return a different handle, which replaces the old one; on null the old one
    // stays in use.
    if (HGLOBAL shrunk = QryArrayDelete(list, i)) list = shrunk;
    conditions = list;
    if (HGLOBAL g = groups) {
      for (int k = HIWORD(QryArrayGetDims(g)) - 1; k >= 0; --k) {
        auto* group = static_cast<ConditionGroup*>(QryArrayLock(g, k));
        if (!group) continue;
        // Keeps the group on the same conditions after condition i is gone. Deleting 0 turns the
        // group 2..3 into 1..2; deleting 2 turns 1..3 into 1..2.
        if (group->first > i) --group->first;
        if (group->last >= i && group->last > 0) --group->last;
        // A group needs at least two conditions: when 1..2 loses one it becomes 1..1 and is
        // dropped.
        bool gone = group->first >= group->last;
        QryArrayUnlock(g);
        if (!gone) continue;
        if (HIWORD(QryArrayGetDims(g)) == 1) {
          QryArrayFree(g);
          g = nullptr;
          break;
        }
        if (HGLOBAL shrunk = QryArrayDelete(g, k)) g = shrunk;
      }
      groups = g;
    }
  }
  conditions = list;
  // Groups without a condition list are released here, as the loop above had nothing to visit.
  if (!list && groups) {
    QryArrayFree(groups);
    groups = nullptr;
  }
}

// Maps a database column type to the type of an expression item; types not named here count as
// numbers.
WORD ItemType(BYTE type) {
  switch (type) {
    case DBTYPE_VARCHAR: case DBTYPE_CHAR: return XEV_TEXT;
    case DBTYPE_LONGVARCHAR: return XEV_LONG;
    case DBTYPE_DATE: case DBTYPE_TIME: case DBTYPE_DATETIME: return XEV_DATE;
    default: return XEV_NUMBER;
  }
}

}  // namespace

bool QryApplyTableChange(HWND window, QueryDocument* doc, QryTableChange& change) {
  HEXPRCTX context = doc->exprContext;
  std::vector<std::string> doomedNames;
  // The names are read now because the column lists refer to formulas by name, and the expressions
  // themselves are destroyed further down.
  for (HEXPR e : change.doomed) doomedNames.push_back(ExpressionName(context, e));
  QryQueryFields q;
  q.user = doc->user;

  if (HGLOBAL joins = doc->joinRecords) {
    // Walked backwards for the same reason as the conditions. A join is dropped if either of its
    // tables is gone; otherwise its table names follow the renames.
    for (int i = HIWORD(QryArrayGetDims(joins)) - 1; i >= 0; --i) {
      auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
      if (!j) continue;
      bool gone = false;
      for (const auto& t : change.removedTables)
        gone = gone || QrySameTable(q, t.c_str(), j->leftTable) || QrySameTable(q, t.c_str(), j->rightTable);
      if (!gone) {
        RenameField(j->leftTable, change.tableRenames);
        RenameField(j->rightTable, change.tableRenames);
      }
      QryArrayUnlock(joins);
      if (!gone) continue;
      if (HIWORD(QryArrayGetDims(joins)) == 1) {
        QryArrayFree(joins);
        joins = nullptr;
        break;
      }
      if (HGLOBAL shrunk = QryArrayDelete(joins, i)) joins = shrunk;
    }
    // The handle may have changed, or be null after the last join went, so it is written back.
    doc->joinRecords = joins;
  }

  RewriteColumnList(doc->selectedColumns, false, change, doomedNames);
  RewriteColumnList(doc->sortList, true, change, doomedNames);
  // A query that does not summarise has no grouping, so its group columns and, below, its group
  // conditions are dropped outright instead of being rewritten.
  if (doc->simpleQueries) {
    if (HGLOBAL g = doc->groupColumns) GlobalFree(g);
    doc->groupColumns = nullptr;
  } else {
    RewriteColumnList(doc->groupColumns, false, change, doomedNames);
  }

  ApplyToConditions(doc, doc->whereConditions, doc->whereGroups, change);
  if (doc->simpleQueries)
    FreeConditionList(doc->havingConditions, doc->havingGroups);
  else
    ApplyToConditions(doc, doc->havingConditions, doc->havingGroups, change);

  // Rebuilt on the next execution.
  for (Handle16<HGLOBAL>* h : {&doc->effectiveSelectList, &doc->selectText}) {
    if (HGLOBAL g = *h) GlobalFree(g);
    *h = nullptr;
  }
  {
    // The cached column descriptions belong to the old tables.
    QryDocumentFields fields(doc);
    QryFreeTableColumns(fields.fields());
  }
  if (HFONT font = doc->font) DeleteObject(font);
  doc->font = nullptr;
  if (doc->longCells) TBLLONGFINISH(WordToHandle<HGLOBAL>(doc->longCells));
  doc->longCells = 0;
  // The search of the old columns goes; a fresh one serves the new ones.
  if (doc->search) {
    TBLSEARCHFINISH(WordToHandle<HGLOBAL>(doc->search));
    doc->search = HandleToWord(TBLSEARCHINIT());
  }

  if (context) {
    // Goes from the end of the list because an expression doomed for using another was added after
    // it; the user is thus destroyed before the one it uses.
    for (auto e = change.doomed.rbegin(); e != change.doomed.rend(); ++e) XEVDESTROYEXP(context, *e);
    if (change.noLongerSummarising) {
      std::vector<std::string> aggregates;
      XEVENUMEXPITEMS(context, XEV_FUNCTION, CHECKFORAGGREGATES, &aggregates);
      for (const auto& name : aggregates) XEVDELEXPITEMNOCHECK(context, XEV_FUNCTION, name.c_str());
    } else if (change.nowSummarising) {
      QryDocumentFields fields(doc);
      QryAddServerFunctions(window, fields.fields(), context, true, true);
    }
    // Removed columns must go before the new ones are added. If EMP is replaced by DEPT and both
    // have DEPTNO, the same name is removed and added, and the reverse order would delete the new
    // item. The expressions that used these columns have been destroyed above.
    for (const auto& name : change.removedColumns) XEVDELEXPITEMNOCHECK(context, XEV_NAMEDITEM, name.c_str());
    for (const auto& r : change.columnRenames)
      XEVRENAMEEXPRESSIONITEM(context, XEV_NAMEDITEM, r.from.c_str(), r.to.c_str());
    // This index runs through addedColumns, which QryBuildTableChange filled table by table in the
    // order of newSet. Kept tables do not advance it: after a kept EMP, a DEPT of two columns
    // takes 0 and 1, and the next added table starts at 2.
    size_t at = 0;
    for (size_t k = 0; k < change.newSet.size(); ++k) {
      if (!Contains(change.addedTables, change.newSet[k].table)) continue;
      for (size_t i = 0; i < change.newSet[k].columns.size(); ++i, ++at) {
        EXPRITEM item{};
        item.kind = XEV_NAMEDITEM;
        item.type = ItemType(change.newSet[k].columns[i].second);
        item.callbackName = "";
        lstrcpyn(item.name, change.addedColumns[at].c_str(), sizeof item.name);
        XEVADDEXPRESSIONITEM(context, &item);
      }
    }
  }
  // These handles were destroyed above when there is a context, so they must not stay in the
  // record.
  change.doomed.clear();
  return true;
}

namespace {

// The grouping command exists only in a summarising query's menu.
void UpdateGroupingCommand(HWND window, QueryDocument* doc) {
  HWND top = window;
  while (GetParent(top)) top = GetParent(top);
  HMENU menu = GetMenu(top);
  // The submenu is at position 3, or 4 when the window is maximised, as a maximised MDI child puts
  // its system menu first in the menu bar.
  HMENU sub = menu ? GetSubMenu(menu, IsZoomed(window) ? 4 : 3) : nullptr;
  if (!sub) return;
  // Deleting before inserting keeps a repeated call from adding the command twice.
  DeleteMenu(sub, IDM_QRY_GROUPING, MF_BYCOMMAND);
  if (!doc->simpleQueries) {
    char text[64];
    QryLoadString(111, text, sizeof text);
    InsertMenu(sub, 8, MF_BYPOSITION | MF_STRING, IDM_QRY_GROUPING, text);
  }
}

}  // namespace

extern "C" {

BOOL QryChangeTables(HWND window, QueryDocument* doc) {
  HGLOBAL oldTables = doc->tables;
  // Saved before the dialog runs, because the dialog can change the setting in the document; a
  // failure further down puts it back.
  WORD oldSimpleQueries = doc->simpleQueries;
  int answer = QryAskTables(window, doc, SW_SHOW);
  if (answer == 0 || answer == -1) return FALSE;
  // A successful answer is the 16-bit handle of the new table list, which this routine now owns.
  HGLOBAL tables = WordToHandle<HGLOBAL>(static_cast<WORD>(answer));
  bool hadTables = oldTables != nullptr;
  // A first choice of tables has no earlier query to adapt, so the comparison is skipped.
  if (hadTables) {
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    QryTableChange change;
    bool ok = QryBuildTableChange(window, doc, tables, oldSimpleQueries, &change) &&
              QryApplyTableChange(window, doc, change);
    SetCursor(cursor);
    if (!ok) {
      // The document still points to its old list here, so releasing the new one and restoring the
      // setting is enough.
      GlobalFree(tables);
      doc->simpleQueries = oldSimpleQueries;
      return FALSE;
    }
  }
  doc->tables = tables;
  {
    // Drops the cached columns and loads those of the new tables, which must already be installed
    // in the document.
    QryDocumentFields fields(doc);
    QryFreeTableColumns(fields.fields());
    for (int k = 0, n = static_cast<int>(QryTableNames(fields.fields()).size()); k < n; ++k)
      QryTableColumns(window, fields.fields(), k);
  }
  bool joinsConfirmed = false;
  if (Entries(tables).size() >= 2) {
    // Two or more tables bring up the join dialog, unless an earlier query's joins still connect
    // them all. A first choice therefore goes to the dialog without this test.
    if (!(hadTables && QryTablesAllJoined(tables, doc->joinRecords)))
      joinsConfirmed = QryJoinKeyDialog(window, doc) == 1;
  } else if (HGLOBAL joins = doc->joinRecords) {
    // With fewer than two tables there is nothing to join.
    QryArrayFree(joins);
    doc->joinRecords = nullptr;
  }
  if (!doc->exprContext) {
    QryDocumentFields fields(doc);
    HEXPRCTX context = QryCreateExprContext(window, fields.fields(), doc->simpleQueries == 0, true);
    if (!context) {
      // Without an expression context the document is left with no tables; the new list and the
      // old one are both freed.
      GlobalFree(tables);
      doc->tables = nullptr;
      if (oldTables) GlobalFree(oldTables);
      return FALSE;
    }
    // Stores the document in the context, so that code given only the context can find it.
    XEVSETUSERLONG(context, reinterpret_cast<LPARAM>(doc));
    doc->exprContext = context;
  }
  if (hadTables && oldSimpleQueries != doc->simpleQueries && doc->window) UpdateGroupingCommand(doc->window, doc);
  if (hadTables && !joinsConfirmed) QryQueryChanged(window, doc);
  // The old list is freed last, when the document no longer refers to it.
  if (oldTables) GlobalFree(oldTables);
  return TRUE;
}

int QryAskJoinKeys(HWND window, QueryDocument* doc) {
  int result = QryJoinKeyDialog(window, doc);
  if (result == 1 && doc->autoExecute) {
    // SendMessage returns only after the command has been handled, so the window is repainted
    // after that.
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
    UpdateWindow(window);
  }
  // Shifts the dialog's result down by one: 1 becomes 0 and 0 becomes -1.
  return result - 1;
}

}  // extern "C"
