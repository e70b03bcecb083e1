// Tables made and filled from other sources: the rows a window serves, the rows on the
// clipboard, and data files read through the tests' filter; on both engines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/exports.h"
#include "tests/kernel/modules/served_block.h"
#include "tests/support/api_fixture.h"
#include "tests/support/shell.h"

namespace {

namespace au = win::automation;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A window serving rows as documents do: NUMBER, NAME, SUM(PRICE), ORDER, NOTE (long,
// answered as a global block), with the faults a test asks for.
struct Served {
  const char* number;
  const char* name;
  const char* price;
  const char* order;
  const char* note;
};
const Served kServed[] = {
    {"1", "Anna", "12.50", "2024-01-31", "a long note"},
    {"2", "O'Neil", "-3", "1999-12-31", ""},
    {"3", "Robert'); DROP TABLE DEPT; --", "", "", "x"},
};
int g_next = 0;
bool g_failSecondRow = false;
bool g_wordForNumber = false;
bool g_noNote = false;  // serve without the long column
DBCURSOR g_connection = 0;

LRESULT CALLBACK ServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DFFM_GETCONNECTION:
      return g_connection;
    case WM_RENDERFORMAT:
      SetClipboardData(static_cast<UINT>(wParam),
                       reinterpret_cast<HANDLE>(SendMessage(hwnd, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(hwnd), 0)));
      return 0;
    case DFFM_OPENSOURCE:
      if (g_noNote)
        return reinterpret_cast<LRESULT>(ktest::ServedBlock(reinterpret_cast<HWND>(wParam),
                                                            {{11, DBTYPE_INTEGER, 0, 12, 10, 0, "NUMBER"},
                                                             {40, DBTYPE_VARCHAR, 12, 41, 40, 255, "NAME"},
                                                             {9, DBTYPE_DECIMAL, 53, 12, 9, 2, "SUM(PRICE)"},
                                                             {10, DBTYPE_DATE, 65, 11, 10, 0, "ORDER"}}));
      return reinterpret_cast<LRESULT>(ktest::ServedBlock(reinterpret_cast<HWND>(wParam),
                                                          {{11, DBTYPE_INTEGER, 0, 12, 10, 0, "NUMBER"},
                                                           {40, DBTYPE_VARCHAR, 12, 41, 40, 255, "NAME"},
                                                           {9, DBTYPE_DECIMAL, 53, 12, 9, 2, "SUM(PRICE)"},
                                                           {10, DBTYPE_DATE, 65, 11, 10, 0, "ORDER"},
                                                           {0, DBTYPE_LONGVARCHAR, 76, 1, 0, 0, "NOTE"}}));
    case DFFM_FETCHFIRSTROW:
    case DFFM_FETCHNEXTROW:
      return ktest::ServeFetch(msg, wParam, g_next, 3, [lParam](ZttBlock* h, int n) {
        const Served& s = kServed[n];
        ktest::PutRowTexts(h, lParam, {g_wordForNumber && n == 1 ? "zwei" : s.number, s.name, s.price, s.order});
      }, g_failSecondRow ? 1 : -1);
    case DFFM_FETCHLONG: {
      // The block has no map: the source column is the block column, NOTE.
      HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
      bool asked = v && v->sourceColumn == 4 && LOWORD(lParam) == 4;
      if (asked) {
        const char* note = kServed[g_next - 1].note;
        v->length = static_cast<DWORD>(strlen(note));
        v->value = JMEMALLOC(v->length + 1);
        strcpy(static_cast<char*>(v->value), note);
        v->hasData = 1;
      }
      if (v) GlobalUnlock(request);
      return asked;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class TableImport : public orvek_test::ApiTest {
 protected:
  static void SetUpTestSuite() {
    WNDCLASS wc{};
    wc.lpfnWndProc = ServerProc;
    wc.lpszClassName = "KtRowServer";
    RegisterClass(&wc);
  }
  void SetUp() override {
    ApiTest::SetUp();
    server_ = CreateWindow("KtRowServer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_failSecondRow = g_wordForNumber = g_noNote = false;
    g_connection = a_;
    au::ClearMessageBoxes();
    au::AnswerMessageBox("Daten\xFC" "bertragung", IDOK, -1);
    ASSERT_TRUE(appkrn::LoadFilterModule("KTESTFLT", {{"", "Test text (*.KTT)", "*.KTT", DFF_EXPORT | DFF_IMPORT}}));
  }
  void TearDown() override {
    DestroyWindow(server_);
    appkrn::UnloadModules();
    au::ClearAnswers();
    ApiTest::TearDown();
  }
  std::string File(const std::string& name, const std::string& text) {
    std::string path = orvek_test::TestTmp() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> ColumnNames(const char* table) {
    std::vector<std::string> out;
    HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, b_, (std::string("SELECT * FROM ") + table).c_str(), 0);
    for (int i = 0; cols && i < TBLCOLARRAYSIZE(cols); ++i) {
      std::string n = TBLCOLARRAYDREF(cols, i)->name;
      for (char& c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      out.push_back(n);
    }
    if (cols) DBTLDUMPCOLUMNARRAY(cols);
    return out;
  }
  std::string LastBox() { return au::MessageBoxesShown().empty() ? "" : au::MessageBoxesShown().back().text; }
  HWND server_ = nullptr;
};

TEST_P(TableImport, CreatesATableFromTheRowsAWindowServes) {
  // Nothing is committed: the caller commits after its own steps, or rolls back.
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(server_), a_, "COPIED", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSROLLBACK(nullptr, a_));
  EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, b_, "COPIED"));
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(server_), a_, "COPIED", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // Names fit for SQL: a formula's characters and a reserved word are made plain.
  EXPECT_THAT(ColumnNames("COPIED"), ElementsAre("NUMBER", "NAME", "SUM_PRICE", "ORDER_", "NOTE"));
  EXPECT_THAT(Rows("SELECT NUMBER, NAME, SUM_PRICE, ORDER_, CAST(NOTE AS VARCHAR(40)) FROM COPIED ORDER BY NUMBER", b_),
              ElementsAre("1|Anna|12.5|2024-01-31|a long note", "2|O'Neil|-3|1999-12-31|NULL",
                          "3|Robert'); DROP TABLE DEPT; --|NULL|NULL|x"));
  EXPECT_TRUE(DBTLTABLEEXISTS(nullptr, b_, "DEPT"));
}

TEST_P(TableImport, AFailedTransferLeavesNoTableAndSaysWhy) {
  struct Case {
    bool failRow, word;
    const char* table;
    const char* message;
  } cases[] = {
      {true, false, "FAILS", "Zeile 2 kann nicht"},
      {false, true, "FAILS", "\"zwei\" ist keine Zahl"},
      {false, false, "BAD NAME", "ist kein Tabellenname"},
      {false, false, "X;DROP", "ist kein Tabellenname"},
  };
  for (const auto& c : cases) {
    g_failSecondRow = c.failRow;
    g_wordForNumber = c.word;
    au::ClearMessageBoxes();
    EXPECT_FALSE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(server_), a_, c.table, 1, 0)) << c.message;
    EXPECT_THAT(LastBox(), HasSubstr(c.message));
    EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, a_, "FAILS")) << c.message;
  }
  // A window that is gone and a table that exists already.
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, "", 0, a_, "FAILS", 1, 0));
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(server_), a_, "DEPT", 1, 0));
  EXPECT_THAT(Rows("SELECT count(*) FROM DEPT"), ElementsAre("3"));
}

