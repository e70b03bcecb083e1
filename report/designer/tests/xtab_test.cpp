// The crosstab dialogs driven as a user drives them, against an engine window: what
// each shows for a crosstab, what it refuses, and what the engine holds afterwards.
// The wizard's crosstab is run on DEMO and its cells compared with SQLite's GROUP BY.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/exprlib/src/builder_ids.h"
#include "platform/win/win_cp1252.h"
#include "report/designer/dialogs/rdx_dialogs.h"
#include "report/designer/rdx_xtab_resource.h"
#include "report/designer/rptdsgn.h"
#include "report/run/tests/run_fixture.h"

namespace au = win::automation;

namespace {

// Reads a list box from top to bottom. LB_GETTEXT is not told the buffer's size, so rows must be
// shorter than 256 bytes.
std::vector<std::string> Rows(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  std::vector<std::string> rows;
  for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}
// Answers LB_ERR, which is -1, when no row is selected.
int Selected(HWND dialog, int id) { return static_cast<int>(SendMessage(GetDlgItem(dialog, id), LB_GETCURSEL, 0, 0)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) != 0; }
// Whether the focus is on a control (or inside it, as in a combo box's edit).
bool FocusOn(HWND dialog, int id) {
  // With no focus at all the answer is false, even if the control does not exist and item is null
  // as well.
  HWND item = GetDlgItem(dialog, id);
  HWND focus = GetFocus();
  return focus && (focus == item || IsChild(item, focus));
}
// The assertion leaves only this helper. A row that is not found is reported as a failure, but the
// calling script goes on with the old choice.
void Pick(HWND d, int list, const std::string& row) { ASSERT_TRUE(au::PickRow(d, list, row)) << row; }
// Adds a formula of list 308 to the chosen list.
void AddFormula(HWND d, const std::string& formula) {
  // The Add button works on the row chosen in the formula list, so the choice has to come first.
  Pick(d, IDC_XTAB_FORMULAS, formula);
  au::PressButton(d, IDC_XTAB_ADD);
}

// The texts of the boxes shown since SetUp cleared them, oldest first. They are held in code page
// 1252 and turned into UTF-8 to match the umlauts in the literals here.
std::vector<std::string> MessagesShown() {
  std::vector<std::string> texts;
  for (const auto& box : au::MessageBoxesShown()) texts.push_back(win::cp1252::ToUtf8(box.text));
  return texts;
}

// A stand-in for the design window: it answers the engine and opens the definition
// dialog or the wizard as the design window does.
struct FakeDesign {
  // Engine and report are static because the window procedure is a plain function without access
  // to the test object. SetUp sets both before it creates the window, so no test sees the values
  // of the one before.
  static HWND& Engine() {
    static HWND engine = nullptr;
    return engine;
  }
  static WORD& Report() {
    static WORD report = 0;
    return report;
  }
  // Passes the dialogs' answers straight back to the sender, so a test reads the crosstab's id or
  // the list's result from SendMessage.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case RDXM_GETENGINE:
        // The engine goes in the low word and the report in the high word of a single answer.
        return MAKELONG(HandleToWord(Engine()), Report());
      case RDXM_XTABDIALOGS:
        return RdxXtabDialogs(hwnd, wParam, lParam);
      case RDXM_XTABDIALOG:
        return RdxXtabListDialog(hwnd, reinterpret_cast<HWND>(wParam));
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
};

// Gives each test a report with four inputs and five named formulas, a fake design window and
// empty logs. A test queues scripts as answers, then opens a dialog, and the queued script works
// its controls while the dialog runs. Recorded() tells afterwards whether the engine noted a
// change.
class XtabTest : public RunTest {
 protected:
  // The order of the inputs matters to tests that run the report: the columns of their rows must
  // follow it. The formulas cover a number, a text and a date, which the dialogs treat
  // differently.
  void SetUp() override {
    RunTest::SetUp();
    report_ = NewReport();
    AddInput("DEPTNO", RPXTYPE_NUMBER);
    AddInput("HIRED", RPXTYPE_DATE);
    AddInput("SALARY", RPXTYPE_NUMBER);
    AddInput("LASTNAME", RPXTYPE_STRING);
    Named("Abteilung", "IfNull(DEPTNO, 0)");
    Named("Jahr", "Year(HIRED)");
    Named("Gehalt", "SALARY + 0");
    Named("Name", "LASTNAME");
    Named("Eingestellt", "HIRED");
    // A window class lasts as long as the process, while SetUp runs for each test; registering the
    // name a second time would fail.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = FakeDesign::Proc;
      wc.lpszClassName = "XtabTestDesign";
      RegisterClass(&wc);
      registered = true;
    }
    // Cleared only after the report has been built, so that building it does not count as a change
    // made by a dialog.
    Recorded().clear();
    FakeDesign::Engine() = engine_;
    FakeDesign::Report() = report_;
    design_ = CreateWindow("XtabTestDesign", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(design_, nullptr);
    // These logs are shared by the whole process and would still list the dialogs and boxes of the
    // previous test.
    au::ClearDialogs();
    au::ClearMessageBoxes();
  }
  // Unused answers are dropped so that they cannot answer a dialog of the next test. The design
  // window goes before the base class takes down the engine it refers to.
  void TearDown() override {
    au::ClearAnswers();
    if (design_) DestroyWindow(design_);
    RunTest::TearDown();
  }

