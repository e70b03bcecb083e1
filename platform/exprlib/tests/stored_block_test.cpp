// The stored context block: ordinals, names and items across save and load, callbacks
// found again by exported name, damaged blocks refused without changing the context,
// and expressions that no longer parse reported one by one.
#include <vector>

#include "platform/exprlib/tests/test_support.h"
#include "platform/win/exports.h"
#include "platform/win/win_kernel.h"

namespace {

using xevtest::AddItem;
using xevtest::ContextTest;

// Has the signature of an item callback and hands everything to RowValue, so linked items read the
// same row as those that AddItem registers by address.
BOOL CALLBACK RowValueByName(HEXPRCTX c, WORD item, WORD size, LPVOID result, LPCSTR name) {
  return xevtest::RowValue(c, item, size, result, name);
}

}  // namespace

// The exported name must stay equal to the callbackName set in AddLinkedItem: that string is what
// Link is asked for.
ORVEK_EXPORTS(ORVEK_EXPORT(RowValueByName))

namespace {

// GetModuleHandle(nullptr) is the running program, so the search covers the exports of the test
// executable itself.
FARPROC CALLBACK Link(LPCSTR name) { return win::FindExport(GetModuleHandle(nullptr), name); }

// Asks for the size first and then fills a buffer of exactly that size. The second call, one byte
// short, must return 0 and also leave the buffer alone, since the same bytes are returned and
// loaded by the tests.
std::vector<uint8_t> Save(HEXPRCTX c) {
  DWORD size = XEVGETECBLOCKSIZE(c, 1);
  std::vector<uint8_t> block(size);
  EXPECT_EQ(XEVGETECBLOCK(c, block.data(), size), size);
  EXPECT_EQ(XEVGETECBLOCK(c, block.data(), size - 1), 0u);
  return block;
}

// Everything a file relies on, slot by slot: "ordinal:name:generated:type:text".
std::vector<std::string> Describe(HEXPRCTX c) {
  std::vector<std::string> out;
  // The count runs over slots, empty ones included, so a gap shows as "5:-" and the ordinals
  // behind it remain comparable.
  for (WORD i = 0; i < XEVGETEXPRESSIONCOUNT(c); ++i) {
    HEXPR e = XEVHEXPFROMORDINAL(c, i);
    if (!e) {
      out.push_back(std::to_string(i) + ":-");
      continue;
    }
    char name[80], text[256];
    XEVGETEXPRESSIONNAME(c, e, sizeof name, name);
    XEVGETEXPRESSIONTEXT(c, e, sizeof text, text);
    out.push_back(std::to_string(i) + ":" + name + ":" + (XEVISEXPNAMEGENERATED(c, e) ? "g" : "") +
                  ":" + std::to_string(XEVGETEXPRESSIONDATATYPE(c, e)) + ":" + text);
  }
  return out;
}

// Gives the context Link, without which a callback known only by name could not be found. The
// caller has to end it with XEVDESTROYEC.
HEXPRCTX NewEngineContext() {
  HEXPRCTX c = XEVCREATEEC(nullptr, Link, nullptr, 0);
  FUNDEFINEFUNCTIONS(c);
  return c;
}

// Leaves item.callback null so that the name is the only way to the function. Class 3 differs from
// AddItem's default of 1, which lets a test see whose registration is in force.
void AddLinkedItem(HEXPRCTX c, const char* name, WORD type) {
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  item.type = type;
  item.callbackName = "RowValueByName";  // resolved through the link callback
  item.itemClass = 3;
  strcpy(item.name, name);
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item));
}

