// Query documents written to query files and read back: a whole query on DEMO (same
// parts, same SELECT, same rows, the same bytes when written again), byte-exact records,
// damaged files that leave the document as it was, the first version's conversions and
// the re-qualification of another user's tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_services.h"
#include "query/conditions.h"
#include "query/join_keys.h"
#include "query/qry_file_document.h"
#include "query/qry_resource.h"
#include "query/select_gen.h"
#include "query/tests/qry_fixture.h"

using namespace qrytest;

namespace {

using Bytes = std::vector<BYTE>;

// The directory keeps its files between tests and runs, so a test that needs a file to be absent
// has to remove it or use a name nobody writes.
std::string Tmp(const char* name) { return TestTmp() + "/" + name; }

// The copy covers the whole allocation as GlobalSize reports it, including bytes the heap added
// behind the data. A null handle gives an empty vector, so two absent blocks compare equal.
Bytes BlockBytes(HGLOBAL block) {
  if (!block) return {};
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  Bytes b(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return b;
}
std::string Text(HGLOBAL block) {
  Bytes b = BlockBytes(block);
  return b.empty() ? "<none>" : std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), b.size()));
}
// Takes a block of strings apart, each ended by a NUL and the list by an empty string. For
// "A\0BC\0\0" the position goes 0, 2, 5 and stops at the NUL there, so heap padding behind the end
// is not read as items.
std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  Bytes b = BlockBytes(block);
  for (size_t at = 0; at < b.size() && b[at];) {
    out.emplace_back(reinterpret_cast<const char*>(b.data() + at));
    at += out.back().size() + 1;
  }
  return out;
}
// Shares its name with the fixture's function on a vector of strings. A braced list of literals
// picks this one, because it needs no conversion to std::string. The handle is taken anew from
// each append, since the block may have moved to another one.
HGLOBAL StrBlock(std::initializer_list<const char*> items) {
  HGLOBAL b = QryStrBlockCreate();
  for (const char* s : items) b = QryStrBlockAppend(b, s);
  return b;
}
// Conditions keep expression handles as 16-bit words, so the word is widened again before the
// call. The context must be the one the expression belongs to.
std::string ExprText(HEXPRCTX context, WORD e) {
  char text[200] = "";
  XEVGETEXPRESSIONTEXT(context, WordToHandle<HEXPR>(e), sizeof text, text);
  return text;
}
// The buffer starts empty, and an empty result is how the tests recognise an expression without a
// name.
std::string ExprName(HEXPRCTX context, WORD e) {
  char name[80] = "";
  XEVGETEXPRESSIONNAME(context, WordToHandle<HEXPR>(e), sizeof name, name);
  return name;
}

// Appends a copy of the condition and creates the list on first use. The operands are copied as
// handles, so from here on they belong to the list.
void AddCondition(Handle16<HGLOBAL>& list, const QueryCondition& c) {
  HGLOBAL l = list;
  // The old count is also the index of the new last element. QryArrayGetDims has the count in its
  // high word, whereas QryArrayCreate below takes it in the low word and the record size in the
  // high one.
  int n = l ? HIWORD(QryArrayGetDims(l)) : 0;
  l = l ? QryArrayInsert(l, -1) : QryArrayCreate(MAKELONG(1, sizeof(QueryCondition)));
  *static_cast<QueryCondition*>(QryArrayLock(l, n)) = c;
  QryArrayUnlock(l);
  list = l;
}
// Builds a condition comparing a column with a typed value. The names are copied with strcpy and
// must fit their fields; rightTable and everything else not set here stays zero.
QueryCondition ColumnCondition(const char* table, const char* column, const char* op, const char* value,
                               BYTE valueType, WORD connector = 0) {
  QueryCondition c{};
  c.leftKind = QOPND_COLUMN;
  c.rightKind = QOPND_VALUE;
  c.connector = connector;
  c.valueType = valueType;
  std::strcpy(c.leftTable, table);
  std::strcpy(c.op, op);
  // The operands hold handles of newly created texts. Whoever keeps the condition must release
  // them, with QryCondTextFree or by freeing the list it was added to.
  c.leftOperand = QryCondTextCreate(column);
  c.rightOperand = QryCondTextCreate(value);
  return c;
}
// The records are copied but their operand handles are not duplicated, so the results can be used
// only while the list, and for formulas the context, still exists. A null list counts as empty.
std::vector<QueryCondition> Conditions(HGLOBAL list) {
  std::vector<QueryCondition> out;
  int n = list ? HIWORD(QryArrayGetDims(list)) : 0;
  for (int i = 0; i < n; ++i) {
    out.push_back(*static_cast<QueryCondition*>(QryArrayLock(list, i)));
    QryArrayUnlock(list);
  }
  return out;
}

// Low byte first: 14 becomes 0E 00.
void PutWord(Bytes& b, WORD w) {
  b.push_back(static_cast<BYTE>(w));
  b.push_back(static_cast<BYTE>(w >> 8));
}
// A record is its tag, its data length and a zero word, six bytes in all, followed by the data.
// The 11 bytes of the list {"EMPLOYEES"} under tag 14 give 0E 00 0B 00 00 00 and then the list.
// The length is cut to 16 bits, so data must stay below 65536 bytes.
void PutRecord(Bytes& b, WORD tag, const Bytes& data) {
  PutWord(b, tag);
  PutWord(b, static_cast<WORD>(data.size()));
  PutWord(b, 0);
  b.insert(b.end(), data.begin(), data.end());
}
// Builds the fixed part of a file by hand, so that expectations do not depend on the encoder under
// test. Everything but the signature and the two names is zero, which also ends the names.
Bytes Header(const char* signature, const char* database, const char* user) {
  // Any signature other than JDAD gets the shorter layout. Both have the database at 133, but the
  // user moves from 142 to 198, so the shorter one leaves 9 bytes for the database name with its
  // NUL and the longer one 65.
  bool current = std::strcmp(signature, "JDAD") == 0;
  Bytes b(current ? 557 : 191, 0);
  std::memcpy(b.data(), signature, 4);
  std::memcpy(b.data() + 133, database, std::strlen(database));
  std::memcpy(b.data() + (current ? 198 : 142), user, std::strlen(user));
  PutWord(b, 0);  // no column settings
  return b;
}
// The stored form of a string list without heap padding: {"10", "20"} gives seven bytes, 31 30 00
// 32 30 00 00.
Bytes TextBytes(std::initializer_list<const char*> texts) {
  Bytes b;
  for (const char* t : texts) b.insert(b.end(), t, t + std::strlen(t) + 1);
  b.push_back(0);
  return b;
}

// Puts the bytes on disk without passing the query encoder, so damaged and first-version files can
// be made too.
bool WriteBytes(const std::string& path, const Bytes& b) { return QryReplaceFile(path.c_str(), b); }

