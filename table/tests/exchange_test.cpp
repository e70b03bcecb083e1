// A table window's definition and native data inside the kernel, on SQLite and on a
// private PostgreSQL server: the query definition it puts on the clipboard names the
// database and the table with its creator, carries the key condition with a slot for
// each value and never the password; its native data makes an embedded window on the
// same table; the first window on a table serves DDE, a second one does not; a window
// opened without a table lets the user choose one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "tests/support/pg_server.h"

namespace {

namespace au = win::automation;

// Each test runs once per engine, with the parameter true for PostgreSQL. SetUp leaves a window on
// PAIRS open in window_ and its document type in type_, and the test bodies build on both.
class TableDefinition : public ::testing::TestWithParam<bool> {
 protected:
  bool pg() const { return GetParam(); }

  void SetUp() override {
    std::string tmp = std::string(std::getenv("ORVEK_TEST_TMP")) + (pg() ? "/pg" : "/sqlite");
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::filesystem::create_directories(tmp + "/work");
    // The variables are set in this very process, so they must be in place before the module
    // loads. The overwrite flag replaces the path left by the other engine's run.
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    // PAIRS has a two-column key so that the key condition needs an AND. The SQLite branch puts
    // this text between double quotes for the shell, so it must contain none itself.
    const char* setup = "CREATE TABLE PAIRS (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL, C VARCHAR(10), "
                        "PRIMARY KEY (A, B)); INSERT INTO PAIRS VALUES (1, 'x', 'eins');";
    std::string definition;
    if (pg()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      // The server outlives a single test, so the table may still exist. The SQLite file needs no
      // DROP because its directory was just removed.
      ASSERT_TRUE(server.Psql(std::string("DROP TABLE IF EXISTS PAIRS;") + setup));
      definition = "postgres:" + server.ConnInfo();
    } else {
      ASSERT_EQ(std::system(("sqlite3 '" + tmp + "/scratch.db' \"" + setup + "\"").c_str()), 0);
      definition = "sqlite:" + tmp + "/scratch.db";
    }
    // ORVEK.INI maps the name SCRATCH to the engine's connection, while orvek.ini holds the
    // kernel's options. Both streams are temporaries, closed at the end of their statement, so the
    // files are complete before the module loads.
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nSCRATCH=" << definition << "\n";
    std::ofstream(tmp + "/orvek.ini") << "[Options]\nWorkingPath=" << tmp << "/work\n";
    appkrn::SetIniPath(tmp + "/orvek.ini");
    ASSERT_TRUE(appkrn::LoadDocumentModule("TABDOC"));
    // The type number is not fixed, so it is found by the module that registered it. If none
    // matches, type_ stays -1 and the next assertion stops the setup.
    for (int i = 0; appkrn::DocType(i); ++i)
      if (appkrn::DocType(i)->instance == GetModuleHandle("TABDOC")) type_ = i;
    ASSERT_GE(type_, 0);
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    // The argument is database/table, followed for PostgreSQL by a blank and user/password.
    ASSERT_TRUE(appkrn::ParseTypeCommandLine(type_, pg() ? "SCRATCH/PAIRS postgres/x" : "SCRATCH/PAIRS"));
    au::RunUntilIdle();
    ASSERT_FALSE(appkrn::Documents().empty());
    window_ = appkrn::Documents().back();
  }

  // gtest calls this even when SetUp failed halfway, hence the test for a frame. Windows go before
  // the modules, since the code behind a document window lives in its module, and the messages are
  // drained in between.
  void TearDown() override {
    appkrn::DiscardAllDocuments();
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    appkrn::UnloadModules();
    appkrn::SetIniPath("");
  }

  // Returns a copy of the zero-terminated text, or an empty string for a null handle. The block
  // stays allocated, and the caller still has to free it.
  static std::string TextOf(WORD handle) {
    HGLOBAL h = WordToHandle<HGLOBAL>(handle);
    if (!h) return std::string();
    std::string s = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
    return s;
  }

