// The generators of a form's objects for the tables chosen in plan mode, inside the kernel
// on a copy of DEMO: data fields with right-aligned labels in two columns for the master
// table (three columns give two rows and one, four give two and two; a long text becomes a
// multi-line field) and table windows one below the other for the dependent tables; and
// dialog "Table", which chooses the table a table window shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/tests/master_detail_form.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;

class Generators : public formtest::FormInFrame {
 protected:
  std::string tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/g";
  std::string ConfigHome() override { return tmp + "/config"; }
  // A form of no objects yet, opened in design mode.
  HWND MakeDocument() override {
    bool written = formtest::WriteMasterDetailForm(tmp + "/NEW.JFM", "DEMO", "SYSADM", "", "EMPLOYEES", {}, {});
    EXPECT_TRUE(written);
    if (!written) return nullptr;
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/NEW.JFM").c_str());
  }
  void SetUp() override {
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::filesystem::copy_file(std::string(getenv("ORVEK_BUILD_DIR")) + "/samples/demo.sqlite", tmp + "/demo.sqlite");
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n";
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(!d->form->firstChild);
  }
  static std::string Block(const std::vector<std::string>& texts) {
    std::string block(2, '\0');
    for (const std::string& t : texts) block += t + '\0';
    return block + '\0';
  }
  struct Box {
    LONG left, top, right, bottom;
  };
  // An object's rectangle in pixels.
  static Box Pixels(FormObject* o) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    const JFEDCHARBOX* scale = FormScale();
    return Box{JFEDPIXELOFCOORD(r.left, JFED_AXIS_X, scale), JFEDPIXELOFCOORD(r.top, JFED_AXIS_Y, scale),
               JFEDPIXELOFCOORD(r.right, JFED_AXIS_X, scale), JFEDPIXELOFCOORD(r.bottom, JFED_AXIS_Y, scale)};
  }
  std::vector<FormObject*> Children(WORD type) {
    std::vector<FormObject*> out;
    for (FormObject* c = d->form->firstChild; c; c = c->nextSibling)
      if (c->type == type) out.push_back(c);
    return out;
  }
  void Clear() {
    while (d->form->firstChild) FomDestroyObject(d->form->firstChild);
  }
};

// Pixels compared after the round trip through form coordinates.
void Near(LONG got, LONG want, const char* what) { EXPECT_LE(std::abs(got - want), 1) << what << ": " << got << " vs " << want; }