  // A user-named formula of the report: listed as "name()".
  WORD Named(const char* name, const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, name, &error, &type));
  }
  // The handle as a word, the form in which the engine's row, column and cell messages carry
  // formulas.
  WORD Expr(const char* name) { return HandleToWord(XEVHEXPFROMNAME(Context(), name)); }

  // Queues the script, then runs the dialog, which works through the script before this returns.
  // The answer is the crosstab's id; xtab 0 defines a new one.
  LRESULT Define(WORD xtab, au::DialogScript script) {
    au::AnswerDialog(RDX_XTAB_DEFINITION_TEMPLATE, std::move(script));
    return RdxRunXtabDefinition(design_, engine_, report_, xtab, design_, "");
  }
  // Goes from the newest dialog back, so the last of several runs counts. The answer -99 for a
  // dialog that was not shown differs from the 0 and 1 the tests expect.
  int LastResult(const char* name) {
    for (auto it = au::DialogsShown().rbegin(); it != au::DialogsShown().rend(); ++it)
      if (it->name == name) return it->result;
    return -99;
  }

  // A complete crosstab made through the engine: rows Abteilung, columns Jahr, cell Gehalt.
  WORD MakeCrosstab(const char* name) {
    WORD x = static_cast<WORD>(Send(RPXM_CREATEXTAB, 0, name));
    // The engine takes category lists as eight words with 0 after the last formula, so the unset
    // places must be zero.
    WORD rows[8] = {Expr("Abteilung")};
    WORD cols[8] = {Expr("Jahr")};
    Send(RPXM_SETXTABROWEXPRS, x, rows);
    Send(RPXM_SETXTABCOLEXPRS, x, cols);
    Send(RPXM_SETXTABCELLEXPR, x, Expr("Gehalt"));
    // The low word is the entry's index and the high word its flags: the first column gets 5,
    // which a later test reads back to show that it was left alone.
    Send(RPXM_SETXTABROWHEAD, x, MAKELONG(0, 1));
    Send(RPXM_SETXTABCOLHEAD, x, MAKELONG(0, 5));
    Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(kXtabSumKind, 1));
    Send(RPXM_SETXTABSTATORDER, x, MAKELONG(kXtabSumKind, 0));
    // Making the crosstab must not show up in a test's check that its dialog changed nothing.
    Recorded().clear();
    return x;
  }

  WORD report_ = 0;
  HWND design_ = nullptr;
};

// ---- The definition dialog ----

