// Parsing: the shapes and types of accepted texts, and the error code and span of
// refused ones.
#include "platform/exprlib/tests/test_support.h"

namespace {

using xevtest::ContextTest;
using ParseTest = ContextTest;

// Checks what the parser accepts and refuses, and which rules expressions follow once they are
// stored. The Accepted and Refused tables run through XEVPARSESTRING on the fixture's context, the
// first comparing type and shape, the second the error code and the marked span. The remaining
// tests cover nesting depth, names and ordinals, clones, the recognition of single inputs, and the
// rules for valid names. Names and ordinals depend on what the context already holds, so the order
// of the Parse calls matters in those tests.
struct Accepted {
  const char* text;
  WORD type;
  WORD shape;
};

// Conditions have the type XEV_NUMBER, and a date minus a date is a number too. A comma at the top
// makes a list. AND between plain values makes a range, as in 1 AND 10, but between comparisons it
// stays a formula. An argument may be left empty, as in Round(Amount, ).
TEST_F(ParseTest, AcceptsTextsWithTheirTypesAndShapes) {
  const Accepted cases[] = {
      {"1 + 2 * 3", XEV_NUMBER, XEV_FORMULA},
      {"Amount * 1.19", XEV_NUMBER, XEV_FORMULA},
      {"amount > 10 AND NOT Name = 'x'", XEV_NUMBER, XEV_FORMULA},
      {"Name || ' (' || Amount || ')'", XEV_TEXT, XEV_FORMULA},
      {"Born + 30", XEV_DATE, XEV_FORMULA},
      {"Born - DATE '1970-01-01'", XEV_NUMBER, XEV_FORMULA},
      {"21.12.2026", XEV_DATE, XEV_FORMULA},
      {"21.12.2026 14:30", XEV_DATE, XEV_FORMULA},
      {"TIMESTAMP '2026-12-21 14:30:05.25'", XEV_DATE, XEV_FORMULA},
      {"TIME '08:15'", XEV_DATE, XEV_FORMULA},
      {"Upper(Substr(Name, 2))", XEV_TEXT, XEV_FORMULA},
      {"Round(Amount, )", XEV_NUMBER, XEV_FORMULA},
      {"CASE WHEN Amount > 10 THEN 'big' ELSE 'small' END", XEV_TEXT, XEV_FORMULA},
      {"Name LIKE 'M%' OR Amount IS NULL OR Amount NOT BETWEEN 1 AND 2", XEV_NUMBER, XEV_FORMULA},
      {"Amount IN (1, 2, 3)", XEV_NUMBER, XEV_FORMULA},
      {"IfNull(Name, 'none')", XEV_TEXT, XEV_FORMULA},
      {"1, 2, 3", XEV_NUMBER, XEV_LIST},
      {"'a', Name", XEV_TEXT, XEV_LIST},
      {"1 AND 10", XEV_NUMBER, XEV_RANGE},
      {"DATE '2026-01-01' AND 31.12.2026", XEV_DATE, XEV_RANGE},
      {"(Amount > 1) AND (Amount < 5)", XEV_NUMBER, XEV_FORMULA},
      {"\"Amount\" + 1", XEV_NUMBER, XEV_FORMULA},
  };
  for (const Accepted& c : cases) {
    EXPRERROR error{};
    // Preset to a value that the table does not expect, so a parse that fails to write the type is
    // noticed.
    WORD type = 99;
    HEXPR e = XEVPARSESTRING(ctx, c.text, nullptr, &error, &type);
    ASSERT_NE(e, nullptr) << c.text << ": " << error.message;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(ctx, e), c.type) << c.text;
    // Compared with ==, so a plain formula must answer no to both questions, and a list or range
    // to the other one.
    EXPECT_EQ(XEVISEXPRANGE(ctx, e, XEV_LIST), c.shape == XEV_LIST) << c.text;
    EXPECT_EQ(XEVISEXPRANGE(ctx, e, XEV_RANGE), c.shape == XEV_RANGE) << c.text;
    XEVDESTROYEXP(ctx, e);
  }
}

struct Refused {
  const char* text;
  WORD code;
  // Zero-based offset into the text.
  WORD start;
  // 0 when the text ends too early and there is nothing to mark: "1 +" reports start 3 and length
  // 0.
  WORD length;
};

