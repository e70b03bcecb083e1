// The README's samples are where it says the build puts them; the scripting guide's
// examples run as written: every fenced block of docs/scripting.md
// is a script for the program its fence names (`orvek`, or `rptview` on a copy of the
// sample report beside it), run in a folder of its own; a block for neither fails, so
// that no example is left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using orvek_test::Env;
using orvek_test::ReadFile;

struct Example {
  int line;             // of its opening fence
  std::string program;  // the fence's word
  std::string script;
};

std::vector<Example> Examples(const std::string& guide) {
  std::vector<Example> examples;
  std::istringstream in(guide);
  std::string line;
  Example* open = nullptr;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        examples.push_back({n, line.substr(3), ""});
        open = &examples.back();
      }
    } else if (open) {
      open->script += line + "\n";
    }
  }
  return examples;
}

TEST(ScriptingGuide, EveryExampleRunsAsWritten) {
  const std::string build = Env("ORVEK_BUILD_DIR");
  if (!fs::exists(build + "/bin/orvek") || !fs::exists(build + "/bin/rptview")) GTEST_SKIP() << "no programs";
  std::vector<Example> examples = Examples(ReadFile(Env("ORVEK_SOURCE_DIR") + "/docs/scripting.md"));
  ASSERT_GE(examples.size(), 2u) << "the guide shows an example for each program";
  for (const Example& e : examples) {
    SCOPED_TRACE("docs/scripting.md:" + std::to_string(e.line));
    fs::path folder = orvek_test::FreshSessionFolder("example" + std::to_string(e.line));
    std::string log;
    if (e.program == "orvek") {
      EXPECT_EQ(orvek_test::RunKernelScript(folder, "example.txt", e.script, &log, "", 120), 0) << log;
    } else if (e.program == "rptview") {
      std::ofstream(folder / "example.txt") << e.script;
      fs::copy_file(build + "/samples/reports/EMPLOYEES.JRP", folder / "EMPLOYEES.JRP");
      std::string command = orvek_test::InSessionFolder(folder) + "ORVEK_OUTPUT_DIR='" + folder.string() +
                            "' ORVEK_BACKEND=headless timeout 120 '" + build +
                            "/bin/rptview' --script example.txt EMPLOYEES.JRP >example.log 2>&1";
      int rc = std::system(command.c_str());
      EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFile(folder / "example.log");
    } else {
      ADD_FAILURE() << "a fenced block names neither orvek nor rptview: \"" << e.program << "\"";
    }
  }
}

// Every file of build/samples/ that the README names is there after the build.
TEST(Readme, TheSamplesItNamesAreWhereItSays) {
  const std::string build = Env("ORVEK_BUILD_DIR");
  if (!fs::exists(build + "/samples/demo.sqlite")) GTEST_SKIP() << "no samples built";
  std::string readme = ReadFile(Env("ORVEK_SOURCE_DIR") + "/README.md");
  int named = 0;
  for (size_t at = readme.find("build/samples/"); at != std::string::npos; at = readme.find("build/samples/", at + 1)) {
    size_t end = readme.find_first_of("` \n)", at);
    std::string path = readme.substr(at + 6, end - at - 6);  // after "build/"
    EXPECT_TRUE(fs::exists(build + "/" + path)) << "README names build/" << path;
    ++named;
  }
  EXPECT_GE(named, 3) << "the README says where DEMO, the sample report and its data are";
}

}  // namespace
