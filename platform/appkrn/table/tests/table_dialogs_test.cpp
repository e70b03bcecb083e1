// The table's replace and display-settings dialogs, driven as a user drives them: Find
// Next, Replace and Replace All through the document's validation, and font and colours
// taken from and handed back to the document's TableStyle.
#include "platform/appkrn/table/tests/table_fixture.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win_commdlg.h"

namespace {

using namespace tabletest;
namespace automation = win::automation;

// Control ids in the replace dialog. Find Next has no entry here because it answers to IDOK, and
// closing answers to IDCANCEL.
constexpr int kFind = 101, kWith = 104, kCase = 102, kWhole = 103, kReplace = 105, kReplaceAll = 106;

// The tests queue an answer by dialog title, then make the call that opens the dialog. The
// answering lambda runs while that call is still open, so it can read the table between button
// presses.
class TableDialogsTest : public TableInputTest {
 protected:
  bool Updated(LONG row) { return SendMessage(table, TBLM_TESTROWFLAGS, ROW_UPDATED, row) != 0; }
  // Sets both texts and both check boxes every time, so a box ticked by an earlier search does not
  // carry over into the next one.
  static void Ask(HWND dlg, const char* find, const char* with, bool matchCase = false, bool whole = false) {
    automation::SetFieldText(dlg, kFind, find);
    automation::SetFieldText(dlg, kWith, with);
    automation::SetCheck(dlg, kCase, matchCase);
    automation::SetCheck(dlg, kWhole, whole);
  }
};

TEST_F(TableDialogsTest, ReplaceGoesThroughTheDocumentsValidation) {
  Open(4, 3);
  HWND third = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 2, 0));
  // The third column is closed to edits before any search, so its "c2" texts can be found but must
  // survive Replace All.
  SendMessage(third, TBLM_SETCOLUMNSTATE, 1, TBLCOL_READONLY);
  Click(0, 0);
  // Empties the call log of what opening and clicking wrote, so the later check sees only the
  // dialog's calls.
  Take();
  automation::ClearBeeps();
  struct Seen {
    LONG row;
    WORD column;
    std::string cell;
  };
  std::vector<Seen> seen;
  // Records the current cell and its text after each press. The checks wait until the dialog has
  // closed, and the index they print is the step that failed.
  auto here = [&](const char* what) {
    (void)what;
    seen.push_back({Current(), CurrentColumn(), Cell(Current(), CurrentColumn())});
  };
  automation::AnswerDialog("Ersetzen", [&](HWND dlg) {
    Ask(dlg, "r2", "Y");
    automation::PressButton(dlg, IDOK);  // find: row 2, column 1
    here("find");
    automation::PressButton(dlg, kReplace);  // replaced, on to the next match
    here("replace");
    // ValidateProc reads this answer at each call, so the change takes effect on the next Replace.
    // It has to go back to 1 before the Replace All steps, or they would be refused too.
    Src().validateAnswer = 0;
    automation::PressButton(dlg, kReplace);  // refused: the cell stays as it was
    here("refused");
    Src().validateAnswer = 1;
    Ask(dlg, "C1", "X", true);
    automation::PressButton(dlg, kReplaceAll);  // the case differs: nothing
    here("case");
    Ask(dlg, "C1", "X");
    automation::PressButton(dlg, kReplaceAll);  // column 2 of every row
    here("all");
    Ask(dlg, "c2", "X");
    automation::PressButton(dlg, kReplaceAll);  // column 3 is read-only
    here("read-only");
    automation::PressButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(TBLDODLGREPLACE(table));
  // Find stops at row 2, column 1. Replace makes that cell "Yc0" and moves on to "r2c1", where the
  // refusal and the search with the wrong case both leave it. Replace All ends on its last change,
  // row 3, column 2, and the read-only search does not move from there.
  const std::vector<Seen> expected = {
      {2, 1, "r2c0"}, {2, 2, "r2c1"}, {2, 2, "r2c1"}, {2, 2, "r2c1"}, {3, 2, "r3X"}, {3, 2, "r3X"}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].row, expected[i].row) << i;
    EXPECT_EQ(seen[i].column, expected[i].column) << i;
    EXPECT_EQ(seen[i].cell, expected[i].cell) << i;
  }
  for (LONG r = 0; r < 4; ++r) {
    EXPECT_EQ(Cell(r, 2), "r" + std::to_string(r) + "X") << r;
    EXPECT_EQ(Cell(r, 3), "r" + std::to_string(r) + "c2") << r;
    EXPECT_TRUE(Updated(r)) << r;
  }
  EXPECT_EQ(Cell(2, 1), "Yc0");
  Calls c = Without(Take(), "fetch");
  // The log entry reads column, flags, row: column 2 of row 0, changed by Replace All.
  EXPECT_NE(std::find(c.begin(), c.end(), "validate 2 1 0"), c.end()) << "each new text validated as an edit";
  EXPECT_EQ(automation::Beeps().size(), 3u) << "a refusal, nothing found, nothing editable";
  // The texts are offered again; whole-cell replaces the whole text.
  automation::AnswerDialog("Ersetzen", [&](HWND dlg) {
    EXPECT_EQ(automation::FieldText(dlg, kFind), "c2");
    // Case is ignored here, so "yc0" matches the whole of "Yc0" left by the first dialog.
    Ask(dlg, "yc0", "whole", false, true);
    automation::PressButton(dlg, kReplaceAll);
    automation::PressButton(dlg, IDCANCEL);
  });
  EXPECT_TRUE(TBLDODLGREPLACE(table));
  EXPECT_EQ(Cell(2, 1), "whole");
}