TEST_F(XtabTest, NewCrosstabIsCheckedInOrderAndCreatedOnlyOnOk) {
  // The fragment "spezifiziert" also occurs in the message about the cell. Newer answers are tried
  // first, so "Zellformel" takes that one and the two uses here remain for columns and rows.
  au::AnswerMessageBox("spezifiziert", IDOK, 2);
  au::AnswerMessageBox("Zellformel", IDOK);
  LRESULT id = Define(0, [&](HWND d) {
    // Opens on the columns view; a new crosstab shows only "Sum", headed "Sum".
    EXPECT_TRUE(Checked(d, IDC_XTAB_VIEWCOLUMNS));
    EXPECT_EQ(au::FieldText(d, IDC_XTAB_CAPTION2), "Spaltenkategorien");
    // Queued before the button is pressed, since the press returns only after the statistics
    // dialog has been answered.
    au::AnswerDialog(RDX_XTAB_STATISTICS_TEMPLATE, [](HWND s) {
      EXPECT_EQ(Rows(s, IDC_XSTAT_CHOSEN), std::vector<std::string>{"Sum"});
      EXPECT_EQ(au::FieldText(s, IDC_XSTAT_HEADING), "Sum");
      au::PressButton(s, IDCANCEL);
    });
    au::PressButton(d, IDC_XTAB_STATISTICS);
    au::SetFieldText(d, IDC_XTAB_NAME, "Umsatz");

    // Missing formulas are named columns, rows, cell in that order, each in its view.
    au::SetCheck(d, IDC_XTAB_VIEWROWS, 1);
    // OK is pressed from the rows view, so finding the columns view checked afterwards proves that
    // the dialog changed it.
    au::PressButton(d, IDOK);
    EXPECT_TRUE(Checked(d, IDC_XTAB_VIEWCOLUMNS));
    EXPECT_TRUE(FocusOn(d, IDC_XTAB_FORMULAS));
    AddFormula(d, "Jahr()");
    au::PressButton(d, IDOK);
    EXPECT_TRUE(Checked(d, IDC_XTAB_VIEWROWS));
    EXPECT_EQ(au::FieldText(d, IDC_XTAB_CAPTION2), "Zeilenkategorien");
    AddFormula(d, "Abteilung()");
    au::PressButton(d, IDOK);
    EXPECT_TRUE(Checked(d, IDC_XTAB_VIEWCELL));
    EXPECT_FALSE(au::DialogEnded(d));
    // With columns and rows already chosen the engine still knows no such crosstab; it is made
    // only by an OK that is accepted.
    EXPECT_EQ(Send(RPXM_FINDXTAB, 0, "Umsatz"), 0);
    AddFormula(d, "Gehalt()");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(MessagesShown(),
            (std::vector<std::string>{"Spaltenformel(n) müssen spezifiziert werden.",
                                      "Zeilenformel(n) müssen spezifiziert werden.",
                                      "Zellformel muß spezifiziert werden."}));
  ASSERT_NE(id, 0);
  EXPECT_EQ(id, Send(RPXM_FINDXTAB, 0, "Umsatz"));
  // The dialog's own result is 1 for a change made, apart from the crosstab's id that Define
  // returns.
  EXPECT_EQ(LastResult(RDX_XTAB_DEFINITION_TEMPLATE), 1);
  WORD rows[8] = {}, cols[8] = {};
  Send(RPXM_GETXTABROWEXPRS, id, rows);
  Send(RPXM_GETXTABCOLEXPRS, id, cols);
  EXPECT_EQ(rows[0], Expr("Abteilung"));
  // The first 0 ends the list, so there is just one row category.
  EXPECT_EQ(rows[1], 0);
  EXPECT_EQ(cols[0], Expr("Jahr"));
  EXPECT_EQ(Send(RPXM_GETXTABCELLEXPR, id), Expr("Gehalt"));
  EXPECT_EQ(Send(RPXM_GETXTABROWHEAD, id, 0), kXtabNewEntryFlags);
  EXPECT_EQ(Send(RPXM_GETXTABSTATSELECT, id, kXtabSumKind), 1);
  EXPECT_EQ(Send(RPXM_GETXTABSTATORDER, id, 0), kXtabSumKind);
  // The first member names the statistic that is asked for; the engine fills in the text.
  RpxXtabStatText heading{kXtabSumKind, {}};
  Send(RPXM_GETXTABSTATHEADING, id, &heading);
  EXPECT_STREQ(heading.text, "Sum");
}

TEST_F(XtabTest, ListsLimitTheirEntriesAndMoveThem) {
  // Eight more formulas, "DEPTNO + 0" to "DEPTNO + 7", as many as a category list can hold.
  for (int i = 0; i < 8; ++i) Named(("R" + std::to_string(i)).c_str(), ("DEPTNO + " + std::to_string(i)).c_str());
  Define(0, [&](HWND d) {
    au::SetCheck(d, IDC_XTAB_VIEWROWS, 1);
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(Enabled(d, IDC_XTAB_ADD)) << i;
      AddFormula(d, "R" + std::to_string(i) + "()");
    }
    EXPECT_FALSE(Enabled(d, IDC_XTAB_ADD));
    // A newly added formula becomes the chosen one. The eighth is at index 7, the last place, so
    // it cannot go further down.
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 7);
    EXPECT_FALSE(Enabled(d, IDC_XTAB_DOWN));
    au::PressButton(d, IDC_XTAB_UP);
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 6);
    // Only the start is compared because a chosen row has more text after the name, set off by a
    // tab.
    EXPECT_EQ(Rows(d, IDC_XTAB_CHOSEN)[6].substr(0, 4), "R7()");
    // After the move R7 is at 6 and R6 at 7. Removing index 6 takes R7 out, R6 moves up to 6, and
    // the selection stays at that index; with seven entries left, Add works again.
    au::PressButton(d, IDC_XTAB_REMOVE);  // the entry now at its place is chosen
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 6);
    EXPECT_TRUE(Enabled(d, IDC_XTAB_ADD));

    // The cell view offers numbers only and takes one formula.
    au::SetCheck(d, IDC_XTAB_VIEWCELL, 1);
    auto offered = Rows(d, IDC_XTAB_FORMULAS);
    // LASTNAME is a text, so the formula made of it must not be offered for the cell, while it is
    // offered as a category.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Name()"), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Gehalt()"), 1);
    AddFormula(d, "Gehalt()");
    EXPECT_FALSE(Enabled(d, IDC_XTAB_ADD));
    EXPECT_FALSE(Enabled(d, IDC_XTAB_SHOW));
    // Back in the rows view the remembered entry is chosen again.
    au::SetCheck(d, IDC_XTAB_VIEWROWS, 1);
    EXPECT_EQ(Rows(d, IDC_XTAB_CHOSEN).size(), 7u);
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 6);
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_FINDXTAB, 0, ""), 0);
  // Nothing at all was recorded, although entries had been added, moved and removed before Cancel.
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(XtabTest, CategorySettingsAreCheckedByTheFormulasType) {
  // One refusal is expected for the number's picture and two for the date's: one on changing the
  // sort order, one on changing the view.
  au::AnswerMessageBox("Zahlenformat", IDOK);
  au::AnswerMessageBox("Datum-Format", IDOK, 2);
  WORD x = MakeCrosstab("Umsatz");
  Define(x, [&](HWND d) {
    au::SetCheck(d, IDC_XTAB_VIEWROWS, 1);
    // MakeCrosstab gave this row the flags 1, which the dialog shows as heading on and repeat
    // suppression off.
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 0);
    EXPECT_TRUE(Checked(d, IDC_XTAB_SHOW));
    EXPECT_FALSE(Checked(d, IDC_XTAB_SUPPRESS));
    // Unchecking the heading also clears the repeat suppression.
    au::SetCheck(d, IDC_XTAB_SUPPRESS, 1);
    au::SetCheck(d, IDC_XTAB_SHOW, 0);
    EXPECT_FALSE(Checked(d, IDC_XTAB_SUPPRESS));
    au::SetCheck(d, IDC_XTAB_DESCENDING, 1);
    // A number category refuses a picture the tool library rejects.
    au::SetFieldText(d, IDC_XTAB_FORMAT, "E+E");
    // Pressing a sort button makes the dialog check the picture typed so far. The refusal puts the
    // focus back on the format field.
    au::PressButton(d, IDC_XTAB_ASCENDING);
    EXPECT_TRUE(FocusOn(d, IDC_XTAB_FORMAT));
    au::SetFieldText(d, IDC_XTAB_FORMAT, "#,##0");
    // Chosen again after the refused picture has been replaced, because the row is expected to end
    // up as descending.
    au::SetCheck(d, IDC_XTAB_DESCENDING, 1);

    // A text category takes no format; a date one refuses a picture without date parts.
    AddFormula(d, "Name()");
    EXPECT_FALSE(Enabled(d, IDC_XTAB_FORMAT));
    AddFormula(d, "Eingestellt()");
    EXPECT_TRUE(Enabled(d, IDC_XTAB_FORMAT));
    au::SetFieldText(d, IDC_XTAB_FORMAT, "Tag");
    au::SetCheck(d, IDC_XTAB_NOSORT, 1);
    EXPECT_TRUE(FocusOn(d, IDC_XTAB_FORMAT));
    // Leaving the view takes the entry's settings along, or stays when they are refused.
    au::SetFieldText(d, IDC_XTAB_FORMAT, "Tag");
    // The other view is asked for while the date's picture is still invalid. The view buttons must
    // fall back to rows, or they would not match the list on display.
    au::PressButton(d, IDC_XTAB_VIEWCELL);
    EXPECT_TRUE(Checked(d, IDC_XTAB_VIEWROWS));
    EXPECT_FALSE(Checked(d, IDC_XTAB_VIEWCELL));
    au::SetFieldText(d, IDC_XTAB_FORMAT, "yyyy");
    // OK also takes over the format still in the field; "yyyy" was never confirmed by a change of
    // choice or view.
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(MessagesShown(), (std::vector<std::string>{"Ungültiges Zahlenformat", "Ungültiges Datum-Format",
                                                       "Ungültiges Datum-Format"}));
  EXPECT_EQ(LastResult(RDX_XTAB_DEFINITION_TEMPLATE), 1);
  WORD rows[8] = {};
  Send(RPXM_GETXTABROWEXPRS, x, rows);
  // The formulas stand in the order in which they were added, after the one the crosstab already
  // had, and 0 ends the list.
  EXPECT_EQ(std::vector<WORD>(rows, rows + 4),
            (std::vector<WORD>{Expr("Abteilung"), Expr("Name"), Expr("Eingestellt"), 0}));
  struct Want {
    WORD flags;
    const char* format;
  };
  // Row 0 lost its heading flag and kept only the descending order. The two added rows start from
  // the flags of a new entry; the date row also got the one for no sorting.
  const Want want[] = {{kXtabDescending, "#,##0"}, {kXtabNewEntryFlags, ""}, {kXtabNewEntryFlags | kXtabNoSort, "yyyy"}};
  for (WORD i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Send(RPXM_GETXTABROWHEAD, x, i), want[i].flags);
    // The index goes in with the structure and the row's format comes back in its text.
    RpxXtabStatText t{i, {}};
    Send(RPXM_GETXTABROWTEXT, x, &t);
    EXPECT_STREQ(t.text, want[i].format);
  }
}

