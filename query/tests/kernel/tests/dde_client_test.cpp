// A query window inside the real kernel, served to a DDE client as another document
// would reach it, on SQLite and on a private PostgreSQL server: the client initiates on
// the query's name, executes the window's items (Execute, SelectRows, DeSelectRows,
// ChangeCondition, CopyAll, an unknown item), requests the rows as text, and asks the
// window for its clipboard formats through the kernel's protocol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "tests/support/pg_server.h"

namespace {

namespace au = win::automation;

constexpr char kTables[] =
    "CREATE TABLE STAFF (EMPNO INTEGER PRIMARY KEY, NAME VARCHAR(30), SALARY INTEGER);"
    "INSERT INTO STAFF VALUES (1, 'Keller', 2500), (2, 'Moreau', 1500), (3, 'Schmidt', 4000),"
    " (4, 'Weber', 2600), (5, 'Lang', 2100);";

std::vector<std::string> g_events;
HWND g_server = nullptr;

std::string AtomName(ATOM a) {
  char text[128] = {};
  GlobalGetAtomName(a, text, sizeof text);
  return text;
}

std::string Locked(HGLOBAL h) {
  std::string s;
  if (const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
    s = p;
    GlobalUnlock(h);
  }
  return s;
}

// The client: logs what arrives and frees what the DDE rules hand it.
LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DDE_ACK:
      if (!g_server) {
        g_server = reinterpret_cast<HWND>(wParam);
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
      } else if (HIWORD(lParam) >= 0xC000) {
        g_events.push_back(std::string("ack ") + (LOWORD(lParam) & DDE_FACK ? "yes " : "no ") +
                           AtomName(HIWORD(lParam)));
        GlobalDeleteAtom(HIWORD(lParam));
      } else {
        g_events.push_back(std::string("ack ") + (LOWORD(lParam) & DDE_FACK ? "yes" : "no"));
        GlobalFree(WordToHandle<HGLOBAL>(HIWORD(lParam)));
      }
      return 0;
    case WM_DDE_DATA: {
      HGLOBAL h = WordToHandle<HGLOBAL>(LOWORD(lParam));
      std::string line = "data ";
      if (auto* d = h ? static_cast<DDEDATA*>(GlobalLock(h)) : nullptr) {
        line += reinterpret_cast<const char*>(d->Value);
        bool release = d->fRelease;
        GlobalUnlock(h);
        if (release) GlobalFree(h);
      }
      g_events.push_back(line);
      GlobalDeleteAtom(HIWORD(lParam));
      return 0;
    }
    case WM_DDE_TERMINATE:
      PostMessage(reinterpret_cast<HWND>(wParam), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HGLOBAL Text(const std::string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, s.size() + 1);
  std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

class QueryDdeClient : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    tmp_ = std::string(std::getenv("ORVEK_TEST_TMP")) + (GetParam() ? "/pg" : "/sqlite");
    std::filesystem::remove_all(tmp_);
    std::filesystem::create_directories(tmp_ + "/config");
    std::string databases;
    if (GetParam()) {
      auto& server = orvek_test::PgServer::Shared();
      ASSERT_TRUE(server.ok()) << server.error();
      ASSERT_TRUE(server.Psql(std::string("DROP TABLE IF EXISTS STAFF;") + kTables));
      databases = "QDDE=postgres:" + server.ConnInfo();
      user_ = "postgres";
      table_ = "public.staff";
    } else {
      std::string file = tmp_ + "/qdde.db";
      std::ofstream(tmp_ + "/schema.sql") << kTables;
      ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + tmp_ + "/schema.sql'").c_str()), 0);
      databases = "QDDE=sqlite:" + file;
      user_ = "SYSADM";
      table_ = "STAFF";
    }
    // Every query executes on creation, without the statistics first.
    std::ofstream(tmp_ + "/config/ORVEK.INI")
        << "[Databases]\n" << databases << "\n[Vorno]\nQueryAutoEstimate=0\nQueryAutoExecRemote=1\n";
    setenv("ORVEK_CONFIG_HOME", (tmp_ + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    appkrn::SetIniPath(tmp_ + "/config/ORVEK.INI");
    ASSERT_TRUE(appkrn::LoadDocumentModule("QRYDOC"));
    ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
    au::RunUntilIdle();
    g_events.clear();
    g_server = nullptr;
  }
  void TearDown() override {
    if (client_) DestroyWindow(client_);
    appkrn::DiscardAllDocuments();
    if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
    au::RunUntilIdle();
    au::ClearQuit();
    au::ClearMessageBoxes();
    au::ClearAnswers();
    appkrn::UnloadModules();
  }

  HWND NewQuery() {
    int type = -1;
    for (int i = 0; i < appkrn::DocTypeCount(); ++i)
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:QueryDoc20") == 0) type = i;
    if (type < 0) return nullptr;
    au::AnswerDialog("QueryData", [&](HWND d) {
      au::PickRow(d, 70, table_);
      au::PressButton(d, 100);
      au::PressButton(d, IDOK);
    });
    HWND w = appkrn::CreateDocument(type, KRNCREATEDOC_NEW, "QDDE", user_.c_str(), "", "");
    au::RunUntilIdle();
    return w;
  }

  // Initiates on the document's name; the answer comes from its DDE server child.
  bool Initiate(HWND window) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = "QryTestDdeClient";
    RegisterClass(&wc);
    client_ = CreateWindow("QryTestDdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    char name[129] = {};
    SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
    ATOM app = GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_SERVICE)), topic = GlobalAddAtom(name);
    for (HWND c = GetWindow(window, GW_CHILD); c && !g_server; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[40] = {};
      GetClassName(c, cls, sizeof cls);
      if (std::strcmp(cls, "Orvek:DDEServer") == 0)
        SendMessage(c, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client_), MAKELONG(app, topic));
    }
    GlobalDeleteAtom(app);
    GlobalDeleteAtom(topic);
    return g_server != nullptr;
  }

  std::string Execute(const std::string& item) {
    g_events.clear();
    PostMessage(g_server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client_), MAKELONG(0, HandleToWord(Text(item))));
    au::RunUntilIdle();
    return g_events.empty() ? "" : g_events.back();
  }

  std::string Request(UINT format) {
    g_events.clear();
    PostMessage(g_server, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(client_),
                MAKELONG(format, GlobalAddAtom(LINKGETDDETEXT(LINKTEXT_ITEM))));
    au::RunUntilIdle();
    return g_events.empty() ? "" : g_events.back();
  }

  static HWND TableOf(HWND w) { return WordToHandle<HWND>(GetWindowWord(w, 0)); }

  static std::vector<LONG> Selected(HWND w) {
    std::vector<LONG> rows;
    for (LONG row = 0; row < 5; ++row)
      if (SendMessage(TableOf(w), TBLM_TESTROWFLAGS, ROW_SELECTED, row)) rows.push_back(row);
    return rows;
  }

  std::string Name(const char* upper) const {
    std::string s = upper;
    if (GetParam())
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string tmp_, user_, table_;
  HWND client_ = nullptr;
};

