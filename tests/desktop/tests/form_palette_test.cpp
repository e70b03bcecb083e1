// The form designer's tool palette in the program's desktop window under Xvfb, played
// with real X input: the sample form EMPLOYEES opens in design mode with its palette at
// the form's bottom right, a palette cell is clicked and a field drawn by dragging, the
// palette's caption dragged with Escape pressed before the release (it stays) and dragged
// again (it follows the pointer); two fields marked (Shift adds the second) are dragged,
// copied and pasted under the pointer, and the paste undone. The window is compared with
// its reference images; a field dragged with Ctrl into a second form is copied there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/png_pixels.h"
#include "tests/support/screen_reference.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;
using orvek_test::PngPixels;

// The palette's mini caption: a bar of the active caption's colour 7 pixels high above a
// black line (the form's caption is higher); its top-left.
std::pair<int, int> PaletteCaption(const PngPixels& shot) {
  constexpr uint32_t kCaption = 0x000080, kFrame = 0x000000;
  for (int y = 1; y + 7 < shot.height; ++y)
    for (int x = 0, run = 0; x <= shot.width; ++x) {
      bool on = x < shot.width && shot.At(x, y) == kCaption;
      if (on) {
        ++run;
        continue;
      }
      int left = x - run, middle = left + run / 2;
      if (run >= 90 && run <= 140 && shot.At(middle, y - 1) != kCaption && shot.At(middle, y + 6) == kCaption &&
          shot.At(middle, y + 7) == kFrame)
        return {left, y};
      run = 0;
    }
  return {-1, -1};
}

// Whether two shots show the same pixels in a rectangle.
bool SameArea(const PngPixels& a, const PngPixels& b, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

orvek_test::ScreenImage AsScreen(const PngPixels& png) { return {png.width, png.height, png.pixels}; }

TEST(FormPalette, ToolsAndMovingByTheCaption) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path folder = orvek_test::FreshSessionFolder("form_palette");
  for (const char* form : {"EMPLOYEES.JFM", "EMPTABLE.JFM"})
    fs::copy_file(Env("ORVEK_BUILD_DIR") + "/samples/forms/" + form, folder / form);
  std::string play = Env("ORVEK_SOURCE_DIR") + "/tests/desktop/play_form_palette.sh";
  std::string env = orvek_test::InSessionFolder(folder) + "ORVEK_NO_KEYRING=1 ";
  ASSERT_EQ(std::system(orvek_test::PlayUnderX(env, play, Env("ORVEK_BUILD_DIR") + "/bin/orvek").c_str()), 0)
      << orvek_test::ReadFile(folder / "play.log");
  EXPECT_EQ(orvek_test::ReadFile(folder / "exit.txt"), "0\n");

  PngPixels opened = orvek_test::ReadPng((folder / "opened.png").string());
  PngPixels drawn = orvek_test::ReadPng((folder / "drawn.png").string());
  PngPixels escaped = orvek_test::ReadPng((folder / "escaped.png").string());
  PngPixels moved = orvek_test::ReadPng((folder / "moved.png").string());
  ASSERT_EQ(opened.width, 900);
  std::pair<int, int> start = PaletteCaption(drawn);
  ASSERT_GE(start.first, 0) << "no palette caption in drawn.png";
  EXPECT_EQ(PaletteCaption(opened), start);
  // Escape before the release leaves the palette; a drag moves it by the pointer's way.
  EXPECT_EQ(PaletteCaption(escaped), start);
  EXPECT_EQ(PaletteCaption(moved), std::make_pair(start.first + 220, start.second + 321));
  PngPixels dragged = orvek_test::ReadPng((folder / "dragged.png").string());
  PngPixels pasted = orvek_test::ReadPng((folder / "pasted.png").string());
  PngPixels undone = orvek_test::ReadPng((folder / "undone.png").string());
  PngPixels copied = orvek_test::ReadPng((folder / "copied.png").string());
  // The form's page below its ribbon: the paste is taken back to what the drag left.
  constexpr int kPageLeft = 5, kPageTop = 86, kPageRight = 455, kPageBottom = 335;
  ASSERT_EQ(undone.width, 900);
  EXPECT_FALSE(SameArea(dragged, pasted, kPageLeft, kPageTop, kPageRight, kPageBottom));
  EXPECT_TRUE(SameArea(dragged, undone, kPageLeft, kPageTop, kPageRight, kPageBottom));
  for (const auto& [name, shot] :
       {std::pair{"form_palette_opened", &opened}, std::pair{"form_palette_drawn", &drawn},
        std::pair{"form_palette_moved", &moved}, std::pair{"form_palette_dragged", &dragged},
        std::pair{"form_palette_pasted", &pasted}, std::pair{"form_palette_copied", &copied}})
    orvek_test::ExpectMatchesReference(AsScreen(*shot), "tests/desktop/tests/screen_ref", name);
}

}  // namespace
