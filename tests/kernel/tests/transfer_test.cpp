// Transfer blocks: built from a described statement, rendered as text from a serving
// window, and copied into a file through the filter front end and a test filter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "tests/kernel/modules/served_block.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

const char* const kRows[][2] = {{"1", "Anna"}, {"2", "Bert"}, {"3", "Cleo"}};

// A serving window of three rows (NUMBER, NAME), with the failure the tests ask for and
// the rows of the result its block tells (more than it serves when its rows are capped).
int g_next = 0;
bool g_failSecondRow = false;
LONG g_resultRows = 3;

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DFFM_OPENSOURCE:
      return reinterpret_cast<LRESULT>(ktest::ServedBlock(
          hwnd, {{11, DBTYPE_INTEGER, 0, 12, 10, 0, "NUMBER"}, {20, DBTYPE_VARCHAR, 12, 21, 20, 255, "NAME"}}, {}, g_resultRows));
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW:
      return ktest::ServeFetch(msg, wParam, g_next, 3, [lParam](ZttBlock* h, int n) {
        ktest::PutRowTexts(h, lParam, {kRows[n][0], kRows[n][1]});
      }, g_failSecondRow ? 1 : -1);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A serving window with a long column behind a column map (NOTE shows source column
// 0, NAME source column 1), which hands out long values or, when told, refuses them.
bool g_refuseLongs = false;
int g_longRow = 0;
const char* const kNotes[] = {"the first note", ""};

LRESULT CALLBACK LongServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DFFM_OPENSOURCE:
      return reinterpret_cast<LRESULT>(ktest::ServedBlock(
          hwnd, {{10, DBTYPE_VARCHAR, 0, 11, 10, 0, "NAME"}, {0, DBTYPE_LONGVARCHAR, 11, 1, 0, 0, "NOTE"}}, {1, 0}));
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW: {
      g_longRow = msg == DFFM_FETCHFIRSTROW ? 0 : g_longRow + 1;
      if (g_longRow >= 2) return 0;
      char* buffer = static_cast<char*>(GlobalLock(WordToHandle<HGLOBAL>(HIWORD(lParam))));
      strcpy(buffer, kRows[g_longRow][1]);
      GlobalUnlock(WordToHandle<HGLOBAL>(HIWORD(lParam)));
      return 1;
    }
    case DFFM_FETCHLONG: {
      auto* h = static_cast<ZttBlock*>(GlobalLock(reinterpret_cast<HGLOBAL>(wParam)));
      HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
      bool served = !g_refuseLongs && v && v->sourceColumn == 0 && v->row == 0xFFFF;
      h->status = served ? ZTT_STATUS_OK : ZTT_STATUS_REFUSED;
      if (served) {
        v->length = static_cast<DWORD>(strlen(kNotes[g_longRow]));
        v->value = JMEMALLOC(v->length + 1);
        strcpy(static_cast<char*>(v->value), kNotes[g_longRow]);
        v->hasData = 1;
      }
      if (v) GlobalUnlock(request);
      GlobalUnlock(reinterpret_cast<HGLOBAL>(wParam));
      return served;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class KernelTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ktest::UseTestEnvironment();
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "KtServer";
    RegisterClass(&wc);
    wc.lpfnWndProc = LongServerProc;
    wc.lpszClassName = "KtLongServer";
    RegisterClass(&wc);
  }
  void SetUp() override {
    server_ = CreateWindow("KtServer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_failSecondRow = false;
    g_resultRows = 3;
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

// The block as the filters and the other documents read it, byte by byte.
TEST_F(KernelTransfer, BuiltBlockLiesAtTheSharedOffsets) {
  DBCURSOR cursor = 0;
  ASSERT_TRUE(DBCNCONNECT(nullptr, &cursor, "DEMO", "", ""));
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(nullptr, cursor, "SELECT CITY, CREDIT FROM CUSTOMERS", 0);
  ASSERT_NE(columns, nullptr);
  ASSERT_EQ(TBLCOLARRAYSIZE(columns), 2);
  HGLOBAL block = ZTTBUILDTABLE(server_, nullptr, columns, nullptr, 10, 0, 0);
  ASSERT_NE(block, nullptr);
  const DWORD size = 22 + 2 * 82 + 2 * 2;  // head, two columns, a map of two words
  ASSERT_GE(GlobalSize(block), size);
  const auto* b = static_cast<const BYTE*>(GlobalLock(block));
  auto at = [&](DWORD offset, int bytes) {
    DWORD v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[offset + i];
    return v;
  };
  struct Field {
    DWORD offset;
    int bytes;
    DWORD value;
    const char* what;
  } fields[] = {
      {0, 4, 0, "row count: not known to the builder"},
      {4, 2, 2, "map count"},
      {6, 2, 2, "column count"},
      {8, 2, HandleToWord(columns), "source column array"},
      {12, 2, 31 + 14, "row width"},
      {14, 2, HandleToWord(server_), "serving window"},
      {16, 2, ZTT_STATUS_OK, "status"},
      {18, 4, 0, "reserved"},
      // CITY VARCHAR(30)
      {22 + 0, 1, 30, "source width"},
      {22 + 1, 1, DBTYPE_VARCHAR, "type"},
      {22 + 2, 2, 0, "text offset"},
      {22 + 4, 2, 31, "text width"},
      {22 + 6, 2, 30, "precision"},
      {22 + 8, 2, 0, "scale"},
      {22 + 10, 4, 'C' | 'I' << 8 | 'T' << 16 | 'Y' << 24, "name"},
      {22 + 14, 1, 0, "name's NUL"},
      {22 + 74, 2, 0, "sort direction"},
      {22 + 76, 1, 0, "sort position"},
      {22 + 77, 4, 1, "display width"},
      {22 + 81, 1, 0, "reserved"},
      // CREDIT DECIMAL(11,2)
      {104 + 0, 1, 11, "source width"},
      {104 + 1, 1, DBTYPE_DECIMAL, "type"},
      {104 + 2, 2, 31, "text offset"},
      {104 + 4, 2, 14, "text width: digits, sign, point, NUL"},
      {104 + 6, 2, 11, "precision"},
      {104 + 8, 2, 2, "scale"},
      {104 + 10, 4, 'C' | 'R' << 8 | 'E' << 16 | 'D' << 24, "name"},
      {104 + 14, 2, 'I' | 'T' << 8, "name"},
      {104 + 16, 1, 0, "name's NUL"},
      {104 + 77, 4, 1, "display width"},
      // the map: source column i is shown by block column i
      {186, 2, 0, "map word 0"},
      {188, 2, 1, "map word 1"},
  };
  for (const Field& f : fields) EXPECT_EQ(at(f.offset, f.bytes), f.value) << f.what << " at " << f.offset;
  // Everything the table does not name is zero: the names are padded, nothing strays.
  std::vector<bool> named(size, false);
  for (const Field& f : fields)
    for (int i = 0; i < f.bytes; ++i) named[f.offset + i] = true;
  for (DWORD i = 0; i < size; ++i) EXPECT_TRUE(named[i] || b[i] == 0) << "byte " << i << " is " << int(b[i]);
  GlobalUnlock(block);
  // A filter finds a column's record (and its picture) through the source array.
  ASSERT_EQ(ZTTDBTLCOLFROMZTT(block, 1), 1);
  EXPECT_STREQ(TBLCOLARRAYDREF(columns, ZTTDBTLCOLFROMZTT(block, 1))->name, "CREDIT");
  EXPECT_EQ(ZTTDBTLCOLFROMZTT(block, 2), -1);
  GlobalFree(block);

  // A sort list marks its columns, in its order; a name that is no column is passed over.
  HGLOBAL pairs = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  memcpy(GlobalLock(pairs), "GONE\0ASC\0credit\0DESC\0CITY\0ASC\0", 31);
  GlobalUnlock(pairs);
  block = ZTTBUILDTABLE(server_, nullptr, columns, pairs, 10, 0, 0);
  ASSERT_NE(block, nullptr);
  auto* h = static_cast<const ZttBlock*>(GlobalLock(block));
  EXPECT_EQ(h->columns[0].sortDirection, ZTT_SORT_ASCENDING);
  EXPECT_EQ(h->columns[0].sortPosition, 3);
  EXPECT_EQ(h->columns[1].sortDirection, ZTT_SORT_DESCENDING);
  EXPECT_EQ(h->columns[1].sortPosition, 2);
  GlobalUnlock(block);
  GlobalFree(block);
  GlobalFree(pairs);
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

TEST_F(KernelTransfer, RenderedTextCarriesLongValuesNamedThroughTheMap) {
  HWND server = CreateWindow("KtLongServer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(SendMessage(server, DFFM_OPENSOURCE, 0, 0));
  struct Case {
    bool refuse;
    const char* text;
  } cases[] = {
      {false, "NAME\tNOTE\r\nAnna\tthe first note\r\nBert\t\r\n"},
      {true, "NAME\tNOTE\r\nAnna\t\r\nBert\t\r\n"},  // a server without long values
  };
  for (const Case& c : cases) {
    g_refuseLongs = c.refuse;
    WORD rows = 0;
    HGLOBAL text = CBSRENDERTABLEINFORMAT(server, CBS_RENDER_HEADER | CBS_RENDER_ROWS, CF_TEXT, block, nullptr, &rows);
    ASSERT_NE(text, nullptr) << c.refuse;
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), c.text);
    GlobalUnlock(text);
    GlobalFree(text);
    EXPECT_EQ(rows, 2);
  }
  g_refuseLongs = false;
  GlobalFree(block);
  DestroyWindow(server);
}

TEST_F(KernelTransfer, ExportDrivesTheFilterWindow) {
  EXPECT_EQ(DFFCOUNTFILTERS(DFF_ALL), 0);
  ASSERT_TRUE(appkrn::LoadFilterModule("KTESTFLT", {{"", "Test text (*.KTT)", "*.KTT", DFF_EXPORT | DFF_IMPORT}}));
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

TEST_F(KernelTransfer, AnExportOfACappedResultSaysHowManyRowsItWroteOfHowMany) {
  ASSERT_TRUE(appkrn::LoadFilterModule("KTESTFLT", {{"", "Test text (*.KTT)", "*.KTT", DFF_EXPORT | DFF_IMPORT}}));
  std::string file = std::string(getenv("ORVEK_TEST_TMP")) + "/capped.ktt";
  win::automation::ClearMessageBoxes();
  win::automation::AnswerMessageBox("Zeilen des Ergebnisses", IDOK, -1);
  // Every row of the result written: nothing to say.
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 0, file.c_str()));
  EXPECT_TRUE(win::automation::MessageBoxesShown().empty());
  // The document serves 3 rows of a result of 1,000,000: the file is complete as far as
  // it goes, and the user hears how far that is.
  g_resultRows = 1000000;
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 0, file.c_str()));
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text,
            "3 von 1000000 Zeilen des Ergebnisses wurden in die Datei \"" + file + "\" geschrieben.");
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "1;Anna\n2;Bert\n3;Cleo\n");
  // A result that could not be counted past the rows served is not told as written whole.
  g_resultRows = ZTT_ROWS_MOREUNKNOWN;
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 0, file.c_str()));
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 2u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[1].text,
            "3 Zeilen des Ergebnisses wurden in die Datei \"" + file +
                "\" geschrieben. Das Ergebnis kann weitere Zeilen enthalten; wie viele, ist nicht bekannt.");
  win::automation::ClearAnswers();
}

