// Transfer blocks: built from a described statement, rendered as text from a serving
// window, and copied into a file through the filter front end and a test filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"

namespace {

const char* const kRows[][2] = {{"1", "Anna"}, {"2", "Bert"}, {"3", "Cleo"}};

// A serving window of three rows (NUMBER, NAME), with the failure the tests ask for.
int g_next = 0;
bool g_failSecondRow = false;

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DFFM_OPENSOURCE: {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(2));
      auto* h = static_cast<ZttBlock*>(GlobalLock(block));
      h->rowCount = 3;
      h->columnCount = 2;
      h->server = hwnd;
      h->columns[0] = {11, DBTYPE_INTEGER, 0, 12, 10, 0, "NUMBER"};
      h->columns[1] = {20, DBTYPE_VARCHAR, 12, 21, 20, 255, "NAME"};
      h->rowWidth = 33;
      GlobalUnlock(block);
      return reinterpret_cast<LRESULT>(block);
    }
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      if (msg == DFFM_FETCHFIRSTROW) g_next = 0;
      auto* h = static_cast<ZttBlock*>(GlobalLock(reinterpret_cast<HGLOBAL>(wParam)));
      bool fail = g_failSecondRow && g_next == 1;
      h->status = fail ? ZTT_STATUS_FAILED : ZTT_STATUS_OK;
      bool row = !fail && g_next < 3;
      if (row) {
        char* buffer = static_cast<char*>(GlobalLock(WordToHandle<HGLOBAL>(HIWORD(lParam))));
        strcpy(buffer + h->columns[0].textOffset, kRows[g_next][0]);
        strcpy(buffer + h->columns[1].textOffset, kRows[g_next][1]);
        GlobalUnlock(WordToHandle<HGLOBAL>(HIWORD(lParam)));
        ++g_next;
      }
      GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
      return row;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class KernelTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "KtServer";
    RegisterClass(&wc);
  }
  void SetUp() override {
    server_ = CreateWindow("KtServer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_failSecondRow = false;
  }
  void TearDown() override {
    DestroyWindow(server_);
    appkrn::UnloadModules();
  }
  HWND server_ = nullptr;
};

TEST_F(KernelTransfer, BlockFromADescribedStatement) {
  DBCURSOR cursor = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &cursor, "DEMO", "", ""));
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(nullptr, cursor,
      "SELECT 1 AS N, 'abc' AS NAME, CAST(2.5 AS DECIMAL(8,2)) AS PRICE", 0);
  ASSERT_NE(columns, nullptr);
  HGLOBAL block = ZTTBUILDTABLE(server_, nullptr, columns, nullptr, 10, 0, 0);
  ASSERT_NE(block, nullptr);
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  ASSERT_EQ(h->columnCount, 3);
  EXPECT_EQ(static_cast<HWND>(h->server), server_);
  EXPECT_EQ(h->status, ZTT_STATUS_OK);
  EXPECT_STREQ(h->columns[0].name, "N");
  EXPECT_STREQ(h->columns[1].name, "NAME");
  // Texts lie one after the other and fill the row.
  WORD end = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h->columns[i].textOffset, end) << i;
    EXPECT_GT(h->columns[i].textWidth, 1) << i;
    end = static_cast<WORD>(end + h->columns[i].textWidth);
  }
  EXPECT_EQ(h->rowWidth, end);
  EXPECT_EQ(GlobalSize(block) >= ZttBlockSize(3), true);
  GlobalUnlock(block);
  GlobalFree(block);
  DBTLDUMPCOLUMNARRAY(columns);
  DBSDISCONNECT(cursor);
}

