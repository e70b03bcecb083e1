// A printed result table, as a user gets it from Datei > Drucken on the PDF printer and
// reads it back with pdftotext -layout: on SQLite (DEMO itself) and on PostgreSQL (DEMO's
// rows loaded into a server), every heading whole, every row's cells apart in the order
// the table shows them, numbers right-aligned under their heading, every row printed,
// the page number on each page; a table wider than the page prints its last column on
// the pages after the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) out.push_back(part);
  return out;
}

// Where the cells of a row stand on a printed line: each cell found after the one before
// it, with blank space on both sides (so two cells run together are not found); the end
// column of each, -1 for an empty cell; false when a cell is missing. A last cell too
// wide for the page is cut at its edge: then the rest of the line starts it.
bool Locate(const std::string& line, const std::vector<std::string>& cells, std::vector<int>* ends,
            bool lastMayBeCut = false) {
  ends->assign(cells.size(), -1);
  size_t at = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].empty()) continue;
    if (lastMayBeCut && i + 1 == cells.size()) {
      size_t from = line.find_first_not_of(' ', at);
      if (from == std::string::npos || (at > 0 && from == at)) return false;
      std::string rest = line.substr(from, line.find_last_not_of(' ') + 1 - from);
      if (cells[i].rfind(rest, 0) != 0) return false;
      (*ends)[i] = static_cast<int>(from + rest.size());
      return true;
    }
    for (size_t from = at;; from = at + 1) {
      at = line.find(cells[i], from);
      if (at == std::string::npos) return false;
      size_t end = at + cells[i].size();
      if ((at == 0 || line[at - 1] == ' ') && (end == line.size() || line[end] == ' ')) break;
    }
    at += cells[i].size();
    (*ends)[i] = static_cast<int>(at);
  }
  return true;
}

struct Word {
  double left, top, right;
  std::string text;
};

struct Printout {
  std::vector<std::vector<std::string>> pages;  // lines of each page (pdftotext -layout)
  std::vector<std::vector<Word>> words;          // where each word of a page stands (-bbox)
};

double Attribute(const std::string& tag, const std::string& name) {
  size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::atof(tag.c_str() + at + name.size() + 3);
}

// Reads the printout back as a user's tools see it.
Printout ReadPdf(const fs::path& pdf) {
  Printout p;
  std::string layout = pdf.string() + ".txt", boxes = pdf.string() + ".html";
  if (std::system(("pdftotext -layout '" + pdf.string() + "' '" + layout + "'").c_str()) != 0 ||
      std::system(("pdftotext -bbox '" + pdf.string() + "' '" + boxes + "'").c_str()) != 0)
    return p;
  for (const std::string& page : Split(Read(layout), '\f'))
    if (!page.empty()) p.pages.push_back(Split(page, '\n'));
  for (const std::string& line : Split(Read(boxes), '\n')) {
    if (line.find("<page ") != std::string::npos) p.words.emplace_back();
    size_t open = line.find("<word "), close = line.find("</word>");
    if (open == std::string::npos || close == std::string::npos || p.words.empty()) continue;
    size_t text = line.find('>', open) + 1;
    p.words.back().push_back({Attribute(line, "xMin"), Attribute(line, "yMin"), Attribute(line, "xMax"),
                              line.substr(text, close - text)});
  }
  return p;
}

// The words of pages [first, first + count) that end where the heading `heading` ends
// on that page, below it, in reading order: a right-aligned column's values.
std::vector<std::string> EndingUnder(const Printout& p, size_t first, size_t count, const std::string& heading) {
  std::vector<std::string> out;
  for (size_t page = first; page < first + count && page < p.words.size(); ++page) {
    const std::vector<Word>& words = p.words[page];
    auto h = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == heading; });
    if (h == words.end()) continue;
    std::vector<Word> under;
    for (const Word& w : words)
      if (w.top > h->top + 1 && std::abs(w.right - h->right) < 1) under.push_back(w);
    std::sort(under.begin(), under.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
    for (const Word& w : under) out.push_back(w.text);
  }
  return out;
}

