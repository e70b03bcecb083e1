// The kernel's side of the document protocol, checked against the tests' document
// modules: each test does what a user or a document does and compares the messages the
// documents saw with the expected sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_help.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_menu.h"
#include "platform/win/exports.h"
#include "tests/kernel/modules/ktestdoc.h"
#include "tests/kernel/tests/kernel_fixture.h"
#include "tests/kernel/tests/result_table.h"
#include "tests/support/db_fixture.h"

namespace {

namespace au = win::automation;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Loads two document modules and a frame window for each test, drives them through menu choices,
// window messages and direct kernel calls, and compares the text lines the documents record with
// the expected sequence. Both modules append to the one vector log_, so the order of messages
// across documents of different types is checked too. A test usually creates documents, empties
// the log with TakeLog, acts, lets pending messages run and then reads the log, so that only the
// step under test shows. Option changes how a single test document answers, for instance to make
// it refuse a close. Teardown undoes what would otherwise reach the next test: windows, queued
// answers, the quit state, loaded modules and the settings path.
class KernelProtocol : public ::testing::Test {
 protected:
  // ORVEK_SOURCE_DIR has to be set by the time the help folder is built from it, because a
  // std::string cannot be made from a null pointer. The F1 test reads its topic from that folder.
  static void SetUpTestSuite() {
    ktest::UseTestEnvironment();
    setenv("ORVEK_HELP_DIR", (std::string(getenv("ORVEK_SOURCE_DIR")) + "/resources/help").c_str(), 1);
  }

  void SetUp() override {
    // The load order fixes the type numbers used throughout: KTESTDOC becomes type 0 and KTESTCAT
    // type 1.
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTDOC"));
    ASSERT_TRUE(appkrn::LoadDocumentModule("KTESTCAT"));
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(ktest::SetDocumentLog(i, &log_));
      // Each module exports its own KTDSETOPTION, so the function is looked up in that module's
      // instance and kept under its type number.
      auto setOption = win::ProcAs<KTDSETOPTIONPROC>(
          GetProcAddress(appkrn::DocType(i)->instance, "KTDSETOPTION"));
      ASSERT_NE(setOption, nullptr);
      setOption_[i] = setOption;
    }
    frame_ = appkrn::CreateFrame(SW_SHOWNORMAL);
    ASSERT_NE(frame_, nullptr);
    au::RunUntilIdle();
  }

  void TearDown() override {
    // Asks the kernel for the frame instead of using frame_, which still holds the old handle
    // after a test that has closed the frame.
    if (appkrn::FrameWindow()) {
      // A test that stopped early may have left a document refusing to close, so the refusal is
      // withdrawn before the frame is destroyed.
      for (HWND d : appkrn::Documents()) Option(d, KTD_REFUSECLOSE, 0);
      DestroyWindow(appkrn::FrameWindow());
    }
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearAnswers();
    // log_ dies with the test object, so the modules are made to drop its address while they are
    // still loaded.
    for (int i = 0; i < 2; ++i) ktest::SetDocumentLog(i, nullptr);
    appkrn::UnloadModules();
    appkrn::SetIniPath("");  // back to the default file
  }

  // Idles before returning, so the lines for creation and activation are already in the log and a
  // following TakeLog removes them. The handle is passed on unchecked; tests that depend on it
  // assert it themselves.
  HWND NewDoc(const char* database, int type = 0) {
    HWND w = appkrn::CreateDocument(type, KRNCREATEDOC_NEW, database, "sysadm", "secret", "");
    au::RunUntilIdle();
    return w;
  }

  void Option(HWND w, int option, LPARAM value) {
    int type = appkrn::DocTypeOfWindow(w);
    // A window that belongs to no document type gives a negative number, which must not index
    // setOption_.
    if (type >= 0) setOption_[type](w, option, value);
  }

  // Swapping empties log_ but leaves the vector object where it is, which matters because the
  // modules hold its address.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }

  // Fetches the frame's menu afresh on each call, since documents replace the bar. Positions count
  // from zero, and a position without an item leaves the zeroed buffer, hence an empty string.
  std::string MenuBarText(int position) {
    char text[64] = {};
    GetMenuString(GetMenu(frame_), position, text, sizeof text, MF_BYPOSITION);
    return text;
  }

