// The kernel's report document: report files open in the designer inside the frame, by
// the open command, by a link and as a temporary document whose file is gone as soon as
// it opened; Save of a temporary report asks for a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"
#include "resources/appkrn/appkrn_ids.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

namespace au = win::automation;
namespace fs = std::filesystem;

// Drives the report document through the kernel's entry points in a live frame and judges the
// outcome by window messages, the file system and answered dialogs. SetUp gives each test an empty
// folder named after it, with its own copy of the sample report; TearDown drops the documents
// before the frame that holds them and unloads the modules last. The static helpers go from a
// document to its designer child, and from there to the engine, so that tests compare what the
// engine holds instead of what is drawn. Answers to dialogs are queued before the call that opens
// the dialog.
class ReportDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tmp_ = ktest::UseTestEnvironment(); }
  void SetUp() override {
    ASSERT_TRUE(appkrn::RegisterReportDocument());
    // The type number comes from the extension of a path; the named file is not created by the
    // test. A negative number stops the test here.
    type_ = FLTLGETTYPEFROMEXT("C:\\REPORTS\\SALES.JRP", 1, 0);
    ASSERT_GE(type_, 0);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    au::ClearDialogs();
    folder_ = fs::path(tmp_) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // copy_file below fails when its target exists, and the checks for SAVED.JRP need a folder
    // where no earlier run left one.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    sample_ = (folder_ / "EMPLOYEES.JRP").string();
    fs::copy_file(fs::path(getenv("ORVEK_BUILD_DIR")) / "samples/reports/EMPLOYEES.JRP", sample_);
  }
  void TearDown() override {
    appkrn::DiscardAllDocuments();
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
  }
  static HWND DesignOf(HWND document) { return GetDlgItem(document, 1); }
  static HWND EngineOf(HWND document) {
    // One result carries two values: the low word is the engine's window, the high word the
    // report's number in that engine, which Inputs takes.
    return WordToHandle<HWND>(LOWORD(SendMessage(DesignOf(document), RDXM_GETENGINE, 0, 0)));
  }
  // The inputs of the report the document shows.
  static std::vector<std::string> Inputs(HWND document) {
    HWND engine = EngineOf(document);
    std::vector<std::string> out;
    RpxReportInfo info{};
    WORD report = HIWORD(SendMessage(DesignOf(document), RDXM_GETENGINE, 0, 0));
    // A refused request gives an empty list, so a test that expects inputs fails here as well.
    if (!SendMessage(engine, RPXM_GETREPORTINFO, report, reinterpret_cast<LPARAM>(&info))) return out;
    // The inputs form a chain: each record names the next one and 0 ends it. Names keep the
    // chain's order, so comparing two lists compares the order too.
    for (WORD id = info.firstInput; id;) {
      RpxInputRecord r{};
      if (!SendMessage(engine, RPXM_GETINPUT, id, reinterpret_cast<LPARAM>(&r))) break;
      out.push_back(r.name);
      id = r.next;
    }
    return out;
  }
  // The message's result goes to untitled: 0 for a report with a file, 1 for one without. The
  // message carries no buffer size, so the 260 bytes here must be enough.
  static std::string FileName(HWND document, LRESULT* untitled) {
    char name[260] = {};
    *untitled = SendMessage(document, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
    return name;
  }
  static std::string Caption(HWND w) {
    char text[260] = {};
    GetWindowText(w, text, sizeof text);
    return text;
  }

  static std::string tmp_;
  int type_ = -1;
  fs::path folder_;
  std::string sample_;
};
std::string ReportDocument::tmp_;

TEST_F(ReportDocument, AReportFileOpensInTheDesignerInsideTheFrame) {
  HWND doc = appkrn::CreateDocument(type_, KRNCREATEDOC_OPEN, "", "", "", sample_.c_str());
  ASSERT_NE(doc, nullptr);
  au::RunUntilIdle();
  EXPECT_EQ(GetParent(doc), appkrn::MdiClient());
  EXPECT_EQ(SendMessage(doc, KDM_GETTYPE, 0, 0), DOCTYPE_REPORT);
  EXPECT_EQ(appkrn::DocTypeOfWindow(doc), type_);
  char cls[64] = {};
  GetClassName(DesignOf(doc), cls, sizeof cls);
  EXPECT_STREQ(cls, RDX_CLASSNAME);
  EXPECT_FALSE(Inputs(doc).empty());
  LRESULT untitled = -1;
  std::string name = FileName(doc, &untitled);
  EXPECT_EQ(untitled, 0);
  EXPECT_NE(name.find("EMPLOYEES.JRP"), std::string::npos) << name;
  EXPECT_EQ(Caption(doc), name);
  EXPECT_EQ(appkrn::Documents().size(), 1u);
  // An unchanged report closes without a question.
  EXPECT_TRUE(appkrn::CloseDocument(doc));
  au::RunUntilIdle();
  EXPECT_TRUE(appkrn::Documents().empty());
}

