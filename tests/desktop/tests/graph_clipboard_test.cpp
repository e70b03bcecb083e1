// A chart pasted into another desktop program: a graph of a query of PRODUCTS on DEMO is
// saved by a script, then opened in the program's desktop window under Xvfb, where
// Ctrl+Insert copies it; xclip, as another program, reads image/png from the clipboard,
// and that picture is the chart the window shows, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::PngPixels;

// Whether `part` lies somewhere inside `whole`, pixel for pixel.
bool Inside(const PngPixels& whole, const PngPixels& part) {
  for (int dy = 0; dy + part.height <= whole.height; ++dy)
    for (int dx = 0; dx + part.width <= whole.width; ++dx) {
      bool same = true;
      for (int y = 0; y < part.height && same; ++y)
        for (int x = 0; x < part.width && same; ++x) same = whole.At(dx + x, dy + y) == part.At(x, y);
      if (same) return true;
    }
  return false;
}

TEST(GraphClipboard, CtrlInsertOffersTheWindowsChartAsPng) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  if (!orvek_test::HaveProgram("xclip")) GTEST_SKIP() << "xclip is needed (scripts/setup)";
  fs::path folder = orvek_test::FreshSessionFolder("graph_clipboard");
  fs::path graph = folder / "PRODUCTS.JGT";
  std::string log;
  ASSERT_EQ(orvek_test::RunKernelScript(
                folder, "make_graph.orv",
                "answer dialog QUERYESTIMATE -1\n  press ok\nend\n"
                "answer dialog QueryData\n  pick 70 PRODUCTS\n  press 100\n  press ok\nend\n"
                "new Abfrage DEMO SYSADM\nmenu 6912\nwait idle\n"
                "answer messagebox \"Verknüpfen mit\" yes\n"
                "new Grafik DEMO\nwait idle\nassert-documents 2\n"
                // Answers are taken last given first: the graph's file, the question, the query's.
                "answer dialog FILEDIALOG\n  set 100 \"" + (folder / "PRODUCTS.JQT").string() + "\"\n  press ok\nend\n"
                "answer messagebox \"ist unbenannt\" yes\n"
                "answer dialog FILEDIALOG\n  set 100 \"" + graph.string() + "\"\n  press ok\nend\n"
                "menu 4369\nwait idle\nmenu 5425\nwait idle\nassert-documents 0\n",
                &log),
            0)
      << log;
  ASSERT_TRUE(fs::exists(graph)) << log;

  std::string play = Env("ORVEK_SOURCE_DIR") + "/tests/desktop/play_graph_clipboard.sh";
  std::string env = orvek_test::InSessionFolder(folder) + "ORVEK_NO_KEYRING=1 GRAPH_FILE='" + graph.string() + "' ";
  ASSERT_EQ(std::system(orvek_test::PlayUnderX(env, play, Env("ORVEK_BUILD_DIR") + "/bin/orvek").c_str()), 0)
      << orvek_test::ReadFile(folder / "play.log");
  EXPECT_EQ(orvek_test::ReadFile(folder / "exit.txt"), "0\n");
  ASSERT_NE(orvek_test::ReadFile(folder / "targets.txt").find("image/png\n"), std::string::npos)
      << orvek_test::ReadFile(folder / "targets.txt");

  PngPixels clip = orvek_test::ReadPng((folder / "clip.png").string());
  PngPixels window = orvek_test::ReadPng((folder / "window.png").string());
  ASSERT_GT(clip.width, 100) << "the clipboard's image/png could not be read";
  ASSERT_GT(window.width, clip.width);
  // A chart, not an empty client area: its background, axes, two series and their sides.
  std::set<unsigned> colours;
  for (int y = 0; y < clip.height; ++y)
    for (int x = 0; x < clip.width; ++x) colours.insert(clip.At(x, y));
  EXPECT_GE(colours.size(), 4u);
  EXPECT_TRUE(Inside(window, clip)) << "the copied picture is not the chart the window shows";
}

}  // namespace
