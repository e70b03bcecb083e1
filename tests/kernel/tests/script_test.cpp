// Scripted runs: the New dialog and the login driven by a script, a screenshot and a
// window dump written, and a failing line reported with its number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

namespace au = win::automation;
using ::testing::HasSubstr;
using ::testing::Not;

class KernelScript : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = getenv("ORVEK_TEST_TMP");
    mkdir(tmp_.c_str(), 0700);
    setenv("ORVEK_CONFIG_HOME", (tmp_ + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
  }
  void SetUp() override {
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    au::ClearDialogs();
  }
  void TearDown() override {
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string tmp_;
};
std::string KernelScript::tmp_;

TEST_F(KernelScript, DrivesNewAndLoginAndWritesAScreenshot) {
  std::string failure;
  int r = appkrn::RunScriptText(R"(# a new document on the sample database
answer dialog NEWDOCUMENT
  pick 100 Test
  press OK
end
answer dialog LOGIN
  set 100 DEMO
  set 101 SYSADM
  set 102 "pass word"
  press OK
end
menu File/New...
assert-documents 1
assert-text active doc1
screenshot shot.png
write-text tree.txt frame
)", tmp_, failure);
  ASSERT_EQ(r, 0) << failure;
  struct stat st;
  ASSERT_EQ(stat((tmp_ + "/shot.png").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 100);
  std::string tree = Read(tmp_ + "/tree.txt");
  EXPECT_THAT(tree, HasSubstr("MDICLIENT"));
  EXPECT_THAT(tree, HasSubstr("doc1"));
  // The password field never shows the password, and nothing kept it.
  bool sawLogin = false;
  for (const auto& d : au::DialogsShown()) {
    if (d.name != "LOGIN") continue;
    sawLogin = true;
    for (const auto& c : d.closed) {
      if (c.id == 102) {
        EXPECT_EQ(c.text, "");
      }
    }
  }
  EXPECT_TRUE(sawLogin);
  for (const auto& note : appkrn::LogNotes()) EXPECT_THAT(note, Not(HasSubstr("pass word")));
  EXPECT_THAT(tree, Not(HasSubstr("pass word")));
}

TEST_F(KernelScript, AFailingLineStopsTheRunWithItsNumber) {
  struct Case {
    const char* script;
    const char* failure;
  } cases[] = {
      {"wait idle\nmenu File/Nothing\nwait idle\n", "line 2: menu File/Nothing"},
      {"assert-documents 3\n", "0 documents are open"},
      {"answer dialog LOGIN\n  press OK\n", "answer block without end"},
      {"frobnicate\n", "unknown action"},
      {"type \"open\n", "unclosed quote"},
  };
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(appkrn::RunScriptText(c.script, tmp_, failure), 1) << c.script;
    EXPECT_THAT(failure, HasSubstr(c.failure)) << c.script;
  }
}

// The rows a result table shows, served to the table control by the test.
const char* const kCells[][3] = {{"1", "Anna", "x"}, {"2", "tab\there", "y"}, {"3", "back\\slash", "z"}};

BOOL FetchCells(WORD, HWND table, LONG row) {
  if (row < 0 || row >= 3) return FALSE;
  for (int c = 0; c < 3; ++c) SendMessage(table, TBLM_SETCELLTEXT, c + 1, reinterpret_cast<LPARAM>(kCells[row][c]));
  return TRUE;
}

// A result table in a document window, its third column hidden.
HWND AddResultTable(HWND document) {
  const char* titles[] = {"NO", "NAME", "SECRET"};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(4));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = 3;
  b->rowLimit = 32753;
  b->initialView = TCB_VIEW_TABLE;
  b->word12 = 9;
  for (int i = 0; i < 3; ++i) {
    b->columns[i].pixelWidth = 60;
    b->columns[i].dataWidth = 20;
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
    b->columns[i].ordinary = 1;
    b->columns[i].title = titles[i];
  }
  HWND table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, document, nullptr, nullptr, b);
  GlobalUnlock(h);
  GlobalFree(h);
  if (!table) return nullptr;
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  SendMessage(table, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&FetchCells)));
  HWND third = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, 2, 0));
  SendMessage(third, TBLM_SETCOLUMNSTATE, 1, TBLCOL_HIDDEN);
  return table;
}

TEST_F(KernelScript, WritesTheRowsOfAResultTable) {
  std::string failure;
  ASSERT_EQ(appkrn::RunScriptText("new Test DEMO sysadm\n", tmp_, failure), 0) << failure;
  HWND doc = appkrn::ActiveDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(AddResultTable(doc), nullptr);
  std::remove((tmp_ + "/rows.txt").c_str());
  ASSERT_EQ(appkrn::RunScriptText("write-rows rows.txt\nwrite-rows named.txt doc1\n", tmp_, failure), 0) << failure;
  const char* expected = "NO\tNAME\n1\tAnna\n2\ttab\\there\n3\tback\\\\slash\n";
  EXPECT_EQ(Read(tmp_ + "/rows.txt"), expected);
  EXPECT_EQ(Read(tmp_ + "/named.txt"), expected);
  struct Case {
    const char* script;
    const char* failure;
  } cases[] = {
      {"write-rows x.txt nosuchwindow\n", "no window nosuchwindow"},
      {"write-rows x.txt class:MDICLIENT\nwrite-rows /no/such/folder/x.txt\n", "line 2: write-rows /no/such/folder/x.txt: cannot write"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appkrn::RunScriptText(c.script, tmp_, failure), 1) << c.script;
    EXPECT_THAT(failure, HasSubstr(c.failure)) << c.script;
  }
  ASSERT_TRUE(appkrn::CloseDocument(doc));
  EXPECT_EQ(appkrn::RunScriptText("write-rows x.txt\n", tmp_, failure), 1);
  EXPECT_THAT(failure, HasSubstr("no active document"));
}

TEST_F(KernelScript, PrinterSetupWithoutADocumentStoresTheDefaultPrinter) {
  WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
  std::string failure;
  ASSERT_EQ(appkrn::RunScriptText(R"(answer dialog "Print Setup"
  pick 0x0470 "Orvek Text on FILE:"
  press ok
end
menu "File/Printer Setup..."
)", tmp_, failure), 0) << failure;
  char device[128] = {};
  GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Orvek Text,TEXT,FILE:");
  // Cancelled, nothing changes.
  ASSERT_EQ(appkrn::RunScriptText(R"(answer dialog "Print Setup"
  pick 0x0470 "Orvek PDF on FILE:"
  press cancel
end
menu "File/Printer Setup..."
)", tmp_, failure), 0) << failure;
  GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Orvek Text,TEXT,FILE:");
}

}  // namespace