// Adds documents with a known server type and a ready-made query to the module fixture. A document
// obtained here is the test's own and has to go back through QryFreeDocument.
class QueryDocumentFiles : public QueryModule {
 protected:
  // Besides the login and the connection cursor, the record gets the server type, asked over that
  // same connection.
  QueryDocument* Demo() {
    QueryDocument* doc = DemoRecord();
    WORD serverType = 0;
    DBSGETINFO(client_, doc->connectionCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
    doc->serverType = serverType;
    return doc;
  }

  // Rows of the document's SELECT on its own connection, "v1|v2|..." each.
  std::vector<std::string> Rows(QueryDocument* doc) {
    HGLOBAL select = QryBuildSelect(client_, doc, TRUE, TRUE, TRUE);
    EXPECT_NE(select, nullptr);
    if (!select) return {};
    // The text is copied into a string first because the block is freed before the SELECT runs.
    std::string text = Text(select);
    GlobalFree(select);
    return SelectRows(doc->connectionCursor, text);
  }

  // Employees with their departments: a join, a formula among the columns, a condition on a
  // column, one on a formula against a range, both in one group, sort and titles.
  QueryDocument* StaffQuery() {
    QueryDocument* doc = Demo();
    doc->tables = StrBlock({"EMPLOYEES", "DEPARTMENTS"});
    doc->noDuplicates = 1;
    doc->autoExecute = 1;
    doc->simpleQueries = 1;
    doc->showStatistics = 1;
    doc->lastFetchedRow = 12;
    doc->reserved = 0x1234;
    // Only the executed bit is expected back from the file; the scroll mode bit is set so that a
    // reader can be seen to lose it.
    doc->stateBits = QRY_STATE_EXECUTED | QRY_STATE_SCROLLMODE;
    doc->tableStyle.textColor = 0x00112233;
    doc->tableStyle.kernel[5] = 9;
    const char* description = "Staff by department";
    // One byte more than the length for the NUL, 20 for this text. The document owns the block
    // from here on.
    doc->description = GlobalAlloc(GMEM_MOVEABLE, std::strlen(description) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(doc->description)), description);
    GlobalUnlock(doc->description);
    {
      // The fields are built from the document, so its table list must already be set. The inner
      // block ends their life once the context is created, while the context stays with the
      // document.
      QryDocumentFields fields(doc);
      doc->exprContext = QryCreateExprContext(client_, fields.fields(), false, true);
    }
    HEXPRCTX context = doc->exprContext;
    EXPECT_NE(context, nullptr);
    EXPRERROR error{};
    // An expression no condition uses takes ordinal 0. The formula and the range then get 1 and 2,
    // so a reader that mixed up ordinals or took 0 for everything would return the wrong
    // expression.
    EXPECT_NE(XEVPARSESTRING(context, "1 + 1", "UNUSED", &error, nullptr), nullptr) << error.message;
    HEXPR pay = XEVPARSESTRING(context, "SALARY * 2", "DOUBLEPAY", &error, nullptr);
    EXPECT_NE(pay, nullptr) << error.message;
    // A range is one expression with both limits in it. It has no name, so conditions can reach it
    // only by handle in memory and by ordinal in a file.
    HEXPR range = XEVPARSESTRING(context, "1000 AND 9000", nullptr, &error, nullptr);
    EXPECT_NE(range, nullptr) << error.message;

    doc->joinRecords = EqualJoin("EMPLOYEES", "DEPTNO", "DEPARTMENTS", "DEPTNO");

    // The connector of 1 is there to be found again after reading; ColumnCondition would leave 0
    // by default.
    AddCondition(doc->whereConditions, ColumnCondition("EMPLOYEES", "LASTNAME", "NOT LIKE", "Z%", 4, 1));
    QueryCondition onFormula{};
    onFormula.leftKind = QOPND_FORMULA;
    onFormula.rightKind = QOPND_RANGE;
    std::strcpy(onFormula.op, "BETWEEN");
    // These words are handles within this document's context. They mean nothing in another
    // document, which is why files hold ordinals instead.
    onFormula.leftOperand = HandleToWord(pay);
    onFormula.rightOperand = HandleToWord(range);
    AddCondition(doc->whereConditions, onFormula);
    // The single group runs from condition 0 to condition 1, both included.
    HGLOBAL groups = QryArrayCreate(MAKELONG(1, sizeof(ConditionGroup)));
    *static_cast<ConditionGroup*>(QryArrayLock(groups, 0)) = {0, 1};
    QryArrayUnlock(groups);
    doc->whereGroups = groups;

    // A name followed by () refers to a formula of the context and not to a column of a table.
    doc->selectedColumns = StrBlock({"LASTNAME", "DOUBLEPAY()", "NAME"});
    // Sort keys and titles are flat lists of pairs. These four strings are two sort keys, each a
    // name and its direction, and the next list is a column followed by its title.
    doc->sortList = StrBlock({"LASTNAME", "ASC", "DOUBLEPAY()", "DESC"});
    doc->columnTitles = StrBlock({"LASTNAME", "Surname"});
    doc->selectText = StrBlock({"stale"});
    // Set so that the reset to 0 by a successful save can be observed.
    doc->modified = 1;
    return doc;
  }
};

