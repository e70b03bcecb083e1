// The data behind a report in the designer: generated test data and a linked CSV file,
// fed to the engine's runs through the designer's fetch callbacks.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/tests/preview_fixture.h"

namespace fs = std::filesystem;
namespace a = win::automation;
using namespace designer_test;

namespace {

// Two places hold the state of the data source and the tests compare them: the instance's testData
// flag, which tells what a run reads, and the link record stored in the engine, read back through
// Link().
class DataLinkTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    a::ClearAnswers();
    a::ClearMessageBoxes();
  }
  RdxLinkRecord Link() {
    RdxLinkRecord r{};
    SendEngine(RPXM_GETLINK, 0, &r);
    return r;
  }
  // Only writes the record into the engine; RdxRestoreLink() has to follow before the designer
  // acts on it. The zeroed record and the limit of one byte less keep the path terminated, cutting
  // a longer one.
  void StoreLink(const std::string& path) {
    RdxLinkRecord r{};
    std::strncpy(r.path, path.c_str(), sizeof r.path - 1);
    SendEngine(RPXM_SETLINK, 0, &r);
  }
  // A CSV file written by the sqlite3 program from DEMO.
  fs::path DemoCsv(const std::string& sql) {
    fs::path out = Scratch() / "employees.csv";
    std::string cmd = "sqlite3 -csv '" + DemoPath() + "' \"" + sql + "\" > '" + out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return out;
  }
  // Reads the expected values straight from the database, past the designer. NULL becomes an empty
  // string, and a query that fails gives no rows, so a caller should check the row count.
  static std::vector<std::vector<std::string>> DemoRows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(DemoPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // SQLite keeps this text only until the next step, so it is copied into the row at once.
        const unsigned char* t = sqlite3_column_text(st, i);
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
  }
};

