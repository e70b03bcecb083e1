// Condition records: display texts, copying and freeing lists, the data-type rule.
#include "query/conditions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

// Add appends records to list and Text formats one of them; TearDown frees whatever list still
// holds. Expressions live in the context, and a condition refers to them by handle, so the context
// has to last as long as the lists that use it.
struct ExprFixture : ::testing::Test {
  void SetUp() override {
    context = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_SQLITE);
    ASSERT_TRUE(context);
    // The parser gets these names before any test runs, so that formulas such as EMP.SALARY * 2
    // can refer to them.
    for (const char* name : {"EMP.SALARY", "EMP.DEPTNO"}) {
      EXPRITEM item{};
      item.kind = XEV_NAMEDITEM;
      item.type = XEV_NUMBER;
      strcpy(item.name, name);
      ASSERT_TRUE(XEVADDEXPRESSIONITEM(context, &item));
    }
    q.exprContext = context;
    q.serverType = DBSRV_SQLITE;
  }
  void TearDown() override {
    // A test that frees the list itself must set it to null, or it would be freed again here.
    if (list) QryCondArrayFree(list);
    XEVDESTROYEC(context);
  }
  // A name makes the expression retrievable through XEVHEXPFROMNAME; without one the returned
  // handle is the way to reach it.
  HEXPR Parse(const char* text, const char* name = nullptr) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(context, text, name, &error, nullptr);
    EXPECT_TRUE(e) << text;
    return e;
  }
  // Appends a condition; texts given for owned operands, expressions for the others.
  void Add(WORD leftKind, const char* leftTable, const char* left, HEXPR leftExpr, const char* op, WORD rightKind,
           const char* rightTable, const char* right, HEXPR rightExpr, BYTE valueType = 0, WORD connector = 0) {
    // The count before the insertion is the index of the new record. The first call has no array
    // yet and creates one with a single record.
    int n = list ? HIWORD(QryArrayGetDims(list)) : 0;
    list = list ? QryArrayInsert(list, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
    ASSERT_TRUE(list);
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, n));
    // The kinds go in first, because QryCondOwnsRight below reads them from the record to choose
    // between a text and an expression.
    c->leftKind = leftKind;
    c->rightKind = rightKind;
    c->connector = connector;
    c->valueType = valueType;
    strcpy(c->leftTable, leftTable);
    strcpy(c->rightTable, rightTable);
    strcpy(c->op, op);
    // An operand is one word with two meanings: a text the record owns, or an expression it merely
    // refers to. On the left only a formula is an expression; on the right the record itself
    // decides.
    c->leftOperand = leftKind == QOPND_FORMULA ? HandleToWord(leftExpr) : QryCondTextCreate(left);
    c->rightOperand = QryCondOwnsRight(*c) ? QryCondTextCreate(right) : HandleToWord(rightExpr);
    QryArrayUnlock(list);
  }
  // The formatted text comes in a global block that the caller has to free, so it is copied out
  // first. A missing block reads as "<null>", which keeps it apart from an empty text.
  std::string Text(HGLOBAL l, int i, BOOL connector = TRUE) {
    HGLOBAL block = QryCondFormatText(q, l, i, connector);
    if (!block) return "<null>";
    std::string s = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return s;
  }
  HEXPRCTX context = nullptr;
  QryQueryFields q;
  HGLOBAL list = nullptr;
};

