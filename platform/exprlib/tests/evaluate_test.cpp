// Evaluation: values of operators and standard functions, NULL rules, the callback
// protocols of items and functions, callbacks resolved by exported name, and the
// result forms of XEVEVALUATEEXPRESSION and XEVEVALUATEEXPRESSIONEXT.
#include <vector>

#include "platform/exprlib/tests/test_support.h"
#include "platform/win/exports.h"
#include "platform/win/win_kernel.h"

namespace {

using xevtest::ContextTest;
using xevtest::CurrentRow;
using EvaluateTest = ContextTest;

// Checks what expressions evaluate to and how the evaluator talks to callbacks. The EvaluateTest
// tables pair a text with its expected value and run on the fixture's context and current row. The
// CallbackTest tests create their own contexts, register items whose callbacks are given by name
// or by pointer, then parse, evaluate and look at what the callbacks were asked and what they
// wrote. Calls and g_victim carry data between tests and callbacks, so they must be set before the
// evaluation that uses them.
struct Case {
  const char* text;
  // In the form EvalText prints: texts in quotes, dates with their time, NULL for a null value and
  // (failed) when the evaluation fails.
  const char* value;
};

// Some rows fix a rule that is easy to break. In 'a' || 1 + 2 the plus binds tighter, giving 'a3';
// 1 / 3 * 3 stays below 1 because the quotient has a finite number of digits. Round goes away from
// zero on a half, so -2.5 gives -3. AddMonths falls back to the last day of a shorter month: 31
// January 2024 plus one month is 29 February. Substr counts from 1, so start 0 with length 2
// yields one letter. The literal after \xDF is split because the escape would otherwise swallow
// the following e.
TEST_F(EvaluateTest, OperatorsAndFunctions) {
  // Amount = 12.5, Name = 'Meier', Born = 1970-05-17.
  const Case cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 2 - 3", "5"},
      {"8 / 4 / 2", "1"},
      {"1 OR 0 AND 0", "1"},
      {"'a' || 1 + 2", "'a3'"},
      {"7 / 2", "3.5"},
      {"1 / 3 * 3", "0.9999999999999999999999"},
      {"0.1 + 0.2", "0.3"},
      {"-Amount + 2", "-10.5"},
      {"Amount * 1.19", "14.875"},
      {"1 / 0", "(failed)"},
      {"Name || '-' || Amount", "'Meier-12.5'"},
      {"'It''s'", "'It's'"},
      {"Born + 31", "1970-06-17 00:00:00"},
      {"Born - 17", "1970-04-30 00:00:00"},
      {"DATE '1970-06-17' - Born", "31"},
      {"Round((21.12.2026 14:30 - 21.12.2026) * 1440)", "870"},
      {"Name || ' ' || Born", "'Meier 1970-05-17'"},
      {"Amount > 10 AND Name = 'Meier'", "1"},
      {"Amount < 10 OR Name <> 'Meier'", "0"},
      {"NOT Amount = 12.5", "0"},
      {"'abc' < 'abd'", "1"},
      {"Name LIKE 'M_i%'", "1"},
      {"Name NOT LIKE '%x%'", "1"},
      {"Amount IN (1, 12.5)", "1"},
      {"Amount NOT BETWEEN 10 AND 20", "0"},
      {"CASE WHEN Amount > 20 THEN 'big' WHEN Amount > 10 THEN 'mid' END", "'mid'"},
      {"CASE WHEN Amount > 20 THEN 'big' END", "''"},
      {"Upper('stra\xDF" "e \xE4\xF6')", "'STRA\xDF" "E \xC4\xD6'"},
      {"Lower(Name)", "'meier'"},
      {"Length(Name)", "5"},
      {"Substr(Name, 2, 3)", "'eie'"},
      {"Substr(Name, 0, 2)", "'M'"},
      {"Substr(Name, 4)", "'er'"},
      {"Left(Name, 2) || Right(Name, 2)", "'Meer'"},
      {"Right(Name, 99)", "'Meier'"},
      {"'[' || Trim('  a b  ') || '|' || LTrim(' a') || '|' || RTrim('a ') || ']'", "'[a b|a|a]'"},
      {"Replace('a-b-c', '-', '+')", "'a+b+c'"},
      {"Position('ei', Name)", "2"},
      {"Position('x', Name)", "0"},
      {"Abs(-3.25)", "3.25"},
      {"Round(2.675, 2)", "2.68"},
      {"Round(-2.5)", "-3"},
      {"Round(1234, -2)", "1200"},
      {"Trunc(-2.99)", "-2"},
      {"Floor(-2.5) || ' ' || Ceil(-2.5) || ' ' || Floor(2.5) || ' ' || Ceil(2.5)", "'-3 -2 2 3'"},
      {"Mod(-7, 3)", "-1"},
      {"Sign(-4) + Sign(0) * 10", "-1"},
      {"Year(Born) * 10000 + Month(Born) * 100 + Day(Born)", "19700517"},
      {"Hour(21.12.2026 14:30) * 100 + Minute(21.12.2026 14:30)", "1430"},
      {"Weekday(21.12.2026)", "1"},
      {"Weekday(DATE '2026-12-27')", "7"},
      {"MakeDate(2024, 2, 29)", "2024-02-29 00:00:00"},
      {"MakeDate(2023, 2, 29)", "(failed)"},
      {"AddMonths(DATE '2024-01-31', 1)", "2024-02-29 00:00:00"},
      {"AddMonths(DATE '2024-03-31', -13)", "2023-02-28 00:00:00"},
      {"ToText(Amount) || ToText(Born)", "'12.51970-05-17'"},
      {"ToNumber(' 42.5 ') + 1", "43.5"},
      {"ToNumber('abc')", "NULL"},
      {"ToDate('17.05.1970') - Born", "0"},
      {"IfNull(Amount, 0)", "12.5"},
  };
  // EXPECT lets the remaining rows run after a wrong one, and the streamed text tells which row it
  // was.
  for (const Case& c : cases) EXPECT_EQ(EvalText(c.text), c.value) << c.text;
}