  HWND frame_ = nullptr;
  std::vector<std::string> log_;
  KTDSETOPTIONPROC setOption_[2] = {};
};

TEST_F(KernelProtocol, RegistersTypesAndAnswersCapabilityQueries) {
  ASSERT_EQ(appkrn::DocTypeCount(), 2);
  EXPECT_STREQ(appkrn::DocType(0)->className, "Orvek:TestDoc");
  EXPECT_EQ(appkrn::DocType(1)->docType, DOCTYPE_CATALOG);
  EXPECT_NE(static_cast<HINSTANCE>(appkrn::DocType(0)->instance), nullptr);
  // The search starts behind the type in `after`, so -1 starts at the first, and -1 as the result
  // means none was found. A mask with several bits needs them together: type 0 serves data but
  // creates no tables, so the last row passes over it and yields 1.
  struct Case {
    int after;
    DWORD mask;
    int type;
  } cases[] = {
      {-1, DOCCAP_CREATETABLE, 1},  // only the catalog creates tables
      {-1, DOCCAP_STOREDQUERY, 0},
      {-1, DOCCAP_SERVESDATA, 0},
      {0, DOCCAP_SERVESDATA, 1},    // the next one after type 0
      {1, DOCCAP_SERVESDATA, -1},
      {-1, 0x8000, -1},             // nobody has it
      {-1, DOCCAP_SERVESDATA | DOCCAP_CREATETABLE, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DLLQUERYCAPABILITIES(c.after, 0, c.mask), c.type) << c.after << " " << c.mask;
}

TEST_F(KernelProtocol, MissingModuleIsSkippedWithANote) {
  EXPECT_FALSE(appkrn::LoadDocumentModule("NOSUCHDOC"));
  // The failed load must leave the two registered types as they were.
  EXPECT_EQ(appkrn::DocTypeCount(), 2);
  ASSERT_FALSE(appkrn::LogNotes().empty());
  EXPECT_THAT(appkrn::LogNotes().back(), ::testing::HasSubstr("NOSUCHDOC"));
}

TEST_F(KernelProtocol, CreateActivatesTheDocumentAndInstallsItsMenu) {
  EXPECT_EQ(MenuBarText(3), "&Hilfe");  // the kernel's own bar
  HWND doc = NewDoc("DEMO");
  ASSERT_NE(doc, nullptr);
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 created mode 0 db DEMO user sysadm password given file ",
                                     "doc1 activated"));
  EXPECT_EQ(appkrn::ActiveDocument(), doc);
  EXPECT_EQ(MenuBarText(1), "&Test");

  // A second document takes the bar over; closing both gives the kernel's bar back.
  HWND second = NewDoc("DEMO");
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 created mode 0 db DEMO user sysadm password given file ",
                                     "doc1 deactivated", "doc2 activated"));
  // The newer document goes first, so the bar passes back through the remaining document before
  // the kernel's own returns.
  EXPECT_TRUE(appkrn::CloseDocument(second));
  EXPECT_TRUE(appkrn::CloseDocument(doc));
  au::RunUntilIdle();
  EXPECT_EQ(MenuBarText(3), "&Hilfe");
  EXPECT_THAT(appkrn::Documents(), IsEmpty());
}