class PrintedTable : public ::testing::TestWithParam<bool> {  // on PostgreSQL
 protected:
  void SetUp() override {
    if (!orvek_test::HaveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is needed (scripts/setup)";
    build_ = Env("ORVEK_BUILD_DIR");
    work_ = fs::path(Env("ORVEK_TEST_TMP")) / (GetParam() ? "postgres" : "sqlite");
    fs::remove_all(work_);
    fs::create_directories(work_ / "config");
    fs::create_directories(work_ / "out");
  }

  // Loads DEMO's tables into a server database; the database's name and user for scripts.
  void LoadIntoServer(std::string* database, std::string* user) {
    auto& server = orvek_test::PgServer::Shared();
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_TRUE(server.Psql("DROP DATABASE IF EXISTS printdemo; CREATE DATABASE printdemo;"));
    std::string demo = build_ + "/samples/demo.sqlite";
    std::string load =
        "CREATE TABLE EMPLOYEES (EMPNO INTEGER PRIMARY KEY, LASTNAME VARCHAR(30) NOT NULL, FIRSTNAME VARCHAR(20), "
        "DEPTNO SMALLINT, MANAGER INTEGER, HIRED DATE, SALARY DECIMAL(9,2), PHONE CHAR(6));\n"
        "CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, COMPANY VARCHAR(40) NOT NULL, CITY VARCHAR(30), "
        "COUNTRY CHAR(2), CREDIT DECIMAL(11,2), SINCE DATE, NOTES TEXT);\n";
    for (const char* table : {"EMPLOYEES", "CUSTOMERS"}) {
      fs::path csv = work_ / (std::string(table) + ".csv");
      std::string cmd = "sqlite3 -csv '" + demo + "' 'SELECT * FROM " + table + "' > '" + csv.string() + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      load += "\\copy " + std::string(table) + " FROM '" + csv.string() + "' CSV\n";
    }
    ASSERT_TRUE(server.Psql(load, "printdemo")) << Read(server.socket_dir() + "/psql.log");
    std::ofstream(work_ / "config" / "ORVEK.INI") << "[Databases]\nPGDEMO=postgres:" << server.ConnInfo("printdemo")
                                                   << "\n";
    *database = "PGDEMO";
    *user = "postgres";
  }

  // A query on each table, its rows as the table shows them, then printed.
  void PrintQueries(const std::vector<std::string>& tables, const std::string& database, const std::string& user) {
    std::string script = "answer dialog QUERYESTIMATE -1\n  press ok\nend\n";
    for (const std::string& table : tables)
      script += "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\n" +
                "new Abfrage " + database + " " + user + "\nmenu 6912\nwait 750\nwait 750\n" + "write-rows \"" +
                table + ".rows\"\nmenu 4417\n";
    std::ofstream(work_ / "print.txt") << script;
    std::string cmd = orvek_test::InSessionFolder(work_) +
                      "ORVEK_NO_KEYRING=1 ORVEK_BACKEND=headless ORVEK_OUTPUT_DIR='" + (work_ / "out").string() +
                      "' timeout 120 '" + build_ + "/bin/orvek' --script print.txt >print.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Read(work_ / "print.log");
    std::vector<fs::path> pdfs;
    for (auto& e : fs::directory_iterator(work_ / "out")) pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());  // in the order printed: the queries' numbers
    ASSERT_EQ(pdfs.size(), tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
      printouts_.push_back(ReadPdf(pdfs[i]));
      ASSERT_FALSE(printouts_.back().pages.empty()) << pdfs[i];
      ASSERT_EQ(printouts_.back().pages.size(), printouts_.back().words.size());
      std::vector<std::string> lines = Split(Read(work_ / (tables[i] + ".rows")), '\n');
      ASSERT_GT(lines.size(), 1u) << tables[i];
      std::vector<std::vector<std::string>> rows;
      for (const std::string& l : lines) rows.push_back(Split(l + "\t", '\t'));
      shown_.push_back(rows);
    }
  }

  // Checks a printout page by page against the rows shown: title line with the page
  // number, headings whole, then rows; `columns` of the shown ones from `firstColumn` are
  // on these pages. Returns the number of rows found.
  size_t CheckPages(const Printout& p, const std::vector<std::vector<std::string>>& shown, size_t firstPage,
                    size_t pages, size_t firstColumn, size_t columns, size_t* nextRow, bool lastMayBeCut = false) {
    // A cell prints its first line (write-rows writes a line break as \n).
    auto Part = [&](const std::vector<std::string>& row) {
      std::vector<std::string> part;
      for (size_t c = firstColumn; c < firstColumn + columns; ++c) {
        std::string cell = c < row.size() ? row[c] : "";
        part.push_back(cell.substr(0, std::min(cell.find("\\n"), cell.find("\\r"))));
      }
      return part;
    };
    auto Empty = [](const std::vector<std::string>& cells) {
      return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
    };
    std::vector<std::string> headings = Part(shown[0]);
    size_t found = 0;
    for (size_t page = firstPage; page < firstPage + pages && page < p.pages.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const std::vector<std::string>& lines = p.pages[page];
      EXPECT_NE(lines[0].find("Seite " + std::to_string(page + 1)), std::string::npos) << lines[0];
      size_t l = 1;
      while (l < lines.size() && lines[l].find_first_not_of(' ') == std::string::npos) ++l;
      std::vector<int> ends;
      EXPECT_TRUE(l < lines.size() && Locate(lines[l], headings, &ends)) << "headings whole: " << lines[l];
      for (++l; l < lines.size(); ++l) {
        if (lines[l].find_first_not_of(' ') == std::string::npos) continue;
        // A row whose cells on these pages are all empty prints as nothing.
        while (*nextRow + 1 < shown.size() && Empty(Part(shown[*nextRow]))) ++*nextRow;
        if (*nextRow >= shown.size()) {
          ADD_FAILURE() << "more lines than rows: " << lines[l];
          return found;
        }
        std::vector<std::string> cells = Part(shown[*nextRow]);
        EXPECT_TRUE(Locate(lines[l], cells, &ends, lastMayBeCut))
            << "row " << *nextRow << " apart and whole: " << lines[l];
        ++*nextRow;
        ++found;
      }
    }
    return found;
  }