// NULL spreads through arithmetic and comparison, but AND and OR still answer when the other side
// decides: with Amount null, Amount > 1 AND 1 = 0 is 0 and Amount > 1 OR 1 = 1 is 1. Joining
// treats NULL as an empty text, so 'x' || Amount || 'y' is 'xy', and the empty text itself counts
// as NULL.
TEST_F(EvaluateTest, NullRules) {
  // An empty amount and a date of length 0 are how the row expresses NULL.
  CurrentRow().amount = "";
  CurrentRow().born.len = 0;
  const Case cases[] = {
      {"Amount + 1", "NULL"},
      {"Amount > 1", "NULL"},
      {"Amount IS NULL", "1"},
      {"Amount IS NOT NULL", "0"},
      {"Amount > 1 AND 1 = 0", "0"},
      {"Amount > 1 OR 1 = 1", "1"},
      {"Amount > 1 OR 1 = 0", "NULL"},
      {"NOT Amount > 1", "NULL"},
      {"Amount IN (1, 2)", "NULL"},
      {"IfNull(Amount, -1)", "-1"},
      {"Born + 1", "NULL"},
      {"Year(Born)", "NULL"},
      {"'x' || Amount || 'y'", "'xy'"},
      {"Name IS NULL", "0"},
      {"'' IS NULL", "1"},
      {"Name = NULL", "NULL"},
      {"Name LIKE NULL", "NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvalText(c.text), c.value) << c.text;
}

TEST_F(EvaluateTest, NamedFormulasAreEvaluatedThroughTheirNames) {
  Parse("Amount * 2", "Doubled");
  // A named formula can be used with or without parentheses. Both uses give 12.5 * 2 = 25,
  // together 50.
  HEXPR e = Parse("Doubled() + Doubled");
  EXPECT_EQ(Eval(e), "50");
  CurrentRow().amount = "1";
  // 2 + 2: the formula is computed again from the changed row, not kept from the first evaluation.
  EXPECT_EQ(Eval(e), "4");
  // A formula destroyed under its user leaves the user failing, not dangling.
  XEVDESTROYEXP(ctx, XEVHEXPFROMNAME(ctx, "Doubled"));
  EXPECT_EQ(Eval(e), "(failed)");
  Parse("Amount * 3", "Doubled");
  // The user was not parsed again. It finds the new formula under the old name and gives 3 + 3.
  EXPECT_EQ(Eval(e), "6");
}

TEST_F(EvaluateTest, ResultSizesAndGlobalBlocks) {
  HEXPR text = Parse("Name || Name");
  // Size 0 with a null buffer only asks how much room is needed: ten letters of "MeierMeier" and
  // the NUL.
  EXPECT_EQ(XEVEVALUATEEXPRESSION(ctx, text, static_cast<WORD>(0), nullptr), 11);
  char small[4];
  // A text is cut to fit: three letters and the NUL fill the four bytes, and the answer counts
  // both.
  EXPECT_EQ(XEVEVALUATEEXPRESSION(ctx, text, small, 4), 4);
  EXPECT_STREQ(small, "Mei");
  HEXPR number = Parse("Amount");
  DbNumber n;
  EXPECT_EQ(XEVEVALUATEEXPRESSION(ctx, number, static_cast<WORD>(13), &n), 13);
  // A number cannot be cut. With 12 bytes in place of 13 the call answers 0.
  EXPECT_EQ(XEVEVALUATEEXPRESSION(ctx, number, &n, 12), 0);

  // A caller's block, cut to its maximum length.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 61);
  // This maximum leaves out the NUL: 6 yields six letters, while the plain buffer of 4 above
  // yielded three.
  EXPECT_TRUE(XEVEVALUATEEXPRESSIONEXT(ctx, text, block, 6));
  EXPECT_STREQ(static_cast<char*>(GlobalLock(block)), "MeierM");
  GlobalUnlock(block);
  GlobalFree(block);
  // A new block, the length with its NUL and the type in the answer.
  HGLOBAL fresh = nullptr;
  DWORD typeAndLength = 0;
  // The library allocates this block and the caller must free it. The low word of the answer holds
  // the length and the high word the type.
  ASSERT_TRUE(XEVEVALUATEEXPRESSIONEXT(ctx, text, &typeAndLength, &fresh));
  EXPECT_EQ(LOWORD(typeAndLength), 11);
  EXPECT_EQ(HIWORD(typeAndLength), XEV_TEXT);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(fresh)), "MeierMeier");
  GlobalUnlock(fresh);
  GlobalFree(fresh);
}