// Slots: 0 Sum2 (refers to slots 1 and 2, parsed later), 1 Formula1 (generated name),
// 2 Later, 3 unnamed text, 4 a list, 5 empty, 6 unnamed.
class StoredBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xevtest::CurrentRow() = xevtest::Row();
    ctx = NewEngineContext();
    AddLinkedItem(ctx, "Amount", XEV_NUMBER);
    AddLinkedItem(ctx, "Name", XEV_TEXT);
    // A placeholder holds slot 0 while the two formulas that Sum2 refers to are parsed into slots
    // 1 and 2. Once it is destroyed, Sum2 takes the free slot 0. A load in slot order then meets a
    // formula whose references come later, which is the case this fixture is built for.
    HEXPR first = Parse("0", nullptr);
    // An empty name asks for a generated one, here Formula1, while a null name leaves the
    // expression unnamed.
    Parse("Amount * 2", "");
    Parse("3", "Later");
    XEVDESTROYEXP(ctx, first);
    Parse("Later() + Formula1()", "Sum2");
    Parse("Upper(Name) || '!'", nullptr);
    Parse("1, 2, 3", nullptr);
    // The same placeholder trick, but freed last: Name goes to slot 6 and slot 5 remains a gap in
    // the middle.
    HEXPR fifth = Parse("0", nullptr);
    Parse("Name", nullptr);
    XEVDESTROYEXP(ctx, fifth);
  }
  void TearDown() override { XEVDESTROYEC(ctx); }
  HEXPR Parse(const char* text, const char* name) {
    EXPRERROR error{};
    HEXPR e = XEVPARSESTRING(ctx, text, name, &error, nullptr);
    EXPECT_NE(e, nullptr) << text << ": " << error.message;
    return e;
  }
  HEXPRCTX ctx = nullptr;
};

TEST_F(StoredBlockTest, RoundTripKeepsSlotsAndFindsCallbacksByName) {
  std::vector<std::string> before = Describe(ctx);
  ASSERT_EQ(before.size(), 7u);
  EXPECT_EQ(before[0], "0:Sum2::0:Later() + Formula1()");
  EXPECT_EQ(before[1], "1:Formula1:g:0:Amount * 2");
  EXPECT_EQ(before[5], "5:-");
  std::vector<uint8_t> block = Save(ctx);

  HEXPRCTX d = NewEngineContext();
  ASSERT_TRUE(XEVSETECCONTENTS(d, static_cast<DWORD>(block.size()), block.data(), 1, nullptr));
  // The strings hold ordinal, name, generated mark, type and text, so one comparison covers the
  // references from slot 0 to later slots and the gap as well.
  EXPECT_EQ(Describe(d), before);
  EXPECT_EQ(Save(d), block) << "a loaded block saves to the same bytes";
  EXPECT_TRUE(XEVISEXPRANGE(d, XEVHEXPFROMORDINAL(d, 4), XEV_LIST));
  // The items came back with their callbacks, found by exported name.
  DbNumber n;
  // Later() is 3 and Formula1() is 12.5 * 2, so Sum2 gives 28. This works only if Amount has found
  // its callback again, since the block was loaded into a context without items of its own.
  ASSERT_EQ(XEVEVALUATEEXPRESSION(d, XEVHEXPFROMNAME(d, "Sum2"), &n, 13), 13);
  char text[32];
  NumToText(&n, text, sizeof text);
  EXPECT_STREQ(text, "28");
  char out[32];
  ASSERT_GT(XEVEVALUATEEXPRESSION(d, XEVHEXPFROMORDINAL(d, 3), out, sizeof out), 0);
  EXPECT_STREQ(out, "MEIER!");
  // A new expression takes the empty slot.
  EXPRERROR error{};
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(d, XEVPARSESTRING(d, "9", nullptr, &error, nullptr)), 5);
  XEVDESTROYEC(d);
}

TEST_F(StoredBlockTest, LoadReplacesExpressionsAndKeepsExistingItems) {
  std::vector<uint8_t> block = Save(ctx);
  HEXPRCTX d = NewEngineContext();
  AddItem(d, "Amount", XEV_NUMBER, 1);  // the owner's own registration wins over class 3
  EXPRERROR error{};
  XEVPARSESTRING(d, "'old'", "Old", &error, nullptr);
  ASSERT_TRUE(XEVSETECCONTENTS(d, block.data(), static_cast<DWORD>(block.size()), 1, nullptr));
  EXPECT_EQ(XEVHEXPFROMNAME(d, "Old"), nullptr);
  EXPECT_EQ(Describe(d), Describe(ctx)) << "no ordinal moved";
  // AddItem registered Amount with class 1 and AddLinkedItem used class 3, so the number returned
  // tells which of the two registrations answers.
  EXPECT_EQ(XEVGETSIMPLEINPUTSUBCLASS(d, XEVPARSESTRING(d, "Amount", nullptr, &error, nullptr)), 1);
  EXPECT_EQ(XEVGETSIMPLEINPUTSUBCLASS(d, XEVPARSESTRING(d, "Name", nullptr, &error, nullptr)), 3);
  XEVDESTROYEC(d);
}