// The span is the smallest part that is wrong. In Amount || 'x' + 1 the plus binds first, so only
// 'x' at 10 is marked. Born + Born is marked whole, 11 characters, because neither side is wrong
// by itself. A wrong argument type marks the argument, a wrong argument count the whole call, and
// an impossible date only the quoted constant.
TEST_F(ParseTest, RefusesTextsWithTheFaultySpan) {
  const Refused cases[] = {
      {"", XEVERR_SYNTAX, 0, 0},
      {"1 +", XEVERR_SYNTAX, 3, 0},
      {"(1 + 2", XEVERR_SYNTAX, 6, 0},
      {"1 + * 2", XEVERR_SYNTAX, 4, 1},
      {"Amount 5", XEVERR_SYNTAX, 7, 1},
      {"'open", XEVERR_SYNTAX, 0, 5},
      {"1 + \"Amo", XEVERR_SYNTAX, 4, 4},
      {"\"\" + 1", XEVERR_SYNTAX, 0, 2},
      {"12abc + 1", XEVERR_SYNTAX, 0, 5},
      {"Amount + Nothing", XEVERR_UNKNOWNNAME, 9, 7},
      {"Frobnicate(1)", XEVERR_UNKNOWNFUNC, 0, 10},
      {"Name * 2", XEVERR_TYPE, 0, 4},
      {"Amount || 'x' + 1", XEVERR_TYPE, 10, 3},
      {"Born + Born", XEVERR_TYPE, 0, 11},
      {"Upper(Amount)", XEVERR_TYPE, 6, 6},
      {"Substr(Name)", XEVERR_ARGCOUNT, 0, 12},
      {"Upper(Name, 1)", XEVERR_ARGCOUNT, 0, 14},
      {"Name = 1", XEVERR_TYPE, 0, 8},
      {"31.02.2026", XEVERR_SYNTAX, 0, 10},
      {"DATE '2026-13-01'", XEVERR_CONSTANT, 5, 12},
      {"1e999", XEVERR_CONSTANT, 0, 5},
      {"CASE WHEN 1 THEN 2", XEVERR_SYNTAX, 18, 0},
      {"Amount IS 5", XEVERR_SYNTAX, 10, 1},
      {"1, 'a'", XEVERR_TYPE, 3, 3},
  };
  for (const Refused& c : cases) {
    EXPRERROR error{};
    EXPECT_EQ(XEVPARSESTRING(ctx, c.text, nullptr, &error, nullptr), nullptr) << c.text;
    EXPECT_EQ(error.code, c.code) << c.text << ": " << error.message;
    EXPECT_EQ(error.start, c.start) << c.text;
    EXPECT_EQ(error.length, c.length) << c.text;
    EXPECT_NE(error.message[0], 0) << c.text;
  }
  // A refused text must not leave an expression behind or use up a place.
  EXPECT_EQ(XEVGETEXPRESSIONCOUNT(ctx), 0);
}

// Each parenthesis or minus sign nests one level deeper, so a parser that recursed without a limit
// would run out of stack here. Both texts must come back as ordinary refusals.
TEST_F(ParseTest, DeepNestingIsRefusedNotOverflowed) {
  std::string text(100000, '(');
  EXPRERROR error{};
  EXPECT_EQ(XEVPARSESTRING(ctx, text.c_str(), nullptr, &error, nullptr), nullptr);
  std::string minus(5000, '-');
  minus += "1";
  EXPECT_EQ(XEVPARSESTRING(ctx, minus.c_str(), nullptr, &error, nullptr), nullptr);
  EXPECT_EQ(error.code, XEVERR_SYNTAX);
}

// An empty name asks for a generated one, a null name leaves the expression unnamed, and any other
// name is taken as given. Lookup ignores case and accepts trailing parentheses.
TEST_F(ParseTest, NamesGeneratedGivenAndRefused) {
  HEXPR a = Parse("1", "");
  HEXPR b = Parse("2", "");
  HEXPR c = Parse("3", "Total");
  HEXPR d = Parse("4");
  char name[80];
  XEVGETEXPRESSIONNAME(ctx, a, sizeof name, name);
  EXPECT_STREQ(name, "Formula1");
  XEVGETEXPRESSIONNAME(ctx, b, sizeof name, name);
  EXPECT_STREQ(name, "Formula2");
  EXPECT_TRUE(XEVISEXPNAMEGENERATED(ctx, a));
  EXPECT_FALSE(XEVISEXPNAMEGENERATED(ctx, c));
  EXPECT_EQ(XEVGETEXPRESSIONNAMELENGTH(ctx, d), 0);
  EXPECT_EQ(XEVHEXPFROMNAME(ctx, "total"), c);
  EXPECT_EQ(XEVHEXPFROMNAME(ctx, "Total()"), c);

  EXPRERROR error{};
  EXPECT_EQ(XEVPARSESTRING(ctx, "5", "total", &error, nullptr), nullptr);
  EXPECT_EQ(error.code, XEVERR_NAMEINUSE);
  // Formulas and items share one set of names, so an item's name is taken for a formula as well.
  EXPECT_EQ(XEVPARSESTRING(ctx, "5", "Amount", &error, nullptr), nullptr);
  EXPECT_EQ(error.code, XEVERR_NAMEINUSE);
  EXPECT_EQ(XEVPARSESTRING(ctx, "5", "2nd", &error, nullptr), nullptr);
  EXPECT_EQ(error.code, XEVERR_BADNAME);

  // A destroyed generated name is given again; ordinals stay where they were.
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, b), 1);
  XEVDESTROYEXP(ctx, a);
  EXPECT_EQ(XEVHEXPFROMORDINAL(ctx, 0), nullptr);
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, b), 1);
  // The count still includes the empty place 0. A loop over the ordinals must therefore expect
  // null handles in between.
  EXPECT_EQ(XEVGETEXPRESSIONCOUNT(ctx), 4);
  HEXPR e = Parse("6", "");
  XEVGETEXPRESSIONNAME(ctx, e, sizeof name, name);
  EXPECT_STREQ(name, "Formula1");
  // A new expression fills the free place 0 and is not added at the end.
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, e), 0);
}