// ---- the callback protocols ----

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// A text item that records how it is asked: size first, then the text.
BOOL CALLBACK LongText(HEXPRCTX, WORD, WORD size, LPVOID result, LPCSTR name) {
  Calls().push_back(std::string(name) + "/" + std::to_string(size));
  return FUNSTRVARRESULT(result, size, "a text that is longer than sixteen bytes");
}

// Joins its text arguments with its number argument between them, enlarging the result.
BOOL CALLBACK JoinArgs(HEXPRCTX, WORD, WORD size, LPVOID result, LPCSTR name, const XEVARG* args) {
  std::string a = args[0].text ? FUNSTRLOCK(args[0].text) : "(none)";
  if (args[0].text) FUNSTRUNLOCK(args[0].text);
  std::string mid = "-";
  if (args[1].number) {
    char buf[NUM_TEXT_MAX];
    mid = std::string(buf, NumToText(args[1].number, buf, sizeof buf));
  }
  std::string b = args[2].text ? FUNSTRLOCK(args[2].text) : "(none)";
  if (args[2].text) FUNSTRUNLOCK(args[2].text);
  std::string joined = std::string(name) + ":" + a + mid + b + std::string(300, '.');
  auto* r = static_cast<XEVSTRRESULT*>(result);
  if (r->size < joined.size() + 1) {
    // Passes the address of the handle, since growing a block may replace it. The size is updated
    // afterwards so that block and size agree, and a failed allocation fails the whole evaluation.
    if (!FUNSTRREALLOC(&r->block, static_cast<UINT>(joined.size() + 1))) return FALSE;
    r->size = static_cast<WORD>(joined.size() + 1);
  }
  // The block is locked only after it has grown, because a pointer taken earlier could point to
  // the old place.
  strcpy(FUNSTRLOCK(r->block), joined.c_str());
  FUNSTRUNLOCK(r->block);
  return TRUE;
}

