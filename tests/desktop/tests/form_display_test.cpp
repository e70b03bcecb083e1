// A form field's display dialog in the program's desktop window under Xvfb, played with
// real X input: a double click on the sample form's name field opens "EditDisplay", its
// background colour combo opened by a click shows the colours with their samples, and the
// colour clicked in the list is the field's once the dialog is left with OK. The window is
// compared with its reference images.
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

orvek_test::ScreenImage AsScreen(const PngPixels& png) { return {png.width, png.height, png.pixels}; }

TEST(FormDisplay, ADoubleClickedFieldTakesTheColourChosenByMouse) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path folder = orvek_test::FreshSessionFolder("form_display");
  fs::copy_file(Env("ORVEK_BUILD_DIR") + "/samples/forms/EMPLOYEES.JFM", folder / "EMPLOYEES.JFM");
  std::string play = Env("ORVEK_SOURCE_DIR") + "/tests/desktop/play_form_display.sh";
  std::string env = orvek_test::InSessionFolder(folder) + "ORVEK_NO_KEYRING=1 ";
  ASSERT_EQ(std::system(orvek_test::PlayUnderX(env, play, Env("ORVEK_BUILD_DIR") + "/bin/orvek").c_str()), 0)
      << orvek_test::ReadFile(folder / "play.log");
  EXPECT_EQ(orvek_test::ReadFile(folder / "exit.txt"), "0\n");
  PngPixels opened = orvek_test::ReadPng((folder / "opened.png").string());
  PngPixels chosen = orvek_test::ReadPng((folder / "chosen.png").string());
  ASSERT_EQ(chosen.width, 900);
  // Inside the name's field, left of its text: white before, red after.
  EXPECT_EQ(opened.At(112, 130) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(chosen.At(112, 130) & 0xFFFFFF, 0xFF0000u);
  for (const char* name : {"dialog", "dropped", "chosen"}) {
    PngPixels shot = orvek_test::ReadPng((folder / (std::string(name) + ".png")).string());
    orvek_test::ExpectMatchesReference(AsScreen(shot), "tests/desktop/tests/screen_ref",
                                       std::string("form_display_") + name);
  }
}

}  // namespace