  int type_ = -1;
  HWND window_ = nullptr;
};

TEST_P(TableDefinition, TheQueryDefinitionNamesTheTableAndItsKeyButNoPassword) {
  UINT format = RegisterClipboardFormat("Orvek:QueryDef");
  // The message result carries a global handle in 16 bits, which has to be turned back into an
  // HGLOBAL before it can be locked.
  HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(window_, KDM_RENDERFORMAT, format, 0)));
  ASSERT_NE(block, nullptr);
  auto* clip = static_cast<QueryDefClip*>(GlobalLock(block));
  EXPECT_STREQ(clip->database, "SCRATCH");
  EXPECT_STREQ(clip->password, "");
  // PostgreSQL folds the unquoted name to lower case and qualifies it with its schema, public. On
  // SQLite the creator is SYSADM.
  EXPECT_EQ(TextOf(clip->from.value), pg() ? " FROM public.pairs" : " FROM SYSADM.PAIRS");
  WORD key[2];
  // Two handles lie in the reserved bytes: first the text of the key condition, then the list of
  // its columns. Copying them out avoids reading WORDs through a byte pointer.
  std::memcpy(key, clip->reserved107, sizeof key);
  // The key condition with each bound value a "%s" slot; per column named in it, its
  // number in the table + 1.
  std::string keyText = TextOf(key[0]);
  std::string columns;
  if (HGLOBAL list = WordToHandle<HGLOBAL>(key[1])) {
    columns = static_cast<const char*>(GlobalLock(list));
    GlobalUnlock(list);
  }
  // On PostgreSQL the key is A and B, columns 0 and 1, so the list holds the bytes 1 and 2. On
  // SQLite the row id serves as the key, and its single entry 1 stands for column 0.
  if (pg()) {
    EXPECT_EQ(keyText, " a = :%s AND b = :%s ");
    EXPECT_EQ(columns, std::string("\x01\x02"));
  } else {
    EXPECT_EQ(keyText, " ROWID = :%s ");
    EXPECT_EQ(columns, std::string("\x01"));
  }
  // The block holds only handles, so freeing it would not free the texts. They go first, while the
  // block is still locked, because the part pointers point into it.
  for (Handle16<HGLOBAL>* part : {&clip->selectList, &clip->from, &clip->orderBy})
    if (HGLOBAL h = *part) GlobalFree(h);
  for (WORD h : key)
    if (h) GlobalFree(WordToHandle<HGLOBAL>(h));
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_P(TableDefinition, ItsNativeDataMakesAnEmbeddedWindowOnTheSameTable) {
  HGLOBAL native = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(window_, KDM_GETNATIVEDATA, 0, 0)));
  ASSERT_NE(native, nullptr);
  {
    // Fixed byte offsets pin the layout: table at 2, database at 91, user at 156. The table name
    // has no schema here, unlike in the query definition.
    const char* d = static_cast<const char*>(GlobalLock(native));
    EXPECT_STREQ(d + 2, pg() ? "pairs" : "PAIRS");
    EXPECT_STREQ(d + 82, "0");
    EXPECT_STREQ(d + 91, "SCRATCH");
    EXPECT_STREQ(d + 156, pg() ? "postgres" : "SYSADM");
    GlobalUnlock(native);
  }
  DWORD object = OLEKRNCREATEOBJECT(type_, native, "Tabelle");
  // The block is freed before the object is opened, so the embedded window cannot depend on the
  // caller's memory.
  GlobalFree(native);
  ASSERT_NE(object, 0u);
  HWND embedded = OLEKRNOPENOBJECT(object);
  ASSERT_NE(embedded, nullptr);
  au::RunUntilIdle();
  char name[200] = "";
  SendMessage(embedded, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "EMBEDDED");
  char database[65] = "";
  EXPECT_TRUE(SendMessage(embedded, KDM_GETDATABASE, 0, reinterpret_cast<LPARAM>(database)));
  EXPECT_STREQ(database, "SCRATCH");
  // Closing the window tells the registry, which keeps the object's data.
  EXPECT_TRUE(appkrn::CloseDocument(embedded));
  EXPECT_EQ(OLEKRNOBJECTWINDOW(object), nullptr);
  HGLOBAL kept = OLEKRNGETNATIVEDATA(object);
  EXPECT_NE(kept, nullptr);
  // The block handed out is freed here, separately from the release of the object.
  if (kept) GlobalFree(kept);
  OLEKRNRELEASEOBJECT(object);
}