TEST_F(KernelProtocol, MenuCommandsGoToTheActiveDocumentOrTheKernel) {
  HWND doc = NewDoc("DEMO");
  TakeLog();
  ASSERT_TRUE(au::ChooseMenuPath(frame_, "Test/Do"));
  au::RunUntilIdle();
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 INITMENU 0", "doc1 WM_COMMAND 9001"));

  // Save and Save As take the path a document's own save call takes: a titled document
  // saves under its name, an untitled one (and Save As) runs Save As and reads the name back.
  struct Case {
    const char* path;
    bool untitled;
    std::vector<std::string> log;
  } cases[] = {
      {"File/Save", true,
       {"doc1 INITMENU 0", "doc1 GETFILENAME 0", "doc1 GETFILENAME 0", "doc1 SAVEAS 0", "doc1 GETFILENAME 0"}},
      {"File/Save", false, {"doc1 INITMENU 0", "doc1 GETFILENAME 0", "doc1 SAVEFILE 0"}},
      {"File/Save As...", false,
       {"doc1 INITMENU 0", "doc1 GETFILENAME 0", "doc1 SAVEAS 0", "doc1 GETFILENAME 0"}},
  };
  // An untitled Save logs one GETFILENAME more than Save As: the first finds no name, and what
  // follows is the Save As sequence of asking, SAVEAS and reading the name back.
  for (const auto& c : cases) {
    // The option stays on the document from one case to the next, so each case sets it, also when
    // it is false.
    Option(doc, KTD_UNTITLED, c.untitled);
    ASSERT_TRUE(au::ChooseMenuPath(frame_, c.path)) << c.path;
    au::RunUntilIdle();
    EXPECT_THAT(TakeLog(), ElementsAreArray(c.log)) << c.path << " untitled " << c.untitled;
  }
}

// The table calls its owner through a plain function pointer that carries no test object, so the
// log and the prepared answer are handed over in globals.
std::vector<std::string>* g_tableLog = nullptr;
LRESULT g_tableCanUndo = 0;

// TRUE means the message was handled and its answer is in `result`; FALSE leaves it unhandled.
BOOL TableOwnerUndo(LRESULT* result, HWND, UINT msg, WPARAM, LPARAM) {
  // This question is answered without a log line, so the expected sequences hold only the undo
  // itself.
  if (msg == TBLM_CANUNDO) {
    *result = g_tableCanUndo;
    return TRUE;
  }
  if (msg != TBLM_UNDO) return FALSE;
  g_tableLog->push_back("table UNDO");
  *result = 1;
  return TRUE;
}

// Edit > Undo is the focused result table's (which hands it to its owner first, here the
// test), with its state from the table; elsewhere it is the document's command.
TEST_F(KernelProtocol, UndoGoesToTheFocusedTableOrElseTheDocument) {
  HWND doc = NewDoc("DEMO");
  HWND table = kerneltest::AddResultTable(doc);
  ASSERT_NE(table, nullptr);
  // Must be set before an undo can arrive, because TableOwnerUndo writes through this pointer.
  // Using log_ puts the table's line in sequence with the document's.
  g_tableLog = &log_;
  SendMessage(table, TBLM_SETPROC, TBLPROC_YIELD, reinterpret_cast<LPARAM>(win::AsFarProc(&TableOwnerUndo)));
  struct Case {
    HWND focus;
    LRESULT canUndo;
    bool enabled;
    std::vector<std::string> log;
  } cases[] = {
      {table, 1, true, {"doc1 INITMENU 0", "table UNDO"}},
      {table, 0, false, {"doc1 INITMENU 0"}},
      {doc, 0, true, {"doc1 INITMENU 0", "doc1 WM_COMMAND 4609"}},
  };
  for (const auto& c : cases) {
    SetFocus(c.focus);
    g_tableCanUndo = c.canUndo;
    // Drops whatever the focus change logged, so the comparison starts with the menu choice.
    TakeLog();
    // In the second case the table reports nothing to undo, so the item is disabled and the choice
    // fails, yet the document still sees INITMENU. In the third the focus is on the document, and
    // the table's 0 has no say.
    EXPECT_EQ(au::ChooseMenuPath(frame_, "Edit/Undo"), c.enabled) << c.canUndo;
    au::RunUntilIdle();
    EXPECT_THAT(TakeLog(), ElementsAreArray(c.log)) << c.canUndo;
  }
  g_tableLog = nullptr;
}