TEST_P(TableImport, CreatesATableFromAFileThroughItsFilter) {
  std::string towns = File("towns.ktt", "#ID:1:4;CITY:4:10;SINCE:8:10;MEMO:6:0\n1;K\xf6ln;2020-05-06;the memo\n2;Bonn;;\n");
  // The file comes from the open dialog for data files, which answers the filter too.
  au::AnswerDialog("FILEDIALOG", [&](HWND dialog) {
    au::SetFieldText(dialog, 100, towns);
    au::PressButton(dialog, IDOK);
  });
  FileDialogInfo fdi{};
  fdi.mode = FDI_MODE_IMPORT;
  fdi.typeIndex = 9;
  strcpy(fdi.caption, "Import table");
  ASSERT_TRUE(OPENDODLGOPEN(nullptr, &fdi));
  EXPECT_EQ(fdi.typeIndex, 0);
  EXPECT_EQ(std::string(fdi.fileName), towns);
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, fdi.fileName, fdi.typeIndex, a_, "TOWNS", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // The filter was told which server the rows go to (it picks its number types by it).
  auto lastServerType = win::ProcAs<int (*)()>(GetProcAddress(GetModuleHandle("KTESTFLT"), "KTESTFLTLASTSERVERTYPE"));
  ASSERT_NE(lastServerType, nullptr);
  EXPECT_EQ(lastServerType(), DBCNSERVERTYPEFROMCURSOR(a_));
  EXPECT_NE(lastServerType(), 0);
  EXPECT_THAT(Rows("SELECT ID, CITY, SINCE, CAST(MEMO AS VARCHAR(40)) FROM TOWNS ORDER BY ID", b_),
              ElementsAre("1|K\xf6ln|2020-05-06|the memo", "2|Bonn|NULL|NULL"));

  // Field names that are no SQL names become plain, distinct ones.
  std::string odd = File("odd.ktt", "#A B:4:5;A_B:4:5;select:4:5;9lives:4:5;\xe4rger:4:5\nv;w;x;y;z\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, odd.c_str(), 0, a_, "ODD", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(ColumnNames("ODD"), ElementsAre("A_B", "A_B_2", "SELECT_", "C9LIVES", "C_RGER"));

  // Columns a filter leaves undetermined (type 0, no name, only their text widths) become
  // text columns of those widths.
  std::string sheet = File("sheet.ktt", "#:0:5;:0:8\nab;cdefgh\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, sheet.c_str(), 0, a_, "SHEET", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(ColumnNames("SHEET"), ElementsAre("COLUMN1", "COLUMN2"));
  EXPECT_THAT(Rows("SELECT COLUMN1, COLUMN2 FROM SHEET", b_), ElementsAre("ab|cdefgh"));

  // A file without rows still gives the table; a row the filter cannot read gives none.
  std::string empty = File("empty.ktt", "#ID:1:4\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, empty.c_str(), 0, a_, "NOROWS", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(Rows("SELECT count(*) FROM NOROWS", b_), ElementsAre("0"));
  std::string broken = File("broken.ktt", "#ID:1:4\n1\n!\n");
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, broken.c_str(), 0, a_, "BROKEN", 1, 0));
  EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, a_, "BROKEN"));
  // A file type that does not describe its columns: as many text columns as the widest
  // line has values (separated by the settings' list separator), each as
  // wide as its longest value. The list separator is WIN.INI's (',' by default, as the CSV
  // filter has it); the tests' filter itself splits at every ';'.
  WriteProfileString("intl", "sList", ";");
  std::string bare = File("bare.ktt", "1;\"x;y\"\n22;ccc\n\n3;" + std::string(300, 'L') + "\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, bare.c_str(), 0, a_, "BARE", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(ColumnNames("BARE"), ElementsAre("COLUMN1", "COLUMN2"));
  EXPECT_THAT(Rows("SELECT COLUMN1, length(COLUMN2) FROM BARE ORDER BY COLUMN1", b_),
              ElementsAre("1|2", "22|3", "3|300"));
  std::string blank = File("blank.ktt", "\n");
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, blank.c_str(), 0, a_, "BLANK", 1, 0));
  EXPECT_THAT(LastBox(), HasSubstr("enth\xE4lt keine Werte"));
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, bare.c_str(), 3, a_, "BARE2", 1, 0));  // no such filter
  WriteProfileString("intl", "sList", nullptr);
}

