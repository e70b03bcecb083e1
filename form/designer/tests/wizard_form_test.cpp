// The form the wizard generates from its slots, on a new form on DEMO: the master's columns
// become data fields with labels and each dependent a table window, in slot order, one
// below the other, shown in a new form window; the wizard state goes with it. A master
// whose columns cannot be read generates nothing and says so, naming the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_heap.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/designer/fet_services.h"
#include "form/designer/wizard.h"

namespace {

namespace au = win::automation;

class WizardForm : public formtest::FormInFrame {
 protected:
  // A pending wizard of `slots` (table first, then its columns), as "ChooseTables" leaves it.
  void Pending(const std::vector<std::vector<std::string>>& slots) {
    auto* s = static_cast<WizardState*>(FormHeapAllocZero(d->heap, sizeof(WizardState)));
    ASSERT_NE(s, nullptr);
    s->templateIndex = static_cast<WORD>(slots.size());
    s->document = d;
    for (size_t i = 0; i < slots.size(); ++i) {
      void* slot = nullptr;
      for (const std::string& text : slots[i]) slot = FormStrListAppend(d->heap, slot, sizeof(WORD), text.c_str());
      ASSERT_NE(slot, nullptr);
      *static_cast<WORD*>(slot) = 1;
      s->slots[i + 1] = slot;
    }
    d->wizard = s;
    d->flagsB |= FORMB_WIZARDPLAN;
  }
  static std::string Text(FormObject* o, WORD property) {
    char text[80] = "";
    FomGetProp(o, property, text, sizeof text);
    return text;
  }
  static RECT Rect(FormObject* o) {
    RECT r{};
    GetWindowRect(o->window, &r);
    return r;
  }
};

TEST_F(WizardForm, MasterFieldsThenATableWindowPerDependentInSlotOrder) {
  Pending({{"DEPARTMENTS", "DEPTNO", "NAME"}, {"EMPLOYEES", "LASTNAME"}, {"ORDERS", "ORDERNO", "SHIPPED"}});
  HWND before = d->formWindow;
  ASSERT_TRUE(FetGenerateWizardForm(w, d));
  EXPECT_EQ(d->wizard, nullptr);
  EXPECT_FALSE(d->flagsB & FORMB_WIZARDPLAN);
  EXPECT_TRUE(d->flagsA & FORMA_MODIFIED);
  ASSERT_TRUE(d->formWindow && IsWindow(d->formWindow));
  EXPECT_NE(d->formWindow, before);
  std::vector<std::string> fields, labels, tables;
  std::vector<FormObject*> tableObjects;
  int lowestField = 0;
  for (FormObject* c = d->form->firstChild; c; c = c->nextSibling) {
    ASSERT_TRUE(c->window && IsChild(d->formWindow, c->window)) << Text(c, FOMP_NAME);
    if (c->type == FOMT_FIELD) {
      fields.push_back(Text(c, FOMP_NAME));
      lowestField = std::max(lowestField, static_cast<int>(Rect(c).bottom));
    } else if (c->type == FOMT_LABEL) {
      labels.push_back(Text(c, FOMP_CAPTION));
    } else if (c->type == FOMT_TABLE) {
      tables.push_back(Text(c, FOMP_TABLE));
      tableObjects.push_back(c);
    }
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"DEPTNO", "NAME"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"DEPTNO:", "NAME:"}));
  ASSERT_EQ(tables, (std::vector<std::string>{"EMPLOYEES", "ORDERS"}));
  EXPECT_EQ(Text(d->form, FOMP_TABLE), "DEPARTMENTS");
  EXPECT_GT(Rect(tableObjects[0]).top, lowestField);
  EXPECT_GT(Rect(tableObjects[1]).top, Rect(tableObjects[0]).bottom);
  int columns = 0;
  for (FormObject* c = tableObjects[1]->firstChild; c; c = c->nextSibling) ++columns;
  EXPECT_EQ(columns, 2);
}

TEST_F(WizardForm, AMasterThatCannotBeReadGeneratesNothingAndSaysSo) {
  Pending({{"NOSUCHTABLE", "A"}, {"EMPLOYEES", "LASTNAME"}});
  au::ClearMessageBoxes();
  au::AnswerMessageBox("NOSUCHTABLE", IDOK, -1);
  EXPECT_FALSE(FetGenerateWizardForm(w, d));
  EXPECT_EQ(d->form->firstChild, nullptr);
  EXPECT_EQ(d->wizard, nullptr);
  EXPECT_FALSE(d->flagsB & FORMB_WIZARDPLAN);
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown().back().text.find("NOSUCHTABLE"), std::string::npos);
}

}  // namespace