TEST_F(KernelProtocol, CloseAsksFirstAndARefusalKeepsTheDocument) {
  HWND doc = NewDoc("DEMO");
  TakeLog();
  Option(doc, KTD_REFUSECLOSE, 1);
  // The result only says that the menu item could be chosen; it is true here although the document
  // then refuses to close.
  ASSERT_TRUE(au::ChooseMenuPath(frame_, "File/Close"));
  au::RunUntilIdle();
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 INITMENU 0", "doc1 QUERYCLOSE 0"));
  EXPECT_TRUE(IsWindow(doc));

  Option(doc, KTD_REFUSECLOSE, 0);
  ASSERT_TRUE(au::ChooseMenuPath(frame_, "File/Close"));
  au::RunUntilIdle();
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 INITMENU 0", "doc1 QUERYCLOSE 0", "doc1 CLOSE 0"));
  EXPECT_FALSE(IsWindow(doc));
  EXPECT_EQ(MenuBarText(3), "&Hilfe");  // the last document's menu went with it
}

TEST_F(KernelProtocol, ExitAsksEveryDocumentBeforeClosingAny) {
  HWND a = NewDoc("DEMO");
  HWND b = NewDoc("OTHER");
  Option(a, KTD_REFUSECLOSE, 1);
  TakeLog();
  SendMessage(frame_, WM_CLOSE, 0, 0);
  au::RunUntilIdle();
  std::vector<std::string> refused = TakeLog();
  EXPECT_THAT(refused, ::testing::Contains("doc1 QUERYCLOSE 0"));
  // The argument 1 marks a close because the application ends. "QUERYCLOSE 0" does not contain
  // "CLOSE 1", so the question itself cannot trip this check.
  EXPECT_THAT(refused, ::testing::Not(::testing::Contains(::testing::HasSubstr("CLOSE 1"))));
  EXPECT_TRUE(IsWindow(a) && IsWindow(b) && IsWindow(frame_));

  Option(a, KTD_REFUSECLOSE, 0);
  SendMessage(frame_, WM_CLOSE, 0, 0);
  au::RunUntilIdle();
  // Both asked, then both closed with "the application ends".
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 QUERYCLOSE 0", "doc1 QUERYCLOSE 0", "doc2 CLOSE 1",
                                     "doc1 activated", "doc1 CLOSE 1"));
  // The frame is gone at this point, and frame_ no longer names a live window.
  EXPECT_EQ(appkrn::FrameWindow(), nullptr);
  EXPECT_EQ(au::QuitCode(), 0);
}

TEST_F(KernelProtocol, EditTokenPassesBetweenDocumentsOnOneDatabase) {
  HWND a = NewDoc("DEMO");
  // The database names differ only in case here and below, and still have to share one token.
  HWND b = NewDoc("demo");
  HWND other = NewDoc("OTHER");
  TakeLog();
  // The answer is in the low word and the high word is 0. Nobody holds the token yet, so no
  // document is asked and the log stays empty.
  EXPECT_EQ(DOCGETEDITTOKEN(a, "DEMO", 0, DOCTYPE_SQL), static_cast<DWORD>(MAKELONG(EDITTOKEN_GRANTED, 0)));
  EXPECT_THAT(TakeLog(), IsEmpty());
  // B asks: A is asked to give it up and does.
  EXPECT_EQ(DOCGETEDITTOKEN(b, "Demo", 0, DOCTYPE_SQL), static_cast<DWORD>(MAKELONG(EDITTOKEN_GRANTED, 0)));
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 RELEASEEDITTOKEN 0"));
  EXPECT_EQ(appkrn::EditTokenHolder("DEMO"), b);
  // A asks back, B refuses: B keeps it.
  Option(b, KTD_TOKENANSWER, EDITTOKEN_REFUSED);
  EXPECT_EQ(DOCGETEDITTOKEN(a, "DEMO", 0, DOCTYPE_SQL), static_cast<DWORD>(MAKELONG(EDITTOKEN_REFUSED, 0)));
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 RELEASEEDITTOKEN 0"));
  EXPECT_EQ(appkrn::EditTokenHolder("DEMO"), b);
  // Another database has its own token.
  EXPECT_EQ(DOCGETEDITTOKEN(other, "OTHER", 0, DOCTYPE_SQL), static_cast<DWORD>(MAKELONG(EDITTOKEN_GRANTED, 0)));
  EXPECT_THAT(TakeLog(), IsEmpty());
  // A closed holder frees the token.
  Option(b, KTD_TOKENANSWER, 1);
  ASSERT_TRUE(appkrn::CloseDocument(b));
  // Closing the holder is enough; the next request is granted without a question to anyone.
  EXPECT_EQ(appkrn::EditTokenHolder("DEMO"), nullptr);
  TakeLog();
  EXPECT_EQ(DOCGETEDITTOKEN(a, "DEMO", 0, DOCTYPE_SQL), static_cast<DWORD>(MAKELONG(EDITTOKEN_GRANTED, 0)));
  EXPECT_THAT(TakeLog(), IsEmpty());
}