// The original stays open beside the copy, and both have their own connection. That allows
// comparing the blocks of the two documents and also what their SELECTs return.
TEST_F(QueryDocumentFiles, AWholeQueryComesBackWithTheSameSelectAndRows) {
  QueryDocument* doc = StaffQuery();
  std::string path = Tmp("staff.jqt");
  ASSERT_TRUE(QryWriteDocumentFile(client_, doc, path.c_str()));
  EXPECT_EQ(doc->modified, 0);
  // The document keeps the name in the system's form, which differs from the path given, so only
  // its last letter and the leaf are checked.
  EXPECT_EQ(std::string(doc->fileName).back(), 't');
  EXPECT_NE(std::string(doc->fileName).find("staff.jqt"), std::string::npos);
  // The stale text was generated anew before it was stored.
  EXPECT_EQ(Text(doc->selectText).rfind("SELECT DISTINCT", 0), 0u) << Text(doc->selectText);

  // The new record knows only its login, connection and server type, so the values checked below
  // that differ from a fresh record's can only come from the file.
  QueryDocument* back = Demo();
  ASSERT_TRUE(QryReadQueryFile(client_, back, path.c_str(), doc->user));
  EXPECT_EQ(back->stateBits, QRY_STATE_EXECUTED);  // the result-set mode is not stored
  EXPECT_EQ(back->reserved, 0x1234);
  EXPECT_EQ(back->noDuplicates, 1);
  EXPECT_EQ(back->autoExecute, 1);
  EXPECT_EQ(back->simpleQueries, 1);
  EXPECT_EQ(back->showStatistics, 1);
  EXPECT_EQ(back->lastFetchedRow, 12);
  EXPECT_EQ(back->styleSet, 1);
  EXPECT_EQ(std::memcmp(&back->tableStyle, &doc->tableStyle, sizeof(TableStyle)), 0);
  EXPECT_EQ(back->resultOutOfDate, 0);  // it executes automatically
  EXPECT_EQ(Text(back->description), "Staff by department");
  // Blocks are compared whole, padding included. The WHERE conditions are missing from this list
  // because their operands are handles, which need not agree between two documents; they are
  // compared by their texts below.
  for (auto field : {&QueryDocument::tables, &QueryDocument::selectedColumns, &QueryDocument::sortList,
                     &QueryDocument::columnTitles, &QueryDocument::joinRecords, &QueryDocument::whereGroups,
                     &QueryDocument::selectText, &QueryDocument::effectiveSelectList})
    EXPECT_EQ(BlockBytes(back->*field), BlockBytes(doc->*field));

  HEXPRCTX context = back->exprContext;
  ASSERT_NE(context, nullptr);
  std::vector<QueryCondition> conditions = Conditions(back->whereConditions);
  ASSERT_EQ(conditions.size(), 2u);
  EXPECT_STREQ(conditions[0].leftTable, "EMPLOYEES");
  EXPECT_STREQ(conditions[0].op, "NOT LIKE");
  EXPECT_EQ(conditions[0].connector, 1);
  EXPECT_EQ(conditions[0].valueType, 4);
  EXPECT_EQ(QryCondText(conditions[0].leftOperand), "LASTNAME");
  EXPECT_EQ(QryCondText(conditions[0].rightOperand), "Z%");
  // The operand must be looked up in the context of the document just read. A name coming out
  // right shows that the stored ordinal was turned back into a handle of that context.
  EXPECT_EQ(ExprName(context, conditions[1].leftOperand), "DOUBLEPAY");
  EXPECT_EQ(ExprText(context, conditions[1].rightOperand), "1000 AND 9000");

  std::vector<std::string> rows = Rows(back);
  // Without this, two SELECTs that both fail or find nothing would pass as equal.
  EXPECT_FALSE(rows.empty());
  EXPECT_EQ(rows, Rows(doc));

  // Written again, the file is the same byte for byte.
  std::string again = Tmp("staff-again.jqt");
  ASSERT_TRUE(QryWriteDocumentFile(client_, back, again.c_str()));
  Bytes first, second;
  ASSERT_TRUE(LoadFileBytes(path.c_str(), &first));
  ASSERT_TRUE(LoadFileBytes(again.c_str(), &second));
  // The files agree although the first document was in scroll mode and the second is not, since
  // that bit is not stored.
  EXPECT_EQ(first, second);
  QryFreeDocument(nullptr, doc);
  QryFreeDocument(nullptr, back);
}

// The parentheses of the HAVING conditions come back with them; a query without them is
// written without their record, as files always were (see the exact bytes below).
TEST_F(QueryDocumentFiles, HavingGroupsComeBackWithTheirConditions) {
  QueryDocument* doc = StaffQuery();
  // The low word asks for two elements at once, so each is filled by its index without an
  // insertion. Every lock is paired with its own unlock.
  HGLOBAL groups = QryArrayCreate(MAKELONG(2, sizeof(ConditionGroup)));
  *static_cast<ConditionGroup*>(QryArrayLock(groups, 0)) = {0, 1};
  QryArrayUnlock(groups);
  *static_cast<ConditionGroup*>(QryArrayLock(groups, 1)) = {2, 3};
  QryArrayUnlock(groups);
  doc->havingGroups = groups;
  std::string path = Tmp("having.jqt");
  ASSERT_TRUE(QryWriteDocumentFile(client_, doc, path.c_str()));
  QueryDocument* back = Demo();
  ASSERT_TRUE(QryReadQueryFile(client_, back, path.c_str(), doc->user));
  EXPECT_EQ(BlockBytes(back->havingGroups), BlockBytes(doc->havingGroups));
  // WHERE and HAVING groups have the same record type, so a swap would go unnoticed if only one
  // were checked. Here one list has a single group and the other two.
  EXPECT_EQ(BlockBytes(back->whereGroups), BlockBytes(doc->whereGroups));
  QryFreeDocument(nullptr, doc);
  QryFreeDocument(nullptr, back);
}

TEST_F(QueryDocumentFiles, OpenedQueryAndTemplateGetWindowsWithTheStoredQuery) {
  QueryDocument* doc = StaffQuery();
  std::string path = Tmp("OPENED.JQT");
  ASSERT_TRUE(QryWriteDocumentFile(client_, doc, path.c_str()));
  // The document is gone before anything is opened, so what the windows show has to come from the
  // file.
  QryFreeDocument(nullptr, doc);
  for (BOOL isTemplate : {FALSE, TRUE}) {
    SCOPED_TRACE(isTemplate ? "template" : "query");
    DocOpenInfo open = {};
    // The name in another case finds the file.
    std::string asked = TestTmp() + "/opened.jqt";
    lstrcpyn(open.fileName, asked.c_str(), sizeof open.fileName);
    lstrcpyn(open.database, "DEMO", sizeof open.database);
    MDICREATESTRUCT mcs = {};
    // The document to work with afterwards is fetched from the window. A query keeps its file name
    // and description and starts unmodified; a template drops both and counts as modified, so it
    // behaves like a new query that has not been saved.
    HWND window = QryOpenDocument(client_, QryAllocDocument(), &open, &mcs, isTemplate);
    ASSERT_NE(window, nullptr);
    QueryDocument* opened = QryDocumentOf(window);
    EXPECT_EQ(Strings(opened->tables), (std::vector<std::string>{"EMPLOYEES", "DEPARTMENTS"}));
    EXPECT_EQ(opened->fileName[0] == '\0', isTemplate == TRUE);
    EXPECT_EQ(opened->modified, isTemplate ? 1 : 0);
    EXPECT_EQ(Text(opened->description), isTemplate ? "<none>" : "Staff by department");
    // Closes through the kernel's message, as TearDown does for query windows, so the next round
    // starts without this one.
    SendMessage(window, KDM_CLOSE, 0, 0);
  }
}

