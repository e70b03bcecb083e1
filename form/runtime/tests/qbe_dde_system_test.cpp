// Query by example inside the kernel on a copy of DEMO: the condition a DDE client sends
// with "[SetQBEText(LASTNAME,Ke%)]" to the open EMPLOYEES form finds the rows that typing
// Ke% into LASTNAME in query-by-example mode finds, and no other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/tests/served_rows.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/win/automation.h"
#include "tests/support/dde_client.h"

namespace {

namespace au = win::automation;
using Rows = std::vector<std::string>;

class QbeDde : public formtest::FormInFrame {
 protected:
  std::string tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/q";
  std::string ConfigHome() override { return tmp + "/config"; }
  HWND MakeDocument() override {
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/EMPLOYEES.JFM").c_str());
  }
  void SetUp() override {
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::string build = getenv("ORVEK_BUILD_DIR");
    std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
    std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n"
                                             << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FormIsRunMode(d));
  }
  // The condition typed into LASTNAME in query-by-example mode, then the query run.
  void Type(const char* condition) {
    SendMessage(w, WM_COMMAND, 7216, 0);
    au::RunUntilIdle();
    FormObject* field = FomFindChildByName(FormDocumentOf(w)->form, "LASTNAME");
    ASSERT_TRUE(field && field->window);
    SetFocus(field->window);
    SetWindowText(field->window, condition);
    SendMessage(w, WM_COMMAND, 7218, 0);
    au::RunUntilIdle();
  }
  // The employees the form's query holds: number and name.
  Rows Employees() {
    formtest::ServedRows served(w);
    EXPECT_TRUE(served.ok());
    Rows rows;
    for (const std::string& row : served.Walk()) rows.push_back(row.substr(0, row.find('|', row.find('|') + 1)));
    return rows;
  }
};

TEST_F(QbeDde, SetQbeTextFindsWhatTypingTheConditionFinds) {
  ASSERT_NO_FATAL_FAILURE(Type("Ke%"));
  Rows typed = Employees();
  EXPECT_EQ(typed, (Rows{"1001|Keller 1", "1013|Keller 13", "1025|Keller 25", "1037|Keller 37", "1049|Keller 49", "end"}));
  ASSERT_NO_FATAL_FAILURE(Type(""));
  EXPECT_EQ(Employees().size(), 61u);  // every employee again

  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(w, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(w, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  EXPECT_EQ(client.Execute("[SetQBEText(LASTNAME,Ke%)]"), "ack yes commands");
  au::RunUntilIdle();
  EXPECT_EQ(Employees(), typed);
}

}  // namespace