TEST_F(KernelProtocol, MessagesToDocumentsOnADatabaseReachOnlyThose) {
  HWND a = NewDoc("DEMO");
  HWND b = NewDoc("DEMO");
  HWND c = NewDoc("OTHER");
  TakeLog();
  // The sender is left out and doc3 is on another database, so of three documents only doc2 gets
  // the message.
  DOCSENDMSGTOTRANSDOCS(a, "demo", KDM_TABLECREATED, 0, 0);
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 TABLECREATED 0"));

  DOCNOTIFYFRAME(a, KFN_BEGINDBCHANGE);
  DOCNOTIFYFRAME(a, KFN_ENDDBCHANGE);
  EXPECT_THAT(TakeLog(), ElementsAre("doc2 CURSOREVENT 8", "doc2 CURSOREVENT 32"));

  Option(c, KTD_USEDTABLE, reinterpret_cast<LPARAM>("SYSADM.ORDERS"));
  EXPECT_FALSE(DOCISTABLEUSED(a, "DEMO", "sysadm.orders"));  // C is on another database
  Option(b, KTD_USEDTABLE, reinterpret_cast<LPARAM>("SYSADM.ORDERS"));
  EXPECT_TRUE(DOCISTABLEUSED(a, "DEMO", "sysadm.orders"));
  EXPECT_FALSE(DOCISTABLEUSED(b, "DEMO", "sysadm.orders"));  // the asker does not count
  TakeLog();

  HWND catalog = NewDoc("DEMO", 1);
  TakeLog();
  std::vector<HWND> seen;
  // A lambda passed as a plain function pointer cannot capture, but it can use a static variable,
  // which is pointed at this run's vector.
  static std::vector<HWND>* seenBy = nullptr;
  seenBy = &seen;
  DOCENUMDBSDOCUMENTS("DEMO", [](HWND d, HWND) -> BOOL { seenBy->push_back(d); return TRUE; },
                      DOCTYPE_CATALOG, nullptr);
  // Two documents of type 0 are open on DEMO as well, so this shows that the type filter works.
  EXPECT_THAT(seen, ElementsAre(catalog));
}

// The first command line names its type with a switch and goes through that type's parser. The
// second has only a file name and is matched by its extension, without a parse line in the log. An
// extension nobody registered gives FALSE.
TEST_F(KernelProtocol, CommandLineGoesToTheTypeThatRegisteredIt) {
  EXPECT_TRUE(appkrn::OpenFromCommandLine({"-T", "-test", "REPORT.KTD"}));
  au::RunUntilIdle();
  EXPECT_THAT(TakeLog(), ElementsAre("parse command line REPORT.KTD",
                                     "doc1 created mode 1 db  user  password none file REPORT.KTD",
                                     "doc1 activated"));
  EXPECT_TRUE(appkrn::OpenFromCommandLine({"tables.ktc"}));
  au::RunUntilIdle();
  EXPECT_THAT(TakeLog(), ElementsAre("cat1 created mode 1 db  user  password none file tables.ktc",
                                     "doc1 deactivated", "cat1 activated"));
  EXPECT_FALSE(appkrn::OpenFromCommandLine({"notes.txt"}));
}