  // Each value of a right-aligned column ends where its heading ends, on every page.
  static void CheckRightAligned(const Printout& p, const std::vector<std::vector<std::string>>& shown, size_t first,
                                size_t count, const std::vector<size_t>& columns) {
    for (size_t c : columns) {
      std::vector<std::string> want;
      for (size_t r = 1; r < shown.size(); ++r)
        if (!shown[r][c].empty()) want.push_back(shown[r][c]);
      EXPECT_EQ(EndingUnder(p, first, count, shown[0][c]), want) << shown[0][c] << " right-aligned";
    }
  }

  std::string build_;
  fs::path work_;
  std::vector<Printout> printouts_;
  std::vector<std::vector<std::vector<std::string>>> shown_;  // per table: headings, then rows
};

TEST_P(PrintedTable, ReadsLikeTheScreen) {
  std::string database = "DEMO", user = "SYSADM";
  std::vector<std::string> tables = {"EMPLOYEES", "CUSTOMERS"};
  if (GetParam()) {
    LoadIntoServer(&database, &user);
    if (HasFatalFailure()) return;
    tables = {"public.employees", "public.customers"};
  }
  PrintQueries(tables, database, user);
  if (HasFatalFailure()) return;

  // EMPLOYEES fits the page: all rows on its pages, EMPNO, DEPTNO, MANAGER and SALARY
  // right-aligned.
  const auto& employees = shown_[0];
  size_t rows = employees.size() - 1;  // without the headings
  ASSERT_EQ(rows, 60u);
  const Printout& e = printouts_[0];
  size_t next = 1;
  EXPECT_EQ(CheckPages(e, employees, 0, e.pages.size(), 0, 8, &next), rows);
  CheckRightAligned(e, employees, 0, e.pages.size(), {0, 3, 4, 6});

  // CUSTOMERS is wider than the page (its notes are long): the first six columns on the
  // first pages, the notes on the pages after them, with every row on each.
  const auto& customers = shown_[1];
  rows = customers.size() - 1;
  ASSERT_EQ(rows, 400u);
  const Printout& c = printouts_[1];
  ASSERT_EQ(c.pages.size() % 2, 0u) << "as many pages across as down";
  size_t half = c.pages.size() / 2;
  next = 1;
  EXPECT_EQ(CheckPages(c, customers, 0, half, 0, 6, &next), rows);
  CheckRightAligned(c, customers, 0, half, {0, 4});
  ASSERT_GT(c.pages[half].size(), 2u);
  EXPECT_EQ(c.pages[half][1].find_first_not_of(' '), c.pages[half][1].find(customers[0][6]))
      << "the notes start the pages after the others: " << c.pages[half][1];
  size_t withNotes = std::count_if(customers.begin() + 1, customers.end(),
                                   [](const std::vector<std::string>& row) { return !row[6].empty(); });
  ASSERT_GT(withNotes, 0u);
  next = 1;
  EXPECT_EQ(CheckPages(c, customers, half, half, 6, 1, &next, true), withNotes) << "every row's note printed";
}

// A disk that fills while the printout is written (the program's files may grow to 8 KB
// and no further, a write past that fails as on a full disk): the status line says the
// print failed and why, and no file, not even half a one, is left.
TEST_P(PrintedTable, APrintoutThatCannotBeWrittenFailsOnTheStatusLine) {
  std::string database = "DEMO", user = "SYSADM", table = "EMPLOYEES";
  if (GetParam()) {
    LoadIntoServer(&database, &user);
    if (HasFatalFailure()) return;
    table = "public.employees";
  }
  std::string printout = (work_ / "out").string() + "/Abfrage - " + database + "_Abfrg1-0001.pdf";
  std::ofstream(work_ / "print.txt") << "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
                                     << "answer dialog QueryData\n  pick 70 \"" << table
                                     << "\"\n  press 100\n  press ok\nend\n"
                                     << "new Abfrage " << database << " " << user << "\nmenu 6912\nwait 750\nmenu 4417\n"
                                     << "assert-status \"Der Druck nach " << printout
                                     << " ist fehlgeschlagen (die Datei wird zu gro\xC3\x9F); es wurde nichts geschrieben.\"\n";
  std::string cmd = "trap '' XFSZ; ulimit -f 16; " + orvek_test::InSessionFolder(work_) +
                    "ORVEK_NO_KEYRING=1 ORVEK_BACKEND=headless ORVEK_OUTPUT_DIR='" + (work_ / "out").string() +
                    "' timeout 120 '" + build_ + "/bin/orvek' --script print.txt >print.log 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << Read(work_ / "print.log");
  EXPECT_TRUE(fs::is_empty(work_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintedTable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
