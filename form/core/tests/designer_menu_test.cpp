// The menu rules of design and data entry on the sample form EMPLOYEES inside the kernel:
// what a marked table column, plan mode and the row position gray, the check marks and
// texts the menus get, and Delete in a field of data entry.
#include <gtest/gtest.h>

#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/design_edit.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"

namespace {

namespace au = win::automation;

class DesignerMenu : public formtest::FormInFrame {
 protected:
  static std::string Sample(const char* name) {
    return win::WindowsPath(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/forms/" + name);
  }
  HWND MakeDocument() override {
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", Sample("EMPLOYEES.JFM").c_str());
  }
  // Another sample form, which the test works on from then on.
  void Open(const char* sample) {
    w = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", Sample(sample).c_str());
    au::RunUntilIdle();
    ASSERT_NE(w, nullptr);
    d = FormDocumentOf(w);
    ASSERT_TRUE(d && d->form);
  }
  void Design(bool on) {
    if (((d->flagsA & FORMA_DESIGN) != 0) == on) return;
    SendMessage(w, WM_COMMAND, on ? 7192 : 7194, 0);
    au::RunUntilIdle();
    ASSERT_EQ((d->flagsA & FORMA_DESIGN) != 0, on);
  }
  bool Enabled(WORD id) { return FormCommandHandled(id, d) != 0; }
  static void Mark(FormObject* o) { FrtMarkObject(o->window, o, 1); }
};

// A marked column of a table window (the window whose children are edited) enables
// Delete and grays Copy, Cut, Paste, Group and the attribute items; in plan mode without
// tables Delete is grayed.
TEST_F(DesignerMenu, DesignRules) {
  ASSERT_NO_FATAL_FAILURE(Open("EMPTABLE.JFM"));
  Design(true);
  FormObject* table = FomFirstChild(d->form, 1);
  ASSERT_TRUE(table && table->window);
  FormObject* column = FomFirstChild(table, 1);
  ASSERT_TRUE(column && column->window);
  FETUNMARKALL(d->formWindow);
  Mark(column);
  d->editWindow = table->window;
  d->currentObject = column;
  EXPECT_TRUE(Enabled(4673));
  struct Case {
    WORD command;
    int rule;
  } cases[] = {{4641, 0}, {4625, 0}, {4657, 0}, {7276, 0}, {7278, 0}, {7240, 0},
               {7242, 0}, {7246, 0}, {7284, 0}, {7198, 0}, {7208, 0}, {4673, 1}};
  for (const Case& c : cases) EXPECT_EQ(FetMenuItemRule(c.command, d), c.rule) << c.command;
  d->editWindow = nullptr;
  FETUNMARKALL(d->formWindow);
  Mark(table);
  EXPECT_EQ(FetMenuItemRule(4641, d), 1);
  EXPECT_EQ(FetMenuItemRule(7284, d), 1);
  d->flagsB |= FORMB_PLAN;
  d->flagsB &= ~FORMB_DESIGNBUTTON;
  EXPECT_EQ(FetMenuItemRule(4673, d), 0);
  EXPECT_EQ(FetMenuItemRule(7182, d), 0);
  d->flagsB |= FORMB_DESIGNBUTTON;
  EXPECT_EQ(FetMenuItemRule(4673, d), 1);
  d->flagsB &= ~FORMB_PLAN;
  // The check marks and the file items follow the document.
  HMENU menu = LoadMenu(GetModuleHandle("FRMDOC"), "FormDesignMenu");
  ASSERT_NE(menu, nullptr);
  d->flagsA &= ~FORMA_MODIFIED;
  d->flagsA |= FORMA_GRID;
  SendMessage(w, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  EXPECT_TRUE(GetMenuState(menu, 4353, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, 7182, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 7192, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 7190, MF_BYCOMMAND) & MF_CHECKED);
  // The Undo item names the step it would take back.
  char text[80] = "";
  GetMenuString(menu, 4609, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Widerrufen nicht m\xF6glich\tAlt+R\xFC" "ck");
  EXPECT_TRUE(GetMenuState(menu, 4609, MF_BYCOMMAND) & MF_GRAYED);
  ASSERT_TRUE(FetUndoBegin(w, FET_UNDO_MOVE));
  FetUndoRecordPosition(table);
  ASSERT_TRUE(FetUndoEnd());
  SendMessage(w, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  GetMenuString(menu, 4609, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Verschieben &widerrufen\tAlt+R\xFC" "ck");
  EXPECT_FALSE(GetMenuState(menu, 4609, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

// On the first row "E&rste" and "&Vorherige" are grayed, on the last "&Nächste" and
// "Le&tzte"; the Undo item says whether a field edit can be undone.
TEST_F(DesignerMenu, RowPositionInDataEntry) {
  Design(false);
  struct Case {
    WORD moveTo;
    bool first, previous, next, last;
  } cases[] = {{7232, false, false, true, true}, {7238, true, true, false, false}, {7234, true, true, true, true}};
  for (const Case& c : cases) {
    SendMessage(w, WM_COMMAND, c.moveTo, 0);
    au::RunUntilIdle();
    SCOPED_TRACE(c.moveTo);
    EXPECT_EQ(Enabled(7232), c.first);
    EXPECT_EQ(Enabled(7234), c.previous);
    EXPECT_EQ(Enabled(7236), c.next);
    EXPECT_EQ(Enabled(7238), c.last);
  }
  HMENU menu = LoadMenu(GetModuleHandle("FRMDOC"), formModule.runOnly ? "FormRunOnlyMenu" : "FormRunMenu");
  ASSERT_NE(menu, nullptr);
  SetFocus(nullptr);
  SendMessage(w, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  char text[80] = "";
  GetMenuString(menu, 4609, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Widerrufen nicht m\xF6glich\tAlt+R\xFC" "ck");
  EXPECT_TRUE(GetMenuState(menu, 4609, MF_BYCOMMAND) & MF_GRAYED);
  bool browse = d->flagsA & FORMA_BROWSE;
  EXPECT_EQ((GetMenuState(menu, 7188, MF_BYCOMMAND) & MF_CHECKED) != 0, browse);
  EXPECT_EQ((GetMenuState(menu, 7186, MF_BYCOMMAND) & MF_CHECKED) != 0, !browse);
  DestroyMenu(menu);
}

// Delete in a field of six characters: a caret takes the character behind it, at the end
// the one before it; a selection goes as it stands.
TEST_F(DesignerMenu, DeleteInAField) {
  Design(false);
  if (d->flagsA & FORMA_BROWSE) {
    SendMessage(w, WM_COMMAND, 7186, 0);
    au::RunUntilIdle();
  }
  ASSERT_FALSE(d->flagsA & FORMA_BROWSE);
  FormObject* field = FomFindChildByName(d->form, "LASTNAME");
  ASSERT_TRUE(field && field->window);
  struct Case {
    WORD start, end;
    const char* left;
  } cases[] = {{3, 3, "ABCEF"}, {6, 6, "ABCDE"}, {2, 3, "ABDEF"}, {1, 4, "AEF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    SetFocus(field->window);
    SetWindowText(field->window, "ABCDEF");
    d->currentObject = field;
    SendMessage(field->window, EM_SETSEL, 0, MAKELONG(c.start, c.end));
    ASSERT_TRUE(Enabled(4673));
    SendMessage(w, WM_COMMAND, 4673, 0);
    char text[20] = "";
    GetWindowText(field->window, text, sizeof text);
    EXPECT_STREQ(text, c.left);
  }
  SetWindowText(field->window, "");
  EXPECT_FALSE(Enabled(4673));  // an empty field has nothing to delete
}

}  // namespace
