// A graph as a user makes it, through the program on SQLite and on PostgreSQL: a query of
// PRODUCTS executed, Datei › Neu › Grafik linked to it ("Verknüpfen mit" answered yes),
// saved as (the untitled query saved first under its own name), every document closed,
// the graph opened again (it asks to open its source; opened and closed unchanged it does
// not ask to be saved), printed to PDF in colour and in monochrome, saved as a PNG picture;
// then printed from the command line, which closes the graph and the source it opened. The chart dialogs choose its series, labels, titles,
// legend, grid and background. pdftotext reads the chart's texts from the page, and
// pdftoppm's page shows the chart centred, filling 80 % of the limiting side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/scratch_database.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::ReadFile;
using orvek_test::ShellOutput;

constexpr char kDrop[] = "DROP TABLE IF EXISTS PRODUCTS;";
constexpr char kProducts[] =
    "CREATE TABLE PRODUCTS (PRODNO INTEGER PRIMARY KEY, DESCRIPTION VARCHAR(30), PRICE DECIMAL(9,2), INSTOCK INTEGER);"
    "INSERT INTO PRODUCTS VALUES (1, 'Schraube', 1.25, 500), (2, 'Mutter', 0.75, 800), (3, 'Bohrer', 12.5, 40),"
    " (4, 'Hammer', 19.9, 25);";

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // of the pixels that are not white
};
Box InkOf(const orvek_test::PngPixels& page) {
  Box b{page.width, page.height, -1, -1};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y) != 0xFFFFFF) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Where `part` lies inside `whole` pixel for pixel (within its first 60 pixels), or false.
bool Contains(const orvek_test::PngPixels& whole, const orvek_test::PngPixels& part) {
  for (int dy = 0; dy < 60; ++dy)
    for (int dx = 0; dx < 60; ++dx) {
      if (dx + part.width > whole.width || dy + part.height > whole.height) continue;
      bool same = true;
      for (int y = 0; y < part.height && same; ++y)
        for (int x = 0; x < part.width && same; ++x) same = whole.At(dx + x, dy + y) == part.At(x, y);
      if (same) return true;
    }
  return false;
}

class GraphThroughProgram : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!fs::exists(orvek_test::Env("ORVEK_BUILD_DIR") + "/bin/orvek")) GTEST_SKIP() << "no kernel program";
    if (!orvek_test::HaveProgram("pdftotext") || !orvek_test::HaveProgram("pdftoppm"))
      GTEST_SKIP() << "poppler-utils are needed";
    folder_ = fs::path(orvek_test::Env("ORVEK_TEST_TMP")) / (GetParam() ? "pg" : "sqlite");
    ASSERT_TRUE(db_.Make(folder_.string(), GetParam(), kDrop, kProducts)) << db_.error();
    fs::create_directories(folder_ / "out");
    std::ofstream(folder_ / "config" / "ORVEK.INI") << "[Databases]\nSCRATCH=" << db_.definition() << "\n";
  }

  int Run(const std::string& name, const std::string& script, std::string* log) {
    return orvek_test::RunProgramScript(folder_, name, script, log,
                                        "ORVEK_OUTPUT_DIR='" + (folder_ / "out").string() + "'");
  }

  // The server's login, asked for when the query is opened from its file.
  std::string Login() const {
    if (!GetParam()) return "";
    return "answer dialog LOGIN\n  set 101 " + db_.user() + "\n  set 102 x\n  press ok\nend\n";
  }

  std::string Path(const char* name) const { return (folder_ / "work" / name).string(); }

  // The PDFs the printer wrote since the last call, oldest first.
  std::vector<fs::path> TakePdfs() {
    std::vector<fs::path> pdfs;
    for (const auto& e : fs::directory_iterator(folder_ / "out"))
      if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());
    for (const auto& p : pdfs) fs::rename(p, folder_ / "work" / p.filename());
    for (auto& p : pdfs) p = folder_ / "work" / p.filename();
    return pdfs;
  }

  orvek_test::PngPixels Page(const fs::path& pdf) {
    fs::path png = pdf;
    png.replace_extension("");
    ShellOutput("pdftoppm -r 40 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'");
    return orvek_test::ReadPng(png.string() + ".png");
  }

  fs::path folder_;
  orvek_test::ScratchDatabase db_;
};