TEST_F(KernelProtocol, F1InADocumentOpensTheHelpTopicItAnswers) {
  HWND doc = NewDoc("DEMO");
  TakeLog();
  SetFocus(doc);
  au::PressKey(VK_F1);
  MSG msg;
  // The loop is written out so that the frame sees each message first, as in the running program;
  // a message it takes must not be dispatched again.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (appkrn::TranslateFrameMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  EXPECT_THAT(TakeLog(), ::testing::Contains("doc1 HELP 0"));
  EXPECT_EQ(appkrn::LastHelpContext(), 5634u);
  ASSERT_NE(appkrn::HelpWindow(), nullptr);
  char text[512] = {};
  // The topic's text is in the help window's first child. Only the first 511 characters are read,
  // so the words looked for must come early in the topic.
  GetWindowText(GetWindow(appkrn::HelpWindow(), GW_CHILD), text, sizeof text);
  EXPECT_THAT(std::string(text), ::testing::HasSubstr("Ctrl+F4"));
}

}  // namespace

namespace {

// Takes over the handle: the text is copied out before the block is unlocked and freed, so a
// handle may be passed only once. The block must hold a zero-terminated string.
std::string Text(HGLOBAL h) {
  if (!h) return "(none)";
  std::string s = static_cast<const char*>(GlobalLock(h));
  GlobalUnlock(h);
  GlobalFree(h);
  return s;
}

TEST_F(KernelProtocol, EmbeddedDocumentsKeepTheirDataAcrossOpenAndClose) {
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 8);
  strcpy(static_cast<char*>(GlobalLock(data)), "hello");
  GlobalUnlock(data);
  DWORD object = OLEKRNCREATEOBJECT(0, data, "Embedded");
  GlobalFree(data);  // the registry keeps its own copy
  ASSERT_NE(object, 0u);
  HWND w = OLEKRNOPENOBJECT(object);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(OLEKRNOPENOBJECT(object), w);  // open once
  au::RunUntilIdle();
  SendMessage(w, KDM_SAVEFILE, 0, 0);  // the document saves through the kernel
  // The save replaced the object's data while its window was still open.
  EXPECT_EQ(Text(OLEKRNGETNATIVEDATA(object)), "saved hello");
  EXPECT_TRUE(OLEKRNDOVERB(object, 2));
  EXPECT_TRUE(appkrn::CloseDocument(w));
  // Closing the window ends the document, not the object, whose data can still be fetched and
  // opened again.
  EXPECT_EQ(OLEKRNOBJECTWINDOW(object), nullptr);
  EXPECT_EQ(Text(OLEKRNGETNATIVEDATA(object)), "saved hello");
  HWND again = OLEKRNOPENOBJECT(object);
  ASSERT_NE(again, nullptr);
  std::vector<std::string> log = TakeLog();
  EXPECT_THAT(log, ::testing::Contains("doc1 embedded new 0 data hello"));
  EXPECT_THAT(log, ::testing::Contains("doc1 DOVERB 2"));
  // Reopening makes a new document, hence doc2, and it starts from the saved text instead of the
  // original "hello".
  EXPECT_THAT(log, ::testing::Contains("doc2 embedded new 0 data saved hello"));
  // Releasing, unlike closing, ends the object: its open window is destroyed and its data is no
  // longer available.
  OLEKRNRELEASEOBJECT(object);
  EXPECT_FALSE(IsWindow(again));
  EXPECT_EQ(OLEKRNGETNATIVEDATA(object), nullptr);
  // A new, empty object of a type.
  DWORD fresh = OLEKRNCREATEOBJECT(0, nullptr, "New");
  ASSERT_NE(OLEKRNOPENOBJECT(fresh), nullptr);
  EXPECT_THAT(TakeLog(), ::testing::Contains("doc3 embedded new 1 data "));
  OLEKRNRELEASEOBJECT(fresh);
}

}  // namespace