// The window does not exist while its file is read: the MDI client stands in, and the
// status line (another document's, maybe) is left alone.
TEST_F(QueryDocumentFiles, AFileReadBeforeItsWindowLeavesTheStatusLineAlone) {
  QueryDocument* staff = StaffQuery();
  std::string current = Tmp("before-window.jqt");
  ASSERT_TRUE(QryWriteDocumentFile(client_, staff, current.c_str()));
  QryFreeDocument(nullptr, staff);
  // A minimal file in the first layout: one table and the end record. Files of both versions are
  // read below, because the first version's conversions are extra work that might report progress.
  Bytes jdaa = Header("JDAA", "DEMO", "SYSADM");
  PutRecord(jdaa, 14, TextBytes({"EMPLOYEES"}));
  PutRecord(jdaa, 16, {});
  std::string first = Tmp("before-window-first.jqt");
  ASSERT_TRUE(WriteBytes(first, jdaa));
  for (const std::string& path : {current, first}) {
    SCOPED_TRACE(path);
    // Calls made while the staff query was built and saved must not count, only those of the read.
    Kernel().status.clear();
    QueryDocument* doc = Demo();
    ASSERT_TRUE(QryReadQueryFile(client_, doc, path.c_str(), "SYSADM"));
    // Status calls as such are allowed, and so is having none; what must not appear is one for the
    // MDI client.
    for (const StatusCall& call : Kernel().status) EXPECT_NE(call.window, client_) << call.operation;
    QryFreeDocument(nullptr, doc);
  }
}

TEST_F(QueryDocumentFiles, ConditionRecordsAreStoredByteForByte) {
  // No fields or callbacks are needed, as the expressions here consist of constants only.
  HEXPRCTX context = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  EXPRERROR error{};
  // Occupies ordinal 0, so the formula becomes 1 and the list 2. These are the numbers the
  // expected record of the formula case contains.
  XEVPARSESTRING(context, "1", "FIRST", &error, nullptr);
  HEXPR formula = XEVPARSESTRING(context, "2 * 3", "NET", &error, nullptr);
  HEXPR list = XEVPARSESTRING(context, "1, 2, 3", nullptr, &error, nullptr);
  ASSERT_TRUE(formula && list);
  QueryCondition like = ColumnCondition("EMP", "NAME", "LIKE", "A%", 4);
  QueryCondition onFormula{};
  onFormula.leftKind = QOPND_FORMULA;
  onFormula.rightKind = QOPND_LIST;
  std::strcpy(onFormula.op, "IN");
  onFormula.leftOperand = HandleToWord(formula);
  onFormula.rightOperand = HandleToWord(list);
  QueryCondition isNull = ColumnCondition("EMP", "PHONE", "IS NULL", "", 0);

  // Builds the expected bytes: the record with its two operand words replaced, by 0 for texts and
  // by the ordinal for expressions, then the operand texts and a closing zero. Handles differ from
  // run to run and must not show up in a file.
  auto record = [](const QueryCondition& c, WORD left, WORD right, std::initializer_list<const char*> texts) {
    QueryCondition r = c;
    r.leftOperand = left;
    r.rightOperand = right;
    const BYTE* p = reinterpret_cast<const BYTE*>(&r);
    // The length is written out and not taken from sizeof, so a change to the struct cannot
    // silently change the expected file format. With the closing zero a record without texts has
    // 162 bytes.
    Bytes b(p, p + 161);
    for (const char* t : texts) b.insert(b.end(), t, t + std::strlen(t) + 1);
    b.push_back(0);
    return b;
  };
  struct Case {
    const char* what;
    QueryCondition condition;
    Bytes expected;
  } cases[] = {
      {"column LIKE typed value: 162 + 5 + 3 bytes", like, record(like, 0, 0, {"NAME", "A%"})},
      {"formula IN list: ordinals and no texts", onFormula, record(onFormula, 1, 2, {})},
      {"IS NULL keeps its empty value text", isNull, record(isNull, 0, 0, {"PHONE", ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data;
    ASSERT_TRUE(QryEncodeCondition(context, c.condition, &data));
    EXPECT_EQ(data, c.expected);
  }
  // "NAME" takes 5 bytes with its NUL and "A%" takes 3, which makes 170.
  EXPECT_EQ(cases[0].expected.size(), 162u + 5 + 3);
  // An expression of another context has no ordinal: nothing is stored.
  HEXPRCTX other = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  Bytes data;
  EXPECT_FALSE(QryEncodeCondition(other, onFormula, &data));
  // The formula condition is left out because its operands are expressions, which go with their
  // context.
  for (QueryCondition* c : {&like, &isNull}) {
    QryCondTextFree(c->leftOperand);
    QryCondTextFree(c->rightOperand);
  }
  XEVDESTROYEC(other);
  XEVDESTROYEC(context);
}

TEST_F(QueryDocumentFiles, AQueryWithoutWindowIsStoredAsTheFixture) {
  // Neither a connection nor a window is involved, so the encoded bytes depend only on the fields
  // set here.
  QueryDocument* doc = QryAllocDocument();
  std::strcpy(doc->database, "DEMO");
  std::strcpy(doc->user, "SCOTT");
  // The expected header has zeros where the placement is stored, so the document must not bring a
  // rectangle of its own.
  doc->savedRect = {0, 0, 0, 0};
  doc->tables = StrBlock({"EMPLOYEES"});
  // The one option switched on; it matches the single record below, tag 22, that is expected to
  // hold a 1.
  doc->formView = 1;
  QryFileImage image;
  ASSERT_TRUE(QryImageFromDocument(nullptr, doc, &image));
  Bytes bytes;
  ASSERT_TRUE(QryEncodeQueryFile(image, &bytes));

  // Every option record, also when 0; the table style; the tables; nothing else.
  Bytes expected = Header("JDAD", "DEMO", "SCOTT");
  PutRecord(expected, 1, {0});
  // The order of the tags is part of the expectation, although it is not ascending, since the
  // comparison is byte by byte.
  for (WORD tag : {2, 3, 25, 4, 5, 15, 27}) PutRecord(expected, tag, {0, 0});
  PutRecord(expected, 22, {1, 0});
  PutRecord(expected, 24, {0, 0});
  PutRecord(expected, 26, Bytes(130, 0));
  // A list is stored as its whole block (the heap rounds it up to 16 bytes).
  Bytes tables = TextBytes({"EMPLOYEES"});
  // The text list itself has 11 bytes; with the padding its record takes 6 + 16 = 22. The whole
  // file comes to 802 bytes, 559 of them the header with its settings word.
  tables.resize(16);
  PutRecord(expected, 14, tables);
  PutRecord(expected, 16, {});
  EXPECT_EQ(bytes.size(), expected.size());
  // The form with four iterators stops at the end of the shorter range, so it works when the sizes
  // differ too. The offset it yields goes into the message in place of a dump of both files.
  auto diff = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
  EXPECT_TRUE(bytes == expected) << "first difference at " << (diff.first - bytes.begin());
  QryFreeDocument(nullptr, doc);
}

// A refusal has to be complete: one message box, the earlier field values untouched, and no global
// block more than before. The reader therefore has to check everything before it hands anything to
// the document.
TEST_F(QueryDocumentFiles, DamagedFilesAreRefusedAndTheDocumentKeepsWhatItHad) {
  Bytes head = Header("JDAD", "DEMO", "SCOTT");
  // A left operand of kind formula is stored as an ordinal, which can be resolved only with a
  // context record in the file. The record is otherwise well formed, with one text and its closing
  // zero.
  QueryCondition formulaLeft{};
  formulaLeft.leftKind = QOPND_FORMULA;
  formulaLeft.rightKind = QOPND_VALUE;
  const BYTE* f = reinterpret_cast<const BYTE*>(&formulaLeft);
  Bytes formulaRecord(f, f + 161);
  formulaRecord.insert(formulaRecord.end(), {'1', 0, 0});
  QueryCondition columnLeft{};
  columnLeft.leftKind = QOPND_COLUMN;
  const BYTE* c = reinterpret_cast<const BYTE*>(&columnLeft);
  // The text "X" runs to the end of the record without a NUL, so a reader that trusted it would go
  // on into the bytes behind.
  Bytes unterminated(c, c + 161);
  unterminated.push_back('X');
  // Every file shares the intact header, so each case fails for its records alone. With end set to
  // false the closing record 16 is left out.
  auto file = [&](std::initializer_list<std::pair<WORD, Bytes>> records, bool end = true) {
    Bytes b = head;
    for (const auto& r : records) PutRecord(b, r.first, r.second);
    if (end) PutRecord(b, 16, {});
    return b;
  };
  // Array records start with the record size and the count, two words. The join case says size 4,
  // count 1 and does hold 4 bytes, so only the comparison with the real size of a join record can
  // catch it. The group case says size 4, count 3, which needs 12 bytes, and has 4.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"truncated header", Bytes(head.begin(), head.begin() + 200)},
      {"no end record", file({{14, TextBytes({"EMPLOYEES"})}}, false)},
      {"unknown tag", file({{14, TextBytes({"EMPLOYEES"})}, {23, {0, 0}}})},
      {"formula condition without context", file({{14, TextBytes({"EMPLOYEES"})}, {6, formulaRecord}})},
      {"condition text without its end", file({{14, TextBytes({"EMPLOYEES"})}, {6, unterminated}})},
      {"damaged expression context", file({{8, Bytes(40, 0xEE)}, {14, TextBytes({"EMPLOYEES"})}})},
      {"join records of another size", file({{14, TextBytes({"EMPLOYEES"})}, {12, {4, 0, 1, 0, 1, 2, 3, 4}}})},
      {"groups counted past their block", file({{14, TextBytes({"EMPLOYEES"})}, {7, {4, 0, 3, 0, 0, 0, 1, 0}}})},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    std::string path = Tmp("damaged.jqt");
    ASSERT_TRUE(WriteBytes(path, cs.bytes));
    QueryDocument* doc = Demo();
    doc->tables = StrBlock({"KEPT"});
    doc->noDuplicates = 7;
    // Counted after the document has been filled, so the comparison shows just what the read left
    // behind.
    int globals = LiveGlobalBlocks();
    Kernel().messages.clear();
    EXPECT_FALSE(QryReadQueryFile(client_, doc, path.c_str(), doc->user));
    EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{QRY_MSG_CANNOTREAD});
    EXPECT_EQ(Kernel().messages.back().insert.rfind(path, 0), 0u);  // the message names the file
    EXPECT_EQ(Strings(doc->tables), std::vector<std::string>{"KEPT"});
    EXPECT_EQ(doc->noDuplicates, 7);
    EXPECT_EQ(static_cast<HGLOBAL>(doc->whereConditions), nullptr);
    EXPECT_EQ(static_cast<HEXPRCTX>(doc->exprContext), nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), globals);  // nothing half-read is left behind
    QryFreeDocument(nullptr, doc);
  }
}