TEST_F(XtabTest, AnEntryKeepsWhatWasTypedWhenTheChoiceMoves) {
  au::AnswerMessageBox("Zahlenformat", IDOK);
  WORD x = MakeCrosstab("Umsatz");
  Define(x, [&](HWND d) {
    au::SetCheck(d, IDC_XTAB_VIEWROWS, 1);
    AddFormula(d, "Jahr()");
    au::SetFieldText(d, IDC_XTAB_FORMAT, "0000");
    // The rows are read afresh for each pick, since PickRow needs the whole text and a chosen row
    // shows more than the formula's name.
    Pick(d, IDC_XTAB_CHOSEN, Rows(d, IDC_XTAB_CHOSEN)[0]);
    Pick(d, IDC_XTAB_CHOSEN, Rows(d, IDC_XTAB_CHOSEN)[1]);
    // The field was last filled for entry 1. Moving to entry 0 stored "0000" and moving back
    // brought it up again.
    EXPECT_EQ(au::FieldText(d, IDC_XTAB_FORMAT), "0000");
    au::SetFieldText(d, IDC_XTAB_FORMAT, "E+E");
    Pick(d, IDC_XTAB_CHOSEN, Rows(d, IDC_XTAB_CHOSEN)[0]);
    // Entry 0 was picked, but the refused picture puts the choice back on entry 1, so the text
    // stays with the formula it was typed for.
    EXPECT_EQ(Selected(d, IDC_XTAB_CHOSEN), 1);
    au::SetFieldText(d, IDC_XTAB_FORMAT, "0000");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(MessagesShown(), std::vector<std::string>{"Ungültiges Zahlenformat"});
  RpxXtabStatText t{1, {}};
  Send(RPXM_GETXTABROWTEXT, x, &t);
  EXPECT_STREQ(t.text, "0000");
}

TEST_F(XtabTest, ExistingCrosstabOpensAsItIsAndChangesOnlyWhatDiffers) {
  WORD x = MakeCrosstab("Umsatz");
  // A second crosstab, whose name is tried for the first one further down.
  Send(RPXM_CREATEXTAB, 0, "Andere");
  // Count selected beside Sum while the order table is no whole order: shown by kind.
  Send(RPXM_SETXTABSTATSELECT, x, MAKELONG(4, 1));
  Recorded().clear();
  // Kept for the two refused names in the last dialog of this test; the dialogs before it show no
  // message.
  au::AnswerMessageBox("Kreuzanalysenname", IDOK, 2);
  // OK without changes answers 0 and changes nothing.
  EXPECT_EQ(Define(x, [&](HWND d) {
              EXPECT_EQ(au::FieldText(d, IDC_XTAB_NAME), "Umsatz");
              EXPECT_EQ(Rows(d, IDC_XTAB_CHOSEN).size(), 1u);
              EXPECT_EQ(Rows(d, IDC_XTAB_CHOSEN)[0].substr(0, 7), "Jahr()\t");
              au::AnswerDialog(RDX_XTAB_STATISTICS_TEMPLATE, [](HWND st) {
                // The statistics dialog is closed with OK as well, which must not count as a
                // change when nothing was edited.
                EXPECT_EQ(Rows(st, IDC_XSTAT_CHOSEN), (std::vector<std::string>{"Count", "Sum"}));
                au::PressButton(st, IDOK);
              });
              au::PressButton(d, IDC_XTAB_STATISTICS);
              au::PressButton(d, IDOK);
            }),
            x);
  // The dialog answers 0 for no change, while Define still returns the id of the crosstab that was
  // opened.
  EXPECT_EQ(LastResult(RDX_XTAB_DEFINITION_TEMPLATE), 0);
  EXPECT_TRUE(Recorded().empty());

  // A new cell formula alone marks the report changed, so that closing asks to save it.
  Send(RPXM_SETMODIFIED, 0);
  // The flag was cleared just before, as making the crosstab may have set it, so a 1 afterwards
  // can come only from this dialog.
  Define(x, [&](HWND d) {
    au::SetCheck(d, IDC_XTAB_VIEWCELL, 1);
    // The cell takes a single formula and Add is off while there is one, so the old formula has to
    // go first.
    au::PressButton(d, IDC_XTAB_REMOVE);
    AddFormula(d, "Abteilung()");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_GETXTABCELLEXPR, x), Expr("Abteilung"));
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);

  // An invalid or used name keeps the dialog open; Reset brings back the loaded values.
  Define(x, [&](HWND d) {
    // This name begins with a digit and holds a space. The name after it is well formed but
    // belongs to the second crosstab.
    au::SetFieldText(d, IDC_XTAB_NAME, "2 Namen");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_TRUE(FocusOn(d, IDC_XTAB_NAME));
    au::SetFieldText(d, IDC_XTAB_NAME, "Andere");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetCheck(d, IDC_XTAB_COLSUMS, 1);
    au::PressButton(d, IDC_XTAB_REMOVE);
    // Button 4 is Reset. The name, the column sums and the removed column were all changed before
    // it, and each is checked to be back.
    au::PressButton(d, 4);
    EXPECT_EQ(au::FieldText(d, IDC_XTAB_NAME), "Umsatz");
    EXPECT_FALSE(Checked(d, IDC_XTAB_COLSUMS));
    EXPECT_EQ(Rows(d, IDC_XTAB_CHOSEN).size(), 1u);
    // Summaries and a new name reach the engine.
    au::SetFieldText(d, IDC_XTAB_NAME, "Gehaelter");
    au::SetCheck(d, IDC_XTAB_MATRIX, 1);
    au::SetFieldText(d, IDC_XTAB_ROWTITLE, "Summe");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(MessagesShown(), (std::vector<std::string>{"Ungültiger Kreuzanalysenname.", "Ungültiger Kreuzanalysenname."}));
  // The new name leads to the same id: the crosstab was renamed in place and not made anew, so
  // references by id still hold.
  EXPECT_EQ(Send(RPXM_FINDXTAB, 0, "Gehaelter"), x);
  EXPECT_EQ(Send(RPXM_GETXTABSUMMARY, x), kXtabMatrixTotal);
  char title[65] = {};
  Send(RPXM_GETXTABROWTOTALHEAD, x, title);
  EXPECT_STREQ(title, "Summe");
  EXPECT_EQ(Send(RPXM_GETXTABCOLHEAD, x, 0), 5);  // untouched
}

TEST_F(XtabTest, EditorEditsNamedFormulasAndCopiesSharedUnnamedOnes) {
  // Puts a formula without a name into the report that a field depends on; its handle is read from
  // the field to check it at the end.
  WORD field = AddField(LineOf(Block(RPXLEVEL_DETAIL, 1)), "DEPTNO * 3", 0, 1000);
  ASSERT_NE(field, 0);
  RpxFieldInfo info{};
  Send(RPXM_GETFIELDINFO, field, &info);
  WORD shared = info.expr;
  // Queues one answer for the formula builder: null cancels, any other text is entered and
  // confirmed. The pointer is captured by value because the script runs after this lambda has
  // returned.
  auto builder = [](const char* text) {
    au::AnswerDialog("XEVBUILDER", [text](HWND b) {
      if (!text) return void(au::PressButton(b, IDCANCEL));
      au::SetFieldText(b, IDC_XEV_TEXT, text);
      au::PressButton(b, IDOK);
    });
  };
  WORD gehalt = Expr("Gehalt");
  Define(0, [&](HWND d) {
    // A named formula is edited itself and stays chosen.
    Pick(d, IDC_XTAB_FORMULAS, "Gehalt()");
    // The answer has to be queued before the Editor button is pressed, as with any dialog opened
    // from a script.
    builder("SALARY * 2");
    au::PressButton(d, IDC_XTAB_EDITOR);
    auto rows = Rows(d, IDC_XTAB_FORMULAS);
    EXPECT_EQ(rows[Selected(d, IDC_XTAB_FORMULAS)], "Gehalt()");
    // Cancelled, the formula chosen before is chosen again.
    builder(nullptr);
    au::PressButton(d, IDC_XTAB_EDITOR);
    EXPECT_EQ(Rows(d, IDC_XTAB_FORMULAS)[Selected(d, IDC_XTAB_FORMULAS)], "Gehalt()");
    // An unnamed formula that a field uses is copied; the builder edits the copy.
    Pick(d, IDC_XTAB_FORMULAS, "DEPTNO * 3");
    builder("DEPTNO * 4");
    au::PressButton(d, IDC_XTAB_EDITOR);
    EXPECT_EQ(Rows(d, IDC_XTAB_FORMULAS)[Selected(d, IDC_XTAB_FORMULAS)], "DEPTNO * 4");
    au::PressButton(d, IDCANCEL);
  });
  char text[64] = {};
  XEVGETEXPRESSIONTEXT(Context(), WordToHandle<HEXPR>(gehalt), sizeof text, text);
  // The definition dialog was cancelled, yet the edit remains: formulas are changed in the engine
  // at once, and Cancel gives up only the crosstab's own settings.
  EXPECT_STREQ(text, "SALARY * 2");
  // The name still leads to the handle taken before the edit, so whatever refers to the formula
  // uses the new text.
  EXPECT_EQ(Expr("Gehalt"), gehalt);
  // The field's formula is unchanged although the dialog showed "DEPTNO * 4", which was the text
  // of the copy.
  XEVGETEXPRESSIONTEXT(Context(), WordToHandle<HEXPR>(shared), sizeof text, text);
  EXPECT_STREQ(text, "DEPTNO * 3");
}

// ---- The statistics dialog ----

TEST_F(XtabTest, StatisticsAreChosenOrderedAndHeaded) {
  au::AnswerMessageBox("Zahlenformat", IDOK);
  // selected, heading and format are indexed by the kind of statistic, while order is indexed by
  // place and holds the kind shown there.
  XtabStatisticsBlock block{};
  block.standardHeading = 1;
  block.selected[kXtabSumKind] = 1;
  block.order[0] = kXtabSumKind;
  std::strcpy(block.heading[kXtabSumKind], "Sum");
  const XtabStatisticsBlock before = block;

  // Each run works on the same block, so a run confirmed with OK gives the next one its starting
  // state. The answer is 1 for OK and 0 for Cancel.
  auto run = [&](au::DialogScript script) {
    au::AnswerDialog(RDX_XTAB_STATISTICS_TEMPLATE, std::move(script));
    return RdxRunXtabStatistics(design_, engine_, report_, design_, &block, nullptr);
  };
  // Cancel leaves the caller's block as it was.
  EXPECT_EQ(run([](HWND s) {
              au::PickRow(s, IDC_XSTAT_LIST, "Maximum");
              au::PressButton(s, IDC_XSTAT_ADD);
              au::PressButton(s, IDCANCEL);
            }),
            0);
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);

  EXPECT_EQ(run([](HWND s) {
              auto kinds = Rows(s, IDC_XSTAT_LIST);
              ASSERT_EQ(kinds.size(), 13u);
              EXPECT_EQ(kinds.back(), "Wert");
              EXPECT_EQ(kinds.front(), "Average");
              // While standard headings are on, the heading can be seen but not typed.
              EXPECT_FALSE(Enabled(s, IDC_XSTAT_HEADING));
              // A kind that is shown already cannot be added again.
              au::PickRow(s, IDC_XSTAT_LIST, "Sum");
              EXPECT_FALSE(Enabled(s, IDC_XSTAT_ADD));
              au::PickRow(s, IDC_XSTAT_LIST, "Maximum");
              au::PressButton(s, IDC_XSTAT_ADD);
              EXPECT_EQ(au::FieldText(s, IDC_XSTAT_HEADING), "Maximum");
              EXPECT_FALSE(Enabled(s, IDC_XSTAT_ADD));
              // Standard headings off: the headings stay and can be edited.
              au::SetCheck(s, IDC_XSTAT_STANDARD, 0);
              EXPECT_TRUE(Enabled(s, IDC_XSTAT_HEADING));
              EXPECT_EQ(au::FieldText(s, IDC_XSTAT_HEADING), "Maximum");
              au::SetFieldText(s, IDC_XSTAT_HEADING, "Höchstes");
              au::SetFieldText(s, IDC_XSTAT_FORMAT, "#,##0.00");
              // A refused picture keeps the choice.
              au::PressButton(s, IDC_XSTAT_UP);
              au::PickRow(s, IDC_XSTAT_CHOSEN, "Sum");
              au::SetFieldText(s, IDC_XSTAT_FORMAT, "E+E");
              au::PickRow(s, IDC_XSTAT_CHOSEN, "Maximum");
              // Sum is now at index 1. Its picture "E+E" is refused, so picking Maximum leaves Sum
              // chosen; with an empty format OK is accepted.
              EXPECT_EQ(Selected(s, IDC_XSTAT_CHOSEN), 1);
              EXPECT_TRUE(FocusOn(s, IDC_XSTAT_FORMAT));
              au::SetFieldText(s, IDC_XSTAT_FORMAT, "");
              au::PressButton(s, IDOK);
            }),
            1);
  EXPECT_EQ(MessagesShown(), std::vector<std::string>{"Ungültiges Zahlenformat"});
  EXPECT_EQ(block.standardHeading, 0);
  EXPECT_EQ(block.order[0], 6);  // Maximum moved up
  // Sum took the place that Maximum left, and its standard heading is kept in the block.
  EXPECT_EQ(block.order[1], kXtabSumKind);
  EXPECT_STREQ(block.heading[6], "Höchstes");
  EXPECT_STREQ(block.format[6], "#,##0.00");
  EXPECT_STREQ(block.format[kXtabSumKind], "");

  // Removing the only statistic leaves nothing chosen and the entry controls off.
  run([](HWND s) {
    au::PressButton(s, IDC_XSTAT_REMOVE);
    // The block still holds Maximum and Sum from the run before, so it takes two presses to empty
    // the list.
    au::PressButton(s, IDC_XSTAT_REMOVE);
    EXPECT_TRUE(Rows(s, IDC_XSTAT_CHOSEN).empty());
    for (int id : {IDC_XSTAT_REMOVE, IDC_XSTAT_UP, IDC_XSTAT_DOWN, IDC_XSTAT_FORMAT}) EXPECT_FALSE(Enabled(s, id)) << id;
    au::PressButton(s, IDOK);
  });
  EXPECT_EQ(XtabSelectedStatistics(block), 0);
}

// ---- The crosstab list ----

TEST_F(XtabTest, ListCreatesChangesAndDeletes) {
  WORD a = MakeCrosstab("Alpha");
  MakeCrosstab("Beta");
  WORD c = MakeCrosstab("Gamma");
  // Newer answers are taken first: the first delete is answered No.
  au::AnswerMessageBox("schen?", IDYES, 3);
  au::AnswerMessageBox("schen?", IDNO);
  au::AnswerDialog(RDX_XTAB_LIST_TEMPLATE, [&](HWND d) {
    EXPECT_EQ(Rows(d, IDC_XLIST_LIST), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Selected(d, IDC_XLIST_LIST), 0);
    EXPECT_TRUE(Checked(d, IDC_XLIST_WIZARD));
    // A double click opens the definition dialog, whatever the choice of dialog.
    au::AnswerDialog(RDX_XTAB_DEFINITION_TEMPLATE, [](HWND x) {
      au::SetFieldText(x, IDC_XTAB_NAME, "Delta");
      au::PressButton(x, IDOK);
    });
    // Sends the double click in the 16-bit layout of WM_COMMAND: the control's id in wParam, its
    // handle in the low word of lParam and the notification in the high word.
    SendMessage(d, WM_COMMAND, IDC_XLIST_LIST, MAKELONG(HandleToWord(GetDlgItem(d, IDC_XLIST_LIST)), LBN_DBLCLK));
    // Delta stays first in place of Alpha and is not sorted behind Beta, so the list keeps the
    // engine's order after a new name.
    EXPECT_EQ(Rows(d, IDC_XLIST_LIST), (std::vector<std::string>{"Delta", "Beta", "Gamma"}));
    EXPECT_EQ(Selected(d, IDC_XLIST_LIST), 0);
    // Changing with "Erweitert" runs the definition dialog too.
    Pick(d, IDC_XLIST_LIST, "Beta");
    au::SetCheck(d, IDC_XLIST_FULL, 1);
    au::AnswerDialog(RDX_XTAB_DEFINITION_TEMPLATE, [](HWND x) { au::PressButton(x, IDCANCEL); });
    au::PressButton(d, IDC_XLIST_CHANGE);
    // The cancelled dialog must leave the choice on the crosstab that was to be changed.
    EXPECT_EQ(Selected(d, IDC_XLIST_LIST), 1);
    // No leaves the crosstab; deleting the last chooses the one before it.
    Pick(d, IDC_XLIST_LIST, "Gamma");
    au::PressButton(d, IDC_XLIST_DELETE);
    EXPECT_EQ(Rows(d, IDC_XLIST_LIST).size(), 3u);
    // Gamma at index 2 was the last row; once it is gone index 1, Beta, is chosen, so Delete can
    // be pressed again without a new pick.
    au::PressButton(d, IDC_XLIST_DELETE);
    EXPECT_EQ(Rows(d, IDC_XLIST_LIST), (std::vector<std::string>{"Delta", "Beta"}));
    EXPECT_EQ(Selected(d, IDC_XLIST_LIST), 1);
    au::PressButton(d, IDC_XLIST_DELETE);
    au::PressButton(d, IDC_XLIST_DELETE);
    EXPECT_TRUE(Rows(d, IDC_XLIST_LIST).empty());
    // Change and Delete need a chosen crosstab and Create does not, so only Create is left with an
    // empty list.
    EXPECT_FALSE(Enabled(d, IDC_XLIST_CHANGE));
    EXPECT_FALSE(Enabled(d, IDC_XLIST_DELETE));
    EXPECT_TRUE(Enabled(d, IDC_XLIST_CREATE));
    // Creating with "Standard" runs the wizard; cancelled, nothing is made.
    au::SetCheck(d, IDC_XLIST_WIZARD, 1);
    au::AnswerDialog("RDXDLGQX1", [](HWND p) { au::PressButton(p, IDCANCEL); });
    au::PressButton(d, IDC_XLIST_CREATE);
    EXPECT_TRUE(Rows(d, IDC_XLIST_LIST).empty());
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(SendMessage(design_, RDXM_XTABDIALOG, 0, 0), 1);
  char name[65] = {};
  // The name is asked for by id and a deleted crosstab answers 0. The id a was renamed to Delta on
  // the way, so that name must be gone too.
  EXPECT_EQ(Send(RPXM_GETXTABNAME, a, name), 0);
  EXPECT_EQ(Send(RPXM_GETXTABNAME, c, name), 0);
  EXPECT_EQ(Send(RPXM_FINDXTAB, 0, "Delta"), 0);
  // A cancelled wizard leaves no trace in the engine or the list, so the log of dialogs is the
  // only proof that it ran.
  bool wizardShown = false;
  for (const auto& shown : au::DialogsShown()) wizardShown |= shown.name == "RDXDLGQX1";
  EXPECT_TRUE(wizardShown);
}

// ---- The wizard ----

// The pages a wizard run is expected to show, in order, each with what to do there.
class Pages {
 public:
  // Installs one standing answer for each of the six pages; whichever page opens takes the next
  // visit from the shared queue and fails the test if its number is another. The answers hold a
  // pointer to this object, so it must stay in place while the wizard runs.
  explicit Pages(std::vector<std::pair<int, au::DialogScript>> visits) : visits_(visits.begin(), visits.end()) {
    for (int p = 1; p <= 6; ++p) {
      au::AnswerDialog("RDXDLGQX" + std::to_string(p), [this, p](HWND page) {
        ASSERT_FALSE(visits_.empty()) << "page " << p << " shown once more";
        auto [want, script] = visits_.front();
        // The visit is taken off before its script runs, so the queue is ready for the page that
        // the script's button leads to.
        visits_.pop_front();
        EXPECT_EQ(want, p);
        script(page);
      }, -1);
    }
  }
  // Catches a wizard that ended early: the visits it did not reach are still in the queue.
  bool AllShown() const { return visits_.empty(); }

 private:
  std::deque<std::pair<int, au::DialogScript>> visits_;
};

void Next(HWND page) { au::PressButton(page, IDC_XTAB_WIZ_NEXT); }
void Back(HWND page) { au::PressButton(page, IDC_XTAB_WIZ_BACK); }

TEST_F(XtabTest, WizardKeepsEveryChoiceAcrossPagesAndItsCrosstabRunsOnDemo) {
  // A single refusal is expected, for the name "1x" on the last page.
  au::AnswerMessageBox("Kreuzanalysenname", IDOK);
  // The path is 1, 2, 1, 2, 3, 4, 5, 6, 5, 6: it goes back once near the start and once at the
  // end, and each return checks what was entered before. Pages 1 and 2 take the rows and columns,
  // 3 the cell, 4 the statistics, 5 the totals and 6 the name.
  Pages pages({
      {1, [](HWND p) {
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_FIRST));
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_BACK));
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_NEXT));
         AddFormula(p, "Abteilung()");
         EXPECT_TRUE(Enabled(p, IDC_XTAB_WIZ_NEXT));
         // Next needs only this page's formula, but Last skips the pages between and stays off
         // until columns and cell are chosen too; page 3 sees it come on.
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_LAST));
         Next(p);
       }},
      {2, [](HWND p) {
         AddFormula(p, "Jahr()");
         au::SetCheck(p, IDC_XTAB_WIZ_NOSORT, 1);
         Back(p);
       }},
      {1, [](HWND p) {
         EXPECT_EQ(Rows(p, IDC_XTAB_CHOSEN).size(), 1u);
         Next(p);
       }},
      {2, [](HWND p) {
         ASSERT_EQ(Rows(p, IDC_XTAB_CHOSEN).size(), 1u);
         EXPECT_TRUE(Checked(p, IDC_XTAB_WIZ_NOSORT));
         // Undoes the choice that was kept for the test of going back, so the column ends with a
         // new entry's flags and the years come out in order.
         au::SetCheck(p, IDC_XTAB_WIZ_ASCENDING, 1);
         Next(p);
       }},
      {3, [](HWND p) {
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_NEXT));
         AddFormula(p, "Gehalt()");
         EXPECT_FALSE(Enabled(p, IDC_XTAB_ADD));
         EXPECT_TRUE(Enabled(p, IDC_XTAB_WIZ_LAST));
         Next(p);
       }},
      {4, [](HWND p) {
         EXPECT_EQ(Rows(p, IDC_XTAB_CHOSEN), std::vector<std::string>{"Sum"});
         au::PickRow(p, IDC_XSTAT_WIZ_LIST, "Count");
         au::PressButton(p, IDC_XTAB_ADD);
         // Reset restores the statistics as the page found them.
         au::PressButton(p, 4);
         EXPECT_EQ(Rows(p, IDC_XTAB_CHOSEN), std::vector<std::string>{"Sum"});
         au::PickRow(p, IDC_XSTAT_WIZ_LIST, "Count");
         au::PressButton(p, IDC_XTAB_ADD);
         Next(p);
       }},
      {5, [](HWND p) {
         au::SetCheck(p, IDC_XTAB_COLSUMS, 1);
         au::SetFieldText(p, IDC_XTAB_COLTITLE, "Alle");
         Next(p);
       }},
      {6, [](HWND p) {
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_NEXT));
         EXPECT_FALSE(Enabled(p, IDC_XTAB_WIZ_LAST));
         au::SetFieldText(p, IDC_XTAB_NAME, "1x");
         Back(p);  // refused: the page stays
         EXPECT_FALSE(au::DialogEnded(p));
         au::SetFieldText(p, IDC_XTAB_NAME, "Gehalt_je_Jahr");
         Back(p);
       }},
      {5, [](HWND p) {
         EXPECT_TRUE(Checked(p, IDC_XTAB_COLSUMS));
         EXPECT_EQ(au::FieldText(p, IDC_XTAB_COLTITLE), "Alle");
         au::PressButton(p, IDC_XTAB_WIZ_LAST);
       }},
      {6, [](HWND p) {
         EXPECT_EQ(au::FieldText(p, IDC_XTAB_NAME), "Gehalt_je_Jahr");
         au::PressButton(p, IDOK);
       }},
  });
  // Building the Pages object opens nothing; the wizard starts with the message below.
  EXPECT_EQ(Send(RPXM_FINDXTAB, 0, "Gehalt_je_Jahr"), 0);
  // The low word is the crosstab's id, with 0 for a new one. The answer is the id of the crosstab
  // that was made.
  LRESULT x = SendMessage(design_, RDXM_XTABDIALOGS, 0, MAKELONG(0, 1));
  EXPECT_TRUE(pages.AllShown());
  ASSERT_NE(x, 0);
  EXPECT_EQ(x, Send(RPXM_FINDXTAB, 0, "Gehalt_je_Jahr"));
  EXPECT_EQ(Send(RPXM_GETXTABSUMMARY, x), kXtabColumnTotals);
  EXPECT_EQ(Send(RPXM_GETXTABCOLHEAD, x, 0), kXtabNewEntryFlags);
  EXPECT_EQ(Send(RPXM_GETXTABSTATORDER, x, 1), 4);  // Count after Sum

  // The crosstab runs on DEMO: its cells are SQLite's grouped sums and counts.
  Send(RPXM_SETXTABSUMMARY, x, 0);
  // The columns must follow the order of the inputs added in SetUp, LASTNAME included, though the
  // crosstab does not use it.
  source_.rows = DemoRows("SELECT DEPTNO, HIRED, SALARY, LASTNAME FROM EMPLOYEES ORDER BY EMPNO",
                          {RPXTYPE_NUMBER, RPXTYPE_DATE, RPXTYPE_NUMBER, RPXTYPE_STRING});
  ASSERT_FALSE(source_.rows.empty());
  ASSERT_NE(AddField(LineOf(Block(RPXLEVEL_REPORT, 2)), "Gehalt_je_Jahr", 0, 6000, -1), 0);
  UseSource();
  ASSERT_EQ(Send(RPXM_STARTRUN), 1);
  ASSERT_EQ(Send(RPXM_FIRSTPAGE), 1);
  while (Send(RPXM_NEXTPAGE)) {
  }
  std::string text = Eval("Gehalt_je_Jahr");
  std::vector<std::vector<std::string>> table;
  // Splits the text into lines at CR LF and each line into cells at tabs. Empty cells are kept,
  // because a cell's position tells its year and statistic.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<std::string> cells;
    for (size_t c = 0;;) {
      size_t tab = line.find('\t', c);
      cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
      if (tab == std::string::npos) break;
      c = tab + 1;
    }
    table.push_back(cells);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  // Makes numbers comparable as text: "0,00" becomes "0", "1250.50" becomes "1250.5" and "100" is
  // left as it is. Thousands separators are not allowed for.
  auto plain = [](std::string s) {
    for (char& ch : s)
      if (ch == ',') ch = '.';
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
  };
  // Both lists are sorted as the crosstab sorts its columns and rows, so that place y or d in them
  // gives the place in the table.
  std::vector<Row> years = DemoRows("SELECT DISTINCT strftime('%Y', HIRED) FROM EMPLOYEES ORDER BY 1", {RPXTYPE_STRING});
  std::vector<Row> depts = DemoRows("SELECT DISTINCT IFNULL(DEPTNO, 0) FROM EMPLOYEES ORDER BY 1", {RPXTYPE_STRING});
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> want;
  for (const Row& r : DemoRows("SELECT IFNULL(DEPTNO, 0), strftime('%Y', HIRED), "
                               "printf('%.2f', SUM(SALARY)), COUNT(*) FROM EMPLOYEES GROUP BY 1, 2",
                               std::vector<WORD>(4, RPXTYPE_STRING)))
    want[{*r[0].text, *r[1].text}] = {plain(*r[2].text), *r[3].text};
  // The years (once per statistic), the statistics' headings, then per department Sum and Count.
  ASSERT_EQ(table.size(), 2 + depts.size()) << text;
  // One cell for the department and two for each year: three years make seven cells.
  ASSERT_EQ(table[0].size(), 1 + 2 * years.size());
  for (size_t y = 0; y < years.size(); ++y) {
    // Year y has its Sum in cell 1 + 2y and its Count in 2 + 2y, so the second year, y = 1, is in
    // cells 3 and 4.
    EXPECT_EQ(table[0][1 + 2 * y], *years[y][0].text);
    EXPECT_EQ(table[1][1 + 2 * y], "Sum");
    EXPECT_EQ(table[1][2 + 2 * y], "Count");
  }
  for (size_t d = 0; d < depts.size(); ++d) {
    const auto& row = table[2 + d];
    ASSERT_EQ(row.size(), 1 + 2 * years.size());
    EXPECT_EQ(plain(row[0]), *depts[d][0].text);
    for (size_t y = 0; y < years.size(); ++y) {
      auto it = want.find({*depts[d][0].text, *years[y][0].text});
      // A department without employees hired in a year has no group in SQLite. The table then
      // shows an empty Sum but a Count of "0".
      EXPECT_EQ(plain(row[1 + 2 * y]), it == want.end() ? "" : it->second.first) << *depts[d][0].text << "/" << y;
      EXPECT_EQ(row[2 + 2 * y], it == want.end() ? "0" : it->second.second) << *depts[d][0].text << "/" << y;
    }
  }
}

