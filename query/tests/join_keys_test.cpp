// Join records: the completeness test and the joins proposed for a query without any.
#include "query/join_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "query/column_catalog.h"
#include "tests/support/api_fixture.h"

namespace {

// Checks the join rules below the dialog in two parts. Strings and JoinArray build table lists and
// bare join records by hand for the completeness test, which needs no database. The ProposedJoins
// fixture instead asks a live server on each engine for its keys and columns and turns the
// proposed records into text lines for comparison.
HGLOBAL Strings(const std::vector<std::string>& items) {
  HGLOBAL b = QryStrBlockCreate();
  for (const std::string& s : items) b = QryStrBlockAppend(b, s.c_str());
  return b;
}

// Returns null for no pairs. Columns are left unset, since completeness depends on the tables
// alone.
HGLOBAL JoinArray(const std::vector<std::pair<const char*, const char*>>& pairs) {
  HGLOBAL a = nullptr;
  for (const auto& [l, r] : pairs) {
    // The count before growing is the index of the record added at the end.
    int n = a ? HIWORD(QryArrayGetDims(a)) : 0;
    a = a ? QryArrayInsert(a, -1) : QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
    auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(a, n));
    strcpy(j->leftTable, l);
    strcpy(j->rightTable, r);
    strcpy(j->op, "=");
    QryArrayUnlock(a);
  }
  return a;
}

// Treats tables as points and joins as links: the result is true when every table can be reached
// from the others. Counting joins would not do, as A-B, B-C, A-C are three joins for four tables
// yet leave D out. A join to an unlisted table or to itself links nothing.
TEST(JoinKeys, AllTablesJoinedMeansConnected) {
  struct Case {
    std::vector<std::string> tables;
    std::vector<std::pair<const char*, const char*>> joins;
    bool all;
  } cases[] = {
      {{"A"}, {}, true},
      {{"A", "B"}, {}, false},
      {{"A", "B"}, {{"A", "B"}}, true},
      {{"A", "B", "C"}, {{"A", "B"}, {"C", "B"}}, true},
      {{"A", "B", "C"}, {{"A", "B"}, {"B", "A"}}, false},
      // Three pairs marked among four tables, D left out: not joined.
      {{"A", "B", "C", "D"}, {{"A", "B"}, {"B", "C"}, {"A", "C"}}, false},
      {{"A", "B", "C", "D"}, {{"A", "B"}, {"C", "D"}}, false},
      {{"A", "B", "C", "D"}, {{"A", "B"}, {"C", "D"}, {"D", "A"}}, true},
      {{"A", "B"}, {{"A", "X"}, {"A", "A"}}, false},
  };
  for (const Case& c : cases) {
    HGLOBAL tables = Strings(c.tables);
    HGLOBAL joins = c.joins.empty() ? nullptr : JoinArray(c.joins);
    EXPECT_EQ(bool(QryTablesAllJoined(tables, joins)), c.all) << c.tables.size() << " tables, " << c.joins.size();
    GlobalFree(tables);
    if (joins) QryArrayFree(joins);
  }
}

class ProposedJoins : public orvek_test::ApiTest {
 protected:
  // The proposal for the tables as "LT.LC op RT.RC" lines.
  std::vector<std::string> Propose(const std::vector<std::string>& tables) {
    QryQueryFields q;
    // The query fields point at this local handle, so QryFreeTableColumns has to run before the
    // function returns.
    Handle16<HGLOBAL> arrays{nullptr};
    q.connectionCursor = a_;
    q.serverType = DBCNSERVERTYPEFROMCURSOR(a_);
    q.user = pg() ? "postgres" : "SYSADM";
    q.tableColumnArrays = &arrays;
    std::vector<std::string> names;
    for (std::string t : tables) {
      // PostgreSQL folds unquoted names to lower case, so its catalog has to be asked for them
      // that way.
      if (pg())
        for (char& ch : t) ch = char(tolower(static_cast<unsigned char>(ch)));
      names.push_back(t);
    }
    q.tables = Strings(names);
    // Starts as true so that a call which leaves the flag alone fails the check.
    bool failed = true;
    HGLOBAL joins = QryProposeJoins(nullptr, q, &failed);
    EXPECT_FALSE(failed);
    std::vector<std::string> out;
    int n = joins ? HIWORD(QryArrayGetDims(joins)) : 0;
    for (int i = 0; i < n; ++i) {
      auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, i));
      std::string line = std::string(j->leftTable) + "." + j->leftColumn + " " + j->op + " " + j->rightTable + "." +
                         j->rightColumn;
      for (char& ch : line) ch = char(toupper(static_cast<unsigned char>(ch)));
      out.push_back(line);
      EXPECT_FALSE(j->leftOuter || j->rightOuter || j->connector);
      QryArrayUnlock(joins);
    }
    if (joins) QryArrayFree(joins);
    QryFreeTableColumns(q);
    GlobalFree(q.tables);
    return out;
  }
};

// In the last case the foreign key gives EMP and DEPT their join first; EMPDEPT is then tied in by
// the column NAME. With LOG no column matches, so the proposal stays incomplete and is still no
// failure.
TEST_P(ProposedJoins, FromForeignKeysElseFromMatchingColumns) {
  EXPECT_EQ(Propose({"EMP", "DEPT"}), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO"});
  EXPECT_EQ(Propose({"DEPT", "EMPDEPT"}), std::vector<std::string>{"DEPT.NAME = EMPDEPT.NAME"});
  EXPECT_EQ(Propose({"DEPT"}), std::vector<std::string>{});
  // A key for one pair of three tables is kept; the matching pass adds what it finds.
  EXPECT_EQ(Propose({"EMP", "DEPT", "LOG"}), std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO"});
  EXPECT_EQ(Propose({"EMPDEPT", "EMP", "DEPT"}),
            (std::vector<std::string>{"EMP.DEPTNO = DEPT.DEPTNO", "EMPDEPT.NAME = EMP.NAME"}));
}

INSTANTIATE_TEST_SUITE_P(Both, ProposedJoins,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         orvek_test::EngineName);

}  // namespace