TEST_P(TableImport, InsertsAFilesRowsIntoADocumentsTable) {
  struct Case {
    const char* file;
    bool ok;
    std::vector<std::string> rows;  // of LOG afterwards, by MSG
  } cases[] = {
      // No column description: the table's columns, by position.
      {"hello;2021-02-03\nworld;\n", true, {"hello|2021-02-03", "one|2020-05-06", "one|2020-05-06", "world|NULL"}},
      // Described columns pair with the table's by name.
      {"#AT:8:10;MSG:4:40\n2022-03-04;named\n", true, {"named|2022-03-04", "one|2020-05-06", "one|2020-05-06"}},
      // More columns than the table, or a bad row: nothing goes in.
      {"#A:4:10;B:8:10;C:4:5\na;2021-01-01;extra\n", false, {"one|2020-05-06", "one|2020-05-06"}},
      {"ok;2021-01-01\n!;\n", false, {"one|2020-05-06", "one|2020-05-06"}},
  };
  for (const auto& c : cases) {
    std::string file = File("insert.ktt", c.file);
    EXPECT_EQ(DFFDOTBLWININSERTION(server_, 0, file.c_str(), "LOG") != FALSE, c.ok) << c.file << LastBox();
    // Committed: another connection sees it.
    EXPECT_EQ(Rows("SELECT MSG, AT FROM LOG ORDER BY MSG", b_), c.rows) << c.file;
    ASSERT_TRUE(DBSCOMPILEEXECUTE(nullptr, a_, "DELETE FROM LOG WHERE MSG <> 'one'"));
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  }
  // Numbers come in the user's format (the default settings group with '.' and mark the
  // decimals with ','); a plain number that is no grouping is read as it stands.
  std::string money = File("money.ktt", "#DEPTNO:2:4;NAME:4:20;BUDGET:7:9\n40;Ops;1.234,5\n50;Lab;12.25\n");
  ASSERT_TRUE(DFFDOTBLWININSERTION(server_, 0, money.c_str(), "DEPT")) << LastBox();
  EXPECT_THAT(Rows("SELECT DEPTNO, BUDGET FROM DEPT WHERE DEPTNO >= 40 ORDER BY DEPTNO", b_),
              ElementsAre("40|1234.5", "50|12.25"));
  g_connection = 0;
  EXPECT_FALSE(DFFDOTBLWININSERTION(server_, 0, File("insert.ktt", "x;\n").c_str(), "LOG"));
  EXPECT_THAT(LastBox(), HasSubstr("keine Verbindung"));
}