namespace {

TEST_F(KernelProtocol, PathsSettingsAndTheIniPathReachTheDocuments) {
  char path[KRN_MAX_PATH] = {};
  ASSERT_TRUE(DLLGETVORNOWORKINGPATH(path, sizeof path));
  ASSERT_GT(strlen(path), 1u);
  EXPECT_EQ(path[strlen(path) - 1], '\\');
  DLLGETVORNOINIPATH(path, sizeof path);
  EXPECT_THAT(std::string(path), ::testing::EndsWith("ORVEK.INI"));

  std::string ini = std::string(getenv("ORVEK_TEST_TMP")) + "/dates.ini";
  WritePrivateProfileString("Options", "DateFormat", "yyyy-MM-dd", ini.c_str());
  NewDoc("DEMO");
  TakeLog();
  appkrn::SetIniPath(ini);
  // The log is read without idling first, so the open document must have been told before
  // SetIniPath returned.
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 SETINIPATH 0"));
  char date[80], time[40];
  EXPECT_EQ(DLLGETDATEFORMATTYPE(date, time), 2);  // year first
  EXPECT_STREQ(date, "yyyy-MM-dd");
  appkrn::DateFormatChanged();
  EXPECT_THAT(TakeLog(), ElementsAre("doc1 DATEFORMATCHANGED 0"));

  TableStyle style;
  DLLGETDEFAULTTABLESETTINGS(nullptr, &style);
  EXPECT_NE(style.font.lfFaceName[0], 0);
  // Equal colours would make the table's text invisible.
  EXPECT_NE(style.textColor, style.backColor);
}

}  // namespace

namespace {

TEST_F(KernelProtocol, ModelessWindowsOfDocumentsGetTheirKeysFromTheLoop) {
  HWND dialog = CreateDialog(appkrn::KernelInstance(), "ABOUT", frame_, nullptr);
  ASSERT_NE(dialog, nullptr);
  MSG tab{};
  // The key is aimed at a button inside the dialog, so the loop has to find the registered window
  // from one of its children.
  tab.hwnd = GetDlgItem(dialog, IDOK);
  tab.message = WM_KEYDOWN;
  tab.wParam = VK_TAB;
  EXPECT_FALSE(appkrn::TranslateFrameMessage(&tab));  // not registered: the loop dispatches it
  DGTLSETDOCMODELESS(dialog, 0);
  EXPECT_TRUE(appkrn::TranslateFrameMessage(&tab));
  DGTLSETDOCMODELESS(nullptr, 0);  // the type's modeless windows leave the loop
  EXPECT_FALSE(appkrn::TranslateFrameMessage(&tab));
  // Registered again because the call with a null window has just removed it; otherwise the
  // destruction below would prove nothing.
  DGTLSETDOCMODELESS(dialog, 0);
  DestroyWindow(dialog);  // a destroyed one is dropped
  // The button no longer exists, so the key goes to the frame, where a leftover entry for the
  // dialog must not claim it.
  tab.hwnd = frame_;
  EXPECT_FALSE(appkrn::TranslateFrameMessage(&tab));
}

}  // namespace

namespace {

TEST_F(KernelProtocol, AChangedAcceleratorTableTakesEffectWithTheNextKey) {
  HWND doc = NewDoc("DEMO");
  ASSERT_NE(doc, nullptr);
  TakeLog();
  HINSTANCE self = GetModuleHandle(nullptr);
  HACCEL design = LoadAccelerators(self, "KtAccelDesign");
  HACCEL run = LoadAccelerators(self, "KtAccelRun");
  ASSERT_NE(design, nullptr);
  ASSERT_NE(run, nullptr);
  // Returns whether the frame took the key, and idles first so that the command it produced is in
  // the log when the caller reads it.
  auto press = [&](WPARAM key) {
    MSG m{};
    m.hwnd = doc;
    m.message = WM_KEYDOWN;
    m.wParam = key;
    bool taken = appkrn::TranslateFrameMessage(&m);
    au::RunUntilIdle();
    return taken;
  };
  struct Step {
    HACCEL table;
    WPARAM key;
    bool taken;
    std::vector<std::string> log;
  } steps[] = {
      {design, VK_F5, true, {"doc1 WM_COMMAND 9101"}},
      {design, VK_F6, false, {}},
      {run, VK_F5, true, {"doc1 WM_COMMAND 9102"}},
      {run, VK_F6, true, {"doc1 WM_COMMAND 9103"}},
      {nullptr, VK_F5, false, {}},  // no table: the key is the window's
  };
  // The same F5 gives 9101 under one table and 9102 under the other, so a table kept from the step
  // before would show at once.
  for (const auto& s : steps) {
    DOCCHANGEACCEL(0, s.table);
    EXPECT_EQ(press(s.key), s.taken) << s.key;
    EXPECT_THAT(TakeLog(), ElementsAreArray(s.log)) << s.key;
  }
  DOCCHANGEACCEL(7, run);  // no such type: nothing changes
  // The last step left type 0 without a table, so F5 would be taken only if the call for type 7
  // had installed one.
  EXPECT_FALSE(press(VK_F5));
}

}  // namespace