TEST_F(QueryDocumentFiles, TextFieldsWithoutTheirEndAreClosedInsideThem) {
  QueryCondition c{};
  c.leftKind = QOPND_COLUMN;
  c.rightKind = QOPND_VALUE;
  // memset covers each field to its last byte and leaves no NUL inside it. Without a limit set by
  // the reader, a later strlen would run on into the next field.
  std::memset(c.leftTable, 'T', sizeof c.leftTable);
  std::memset(c.rightTable, 'R', sizeof c.rightTable);
  std::memset(c.op, 'O', sizeof c.op);
  const BYTE* p = reinterpret_cast<const BYTE*>(&c);
  Bytes condition(p, p + 161);
  condition.insert(condition.end(), {'A', 0, '1', 0, 0});
  JoinKeyRecord join;
  std::memset(&join, 'J', sizeof join);
  // The array's head by hand: record size with its low byte first, then a count of 1.
  Bytes joins = {sizeof(JoinKeyRecord) & 0xFF, sizeof(JoinKeyRecord) >> 8, 1, 0};
  const BYTE* j = reinterpret_cast<const BYTE*>(&join);
  joins.insert(joins.end(), j, j + sizeof join);
  QryFileImage image;
  std::memcpy(image.header.signature, "JDAD", 4);
  image.records = {{QFT_ROWCONDITION, condition}, {QFT_JOINRECORDS, joins}};
  // A plain local record without window or context. QryFreeDocument is not used for it, so the
  // test frees the two lists itself at the end.
  QueryDocument doc{};
  ASSERT_TRUE(QryDocumentFromImage(nullptr, &doc, image, nullptr));
  QueryCondition read = Conditions(doc.whereConditions).at(0);
  // The reader gives up the last byte of a field for the NUL, so the length is the field size less
  // one and the neighbouring field is not touched.
  EXPECT_EQ(std::strlen(read.leftTable), sizeof read.leftTable - 1);
  EXPECT_EQ(std::strlen(read.rightTable), sizeof read.rightTable - 1);
  EXPECT_EQ(std::strlen(read.op), sizeof read.op - 1);
  auto* k = static_cast<JoinKeyRecord*>(QryArrayLock(doc.joinRecords, 0));
  for (const char* field : {k->leftTable, k->rightTable, k->leftColumn, k->rightColumn}) EXPECT_EQ(std::strlen(field), 64u);
  EXPECT_EQ(std::strlen(k->op), sizeof k->op - 1);
  QryArrayUnlock(doc.joinRecords);
  QryCondArrayFree(doc.whereConditions);
  QryArrayFree(doc.joinRecords);
}

