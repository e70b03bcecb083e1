// The display dialog through the program on the EMPLOYEES sample, on DEMO and on a
// PostgreSQL copy: three fields marked by a click and two clicks with Shift get a red
// background and right alignment in one "EditDisplay", a fourth field is hidden; saved and
// reopened, data entry shows the three right-aligned on red and the fourth not at all.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "form/core/tests/program_fixture.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace {

struct DisplayProgram : formtest::ProgramTest {
  std::string ini, login;

  void Run(const std::string& script) {
    std::ofstream(tmp + "/config/ORVEK.INI") << ini;
    std::string log;
    ASSERT_EQ(orvek_test::RunKernelScript(tmp, "display.script", script, &log), 0) << log;
  }
  std::string Text(const std::string& file) {
    std::ifstream in(tmp + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The line of a field's window in a window listing (its text shown in data entry).
  static std::string LineOf(const std::string& listing, const std::string& text) {
    size_t at = listing.find("Orvek:FedEdit \"" + text + "\"");
    if (at == std::string::npos) return "";
    return listing.substr(at, listing.find('\n', at) - at);
  }
  // The screen pixel (0x00RRGGBB) at the middle of a listing line's rectangle.
  std::uint32_t PixelInside(const std::string& png, const std::string& line) {
    int l = 0, t = 0, r = 0, b = 0;
    size_t at = line.find(" (", line.find("style="));
    if (at == std::string::npos || std::sscanf(line.c_str() + at + 1, "(%d,%d)-(%d,%d)", &l, &t, &r, &b) != 4) return 0;
    cairo_surface_t* s = cairo_image_surface_create_from_png((tmp + "/" + png).c_str());
    std::uint32_t pixel = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(s);
      auto* data = cairo_image_surface_get_data(s);
      int stride = cairo_image_surface_get_stride(s);
      // Near the left end, before the right-aligned text.
      pixel = reinterpret_cast<std::uint32_t*>(data + ((t + b) / 2) * stride)[l + 5] & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return pixel;
  }

  void Scenario(const std::string& lastName, const std::string& firstName, const std::string& salary,
                const std::string& hired) {
    Run(login +
        "open EMPLOYEES.JFM\n"
        "click object:LASTNAME 5 5\n"
        "click object:FIRSTNAME 5 5 shift\n"
        "click object:SALARY 5 5 shift\n"
        "answer dialog EditDisplay\n"
        "  expect 10 \"\"\n"
        "  pick 181 Rot\n"
        "  check 32 1\n"
        "  press ok\n"
        "end\n"
        "menu 7242\n"
        "click object:HIRED 5 5\n"
        "answer dialog EditDisplay\n"
        "  check 133 1\n"
        "  press ok\n"
        "end\n"
        "menu 7242\n"
        "menu 4353\n"
        "menu 4385\n"
        "assert-documents 0\n" +
        login +
        "open EMPLOYEES.JFM\n"
        "menu 7194\n"
        "wait idle\n"
        "write-text run.txt active\n"
        "screenshot run.png\n");
    std::string run = Text("run.txt");
    for (const std::string& value : {lastName, firstName, salary}) {
      std::string line = LineOf(run, value);
      ASSERT_NE(line, "") << value << " not shown:\n" << run;
      unsigned style = 0;
      ASSERT_EQ(std::sscanf(line.c_str() + line.find("style=") + 6, "%x", &style), 1);
      EXPECT_EQ(style & ES_RIGHT, static_cast<unsigned>(ES_RIGHT)) << line;
      EXPECT_EQ(PixelInside("run.png", line), 0xFF0000u) << line;
    }
    EXPECT_NE(LineOf(run, hired).find("[hidden]"), std::string::npos) << run;
  }
};

TEST_F(DisplayProgram, ThreeFieldsMarkedOnDemo) {
  ASSERT_NO_FATAL_FAILURE(CopyDemoSample());
  ini = "[Databases]\nDEMO=sqlite:" + build + "/samples/demo.sqlite\n";
  ASSERT_NO_FATAL_FAILURE(Scenario("Keller 1", "Ben", "2.237,25", "11.04.2010"));
}

TEST_F(DisplayProgram, ThreeFieldsMarkedOnPostgres) {
  ASSERT_NO_FATAL_FAILURE(MakePostgresSample(
      "displaydlg", "INSERT INTO EMPLOYEES VALUES (1001, 'Keller 1', 'Ben', 20, NULL, '2010-04-11', 2237.25, NULL);",
      &ini));
  login = formtest::kPostgresLogin;
  ASSERT_NO_FATAL_FAILURE(Scenario("Keller 1", "Ben", "2.237,25", "11.04.2010"));
}

}  // namespace