namespace {

// The catalog's way to a new table from another document: the documents that serve data
// are listed, and the chosen one's rows become the table.
TEST_F(KernelProtocol, ATableIsMadeFromTheRowsOfAnotherDocument) {
  auto target = orvek_test::MakeFixture(appkrn::db::kServerSqlite, "fromdoc");
  ASSERT_TRUE(DBSADDDATABASE(nullptr, "FROMDOC", "FROMDOC", ("sqlite:" + target.where).c_str()));
  HWND doc = NewDoc("DEMO");
  ASSERT_NE(doc, nullptr);
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, frame_, nullptr, nullptr, nullptr);
  // Both types serve data, but only one document is open, so the list has one entry.
  EXPECT_EQ(LISTLISTDOCUMENTTYPE(combo, 0, DOCCAP_SERVESDATA, TRUE), 1);
  // The entry's item data identifies the source document to the table creation below, and must be
  // read before the combo box is destroyed.
  LRESULT source = SendMessage(combo, CB_GETITEMDATA, 0, 0);
  DestroyWindow(combo);
  DBCURSOR cursor = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &cursor, "FROMDOC", "SYSADM", ""));
  ASSERT_TRUE(DFFDOTBLCREATION(frame_, "", source, cursor, "COPIED", 1, 0));
  ASSERT_TRUE(DBSCOMMIT(nullptr, cursor));
  ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, cursor, "SELECT ID, WHAT FROM COPIED ORDER BY ID"));
  char id[16], what[16];
  // Columns count from 1. Each fetch writes into these buffers, so they must outlive the loop, and
  // each row is copied out before the next overwrites it.
  ASSERT_TRUE(DBSSETSELECT(nullptr, cursor, 1, DBBIND_TEXT, id, sizeof id));
  ASSERT_TRUE(DBSSETSELECT(nullptr, cursor, 2, DBBIND_TEXT, what, sizeof what));
  std::vector<std::string> rows;
  while (DBSFETCH(nullptr, cursor) == 0) rows.push_back(std::string(id) + " " + what);
  EXPECT_THAT(rows, ElementsAre("1 alpha", "2 beta"));
  DBSDISCONNECT(cursor);
}

}  // namespace

namespace {

// A printout goes to a file; the status line tells the user which, and an aborted job
// (no file) leaves the status line as it was.
TEST_F(KernelProtocol, TheStatusLineSaysWhereAPrintoutWent) {
  std::string out = std::string(getenv("ORVEK_TEST_TMP")) + "/printed";
  setenv("ORVEK_OUTPUT_DIR", out.c_str(), 1);
  auto print = [](bool keep) {
    HDC dc = CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Liste";
    StartDoc(dc, &di);
    StartPage(dc);
    TextOut(dc, 100, 100, "x", 1);
    EndPage(dc);
    // EndDoc finishes the file, while AbortDoc discards the job, which is the case without a
    // printout to report.
    keep ? EndDoc(dc) : AbortDoc(dc);
    DeleteDC(dc);
  };
  print(true);
  std::string status = appkrn::StatusText();
  // rfind with position 0 matches only at the start, so this tests the beginning of the text and
  // leaves open what stands between the document name and the extension.
  EXPECT_EQ(status.rfind("Gedruckt in " + out + "/Liste", 0), 0u) << status;
  EXPECT_EQ(status.substr(status.size() - 4), ".pdf");
  print(false);
  EXPECT_EQ(appkrn::StatusText(), status);
  // Later tests in this process would otherwise print into this folder.
  unsetenv("ORVEK_OUTPUT_DIR");
}

}  // namespace