TEST(TestData, TheGeneratorStartsAsAfterALoadAndTextsCycleThroughEightShapes) {
  RdxTestRandomRestart();
  EXPECT_EQ(RdxTestRandom(), 41);
  EXPECT_EQ(RdxTestRandom(), 18467);
  EXPECT_EQ(RdxTestRandom(), 6334);
  struct Case {
    WORD index;
    DWORD record;
    const char* text;
  } cases[] = {
      {1, 1, "A Bb Ccc Dddd Eeeee Ffffff Ggggggg Hhhhhhhh "},
      {2, 1, "Bb Ccc Dddd Eeeee Ffffff Ggggggg Hhhhhhhh "},
      {1, 8, "Hhhhhhhh "},
      {1, 9, "A Bb Ccc Dddd Eeeee Ffffff Ggggggg Hhhhhhhh "},  // a cycle of 8 records
      {3, 7, "A Bb Ccc Dddd Eeeee Ffffff Ggggggg Hhhhhhhh "},  // (3 + 7 - 1) mod 8 = 1
  };
  for (const Case& c : cases) {
    char out[64];
    int n = RdxTestString(c.index, c.record, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.index << "/" << c.record;
    // The shape is index + record - 1 modulo 8, with 0 standing for 8: index 1 and record 8 give 8
    // and so only the last word. The size counts the terminating zero, which the returned length
    // leaves out.
    int k = static_cast<int>((c.index + c.record - 1) % 8);
    EXPECT_EQ(n + 1, RdxTestStringSize(k ? k : 8));
  }
  // Shape 1 has words of 1 to 8 letters, 36 in all, with 8 spaces and the zero: 45. Shape 8 has 8
  // letters, a space and the zero: 10.
  EXPECT_EQ(RdxTestStringSize(1), 45);
  EXPECT_EQ(RdxTestStringSize(8), 10);
}

TEST_F(DataLinkTest, TestDataHas320RecordsAndEveryPassGivesTheSameValues) {
  ASSERT_TRUE(CreateWithReport());
  AddInput("NAME", RPXTYPE_STRING);
  AddInput("AMOUNT", RPXTYPE_NUMBER);
  AddInput("HIRED", RPXTYPE_DATE);
  DetailFields({"NAME", "AMOUNT", "HIRED"});
  ASSERT_EQ(RdxRestoreLink(Inst()), 1);
  EXPECT_EQ(Inst()->testData, 1);
  DWORD handle = RdxInstanceHandle(Inst());
  // The third argument is 1 for the first record and 2 for each following one. The count starts at
  // 1 for this fetch, and the refused fetch that ends the loop is not counted.
  EXPECT_EQ(RDXLINKFETCHRECORD(Engine(), ReportId(), 1, handle), 1);
  int records = 1;
  while (RDXLINKFETCHRECORD(Engine(), ReportId(), 2, handle)) ++records;
  EXPECT_EQ(records, 320);
  // After the refused fetch the counter stands one past the last record.
  EXPECT_EQ(Inst()->testRecords, 321);

  // The first page formatted twice (a restart of the run) shows the same values, also
  // when the engine keeps no pages.
  SendEngine(RPXM_SETPAGECACHE, 0);
  ASSERT_TRUE(StartRun());
  std::vector<std::string> first = PreviewWords();
  ASSERT_TRUE(SendEngine(RPXM_NEXTPAGE));
  ASSERT_TRUE(SendEngine(RPXM_FIRSTPAGE));
  EXPECT_EQ(PreviewWords(), first);
  // All eight text shapes end in this word, so it has to appear whatever record a row shows; two
  // empty pages would also have compared equal.
  EXPECT_NE(std::find(first.begin(), first.end(), "Hhhhhhhh"), first.end());
  EndRun();
}

TEST_F(DataLinkTest, AReportLinkedToACsvFileFromSqlitePreviewsItsRows) {
  fs::path csv = DemoCsv("SELECT EMPNO, LASTNAME, SALARY FROM EMPLOYEES ORDER BY EMPNO");
  ASSERT_TRUE(CreateWithReport());
  AddInput("EMPNO", RPXTYPE_NUMBER);
  AddInput("LASTNAME", RPXTYPE_STRING);
  AddInput("SALARY", RPXTYPE_NUMBER);
  DetailFields({"EMPNO", "LASTNAME", "SALARY"}, "0.00");
  StoreLink(csv.string());
  // Cleared after the link is stored, so that the check at the end covers only restoring the link
  // and the two runs.
  SendEngine(RPXM_SETMODIFIED, 0);
  ASSERT_EQ(RdxRestoreLink(Inst()), 1);
  EXPECT_EQ(Inst()->testData, 0);
  ASSERT_TRUE(StartRun());
  // Every row of the file appears, in order, across the pages.
  std::vector<std::string> all;
  // The first page is already there after StartRun(), so it is read before the first step forward.
  do {
    for (const std::string& t : PreviewTexts()) all.push_back(t);
  } while (SendEngine(RPXM_NEXTPAGE));
  EndRun();
  // Each row as the engine formats it: the number with two decimals and a decimal comma.
  auto rows = DemoRows("SELECT printf('%d,00', EMPNO), LASTNAME, replace(printf('%.2f', SALARY), '.', ',') "
                       "FROM EMPLOYEES ORDER BY EMPNO");
  ASSERT_EQ(rows.size(), 60u);
  size_t at = 0;
  // Each search goes on from the last name found, which checks the order of the rows. The fields
  // were laid out as number, name, salary, so the texts just before and after the name belong to
  // the same row.
  for (const auto& row : rows) {
    auto found = std::find(all.begin() + static_cast<long>(at), all.end(), row[1]);
    ASSERT_NE(found, all.end()) << row[1];
    at = static_cast<size_t>(found - all.begin());
    ASSERT_GE(at, 1u);
    ASSERT_LT(at + 1, all.size());
    EXPECT_EQ(all[at - 1], row[0]) << row[1];
    EXPECT_EQ(all[at + 1], row[2]) << row[1];
  }
  // A second run reads the file from its start again.
  ASSERT_TRUE(StartRun());
  EXPECT_NE(std::find(PreviewTexts().begin(), PreviewTexts().end(), rows[0][1]), PreviewTexts().end());
  EndRun();
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);
}

TEST_F(DataLinkTest, ALinkToAMissingFileFallsBackToTestDataWithoutMarkingTheReport) {
  ASSERT_TRUE(CreateWithReport());
  AddInput("NAME", RPXTYPE_STRING);
  StoreLink((Scratch() / "gone.csv").string());
  // Cleared after storing the link, so a flag set later could come only from the fallback.
  SendEngine(RPXM_SETMODIFIED, 0);
  a::AnswerMessageBox("Dateiverkn\xFCpfung", IDOK);
  EXPECT_EQ(RdxRestoreLink(Inst()), 0);
  ASSERT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_NE(a::MessageBoxesShown()[0].text.find("gone.csv"), std::string::npos);
  EXPECT_EQ(Inst()->testData, 1);
  // The fallback also reaches the link record in the engine, yet the report must not count as
  // changed by it.
  EXPECT_EQ(Link().noLink, 1);
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);
}