// A clone of a named expression cannot keep the name, so it gets a generated one; a clone of an
// unnamed one stays unnamed.
TEST_F(ParseTest, ClonesAreNewExpressionsOfTheSameText) {
  HEXPR named = Parse("Amount + 1", "Net");
  HEXPR plain = Parse("Name");
  HEXPR a = XEVCLONEEXPRESSION(ctx, named);
  HEXPR b = XEVCLONEEXPRESSION(ctx, plain);
  ASSERT_TRUE(a && b && a != named && b != plain);
  EXPECT_EQ(Text(a), "Amount + 1");
  char name[80];
  XEVGETEXPRESSIONNAME(ctx, a, sizeof name, name);
  EXPECT_STREQ(name, "Formula1");
  EXPECT_EQ(XEVGETEXPRESSIONNAMELENGTH(ctx, b), 0);
  EXPECT_EQ(XEVCLONEEXPRESSION(ctx, nullptr), nullptr);
  // Handles of another context are not this one's.
  HEXPRCTX other = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(other, a), -1);
  EXPECT_FALSE(XEVDESTROYEXP(other, a));
  XEVDESTROYEC(other);
  // The ordinals are 0 and 1 for the sources and 2 for this clone. It is still there, so the
  // attempt through the other context changed nothing.
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, a), 2);
}

TEST_F(ParseTest, SimpleAndSingleInput) {
  EXPRITEM crosstab{};
  crosstab.kind = XEV_NAMEDITEM;
  crosstab.type = XEV_TEXT;
  strcpy(crosstab.name, "Sales");
  // The class comes back as the subclass when the item stands alone as an expression.
  crosstab.itemClass = 2;
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(ctx, &crosstab));
  struct {
    const char* text;
    bool simple, input;
    // The item's class for a single input, 0 for anything else.
    WORD subclass;
  } cases[] = {
      {"42", true, false, 0},       {"-42", true, false, 0},   {"'x'", true, false, 0},
      {"21.12.2026", true, false, 0}, {"Amount", true, true, 1}, {"Sales", true, true, 2},
      {"Amount + 1", false, false, 0}, {"Upper(Name)", false, false, 0},
  };
  // Constants, a negative one included, are simple but no input. A lone item is both, and any
  // operator or function call makes an expression neither.
  for (auto& c : cases) {
    HEXPR e = Parse(c.text);
    EXPECT_EQ(XEVISEXPRESSIONSIMPLE(ctx, e), c.simple) << c.text;
    EXPECT_EQ(XEVISEXPRESSIONSIMPLEINPUT(ctx, e), c.input) << c.text;
    EXPECT_EQ(XEVGETSIMPLEINPUTSUBCLASS(ctx, e), c.subclass) << c.text;
  }
}

// Keywords are refused in any case, and so is a dot, although items such as a query's columns may
// carry one. The last two names differ by one character in length: the first is just short enough,
// the second too long.
TEST(NameRules, ValidNamesAndKeywordRepair) {
  struct {
    const char* name;
    bool valid;
  } names[] = {
      {"Amount", true}, {"_x1", true}, {"K\xFCnde", true}, {"a$b#c", true},
      {"", false},      {"1a", false}, {"a b", false},     {"and", false},
      {"Case", false},  {"T.COL", false},
      {"a234567890123456789012345678901234567890123456789012345678901234", true},
      {"a2345678901234567890123456789012345678901234567890123456789012345", false},
  };
  for (auto& n : names) EXPECT_EQ(XEVVALIDNAME(nullptr, n.name, 0, 0), n.valid) << n.name;

  char out[XEV_MAX_NAME + 1];
  // TRUE means the name had to be repaired: a keyword gets an underscore at its end, a blank
  // becomes one. The output is written in either case, so "Price" comes back unchanged with FALSE.
  EXPECT_TRUE(XEVINPUTNAMEISKEYWORD("End", out));
  EXPECT_STREQ(out, "End_");
  EXPECT_TRUE(XEVINPUTNAMEISKEYWORD("Net price", out));
  EXPECT_STREQ(out, "Net_price");
  EXPECT_FALSE(XEVINPUTNAMEISKEYWORD("Price", out));
  EXPECT_STREQ(out, "Price");
}

}  // namespace
