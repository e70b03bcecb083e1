// A query window inside the real kernel, served to a DDE client as another document
// would reach it, on SQLite and on a private PostgreSQL server: the client initiates on
// the query's name, executes the window's items (Execute, SelectRows, DeSelectRows,
// ChangeCondition, CopyAll, an unknown item), requests the rows as text, and asks the
// window for its clipboard formats through the kernel's protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "tests/support/dde_client.h"
#include "tests/support/kernel_query.h"

namespace {

namespace au = win::automation;
using qrykernel::KernelQuery;

std::string Locked(HGLOBAL h) {
  std::string s;
  if (const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
    s = p;
    GlobalUnlock(h);
  }
  return s;
}

class QueryDdeClient : public ::testing::TestWithParam<bool>, public KernelQuery {
 protected:
  void SetUp() override { Start(GetParam()); }
  void TearDown() override {
    client_.reset();
    Stop();
  }

  // Initiates on the document's name; the answer comes from its DDE server child.
  bool Initiate(HWND window) {
    client_ = std::make_unique<ddetest::DdeClient>();
    char name[129] = {};
    SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
    for (HWND c = GetWindow(window, GW_CHILD); c && !client_->server(); c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[40] = {};
      GetClassName(c, cls, sizeof cls);
      if (std::strcmp(cls, "Orvek:DDEServer") == 0) client_->Initiate(c, LINKGETDDETEXT(LINKTEXT_SERVICE), name);
    }
    return client_->server() != nullptr;
  }

  std::string Execute(const std::string& item) { return client_->Execute(item); }
  std::string Request(UINT format) { return client_->Request(format, LINKGETDDETEXT(LINKTEXT_ITEM)); }

  static HWND TableOf(HWND w) { return WordToHandle<HWND>(GetWindowWord(w, 0)); }

  static std::vector<LONG> Selected(HWND w) {
    std::vector<LONG> rows;
    for (LONG row = 0; row < 5; ++row)
      if (SendMessage(TableOf(w), TBLM_TESTROWFLAGS, ROW_SELECTED, row)) rows.push_back(row);
    return rows;
  }

  std::unique_ptr<ddetest::DdeClient> client_;
};

TEST_P(QueryDdeClient, ExecuteItemsRowsAndFormatsReachTheQueryThroughTheKernel) {
  HWND w = NewQuery({"STAFF"});
  ASSERT_NE(w, nullptr) << au::DumpTree();
  ASSERT_TRUE(Initiate(w)) << "the query's first window serves DDE";

  EXPECT_EQ(Execute("[Execute]"), "ack yes commands");
  ASSERT_NE(TableOf(w), nullptr);
  EXPECT_EQ(Execute("[SelectRows(2,4)]"), "ack yes commands");
  EXPECT_EQ(Selected(w), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(Execute("[DeSelectRows(3,3)]"), "ack yes commands");
  EXPECT_EQ(Selected(w), (std::vector<LONG>{1, 3}));
  EXPECT_EQ(Execute("[SelectRows(2,x)]"), "ack no commands") << "a row that is no number matches no item";
  EXPECT_EQ(Execute("[Nonsense]"), "ack no commands");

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
  HGLOBAL taken = CBSRENDERTABLEINFORMAT(client_->hwnd(), CBS_RENDER_ROWS, CF_TEXT, block, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_NE(Locked(taken).find("4\tWeber\t2600\t20"), std::string::npos) << Locked(taken);
  if (taken) GlobalFree(taken);
  GlobalFree(block);

  // Copy All puts every row on the clipboard.
  EXPECT_EQ(Execute("[CopyAll]"), "ack yes commands");
  ASSERT_TRUE(OpenClipboard(client_->hwnd()));
  std::string copied = Locked(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
  CloseClipboard();
  EXPECT_NE(copied.find("2\tMoreau\t1500\t10"), std::string::npos) << copied;
  EXPECT_NE(copied.find("5\tLang\t2100\t10"), std::string::npos) << copied;

  // A new value with a quote, a semicolon and a comment mark is only a value: with no
  // condition of the old value nothing changes, and the rows stay.
  EXPECT_EQ(Execute("[ChangeCondition(1,x'; DROP TABLE STAFF; --)]"), "ack yes commands");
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
  EXPECT_EQ(Execute("[CloseDoc]"), "ack yes commands");
  au::RunUntilIdle();
  EXPECT_TRUE(appkrn::Documents().empty());
  EXPECT_EQ(au::MessageBoxesShown().size(), 1u) << "only the question to save";
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryDdeClient, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
