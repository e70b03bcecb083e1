// The tool palette on the sample form EMPLOYEES in design mode inside the kernel: where it
// is first shown and shown again, the column choice it hands to a drawn child (none for
// "Kein", one pair for a data field, one per column for a table window), the attribute
// list's double click, and the tab-order cell that acts at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"

namespace {

namespace au = win::automation;

class DesignerPalette : public formtest::FormInFrame {
 protected:
  HWND MakeDocument() override {
    std::string sample = win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPLOYEES.JFM");
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  }
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    if (!(d->flagsA & FORMA_DESIGN)) {
      SendMessage(w, WM_COMMAND, 7192, 0);
      au::RunUntilIdle();
    }
    ASSERT_TRUE(d->flagsA & FORMA_DESIGN);
    d->flagsA |= FORMA_AUTOPROMPT;
    if (!(d->flagsA & FORMA_PALETTE)) SendMessage(w, WM_COMMAND, 7184, 0);
    au::RunUntilIdle();
    ASSERT_TRUE(d->toolPalette && IsWindow(d->toolPalette));
  }

  HWND Control(int id) { return GetDlgItem(d->toolPalette, id); }
  // Clicks a cell of a tool box as the user would.
  void ClickCell(int box, int cell) {
    RECT r;
    GetClientRect(Control(box), &r);
    int columns = 4, width = (r.right - r.left) / columns;
    au::ClickWindow(Control(box), 2 + (cell % columns) * width + width / 2, 2 + (cell / columns) * width + width / 2);
    au::RunUntilIdle();
  }
  bool HasChoice() {
    WORD answer = 7;
    SendMessage(d->toolPalette, PALM_HASCHOICE, 0, reinterpret_cast<LPARAM>(&answer));
    return answer == 1;
  }
  // The choice as a list of texts.
  std::vector<std::string> Choice() {
    WORD size = 0;
    SendMessage(d->toolPalette, PALM_CHOICESIZE, 0, reinterpret_cast<LPARAM>(&size));
    std::vector<char> buffer(size, 0);
    SendMessage(d->toolPalette, PALM_GETCHOICE, 0, reinterpret_cast<LPARAM>(buffer.data()));
    std::vector<std::string> texts;
    for (size_t at = 0; at < buffer.size() && buffer[at];) {
      std::string table = buffer.data() + at;
      at += table.size() + 1;
      std::string column = at < buffer.size() ? buffer.data() + at : "";
      at += column.size() + 1;
      texts.push_back(table + "." + column);
    }
    return texts;
  }
  int ColumnIndex(const char* column) {
    return static_cast<int>(SendMessage(Control(70), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(column)));
  }
  void PickColumn(int index) {
    SendMessage(Control(70), LB_SETSEL, FALSE, -1);
    SendMessage(Control(70), LB_SETSEL, TRUE, index);
  }
};

// First shown at the document window's bottom right; moved, closed and shown again where it
// was left.
TEST_F(DesignerPalette, ShownWhereItWasLeft) {
  RECT palette, document;
  GetWindowRect(d->toolPalette, &palette);
  GetWindowRect(w, &document);
  EXPECT_LE(palette.right, document.right);
  EXPECT_LE(palette.bottom, document.bottom);
  EXPECT_GT(palette.left, document.left);
  EXPECT_EQ(palette.right - palette.left, 117 + 3);  // the tool boxes' width and the shadow
  SetWindowPos(d->toolPalette, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(w, WM_COMMAND, 7184, 0);
  EXPECT_EQ(d->toolPalette, nullptr);
  EXPECT_FALSE(d->flagsA & FORMA_PALETTE);
  SendMessage(w, WM_COMMAND, 7184, 0);
  ASSERT_TRUE(d->toolPalette && IsWindow(d->toolPalette));
  GetWindowRect(d->toolPalette, &palette);
  EXPECT_EQ(palette.left, 30);
  EXPECT_EQ(palette.top, 40);
}

// A data field: the first column no field shows, one pair; "Kein" gives none. The table
// window: all columns of the table, one pair each.
TEST_F(DesignerPalette, ColumnChoice) {
  ClickCell(PALC_OBJECTTOOLS, 0);  // "Daten&feld"
  EXPECT_EQ(d->toolCommand, 7392);
  EXPECT_TRUE(d->flagsA & FORMA_COLUMNCHOICE);
  ASSERT_TRUE(HasChoice());
  std::vector<std::string> choice = Choice();
  ASSERT_EQ(choice.size(), 1u);
  EXPECT_EQ(choice[0].rfind("EMPLOYEES.", 0), 0u) << choice[0];
  EXPECT_NE(choice[0], "EMPLOYEES.EMPNO");  // shown already
  int phone = ColumnIndex("PHONE");
  ASSERT_GT(phone, 0);
  PickColumn(phone);
  EXPECT_EQ(Choice(), (std::vector<std::string>{"EMPLOYEES.PHONE"}));
  PickColumn(0);  // "Kein"
  EXPECT_FALSE(HasChoice());

  ClickCell(PALC_OBJECTTOOLS, 2);  // "T&abellenfenster"
  EXPECT_EQ(d->toolCommand, 7391);
  HWND box = Control(180);
  int tables = static_cast<int>(SendMessage(box, CB_GETCOUNT, 0, 0));
  ASSERT_GT(tables, 0);
  SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(tables - 1), 0);
  SendMessage(d->toolPalette, WM_COMMAND, 180, MAKELONG(HandleToWord(box), CBN_SELCHANGE));
  int columns = static_cast<int>(SendMessage(Control(70), LB_GETCOUNT, 0, 0)) - 1;
  EXPECT_EQ(SendMessage(Control(70), LB_GETSELCOUNT, 0, 0), columns);
  choice = Choice();
  EXPECT_EQ(static_cast<int>(choice.size()), columns);
  // The pointer tools end the choice.
  ClickCell(PALC_POINTERTOOLS, 0);
  EXPECT_EQ(d->toolCommand, 7411);
  EXPECT_FALSE(d->flagsA & FORMA_COLUMNCHOICE);
  EXPECT_EQ(SendMessage(Control(PALC_OBJECTTOOLS), TBXM_GETSEL, 0, 0), 0xFFFF);
}

