// Renaming items and formulas inside every expression text, use analysis, and deleting
// items with their dependent expressions.
#include <vector>

#include "platform/exprlib/tests/test_support.h"

namespace {

using xevtest::ContextTest;

// Checks that renaming and deleting keep expressions and items consistent. Renames rewrite the
// stored texts, use analysis tells which expressions depend on a name, and deletions pass the
// dependent expressions to a callback. The fixture adds AmountX, which begins like Amount, and the
// dotted EMP.NAME, so a replacement that matched only part of a name would show. Several callbacks
// change the context while the library is calling them, and the Renames and Doomed logs record
// what they were told.
class RenameTest : public ContextTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the items below are added to the context it provides.
    ContextTest::SetUp();
    xevtest::AddItem(ctx, "AmountX", XEV_NUMBER);
    xevtest::AddItem(ctx, "EMP.NAME", XEV_TEXT);
  }
};

// The rename works on names, not on characters: the literal 'Amount' and the item AmountX stay as
// they are, while amount in small letters is replaced too. The new name contains a blank and is
// therefore written in quotes.
TEST_F(RenameTest, ItemRenamedInEveryTextAndNowhereElse) {
  HEXPR a = Parse("Amount * 2 + amount - AmountX", "");
  HEXPR b = Parse("'Amount' || EMP.NAME || Name", "");
  HEXPR c = Parse("Round(Amount, 1), 2");
  HEXPR d = Parse("Formula1() + Amount");
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "AMOUNT", "Net Price"));
  EXPECT_EQ(Text(a), "\"Net Price\" * 2 + \"Net Price\" - AmountX");
  EXPECT_EQ(Text(b), "'Amount' || EMP.NAME || Name");
  EXPECT_EQ(Text(c), "Round(\"Net Price\", 1), 2");
  EXPECT_EQ(Text(d), "Formula1() + \"Net Price\"");
  EXPECT_TRUE(XEVISITEMUSED(ctx, a, XEV_NAMEDITEM, "net price"));
  EXPECT_FALSE(XEVISITEMUSED(ctx, a, XEV_NAMEDITEM, "Amount"));
  // The list is still a list after its text was rewritten.
  EXPECT_TRUE(XEVISEXPRANGE(ctx, c, XEV_LIST));
  // A quote in a name is doubled, and the text reads back as the same name.
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Net Price", "Net \"Price\""));
  EXPECT_EQ(Text(d), "Formula1() + \"Net \"\"Price\"\"\"");
  EXPECT_TRUE(XEVISITEMUSED(ctx, d, XEV_NAMEDITEM, "Net \"Price\""));
  // Takes the quotes out of the name again, because the rename back to "Amount" below starts from
  // "Net Price".
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Net \"Price\"", "Net Price"));

  // A qualified column gets its new table, as the query does when tables are requalified.
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "EMP.NAME", "SYSADM.EMP.NAME"));
  EXPECT_EQ(Text(b), "'Amount' || SYSADM.EMP.NAME || Name");
  // The renamed items still answer: the callback is the same, only the name changed.
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Net Price", "Amount"));
  EXPECT_EQ(Eval(d), "NULL") << "AmountX has no value in this row";
  // The NULL above comes from AmountX inside Formula1, so a separate expression has to show that
  // Amount still delivers 12.5.
  EXPECT_EQ(Eval(Parse("Amount * 2")), "25");
  EXPECT_EQ(Text(d), "Formula1() + Amount");

  // Refusals leave everything as it was.
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Amount", "Name"));
  // Formula1 is the generated name of the first expression; items cannot take a formula's name
  // either.
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Amount", "Formula1"));
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Missing", "Other"));
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(ctx, XEV_NAMEDITEM, "Amount", ""));
  // The second use was typed as "amount" and now has the spelling of the new name.
  EXPECT_EQ(Text(a), "Amount * 2 + Amount - AmountX");
}

std::vector<std::string>& Renames() {
  static std::vector<std::string> renames;
  return renames;
}
void CALLBACK OnRename(HEXPRCTX, LPCSTR from, LPCSTR to) {
  Renames().push_back(std::string(from) + ">" + to);
}