// Documents and filters end their rows differently; a reader must tell an end from an
// error either way.
TEST(KernelTransferAnswers, FetchAnswersOfDocumentsAndFilters) {
  struct Case {
    LRESULT answer;
    WORD status;
    bool filter;
    ZttFetch outcome;
  } cases[] = {
      {1, ZTT_STATUS_OK, false, ZttFetch::Row},
      {0, ZTT_STATUS_OK, false, ZttFetch::End},
      {0, ZTT_STATUS_NODATA, false, ZttFetch::Failed},  // a document's failure
      {1, ZTT_STATUS_NODATA, false, ZttFetch::Failed},
      {-1, ZTT_STATUS_OK, false, ZttFetch::End},
      {1, ZTT_STATUS_OK, true, ZttFetch::Row},
      {0x2A4, ZTT_STATUS_OK, true, ZttFetch::Row},  // a first fetch answering a handle
      {-1, ZTT_STATUS_OK, true, ZttFetch::End},
      {-1, ZTT_STATUS_NODATA, true, ZttFetch::End},
      {0xFFFF, ZTT_STATUS_OK, true, ZttFetch::End},  // -1 as a 16-bit answer
      {0, ZTT_STATUS_OK, true, ZttFetch::Failed},
      {0, ZTT_STATUS_BUFFERTOOSMALL, true, ZttFetch::Failed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZttFetchOutcome(c.answer, c.status, c.filter), c.outcome)
        << c.answer << " status " << c.status << (c.filter ? " filter" : " document");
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