// A summary function: gets the item's name, answers the name's length.
BOOL CALLBACK NameLength(HEXPRCTX, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  const char* name = FUNSTRLOCK(args[0].text);
  NumFromInt64(static_cast<int64_t>(strlen(name)), static_cast<DbNumber*>(result));
  FUNSTRUNLOCK(args[0].text);
  return TRUE;
}

BOOL CALLBACK Refuse(HEXPRCTX, WORD, WORD, LPVOID, LPCSTR, const XEVARG*) { return FALSE; }

// Given to XEVCREATEEC, this turns an item's callbackName into a procedure by searching the
// exports of the running program.
FARPROC CALLBACK Link(LPCSTR name) { return win::FindExport(GetModuleHandle(nullptr), name); }

}  // namespace

// Link can find a callback only if it is listed here. Vandal below is missing from the list
// because it is registered by pointer.
ORVEK_EXPORTS(ORVEK_EXPORT(JoinArgs) ORVEK_EXPORT(NameLength) ORVEK_EXPORT(Refuse)
                  ORVEK_EXPORT(LongText))

namespace {

// Returns void because ASSERT_TRUE needs that. A failed ASSERT leaves only this helper, and the
// calling test goes on. The name and the arguments must fit the fixed arrays of the item.
void AddFunction(HEXPRCTX c, const char* name, WORD type, const char* callback,
                 std::vector<EXPRARG> args) {
  EXPRITEM item{};
  item.kind = XEV_FUNCTION;
  item.type = type;
  item.callbackName = callback;
  strcpy(item.name, name);
  item.argCount = static_cast<WORD>(args.size());
  for (size_t i = 0; i < args.size(); ++i) item.args[i] = args[i];
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item));
}

