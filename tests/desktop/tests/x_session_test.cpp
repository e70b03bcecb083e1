// The desktop sessions of a parallel suite each get an X server of their own: sixteen
// started at once all run together, each on a display of its own with the screen it
// asked for. The sessions hold their servers until every one has reported (a lock the
// test releases then), so all sixteen are up at the same moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

TEST(XSession, SessionsStartedAtOnceEachGetTheirOwnDisplay) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  if (!orvek_test::HaveProgram("flock")) GTEST_SKIP() << "flock is needed";
  constexpr int kSessions = 16;
  fs::path folder = orvek_test::FreshSessionFolder("x_session");
  // Each session writes its screen size and display, says so on `ready` (or that its server
  // failed), then waits for the shared lock the test holds until all have said so. The
  // test keeps `ready` open both ways, so the pipe never ends between two sessions.
  std::string session = "xdotool getdisplaygeometry >$0.txt; echo $DISPLAY >>$0.txt; echo up >ready; "
                        "flock -s lock true";
  std::string script = "mkfifo ready && exec 8>lock 9<>ready && flock 8 &&\n"
                       "for i in $(seq " + std::to_string(kSessions) + "); do\n"
                       "  (" + orvek_test::UnderX("-screen 0 640x480x24") + "sh -c '" + session +
                       "' $i || echo failed >ready) 8>&- 9>&- &\n"
                       "done\n"
                       "head -n " + std::to_string(kSessions) + " <&9 >ready.txt; flock -u 8; wait\n";
  std::ofstream(folder / "sessions.sh") << script;
  ASSERT_EQ(std::system(("cd '" + folder.string() + "' && timeout 120 sh sessions.sh").c_str()), 0);
  EXPECT_EQ(orvek_test::ReadFile(folder / "ready.txt").find("failed"), std::string::npos);
  std::set<std::string> displays;
  for (int i = 1; i <= kSessions; ++i) {
    std::string seen = orvek_test::ReadFile(folder / (std::to_string(i) + ".txt"));
    size_t line = seen.find('\n');
    ASSERT_NE(line, std::string::npos) << "session " << i << ": " << seen;
    EXPECT_EQ(seen.substr(0, line), "640 480") << "session " << i;
    displays.insert(seen.substr(line + 1));
  }
  EXPECT_EQ(displays.size(), size_t{kSessions});
}

}  // namespace

// The server outlives its clients: what one client leaves on the screen is there for the
// next (a server that reset whenever its last client left would also drop a program that
// connects just then).
TEST(XSession, TheServerKeepsItsStateWhenItsLastClientLeaves) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path folder = orvek_test::FreshSessionFolder("x_session_kept");
  std::ofstream(folder / "session.sh") << "root=$(xdotool search --maxdepth 0 --name '' | head -n 1)\n"
                                          "xdotool set_window --name kept \"$root\"\n"
                                          "xdotool getwindowname \"$root\" >name.txt\n";
  ASSERT_EQ(std::system(("cd '" + folder.string() + "' && timeout 120 " +
                         orvek_test::UnderX("-screen 0 640x480x24") + "sh session.sh").c_str()),
            0);
  EXPECT_EQ(orvek_test::ReadFile(folder / "name.txt"), "kept\n");
}
