// The conflict dialogs the table checks ask on a new form inside the kernel: what they
// show (the rule, the objects holding the table or column), OK giving those up so that the
// check finds no conflict any more, Abbrechen keeping them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;

class DesignerConflict : public formtest::FormInFrame {
 protected:
  void SetUp() override {
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(d->formWindow);
    au::ClearDialogs();
  }

  FormObject* Field(FormObject* parent, HWND parentWindow, LPCSTR name, LPCSTR table, LPCSTR column, int top) {
    FormObject* o = FomCreateChildObject("Datenfeld", name, parent, parentWindow, 10, static_cast<SHORT>(top), 110,
                                         static_cast<SHORT>(top + 20), nullptr);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    FomSendMessage(o, FOMM_CREATEWINDOW, MAKELONG(0, 1), 0);
    if (table) Bind(o, table, column);
    return o;
  }
  static void Bind(FormObject* o, LPCSTR table, LPCSTR column) {
    std::string binding = std::string(table) + '\0' + column + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<WORD>(binding.size()));
  }
  static std::string Ref(LPCSTR table, LPCSTR column) { return std::string(table) + '\0' + column + '\0'; }

  // What a conflict dialog shows: its title, the object's name, the rule, the list.
  struct Seen {
    std::string caption, name, rule;
    std::vector<std::string> rows;
  };
  static Seen Look(HWND dialog) {
    Seen s;
    char text[300];
    GetWindowText(dialog, text, sizeof text);
    s.caption = text;
    GetDlgItemText(dialog, 90, text, sizeof text);
    s.name = text;
    GetDlgItemText(dialog, 91, text, sizeof text);
    s.rule = text;
    for (int i = 0, n = static_cast<int>(SendDlgItemMessage(dialog, 70, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      SendDlgItemMessage(dialog, 70, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      s.rows.push_back(text);
    }
    return s;
  }
};

TEST_F(DesignerConflict, ColumnConflictGivesUpOnlyTheDisputedColumn) {
  FormObject* first = Field(d->form, d->formWindow, "F1", "SYSADM.EMP", "SEX", 10);
  FormObject* other = Field(d->form, d->formWindow, "F2", "SYSADM.EMP", "NAME", 40);
  FormObject* drawn = Field(d->form, d->formWindow, "F3", nullptr, nullptr, 70);
  d->currentObject = drawn;
  std::string sex = Ref("SYSADM.EMP", "SEX");
  // Cancel keeps the binding and the conflict.
  Seen seen;
  au::AnswerDialog("ColumnConflict", [&](HWND dialog) {
    seen = Look(dialog);
    au::PressButton(dialog, IDCANCEL);
  });
  EXPECT_TRUE(FrtCheckColumnInUse(w, d, sex.c_str(), TRUE));
  EXPECT_TRUE(FomHasProp(first, FOMP_BINDING));
  EXPECT_EQ(seen.caption, "Konflikt - [F3]");
  EXPECT_EQ(seen.name, "F3");
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0].substr(0, 3), "F1\t");
  // OK unbinds the field on that column only; the check then finds none.
  au::AnswerDialog("ColumnConflict", [](HWND dialog) { au::PressButton(dialog, IDOK); });
  EXPECT_FALSE(FrtCheckColumnInUse(w, d, sex.c_str(), TRUE));
  EXPECT_FALSE(FomHasProp(first, FOMP_BINDING));
  EXPECT_TRUE(FomHasProp(other, FOMP_BINDING));
  EXPECT_FALSE(FrtCheckColumnInUse(w, d, sex.c_str(), FALSE));
  EXPECT_EQ(d->conflictColumnRef, nullptr);
}

// The rule shown follows the fourth byte; OK takes the target's table and its children's
// bindings, so that the check that asked finds no conflict.
TEST_F(DesignerConflict, TableConflictRuleAndAnswers) {
  FomSetProp(d->form, FOMP_TABLE, "SYSADM.EMP", 11);
  FormObject* first = Field(d->form, d->formWindow, "F1", "SYSADM.EMP", "SEX", 10);
  FormObject* second = Field(d->form, d->formWindow, "F2", "SYSADM.EMP", "NAME", 40);
  d->currentObject = second;
  struct Case {
    bool same;
    const char* rule;
  } cases[] = {{false, "Alle Spalten m\xFCssen"}, {true, "Daten m\xFCssen eindeutig"}};
  for (const Case& c : cases) {
    Seen seen;
    au::AnswerDialog("TableConflict", [&](HWND dialog) {
      seen = Look(dialog);
      au::PressButton(dialog, IDCANCEL);
    });
    LPCSTR asked = c.same ? "SYSADM.EMP" : "SYSADM.DEPT";
    EXPECT_TRUE(FrtCheckTableConflict(w, d, asked, TRUE, TRUE, c.same ? TRUE : FALSE));
    EXPECT_EQ(seen.rule.rfind(c.rule, 0), 0u) << seen.rule;
    EXPECT_EQ(seen.rows.size(), 2u);
  }
  EXPECT_TRUE(FomHasProp(d->form, FOMP_TABLE));
  au::AnswerDialog("TableConflict", [](HWND dialog) { au::PressButton(dialog, IDOK); });
  EXPECT_FALSE(FrtCheckTableConflict(w, d, "SYSADM.DEPT", TRUE, TRUE, FALSE));
  EXPECT_FALSE(FomHasProp(d->form, FOMP_TABLE));
  EXPECT_FALSE(FomHasProp(first, FOMP_BINDING));
  EXPECT_FALSE(FomHasProp(second, FOMP_BINDING));
  EXPECT_FALSE(FrtCheckTableConflict(w, d, "SYSADM.DEPT", FALSE, TRUE, FALSE));
}

}  // namespace
