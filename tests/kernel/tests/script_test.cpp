// Scripted runs: the New dialog and the login driven by a script, a screenshot and a
// window dump written, and a failing line reported with its number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/kernel/modules/ktestdoc.h"
#include "tests/kernel/tests/kernel_fixture.h"
#include "tests/kernel/tests/result_table.h"
#include "tests/support/pg_server.h"

namespace {

namespace au = win::automation;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs script text against a live frame and checks the outcome by windows, written files, recorded
// dialogs and the messages that test documents log. SetUp loads the test document module and
// points its log at log_; TakeLog hands the lines over and empties it, so a check sees only what
// came since the last call. Run turns a script into its failure text, empty on success, while
// ExpectFailures wants a failure holding a given text. Files named in scripts land in tmp_, which
// all tests of the suite share.
class KernelScript : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = ktest::UseTestEnvironment();
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
  }
  void SetUp() override {
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));
    // Attached before a document exists, so that the line for a document's creation is recorded as
    // well.
    ASSERT_TRUE(ktest::SetDocumentLog(0, &log_));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    au::ClearDialogs();
  }
  void TearDown() override {
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    // log_ ends with the test object, so the module must let go of it; the frame is destroyed
    // first, while late messages still have a live vector to go to.
    ktest::SetDocumentLog(0, nullptr);
    appkrn::UnloadModules();
  }
  // Binary, so that line ends and UTF-8 bytes compare exactly. A file that cannot be opened reads
  // as an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }
  // Scripts that fail, each with a text its failure holds.
  struct Failing {
    const char* script;
    const char* failure;
  };
  void ExpectFailures(std::initializer_list<Failing> cases) {
    for (const auto& c : cases) {
      std::string failure;
      EXPECT_EQ(appkrn::RunScriptText(c.script, tmp_, failure), 1) << c.script;
      EXPECT_THAT(failure, HasSubstr(c.failure)) << c.script;
    }
  }
  std::string Run(const std::string& script) {
    std::string failure;
    if (appkrn::RunScriptText(script, tmp_, failure) != 0) return failure;
    return "";
  }
  static std::string tmp_;
  std::vector<std::string> log_;
};
std::string KernelScript::tmp_;

TEST_F(KernelScript, DrivesNewAndLoginAndWritesAScreenshot) {
  std::string failure;
  // The answer blocks stand ahead of the menu line because that line opens both dialogs, one after
  // the other, and does not finish until they have closed.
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
menu Datei/Neu...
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
  // Without this the loop would also pass if no login dialog had been recorded.
  EXPECT_TRUE(sawLogin);
  for (const auto& note : appkrn::LogNotes()) EXPECT_THAT(note, Not(HasSubstr("pass word")));
  EXPECT_THAT(tree, Not(HasSubstr("pass word")));
}

TEST_F(KernelScript, AFailingLineStopsTheRunWithItsNumber) {
  ExpectFailures({
      {"wait idle\nmenu Datei/Nichts\nwait idle\n", "line 2: menu Datei/Nichts"},
      {"assert-documents 3\n", "0 documents are open"},
      {"answer dialog LOGIN\n  press OK\n", "answer block without end"},
      {"frobnicate\n", "unknown action"},
      {"type \"open\n", "unclosed quote"},
      {"# Łódź in a comment is fine\ntype Łódź\n", "line 2: type Łódź: the line is not UTF-8 text, or has a character that Windows-1252 cannot hold"},
      {"type \xFF\xFE\n", "line 1: type ??: the line is not UTF-8"},
  });
}

// A dialog or message box that the script leaves waiting is ended as Cancel would, and
// the script fails on the line that opened it instead of the program waiting for ever.
TEST_F(KernelScript, AModalWindowTheScriptLeavesOpenFailsTheLineThatOpenedIt) {
  ExpectFailures({
      {"answer dialog NEWDOCUMENT\n  pick 100 Nothing\n  press OK\nend\nmenu Datei/Neu...\n",
       "line 5: menu Datei/Neu...: in a dialog answer, line 2: no row \"Nothing\" in 100"},
      {"answer dialog NEWDOCUMENT\n  pick 100 Test\nend\nmenu Datei/Neu...\n",
       "line 4: menu Datei/Neu...: in a dialog answer, the dialog NEWDOCUMENT stayed open after its answer"},
      {"answer dialog NEWDOCUMENT\n  pick 100 Test\n  press OK\nend\nmenu Datei/Neu...\n",
       "line 5: menu Datei/Neu...: in a dialog answer, nothing answers the dialog LOGIN"},
      {"answer dialog NEWDOCUMENT\n  click 100 5 5\n  click 100 5 5000\nend\nmenu Datei/Neu...\n",
       "in a dialog answer, line 3: no enabled control 100 with that point inside"},
      {"answer dialog NEWDOCUMENT\n  click 999 1 1\nend\nmenu Datei/Neu...\n", "no enabled control 999"},
  });
  EXPECT_EQ(appkrn::Documents().size(), 0u);
  EXPECT_EQ(Run("wait idle\n"), "") << "the program goes on after the failures";
}

