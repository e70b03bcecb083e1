// The query's dialogs as a user drives them inside the real kernel, on SQLite: the
// conditions dialog's operand checks and operator-driven right side, the sort dialog's
// entries and directions, the column and grouping dialogs' mixing rule and grouping
// check, and the statistics dialog's count and hints. Each case reads what the dialog
// shows and what the query then runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/qry_resource.h"
#include "tests/support/kernel_query.h"

namespace {

namespace au = win::automation;
using qrykernel::KernelQuery;

// Returns at most the first 255 characters of a control's text, as GetDlgItemText cuts the rest to
// fit the buffer. Ampersands that mark an Alt key are kept, so expected labels are written with
// them, as in "We&rte".
std::string Text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

// Reads the entry chosen in a combo box's list. CB_GETCURSEL answers -1 when nothing is chosen,
// and the text then stays empty. CB_GETLBTEXT takes no buffer size, so the entries read here must
// stay shorter than 128 characters.
std::string ComboText(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  LRESULT i = SendMessage(c, CB_GETCURSEL, 0, 0);
  char text[128] = {};
  if (i >= 0) SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// Copies a list box's entries in list order, so comparing the result checks the order as well as
// the contents. Tabs inside an entry are kept: a sort entry reads "DESC\tNAME".
std::vector<std::string> Rows(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  std::vector<std::string> rows;
  for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// The selected entry of a single-selection list, or an empty string when LB_GETCURSEL answers -1.
std::string Selected(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
  char text[256] = {};
  if (i >= 0) SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// Chooses an operator on the picker between the operand lists, as a click on it does.
void ChooseOperator(HWND dialog, const char* op) {
  HWND picker = GetDlgItem(dialog, IDC_COND_OPERATOR);
  SendMessage(picker, 1037, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(op));
  // The notification is sent to the dialog by hand, in the 16-bit layout: the control id fills
  // WPARAM, while LPARAM holds the control's handle in its low word and the notification code in
  // its high word.
  SendMessage(dialog, WM_COMMAND, IDC_COND_OPERATOR, MAKELPARAM(HandleToWord(picker), 111));
  // Lets posted messages run, so that the labels and enabled states that depend on the operator
  // are settled when the caller reads them.
  au::RunUntilIdle();
}

std::string ChosenOperator(HWND dialog) {
  HWND picker = GetDlgItem(dialog, IDC_COND_OPERATOR);
  char text[32] = {};
  // The answer to the inner message is the WPARAM of the outer one, which fills the buffer, so the
  // inner one has to be sent first.
  SendMessage(picker, 1032, static_cast<WPARAM>(SendMessage(picker, 1031, 0, 0)), reinterpret_cast<LPARAM>(text));
  return text;
}

// A formula made in the expression builder that the dialog's formula button opens.
void BuildFormula(HWND dialog, int button, const char* name, const char* text) {
  // The answer is set up before the button is pressed, because the press is what opens the
  // builder. The lambda holds name and text by reference, so the builder must be finished before
  // this function returns.
  au::AnswerDialog("XEVBUILDER", [&](HWND b) {
    au::SetFieldText(b, 101, name);
    au::SetFieldText(b, 102, text);
    au::PressButton(b, IDOK);
  });
  au::PressButton(dialog, button);
  au::RunUntilIdle();
}

// Combines the GoogleTest fixture with the kernel helpers, so each case starts a kernel of its own
// and stops it afterwards. The first argument of Start picks the server: false is SQLite, as the
// suite names of QueryRefused below show.
class QueryDialogs : public ::testing::Test, public KernelQuery {
 protected:
  // Summarising queries allowed, so that group functions and the grouping command are offered.
  void SetUp() override { Start(false, "Abfragetyp=0\n"); }
  void TearDown() override { Stop(); }

  // The message boxes shown since the last call: their texts' first words.
  static std::vector<std::string> Shown() {
    std::vector<std::string> words;
    // Only the word before the first space is kept, so a text starting with "Rechter Operand" is
    // recorded as "Rechter". A text without a space is kept whole, because find then gives npos.
    for (const auto& b : au::MessageBoxesShown()) words.push_back(b.text.substr(0, b.text.find(' ')));
    // Emptying the record here makes the next call report only boxes shown after this one.
    au::ClearMessageBoxes();
    return words;
  }
};

// Runs each column and value through the same steps in one open dialog: pick the left column, type
// the value, apply it, then see whether the data type box came up. The accepted values also show
// what ends up in the SQL.
TEST_F(QueryDialogs, ConditionsCheckTheTypedValueAgainstTheLeftColumn) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* column;
    const char* value;
    bool fits;
  };
  const Case cases[] = {
      {"SALARY", "'12'", false},  // a quoted value is text
      {"SALARY", "abc", false},
      {"SALARY", "2000", true},
      {"NAME", "12", true},  // any value is text for a text column
      {"NAME", "O'Brien; --", true},
  };
  ASSERT_TRUE(Command(w, IDM_QRY_CONDITIONS, "Where", [&](HWND d) {
    // A query without conditions starts with condition 1 on the first column, "=" and a value.
    EXPECT_EQ(Selected(d, IDC_COND_LEFTLIST), "EMPNO");
    EXPECT_EQ(ChosenOperator(d), "=");
    EXPECT_EQ(ComboText(d, IDC_COND_RIGHTKIND), "Werte");
    // The box is answered in advance for the fitting values too. If one were refused by mistake,
    // the dialog would carry on and the failure would show in the comparison with Shown().
    for (const Case& c : cases) {
      au::AnswerMessageBox("Datentypen", IDOK);
      au::PickRow(d, IDC_COND_LEFTLIST, c.column);
      au::SetFieldText(d, IDC_COND_VALUE, c.value);
      au::PressButton(d, IDC_COND_APPLY);
      au::RunUntilIdle();
      EXPECT_EQ(Shown(), c.fits ? std::vector<std::string>{} : std::vector<std::string>{"Datentypen"})
          << c.column << " " << c.value;
      // A fitting value leaves its answer unused; without this it would still be waiting in the
      // next case.
      au::ClearAnswers();
    }
    au::PressButton(d, IDOK);
  }));
  // The last row of the table is the condition that OK stores, so a new last row needs a new
  // expectation here. The quote inside the value is doubled: O'Brien; -- becomes 'O''Brien; --'
  // and stays a single text literal.
  EXPECT_NE(Select(w).find("NAME = 'O''Brien; --'"), std::string::npos) << Select(w);
}

// Walks one dialog through two rules: typed values are refused beside a formula on the left, and
// the operator decides which kinds of right operand can be picked.
TEST_F(QueryDialogs, ConditionsRefuseValuesRightOfAFormulaAndFollowTheOperator) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_CONDITIONS, "Where", [&](HWND d) {
    au::PickRow(d, IDC_COND_LEFTKIND, "Formeln");
    // Puts the right side on columns first, so there is a known earlier choice for the picker to
    // return to when values are refused.
    au::PickRow(d, IDC_COND_RIGHTKIND, "Spalten");
    au::AnswerMessageBox("Rechter Operand", IDOK);
    au::PickRow(d, IDC_COND_RIGHTKIND, "Werte");
    au::RunUntilIdle();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Rechter"});
    EXPECT_EQ(ComboText(d, IDC_COND_RIGHTKIND), "Spalten") << "the picker springs back";

    // The left side has to be a column again before the right side can be switched to values;
    // otherwise the box would come up once more.
    au::PickRow(d, IDC_COND_LEFTKIND, "Spalten");
    au::PickRow(d, IDC_COND_RIGHTKIND, "Werte");
    // BETWEEN needs a range, so the label and the builder button change to ranges, and both the
    // kind picker and the values button are disabled while this operator is chosen.
    ChooseOperator(d, "BETWEEN");
    EXPECT_EQ(Text(d, IDC_COND_RIGHTLABEL), "&Bereiche");
    EXPECT_EQ(Text(d, IDC_COND_BUILDER), "&Bereiche...");
    EXPECT_FALSE(Enabled(d, IDC_COND_RIGHTKIND));
    EXPECT_FALSE(Enabled(d, IDC_COND_VALUES));
    ChooseOperator(d, "IN");
    EXPECT_EQ(Text(d, IDC_COND_RIGHTLABEL), "&Listen");
    ChooseOperator(d, "=");
    EXPECT_EQ(Text(d, IDC_COND_RIGHTLABEL), "We&rte") << "a left column falls back to values";
    EXPECT_TRUE(Enabled(d, IDC_COND_RIGHTKIND));
    // IS NULL has no right operand, so both the edit and the right list are disabled.
    ChooseOperator(d, "IS NULL");
    EXPECT_FALSE(Enabled(d, IDC_COND_VALUE));
    EXPECT_FALSE(Enabled(d, IDC_COND_RIGHTLIST));
    au::PressButton(d, IDOK);
  }));
  // EMPNO was not picked here. It is the first column, and it is the left operand again once the
  // left picker is back on columns.
  EXPECT_NE(Select(w).find("EMPNO IS NULL"), std::string::npos) << Select(w);
}

