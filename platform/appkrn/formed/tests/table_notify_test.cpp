// Cell edits in the columns of a run-mode table window, reported through the
// notifications the form passes on: the hooks called, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/win/automation.h"

namespace {

using Calls = std::vector<std::string>;
Calls& Log() {
  static Calls log;
  return log;
}
HWND theTable = nullptr;
std::vector<HWND> columns;
// What the Validate hook answers. A test sets it to FALSE to refuse an edit, and SetUp puts it
// back.
BOOL validateAnswer = TRUE;

std::string Name(HWND w) {
  if (w == theTable) return "table";
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == w) return std::string(1, static_cast<char>('a' + i));
  return "?";
}
// New rows are numbered from TBL_FIRSTNEWROW, so the first of them is logged as "new0" whatever
// that constant is.
std::string Row(LONG row) { return row >= TBL_FIRSTNEWROW ? "new" + std::to_string(row - TBL_FIRSTNEWROW) : std::to_string(row); }

// As the form's notify slot does: the editor first.
LRESULT TableNotify(HWND table, WORD code, LPARAM argument) {
  JFEDPASSTABLENOTIFICATION(table, code, argument);
  return 0;
}
LRESULT UserEvent(HWND w, WORD event, WPARAM wParam, LPARAM lParam) {
  if (event == JFED_EVENT_TABLENOTIFY) {
    // A passed-on table notification packs the table's handle into the low word and the code into
    // the high word. The code is logged as a decimal number.
    EXPECT_EQ(LOWORD(lParam), HandleToWord(w));
    EXPECT_EQ(wParam, 7u);  // the table's control id
    Log().push_back("event 2 " + Name(w) + " " + std::to_string(HIWORD(lParam)));
  } else {
    Log().push_back("event " + std::to_string(event) + " " + Name(w));
  }
  return 0;
}
BOOL Validate(HWND w, WORD, LONG row) {
  Log().push_back("validate " + Name(w) + " " + Row(row));
  return validateAnswer;
}
BOOL ValidateRow(HWND table, LONG row) {
  Log().push_back("validaterow " + Name(table) + " " + Row(row));
  // A fixed refusal, so a FALSE from validating the whole table can be traced to this hook.
  return FALSE;
}

class FormEditorTableCells : public FormEditorTest {
 protected:
  void SetUp() override {
    validateAnswer = TRUE;
    frame = MakeHost(500, 400);
  }
  void TearDown() override {
    // Build appends to this list, so handles left behind would make the next test's columns come
    // out as "c" and "d".
    columns.clear();
    FormEditorTest::TearDown();
  }
  // Each test calls this itself, because the mode has to be known when the form and the table are
  // made. Hooks and rows are otherwise the same in both modes.
  void Build(bool run) {
    form = MakeForm(frame, run ? JFED_CP_RUNMODE : 0, WS_CHILD | WS_VISIBLE, {0, 0, 480, 360});
    theTable = MakeTable(form, {"A", "B"}, 60, 10, WS_CHILD | WS_VISIBLE, Rect(10, 10, 300, 150), 7);
    ASSERT_TRUE(JFEDINITTABLE(theTable, run ? JFED_CP_RUNMODE : 0, FALSE, 3));
    for (int k = 0; k < 2; ++k)
      columns.push_back(reinterpret_cast<HWND>(SendMessage(theTable, TBLM_GETCOLUMNWINDOW, k, 0)));
    ASSERT_TRUE(JFEDSETTABLEHOOK(theTable, TBLPROC_NOTIFY, win::AsFarProc(&TableNotify)));
    Hook(JFEDHOOK_USEREVENT, &UserEvent);
    Hook(JFEDHOOK_VALIDATEUSEREDIT, &Validate);
    Hook(JFEDHOOK_VALIDATETABLEROW, &ValidateRow);
    // The appended row is new0. It is made the current row so that the typed text goes into its
    // first column.
    ASSERT_EQ(SendMessage(theTable, TBLM_ADDROW, 0, TBL_APPENDROW), TBL_FIRSTNEWROW);
    SendMessage(theTable, TBLM_SETCURROW, 0, TBL_FIRSTNEWROW);
    SetFocus(theTable);
    win::automation::RunUntilIdle();
    // Drops what building and focusing logged, leaving only the test's own calls.
    Log().clear();
  }
  static void Type(const char* text) {
    win::automation::TypeText(text);
    // Return ends the cell edit, which is what brings on the validation.
    win::automation::PressKey(VK_RETURN);
    win::automation::RunUntilIdle();
  }
  HWND frame = nullptr, form = nullptr;
};

const std::string kBegin = std::to_string(TBLN_BEGINEDIT), kEdited = std::to_string(TBLN_CELLEDITED);

TEST_F(FormEditorTableCells, ACellEditIsTheColumnsChangeAndFocusLoss) {
  Build(true);
  Type("xy");
  // The first key gives the column's change and then the table's begin notice. Return gives the
  // validation, the column's focus loss and last the edited notice.
  EXPECT_EQ(Log(), (Calls{"event 3 a", "event 2 table " + kBegin, "validate a new0", "event 5 a",
                          "event 2 table " + kEdited}));
  // The modified flag belongs to the column that was typed in, not to its neighbour.
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(columns[0]));
  EXPECT_FALSE(JFEDISWINDOWMODIFIED(columns[1]));

  // Still modified: no second "edit begun"; a refused edit gives no focus loss.
  Log().clear();
  validateAnswer = FALSE;
  Type("z");
  // The edited notice is passed on even when the validation refused the text.
  EXPECT_EQ(Log(), (Calls{"event 2 table " + kBegin, "validate a new0", "event 2 table " + kEdited}));

  // Validating with the focus in the table asks about its current row.
  Log().clear();
  EXPECT_FALSE(JFEDVALIDATEUSEREDIT(GetFocus()));
  EXPECT_EQ(Log(), (Calls{"validaterow table new0"}));
  // The form window is not a table, so its notification is turned down.
  EXPECT_FALSE(JFEDPASSTABLENOTIFICATION(form, TBLN_BEGINEDIT, 0));
}

TEST_F(FormEditorTableCells, DesignModePassesNothingOn) {
  Build(false);
  // Both calls answer TRUE although the hooks are installed. Only the empty log shows that none of
  // them was asked.
  EXPECT_TRUE(JFEDPASSTABLENOTIFICATION(theTable, TBLN_CELLEDITED, TBL_FIRSTNEWROW));
  EXPECT_TRUE(JFEDVALIDATEUSEREDIT(theTable));
  EXPECT_TRUE(Log().empty());
}

}  // namespace