// A query context holds no functions until the block brings them.
TEST(StoredBlock, ItemsComeFromTheBlockWhenTheContextHasNone) {
  HEXPRCTX q = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_SQLITE);
  // The items get no callback, as nothing is evaluated in this test: only the SQL text and the
  // aggregate marks are looked at.
  EXPRITEM column{};
  column.kind = XEV_NAMEDITEM;
  column.type = XEV_NUMBER;
  strcpy(column.name, "EMP.SALARY");
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(q, &column));
  EXPRITEM sum{};
  sum.kind = XEV_FUNCTION;
  strcpy(sum.name, "SUM");
  sum.argCount = 1;
  sum.args[0] = {XEV_ARG_AGGREGATE, XEV_NUMBER, 0};
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(q, &sum));
  EXPRERROR error{};
  ASSERT_NE(XEVPARSESTRING(q, "SUM(EMP.SALARY) / 12", "", &error, nullptr), nullptr);
  std::vector<uint8_t> block = Save(q);
  // The first context is gone before the second one loads, so whatever the second knows about SUM
  // and the column has come from the bytes.
  XEVDESTROYEC(q);

  HEXPRCTX r = XEVCREATEEC(nullptr, nullptr, nullptr, XEV_SERVER_SQLITE);
  ASSERT_TRUE(XEVSETECCONTENTS(r, static_cast<DWORD>(block.size()), block.data(), 1, nullptr));
  HEXPR e = XEVHEXPFROMORDINAL(r, 0);
  EXPECT_TRUE(XEVISAGGREGATEUSED(r, e));
  EXPECT_TRUE(XEVISITEMAGGREGATE(r, "SUM"));
  char sql[128];
  XEVGETEXTENDEDTEXT(r, e, XEV_EXT_SQL, sizeof sql, sql);
  // The cast to REAL keeps SQLite from dividing two integers and cutting off the fraction.
  EXPECT_STREQ(sql, "(CAST(SUM(EMP.SALARY) AS REAL) / 12)");
  XEVDESTROYEC(r);
}

// The common reflected CRC-32, computed bit by bit: start with all ones, invert at the end. The
// ASCII digits 1 to 9 give 0xCBF43926. It has to agree with the library's checksum, otherwise
// resealed blocks would be refused for the checksum and their structural damage would never be
// looked at.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}
// Rewrites the header after the payload was changed, so that only the structure is wrong.
std::vector<uint8_t> Reseal(std::vector<uint8_t> b) {
  // The header takes 16 bytes, with the payload size at offset 8 and its checksum at 12. The block
  // must be at least that long, or the subtraction wraps around.
  uint32_t size = static_cast<uint32_t>(b.size() - 16), crc = Crc32(b.data() + 16, size);
  memcpy(&b[8], &size, 4);
  memcpy(&b[12], &crc, 4);
  return b;
}