TEST_F(QueryDocumentFiles, FirstVersionListsRangesAndValueSetsBecomeExpressions) {
  // Writes a condition the way the first version stored lists and ranges: as text behind the
  // record, after the column name, and not as an ordinal.
  auto condition = [](WORD rightKind, const char* op, const char* stored) {
    QueryCondition c{};
    c.leftKind = QOPND_COLUMN;
    c.rightKind = rightKind;
    std::strcpy(c.leftTable, "EMPLOYEES");
    std::strcpy(c.op, op);
    const BYTE* p = reinterpret_cast<const BYTE*>(&c);
    Bytes b(p, p + 161);
    for (const char* t : {"EMPNO", stored}) b.insert(b.end(), t, t + std::strlen(t) + 1);
    b.push_back(0);
    return b;
  };
  Bytes jdaa = Header("JDAA", "DEMO", "SCOTT");
  PutRecord(jdaa, 14, TextBytes({"EMPLOYEES"}));
  // The list is stored in parentheses, but the expression made from it has the text 1,2,3 without
  // them.
  PutRecord(jdaa, 6, condition(QOPND_LIST, "IN", "(1,2,3)"));
  PutRecord(jdaa, 6, condition(QOPND_RANGE, "BETWEEN", "1 AND 5"));
  // A set of values becomes up to two named expressions: a range from its first two values and a
  // list of them all. Ada, Bert and Cleo give 'Ada' AND 'Bert' and the list of three; 10 and 20
  // stay unquoted as numbers; a set with a single value gives nothing.
  PutRecord(jdaa, 21, TextBytes({"Ada", "Bert", "Cleo"}));
  PutRecord(jdaa, 21, TextBytes({"10", "20"}));
  PutRecord(jdaa, 21, TextBytes({"alone"}));
  PutRecord(jdaa, 16, {});
  std::string path = Tmp("first.jqt");
  ASSERT_TRUE(WriteBytes(path, jdaa));
  QueryDocument* doc = Demo();
  ASSERT_TRUE(QryReadQueryFile(client_, doc, path.c_str(), "SCOTT"));
  HEXPRCTX context = doc->exprContext;
  ASSERT_NE(context, nullptr);
  std::vector<QueryCondition> conditions = Conditions(doc->whereConditions);
  ASSERT_EQ(conditions.size(), 2u);
  EXPECT_TRUE(XEVISEXPRANGE(context, WordToHandle<HEXPR>(conditions[0].rightOperand), XEV_LIST));
  EXPECT_EQ(ExprText(context, conditions[0].rightOperand), "1,2,3");
  EXPECT_TRUE(XEVISEXPRANGE(context, WordToHandle<HEXPR>(conditions[1].rightOperand), XEV_RANGE));
  EXPECT_EQ(ExprText(context, conditions[1].rightOperand), "1 AND 5");
  // Only expressions with a name are collected, in the order of their ordinals. The two made from
  // the conditions have none and would otherwise appear among them.
  std::vector<std::string> named;
  for (WORD i = 0; i < XEVGETEXPRESSIONCOUNT(context); ++i)
    if (HEXPR e = XEVHEXPFROMORDINAL(context, i))
      if (!ExprName(context, HandleToWord(e)).empty()) named.push_back(ExprText(context, HandleToWord(e)));
  EXPECT_EQ(named, (std::vector<std::string>{"'Ada' AND 'Bert'", "'Ada','Bert','Cleo'", "10 AND 20", "10,20"}));
  // Nothing in this file turns on automatic execution, which is the case where the flag is 0 after
  // reading.
  EXPECT_EQ(doc->resultOutOfDate, 1);
  QryFreeDocument(nullptr, doc);

  // A stored list text that does not parse refuses the file.
  Bytes bad = Header("JDAA", "DEMO", "SCOTT");
  PutRecord(bad, 6, condition(QOPND_LIST, "IN", "(1,,"));
  PutRecord(bad, 16, {});
  ASSERT_TRUE(WriteBytes(path, bad));
  doc = Demo();
  EXPECT_FALSE(QryReadQueryFile(client_, doc, path.c_str(), "SCOTT"));
  EXPECT_EQ(static_cast<HGLOBAL>(doc->whereConditions), nullptr);
  QryFreeDocument(nullptr, doc);
}

