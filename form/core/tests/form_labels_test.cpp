// Mailing-label layouts: inch texts, the INI round trip, the page geometry, and the
// dialog inside the kernel (adding a layout, refusing what the section cannot hold, and
// undoing a count below 1).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "form/core/form_labels.h"
#include "form/core/form_prefs.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;

// Lengths are held as whole hundredths of an inch. Writing gives two decimals and no leading zero,
// so 5 becomes ".05", and a negative value becomes an empty text. Reading takes at most two
// decimals after a point and answers -1 for what it refuses, so -1 also survives the round trip
// through "".
TEST(FormLabelInches, WrittenAndRead) {
  struct Case {
    int hundredths;
    const char* text;
  } written[] = {{5, ".05"}, {45, ".45"}, {400, "4.00"}, {0, ".00"}, {1234, "12.34"}, {-1, ""}};
  for (const Case& c : written) {
    char text[16];
    FormLabelInchText(c.hundredths, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.hundredths;
  }
  struct Read {
    const char* text;
    int hundredths;
  } read[] = {{"4", 400},  {"4.5", 450},  {"4.50", 450}, {".19", 19},  {".5", 50},   {"4.", 400},
              {"4,5", -1}, {"4.505", -1}, {"", -1},      {"-1", -1},   {"x", -1},    {"1.2.3", -1}};
  for (const Read& r : read) EXPECT_EQ(FormLabelReadInches(r.text), r.hundredths) << r.text;
}

// The name becomes the key of an INI line, where "=", brackets, ";" and line breaks have meanings
// of their own and blanks at the ends would be lost. Commas, quotes and inner blanks do no harm
// there.
TEST(FormLabelNames, OnlyWhatAKeyCanHold) {
  for (const char* good : {"Adressen", "Disketten 3,5\"", "A b"}) EXPECT_TRUE(FormLabelNameIsValid(good)) << good;
  for (const char* bad : {"", "a=b", "[x]", "a;b", "a\nb", " a", "a "}) EXPECT_FALSE(FormLabelNameIsValid(bad)) << bad;
}

TEST(FormLabelPage, RowsFromTheBottomColumnsFromTheLeftGapsShared) {
  FormLabelLayout l{};
  l.width = 250, l.height = 100, l.across = 3, l.down = 10, l.left = 19, l.top = 50, l.right = 19, l.bottom = 50;
  std::vector<RECT> r = FormLabelRects(l);
  ASSERT_EQ(r.size(), 30u);
  // (850 - 750 - 38) / 2 = 31 across, (1100 - 1000 - 100) / 9 = 0 down.
  EXPECT_EQ(r[0].left, 19);
  // Each column starts a label width and a gap after the one before: 19 + 250 + 31 = 300, then 300
  // + 250 + 31 = 581. The last one ends at 831, which is 850 less the right margin.
  EXPECT_EQ(r[1].left, 300);
  EXPECT_EQ(r[2].left, 581);
  EXPECT_EQ(r[2].right, 831);
  EXPECT_EQ(r[0].bottom, 50);
  EXPECT_EQ(r[0].top, 150);
  // Labels are numbered along a row before going up, so 29 is row 9, column 2. Its bottom is 50 +
  // 9 * 100 = 950 and, as y grows upwards, its top is 1050.
  EXPECT_EQ(r[29].top, 1050);
  l.across = 1, l.down = 0;
  EXPECT_TRUE(FormLabelRects(l).empty());
}

// Gives each test an emptied folder named after it and an INI path inside. The loaded layouts
// outlive a test, so they are freed both before and after it.
class FormLabelStore : public ::testing::Test {
 protected:
  std::string dir, ini;
  void SetUp() override {
    dir = std::string(getenv("ORVEK_TEST_TMP")) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ini = dir + "/LABELS.INI";
    FormSetIniPath(ini.c_str());
    FormFreeLabelLayouts();
  }
  void TearDown() override { FormFreeLabelLayouts(); }
  // The INI file's bytes as written, or an empty string if there is no file.
  std::string File() {
    std::ifstream in(ini, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(FormLabelStore, WithoutASectionOneLayoutOfNothing) {
  FormLoadLabelLayouts(nullptr);
  ASSERT_EQ(FormLabelLayoutCount(), 1);
  FormLabelLayout* l = FormLabelLayoutAt(0);
  EXPECT_STREQ(l->name, "Keine Beschriftung");
  EXPECT_EQ(l->width + l->height + l->across + l->down + l->left + l->top + l->right + l->bottom, 0);
}

TEST_F(FormLabelStore, WrittenAndReadBackUnchanged) {
  FormLabelLayout l{};
  lstrcpyn(l.name, "Adressen", sizeof l.name);
  l.width = 250, l.height = 100, l.across = 3, l.down = 10, l.left = 19, l.top = 50, l.right = 19, l.bottom = 0;
  ASSERT_TRUE(FormSaveLabelLayouts(&l, 1));
  // Lengths are stored as inch texts and the two counts as plain numbers; a zero margin is written
  // as .00 rather than left out.
  EXPECT_NE(File().find("Adressen=2.50,1.00,3,10,.19,.50,.19,.00"), std::string::npos) << File();
  FormLoadLabelLayouts(nullptr);
  ASSERT_EQ(FormLabelLayoutCount(), 1);
  FormLabelLayout* back = FormLabelLayoutAt(0);
  EXPECT_STREQ(back->name, "Adressen");
  // Compares 16 raw bytes from width on, so moving or resizing the layout's number fields changes
  // what is checked.
  EXPECT_EQ(std::memcmp(&back->width, &l.width, 16), 0);
  // A name the section cannot hold is never written.
  lstrcpyn(l.name, "a=b", sizeof l.name);
  EXPECT_FALSE(FormSaveLabelLayouts(&l, 1));
  // A refused save must leave the entry saved earlier in place.
  EXPECT_NE(File().find("Adressen="), std::string::npos);
}

class FormLabelDialog : public FormLabelStore {
 protected:
  void SetUp() override {
    FormLabelStore::SetUp();
    // The environment has to be set before the module is loaded, so that settings are looked for
    // in the test's own folder.
    setenv("ORVEK_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    ASSERT_TRUE(appkrn::LoadDocumentModule("FRMDOC"));
    // Repeated after loading, so that the test's file applies whatever path or layouts the module
    // has set up by then.
    FormSetIniPath(ini.c_str());
    FormFreeLabelLayouts();
  }
  void TearDown() override {
    au::ClearAnswers();
    au::ClearMessageBoxes();
    FormLabelStore::TearDown();
    appkrn::UnloadModules();
  }
};

TEST_F(FormLabelDialog, AddsALayoutRefusesABadNameAndUndoesACountBelowOne) {
  std::string across, buttons;
  au::AnswerMessageBox("Form Dokument Fehler", IDOK, -1);
  // The handler runs while FormEditLabelLayouts has the dialog up, so it is registered first and
  // hands its findings out through the captured strings.
  au::AnswerDialog("Define Label", [&](HWND d) {
    EXPECT_EQ(au::FieldText(d, 18), "Keine Beschriftung");
    au::SetFieldText(d, 18, "Disketten");
    buttons = std::string(IsWindowEnabled(GetDlgItem(d, 104)) ? "add" : "") +
              (IsWindowEnabled(GetDlgItem(d, 105)) ? " change" : "");
    // Fields 14 to 17 do not follow the file's order of left, top, right, bottom: .5, .25, .25, .5
    // typed here are saved as .25, .50, .25, .50.
    for (auto [id, text] : {std::pair{10, "2.75"}, {11, "2.5"}, {12, "2"}, {13, "4"}, {14, ".5"}, {15, ".25"},
                            {16, ".25"}, {17, ".5"}})
      au::SetFieldText(d, id, text);
    // A count below 1 does not stay.
    SendDlgItemMessage(d, 12, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    SendDlgItemMessage(d, 12, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("0"));
    // Read before any button is pressed, so it is the change itself that brings the 2 back, not
    // the check made when adding.
    across = au::FieldText(d, 12);
    au::PressButton(d, 104);
    au::SetFieldText(d, 18, "a=b");
    au::PressButton(d, 104);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(FormEditLabelLayouts(nullptr), 1);
  EXPECT_EQ(buttons, "add");
  EXPECT_EQ(across, "2");
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown().back().text.find("Beschriftung"), std::string::npos);
  std::string file = File();
  EXPECT_NE(file.find("Keine Beschriftung="), std::string::npos) << file;
  EXPECT_NE(file.find("Disketten=2.75,2.50,2,4,.25,.50,.25,.50"), std::string::npos) << file;
  EXPECT_EQ(file.find("a=b"), std::string::npos) << file;
}

// An INI file that cannot be written is named in the message, and the dialog stays up.
TEST_F(FormLabelDialog, AnUnwritableFileIsNamedAndTheDialogStays) {
  // A plain file where the path needs a folder makes writing fail for every user, which permission
  // bits would not do for root.
  std::ofstream(dir + "/blocked") << "a file, not a folder";
  std::string unwritable = dir + "/blocked/LABELS.INI";
  FormSetIniPath(unwritable.c_str());
  bool stayed = false;
  au::AnswerMessageBox("Form Dokument Fehler", IDOK, -1);
  au::AnswerDialog("Define Label", [&](HWND d) {
    au::PressButton(d, IDOK);
    stayed = !au::DialogEnded(d);
    // The failed OK leaves the dialog open, so Cancel has to end it for the call below to return,
    // with 0.
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(FormEditLabelLayouts(nullptr), 0);
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown().back().text.find("blocked"), std::string::npos)
      << au::MessageBoxesShown().back().text;
}

}  // namespace