// Only direct children are looked at, in the order GetWindow walks them. That order matters to the
// caller, which takes the second entry for the table server.
std::vector<HWND> DdeServersOf(HWND window) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[40] = "";
    GetClassName(c, name, sizeof name);
    if (std::strcmp(name, "Orvek:DDEServer") == 0) out.push_back(c);
  }
  return out;
}

// The client only has to exist as the partner of a conversation, so default handling is enough for
// whatever the server sends it.
LRESULT CALLBACK QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_P(TableDefinition, TheFirstWindowOnATableServesItsTopicsAndASecondWindowNone) {
  std::vector<HWND> servers = DdeServersOf(window_);
  ASSERT_EQ(servers.size(), 2u) << "the link server and the table server";
  ASSERT_TRUE(appkrn::ParseTypeCommandLine(type_, pg() ? "SCRATCH/PAIRS postgres/x" : "SCRATCH/PAIRS"));
  au::RunUntilIdle();
  HWND second = nullptr;
  for (HWND d : appkrn::Documents())
    if (d != window_) second = d;
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(DdeServersOf(second).empty());
  // The table server answers "class|database|table".
  WNDCLASS wc{};
  wc.lpfnWndProc = QuietProc;
  wc.lpszClassName = "TdocDdeClient";
  RegisterClass(&wc);
  HWND client = CreateWindow("TdocDdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // WM_DDE_INITIATE carries the service atom in the low word of lParam and the topic atom in the
  // high word, hence the MAKELONG below.
  ATOM app = GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_SERVICE));
  ATOM other = GlobalAddAtom("Orvek:TableDoc|SCRATCH|ELSEWHERE");
  ATOM topic = GlobalAddAtom(pg() ? "Orvek:TableDoc|SCRATCH|pairs" : "Orvek:TableDoc|SCRATCH|PAIRS");
  // A topic on another table must be refused with 0, which shows that the 1 on the next line comes
  // from matching the topic and not from answering everything.
  EXPECT_EQ(SendMessage(servers[1], WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELONG(app, other)), 0);
  EXPECT_EQ(SendMessage(servers[1], WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELONG(app, topic)), 1);
  for (ATOM a : {app, other, topic}) GlobalDeleteAtom(a);
  // The terminate message is posted, so the queue has to run before the client window is
  // destroyed.
  PostMessage(servers[1], WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
  au::RunUntilIdle();
  DestroyWindow(client);
}

TEST_P(TableDefinition, AWindowOpenedWithoutATableLetsTheUserChooseOne) {
  // The answer has to be registered first, because the create call below does not return until the
  // dialog is closed. Starting at -1 makes LB_SELECTSTRING search the list from its top.
  au::AnswerDialog("TableData", [&](HWND dialog) {
    SendDlgItemMessage(dialog, 70, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(pg() ? "public.pairs" : "PAIRS"));
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  auto create = win::ProcAs<KRNCREATEDOCPROC>(GetProcAddress(GetModuleHandle("TABDOC"), "KRNCREATEDOC"));
  ASSERT_NE(create, nullptr);
  // Zero-initialising leaves the fields not set below empty, the table among them, and that is
  // what brings up the dialog.
  DocOpenInfo open{};
  std::strcpy(open.database, "SCRATCH");
  if (pg()) {
    std::strcpy(open.user, "postgres");
    std::strcpy(open.password, "x");
  }
  MDICREATESTRUCT mdi{};
  HWND chosen = create(appkrn::MdiClient(), KRNCREATEDOC_OPEN, &open, &mdi);
  ASSERT_NE(chosen, nullptr);
  char caption[200] = "";
  GetWindowText(chosen, caption, sizeof caption);
  // A search instead of a comparison, since the caption holds more than the database and table.
  EXPECT_NE(std::string(caption).find(pg() ? "SCRATCH:public.pairs" : "SCRATCH:PAIRS"), std::string::npos) << caption;
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDefinition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