// Compares the two ways of filling the value list. The limit of 12 does not cut anything here:
// STAFF has five rows, so DEPTNO first gives five entries with repeats, and the button then
// reduces them to 10 and 20.
TEST_F(QueryDialogs, ConditionsListTheValuesOfTheLeftColumnAsThePreferencesSay) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_CONDITIONS, "Where", [&](HWND d) {
    // At the start at most 12 values, duplicates kept; the values button lists them all, once each.
    au::PickRow(d, IDC_COND_LEFTLIST, "DEPTNO");
    std::vector<std::string> values = Rows(d, IDC_COND_RIGHTLIST);
    EXPECT_EQ(values.size(), 5u);
    // The size check above lets the test go on after a failure, so the empty case is tested before
    // front() is called, here and in the next line.
    EXPECT_EQ(Selected(d, IDC_COND_RIGHTLIST), values.empty() ? "" : values.front());
    EXPECT_EQ(Text(d, IDC_COND_VALUE), values.empty() ? "" : values.front()) << "the chosen value goes into the edit";
    // An ASSERT inside the lambda leaves only the lambda, not the test around it.
    ASSERT_TRUE(Enabled(d, IDC_COND_VALUES));
    au::PressButton(d, IDC_COND_VALUES);
    EXPECT_EQ(Rows(d, IDC_COND_RIGHTLIST), (std::vector<std::string>{"10", "20"}));
    // Once all values are listed there is nothing more to fetch, so the button is disabled.
    EXPECT_FALSE(Enabled(d, IDC_COND_VALUES));
    // Picking the row is enough: OK takes the value over without a press on the apply button.
    au::PickRow(d, IDC_COND_RIGHTLIST, "20");
    au::PressButton(d, IDOK);
  }));
  EXPECT_NE(Select(w).find("DEPTNO = 20"), std::string::npos) << Select(w);
}