TEST_F(KernelTransfer, RenderedAsTabbedTextWithACache) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(SendMessage(server_, DFFM_OPENSOURCE, 0, 0));
  WORD cache = 0, rows = 0;
  HGLOBAL text = CBSRENDERTABLEINFORMAT(server_, CBS_RENDER_HEADER | CBS_RENDER_ROWS, CF_TEXT, block, &cache, &rows);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "NUMBER\tNAME\r\n1\tAnna\r\n2\tBert\r\n3\tCleo\r\n");
  GlobalUnlock(text);
  GlobalFree(text);
  EXPECT_EQ(rows, 3);
  ASSERT_NE(cache, 0);
  // The second request comes from the cache: the server is not asked again.
  g_failSecondRow = true;
  HGLOBAL again = CBSRENDERTABLEINFORMAT(server_, CBS_RENDER_ROWS, CF_TEXT, block, &cache, &rows);
  ASSERT_NE(again, nullptr);
  EXPECT_THAT(static_cast<const char*>(GlobalLock(again)), ::testing::HasSubstr("Cleo"));
  GlobalUnlock(again);
  GlobalFree(again);
  CBSFREERENDERCACHE(cache);
  // Without the cache a failing server gives no half text.
  EXPECT_EQ(CBSRENDERTABLEINFORMAT(server_, CBS_RENDER_ROWS, CF_TEXT, block, nullptr, &rows), nullptr);
  EXPECT_EQ(CBSRENDERTABLEINFORMAT(server_, CBS_RENDER_ROWS, CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER), block, nullptr, &rows), nullptr);
  EXPECT_NE(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER), 0u);
  GlobalFree(block);
}

TEST_F(KernelTransfer, ExportDrivesTheFilterWindow) {
  EXPECT_EQ(DFFCOUNTFILTERS(DFF_ALL), 0);
  ASSERT_TRUE(appkrn::LoadFilterModule("KTESTFLT"));
  EXPECT_EQ(DFFCOUNTFILTERS(DFF_ALL), 1);
  EXPECT_EQ(DFFCOUNTFILTERS(DFF_IMPORT), 1);
  std::string file = std::string(getenv("ORVEK_TEST_TMP")) + "/rows.ktt";
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 0, file.c_str()));
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "1;Anna\n2;Bert\n3;Cleo\n");
  EXPECT_FALSE(DFFDOTBLEXPORT(server_, 1, file.c_str()));  // no such type

  // The export dialog offers the filters' types and answers the chosen one.
  std::string target = std::string(getenv("ORVEK_TEST_TMP")) + "/picked.ktt";
  win::automation::AnswerDialog("FILEDIALOG", [&](HWND dialog) {
    win::automation::SetFieldText(dialog, 100, target);
    win::automation::PressButton(dialog, IDOK);
  });
  win::automation::ClearDialogs();
  FileDialogInfo fdi{};
  fdi.mode = FDI_MODE_EXPORT;
  fdi.typeIndex = 7;
  fdi.flags = 0x102C;
  strcpy(fdi.caption, "Export");
  ASSERT_TRUE(SVASDODLGSAVEAS(nullptr, &fdi));
  EXPECT_EQ(fdi.typeIndex, 0);
  EXPECT_EQ(std::string(fdi.fileName), target);
  ASSERT_FALSE(win::automation::DialogsShown().empty());
  for (const auto& c : win::automation::DialogsShown().back().opened) {
    if (c.id == 102) {
      EXPECT_THAT(c.rows, ::testing::ElementsAre("Test text (*.KTT)"));
    }
  }
  g_failSecondRow = true;
  EXPECT_FALSE(DFFDOTBLEXPORT(server_, 0, file.c_str()));  // a failing server fails the export
}

TEST(KernelTransferNames, UniqueColumnNames) {
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE, 32);
  memcpy(GlobalLock(names), "AMOUNT\0AMOUNT_2\0NAME\0", 22);
  GlobalUnlock(names);
  char title[32] = "amount";
  EXPECT_FALSE(ZTTMAKEUNIQUECOLUMNNAME(names, title, FALSE, 18));
  EXPECT_STREQ(title, "amount_3");
  strcpy(title, "PRICE");
  EXPECT_TRUE(ZTTMAKEUNIQUECOLUMNNAME(names, title, FALSE, 18));
  strcpy(title, "NAMEXYZ");
  EXPECT_FALSE(ZTTMAKEUNIQUECOLUMNNAME(names, title, FALSE, 4));  // cut to NAME, then made unique
  EXPECT_STREQ(title, "NA_2");
  GlobalFree(names);
}

}  // namespace