TEST_F(Generators, FieldsFillTwoColumnsWithTheirLabelsBeforeThem) {
  const int margin = 2 * GetSystemMetrics(SM_CXVSCROLL), top = 2 * GetSystemMetrics(SM_CYHSCROLL);
  struct Case {
    std::vector<std::string> columns;
    std::vector<int> columnOf, rowOf;  // of each field
  } cases[] = {
      {{"EMPNO", "LASTNAME", "FIRSTNAME"}, {0, 0, 1}, {0, 1, 0}},
      {{"EMPNO", "LASTNAME", "FIRSTNAME", "HIRED"}, {0, 0, 1, 1}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    Clear();
    std::vector<std::string> texts{"EMPLOYEES"};
    texts.insert(texts.end(), c.columns.begin(), c.columns.end());
    std::string block = Block(texts);
    RECT next{};
    ASSERT_TRUE(FrtGenerateFields(w, d, block.data(), &next));
    std::vector<FormObject*> fields = Children(FOMT_FIELD), labels = Children(FOMT_LABEL);
    ASSERT_EQ(fields.size(), c.columns.size());
    ASSERT_EQ(labels.size(), c.columns.size());
    // Each field bound to its column and named after it; its label follows it.
    LONG widest = 0, height = Pixels(fields[0]).bottom - Pixels(fields[0]).top;
    for (FormObject* l : labels) widest = std::max(widest, Pixels(l).right - Pixels(l).left);
    const LONG firstX = margin + widest, gap = height + GetSystemMetrics(SM_CYCAPTION);
    LONG lowest = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      char name[FOM_NAMESIZE] = "", caption[80] = "";
      FomSendMessage(fields[i], FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
      EXPECT_EQ(name, c.columns[i]);
      EXPECT_EQ(fields[i]->nextSibling, labels[i]);
      FomGetProp(labels[i], FOMP_CAPTION, caption, sizeof caption);
      EXPECT_EQ(std::string(caption), c.columns[i] + ":");
      Box f = Pixels(fields[i]), l = Pixels(labels[i]);
      Near(f.left, c.columnOf[i] ? 2 * firstX + 175 : firstX, "field left");
      Near(f.right - f.left, 175, "field width");
      Near(f.top, top + c.rowOf[i] * gap, "field top");
      Near(l.right, f.left - GetSystemMetrics(SM_CXDLGFRAME), "label right");
      Near(l.top + l.bottom, f.top + f.bottom, "label centred");  // twice the centres
      lowest = std::max(lowest, f.bottom);
    }
    // The first table window goes below the fields.
    Near(next.left, margin, "next left");
    Near(next.top, lowest + top, "next top");
    Near(next.bottom - next.top, 5 * height, "next height");
  }
}

TEST_F(Generators, ALongTextBecomesAMultiLineFieldAndTableWindowsStackDownwards) {
  std::string customers = Block({"CUSTOMERS", "COMPANY", "NOTES"});
  RECT next{};
  ASSERT_TRUE(FrtGenerateFields(w, d, customers.data(), &next));
  EXPECT_EQ(Children(FOMT_FIELD).size(), 1u);
  EXPECT_EQ(Children(FOMT_MULTILINE).size(), 1u);
  char table[80] = "";
  FomGetProp(d->form, FOMP_TABLE, table, sizeof table);
  EXPECT_STREQ(table, "CUSTOMERS");

  std::string orders = Block({"ORDERS", "ORDERNO", "ORDERED"}), visits = Block({"VISITS", "VISITED"});
  RECT first = next;
  ASSERT_TRUE(FrtGenerateTableWindow(w, d, orders.data(), &next));
  ASSERT_TRUE(FrtGenerateTableWindow(w, d, visits.data(), &next));
  std::vector<FormObject*> windows = Children(FOMT_TABLE);
  ASSERT_EQ(windows.size(), 2u);
  Box a = Pixels(windows[0]), b = Pixels(windows[1]);
  Near(a.top, first.top, "first table window");
  Near(b.top, a.bottom + 2 * GetSystemMetrics(SM_CYCAPTION), "second below the first");
  Near(b.bottom - b.top, a.bottom - a.top, "same height");
  // One column per chosen column, bound and captioned.
  std::vector<std::string> columns;
  for (FormObject* c = windows[0]->firstChild; c; c = c->nextSibling) {
    char caption[80] = "", ref[FOM_COLUMNREFSIZE] = "";
    FomGetProp(c, FOMP_CAPTION, caption, sizeof caption);
    FomGetColumnRef(c, ref);
    columns.push_back(std::string(caption) + "=" + ref);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"ORDERNO=ORDERS.ORDERNO", "ORDERED=ORDERS.ORDERED"}));
  // A block that names no column makes no table window with columns.
  std::string none = Block({"VISITS"});
  EXPECT_FALSE(FrtGenerateTableWindow(w, d, none.data(), &next));
}

// Dialog "Table" on a table window: a text that is no table of the form leaves OK
// disabled; the master's own table is refused after the conflict dialog and the dialog
// stays; a dependent table of the plan is taken.
TEST_F(Generators, TheTableDialogOffersTheFormsTablesAndRefusesTheMastersOwn) {
  std::string orders = Block({"EMPLOYEES", "EMPNO"});
  RECT at{10, 10, 300, 120};
  ASSERT_TRUE(FrtGenerateTableWindow(w, d, orders.data(), &at));
  d->currentObject = Children(FOMT_TABLE).front();
  std::vector<std::string> seen;
  au::AnswerDialog("TableConflict", [&](HWND conflict) {
    seen.push_back("conflict");
    au::PressButton(conflict, IDCANCEL);
  });
  au::AnswerDialog("TABLE", [&](HWND dialog) {
    HWND ok = GetDlgItem(dialog, IDOK);
    seen.push_back("opened on " + au::FieldText(dialog, 180) + (IsWindowEnabled(ok) ? ", ok" : ", no ok"));
    au::SetFieldText(dialog, 180, "NOSUCH");
    seen.push_back(IsWindowEnabled(ok) ? "NOSUCH ok" : "NOSUCH no ok");
    au::PickRow(dialog, 180, "EMPLOYEES");
    au::PressButton(dialog, IDOK);  // the form shows that table: the conflict, then still open
    seen.push_back(au::DialogEnded(dialog) ? "ended" : "still open");
    au::PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ(FrtRunTableDialog(w, d), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"opened on EMPLOYEES, ok", "NOSUCH no ok", "conflict", "still open"}));

  // With a dependent table in the plan, choosing it is taken.
  std::string tables = std::string("EMPLOYEES") + '\0' + "ORDERS" + '\0' + '\0';
  HGLOBAL list = formtest::BlockOf(tables);
  FomSendMessage(d->form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(list), 0);
  GlobalFree(list);
  au::AnswerDialog("TABLE", [&](HWND dialog) {
    au::PickRow(dialog, 180, "ORDERS");
    au::PressButton(dialog, IDOK);
  });
  EXPECT_EQ(FrtRunTableDialog(w, d), 1);
  char table[80] = "";
  FomGetProp(d->currentObject, FOMP_TABLE, table, sizeof table);
  EXPECT_STREQ(table, "ORDERS");
}

}  // namespace