TEST_F(QueryDocumentFiles, FormulaTextsInColumnListsBecomeFormulaNames) {
  HEXPRCTX context = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  EXPRERROR error{};
  HEXPR three = XEVPARSESTRING(context, "1 + 2", "THREE", &error, nullptr);
  // The text comes from the context and not from the source string, so the stored item matches
  // however the context spaces its expressions.
  std::string text = "(" + ExprText(context, HandleToWord(three)) + ")";
  // The first call gives the size to reserve and the second the length really written, to which
  // the vector is then cut. The block is complete in itself, so the context can be destroyed
  // before the block is read.
  Bytes block(XEVGETECBLOCKSIZE(context, 1));
  block.resize(XEVGETECBLOCK(context, block.data(), static_cast<DWORD>(block.size())));
  XEVDESTROYEC(context);

  // The stored items are bare pointers, one of them into text, so text must outlive the table. The
  // last case shows the limit of leaving items out: if none would remain, the list is kept
  // unchanged.
  struct Case {
    const char* what;
    std::vector<const char*> stored;
    std::vector<std::string> read;
  } cases[] = {
      {"a known text becomes its formula", {"EMPNO", text.c_str()}, {"EMPNO", "THREE()"}},
      {"an unknown text is left out", {"(9 * 9)", "EMPNO"}, {"EMPNO"}},
      {"nothing left: the list stays", {"(9 * 9)"}, {"(9 * 9)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QryFileImage image;
    std::memcpy(image.header.signature, "JDAD", 4);
    Bytes columns;
    for (const char* s : c.stored) columns.insert(columns.end(), s, s + std::strlen(s) + 1);
    columns.push_back(0);
    // The same list goes in as selected columns and as group columns, because both are converted.
    image.records = {{QFT_EXPRCONTEXT, block}, {QFT_SELECTEDCOLUMNS, columns}, {QFT_GROUPCOLUMNS, columns}};
    QueryDocument doc{};
    ASSERT_TRUE(QryDocumentFromImage(nullptr, &doc, image, nullptr));
    EXPECT_EQ(Strings(doc.selectedColumns), c.read);
    EXPECT_EQ(Strings(doc.groupColumns), c.read);
    GlobalFree(doc.selectedColumns);
    GlobalFree(doc.groupColumns);
    XEVDESTROYEC(doc.exprContext);
  }
}

// Three kinds of names are told apart. A name without owner belongs to the author and gets the
// prefix ANNA; one owned by the user opening the file loses its prefix, so BERT.DEPT becomes DEPT;
// a third user's CARL.SITES stays as it is.
TEST_F(QueryDocumentFiles, AnotherUsersTablesAreRequalifiedEverywhere) {
  QryFileImage image;
  std::memcpy(image.header.signature, "JDAD", 4);
  QueryCondition c{};
  c.leftKind = QOPND_COLUMN;
  c.rightKind = QOPND_COLUMN;
  std::strcpy(c.leftTable, "EMP");
  std::strcpy(c.rightTable, "BERT.DEPT");
  std::strcpy(c.op, "=");
  const BYTE* p = reinterpret_cast<const BYTE*>(&c);
  Bytes condition(p, p + 161);
  for (const char* t : {"DEPTNO", "DEPTNO"}) condition.insert(condition.end(), t, t + std::strlen(t) + 1);
  condition.push_back(0);
  JoinKeyRecord join{};
  std::strcpy(join.leftTable, "EMP");
  std::strcpy(join.rightTable, "CARL.SITES");
  Bytes joins = {sizeof(JoinKeyRecord) & 0xFF, sizeof(JoinKeyRecord) >> 8, 1, 0};
  const BYTE* j = reinterpret_cast<const BYTE*>(&join);
  joins.insert(joins.end(), j, j + sizeof join);
  // A context with a column item of EMP and a formula on it.
  HEXPRCTX context = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  // The formula below can only be parsed once EMP.NAME is known to the context, so the item is
  // added first.
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  item.type = XEV_TEXT;
  item.callbackName = "";
  std::strcpy(item.name, "EMP.NAME");
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(context, &item));
  EXPRERROR error{};
  ASSERT_NE(XEVPARSESTRING(context, "EMP.NAME || '!'", "LOUD", &error, nullptr), nullptr) << error.message;
  Bytes block(XEVGETECBLOCKSIZE(context, 1));
  block.resize(XEVGETECBLOCK(context, block.data(), static_cast<DWORD>(block.size())));
  XEVDESTROYEC(context);
  // Some entries are there to stay unchanged. SITES.CITY does not match a listed table, as the
  // list has only CARL.SITES, and the title EMP.Name looks like a column but is the second half of
  // a pair, where only the first half is a name.
  image.records = {{QFT_EXPRCONTEXT, block},
                   {QFT_TABLES, TextBytes({"EMP", "BERT.DEPT", "CARL.SITES"})},
                   {QFT_ROWCONDITION, condition},
                   {QFT_JOINRECORDS, joins},
                   {QFT_SORTLIST, TextBytes({"EMP.NAME", "ASC", "BERT.DEPT.NAME", "DESC"})},
                   {QFT_SELECTEDCOLUMNS, TextBytes({"EMP.NAME", "SITES.CITY", "CARL.SITES.CITY"})},
                   {QFT_COLUMNTITLES, TextBytes({"EMP.NAME", "EMP.Name"})}};
  // Written by ANNA, opened by BERT.
  QueryDocument doc{};
  std::strcpy(doc.user, "BERT");
  ASSERT_TRUE(QryDocumentFromImage(nullptr, &doc, image, "ANNA"));
  EXPECT_EQ(Strings(doc.tables), (std::vector<std::string>{"ANNA.EMP", "DEPT", "CARL.SITES"}));
  std::vector<QueryCondition> conditions = Conditions(doc.whereConditions);
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_STREQ(conditions[0].leftTable, "ANNA.EMP");
  EXPECT_STREQ(conditions[0].rightTable, "DEPT");
  auto* k = static_cast<JoinKeyRecord*>(QryArrayLock(doc.joinRecords, 0));
  EXPECT_STREQ(k->leftTable, "ANNA.EMP");
  EXPECT_STREQ(k->rightTable, "CARL.SITES");
  QryArrayUnlock(doc.joinRecords);
  EXPECT_EQ(Strings(doc.sortList), (std::vector<std::string>{"ANNA.EMP.NAME", "ASC", "DEPT.NAME", "DESC"}));
  EXPECT_EQ(Strings(doc.selectedColumns), (std::vector<std::string>{"ANNA.EMP.NAME", "SITES.CITY", "CARL.SITES.CITY"}));
  EXPECT_EQ(Strings(doc.columnTitles), (std::vector<std::string>{"ANNA.EMP.NAME", "EMP.Name"}));
  ASSERT_NE(static_cast<HEXPRCTX>(doc.exprContext), nullptr);
  // The formula is found by its name, which does not change; the column inside its text does.
  EXPECT_EQ(ExprText(doc.exprContext, HandleToWord(XEVHEXPFROMNAME(doc.exprContext, "LOUD"))),
            "ANNA.EMP.NAME || '!'");
  XEVDESTROYEC(doc.exprContext);
  QryCondArrayFree(doc.whereConditions);
  for (HGLOBAL h : {static_cast<HGLOBAL>(doc.tables), static_cast<HGLOBAL>(doc.joinRecords),
                    static_cast<HGLOBAL>(doc.sortList), static_cast<HGLOBAL>(doc.selectedColumns),
                    static_cast<HGLOBAL>(doc.columnTitles)})
    GlobalFree(h);

  // The author opening it again changes nothing.
  QueryDocument same{};
  std::strcpy(same.user, "ANNA");
  // The same image serves a second time, which also shows that the first conversion did not alter
  // it. Author and user are equal here, so even BERT.DEPT keeps its prefix.
  ASSERT_TRUE(QryDocumentFromImage(nullptr, &same, image, "ANNA"));
  EXPECT_EQ(Strings(same.tables), (std::vector<std::string>{"EMP", "BERT.DEPT", "CARL.SITES"}));
  XEVDESTROYEC(same.exprContext);
  QryCondArrayFree(same.whereConditions);
  for (HGLOBAL h : {static_cast<HGLOBAL>(same.tables), static_cast<HGLOBAL>(same.joinRecords),
                    static_cast<HGLOBAL>(same.sortList), static_cast<HGLOBAL>(same.selectedColumns),
                    static_cast<HGLOBAL>(same.columnTitles)})
    GlobalFree(h);
}

TEST_F(QueryDocumentFiles, AFailedSaveKeepsTheDocumentModifiedAndTellsSo) {
  QueryDocument* doc = QryAllocDocument();
  std::strcpy(doc->database, "DEMO");
  doc->modified = 1;
  std::strcpy(doc->fileName, "before");
  // The folder does not exist, so writing fails before there is a file. The name and the modified
  // mark may change only after a successful save, otherwise the user could close the window and
  // lose the query.
  EXPECT_FALSE(QryWriteDocumentFile(client_, doc, Tmp("no-such-folder/q.jqt").c_str()));
  EXPECT_EQ(doc->modified, 1);
  EXPECT_STREQ(doc->fileName, "before");
  EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{QRY_MSG_CANNOTWRITE});
  QryFreeDocument(nullptr, doc);
}