TEST_P(GraphThroughProgram, AChartOfAQueryIsSavedReopenedPrintedAndPictured) {
  std::string table = GetParam() ? "public." + db_.Name("PRODUCTS") : "PRODUCTS";
  std::string script =
      "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
      "answer dialog QueryData\n  pick 70 \"" + table + "\"\n  press 100\n  press ok\nend\n"
      "new Abfrage SCRATCH " + db_.user() + "\n"
      "menu 6912\nwait idle\n"
      "answer messagebox \"Verknüpfen mit\" yes\n"
      "new Grafik SCRATCH\nwait idle\n"
      "assert-documents 2\n"
      "assert-text active \"Grafik - Grafik1\"\n"
      // Titles, PRICE and INSTOCK as the series ("Einen auswählen" twice: the first
      // numeric column, then the next), labelled by DESCRIPTION, with a legend.
      "answer dialog \"Beschriftung/Legende\"\n  set 211 Produkte\n  set 212 Artikel\n  set 213 Menge\n"
      "  press 222\n  press 222\n  pick 214 " + db_.Name("INSTOCK") + "\n  pick 220 " + db_.Name("DESCRIPTION") +
      "\n  check 221 0\n  press ok\nend\n"
      "menu 7938\nwait idle\n"
      "answer dialog Säulenoptionen\n  check 254 1\n  press ok\nend\n"
      "menu 7939\nwait idle\n"
      "answer dialog Hintergrundfarbe\n  press 326\n  press ok\nend\n"
      "menu 7940\nwait idle\n"
      "answer dialog Grafiktyp\n  press 202\n  press ok\nend\n"
      "menu 7937\nwait idle\n"
      // Answers are taken last given first: the graph's file, the question, the query's.
      "answer dialog FILEDIALOG\n  set 100 \"" + Path("PRODUCTS.JQT") + "\"\n  press ok\nend\n"
      "answer messagebox \"ist unbenannt\" yes\n"
      "answer dialog FILEDIALOG\n  set 100 \"" + Path("PRODUCTS.JGT") + "\"\n  press ok\nend\n"
      "menu 4369\nwait idle\n"
      "assert-text active \"Grafik - PRODUCTS.JGT\"\n"
      "menu 5425\nwait idle\n"
      "assert-documents 0\n"
      "answer messagebox \"nicht geöffnet\" ok\n" + Login() +
      "open \"" + Path("PRODUCTS.JGT") + "\"\nwait idle\n"
      "assert-documents 2\n"
      "assert-text active \"Grafik - PRODUCTS.JGT\"\n"
      "screenshot graph.png active\n"
      "menu 4417\nwait idle\n"
      "menu 7944\nwait idle\n"
      "answer dialog FILEDIALOG\n  pick 102 \"PNG-Bild (*.PNG)\"\n  set 100 \"" + Path("CHART.PNG") +
      "\"\n  press ok\nend\n"
      "menu 7943\nwait idle\n";
  std::string log;
  ASSERT_EQ(Run("graph.txt", script, &log), 0) << log;

  // The graph's file names the query's file as its link's topic.
  std::string file = ReadFile(Path("PRODUCTS.JGT"));
  ASSERT_GE(file.size(), 690u);
  EXPECT_EQ(std::string(file.c_str() + 40), "Orvek");
  EXPECT_NE(std::string(file.c_str() + 40 + 128).find("PRODUCTS.JQT"), std::string::npos);

  std::vector<fs::path> pdfs = TakePdfs();
  ASSERT_EQ(pdfs.size(), 2u);
  std::string text = ShellOutput("pdftotext '" + pdfs[0].string() + "' -");
  // The titles, the labels of DESCRIPTION, the series' legend and the axis numbers.
  for (std::string word : {std::string("Produkte"), std::string("Artikel"), std::string("Menge"),
                           std::string("Schraube"), std::string("Hammer"), db_.Name("PRICE"), db_.Name("INSTOCK"),
                           std::string("800")})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    SCOPED_TRACE(pdfs[i].string());
    orvek_test::PngPixels page = Page(pdfs[i]);
    ASSERT_GT(page.width, 0);
    Box ink = InkOf(page);
    ASSERT_GT(ink.right, ink.left);
    double w = ink.right - ink.left + 1, h = ink.bottom - ink.top + 1;
    EXPECT_NEAR(std::max(w / page.width, h / page.height), 0.8, 0.04) << "80 % of the limiting side";
    EXPECT_NEAR((ink.left + ink.right) / 2.0, page.width / 2.0, page.width * 0.02) << "centred across";
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, page.height / 2.0, page.height * 0.02) << "centred down";
    if (i == 1) {
      long coloured = 0;
      for (uint32_t p : page.pixels)
        if (((p >> 16) & 0xFF) != ((p >> 8) & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) ++coloured;
      EXPECT_EQ(coloured, 0) << "the monochrome page has no colour";
    }
  }

  orvek_test::PngPixels picture = orvek_test::ReadPng(Path("CHART.PNG"));
  ASSERT_GT(picture.width, 0) << "the picture is a PNG";
  EXPECT_TRUE(Contains(orvek_test::ReadPng((folder_ / "graph.png").string()), picture))
      << "the picture is the window's chart";

  // Opened and closed again, nothing changed: no question to save it, although the source
  // comes back under its full name, which the stored link spells as the user gave it.
  std::string reopen = std::string("answer dialog QUERYESTIMATE -1\n  press ok\nend\n") +
                       "answer messagebox \"nicht ge\xC3\xB6" "ffnet\" ok\n" + Login() +
                       "open \"" + Path("PRODUCTS.JGT") + "\"\nwait idle\n"
                       "assert-documents 2\nassert-text active \"Grafik - PRODUCTS.JGT\"\n"
                       "menu 4385\nwait idle\nassert-documents 1\n";
  ASSERT_EQ(Run("reopen.txt", reopen, &log), 0) << log;

  // From the command line: printed once its data is there, then the graph closes and so
  // does the query it opened.
  std::string command =
      std::string("answer dialog QUERYESTIMATE -1\n  press ok\nend\n") +
      Login() + "command Grafik -p " + Path("PRODUCTS.JGT") + "\nwait idle\n"
      "assert-documents 0\n";
  ASSERT_EQ(Run("command.txt", command, &log), 0) << log;
  pdfs = TakePdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_NE(ShellOutput("pdftotext '" + pdfs[0].string() + "' -").find("800"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, GraphThroughProgram, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