TEST_F(KernelScript, WritesTheRowsOfAResultTable) {
  std::string failure;
  ASSERT_EQ(appkrn::RunScriptText("new Test DEMO sysadm\n", tmp_, failure), 0) << failure;
  HWND doc = appkrn::ActiveDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(kerneltest::AddResultTable(doc), nullptr);
  // tmp_ is shared, so an older rows.txt could otherwise pass for one that this run failed to
  // write.
  std::remove((tmp_ + "/rows.txt").c_str());
  ASSERT_EQ(appkrn::RunScriptText("write-rows rows.txt\nwrite-rows named.txt doc1\n", tmp_, failure), 0) << failure;
  // The hidden column SECRET is left out of the heading and the rows. A tab within a cell is
  // written as \t and a backslash is doubled, so a real tab always separates two columns.
  const char* expected = "NO\tNAME\n1\tAnna\n2\ttab\\there\n3\tback\\\\slash\n4\tMüller\n";  // UTF-8 out
  EXPECT_EQ(Read(tmp_ + "/rows.txt"), expected);
  EXPECT_EQ(Read(tmp_ + "/named.txt"), expected);
  ExpectFailures({
      {"write-rows x.txt nosuchwindow\n", "no window nosuchwindow"},
      {"write-rows x.txt class:MDICLIENT\nwrite-rows /no/such/folder/x.txt\n", "line 2: write-rows /no/such/folder/x.txt: cannot write"},
  });
  ASSERT_TRUE(appkrn::CloseDocument(doc));
  EXPECT_EQ(appkrn::RunScriptText("write-rows x.txt\n", tmp_, failure), 1);
  EXPECT_THAT(failure, HasSubstr("no active document"));
}

TEST_F(KernelScript, PrinterSetupWithoutADocumentStoresTheDefaultPrinter) {
  // Starts from the other printer, so that the choice of the text printer shows as a change. The
  // dialog lists a name and a port, while the profile stores name, driver and port separated by
  // commas.
  WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
  std::string failure;
  ASSERT_EQ(appkrn::RunScriptText(R"(answer dialog Druckereinrichtung
  pick 0x0470 "Orvek Text an FILE:"
  press ok
end
menu "Datei/Druckereinrichtung..."
)", tmp_, failure), 0) << failure;
  char device[128] = {};
  GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Orvek Text,TEXT,FILE:");
  // Cancelled, nothing changes.
  ASSERT_EQ(appkrn::RunScriptText(R"(answer dialog Druckereinrichtung
  pick 0x0470 "Orvek PDF an FILE:"
  press cancel
end
menu "Datei/Druckereinrichtung..."
)", tmp_, failure), 0) << failure;
  GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Orvek Text,TEXT,FILE:");
}

// Leaves its finding in the dialog's own caption, where the test reads it. Returning TRUE for
// WM_INITDIALOG alone leaves all other messages to the default handling.
BOOL CALLBACK RecordingDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND) SetWindowText(dialog, LOWORD(wParam) == IDOK ? "took OK" : "took another");
  return msg == WM_INITDIALOG;
}

std::vector<WPARAM> g_pressKeys;
// Notes each press from two sources: the MK_ bits of the message, and 0x100 when the key state has
// Shift down. A full Shift press gives MK_SHIFT | 0x100 = 0x104; 4 or 0x100 alone would mean that
// the two disagree.
LRESULT CALLBACK PressRecorder(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) g_pressKeys.push_back((wParam & (MK_SHIFT | MK_CONTROL)) | (GetKeyState(VK_SHIFT) < 0 ? 0x100 : 0));
  return DefWindowProc(window, msg, wParam, lParam);
}

