// The designer's expression routines on a report's own expression context: how an
// expression reads in lists, finding it again by that text, parsing with the error's span
// selected, and the lists with their handle arrays.
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {
namespace {

class ExprTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    ASSERT_TRUE(Create());
    WORD report = NewReport();
    ASSERT_NE(report, 0);
    RpxReportInfo info{};
    ASSERT_EQ(SendEngine(RPXM_GETREPORTINFO, report, &info), 1);
    ctx_ = info.exprContext;
    ASSERT_NE(ctx_, 0);
    WORD after = 0;
    for (auto [name, type] : {std::pair{"SALARY", RPXTYPE_NUMBER}, std::pair{"LASTNAME", RPXTYPE_STRING}}) {
      RpxInputCreate c{after, static_cast<WORD>(type), 0, {}};
      std::strncpy(c.name, name, sizeof c.name - 1);
      after = static_cast<WORD>(SendEngine(RPXM_ADDINPUT, 0, &c));
      ASSERT_NE(after, 0);
    }
    bonus_ = Parse("SALARY * 2", "Bonus");
    raise_ = Parse("SALARY + 1", nullptr);
    name_ = Parse("LASTNAME", nullptr);
    generated_ = Parse("SALARY", "");  // as the engine makes for a field of one input
    win::automation::ClearMessageBoxes();
    ShowWindow(parent_, SW_SHOW);  // focus and visibility need a visible window
  }
  WORD Parse(const char* text, const char* name) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(ctx_), text, name, &error, &type));
  }
  std::string Display(WORD e) {
    std::vector<char> buf(ExpressionDisplayLength(ctx_, e) + 3);
    ExpressionDisplayText(ctx_, e, buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }
  std::vector<std::string> Items(HWND list) {
    std::vector<std::string> out;
    int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = {};
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  WORD ctx_ = 0, bonus_ = 0, raise_ = 0, name_ = 0, generated_ = 0;
};

TEST_F(ExprTest, ANamedExpressionReadsAsItsNameAndIsFoundByIt) {
  EXPECT_EQ(Display(bonus_), "Bonus()");
  EXPECT_EQ(Display(raise_), "SALARY + 1");
  EXPECT_EQ(Display(generated_), "SALARY");  // a generated name is never shown
  EXPECT_EQ(FindExpressionByText(ctx_, "Bonus()"), bonus_);
  EXPECT_EQ(FindExpressionByText(ctx_, "SALARY + 1"), raise_);
  EXPECT_EQ(FindExpressionByText(ctx_, "bonus()"), 0);  // the text as it reads, case and all
  EXPECT_EQ(FindExpressionByText(ctx_, "SALARY * 2"), 0);
  EXPECT_EQ(FindExpressionByText(0, "Bonus()"), 0);
  EXPECT_TRUE(IsOfferedExpression(ctx_, bonus_));
  EXPECT_TRUE(IsOfferedExpression(ctx_, raise_));
  EXPECT_FALSE(IsOfferedExpression(ctx_, generated_));
}

TEST_F(ExprTest, TypingAnExistingTextFindsItAndANewTextMakesAnUnnamedExpression) {
  WORD before = XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(ctx_));
  EXPECT_EQ(ParseOrFindExpression(ctx_, "Bonus()", nullptr), bonus_);
  EXPECT_EQ(XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(ctx_)), before);
  WORD made = ParseOrFindExpression(ctx_, "LASTNAME || '!'", nullptr);
  ASSERT_NE(made, 0);
  EXPECT_EQ(Display(made), "LASTNAME || '!'");
  // A typed simple reference stays one the lists offer.
  WORD simple = ParseOrFindExpression(ctx_, "LASTNAME ", nullptr);
  ASSERT_NE(simple, 0);
  EXPECT_TRUE(IsOfferedExpression(ctx_, simple));

  WORD copy = CopyExpression(ctx_, bonus_, nullptr);
  ASSERT_NE(copy, 0);
  EXPECT_NE(copy, bonus_);
  EXPECT_EQ(Display(copy), "SALARY * 2");
  EXPECT_EQ(CopyExpression(ctx_, 0, nullptr), 0);
}

TEST_F(ExprTest, AParseErrorIsShownAndItsSpanSelected) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, design_, nullptr, nullptr, nullptr);
  const char* text = "SALARY * (3 +";
  SetWindowText(edit, text);
  win::automation::AnswerMessageBox("Formel", IDOK);
  EXPECT_EQ(ParseOrFindExpression(ctx_, text, edit), 0);
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPRERROR error{};
  WORD type = 0;
  EXPECT_EQ(XEVPARSESTRING(WordToHandle<HEXPRCTX>(ctx_), text, nullptr, &error, &type), nullptr);
  DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
  EXPECT_EQ(LOWORD(sel), error.start);
  EXPECT_EQ(HIWORD(sel), error.start + error.length);
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ExprTest, ListsOfferTheUsersExpressionsWithTheirHandlesInItemOrder) {
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, design_, nullptr, nullptr, nullptr);
  HGLOBAL handles = nullptr;
  ASSERT_EQ(FillExpressionList(ctx_, list, FALSE, TRUE, TRUE, &handles, TRUE), 1);
  ASSERT_NE(handles, nullptr);
  std::vector<std::string> items = Items(list);
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[0], "** Kein **");
  EXPECT_EQ(std::count(items.begin(), items.end(), "Bonus()"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "SALARY"), 0);
  // One slot per expression of the context and one for "none"; item i is slot i.
  WORD count = XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(ctx_));
  EXPECT_GE(GlobalSize(handles) / sizeof(WORD), count + 1u);
  auto* slots = static_cast<WORD*>(GlobalLock(handles));
  EXPECT_EQ(slots[0], 0);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(Display(slots[i]), items[i]) << i;
  GlobalUnlock(handles);
  GlobalFree(handles);

  // Numbers only: the text expression goes, and the list is emptied before it is filled.
  ASSERT_EQ(FillExpressionList(ctx_, list, TRUE, FALSE, FALSE, nullptr, TRUE), 1);
  items = Items(list);
  EXPECT_EQ(std::count(items.begin(), items.end(), "LASTNAME"), 0);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Bonus()"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "SALARY + 1"), 1);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(FillExpressionList(ctx_, nullptr, FALSE, FALSE, FALSE, nullptr, TRUE), 0);
}

}  // namespace
}  // namespace designer_test
