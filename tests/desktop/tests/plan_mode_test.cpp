// Plan mode of the form designer in the program's desktop window under Xvfb, played with
// real X input on the sample form DEPTEMP: a table name dragged from the palette onto the
// plan is added and joined, a column chosen in a pair's drop-down list, a dependent
// dragged onto the master becomes the master after the question, a box dragged onto the
// palette's list is removed, and the document window narrowed until the plan scrolls.
// The window is compared with its reference images; No to the save question leaves the
// form file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/png_pixels.h"
#include "tests/support/screen_reference.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;

TEST(PlanMode, TheUsersPlanWork) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path folder = orvek_test::FreshSessionFolder("plan_mode");
  fs::copy_file(Env("ORVEK_BUILD_DIR") + "/samples/forms/DEPTEMP.JFM", folder / "DEPTEMP.JFM");
  std::string before = orvek_test::ReadFile(folder / "DEPTEMP.JFM");
  std::string play = Env("ORVEK_SOURCE_DIR") + "/tests/desktop/play_plan_mode.sh";
  std::string env = orvek_test::InSessionFolder(folder) + "ORVEK_NO_KEYRING=1 ";
  ASSERT_EQ(std::system(orvek_test::PlayUnderX(env, play, Env("ORVEK_BUILD_DIR") + "/bin/orvek").c_str()), 0)
      << orvek_test::ReadFile(folder / "play.log");
  EXPECT_EQ(orvek_test::ReadFile(folder / "exit.txt"), "0\n");
  EXPECT_EQ(orvek_test::ReadFile(folder / "DEPTEMP.JFM"), before);
  for (const char* name : {"added", "chosen", "promote", "promoted", "removed", "narrowed"}) {
    orvek_test::PngPixels shot = orvek_test::ReadPng((folder / (std::string(name) + ".png")).string());
    ASSERT_EQ(shot.width, 900) << name;
    orvek_test::ExpectMatchesReference({shot.width, shot.height, shot.pixels}, "tests/desktop/tests/screen_ref",
                                       std::string("plan_mode_") + name);
  }
}

}  // namespace
