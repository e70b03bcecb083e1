// The expression builder and the syntax error message, driven by dialog scripts.
#include "platform/exprlib/src/builder_ids.h"
#include "platform/exprlib/tests/test_support.h"
#include "platform/win/automation.h"
#include "platform/win/win_dialog.h"

namespace {

using xevtest::ContextTest;
namespace automation = win::automation;

// Runs the expression builder dialog and the error message box without a user. Each test queues
// its answers first, a script for the "XEVBUILDER" dialog and a button for boxes titled "Formel",
// and then makes the library call that opens them. The script fills controls and sends commands as
// a user would, and the test afterwards checks the returned handle, the stored text and the
// recorded message boxes. SetUp empties the queued answers and the record, so box counts start at
// zero in each test.
class BuilderTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    automation::ClearAnswers();
    automation::ClearMessageBoxes();
  }
  static std::string ListText(HWND dialog, int id, int index) {
    char buffer[128] = {};
    SendDlgItemMessage(dialog, id, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // Gives the zero-based index of the first entry that matches exactly, case included, or -1. A
  // failed count, LB_ERR, is negative, so the loop is skipped and the answer is -1 as well.
  static int ListFind(HWND dialog, int id, const char* text) {
    int n = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (ListText(dialog, id, i) == text) return i;
    return -1;
  }
};

TEST_F(BuilderTest, NewFormulaFromTheListsAndAShownErrorFirst) {
  Parse("Amount * 2", "Twice");
  bool listed = false;
  // Two answers, because the script presses OK twice on a text that is refused.
  automation::AnswerMessageBox("Formel", IDOK, 2);
  automation::AnswerDialog("XEVBUILDER", [&](HWND dialog) {
    SetDlgItemText(dialog, IDC_XEV_TEXT, "1, 2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);  // a list is no formula: refused
    listed = ListFind(dialog, IDC_XEV_ITEMS, "Amount") >= 0 && ListFind(dialog, IDC_XEV_ITEMS, "Twice()") >= 0 &&
             ListFind(dialog, IDC_XEV_FUNCTIONS, "Upper()") >= 0 && ListFind(dialog, IDC_XEV_OPERATORS, "||") >= 0;
    SetDlgItemText(dialog, IDC_XEV_TEXT, "Twice() + Nothing");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);  // refused: the error is shown, the dialog stays
    // EM_GETSEL packs the start into the low word and the exclusive end into the high word.
    // "Twice() + " takes offsets 0 to 9, so the seven letters of Nothing are selected as 10 to 17.
    DWORD sel = static_cast<DWORD>(SendDlgItemMessage(dialog, IDC_XEV_TEXT, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(sel), 10);
    EXPECT_EQ(HIWORD(sel), 17);
    SetDlgItemText(dialog, IDC_XEV_TEXT, "Twice() + ");
    // Puts the caret behind the ten characters just set, so the double-clicked item is inserted at
    // the end.
    SendDlgItemMessage(dialog, IDC_XEV_TEXT, EM_SETSEL, 0, MAKELONG(10, 10));
    SendDlgItemMessage(dialog, IDC_XEV_ITEMS, LB_SETCURSEL, ListFind(dialog, IDC_XEV_ITEMS, "Amount"), 0);
    // LB_SETCURSEL sends no notification by itself, so the double click is sent by hand, with the
    // list's handle in the low word and the notification code in the high word.
    SendMessage(dialog, WM_COMMAND, IDC_XEV_ITEMS,
                MAKELONG(HandleToWord(GetDlgItem(dialog, IDC_XEV_ITEMS)), LBN_DBLCLK));
    SetDlgItemText(dialog, IDC_XEV_NAME, "Net");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  HEXPR e = XEVBUILDEXPRESSION(nullptr, ctx, nullptr, 254);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(listed);
  EXPECT_EQ(Text(e), "Twice() + Amount");
  EXPECT_EQ(XEVHEXPFROMNAME(ctx, "Net"), e);
  // An ASSERT, because the next line indexes the second box.
  ASSERT_EQ(automation::MessageBoxesShown().size(), 2u);
  EXPECT_NE(automation::MessageBoxesShown()[1].text.find("Nothing"), std::string::npos);
}

TEST_F(BuilderTest, EditingKeepsTheHandleAndOrdinalCancelChangesNothing) {
  // Takes ordinal 0, so that the edited expression has ordinal 1 and a move to another place would
  // show.
  Parse("1", nullptr);
  HEXPR e = Parse("Amount + 1", "");
  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    char name[80];
    GetDlgItemText(dialog, IDC_XEV_NAME, name, sizeof name);
    EXPECT_STREQ(name, "") << "a generated name is not offered for editing";
    SetDlgItemText(dialog, IDC_XEV_TEXT, "Amount + 2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(XEVBUILDEXPRESSION(nullptr, ctx, e, 254), e);
  EXPECT_EQ(Text(e), "Amount + 2");
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, e), 1);
  EXPECT_EQ(Eval(e), "14.5");

  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    SetDlgItemText(dialog, IDC_XEV_TEXT, "Amount + 3");
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // Cancel answers null even though an existing handle was passed in; the expression itself stays.
  EXPECT_EQ(XEVBUILDEXPRESSION(nullptr, ctx, e, 254), nullptr);
  EXPECT_EQ(Text(e), "Amount + 2");
}

int g_asked = 0;
BOOL CALLBACK Refuse(HEXPRCTX, HEXPR, HWND) {
  ++g_asked;
  return FALSE;
}

TEST_F(BuilderTest, ShapesAndDeletion) {
  automation::AnswerMessageBox("Formel", IDOK);
  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    char text[80];
    GetDlgItemText(dialog, IDC_XEV_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "1, 2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);  // not a range: stays
    SetDlgItemText(dialog, IDC_XEV_TEXT, "1 AND 2");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  HEXPR range = XEVBUILDEXPRESSIONOFTYPE(nullptr, ctx, nullptr, 254, XEV_RANGE, "1, 2");
  ASSERT_NE(range, nullptr);
  EXPECT_TRUE(XEVISEXPRANGE(ctx, range, XEV_RANGE));
  EXPECT_EQ(automation::MessageBoxesShown().size(), 1u);

  XEVSETDELPERMISSIONCALLBACK(ctx, Refuse);
  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, IDC_XEV_DELETE, 0);  // refused by the owner
    // After the refused deletion the dialog is still open, so the script has to close it.
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(XEVBUILDEXPRESSION(nullptr, ctx, range, 254), nullptr);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, range), 0);
  XEVSETDELPERMISSIONCALLBACK(ctx, nullptr);
  automation::AnswerDialog("XEVBUILDER", [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDC_XEV_DELETE, 0); });
  EXPECT_EQ(XEVBUILDEXPRESSION(nullptr, ctx, range, 254), nullptr);
  // The builder answers null for a cancel and for a deletion alike; only the ordinal, 0 before and
  // -1 now, tells them apart.
  EXPECT_EQ(XEVGETEXPRESSIONORDINAL(ctx, range), -1);
}

TEST_F(BuilderTest, ErrorDisplayNamesTheSpot) {
  automation::AnswerMessageBox("Formel", IDOK);
  EXPRERROR error{};
  XEVPARSESTRING(ctx, "Amount + Nothing", nullptr, &error, nullptr);
  EXPECT_EQ(XEVERRORDISPLAY(nullptr, "Amount + Nothing", &error), IDOK);
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  // error.start is the zero-based 9, shown to the user as character 10, and the mark goes in just
  // before that offset.
  EXPECT_EQ(automation::MessageBoxesShown()[0].text,
            "Unbekannter Name: Nothing (Zeichen 10)\n\nAmount + >>Nothing");
}

}  // namespace