// "click W X Y shift" holds Shift for that press only: the message and the key state say
// so, and the next plain click is plain again.
TEST_F(KernelScript, AShiftClickHoldsShiftForItsPressOnly) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PressRecorder;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.lpszClassName = "KtPressProbe";
  RegisterClass(&wc);
  HWND probe = CreateWindow("KtPressProbe", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(probe, nullptr);
  g_pressKeys.clear();
  EXPECT_EQ(Run("click class:KtPressProbe 5 5\nclick class:KtPressProbe 6 6 shift\nclick class:KtPressProbe 5 5\n"), "");
  EXPECT_THAT(g_pressKeys, ElementsAre(0u, MK_SHIFT | 0x100u, 0u));
  ExpectFailures({{"click class:KtPressProbe 5 5 ctrl\n", "unknown action"}});
  DestroyWindow(probe);
}

// A script's keys take the way of a user's: the active document's accelerators, the
// MDI keys and the keyboard of a document's modeless dialog.
TEST_F(KernelScript, KeysGoThroughTheMessageLoopAsAUsersDo) {
  ASSERT_EQ(Run("new Test DEMO\nnew Test DEMO\n"), "");
  // The newer document is the active one, and the older stands at the back of the list.
  HWND first = appkrn::Documents().back(), second = appkrn::ActiveDocument();
  ASSERT_NE(first, second);
  HACCEL run = LoadAccelerators(GetModuleHandle(nullptr), "KtAccelRun");
  ASSERT_NE(run, nullptr);
  DOCCHANGEACCEL(0, run);
  // Empties the log of what creating the documents wrote, since the next check allows exactly one
  // line.
  TakeLog();
  ASSERT_EQ(Run("key F6\n"), "");
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 WM_COMMAND 9103"));
  // Ctrl+F6 moves on to the other MDI window, so F5 must reach doc1. The switch may log lines of
  // its own, hence Contains below.
  ASSERT_EQ(Run("key Ctrl+F6\nkey F5\n"), "");
  EXPECT_EQ(appkrn::ActiveDocument(), first);
  EXPECT_THAT(TakeLog(), Contains("doc1 WM_COMMAND 9102"));

  HWND dialog = CreateDialog(appkrn::KernelInstance(), "ABOUT", appkrn::FrameWindow(), RecordingDialog);
  ASSERT_NE(dialog, nullptr);
  // Makes the dialog known to the message loop, so that Enter is taken as a dialog key and arrives
  // as IDOK.
  DGTLSETDOCMODELESS(dialog, 0);
  SetFocus(GetDlgItem(dialog, IDOK));
  ASSERT_EQ(Run("key Enter\n"), "");
  char text[32] = {};
  GetWindowText(dialog, text, sizeof text);
  EXPECT_STREQ(text, "took OK");
  // The dialog used the key up; none of it may reach a document as a command.
  EXPECT_THAT(TakeLog(), Not(Contains(HasSubstr("WM_COMMAND"))));
  DestroyWindow(dialog);
}

// The script is UTF-8, the system's texts Windows-1252: menu paths, dialog fields, typed
// text and compared texts arrive converted, and what the script writes goes out as UTF-8.
TEST_F(KernelScript, TextsAreConvertedAtTheScriptsBoundary) {
  // The login is cancelled, so the menu line creates no document and the one from the last line is
  // doc1.
  ASSERT_EQ(Run(R"(answer dialog NEWDOCUMENT
  pick 100 Test
  press OK
end
answer dialog LOGIN
  set 101 Jürgen
  press cancel
end
menu Datei/Neu...
new Test DEMO Jürgen
)"), "");
  std::string typedUser;
  for (const auto& d : au::DialogsShown())
    for (const auto& c : d.closed)
      if (d.name == "LOGIN" && c.id == 101) typedUser = c.text;
  EXPECT_EQ(typedUser, "J\xFCrgen");
  EXPECT_THAT(TakeLog(), Contains("doc1 created mode 0 db DEMO user J\xFCrgen password none file "));
  // A menu path matches with or without the & marks and in either case, including ö against Ö.
  // Each spelling gives the same two messages, the menu's opening before its command.
  for (const char* path : {"Test/Öffnen", "&Test/Ö&ffnen", "TEST/öFFNEN"}) {
    EXPECT_EQ(Run(std::string("menu \"") + path + "\"\n"), "") << path;
    EXPECT_THAT(TakeLog(), ElementsAre("doc1 INITMENU 0", "doc1 WM_COMMAND 9002")) << path;
  }

  HWND doc = appkrn::ActiveDocument();
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, doc, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  // The euro sign is the telling character: it is 0x80 in Windows-1252 but lies outside Latin-1,
  // so merely cutting code points down to bytes would get it wrong.
  ASSERT_EQ(Run("type \"Äpfel, Öl & Spaß für 5 €\"\n"), "");
  char typed[64] = {};
  GetWindowText(edit, typed, sizeof typed);
  EXPECT_STREQ(typed, "\xC4pfel, \xD6l & Spa\xDF f\xFCr 5 \x80");

  // The literal is split because a hex escape takes in every hex digit that follows: the c of
  // "cher" would become part of \xFC. The byte order mark below is split from its text for the
  // same reason.
  SetWindowText(doc, "B\xFC" "cher");
  EXPECT_EQ(Run("assert-text active Bücher\nscreenshot Übersicht.png\nwrite-text Bäume.txt active\n"), "");
  struct stat st;
  EXPECT_EQ(stat((tmp_ + "/Übersicht.png").c_str(), &st), 0);
  EXPECT_THAT(Read(tmp_ + "/Bäume.txt"), HasSubstr("\"Bücher\""));
  // The window's text is converted back for the failure, so the message is UTF-8 throughout.
  EXPECT_EQ(Run("assert-text active Bär\n"), "line 1: assert-text active Bär: the window shows \"Bücher\"");
  EXPECT_EQ(Run("\xEF\xBB\xBF" "assert-text active Bücher\n"), "") << "a byte order mark is not part of the line";
}

}  // namespace

