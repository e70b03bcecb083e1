// Table renames across a query: column lists, conditions, join keys and the column items
// of the expression context; used by the re-qualification of a query read from a file.
#include "query/table_selection.h"

#include <cstring>

#include "query/column_catalog.h"
#include "query/conditions.h"
#include "common/global_array.h"
#include "query/join_keys.h"
#include "query/qrydoc.h"

namespace {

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
    if (table.empty()) continue;
    if (const QryTableRename* r = Find(renames, table)) {
      entries[i] = r->to + "." + column;
      changed = true;
    }
  }
  if (!changed) return;
  if (HGLOBAL block = BlockOf(entries)) {
    GlobalFree(list);
    list = block;
  }
}

template <size_t N>
void RenameField(char (&field)[N], const std::vector<QryTableRename>& renames) {
  if (const QryTableRename* r = Find(renames, std::string(field, strnlen(field, N))))
    lstrcpyn(field, r->to.c_str(), N);
}

void RenameInConditions(HGLOBAL list, const std::vector<QryTableRename>& renames) {
  int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
  for (int i = 0; i < count; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    RenameField(c->leftTable, renames);
    RenameField(c->rightTable, renames);
    QryArrayUnlock(list);
  }
}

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
  if (HEXPRCTX context = doc->exprContext) {
    ItemRenames work{&renames, {}};
    XEVENUMEXPITEMS(context, XEV_NAMEDITEM, SWAPEXPRESSIONTABLES, &work);
    for (const auto& item : work.items)
      XEVRENAMEEXPRESSIONITEM(context, XEV_NAMEDITEM, item.from.c_str(), item.to.c_str());
  }
}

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
  HGLOBAL block = BlockOf(entries);
  if (!block) return tables;
  QryRenameTablesInQuery(doc, renames);
  return block;
}