TEST(FormulaRename, UsersFollowAndTheOwnerIsTold) {
  HEXPRCTX c = XEVCREATEEC(nullptr, nullptr, OnRename, 0);
  EXPRERROR error{};
  HEXPR base = XEVPARSESTRING(c, "2 + 3", "Base", &error, nullptr);
  HEXPR user = XEVPARSESTRING(c, "Base() * Base", nullptr, &error, nullptr);
  ASSERT_NE(user, nullptr);
  // The log is static, so it is emptied to hold only the rename that follows.
  Renames().clear();
  // Found without regard to case, but the owner is told the stored spelling "Base", as the log
  // below shows.
  ASSERT_TRUE(XEVRENAMEEXPRESSIONITEM(c, XEV_NAMEDEXPR, "base", "Start"));
  char text[64];
  XEVGETEXPRESSIONTEXT(c, user, sizeof text, text);
  EXPECT_STREQ(text, "Start() * Start");
  EXPECT_EQ(Renames(), std::vector<std::string>{"Base>Start"});
  // The handle stays the same under the new name, so holders of handles need no update.
  EXPECT_EQ(XEVHEXPFROMNAME(c, "Start"), base);
  DbNumber n;
  ASSERT_EQ(XEVEVALUATEEXPRESSION(c, user, &n, 13), 13);
  int64_t v;
  NumToInt64(&n, &v);
  EXPECT_EQ(v, 25);
  // Formulas have to follow the rules for valid names. Items are freer: "Net Price" with its blank
  // was accepted for one in the test above.
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(c, XEV_NAMEDEXPR, "Start", "not valid"));
  // A formula cannot come to refer to itself.
  EXPECT_EQ(XEVPARSESTRING(c, "Start() + 1", "Start", &error, nullptr), nullptr);
  XEVDESTROYEC(c);
}

using UseTest = RenameTest;

TEST_F(UseTest, DirectUseByKindAndAggregatesThroughFormulas) {
  // The item has no callback. Parsing and use analysis need only the declaration, and nothing here
  // is evaluated.
  EXPRITEM sum{};
  sum.kind = XEV_FUNCTION;
  sum.type = XEV_NUMBER;
  strcpy(sum.name, "SUM");
  sum.argCount = 1;
  // Class 0 lets the aggregate take a whole expression such as Amount * 2, not just an item of a
  // certain class.
  sum.args[0] = {XEV_ARG_AGGREGATE, XEV_NUMBER, 0};
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(ctx, &sum));
  HEXPR total = Parse("SUM(Amount * 2)", "Total");
  HEXPR share = Parse("Amount / Total()", "Share");
  HEXPR plain = Parse("Upper(Name) || Length(Name)");
  // A server function whose result has its argument's type.
  EXPRITEM max{};
  max.kind = XEV_FUNCTION;
  max.type = XEV_ANY;
  strcpy(max.name, "MAX");
  max.argCount = 1;
  max.args[0] = {XEV_ARG_AGGREGATE, XEV_ANY, 0};
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(ctx, &max));
  WORD type = 99;
  EXPRERROR error{};
  // XEV_ANY as the result takes over the argument's type: MAX(Name) can be joined as a text, and
  // MAX(Born) + 1 is a date.
  ASSERT_NE(XEVPARSESTRING(ctx, "MAX(Name) || '!'", nullptr, &error, &type), nullptr);
  EXPECT_EQ(type, XEV_TEXT);
  ASSERT_NE(XEVPARSESTRING(ctx, "MAX(Born) + 1", nullptr, &error, &type), nullptr);
  EXPECT_EQ(type, XEV_DATE);
  EXPECT_TRUE(XEVISITEMUSED(ctx, total, XEV_FUNCTION, "sum"));
  EXPECT_TRUE(XEVISITEMUSED(ctx, total, XEV_NAMEDITEM, "Amount"));
  EXPECT_FALSE(XEVISITEMUSED(ctx, total, XEV_NAMEDITEM, "Name"));
  EXPECT_TRUE(XEVISITEMUSED(ctx, share, XEV_NAMEDEXPR, "Total"));
  EXPECT_FALSE(XEVISITEMUSED(ctx, share, XEV_FUNCTION, "SUM")) << "direct use only";
  // Total is written with parentheses but is a named formula, so it does not count as a function.
  EXPECT_FALSE(XEVISITEMUSED(ctx, share, XEV_FUNCTION, "Total"));
  EXPECT_TRUE(XEVISITEMUSED(ctx, plain, XEV_FUNCTION, "Length"));
  EXPECT_TRUE(XEVISAGGREGATEUSED(ctx, total));
  // Unlike XEVISITEMUSED, this question follows named formulas: Share has no SUM of its own but
  // reaches it through Total().
  EXPECT_TRUE(XEVISAGGREGATEUSED(ctx, share)) << "through the named formula";
  EXPECT_FALSE(XEVISAGGREGATEUSED(ctx, plain));
}