namespace {

// The login dialog stores a login when its check box says so: the user in ORVEK.INI, the
// password in the file only the user may read, and never in a log. On SQLite the file's
// owner logs in without a password; on PostgreSQL the password is the server's.
TEST_F(KernelScript, TheLoginDialogStoresALoginWhenAsked) {
  orvek_test::PgServer& pg = orvek_test::PgServer::Shared();
  ASSERT_TRUE(pg.ok()) << pg.error();
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "PGLOGIN", "PGLOGIN", ("postgres:" + pg.ConnInfo()).c_str()));
  std::string config = getenv("ORVEK_CONFIG_HOME");
  std::filesystem::remove(config + "/logins");
  // A null key deletes the whole section. With the logins file gone as well, what is found later
  // was stored by the cases below.
  WritePrivateProfileString("Logins", nullptr, nullptr, (config + "/ORVEK.INI").c_str());
  // The order matters: the unchecked login comes first, while nothing is stored for PGLOGIN. After
  // the checked one a stored login would be found, and the first case expects none.
  struct Case {
    const char *database, *user, *password;
    int check;
  } cases[] = {
      {"PGLOGIN", "postgres", "s3cret word", 0},
      {"PGLOGIN", "postgres", "s3cret word", 1},
      {"DEMO", "SYSADM", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.database) + " check " + std::to_string(c.check));
    // The password is put in quotes because it may hold a space or be empty. Field 103 is the
    // check box, and the menu item is given by its command number instead of a path.
    ASSERT_EQ(Run(std::string("answer dialog NEWDOCUMENT\n  pick 100 Test\n  press OK\nend\n") +
                  "answer dialog LOGIN\n  set 100 " + c.database + "\n  set 101 " + c.user + "\n  set 102 \"" +
                  c.password + "\"\n  check 103 " + std::to_string(c.check) + "\n  press OK\nend\n" +
                  "menu 4321\nassert-documents 1\n"),
              "");
    // Leaves no document open, so that assert-documents 1 counts only the next case's own.
    appkrn::DiscardAllDocuments();
    char user[65] = {}, password[65] = {};
    // An empty user counts as no login, even when the call succeeds.
    bool stored = DBCNGETUSERANDPASSWORD(c.database, user, password) && user[0];
    EXPECT_EQ(stored, c.check || std::string(c.database) == "DEMO");
    if (c.check) {
      EXPECT_STREQ(user, c.user);
      EXPECT_STREQ(password, c.password);
    }
    struct stat st;
    // The first case stores nothing, so the file may not exist yet; once it does, its mode must be
    // 0600.
    if (stat((config + "/logins").c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Looks for the beginning of the password only, so that a part of it would be found too.
    EXPECT_EQ(Read(config + "/ORVEK.INI").find("s3cret"), std::string::npos);
    for (const auto& note : appkrn::LogNotes()) EXPECT_THAT(note, Not(HasSubstr("s3cret")));
  }
  // Checked after the DEMO login was stored, so it also shows that storing one database's login
  // keeps the other's.
  EXPECT_NE(Read(config + "/logins").find("s3cret word"), std::string::npos);
}

}  // namespace
