// The crosstab dialogs reached through the design window's messages: the list opens
// for RDXM_XTABDIALOG, and creating from it runs the definition dialog or the wizard
// through RDXM_XTABDIALOGS on the engine the design window drives.
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/rdx_xtab_resource.h"
#include "report/designer/tests/designer_fixture.h"

namespace au = win::automation;

namespace {

class XtabWindowTest : public designer_test::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    ASSERT_TRUE(Create());
    ASSERT_NE(NewReport(), 0);
    RpxInputCreate in{0, RPXTYPE_NUMBER, 0, {}};
    std::strcpy(in.name, "MENGE");
    ASSERT_NE(SendEngine(RPXM_ADDINPUT, 0, &in), 0);
    RpxReportInfo info{};
    ASSERT_EQ(SendEngine(RPXM_GETREPORTINFO, ReportId(), &info), 1);
    EXPRERROR error{};
    WORD type = 0;
    ASSERT_NE(XEVPARSESTRING(WordToHandle<HEXPRCTX>(info.exprContext), "MENGE * 2", "Doppelt", &error, &type),
              nullptr);
  }
  void TearDown() override {
    au::ClearAnswers();
    DesignerTest::TearDown();
  }
};

void AddFormula(HWND d, const char* view) {
  if (view) au::SetCheck(d, std::string(view) == "rows" ? IDC_XTAB_VIEWROWS : IDC_XTAB_VIEWCELL, 1);
  au::PickRow(d, IDC_XTAB_FORMULAS, "Doppelt()");
  au::PressButton(d, IDC_XTAB_ADD);
}

TEST_F(XtabWindowTest, ListCreatesThroughTheDesignWindow) {
  std::vector<std::string> listed;
  au::AnswerDialog(RDX_XTAB_LIST_TEMPLATE, [&](HWND list) {
    au::SetCheck(list, IDC_XLIST_FULL, 1);
    au::AnswerDialog(RDX_XTAB_DEFINITION_TEMPLATE, [](HWND d) {
      au::SetFieldText(d, IDC_XTAB_NAME, "Mengen");
      AddFormula(d, nullptr);
      AddFormula(d, "rows");
      AddFormula(d, "cell");
      au::PressButton(d, IDOK);
    });
    au::PressButton(list, IDC_XLIST_CREATE);
    char name[65] = {};
    SendMessage(GetDlgItem(list, IDC_XLIST_LIST), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
    listed.push_back(name);
    EXPECT_EQ(SendMessage(GetDlgItem(list, IDC_XLIST_LIST), LB_GETCURSEL, 0, 0), 0);
    au::PressButton(list, IDOK);
  });
  EXPECT_EQ(Send(RDXM_XTABDIALOG, 0), 1);
  EXPECT_EQ(listed, std::vector<std::string>{"Mengen"});
  auto x = static_cast<WORD>(SendEngine(RPXM_FINDXTAB, 0, "Mengen"));
  ASSERT_NE(x, 0);

  // The wizard on that crosstab, finished on its last page, answers the same id.
  au::AnswerDialog("RDXDLGQX1", [](HWND p) { au::PressButton(p, IDC_XTAB_WIZ_LAST); });
  au::AnswerDialog("RDXDLGQX6", [](HWND p) { au::PressButton(p, IDOK); });
  EXPECT_EQ(Send(RDXM_XTABDIALOGS, 0, MAKELONG(x, 1)), x);
}

}  // namespace