TEST_P(QueryDdeClient, ExecuteItemsRowsAndFormatsReachTheQueryThroughTheKernel) {
  HWND w = NewQuery();
  ASSERT_NE(w, nullptr) << au::DumpTree();
  ASSERT_TRUE(Initiate(w)) << "the query's first window serves DDE";

  EXPECT_EQ(Execute("[Execute]"), "ack yes");
  ASSERT_NE(TableOf(w), nullptr);
  EXPECT_EQ(Execute("[SelectRows(2,4)]"), "ack yes");
  EXPECT_EQ(Selected(w), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(Execute("[DeSelectRows(3,3)]"), "ack yes");
  EXPECT_EQ(Selected(w), (std::vector<LONG>{1, 3}));
  EXPECT_EQ(Execute("[SelectRows(2,x)]"), "ack no") << "a row that is no number matches no item";
  EXPECT_EQ(Execute("[Nonsense]"), "ack no");

  // The rows as text, every one with every column.
  std::string rows = Request(CF_TEXT);
  for (const char* row : {"1\tKeller\t2500", "3\tSchmidt\t4000", "5\tLang\t2100"})
    EXPECT_NE(rows.find(row), std::string::npos) << row << " in " << rows;

  // The kernel takes over the rows for another document or a file through a transfer
  // block that the query serves.
  HGLOBAL block =
      WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(w, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(w), 0)));
  ASSERT_NE(block, nullptr);
  WORD count = 0;
  HGLOBAL taken = CBSRENDERTABLEINFORMAT(client_, CBS_RENDER_ROWS, CF_TEXT, block, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_NE(Locked(taken).find("4\tWeber\t2600"), std::string::npos) << Locked(taken);
  if (taken) GlobalFree(taken);
  GlobalFree(block);

  // Copy All puts every row on the clipboard.
  EXPECT_EQ(Execute("[CopyAll]"), "ack yes");
  ASSERT_TRUE(OpenClipboard(client_));
  std::string copied = Locked(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
  CloseClipboard();
  EXPECT_NE(copied.find("2\tMoreau\t1500"), std::string::npos) << copied;
  EXPECT_NE(copied.find("5\tLang\t2100"), std::string::npos) << copied;

  // A new value with a quote, a semicolon and a comment mark is only a value: with no
  // condition of the old value nothing changes, and the rows stay.
  EXPECT_EQ(Execute("[ChangeCondition(1,x'; DROP TABLE STAFF; --)]"), "ack yes");
  EXPECT_NE(Request(CF_TEXT).find("5\tLang\t2100"), std::string::npos);

  // The query's own formats, as another document asks for them through the kernel.
  HGLOBAL text = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(w, KDM_RENDERFORMAT, CF_TEXT, 0)));
  std::string select = Locked(text);
  if (text) GlobalFree(text);
  EXPECT_EQ(select.rfind("SELECT ALL", 0), 0u) << select;
  EXPECT_NE(select.find(Name("STAFF")), std::string::npos) << select;

  UINT queryDef = RegisterClipboardFormat("Orvek:QueryDef");
  HGLOBAL def = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(w, KDM_RENDERFORMAT, queryDef, 0)));
  ASSERT_NE(def, nullptr);
  auto* clip = static_cast<QueryDefClip*>(GlobalLock(def));
  EXPECT_STREQ(clip->database, "QDDE");
  EXPECT_STREQ(clip->password, "");
  EXPECT_EQ(Locked(clip->selectList).rfind("SELECT ALL", 0), 0u);
  EXPECT_NE(Locked(clip->from).find(Name("STAFF")), std::string::npos) << Locked(clip->from);
  for (HGLOBAL part : {HGLOBAL(clip->selectList), HGLOBAL(clip->from), HGLOBAL(clip->where),
                       HGLOBAL(clip->groupBy), HGLOBAL(clip->having), HGLOBAL(clip->orderBy)})
    if (part) GlobalFree(part);
  GlobalUnlock(def);
  GlobalFree(def);

  UINT settings = RegisterClipboardFormat("Orvek:ColumnSettings");
  HGLOBAL columns = WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(w, KDM_RENDERFORMAT, settings, 0)));
  EXPECT_NE(columns, nullptr) << "the result columns' settings";
  if (columns) GlobalFree(columns);
  EXPECT_EQ(SendMessage(w, KDM_RENDERFORMAT, CF_BITMAP, 0), 0) << "a format the query has not";

  // Closing the document through DDE asks the user to save the new query first.
  au::AnswerMessageBox("speichern", IDNO);
  EXPECT_EQ(Execute("[CloseDoc]"), "ack yes");
  au::RunUntilIdle();
  EXPECT_TRUE(appkrn::Documents().empty());
  EXPECT_EQ(au::MessageBoxesShown().size(), 1u) << "only the question to save";
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryDdeClient, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