// Rows go in by batches: every row of a file longer than two batches arrives with its
// own values, and a bad value in a later batch names its row and lets none in.
TEST_P(TableImport, ManyRowsArriveWholeAndABadOneNamesItsRow) {
  auto file = [&](int badRow) {
    std::string text = "#DEPTNO:2:4;NAME:4:20;BUDGET:7:9\n";
    for (int r = 1; r <= 150; ++r)
      text += (r == badRow ? std::string("x") : std::to_string(99 + r)) + ";D" + std::to_string(r) + ";" +
              std::to_string(r) + ",5\n";
    return File("many.ktt", text);
  };
  EXPECT_FALSE(DFFDOTBLWININSERTION(server_, 0, file(140).c_str(), "DEPT"));
  EXPECT_THAT(LastBox(), HasSubstr("Zeile 140, Spalte "));
  EXPECT_THAT(LastBox(), HasSubstr("\"x\" ist keine Zahl"));
  EXPECT_THAT(Rows("SELECT count(*) FROM DEPT", b_), ElementsAre("3"));
  ASSERT_TRUE(DFFDOTBLWININSERTION(server_, 0, file(0).c_str(), "DEPT")) << LastBox();
  EXPECT_THAT(Rows("SELECT count(*), min(DEPTNO), max(DEPTNO) FROM DEPT WHERE DEPTNO >= 100", b_),
              ElementsAre("150|100|249"));
  // Each row's own name and budget beside its number, the last row of the last batch too.
  EXPECT_THAT(Rows("SELECT count(*) FROM DEPT WHERE DEPTNO >= 100 AND (NAME <> 'D' || (DEPTNO - 99) OR "
                   "BUDGET <> DEPTNO - 99 + 0.5)",
                   b_),
              ElementsAre("0"));
  EXPECT_THAT(Rows("SELECT NAME, BUDGET FROM DEPT WHERE DEPTNO = 249", b_), ElementsAre("D150|150.5"));
}

