// The tool library's file dialogs answered through automation: the file chosen and
// opened, cancel, the type list and its choice, the caption, the save dialog's starting
// folder from the OFSTRUCT, the added extension and the overwrite prompt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolslib/toolslib.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"

namespace {

namespace a = win::automation;
namespace fs = std::filesystem;

// Gives each test a fresh folder mapped to drive R:, with one report and one CSV file, and no
// answers or boxes left from earlier tests. ORVEK_TEST_TMP must be set. The members are the in and
// out arguments of the dialog calls.
class ToolsFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(std::getenv("ORVEK_TEST_TMP")) / "toolsfiles";
    fs::remove_all(root);
    fs::create_directories(root / "Reports");
    // The mixed case matters: the tests name the file in capitals and expect the spelling on disk
    // back. The six bytes of content are read again through the opened handle.
    std::ofstream(root / "Reports" / "Sales.JRP") << "report";
    std::ofstream(root / "Reports" / "data.csv") << "a;b";
    setenv("ORVEK_DRIVE_R", root.c_str(), 1);
    a::ClearAnswers();
    a::ClearDialogs();
    a::ClearMessageBoxes();
    std::memset(&of, 0, sizeof of);
    std::memset(name, 0, sizeof name);
  }
  // Returns the rows of the control with this id. An unknown id gives an empty list, the same as a
  // control without rows.
  static std::vector<std::string> Rows(HWND dlg, int id) {
    for (auto& c : a::DescribeControls(dlg))
      if (c.id == id) return c.rows;
    return {};
  }
  // Runs the open dialog with the *.JRP filter on the fixture's members, so a test sets name
  // beforehand and reads of, handle and name afterwards.
  int Open() {
    return ToolsOpenFileDlg(nullptr, &of, &handle, "Report", name, "*.JRP", 0, 0, "",
                            "ORVEK.HLP", 0, 500);
  }
  fs::path root;
  OFSTRUCT of;
  HFILE handle = 0;
  char name[128];
};

TEST_F(ToolsFileDialogs, OpenAnswersTheChosenFileAlreadyOpened) {
  std::vector<std::string> types, files;
  std::strcpy(name, "R:\\REPORTS\\SALES.JRP");
  std::string offered;
  // The literal is split because the f's are hex digits and would otherwise be read as part of the
  // \xD6 escape.
  a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
    types = Rows(dlg, cmb1);
    files = Rows(dlg, lst1);
    char buf[128];
    GetDlgItemText(dlg, edt1, buf, sizeof buf);
    offered = buf;
    a::PressButton(dlg, IDOK);
  });
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(types, (std::vector<std::string>{"Report (*.JRP)", "All Files (*.*)"}));
  // The list shows names in small letters, and data.csv is left out by the *.JRP filter.
  EXPECT_EQ(files, (std::vector<std::string>{"sales.jrp"}));
  EXPECT_NE(offered.find("SALES.JRP"), std::string::npos) << offered;
  EXPECT_STREQ(of.szPathName, "R:\\Reports\\Sales.JRP");
  EXPECT_STREQ(name, of.szPathName);
  ASSERT_NE(handle, HFILE_ERROR);
  char buf[16] = {};
  // Sixteen bytes are asked for and six come back; the zeroed buffer keeps the text terminated for
  // the comparison.
  EXPECT_EQ(_lread(handle, buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "report");
  _lclose(handle);
}