// The messages about a file that cannot be read or written name the file and the reason.
TEST_F(QueryDocumentFiles, ReadAndWriteFailuresNameTheFileAndWhy) {
  std::string readOnly = Tmp("readonly.jqt"), notQuery = Tmp("other.jqt");
  Bytes kept = Header("JDAD", "DEMO", "SYSADM");
  // An earlier run leaves this file write-protected, and writing over it would be refused, so it
  // has to go first.
  std::remove(readOnly.c_str());
  ASSERT_TRUE(WriteBytes(readOnly, kept));
  chmod(readOnly.c_str(), 0444);
  ASSERT_TRUE(WriteBytes(notQuery, Bytes(300, 'x')));
  // The reasons are compared in the module's single-byte text, where \xFC is the u umlaut. The
  // escape ends there because the t after it is not a hexadecimal digit.
  struct Case {
    bool write;
    std::string path;
    const char* reason;
  } cases[] = {
      {false, Tmp("missing.jqt"), "(die Datei ist nicht vorhanden)"},
      {false, Tmp("no-such-folder/q.jqt"), "(der Ordner ist nicht vorhanden)"},
      {false, notQuery, "(die Datei ist keine Abfragedatei)"},
      {true, readOnly, "(die Datei oder ihr Ordner ist schreibgesch\xFCtzt)"},
      {true, Tmp("no-such-folder/q.jqt"), "(der Ordner ist nicht vorhanden)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QueryDocument* doc = Demo();
    Kernel().messages.clear();
    if (c.write) {
      EXPECT_FALSE(QryWriteDocumentFile(client_, doc, c.path.c_str()));
      EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{QRY_MSG_CANNOTWRITE});
    } else {
      EXPECT_FALSE(QryReadQueryFile(client_, doc, c.path.c_str(), doc->user));
      EXPECT_EQ(Kernel().BoxIds(), std::vector<int>{QRY_MSG_CANNOTREAD});
    }
    ASSERT_FALSE(Kernel().messages.empty());
    // Written files are named as the system names them (C:\...), read ones as given.
    std::string leaf = c.path.substr(c.path.rfind('/') + 1), insert = Kernel().messages.back().insert;
    // Measures from the last occurrence of the leaf to the end, so nothing may follow the reason.
    // For missing.jqt that is 11 + 1 + 31 = 43 characters.
    EXPECT_EQ(insert.size() - insert.rfind(leaf + "\n"), leaf.size() + 1 + std::strlen(c.reason)) << insert;
    EXPECT_NE(insert.find(leaf + "\n" + c.reason), std::string::npos) << insert;
    QryFreeDocument(nullptr, doc);
  }
  Bytes after;
  ASSERT_TRUE(LoadFileBytes(readOnly.c_str(), &after));
  EXPECT_EQ(after, kept);  // refused, not replaced
}

TEST_F(QueryDocumentFiles, StoredPlacementMovesTheWindowAndShowsItAsSaved) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  // The normal state comes a second time to show that a minimised window is brought back, not just
  // that a normal one stays normal.
  struct Case {
    WORD showState;
    bool iconic;
  } cases[] = {{0, false}, {1, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.showState);
    Bytes file = Header("JDAD", "DEMO", "SCOTT");
    // Writes four bytes, lowest first, over the header. The conversion to unsigned keeps the
    // shifts free of the sign for negative coordinates.
    auto put = [&](size_t at, int32_t v) {
      for (int k = 0; k < 4; ++k) file[at + k] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * k));
    };
    // The state is a word at 265 whose high byte stays 0. The left, top, right and bottom edges
    // follow from 267 on, four bytes each, in stored coordinates and not in pixels.
    file[265] = static_cast<BYTE>(c.showState);
    put(267, STRGCOORDOFPIXEL(30, STRG_AXIS_X));
    put(271, STRGCOORDOFPIXEL(40, STRG_AXIS_Y));
    put(275, STRGCOORDOFPIXEL(230, STRG_AXIS_X));
    put(279, STRGCOORDOFPIXEL(140, STRG_AXIS_Y));
    PutRecord(file, 16, {});
    std::string path = Tmp("placement.jqt");
    ASSERT_TRUE(WriteBytes(path, file));
    // Moving the window must not leave the document marked as changed, so the mark is set
    // beforehand and has to be gone afterwards.
    QryDocumentOf(window)->modified = 1;
    ASSERT_TRUE(QryRestoreWindowPlacement(window, path.c_str()));
    EXPECT_EQ(IsIconic(window) != 0, c.iconic);
    EXPECT_EQ(QryDocumentOf(window)->modified, 0);
    if (!c.iconic) {
      RECT r;
      GetWindowRect(window, &r);
      // GetWindowRect answers in screen coordinates, while the stored place is relative to the MDI
      // client. The two points mapped are the corners of the rectangle.
      MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, 30);
      EXPECT_EQ(r.top, 40);
      EXPECT_EQ(r.right, 230);
      EXPECT_EQ(r.bottom, 140);
    }
    // No column settings stored: nothing to restore, and that is success.
    EXPECT_TRUE(QryRestoreColumnSettings(window, path.c_str(), 0));
  }
  EXPECT_FALSE(QryRestoreWindowPlacement(window, Tmp("absent.jqt").c_str()));
}

TEST_F(QueryDocumentFiles, AWindowsColumnSettingsAreStoredAndRestored) {
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  HWND table = ResultTable(window, {"LASTNAME", "SALARY"}, {80, 50});
  ASSERT_NE(table, nullptr);
  QueryDocument* doc = QryDocumentOf(window);
  doc->tables = StrBlock({"EMPLOYEES"});
  std::string path = Tmp("settings.jqt");
  // Takes the window and not the document, as the column settings have to be read from the
  // window's result table.
  ASSERT_TRUE(QryWriteQueryFile(window, path.c_str()));
  Bytes bytes;
  ASSERT_TRUE(LoadFileBytes(path.c_str(), &bytes));
  QryFileImage image;
  ASSERT_EQ(QryParseQueryFile(bytes.data(), bytes.size(), &image), QryFileError::none);
  // A file without settings has a single zero word in this place, as Header writes it, so only
  // more than two bytes shows that something was stored.
  ASSERT_GT(image.columnSettings.size(), 2u) << "the table's settings are stored";
  EXPECT_STREQ(image.header.database, "DEMO");
  EXPECT_EQ(image.header.showState, 0);

  // Widths changed since: restoring gives back the stored ones.
  SendMessage(table, kTableSetColumnWidth, 1, 20);
  // Makes sure the width really changed; otherwise the 80 found below would say nothing about the
  // restore. The table's messages count columns from 1, so this is LASTNAME.
  ASSERT_NE(SendMessage(table, kTableColumnWidth, 1, 0), 80);
  EXPECT_TRUE(QryRestoreColumnSettings(window, path.c_str(), 0));
  EXPECT_EQ(SendMessage(table, kTableColumnWidth, 1, 0), 80);
  EXPECT_EQ(SendMessage(table, kTableColumnWidth, 2, 0), 50);
}

}  // namespace