TableStyle g_docStyle;
std::vector<TableStyle> g_stylesSet;
// Stands in for a document window. Styles handed back are collected in g_stylesSet and not copied
// into g_docStyle, so each dialog opened on it starts from the same style, and the list's size
// counts the hand-backs.
LRESULT CALLBACK DocumentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == KDM_GETTABLESTYLE) {
    *reinterpret_cast<TableStyle*>(lParam) = g_docStyle;
    return 0;
  }
  if (msg == KDM_SETTABLESTYLE) {
    g_stylesSet.push_back(*reinterpret_cast<const TableStyle*>(lParam));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(TableDialogsTest, TableSettingsEditTheDocumentsStyle) {
  Open(3, 2);
  WNDCLASS wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.lpszClassName = "TableTestDocument";
  RegisterClass(&wc);
  HWND doc = CreateWindow("TableTestDocument", "doc", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(doc);
  memset(&g_docStyle, 0, sizeof g_docStyle);
  // At 96 dots per inch a height of -16 is 16 * 72 / 96 = 12 points, the size the dialog is
  // expected to show.
  g_docStyle.font.lfHeight = -16;
  strcpy(g_docStyle.font.lfFaceName, "Arial");
  g_docStyle.textColor = RGB(1, 2, 3);
  g_docStyle.backColor = RGB(250, 250, 250);
  g_stylesSet.clear();
  std::string shown;
  // Queued before the settings dialog because button 306 opens the colour dialog from inside it.
  automation::AnswerDialog("Farbe", [](HWND dlg) {
    automation::SetFieldText(dlg, COLOR_RED, "10");
    automation::SetFieldText(dlg, COLOR_GREEN, "20");
    automation::SetFieldText(dlg, COLOR_BLUE, "30");
    automation::PressButton(dlg, IDOK);
  });
  automation::AnswerDialog("Tabelleneinstellungen", [&](HWND dlg) {
    shown = automation::FieldText(dlg, 301) + " / " + automation::FieldText(dlg, 303);
    automation::PressButton(dlg, 306);  // background
    // Read after the colour dialog has closed, so it shows the new background while the first two
    // parts show the document's values.
    shown += " / " + automation::FieldText(dlg, 305);
    automation::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(TBLDODLGTABLESETTINGS(doc, table));
  EXPECT_EQ(shown, "Arial, 12 pt / 1, 2, 3 / 10, 20, 30");
  ASSERT_EQ(g_stylesSet.size(), 1u);
  EXPECT_EQ(g_stylesSet[0].backColor, RGB(10, 20, 30));
  // The brush was zeroed with the rest of the style, so this colour can only have come from the
  // dialog.
  EXPECT_EQ(g_stylesSet[0].brush.lbColor, RGB(10, 20, 30));
  EXPECT_EQ(g_stylesSet[0].textColor, RGB(1, 2, 3));
  EXPECT_STREQ(g_stylesSet[0].font.lfFaceName, "Arial");
  Calls c = Take();
  EXPECT_NE(std::find(c.begin(), c.end(), "notify 1831"), c.end());
  // Cancel, or OK with nothing changed, hands nothing back (the windows in either order).
  for (int button : {IDCANCEL, IDOK}) {
    automation::AnswerDialog("Tabelleneinstellungen", [button](HWND dlg) { automation::PressButton(dlg, button); });
    // Table and document are swapped compared with the first call; the dialog must tell them apart
    // itself.
    EXPECT_FALSE(TBLDODLGTABLESETTINGS(table, doc));
  }
  EXPECT_EQ(g_stylesSet.size(), 1u);
  DestroyWindow(doc);

  // Without a document the table's own font changes.
  automation::AnswerDialog("Schriftart", [](HWND dlg) {
    automation::PickRow(dlg, cmb3, "12");
    automation::PressButton(dlg, IDOK);
  });
  automation::AnswerDialog("Tabelleneinstellungen", [](HWND dlg) {
    automation::PressButton(dlg, 302);
    automation::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(TBLDODLGTABLESETTINGS(table, nullptr));
  auto font = reinterpret_cast<HFONT>(SendMessage(table, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  // The 12 points picked in the font dialog come back as -16, the same conversion as above.
  EXPECT_EQ(lf.lfHeight, -16);
}

}  // namespace