TEST_F(XtabTest, WizardCancelledOnAnyPageChangesNothing) {
  WORD x = MakeCrosstab("Umsatz");
  // With last = 3 the wizard goes through pages 1 and 2 with Next and is cancelled on page 3.
  for (int last = 1; last <= 6; ++last) {
    SCOPED_TRACE(last);
    std::vector<std::pair<int, au::DialogScript>> visits;
    for (int p = 1; p <= last; ++p) {
      // p and last are captured by value, since the script runs only after this loop has ended.
      // Pages 1, 5 and 6 also change something, so that Cancel has work to discard.
      visits.push_back({p, [p, last](HWND page) {
                          if (p == 1) AddFormula(page, "Jahr()");
                          if (p == 5) au::SetCheck(page, IDC_XTAB_MATRIX, 1);
                          if (p == 6) au::SetFieldText(page, IDC_XTAB_NAME, "Neu");
                          au::PressButton(page, p == last ? IDCANCEL : IDC_XTAB_WIZ_NEXT);
                        }});
    }
    Pages pages(visits);
    // Started from its field's window: opens with its definition; cancelled, answers 0.
    EXPECT_EQ(SendMessage(design_, RDXM_XTABDIALOGS, 0, MAKELONG(x, 1)), 0);
    EXPECT_TRUE(pages.AllShown());
    // The standing answers point to this round's Pages object, which ends with the round; they
    // must be gone before the next one installs its own.
    au::ClearAnswers();
  }
  // Covers all six rounds together, since the log is not cleared between them.
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(Send(RPXM_FINDXTAB, 0, "Umsatz"), x);

  // The same crosstab finished unchanged answers its own id.
  Pages pages({{1, [](HWND p) {
                  EXPECT_EQ(Rows(p, IDC_XTAB_CHOSEN).size(), 1u);
                  EXPECT_TRUE(Enabled(p, IDC_XTAB_WIZ_LAST));
                  au::PressButton(p, IDC_XTAB_WIZ_LAST);
                }},
               {6, [](HWND p) {
                  EXPECT_EQ(au::FieldText(p, IDC_XTAB_NAME), "Umsatz");
                  au::PressButton(p, IDOK);
                }}});
  // Unlike Cancel, which answers 0, finishing without a change answers the id, and still nothing
  // is recorded in the engine.
  EXPECT_EQ(SendMessage(design_, RDXM_XTABDIALOGS, 0, MAKELONG(x, 1)), x);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