TEST_F(ExprFixture, DisplayTextOfEachOperandShape) {
  HEXPR doubled = Parse("EMP.SALARY * 2", "Doubled");
  HEXPR values = Parse("10, 20");
  // Written with a decimal point but expected back as "1,5", so the text is formatted anew from
  // the expression and not echoed.
  HEXPR range = Parse("1.5 AND 5");
  Add(QOPND_COLUMN, "EMP", "DEPTNO", nullptr, "=", QOPND_COLUMN, "DEPT", "DEPTNO", nullptr, 0, 1);
  // A text value is quoted on display and its inner quote doubled: O'Neil becomes 'O''Neil'. The
  // next record goes the other way: its type is 3, so '42' loses its quotes.
  Add(QOPND_COLUMN, "EMP", "NAME", nullptr, "=", QOPND_VALUE, "", "O'Neil", nullptr, DBTYPE_VARCHAR);
  Add(QOPND_COLUMN, "EMP", "EMPNO", nullptr, ">", QOPND_VALUE, "", "'42'", nullptr, 3);
  // The right operand is filled in on purpose; IS NOT NULL must leave it out of the text.
  Add(QOPND_COLUMN, "EMP", "NAME", nullptr, "IS NOT NULL", QOPND_COLUMN, "DEPT", "NAME", nullptr);
  Add(QOPND_COLUMN, "EMP", "DEPTNO", nullptr, "IN", QOPND_LIST, "", nullptr, values);
  Add(QOPND_FORMULA, "", nullptr, doubled, "BETWEEN", QOPND_RANGE, "", nullptr, range);
  Add(QOPND_FORMULA, "", nullptr, doubled, "<", QOPND_COLUMN, "EMP", "SALARY", nullptr, 0, 1);
  const char* expected[] = {
      "EMP.DEPTNO = DEPT.DEPTNO  OR ",
      "EMP.NAME = 'O''Neil'  AND ",
      "EMP.EMPNO > 42  AND ",
      "EMP.NAME IS NOT NULL  AND ",
      // Lists and ranges in the typed form of the German settings.
      "EMP.DEPTNO IN (10; 20)  AND ",
      "EMP.SALARY * 2 BETWEEN 1,5 AND 5  AND ",
      "EMP.SALARY * 2 < EMP.SALARY ",  // the last connector never shows
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(list, i), expected[i]) << i;
  // Without the connector the text still ends in a space, as the last condition's does.
  EXPECT_EQ(Text(list, 0, FALSE), "EMP.DEPTNO = DEPT.DEPTNO ");
  // Index 7 is one past the last record and yields no block.
  EXPECT_EQ(Text(list, 7), "<null>");
}

TEST_F(ExprFixture, CopyOwnsItsTextsAndSharesExpressions) {
  HEXPR doubled = Parse("EMP.SALARY * 2", "Doubled");
  Add(QOPND_COLUMN, "EMP", "NAME", nullptr, "LIKE", QOPND_VALUE, "", "A%", nullptr, DBTYPE_VARCHAR);
  Add(QOPND_FORMULA, "", nullptr, doubled, "=", QOPND_COLUMN, "EMP", "SALARY", nullptr);
  HGLOBAL copy = QryCondArrayCopy(list);
  ASSERT_TRUE(copy);
  // Freeing the source first proves that the copy has texts of its own; shared handles would be
  // gone by now.
  QryCondArrayFree(list);
  list = nullptr;
  // The expression survives the source list, and the copy still reads its own texts.
  EXPECT_EQ(XEVHEXPFROMNAME(context, "Doubled"), doubled);
  EXPECT_EQ(Text(copy, 0), "EMP.NAME LIKE 'A%'  AND ");
  EXPECT_EQ(Text(copy, 1), "EMP.SALARY * 2 = EMP.SALARY ");
  QryCondArrayFree(copy);
  // The expression also outlives the second list. Freeing a list must not destroy expressions,
  // since other records may use the same handle.
  EXPECT_EQ(XEVHEXPFROMNAME(context, "Doubled"), doubled);
  EXPECT_EQ(QryCondArrayCopy(nullptr), nullptr);
}

TEST(Conditions, DataTypeFits) {
  // The rule has a direction: 8 with 4 fits, while 4 with 8 does not. Swapping the arguments is
  // therefore not harmless.
  struct Case {
    int left, right;
    bool fits;
  } cases[] = {{3, 3, true}, {4, 4, true}, {0, 0, true}, {0, 3, false}, {3, 4, false}, {8, 10, true},
               {9, 8, true}, {8, 4, true}, {4, 8, false}, {6, 4, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(bool(QryDataTypeFits(c.left, c.right, DBSRV_SQLITE)), c.fits) << c.left << "/" << c.right;
  }
  // Text for a date only where the server compares texts with dates.
  ASSERT_TRUE(SRVCAPQUERYSERVERINT(DBSRV_SQLITE, 7) & 1);
  // The same pair fits for SQLite in the table above, so the answer here depends on the server
  // alone.
  EXPECT_FALSE(QryDataTypeFits(8, 4, 99));
}

TEST(Conditions, RecordLayoutAndOperators) {
  // Pins two positions in the operator table, so that inserting or reordering entries is noticed.
  EXPECT_STREQ(qryOperators[1], "NOT =");
  EXPECT_STREQ(qryOperators[15], "IS NOT NULL");
  EXPECT_TRUE(QryIsNullOperator("IS NULL"));
  EXPECT_FALSE(QryIsNullOperator("IN"));
}

}  // namespace
