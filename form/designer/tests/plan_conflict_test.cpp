// Plan conflicts of a master with two dependents shown in table windows: removing both
// asks once when "&Alle" answers the first; Cancel on the second drops the marks made for
// the first (string 96) and keeps the old plan; a new master asks with "&Alle" disabled
// and deleting removes every windowed object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/master_detail_form.h"
#include "form/designer/fet_services.h"
#include "form/designer/link_window.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;

// Each test starts from a form opened in design mode with its plan window up: master M with the
// dependents D1 and D2. A test changes the plan, sets up its answers and calls FetLeavePlanMode,
// which asks the conflicts.
class PlanConflict : public ::testing::Test {
 protected:
  std::string tmp;
  HWND window = nullptr;
  FormDocument* d = nullptr;

  void SetUp() override {
    tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/pc";
    // A database left by the test before would make CREATE TABLE fail.
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    std::string make = "sqlite3 '" + tmp + "/plan.sqlite' \""
                       "CREATE TABLE M (MID INTEGER PRIMARY KEY, MNAME VARCHAR(20));"
                       "CREATE TABLE D1 (D1ID INTEGER PRIMARY KEY, MID INTEGER, V VARCHAR(10));"
                       "CREATE TABLE D2 (D2ID INTEGER PRIMARY KEY, MID INTEGER, W VARCHAR(10));\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nPLAN=sqlite:" << tmp << "/plan.sqlite\n";
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    ASSERT_TRUE(formtest::WriteMasterDetailForm(tmp + "/PLAN.JFM", "PLAN", "SYSADM", "", "M", {{"MID", 1}, {"MNAME", 4}},
                                                {{"D1", "MID", "MID", {{"V", 4}}}, {"D2", "MID", "MID", {{"W", 4}}}}));
    window = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/PLAN.JFM").c_str());
    au::RunUntilIdle();
    ASSERT_NE(window, nullptr);
    d = FormDocumentOf(window);
    ASSERT_TRUE(d && (d->flagsA & FORMA_DESIGN));
    ASSERT_TRUE(FetCreatePlanWindow(window, d));
    ASSERT_NE(Plan(), nullptr);
    ASSERT_EQ(Plan()->master->dependentCount, 2);
    // Boxes shown while opening are dropped, so the tests see their own.
    au::ClearMessageBoxes();
  }
  void TearDown() override {
    // Documents close before the frame goes, and the modules are unloaded last, after the windows.
    // Unused answers and a pending quit are cleared so that they do not reach the next test.
    for (HWND w : appkrn::Documents()) SendMessage(w, KDM_CLOSE, 0, 0);
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearAnswers();
    au::ClearMessageBoxes();
    appkrn::UnloadModules();
  }

  LinkHeader* Plan() { return LnkHeaderOf(d->planWindow); }
  // Index 0 is D1 and 1 is D2. The tests remove 1 first, so index 0 still means D1 afterwards.
  void RemoveDependent(int index) {
    Plan()->selectedTable = static_cast<SHORT>(index);
    ASSERT_TRUE(LnkRemoveTable(d->planWindow, Plan(), FALSE));
  }
  std::string Tables() {
    auto* t = reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0));
    std::string out;
    // The tables come as strings one after another, ended by an empty one: "M\0D1\0D2\0\0" gives
    // "M,D1,D2"; no list gives an empty text.
    for (; t && *t; t += std::strlen(t) + 1) out += std::string(out.empty() ? "" : ",") + t;
    return out;
  }
  int Windowed() {
    return static_cast<int>(FomEnumObjects(d->form, nullptr, TRUE, nullptr, 0, 0, FOME_WINDOWED | FOME_COUNT | FOME_EVERY));
  }
  // Answers the next conflict dialog: the radio button to pick, the button to press; the
  // kind of the dialog seen ("&Alle" enabled or not) is noted.
  std::vector<bool> allEnabled;
  // Sets the answer up without opening anything, so it has to be called before FetLeavePlanMode.
  // Radio 31 deletes the objects; button 100 is "&Alle".
  void Answer(int radio, int button) {
    au::AnswerDialog("PlanConflict", [this, radio, button](HWND dialog) {
      allEnabled.push_back(IsWindowEnabled(GetDlgItem(dialog, 100)));
      CheckRadioButton(dialog, 30, 31, radio);
      SendMessage(dialog, WM_COMMAND, button, 0);
    });
  }
};

TEST_F(PlanConflict, AllAnswersTheSecondDependentToo) {
  RemoveDependent(1);
  RemoveDependent(0);
  // One answer serves two conflicts: button 100 applies the choice of 31 to the other dependent as
  // well, and the single entry in allEnabled shows that no second dialog came.
  Answer(31, 100);
  FetLeavePlanMode(window, d);
  EXPECT_EQ(allEnabled, std::vector<bool>{true});  // asked once
  EXPECT_EQ(FrtFindTableObject(d->form, "D1"), nullptr);
  EXPECT_EQ(FrtFindTableObject(d->form, "D2"), nullptr);
  EXPECT_EQ(Tables(), "M");
  EXPECT_NE(d->formWindow, nullptr);
  EXPECT_FALSE(d->flagsB & FORMB_PLAN);
}

TEST_F(PlanConflict, CancelOnTheSecondKeepsTheOldPlan) {
  RemoveDependent(1);
  RemoveDependent(0);
  Answer(30, IDCANCEL);  // the second asked (D2)
  Answer(31, IDOK);      // the first asked (D1); newer answers are taken first
  au::AnswerMessageBox("Alle offenen L", IDOK);
  // Counted before leaving, so the last check can show that no windowed object was lost.
  int before = Windowed();
  FetLeavePlanMode(window, d);
  EXPECT_EQ(allEnabled.size(), 2u);
  bool told = false;
  for (const auto& box : au::MessageBoxesShown()) told |= box.text.find("Alle offenen L") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(Tables(), "M,D1,D2");
  ASSERT_NE(FrtFindTableObject(d->form, "D1"), nullptr);
  // D1 was answered with deletion before D2 was cancelled, so the cancel has to take both flags
  // back. The ASSERT above keeps a null object from reaching FomTestFlags.
  EXPECT_FALSE(FomTestFlags(FrtFindTableObject(d->form, "D1"), FOMF_DELETEPENDING | FOMF_DROPBINDING));
  EXPECT_EQ(Windowed(), before);
}

TEST_F(PlanConflict, ANewMasterDeletesEveryObject) {
  au::AnswerMessageBox("bis auf eine", IDOK);
  // With -2 D1 goes in as the new master: the tables change from M,D1,D2 to D1,M,D2.
  ASSERT_TRUE(LnkAddTable(d->planWindow, Plan(), -2, "D1", nullptr, TRUE, nullptr));
  Answer(31, IDOK);
  FetLeavePlanMode(window, d);
  EXPECT_EQ(allEnabled, std::vector<bool>{false});
  EXPECT_EQ(Tables(), "D1,M,D2");
  // The three tables stay listed; the deletion takes the objects with windows, down to none.
  EXPECT_EQ(Windowed(), 0);
}

}  // namespace