TEST_F(ReportDocument, ALinkToAReportFileAndAMissingFile) {
  HWND doc = LINKOPENDOCUMENT(LINKGETDDETEXT(LINKTEXT_SERVICE), "EMPLOYEES.JRP", folder_.c_str(), 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(appkrn::DocTypeOfWindow(doc), type_);
  // The same link again answers with the window already open, not with a second document.
  EXPECT_EQ(LINKOPENDOCUMENT(LINKGETDDETEXT(LINKTEXT_SERVICE), "EMPLOYEES.JRP", folder_.c_str(), 0), doc);

  au::AnswerMessageBox("MISSING.JRP", IDOK);
  DocOpenInfo open{};
  open.x = open.y = open.cx = open.cy = DOCOPEN_DEFAULTPOS;
  std::string missing = (folder_ / "MISSING.JRP").string();
  lstrcpyn(open.fileName, missing.c_str(), sizeof open.fileName);
  // The message box comes up inside this call, so its answer had to be queued above. Failure is a
  // null window, and the list still holds only the linked report.
  EXPECT_EQ(DOCCREATEDOCUMENT(type_, KRNCREATEDOC_OPEN, &open), nullptr);
  EXPECT_EQ(appkrn::Documents().size(), 1u);
}

// A generated report: read while the document is created, deleted right after, and
// saved only under a name the user gives.
TEST_F(ReportDocument, ATemporaryReportAsksForANameWhenSaved) {
  DocOpenInfo open{};
  open.x = open.y = open.cx = open.cy = DOCOPEN_DEFAULTPOS;
  lstrcpyn(open.fileName, sample_.c_str(), sizeof open.fileName);
  open.flags = DOCOPEN_TEMPFILE;
  HWND doc = DOCCREATEDOCUMENT(type_, KRNCREATEDOC_OPEN, &open);
  ASSERT_NE(doc, nullptr);
  // Deleting before the message loop runs proves that the report was read within the creating
  // call; a read put off to a queued message would find no file.
  ASSERT_TRUE(fs::remove(sample_));
  au::RunUntilIdle();
  std::vector<std::string> inputs = Inputs(doc);
  EXPECT_FALSE(inputs.empty());
  LRESULT untitled = -1;
  EXPECT_EQ(FileName(doc, &untitled), "Bericht1");
  EXPECT_EQ(untitled, 1);

  // Closing asks, since the report is nowhere else; Cancel keeps it.
  au::AnswerMessageBox("Bericht1", IDCANCEL);
  EXPECT_FALSE(appkrn::CloseDocument(doc));
  ASSERT_TRUE(IsWindow(doc));

  // Save asks for the name, and Cancel there saves nothing.
  au::AnswerDialog("FILEDIALOG", [](HWND dialog) { au::PressButton(dialog, IDCANCEL); });
  EXPECT_FALSE(DLLSAVEACTIVITY(appkrn::FrameWindow(), doc));
  EXPECT_FALSE(fs::exists(sample_));

  std::string saved = (folder_ / "SAVED.JRP").string();
  std::string asked;
  au::AnswerDialog("FILEDIALOG", [&](HWND dialog) {
    char caption[64] = {};
    GetWindowText(dialog, caption, sizeof caption);
    // Copied while the dialog still exists, as it is gone once the save returns.
    asked = caption;
    au::SetFieldText(dialog, IDC_FILE_NAME, saved.c_str());
    au::PressButton(dialog, IDOK);
  });
  ASSERT_TRUE(DLLSAVEACTIVITY(appkrn::FrameWindow(), doc));
  EXPECT_EQ(asked, "Bericht speichern unter");
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(sample_));
  std::string name = FileName(doc, &untitled);
  EXPECT_EQ(untitled, 0);
  EXPECT_NE(name.find("SAVED.JRP"), std::string::npos) << name;
  // Saving has cleared the engine's modified flag, so the close below needs no queued answer.
  EXPECT_EQ(SendMessage(EngineOf(doc), RPXM_GETMODIFIED, 0, 0), 0);
  EXPECT_TRUE(appkrn::CloseDocument(doc));  // saved: no question
  au::RunUntilIdle();

  // The saved file is a report of the same inputs.
  HWND again = appkrn::CreateDocument(type_, KRNCREATEDOC_OPEN, "", "", "", saved.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Inputs(again), inputs);
}

}  // namespace