TEST(CallbackTest, ItemsAndFunctionsResolvedByExportedName) {
  HEXPRCTX c = XEVCREATEEC(nullptr, Link, nullptr, 0);
  ASSERT_TRUE(FUNDEFINEFUNCTIONS(c));
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  item.type = XEV_TEXT;
  item.callbackName = "longtext";  // matched without regard to case
  strcpy(item.name, "Remark");
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item));
  AddFunction(c, "Join", XEV_TEXT, "JOINARGS",
              {{XEV_ARG_VALUE, XEV_TEXT, 0}, {XEV_ARG_VALUE, XEV_NUMBER, 0}, {XEV_ARG_VALUE, XEV_TEXT, 0}});
  AddFunction(c, "Summary", XEV_NUMBER, "NameLength", {{XEV_ARG_AGGREGATE, XEV_NUMBER, 1}});
  AddFunction(c, "Broken", XEV_NUMBER, "Refuse", {});

  // The log outlives tests, and the comparison below wants exactly the calls of one evaluation.
  Calls().clear();
  EXPRERROR error{};
  char out[512];
  HEXPR e = XEVPARSESTRING(c, "Upper(Remark)", nullptr, &error, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_GT(XEVEVALUATEEXPRESSION(c, e, out, sizeof out), 0);
  EXPECT_STREQ(out, "A TEXT THAT IS LONGER THAN SIXTEEN BYTES");
  // The item is asked twice: with size 0 for the length, then with 41, the 40 characters and the
  // NUL.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Remark/0", "Remark/41"}));

  // Text arguments arrive as string blocks, numbers as DbNumbers, omitted ones as null;
  // the result block grows as the callback needs.
  e = XEVPARSESTRING(c, "Join('a', 2.5, Remark)", nullptr, &error, nullptr);
  ASSERT_GT(XEVEVALUATEEXPRESSION(c, e, out, sizeof out), 0);
  EXPECT_EQ(std::string(out).substr(0, 50), "Join:a2.5a text that is longer than sixteen bytes.");
  // "Join:" is 5 characters, "a" 1, "2.5" 3 and the remark 40, which makes 49 before the dots.
  EXPECT_EQ(strlen(out), 49u + 300u);
  e = XEVPARSESTRING(c, "Join('x', , )", nullptr, &error, nullptr);
  ASSERT_NE(e, nullptr) << error.message;
  ASSERT_GT(XEVEVALUATEEXPRESSION(c, e, out, sizeof out), 0);
  EXPECT_EQ(std::string(out).substr(0, 14), "Join:x-(none).");

  // An aggregate over an item of class 1 gets the item's name; other items are refused.
  item.type = XEV_NUMBER;
  // Class 1 is what Summary's argument asks for in its declaration above. Remark was registered
  // with class 0 from the zeroed item and is refused below.
  item.itemClass = 1;
  item.callbackName = "";
  strcpy(item.name, "Quantity");
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item));
  e = XEVPARSESTRING(c, "Summary(Quantity) * 10", nullptr, &error, nullptr);
  ASSERT_NE(e, nullptr) << error.message;
  DbNumber n;
  ASSERT_EQ(XEVEVALUATEEXPRESSION(c, e, &n, 13), 13);
  int64_t v;
  ASSERT_TRUE(NumToInt64(&n, &v));
  // "Quantity" has 8 letters, times 10. The item has no callback, so this works only because the
  // aggregate gets the name and not a value.
  EXPECT_EQ(v, 80);
  EXPECT_TRUE(XEVISAGGREGATEUSED(c, e));
  EXPECT_TRUE(XEVISITEMAGGREGATE(c, "summary"));
  EXPECT_FALSE(XEVISITEMAGGREGATE(c, "Join"));
  EXPECT_EQ(XEVPARSESTRING(c, "Summary(Remark)", nullptr, &error, nullptr), nullptr);
  EXPECT_EQ(error.code, XEVERR_ARGITEM);
  // An aggregate argument that names a class takes a single item, not a computed expression.
  EXPECT_EQ(XEVPARSESTRING(c, "Summary(1 + 2)", nullptr, &error, nullptr), nullptr);

  // A function that fails fails the evaluation, and so does an item without a callback
  // (a query's column, which only the server can evaluate).
  e = XEVPARSESTRING(c, "Broken() + 1", nullptr, &error, nullptr);
  EXPECT_EQ(XEVEVALUATEEXPRESSION(c, e, &n, 13), 0);
  e = XEVPARSESTRING(c, "Quantity + 1", nullptr, &error, nullptr);
  EXPECT_EQ(XEVEVALUATEEXPRESSION(c, e, &n, 13), 0);
  XEVDESTROYEC(c);
}