TEST_F(ToolsFileDialogs, OpenCancelledOrRefusedAnswersZeroWithoutAHandle) {
  a::AnswerDialog("\xD6" "ffnen", [](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(handle, HFILE_ERROR);
  // A name that does not exist is refused by the dialog, which stays open.
  a::AnswerMessageBox("\xD6" "ffnen", IDOK);
  a::AnswerDialog("\xD6" "ffnen", [](HWND dlg) {
    a::SetFieldText(dlg, edt1, "R:\\REPORTS\\MISSING.JRP");
    a::PressButton(dlg, IDOK);
    // The refused name leaves the dialog open, so the script has to cancel it for Open to return.
    a::PressButton(dlg, IDCANCEL);
  });
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(handle, HFILE_ERROR);
  // The one box belongs to the missing file; the plain cancel before it showed none.
  EXPECT_EQ(a::MessageBoxesShown().size(), 1u);
}

TEST_F(ToolsFileDialogs, OpenWithCaptionAndAllFilesChoice) {
  std::vector<std::string> files;
  a::AnswerDialog("Open Link - Sales", [&](HWND dlg) {
    a::SetFieldText(dlg, edt1, "R:\\REPORTS");
    a::PressButton(dlg, IDOK);  // a folder: the dialog moves there
    // Row 1 is the "All Files" type, after which both files are listed although the call asked for
    // *.CSV.
    a::PickRowIndex(dlg, cmb1, 1);
    files = Rows(dlg, lst1);
    a::PickRow(dlg, lst1, "data.csv");
    a::PressButton(dlg, IDOK);
  });
  ASSERT_EQ(ToolsOpenFileDlgEx(nullptr, &of, &handle, "Open Link File", name, "*.CSV", 0, -1,
                               "", "ORVEK.HLP", 0, 506, "Open Link - Sales"),
            1);
  EXPECT_EQ(files, (std::vector<std::string>{"data.csv", "sales.jrp"}));
  EXPECT_STREQ(of.szPathName, "R:\\Reports\\data.csv");
  EXPECT_NE(handle, HFILE_ERROR);
  _lclose(handle);
}

TEST_F(ToolsFileDialogs, SaveStartsAtTheCurrentFileAddsTheExtensionAndAsksToReplace) {
  // One save: the name typed, the answer to the overwrite prompt, the dialog's return value and
  // the full path expected. A null path means the names are not checked.
  struct Case {
    const char* typed;  // nullptr: keep the name offered
    int replaceAnswer;  // 0: no prompt expected
    int result;
    const char* path;
  } cases[] = {
      {"Summary", 0, 1, "R:\\Reports\\Summary.JRP"},
      {nullptr, IDYES, 1, "R:\\Reports\\Sales.JRP"},
      {nullptr, IDNO, 0, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "offered");
    a::ClearMessageBoxes();
    // OpenFile is called for the path it writes into the OFSTRUCT, which gives the dialog its
    // folder and offered name. The handle itself is not needed and is closed at once.
    HFILE h = OpenFile("R:\\REPORTS\\SALES.JRP", &of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    // This name must not be offered: the check below expects Sales.JRP, taken from the OFSTRUCT.
    std::strcpy(name, "old");
    std::string offered;
    if (c.replaceAnswer) a::AnswerMessageBox("Speichern unter", c.replaceAnswer);
    a::AnswerDialog("Speichern unter", [&](HWND dlg) {
      char buf[128];
      GetDlgItemText(dlg, edt1, buf, sizeof buf);
      offered = buf;
      // "Summary" has no extension, so the *.JRP filter supplies it and the result is
      // R:\Reports\Summary.JRP.
      if (c.typed) a::SetFieldText(dlg, edt1, c.typed);
      a::PressButton(dlg, IDOK);
      // Answering No to the prompt returns to the open dialog, which then needs a cancel to end
      // with 0.
      if (!c.result) a::PressButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(ToolsSaveFileDlg(nullptr, &of, name, "*.JRP", "Report", "ORVEK.HLP", 0, 502),
              c.result);
    EXPECT_EQ(offered, "Sales.JRP");
    EXPECT_EQ(a::MessageBoxesShown().size(), c.replaceAnswer ? 1u : 0u);
    if (c.path) {
      EXPECT_STREQ(name, c.path);
      EXPECT_STREQ(of.szPathName, c.path);
    }
    // The dialog only hands back a name; writing the file is left to the caller.
    EXPECT_FALSE(fs::exists(root / "Reports" / "Summary.JRP"));  // nothing is created
  }
}

}  // namespace
