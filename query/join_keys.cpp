// Join records: the completeness test and the joins proposed from foreign keys and from
// matching columns.
#include "query/join_keys.h"

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "query/column_catalog.h"

std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

std::vector<JoinKeyRecord> Joins(HGLOBAL joins) {
  std::vector<JoinKeyRecord> out;
  int n = joins ? HIWORD(QryArrayGetDims(joins)) : 0;
  for (int i = 0; i < n; ++i) {
    auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
    if (!j) continue;
    out.push_back(*j);
    QryArrayUnlock(joins);
  }
  return out;
}

bool Append(HGLOBAL& joins, const JoinKeyRecord& record) {
  int n = joins ? HIWORD(QryArrayGetDims(joins)) : 0;
  HGLOBAL grown = joins ? QryArrayInsert(joins, -1) : QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
  if (!grown) return false;
  joins = grown;
  auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, n));
  if (!j) return false;
  *j = record;
  QryArrayUnlock(joins);
  return true;
}

void Copy(char (&to)[65], const std::string& from) {
  memset(to, 0, sizeof to);
  strncpy(to, from.c_str(), sizeof to - 1);
}

bool PairJoined(const std::vector<JoinKeyRecord>& joins, const std::string& a, const std::string& b) {
  for (const JoinKeyRecord& j : joins) {
    bool aIn = lstrcmpi(j.leftTable, a.c_str()) == 0 || lstrcmpi(j.rightTable, a.c_str()) == 0;
    bool bIn = lstrcmpi(j.leftTable, b.c_str()) == 0 || lstrcmpi(j.rightTable, b.c_str()) == 0;
    if (aIn && bIn) return true;
  }
  return false;
}

// True when the joins already lead from table a to table b (directly or through others).
bool Connected(const std::vector<JoinKeyRecord>& joins, const char* a, const char* b) {
  std::vector<std::string> reached{a};
  for (bool grew = true; grew;) {
    grew = false;
    for (const JoinKeyRecord& j : joins) {
      bool l = false, r = false;
      for (const std::string& t : reached) {
        l = l || lstrcmpi(t.c_str(), j.leftTable) == 0;
        r = r || lstrcmpi(t.c_str(), j.rightTable) == 0;
      }
      if (l != r) {
        reached.emplace_back(l ? j.rightTable : j.leftTable);
        grew = true;
      }
    }
  }
  for (const std::string& t : reached)
    if (lstrcmpi(t.c_str(), b) == 0) return true;
  return false;
}

}  // namespace

BOOL QryTablesAllJoined(HGLOBAL tables, HGLOBAL joins) {
  std::vector<std::string> names = QryStrBlockStrings(tables);
  size_t n = names.size();
  if (n <= 1) return TRUE;
  if (!joins) return FALSE;
  // Counting joined pairs is not enough (three joins among three of four tables leave
  // the fourth alone): the joins must make one connected set of tables.
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  auto position = [&](const char* table) {
    for (size_t i = 0; i < n; ++i)
      if (names[i] == table) return i;
    return n;
  };
  size_t sets = n;
  for (const JoinKeyRecord& j : Joins(joins)) {
    size_t l = position(j.leftTable), r = position(j.rightTable);
    if (l == n || r == n || l == r) continue;
    size_t a = root(l), b = root(r);
    if (a != b) {
      parent[a] = b;
      --sets;
    }
  }
  return sets == 1;
}

HGLOBAL QryProposeJoins(HWND window, QryQueryFields& q, bool* failed) {
  *failed = false;
  std::vector<std::string> tables = QryTableNames(q);
  if (tables.size() < 2) return nullptr;
  std::vector<DbJoinTable> kernelTables(tables.size());
  for (size_t k = 0; k < tables.size(); ++k) {
    HTBLCOLARRAY columns = QryTableColumns(window, q, int(k));
    kernelTables[k].columns = HandleToWord(columns);
    Copy(kernelTables[k].name, tables[k]);
  }
  std::vector<DbJoinKey> keys(tables.size() * 4 + 8);
  int found = DBTLGETJOINKEY(window, q.connectionCursor, q.user, kernelTables.data(), int(tables.size()), keys.data(),
                             int(keys.size()));
  if (found < 0) {
    *failed = true;
    return nullptr;
  }
  HGLOBAL joins = nullptr;
  // A key names its tables with their creator; the record names them as the query's
  // table list does, so that the joins and the list stay comparable (a server whose
  // creators are schemas reports one the user need not have typed).
  auto tableName = [&](const char* creator, const char* table) {
    std::string qualified = *creator ? std::string(creator) + "." + table : std::string(table);
    for (const std::string& t : tables)
      if (lstrcmpi(t.c_str(), qualified.c_str()) == 0) return t;
    for (const std::string& t : tables)
      if (lstrcmpi(t.c_str(), table) == 0) return t;
    if (!*creator || lstrcmpi(creator, q.user ? q.user : "") == 0) return std::string(table);
    return qualified;
  };
  // All the kernel's keys when there is one per table but the first; otherwise those
  // that join a table not yet joined, so that two keys between the same tables do not
  // narrow the rows. The matching pass then joins what is left.
  bool allKeys = found == int(tables.size()) - 1;
  for (int i = 0; i < found; ++i) {
    JoinKeyRecord r{};
    Copy(r.leftTable, tableName(keys[i].leftCreator, keys[i].leftTable));
    Copy(r.rightTable, tableName(keys[i].rightCreator, keys[i].rightTable));
    Copy(r.leftColumn, keys[i].leftColumn);
    Copy(r.rightColumn, keys[i].rightColumn);
    strncpy(r.op, keys[i].op, sizeof r.op - 1);
    if (!allKeys && Connected(Joins(joins), r.leftTable, r.rightTable)) continue;
    if (!Append(joins, r)) {
      if (joins) QryArrayFree(joins);
      *failed = true;
      return nullptr;
    }
  }
  {
    HGLOBAL tableBlock = q.tables;
    for (size_t i = 0; i < tables.size() && !QryTablesAllJoined(tableBlock, joins); ++i) {
      int leftPos = 0, rightPos = 0;
      for (size_t j = i + 1; j < tables.size() && !QryTablesAllJoined(tableBlock, joins); ++j) {
        if (PairJoined(Joins(joins), tables[i], tables[j])) continue;
        HTBLCOLARRAY left = QryTableColumns(window, q, int(i)), right = QryTableColumns(window, q, int(j));
        if (!left || !right) continue;
        if (!DBTLMATCHCOLBYINFO(window, left, right, 0, &leftPos, &rightPos)) continue;
        JoinKeyRecord r{};
        Copy(r.leftTable, tables[i]);
        Copy(r.rightTable, tables[j]);
        std::string t, c;
        QrySplitTableColumn(QryColumnRecordName(TBLCOLARRAYDREF(left, leftPos)), t, c);
        Copy(r.leftColumn, c);
        QrySplitTableColumn(QryColumnRecordName(TBLCOLARRAYDREF(right, rightPos)), t, c);
        Copy(r.rightColumn, c);
        strcpy(r.op, "=");
        if (!Append(joins, r)) break;
      }
    }
  }
  return joins;
}