TEST_F(StoredBlockTest, DamagedBlocksAreRefusedAndChangeNothing) {
  std::vector<uint8_t> good = Save(ctx);
  std::vector<std::string> before = Describe(ctx);
  std::vector<std::vector<uint8_t>> bad;
  // Every shorter length from 0 up to one byte less than the whole, so cuts inside the header, an
  // item and a slot all occur.
  for (size_t n = 0; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + n);
  for (size_t i = 0; i < good.size(); ++i) {
    bad.push_back(good);
    // Flips the lowest and then the highest bit of each byte in separate copies. These are not
    // resealed: a single changed bit in the payload always changes a CRC-32.
    bad.back()[i] ^= 0x01;
    bad.push_back(good);
    bad.back()[i] ^= 0x80;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  bad.push_back(longer);
  bad.push_back(Reseal(longer));  // a trailing byte behind the last slot
  std::vector<uint8_t> kind = good;
  // The payload starts at 16 with a two-byte item count, so the first item begins at 18 with its
  // kind, and the length of its name is at 22.
  kind[16 + 2] = 7;  // the first item's kind
  bad.push_back(Reseal(kind));
  std::vector<uint8_t> nameLength = good;
  nameLength[16 + 6] = 200;  // the first item's name length beyond 64
  bad.push_back(Reseal(nameLength));
  std::vector<uint8_t> count = good;
  count[16] = 0xFF, count[17] = 0xFF;  // more items than bytes
  bad.push_back(Reseal(count));

  for (const auto& b : bad) {
    EXPECT_FALSE(XEVSETECCONTENTS(ctx, static_cast<DWORD>(b.size()), b.data(), 1, nullptr));
  }
  EXPECT_FALSE(XEVSETECCONTENTS(ctx, 0, nullptr, 1, nullptr));
  // All the loads were tried on this one context, so a single refused block that had replaced or
  // dropped something would show here.
  EXPECT_EQ(Describe(ctx), before);
  // Returning 1 lets a load continue past a formula that does not parse, but it cannot rescue a
  // damaged block: the call still has to fail.
  auto count_errors = [](WORD, LPCSTR, const EXPRERROR* e) -> int {
    EXPECT_EQ(e->code, XEVERR_BADBLOCK);
    return 1;
  };
  EXPECT_FALSE(XEVSETECCONTENTS(ctx, static_cast<DWORD>(longer.size()), longer.data(), 1, count_errors));
}

// The report callback receives no pointer of the caller's, so its findings go into this shared
// list, which must be cleared before each load that is checked.
std::vector<std::string>& Reported() {
  static std::vector<std::string> reported;
  return reported;
}
int CALLBACK Report(WORD, LPCSTR text, const EXPRERROR* error) {
  Reported().push_back(std::string(text) + "@" + std::to_string(error->start));
  return 1;
}
// Records the formula like Report, but the 0 ends the load, which then fails as a whole.
int CALLBACK ReportAndStop(WORD w, LPCSTR text, const EXPRERROR* error) {
  Report(w, text, error);
  return 0;
}

TEST_F(StoredBlockTest, ExpressionsThatNoLongerParseAreReportedAndLeaveTheirSlotEmpty) {
  std::vector<uint8_t> block = Save(ctx);
  // The owner registers "Name" as a number now: Upper(Name) no longer parses.
  HEXPRCTX d = NewEngineContext();
  // Registered before the load because an item already present wins over the one in the block.
  // Name is then a number, while Amount still comes from the block.
  AddLinkedItem(d, "Name", XEV_NUMBER);
  Reported().clear();
  ASSERT_TRUE(XEVSETECCONTENTS(d, static_cast<DWORD>(block.size()), block.data(), 1, Report));
  // The position counts from 0: "Upper(" takes six characters, so 6 is where the argument Name
  // begins.
  EXPECT_EQ(Reported(), std::vector<std::string>{"Upper(Name) || '!'@6"});
  std::vector<std::string> expected = Describe(ctx);
  expected[3] = "3:-";
  // Slot 6 is the bare item Name. It still parses but has type 0, number, in place of text, so it
  // is kept and not reported.
  expected[6] = "6:::0:Name";
  EXPECT_EQ(Describe(d), expected);

  Reported().clear();
  HEXPRCTX e = NewEngineContext();
  AddLinkedItem(e, "Name", XEV_NUMBER);
  EXPECT_FALSE(XEVSETECCONTENTS(e, static_cast<DWORD>(block.size()), block.data(), 1, ReportAndStop));
  EXPECT_EQ(Reported().size(), 1u);
  XEVDESTROYEC(d);
  XEVDESTROYEC(e);
}

}  // namespace
