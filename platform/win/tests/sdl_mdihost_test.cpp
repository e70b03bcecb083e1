// End to end on a desktop: the sample MDI host in the SDL window under Xvfb, driven by
// real X input events (xdotool), ends with the same documents and the same screen as the
// same session played headless through the automation API.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

// Pixels that differ between two PNGs of the same size; -1 when they cannot be compared.
long DifferentPixels(const fs::path& a, const fs::path& b) {
  cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
  cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
  long diff = -1;
  if (cairo_surface_status(sa) == CAIRO_STATUS_SUCCESS && cairo_surface_status(sb) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(sa) == cairo_image_surface_get_width(sb) &&
      cairo_image_surface_get_height(sa) == cairo_image_surface_get_height(sb)) {
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
    diff = 0;
    for (int y = 0; y < h; ++y) {
      auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sa) + y * cairo_image_surface_get_stride(sa));
      auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sb) + y * cairo_image_surface_get_stride(sb));
      for (int x = 0; x < w; ++x) diff += (ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(sa);
  cairo_surface_destroy(sb);
  return diff;
}

TEST(SdlMdiHost, DesktopSessionMatchesTheScriptedOne) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path work = orvek_test::FreshSessionFolder("sdl_mdihost");
  std::ofstream(work / "sample.txt") << "hello from sample\n";
  std::string host = (fs::path(std::getenv("ORVEK_BUILD_DIR")) / "bin" / "mdihost").string();
  std::string play = (fs::path(std::getenv("ORVEK_SOURCE_DIR")) / "tools/mdihost/play_session.sh").string();
  std::string env = orvek_test::InSessionFolder(work);

  std::string scripted = env + "ORVEK_BACKEND=headless ORVEK_MDIHOST_SCRIPT=1 ORVEK_MDIHOST_STATE=scripted.txt "
                               "ORVEK_MDIHOST_SCREEN=scripted.png timeout 60 '" + host + "'";
  ASSERT_EQ(std::system(scripted.c_str()), 0);
  std::string desktop =
      orvek_test::PlayUnderX(env + "ORVEK_MDIHOST_STATE=desktop.txt ORVEK_MDIHOST_SCREEN=desktop.png ", play, host);
  ASSERT_EQ(std::system(desktop.c_str()), 0) << orvek_test::ReadFile(work / "play.log");

  std::string want = orvek_test::ReadFile(work / "scripted.txt");
  EXPECT_NE(want.find("sample.txt (active)"), std::string::npos) << want;
  EXPECT_NE(want.find("text \"hello from sample\""), std::string::npos);
  EXPECT_NE(want.find("Drawing 1 at"), std::string::npos);
  EXPECT_NE(want.find(" point "), std::string::npos);
  EXPECT_EQ(orvek_test::ReadFile(work / "desktop.txt"), want);
  EXPECT_EQ(DifferentPixels(work / "scripted.png", work / "desktop.png"), 0);
}

}  // namespace
