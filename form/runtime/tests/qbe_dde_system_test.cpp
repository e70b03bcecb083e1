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
#include "form/core/tests/served_rows.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "tests/support/dde_client.h"

namespace {

namespace au = win::automation;
using Rows = std::vector<std::string>;

class QbeDde : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/q";
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    std::string build = getenv("ORVEK_BUILD_DIR");
    std::filesystem::copy_file(build + "/samples/demo.sqlite", tmp + "/demo.sqlite");
    std::filesystem::copy_file(build + "/samples/forms/EMPLOYEES.JFM", tmp + "/EMPLOYEES.JFM");
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nDEMO=sqlite:" << tmp << "/demo.sqlite\n"
                                             << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    window = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/EMPLOYEES.JFM").c_str());
    au::RunUntilIdle();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(FormIsRunMode(FormDocumentOf(window)));
  }
  void TearDown() override {
    for (HWND w : appkrn::Documents()) SendMessage(w, KDM_CLOSE, 0, 0);
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearAnswers();
    au::ClearMessageBoxes();
    appkrn::UnloadModules();
  }
  // The condition typed into LASTNAME in query-by-example mode, then the query run.
  void Type(const char* condition) {
    SendMessage(window, WM_COMMAND, 7216, 0);
    au::RunUntilIdle();
    FormObject* field = FomFindChildByName(FormDocumentOf(window)->form, "LASTNAME");
    ASSERT_TRUE(field && field->window);
    SetFocus(field->window);
    SetWindowText(field->window, condition);
    SendMessage(window, WM_COMMAND, 7218, 0);
    au::RunUntilIdle();
  }
  // The employees the form's query holds: number and name.
  Rows Employees() {
    formtest::ServedRows served(window);
    EXPECT_TRUE(served.ok());
    Rows rows;
    for (const std::string& row : served.Walk()) rows.push_back(row.substr(0, row.find('|', row.find('|') + 1)));
    return rows;
  }

  std::string tmp;
  HWND window = nullptr;
};

TEST_F(QbeDde, SetQbeTextFindsWhatTypingTheConditionFinds) {
  ASSERT_NO_FATAL_FAILURE(Type("Ke%"));
  Rows typed = Employees();
  EXPECT_EQ(typed, (Rows{"1001|Keller 1", "1013|Keller 13", "1025|Keller 25", "1037|Keller 37", "1049|Keller 49", "end"}));
  ASSERT_NO_FATAL_FAILURE(Type(""));
  EXPECT_EQ(Employees().size(), 61u);  // every employee again

  ddetest::DdeClient client;
  char file[FORM_FILESIZE] = "";
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(file));
  client.Initiate(window, LINKGETDDETEXT(LINKTEXT_SERVICE), file);
  au::RunUntilIdle();
  ASSERT_NE(client.server(), nullptr);
  EXPECT_EQ(client.Execute("[SetQBEText(LASTNAME,Ke%)]"), "ack yes commands");
  au::RunUntilIdle();
  EXPECT_EQ(Employees(), typed);
}

}  // namespace