std::vector<HEXPR>& Doomed() {
  static std::vector<HEXPR> doomed;
  return doomed;
}
// Notes the handle before destroying it, since the test later compares the handles and their
// order.
BOOL CALLBACK DestroyUser(HEXPRCTX c, HEXPR e, WORD, WORD) {
  Doomed().push_back(e);
  return XEVDESTROYEXP(c, e);
}

TEST_F(UseTest, DeletingAnItemHandsOverItsUsers) {
  HEXPR a = Parse("Amount + 1");
  HEXPR b = Parse("Name");
  HEXPR c = Parse("Amount * Amount");
  Doomed().clear();
  ASSERT_TRUE(XEVDELETEEXPITEM(ctx, XEV_NAMEDITEM, "Amount", DestroyUser));
  // Users come in the order of their ordinals and once each, even the last one, which names Amount
  // twice.
  EXPECT_EQ(Doomed(), (std::vector<HEXPR>{a, c}));
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, a), -1);
  // The survivor keeps its ordinal; the neighbours' places are not closed up.
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, b), 1);
  EXPECT_FALSE(XEVDELETEEXPITEM(ctx, XEV_NAMEDITEM, "Amount", DestroyUser));
}

TEST_F(UseTest, ItemsDeletedAndAddedAgainAreFoundAgain) {
  HEXPR e = Parse("Amount * 2");
  // Owners reload their items again and again; the item numbers are reused.
  for (int i = 0; i < 70000; ++i) {
    ASSERT_TRUE(XEVDELEXPITEMNOCHECK(ctx, XEV_NAMEDITEM, "Amount"));
    xevtest::AddItem(ctx, "Amount", XEV_NUMBER);
  }
  // The expression was parsed before the loop and finds the newly added item by its name.
  EXPECT_EQ(Eval(e), "25");
  ASSERT_TRUE(XEVDELETEALLECVARS(ctx));
  EXPECT_EQ(Eval(e), "(failed)");
  // Deleting the items leaves the text untouched, which is why the expression works again once
  // Amount is back.
  EXPECT_EQ(Text(e), "Amount * 2");
  EXPRERROR error{};
  EXPECT_EQ(XEVPARSESTRING(ctx, "Amount", nullptr, &error, nullptr), nullptr);
  xevtest::AddItem(ctx, "Amount", XEV_NUMBER);
  EXPECT_EQ(Eval(e), "25");
  ASSERT_TRUE(XEVDELEXPITEMNOCHECK(ctx, XEV_FUNCTION, "Upper"));
  EXPECT_EQ(XEVPARSESTRING(ctx, "Upper(Name)", nullptr, &error, nullptr), nullptr);
}

// Renaming from inside an item enumeration, as the query requalifies its tables.
BOOL CALLBACK Requalify(HEXPRCTX c, LPCSTR name, LPVOID) {
  std::string n = name;
  if (n.rfind("EMP.", 0) == 0) XEVRENAMEEXPRESSIONITEM(c, XEV_NAMEDITEM, name, ("SYSADM." + n).c_str());
  return TRUE;
}
BOOL CALLBACK CountItems(HEXPRCTX, LPCSTR, LPVOID user) {
  ++*static_cast<int*>(user);
  return TRUE;
}
// The counter arrives as an LPARAM here, not as the LPVOID that the item enumeration passes, hence
// the other cast.
BOOL CALLBACK DestroyEvery(HEXPRCTX c, HEXPR e, LPARAM user) {
  ++*reinterpret_cast<int*>(user);
  return XEVDESTROYEXP(c, e);
}

TEST_F(UseTest, EnumerationsSurviveChangesMadeByTheirCallbacks) {
  HEXPR e = Parse("EMP.NAME || Name");
  EXPECT_TRUE(XEVENUMEXPITEMS(ctx, XEV_NAMEDITEM, Requalify, nullptr));
  EXPECT_EQ(Text(e), "SYSADM.EMP.NAME || Name");
  int items = 0;
  XEVENUMEXPITEMS(ctx, XEV_NAMEDITEM, CountItems, &items);
  // Three items from the base fixture and two from this one: the rename replaced EMP.NAME and left
  // no second entry.
  EXPECT_EQ(items, 5);
  Parse("1");
  Parse("2");
  int visited = 0;
  EXPECT_TRUE(XEVENUMEXPRESSIONS(ctx, DestroyEvery, reinterpret_cast<LPARAM>(&visited)));
  // Each of the three expressions is visited, although every visit destroys the one it was called
  // for.
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(XEVGETEXPRESSIONCOUNT(ctx), 0);
}

}  // namespace