// Cancelling drops the condition but not the formula. The formula belongs to the query as soon as
// the builder closes, so a second opening of the dialog still lists it.
TEST_F(QueryDialogs, ConditionsCancelledKeepTheFormulaMadeMeanwhile) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_CONDITIONS, "Where", [&](HWND d) {
    BuildFormula(d, IDC_COND_BUILDER, "DOUBLED", "SALARY * 2");
    EXPECT_EQ(ComboText(d, IDC_COND_RIGHTKIND), "Formeln") << "a new formula becomes the right operand";
    au::PressButton(d, IDCANCEL);
  }));
  EXPECT_EQ(Select(w).find("WHERE"), std::string::npos) << Select(w);
  ASSERT_TRUE(Command(w, IDM_QRY_CONDITIONS, "Where", [&](HWND d) {
    au::PickRow(d, IDC_COND_LEFTKIND, "Formeln");
    // Formulas are listed with parentheses after their name, so "DOUBLED" from the builder appears
    // as "DOUBLED()".
    EXPECT_EQ(Rows(d, IDC_COND_LEFTLIST), std::vector<std::string>{"DOUBLED()"});
  }));
}

// List 70 offers the columns, list 71 holds the chosen entries as direction, tab and name, and
// button 100 adds the picked column. An entry is recognised by its name alone, so a column cannot
// appear once ascending and once descending.
TEST_F(QueryDialogs, SortEntriesKeepOneDirectionPerNameAndOkStoresThem) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_SORT, "OrdData", [&](HWND d) {
    au::PickRow(d, 70, "NAME");
    au::PressButton(d, 100);
    au::PressButton(d, IDC_SORT_DESCENDING);
    EXPECT_EQ(Rows(d, 71), std::vector<std::string>{"DESC\tNAME"});
    // Adding it again only selects it; its direction stays.
    au::PickRow(d, 71, "DESC\tNAME");
    EXPECT_EQ(SendDlgItemMessage(d, IDC_SORT_DESCENDING, BM_GETCHECK, 0, 0), 1);
    au::PickRow(d, 70, "NAME");
    au::PressButton(d, 100);
    EXPECT_EQ(Rows(d, 71), std::vector<std::string>{"DESC\tNAME"});
    au::PickRow(d, 70, "EMPNO");
    au::PressButton(d, 100);
    // EMPNO comes in descending although nobody set that: a new entry takes the direction that is
    // checked at that moment, here the one of NAME.
    EXPECT_EQ(Rows(d, 71), (std::vector<std::string>{"DESC\tNAME", "DESC\tEMPNO"}));
    // OK with the focus in the sort list switches the selected entry's direction.
    SetFocus(GetDlgItem(d, 71));
    // The command goes straight to the dialog with the focus still in list 71, since the focus
    // decides what OK does. The selected entry is EMPNO, the last one added, so it alone changes
    // from DESC to ASC.
    SendMessage(d, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_EQ(Rows(d, 71), (std::vector<std::string>{"DESC\tNAME", "ASC\tEMPNO"}));
    EXPECT_FALSE(Enabled(d, IDC_SORT_DOWN)) << "the last entry moves no further down";
    EXPECT_TRUE(Enabled(d, IDC_SORT_UP));
    // The focus has to leave the list before OK. Otherwise the press would switch EMPNO back to
    // DESC and leave the dialog open.
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  EXPECT_NE(Select(w).find("ORDER BY NAME DESC, EMPNO ASC"), std::string::npos) << Select(w);

  // Removing every entry takes the ORDER BY clause away.
  ASSERT_TRUE(Command(w, IDM_QRY_SORT, "OrdData", [&](HWND d) {
    // Both entries are back when the dialog is opened again, so they were stored with the query
    // and not only turned into SQL.
    EXPECT_EQ(Rows(d, 71).size(), 2u);
    au::PressButton(d, IDC_SORT_REMOVEALL);
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(Select(w).find("ORDER BY"), std::string::npos) << Select(w);
}

// Builds the query in three steps that depend on each other: a total alone, then a grouping by
// DEPTNO, then a plain column beside the total. The same column is refused in the first step and
// offered for the grouping in the last.
TEST_F(QueryDialogs, ColumnsRefuseMixingAggregatesAndGroupingTakesTheShownColumns) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_COLUMNS, "SelList", [&](HWND d) {
    BuildFormula(d, 106, "TOTAL", "SUM(SALARY)");
    EXPECT_EQ(ComboText(d, 111), "Formeln") << "a new formula lists the formulas";
    au::PickRow(d, 70, "TOTAL()");
    au::PressButton(d, 100);
    EXPECT_FALSE(Enabled(d, 103)) << "removing all needs two entries";
    EXPECT_FALSE(Enabled(d, 104));
    EXPECT_FALSE(Enabled(d, 105));
    // A plain column beside the total, without grouping, is refused.
    au::AnswerMessageBox("Normalspalten", IDOK);
    // The builder left the offer list on formulas, so it has to be switched back before NAME can
    // be picked.
    au::PickRow(d, 111, "Spalten");
    au::RunUntilIdle();
    au::PickRow(d, 70, "NAME");
    au::PressButton(d, 100);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Normalspalten"});
    // The refused column is not added, and the total stays as the only entry.
    EXPECT_EQ(Rows(d, 71), std::vector<std::string>{"TOTAL()"});
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));

  // Grouped by the department, the name beside the total is offered for the grouping.
  ASSERT_TRUE(Command(w, IDM_QRY_GROUPING, "GROUPDATA", [&](HWND d) {
    au::PickRow(d, 70, "DEPTNO");
    au::PressButton(d, 100);
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  std::vector<std::string> offered;
  int grpchg = 0;
  au::AnswerDialog(
      "GRPCHG",
      [&](HWND g) {
        offered = Rows(g, 70);
        // Declines the first time and accepts the second, so one answer covers both ways out of
        // the grouping question. The count of 2 below keeps the answer in place for both showings.
        au::PressButton(g, ++grpchg == 1 ? IDCANCEL : IDOK);
      },
      2);
  ASSERT_TRUE(Command(w, IDM_QRY_COLUMNS, "SelList", [&](HWND d) {
    au::PickRow(d, 70, "NAME");
    au::PressButton(d, 100);
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
    // Declining the grouping keeps the columns dialog open with NAME still in it, and only the
    // second OK brings the accepted answer.
    EXPECT_FALSE(au::DialogEnded(d)) << "the grouping was not changed";
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(grpchg, 2);
  // TOTAL() is not offered, as a total needs no grouping; only the plain column does. The list is
  // read at both showings, and the second reading is the one compared.
  EXPECT_EQ(offered, std::vector<std::string>{"NAME"});
  std::string select = Select(w);
  EXPECT_NE(select.find("GROUP BY DEPTNO, NAME"), std::string::npos) << select;
}

// Opens the dialog twice: on a plain query, where it gives the counts, and on a query that is
// grouped and without duplicates, where two hints take the place of the row count and can be paged
// through.
TEST_F(QueryDialogs, StatisticsCountTheRowsOrGiveHints) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_STATISTICS, "QUERYESTIMATE", [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_STAT_ROWS), "5");
    EXPECT_EQ(Text(d, IDC_STAT_COLUMNS), "4");
    EXPECT_EQ(Text(d, IDC_STAT_TABLES), "1");
    EXPECT_EQ(Text(d, IDC_STAT_INFO), "");
    EXPECT_FALSE(Enabled(d, IDC_STAT_PREVIOUS));
    EXPECT_FALSE(Enabled(d, IDC_STAT_NEXT));
    EXPECT_FALSE(Enabled(d, IDC_STAT_SORT)) << "no sort list";
  }));

  // This setting is switched by the menu command alone, so the command is sent directly instead of
  // through Command, which waits for a dialog.
  SendMessage(w, WM_COMMAND, IDM_QRY_NODUPLICATES, 0);
  ASSERT_TRUE(Command(w, IDM_QRY_GROUPING, "GROUPDATA", [&](HWND d) {
    au::PickRow(d, 70, "DEPTNO");
    au::PressButton(d, 100);
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  ASSERT_TRUE(Command(w, IDM_QRY_STATISTICS, "QUERYESTIMATE", [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_STAT_ROWS), "") << "no count beside a hint";
    EXPECT_FALSE(Enabled(d, IDC_STAT_ROWSLABEL));
    // rfind with position 0 tests whether the text starts with the given words. The literal is
    // UTF-8 while the dialog holds ANSI text, so it is converted first; otherwise the umlaut would
    // not match.
    EXPECT_EQ(Text(d, IDC_STAT_INFO).rfind(win::AnsiFromUtf8("Für eine zusammengefasste"), 0), 0u) << Text(d, IDC_STAT_INFO);
    EXPECT_FALSE(Enabled(d, IDC_STAT_PREVIOUS));
    ASSERT_TRUE(Enabled(d, IDC_STAT_NEXT));
    au::PressButton(d, IDC_STAT_NEXT);
    EXPECT_EQ(Text(d, IDC_STAT_INFO).rfind(win::AnsiFromUtf8("Für eine Ergebnismenge ohne Duplikate"), 0), 0u) << Text(d, IDC_STAT_INFO);
    EXPECT_TRUE(Enabled(d, IDC_STAT_PREVIOUS));
    EXPECT_FALSE(Enabled(d, IDC_STAT_NEXT));
  }));
}

// Follows the two dialogs opened from the statistics, first for a join and then for a single
// table, because the index on NAME can be reported only for the single table.
TEST_F(QueryDialogs, StatisticsOpenTheSortInformationAndTheServersPlan) {
  ASSERT_TRUE(RunSql("CREATE INDEX STAFF_NAME ON STAFF (NAME);"));
  HWND w = NewQuery({"STAFF", "DEPTS"});
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Command(w, IDM_QRY_SORT, "OrdData", [&](HWND d) {
    au::PickRow(d, 110, "STAFF");
    // Four columns of one table give the count of 4 expected in the sort information.
    for (const char* column : {"NAME", "EMPNO", "SALARY", "DEPTNO"}) {
      au::PickRow(d, 70, column);
      au::PressButton(d, 100);
    }
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  std::string sortHint, plan;
  // Starts at the value that fails the check below, so a sort dialog that never opened cannot pass
  // for one with a disabled index label.
  bool indexShown = true;
  LRESULT planLines = 0;
  ASSERT_TRUE(Command(w, IDM_QRY_STATISTICS, "QUERYESTIMATE", [&](HWND d) {
    EXPECT_EQ(Text(d, IDC_STAT_TABLES), "2");
    ASSERT_TRUE(Enabled(d, IDC_STAT_SORT));
    au::AnswerDialog("SortInfo", [&](HWND s) {
      EXPECT_EQ(Text(s, IDC_SORTINFO_COUNT), "4");
      sortHint = Text(s, IDC_STAT_INFO);
      indexShown = Enabled(s, IDC_SORTINFO_INDEXLABEL);
      au::PressButton(s, IDOK);
    });
    au::PressButton(d, IDC_STAT_SORT);
    au::AnswerDialog("ShowPlan", [&](HWND p) {
      plan = Text(p, IDC_PLAN_TEXT);
      planLines = SendDlgItemMessage(p, IDC_PLAN_TEXT, EM_GETLINECOUNT, 0, 0);
      au::PressButton(p, IDOK);
    });
    au::PressButton(d, IDC_STAT_PLAN);
  }));
  // A joined query cannot tell whether an index serves the sort.
  EXPECT_EQ(sortHint.rfind("Da die Abfrage mehrere Tabellen", 0), 0u) << sortHint;
  EXPECT_FALSE(indexShown);
  // The server's plan, a line for each table.
  EXPECT_NE(plan.find("STAFF"), std::string::npos) << plan;
  EXPECT_NE(plan.find("DEPTS"), std::string::npos) << plan;
  // A lower bound and not an exact count, since the server may add lines of its own to the one for
  // each table.
  EXPECT_GE(planLines, 2) << plan;

  // On one table: the index on the first sort column, and the hint for many sort columns.
  HWND single = NewQuery({"STAFF"});
  ASSERT_NE(single, nullptr);
  ASSERT_TRUE(Command(single, IDM_QRY_SORT, "OrdData", [&](HWND d) {
    au::PickRow(d, 70, "NAME");
    au::PressButton(d, 100);
    SetFocus(GetDlgItem(d, IDOK));
    au::PressButton(d, IDOK);
  }));
  std::string index, hints;
  ASSERT_TRUE(Command(single, IDM_QRY_STATISTICS, "QUERYESTIMATE", [&](HWND d) {
    au::AnswerDialog("SortInfo", [&](HWND s) {
      index = Text(s, IDC_SORTINFO_INDEX);
      hints = Text(s, IDC_STAT_INFO);
      au::PressButton(s, IDOK);
    });
    au::PressButton(d, IDC_STAT_SORT);
  }));
  // This also shows that the dialog was opened and read. Without it the empty hints in the next
  // line would prove nothing, as the string starts out empty.
  EXPECT_EQ(index, "Ja");
  EXPECT_EQ(hints, "") << "one sort column with an index gives no hint";
}

// The same on both servers: where each reports the error decides what is selected.
class QueryRefused : public ::testing::TestWithParam<bool>, public KernelQuery {
 protected:
  void SetUp() override { Start(GetParam()); }
  void TearDown() override { Stop(); }
};

// The window is built while SALARY still exists and the column is renamed afterwards, so the
// query's own statement is well formed but fails on the server. The values are copied out in the
// lambda and checked once the dialog is gone.
TEST_P(QueryRefused, AStatementTheDatabaseRefusesIsShownWithTheWordAtTheErrorSelected) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr);
  // Another program renames a column the query reads.
  ASSERT_TRUE(RunSql("ALTER TABLE STAFF RENAME COLUMN SALARY TO PAY;"));
  std::string statement, message, selected;
  bool shown = false;
  au::AnswerDialog("ErrPos", [&](HWND d) {
    shown = true;
    // Posted messages run first, so that the selection is in place before it is read.
    au::RunUntilIdle();
    statement = Text(d, 10);
    message = Text(d, 90);
    // EM_GETSEL packs the start into the low word and the end, one past the last character, into
    // the high word. A selection from 14 to 20 is thus six characters long, the length of SALARY.
    DWORD sel = static_cast<DWORD>(SendDlgItemMessage(d, 10, EM_GETSEL, 0, 0));
    selected = statement.substr(LOWORD(sel), HIWORD(sel) - LOWORD(sel));
    au::PressButton(d, IDOK);
  });
  // A server that refuses the statement before it is described leaves no table, and the
  // window asks whether to keep it.
  au::AnswerMessageBox("SQL-Syntax", IDOK);
  SendMessage(w, WM_COMMAND, IDM_QRY_EXECUTE, 0);
  au::RunUntilIdle();
  ASSERT_TRUE(shown) << au::DumpTree();
  // Otherwise the table shows the columns and asks the refused statement for no rows.
  for (const auto& b : au::MessageBoxesShown())
    if (b.text.find("SQL-Syntax") == std::string::npos) ADD_FAILURE() << b.caption << ": " << b.text;
  EXPECT_TRUE(IsWindow(w));
  EXPECT_NE(statement.find(Name("SALARY")), std::string::npos) << statement;
  EXPECT_NE(message, "");
  EXPECT_EQ(selected, Name("SALARY")) << statement;
}

// Runs the case once for each server and ends the test's name with the server's, so a failure
// shows at once which one it concerns.
INSTANTIATE_TEST_SUITE_P(Engines, QueryRefused, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