TEST_P(TableImport, CreatesATableFromTheRowsOnTheClipboard) {
  ASSERT_TRUE(OpenClipboard(server_));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(CBSCREATEOBJECT(), nullptr);  // nothing to take

  ASSERT_TRUE(OpenClipboard(server_));
  EmptyClipboard();
  auto block = reinterpret_cast<HGLOBAL>(SendMessage(server_, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(server_), 0));
  SetClipboardData(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER), block);
  CloseClipboard();
  HWND object = CBSCREATEOBJECT();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(object), a_, "PASTED", 1, 0)) << LastBox();
  CBSDESTROYOBJECT(object);
  EXPECT_FALSE(IsWindow(object));
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(Rows("SELECT NUMBER, NAME FROM PASTED ORDER BY NUMBER", b_),
              ElementsAre("1|Anna", "2|O'Neil", "3|Robert'); DROP TABLE DEPT; --"));
  CBSDESTROYOBJECT(server_);  // not a clipboard object: left alone
  EXPECT_TRUE(IsWindow(server_));

  // Rendered when asked (delayed rendering), and gone with the window that copied them.
  HWND copier = CreateWindow("KtRowServer", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(OpenClipboard(copier));
  EmptyClipboard();
  SetClipboardData(CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER), nullptr);
  CloseClipboard();
  object = CBSCREATEOBJECT();
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(object), a_, "RENDERED", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSROLLBACK(nullptr, a_));
  DestroyWindow(copier);
  EXPECT_FALSE(DFFDOTBLCREATION(nullptr, "", reinterpret_cast<LPARAM>(object), a_, "ORPHANS", 1, 0));
  EXPECT_THAT(LastBox(), HasSubstr("das Fenster, das sie lieferte, wurde geschlossen"));
  EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, a_, "ORPHANS"));
  CBSDESTROYOBJECT(object);
}

// The other way: the rows go out to a file, served by the document itself also while
// the frame is up (documents build the block for the window they are asked with).
TEST_P(TableImport, ExportAsksTheDocumentForItsOwnRows) {
  ASSERT_NE(appkrn::CreateFrame(SW_SHOWNORMAL), nullptr);
  std::string file = orvek_test::TestTmp() + "/out.ktt";
  EXPECT_TRUE(DFFDOTBLEXPORT(server_, 0, file.c_str()));
  DestroyWindow(appkrn::FrameWindow());
  au::RunUntilIdle();
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "1;Anna;12.50;2024-01-31;");
}

// The real CSV filter both ways: a window's rows out to a file that sqlite3 reads cell for
// cell, and that file into a new table of the database.
TEST_P(TableImport, CsvFilesRoundTripThroughTheCsvFilter) {
  ASSERT_TRUE(appkrn::LoadFilterModule("CSVFLT"));
  ASSERT_EQ(DFFCOUNTFILTERS(DFF_EXPORT), 2);  // the test type, then CSV
  std::string file = orvek_test::TestTmp() + "/rows.csv";
  std::remove(file.c_str());
  // A long column cannot go to a CSV file: refused, and no file is left.
  EXPECT_FALSE(DFFDOTBLEXPORT(server_, 1, file.c_str()));
  EXPECT_FALSE(std::ifstream(file).good());
  g_noNote = true;
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 1, file.c_str()));
  std::string csv = orvek_test::TestTmp() + "/check.sqlite";
  std::remove(csv.c_str());
  std::string cmd = "sqlite3 '" + csv + "' \"CREATE TABLE t(a,b,c,d)\" \".import --csv '" + file + "' t\" "
                    "\"SELECT a || '|' || b || '|' || c || '|' || d FROM t ORDER BY a\" 2>&1";
  std::string out = orvek_test::ShellOutput(cmd);
  EXPECT_EQ(out, "1|Anna|12.50|2024-01-31\n2|O'Neil|-3|1999-12-31\n3|Robert'); DROP TABLE DEPT; --||\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, file.c_str(), 1, a_, "FROMCSV", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  EXPECT_THAT(Rows("SELECT COLUMN1, COLUMN2, COLUMN3, COLUMN4 FROM FROMCSV ORDER BY COLUMN2", b_),
              ElementsAre("1|Anna|12.50|2024-01-31", "2|O'Neil|-3|1999-12-31",
                          "3|Robert'); DROP TABLE DEPT; --|NULL|NULL"));
  EXPECT_THAT(Rows("SELECT count(*) FROM DEPT"), ElementsAre("3"));
}

