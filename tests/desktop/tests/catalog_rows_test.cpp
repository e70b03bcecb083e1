// A new catalog window, on SQLite and on PostgreSQL, draws the rows it lists: for its
// tables, its indexes and the columns of a table, the screenshot of the result table
// shows a ruled line with text for every row that write-rows gives, and no more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/scratch_database.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;

// Lines of the body: the full-width rules under the heading and under each row, and the
// bands between them that hold text.
struct DrawnLines {
  int rules = 0, inked = 0;
};

DrawnLines CountLines(const orvek_test::PngPixels& shot) {
  constexpr uint32_t kRule = 0x808080;
  // Text is antialiased: its ink is any pixel much darker than the rules.
  auto dark = [](uint32_t p) { return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
  DrawnLines out;
  bool ink = false;
  const int from = 20, to = shot.width - 20;  // clear of the row headings and the bar ends
  for (int y = 0; y < shot.height; ++y) {
    int rule = 0;
    for (int x = from; x < to; ++x) {
      rule += shot.At(x, y) == kRule;
      ink |= dark(shot.At(x, y));
    }
    if (rule * 10 >= (to - from) * 9) {
      out.inked += out.rules > 0 && ink;  // the heading above the first rule is no row
      ++out.rules;
      ink = false;
    }
  }
  return out;
}

int RowsWritten(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines - 1;  // the headings
}

class CatalogRows : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!fs::exists(Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    folder_ = Env("ORVEK_TEST_TMP") + (GetParam() ? "/pg" : "/sqlite");
    ASSERT_TRUE(db_.Make(folder_, GetParam(), "DROP TABLE IF EXISTS SHOWN1; DROP TABLE IF EXISTS SHOWN2;",
                         "CREATE TABLE SHOWN1 (A INTEGER, B VARCHAR(10), C SMALLINT);"
                         "CREATE UNIQUE INDEX SHOWN1_B ON SHOWN1 (B);"
                         "CREATE TABLE SHOWN2 (A INTEGER);"))
        << db_.error();
    std::ofstream(folder_ + "/config/ORVEK.INI") << "[Databases]\nSCRATCH=" << db_.definition() << "\n";
  }

  orvek_test::ScratchDatabase db_;
  std::string folder_;
};

TEST_P(CatalogRows, EveryListedRowIsDrawn) {
  struct Case {
    const char* name;
    int choice;             // the radio button of the browse list
    const char* pickTable;  // the table whose columns are listed, or null
  } cases[] = {{"tables", 30, nullptr}, {"indexes", 32, nullptr}, {"columns", 34, "SHOWN1"}};
  std::string script;
  for (const Case& c : cases) {
    script += "answer dialog SelectBrowseList\n  check " + std::to_string(c.choice) + " 1\n  press ok\nend\n";
    if (c.pickTable) script += "answer dialog TableData\n  pick 70 " + std::string(GetParam() ? "public." : "") + db_.Name(c.pickTable) + "\n  press ok\nend\n";
    script += "new Katalog SCRATCH " + db_.user() + "\nscreenshot " + c.name + ".png class:Orvek:Table\nwrite-rows " +
              c.name + ".txt\nmenu Datei/Schließen\n";
  }
  std::string log;
  ASSERT_EQ(orvek_test::RunKernelScript(folder_, "catalog.txt", script, &log), 0) << log;
  for (const Case& c : cases) {
    int rows = RowsWritten(orvek_test::ReadFile(folder_ + "/" + c.name + ".txt"));
    ASSERT_GT(rows, 0) << c.name;
    DrawnLines drawn = CountLines(orvek_test::ReadPng(folder_ + "/" + c.name + ".png"));
    EXPECT_EQ(drawn.rules, rows + 1) << c.name << ": a rule under the heading and under each row";
    EXPECT_EQ(drawn.inked, rows) << c.name << ": each row's text";
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, CatalogRows, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
