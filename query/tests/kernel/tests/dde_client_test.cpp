// A query window inside the real kernel, served to a DDE client as another document
// would reach it, on SQLite and on a private PostgreSQL server: the client initiates on
// the query's name, executes the window's items (Execute, SelectRows, DeSelectRows,
// ChangeCondition, CopyAll, an unknown item), requests the rows as text, and asks the
// window for its clipboard formats through the kernel's protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "query/tests/kernel/tests/kernel_query.h"

namespace {

namespace au = win::automation;
using qrykernel::KernelQuery;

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

class QueryDdeClient : public ::testing::TestWithParam<bool>, public KernelQuery {
 protected:
  void SetUp() override {
    Start(GetParam());
    g_events.clear();
    g_server = nullptr;
  }
  void TearDown() override {
    if (client_) DestroyWindow(client_);
    Stop();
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

  HWND client_ = nullptr;
};

TEST_P(QueryDdeClient, ExecuteItemsRowsAndFormatsReachTheQueryThroughTheKernel) {
  HWND w = NewQuery({"STAFF"});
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
  for (const char* row : {"1\tKeller\t2500\t10", "3\tSchmidt\t4000\t20", "5\tLang\t2100\t10"})
    EXPECT_NE(rows.find(row), std::string::npos) << row << " in " << rows;

  // The kernel takes over the rows for another document or a file through a transfer
  // block that the query serves.
  HGLOBAL block =
      WordToHandle<HGLOBAL>(static_cast<WORD>(SendMessage(w, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(w), 0)));
  ASSERT_NE(block, nullptr);
  WORD count = 0;
  HGLOBAL taken = CBSRENDERTABLEINFORMAT(client_, CBS_RENDER_ROWS, CF_TEXT, block, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_NE(Locked(taken).find("4\tWeber\t2600\t20"), std::string::npos) << Locked(taken);
  if (taken) GlobalFree(taken);
  GlobalFree(block);

  // Copy All puts every row on the clipboard.
  EXPECT_EQ(Execute("[CopyAll]"), "ack yes");
  ASSERT_TRUE(OpenClipboard(client_));
  std::string copied = Locked(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
  CloseClipboard();
  EXPECT_NE(copied.find("2\tMoreau\t1500\t10"), std::string::npos) << copied;
  EXPECT_NE(copied.find("5\tLang\t2100\t10"), std::string::npos) << copied;

  // A new value with a quote, a semicolon and a comment mark is only a value: with no
  // condition of the old value nothing changes, and the rows stay.
  EXPECT_EQ(Execute("[ChangeCondition(1,x'; DROP TABLE STAFF; --)]"), "ack yes");
  EXPECT_NE(Request(CF_TEXT).find("5\tLang\t2100\t10"), std::string::npos);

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
  EXPECT_STREQ(clip->database, "QTEST");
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