// A file the import cannot read names it and says why, as the system tells it.
TEST_P(TableImport, AnUnreadableFileIsNamedWithTheReason) {
  ASSERT_TRUE(appkrn::LoadFilterModule("CSVFLT"));
  g_noNote = true;
  std::string locked = File("locked.csv", "1,2\n");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  bool root = geteuid() == 0;  // root reads every file
  const struct {
    std::string file;
    const char* reason;
  } cases[] = {
      {orvek_test::TestTmp() + "/missing.csv", "die Datei ist nicht vorhanden"},
      {orvek_test::TestTmp() + "/no-folder/missing.csv", "der Ordner ist nicht vorhanden"},
      {locked, "der Zugriff auf die Datei ist nicht erlaubt"},
  };
  for (const auto& c : cases) {
    if (root && c.file == locked) continue;
    au::ClearMessageBoxes();
    EXPECT_FALSE(DFFDOTBLCREATION(nullptr, c.file.c_str(), 1, a_, "NEVER", 1, 0)) << c.file;
    EXPECT_THAT(LastBox(), HasSubstr("\"" + c.file + "\" kann nicht gelesen werden: " + c.reason)) << c.file;
    EXPECT_FALSE(DBTLTABLEEXISTS(nullptr, a_, "NEVER"));
  }
  chmod(locked.c_str(), 0644);
}

// A CSV file's new table: each column as wide as its longest value on any line, the
// quotes not counted and a doubled one counted once, a separator inside quotes part of
// the value, CR LF, LF and a last line without an end alike.
TEST_P(TableImport, ACsvFileGivesColumnsAsWideAsTheirLongestValues) {
  ASSERT_TRUE(appkrn::LoadFilterModule("CSVFLT"));
  g_noNote = true;
  std::string file = File("widths.csv",
                          "\"a,b\",x\r\n"
                          "\"say \"\"hi\"\"\",\r\n"
                          "1,22,333\n"
                          "\"\",\"\"\"\"\r\n"
                          "4444,5\r\n"
                          // A line break inside quotes belongs to the field, as the filter reads it.
                          "\"two\r\nlines\",y");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, file.c_str(), 1, a_, "WIDTHS", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  std::vector<int> widths;
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, b_, "SELECT * FROM WIDTHS", 0);
  for (int i = 0; cols && i < TBLCOLARRAYSIZE(cols); ++i) widths.push_back(TBLCOLARRAYDREF(cols, i)->length);
  if (cols) DBTLDUMPCOLUMNARRAY(cols);
  EXPECT_THAT(widths, ElementsAre(10, 2, 3));
  EXPECT_THAT(Rows("SELECT COLUMN1, COLUMN2, COLUMN3 FROM WIDTHS", b_),
              UnorderedElementsAre("NULL|\"|NULL", "1|22|333", "4444|5|NULL", "a,b|x|NULL", "say \"hi\"|NULL|NULL",
                                   "two\r\nlines|y|NULL"));
}

// The dBASE filter both ways through the kernel: a window's rows, long column and all, out
// to a table with its memo file that dbfread reads, and that table into a new one.
TEST_P(TableImport, DbaseTablesRoundTripThroughTheDbaseFilter) {
  ASSERT_TRUE(appkrn::LoadFilterModule("DBFFLT"));
  au::AnswerMessageBox("DBF Library Error", IDOK, -1);
  std::string file = orvek_test::TestTmp() + "/rows.dbf";
  std::remove(file.c_str());
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 1, file.c_str())) << LastBox();
  std::string cmd = "/usr/bin/python3 -c \"import dbfread; t = dbfread.DBF('" + file +
                    "', encoding='cp858'); [print(list(r.values())) for r in t]\" 2>&1";
  std::string out = orvek_test::ShellOutput(cmd);
  EXPECT_EQ(out, "[1, 'Anna', 12.5, datetime.date(2024, 1, 31), 'a long note']\n"
                 "[2, \"O'Neil\", -3.0, datetime.date(1999, 12, 31), None]\n"
                 "[3, \"Robert'); DROP TABLE DEPT; --\", None, None, 'x']\n");
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, file.c_str(), 1, a_, "FROMDBF", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // dBASE texts are CHAR columns: PostgreSQL pads them.
  EXPECT_THAT(Rows("SELECT NUMBER, RTRIM(NAME), SUM_PRICE, ORDER_, CAST(NOTE AS VARCHAR(40)) FROM FROMDBF ORDER BY NUMBER", b_),
              ElementsAre("1|Anna|12.5|2024-01-31|a long note", "2|O'Neil|-3|1999-12-31|NULL",
                          "3|Robert'); DROP TABLE DEPT; --|NULL|NULL|x"));
}