// Standard functions resolved through a link callback reach the library's own export.
TEST(CallbackTest, StandardFunctionsServeTheCallbackProtocol) {
  FARPROC proc = win::FindExport(FUNMODULEHANDLE(), "funstandard");
  ASSERT_NE(proc, nullptr);
  // The form's link looks procedures up in the function module by name.
  EXPECT_EQ(GetProcAddress(FUNMODULEHANDLE(), "FUNSTANDARD"), proc);
  EXPECT_NE(GetProcAddress(FUNMODULEHANDLE(), "xevparsestring"), nullptr);
  // A name that is not exported gives null, not some nearby match.
  EXPECT_EQ(GetProcAddress(FUNMODULEHANDLE(), "Sum"), nullptr);
  // The step through void (*)() is the usual way to cast between unrelated function types without
  // a warning. The call further down relies on XEVFUNCPROC matching the procedure's real
  // signature.
  auto fn = reinterpret_cast<XEVFUNCPROC>(reinterpret_cast<void (*)()>(proc));
  // There is no link callback in this context, so "FunStandard" has to be resolved by the library
  // alone.
  HEXPRCTX c = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  EXPRITEM item{};
  item.kind = XEV_FUNCTION;
  item.type = XEV_TEXT;
  item.callbackName = "FunStandard";  // resolved by name, then served directly
  // The item's name also selects the function: one exported procedure serves many functions and
  // picks by the name it is passed, as the direct call with "Abs" below shows.
  strcpy(item.name, "upper");
  item.argCount = 1;
  item.args[0] = {XEV_ARG_VALUE, XEV_TEXT, 0};
  ASSERT_TRUE(XEVADDEXPRESSIONITEM(c, &item));
  EXPRERROR error{};
  HEXPR e = XEVPARSESTRING(c, "UPPER('abc')", nullptr, &error, nullptr);
  char out[16];
  ASSERT_GT(XEVEVALUATEEXPRESSION(c, e, out, sizeof out), 0);
  EXPECT_STREQ(out, "ABC");
  XEVDESTROYEC(c);

  // The protocol itself: a number function with a DbNumber argument.
  DbNumber arg, result{};
  NumFromText("-4.5", &arg);
  XEVARG args[1];
  args[0].number = &arg;
  ASSERT_TRUE(fn(nullptr, 0, 13, &result, "Abs", args));
  char buf[NUM_TEXT_MAX];
  EXPECT_EQ(std::string(buf, NumToText(&result, buf, sizeof buf)), "4.5");
  // An unknown function name is answered with FALSE, which an evaluation would treat as a failure.
  EXPECT_FALSE(fn(nullptr, 0, 13, &result, "NoSuchFunction", args));
}

// Callbacks may call back into the library but cannot pull the evaluation's ground away.
HEXPR g_victim;
// Tries, in the middle of an evaluation, to destroy the formula being evaluated, delete all items,
// rename one and destroy the context; each attempt must be refused. It then delivers 7 as the
// item's value, so the outer evaluation can still finish.
BOOL CALLBACK Vandal(HEXPRCTX c, WORD, WORD size, LPVOID result, LPCSTR) {
  EXPECT_FALSE(XEVDESTROYEXP(c, g_victim));
  EXPECT_FALSE(XEVDELETEALLECVARS(c));
  EXPECT_FALSE(XEVRENAMEEXPRESSIONITEM(c, 1, "Amount", "Other"));
  EXPECT_FALSE(XEVDESTROYEC(c));
  // Evaluating another expression from inside is fine.
  DbNumber n;
  EXPRERROR error{};
  // Parsing adds an expression to the context while another one there is being evaluated, and this
  // has to be allowed.
  HEXPR other = XEVPARSESTRING(c, "2 + 3", nullptr, &error, nullptr);
  EXPECT_EQ(XEVEVALUATEEXPRESSION(c, other, &n, 13), 13);
  NumFromInt64(7, static_cast<DbNumber*>(result));
  return TRUE;
}

TEST(CallbackTest, ReentrantCallbacksCannotDestroyWhatIsEvaluated) {
  HEXPRCTX c = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  xevtest::AddItem(c, "Amount", XEV_NUMBER, 1, Vandal);
  EXPRERROR error{};
  // The empty name asks for a generated one, Formula1, which the outer expression uses. The victim
  // is therefore under evaluation when the callback runs.
  g_victim = XEVPARSESTRING(c, "Amount * 2", "", &error, nullptr);
  HEXPR outer = XEVPARSESTRING(c, "Formula1() + 1", nullptr, &error, nullptr);
  ASSERT_NE(outer, nullptr) << error.message;
  DbNumber n;
  ASSERT_EQ(XEVEVALUATEEXPRESSION(c, outer, &n, 13), 13);
  int64_t v;
  NumToInt64(&n, &v);
  // 7 * 2 from the victim, plus 1.
  EXPECT_EQ(v, 15);
  // The same calls succeed once nothing is being evaluated, so the refusals came from the running
  // evaluation alone.
  EXPECT_TRUE(XEVDESTROYEXP(c, g_victim));
  EXPECT_TRUE(XEVDESTROYEC(c));
}

}  // namespace