// "Abfrage" and the items after it open nothing: a double click beeps. The tab-order cell
// posts its command at once.
TEST_F(DesignerPalette, AttributeItemsAndTheTabOrderCell) {
  HWND attributes = Control(71);
  EXPECT_EQ(SendMessage(attributes, LB_GETCOUNT, 0, 0), 12);
  SendMessage(attributes, LB_SETCURSEL, 10, 0);
  SendMessage(d->toolPalette, WM_COMMAND, 71, MAKELONG(HandleToWord(attributes), LBN_DBLCLK));
  EXPECT_EQ(au::Beeps().size(), 1u);

  d->objectTool = 3;
  HWND pointer = Control(PALC_POINTERTOOLS);
  SendMessage(pointer, TBXM_SELECT, 3, MAKELONG(1, 0));
  SendMessage(d->toolPalette, WM_COMMAND, PALC_POINTERTOOLS, MAKELONG(HandleToWord(pointer), TBXN_SELCHANGE));
  MSG posted{};
  bool found = false;
  while (PeekMessage(&posted, w, WM_COMMAND, WM_COMMAND, PM_REMOVE)) found |= posted.wParam == 7284;
  EXPECT_TRUE(found);
  EXPECT_EQ(d->modeTool, 3);
}

// With its lists enabled (a data tool chosen) the palette being dragged by its caption
// still takes Escape, which leaves it where it was.
TEST_F(DesignerPalette, EscapeDuringACaptionDrag) {
  ClickCell(PALC_OBJECTTOOLS, 0);
  ASSERT_TRUE(IsWindowEnabled(Control(180)));
  RECT before, after;
  GetWindowRect(d->toolPalette, &before);
  au::MouseDown(before.left + 60, before.top + 4);
  au::MouseMove(before.left + 160, before.top + 104);
  au::RunUntilIdle();
  EXPECT_EQ(GetFocus(), d->toolPalette);
  au::PressKey(VK_ESCAPE);
  au::MouseUp(before.left + 160, before.top + 104);
  au::RunUntilIdle();
  GetWindowRect(d->toolPalette, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

// A table window being given a column shows its table and the first column no object of
// the form shows yet, with the choice pending.
TEST_F(DesignerPalette, ShowsATableWindowsColumns) {
  SendMessage(w, KDM_CLOSE, 0, 0);
  au::RunUntilIdle();
  std::string sample = win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/EMPTABLE.JFM");
  w = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", sample.c_str());
  au::RunUntilIdle();
  ASSERT_NE(w, nullptr);
  d = FormDocumentOf(w);
  ASSERT_TRUE(d && d->form);
  if (!(d->flagsA & FORMA_DESIGN)) SendMessage(w, WM_COMMAND, 7192, 0);
  if (!d->toolPalette) SendMessage(w, WM_COMMAND, 7184, 0);
  au::RunUntilIdle();
  ASSERT_TRUE(d->toolPalette);
  FormObject* table = FomFirstChild(d->form, 1);
  ASSERT_TRUE(table && table->type == FOMT_TABLE);
  char name[128] = "";
  FomGetProp(table, FOMP_TABLE, name, sizeof name);
  d->flagsA &= ~FORMA_COLUMNCHOICE;
  SendMessage(d->toolPalette, PALM_SHOWOBJECT, 1, reinterpret_cast<LPARAM>(table));
  EXPECT_TRUE(d->flagsA & FORMA_COLUMNCHOICE);
  char shown[128] = "";
  HWND box = Control(180);
  SendMessage(box, CB_GETLBTEXT, SendMessage(box, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, name);
  HWND list = Control(70);
  ASSERT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
  int selected = -1;
  SendMessage(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected));
  ASSERT_GT(selected, 0);
  char column[128] = "";
  SendMessage(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(column));
  EXPECT_EQ(FrtFindColumnObject(d->form, name, column), nullptr) << column;
  // Its columns are shown already: each one before the chosen one is.
  for (int i = 1; i < selected; ++i) {
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(column));
    EXPECT_NE(FrtFindColumnObject(d->form, name, column), nullptr) << column;
  }
}

}  // namespace