// The Paradox filter both ways through the kernel: a window's rows out to a Paradox table
// (a long column refused first, leaving no file), and that table into a new one.
TEST_P(TableImport, ParadoxTablesRoundTripThroughTheParadoxFilter) {
  ASSERT_TRUE(appkrn::LoadFilterModule("PDXFLT"));
  au::AnswerMessageBox("Fehler beim Kopieren", IDOK, -1);
  std::string file = orvek_test::TestTmp() + "/rows.db";
  std::remove(file.c_str());
  EXPECT_FALSE(DFFDOTBLEXPORT(server_, 1, file.c_str()));
  EXPECT_FALSE(std::ifstream(file).good());
  g_noNote = true;
  ASSERT_TRUE(DFFDOTBLEXPORT(server_, 1, file.c_str())) << LastBox();
  ASSERT_TRUE(DFFDOTBLCREATION(nullptr, file.c_str(), 1, a_, "FROMPDX", 1, 0)) << LastBox();
  ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
  // Paradox texts are CHAR columns: PostgreSQL pads them.
  EXPECT_THAT(Rows("SELECT CAST(NUMBER AS INTEGER), RTRIM(NAME), SUM_PRICE, ORDER_ FROM FROMPDX ORDER BY NUMBER", b_),
              ElementsAre("1|Anna|12.5|2024-01-31", "2|O'Neil|-3|1999-12-31",
                          "3|Robert'); DROP TABLE DEPT; --|NULL|NULL"));
}

// The spreadsheet filter both ways through the kernel, in each sheet format: a window's
// rows out to a sheet and that sheet into a new table, whose text columns the kernel
// names (as long texts: a sheet's texts may be longer than character columns hold).
// Numbers and dates come back in the user's formats; 1-2-3 release 3 keeps no date
// formats, so its dates are serial numbers.
TEST_P(TableImport, SheetsRoundTripThroughTheSpreadsheetFilter) {
  ASSERT_TRUE(appkrn::LoadFilterModule("XFRFLT"));
  g_noNote = true;
  const char* extensions[] = {"xls", "wks", "wk1", "wk3"};
  for (int type = 1; type <= 4; ++type) {
    std::string file = orvek_test::TestTmp() + "/rows." + extensions[type - 1];
    std::remove(file.c_str());
    ASSERT_TRUE(DFFDOTBLEXPORT(server_, type, file.c_str())) << type << LastBox();
    std::string table = std::string("FROMSHEET") + std::to_string(type);
    ASSERT_TRUE(DFFDOTBLCREATION(nullptr, file.c_str(), type, a_, table.c_str(), 1, 0)) << type << LastBox();
    ASSERT_TRUE(DBSCOMMIT(nullptr, a_));
    EXPECT_THAT(ColumnNames(table.c_str()), ElementsAre("COLUMN1", "COLUMN2", "COLUMN3", "COLUMN4")) << type;
    std::string cast;
    for (int c = 1; c <= 4; ++c) cast += (c > 1 ? ", " : "") + std::string("CAST(COLUMN") + std::to_string(c) + " AS VARCHAR(60))";
    bool serials = type == 4;
    EXPECT_THAT(Rows("SELECT " + cast + " FROM " + table + " ORDER BY 1", b_),
                ElementsAre(std::string("1|Anna|12,5|") + (serials ? "45322" : "31.01.2024"),
                            std::string("2|O'Neil|-3|") + (serials ? "36525" : "31.12.1999"),
                            "3|Robert'); DROP TABLE DEPT; --|NULL|NULL"))
        << type;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, TableImport,
                         ::testing::Values(appkrn::db::kServerSqlite, appkrn::db::kServerPostgres),
                         [](const auto& info) { return info.param == appkrn::db::kServerSqlite ? "SQLite" : "PostgreSQL"; });

}  // namespace