TEST_F(DataLinkTest, ARunOfALinkedReportNeedsInputsAndARunAfterALostFileIsRefusedQuietly) {
  fs::path csv = Scratch() / "one.csv";
  std::ofstream(csv) << "1,Anna\n";
  ASSERT_TRUE(CreateWithReport());
  StoreLink(csv.string());
  // Restoring the link succeeds without any inputs; they are needed only when the source is opened
  // for a run.
  ASSERT_EQ(RdxRestoreLink(Inst()), 1);
  a::AnswerMessageBox("Folioframe", IDOK);
  EXPECT_FALSE(RdxOpenLinkSource(Inst()));
  ASSERT_EQ(a::MessageBoxesShown().size(), 1u);
  EXPECT_NE(a::MessageBoxesShown()[0].text.find("KW_CSVNOINPUTS"), std::string::npos);

  AddInput("NO", RPXTYPE_NUMBER);
  AddInput("NAME", RPXTYPE_STRING);
  EXPECT_TRUE(RdxOpenLinkSource(Inst()));
  // An open file stays readable on Linux after its removal, so the loss shows only once the source
  // is closed and opened by name again.
  fs::remove(csv);
  RdxCloseLinkSource(Inst());  // the file is opened again by name: it is gone
  a::ClearMessageBoxes();
  EXPECT_FALSE(RdxOpenLinkSource(Inst()));
  EXPECT_TRUE(a::MessageBoxesShown().empty());
}

TEST_F(DataLinkTest, LinkAndTestDataCommandsSwitchTheSourceAndTheStoredLink) {
  fs::path csv = Scratch() / "link.csv";
  std::ofstream(csv) << "7,Berta\n";
  ASSERT_TRUE(CreateWithReport());
  AddInput("NO", RPXTYPE_NUMBER);
  AddInput("NAME", RPXTYPE_STRING);
  DetailFields({"NO", "NAME"});
  // Test data on already: the command changes nothing.
  SendEngine(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(RdxTestDataCommand(Inst()), 1);
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 0);

  std::string caption;
  // The answer is queued before the command, as the dialog runs inside it. The literal is split
  // after \xF6 because the escape would otherwise take in the two letters f as further hex digits.
  a::AnswerDialog("Dateiverkn\xFCpfung \xF6" "ffnen - Unbenannt", [&](HWND dlg) {
    char text[128];
    GetWindowText(dlg, text, sizeof text);
    caption = text;
    a::SetFieldText(dlg, 1152, csv.string());
    a::PressButton(dlg, IDOK);
  });
  EXPECT_EQ(RdxLinkCommand(Inst()), 1);
  EXPECT_EQ(caption, "Dateiverkn\xFCpfung \xF6" "ffnen - Unbenannt");
  EXPECT_EQ(Inst()->testData, 0);
  EXPECT_EQ(Link().noLink, 0);
  // The link is stored as a Windows path: /tmp/link.csv would become C:\tmp\link.csv.
  std::string windowsPath = "C:" + csv.string();
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  EXPECT_EQ(std::string(Link().path), windowsPath);
  EXPECT_EQ(SendEngine(RPXM_GETMODIFIED), 1);
  ASSERT_TRUE(StartRun());
  auto texts = PreviewTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Berta"), texts.end());
  EndRun();

  // Cancel keeps the link.
  a::AnswerDialog(std::string("Dateiverkn\xFCpfung \xF6" "ffnen - ") + Link().path,
                  [](HWND dlg) { a::PressButton(dlg, IDCANCEL); });
  EXPECT_EQ(RdxLinkCommand(Inst()), 0);
  EXPECT_EQ(Inst()->testData, 0);

  // Unlike the first call, this one has a link to drop: the record is marked as having none and
  // its path is emptied.
  EXPECT_EQ(RdxTestDataCommand(Inst()), 1);
  EXPECT_EQ(Inst()->testData, 1);
  EXPECT_EQ(Link().noLink, 1);
  EXPECT_EQ(Link().path[0], 0);
}

}  // namespace
