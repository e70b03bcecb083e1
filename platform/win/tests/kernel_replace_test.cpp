// Replacing files: modes, owners' choices and links survive a save; read-only targets
// and folders refuse it and keep the old content; no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/plain_user.h"
#include "platform/win/win.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned ModeOf(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

unsigned UserMask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    ASSERT_NE(tmp, nullptr);
    root_ = fs::path(tmp) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_.parent_path());
    fs::permissions(root_.parent_path(), fs::perms::all, fs::perm_options::add);
    if (fs::exists(root_ / "locked")) fs::permissions(root_ / "locked", fs::perms::all);
    fs::remove_all(root_);
    fs::create_directories(root_ / "other");
    fs::permissions(root_, fs::perms::all);
    fs::permissions(root_ / "other", fs::perms::all);
  }
  // Every entry of `folder` but `keep`: a leftover temporary file shows here.
  static std::vector<std::string> Strays(const fs::path& folder, std::vector<std::string> keep) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) {
      std::string n = e.path().filename().string();
      if (std::find(keep.begin(), keep.end(), n) == keep.end()) out.push_back(n);
    }
    return out;
  }
  fs::path root_;
};

TEST_F(Replace, KeepsModesAndLinksAndRefusesReadOnlyTargets) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // builds "f" (and what it needs) in the folder
    bool secret, saved;
    unsigned mode;      // of the file written (through the link), 0: absent
    const char* content;
  } cases[] = {
      {"new file", [](const fs::path&) {}, false, true, 0666 & ~UserMask(), "new"},
      {"private file", [](const fs::path& d) {
         std::ofstream(d / "f") << "old";
         fs::permissions(d / "f", fs::perms(0600));
       }, false, true, 0600, "new"},
      {"group-writable file", [](const fs::path& d) {
         std::ofstream(d / "f") << "old";
         fs::permissions(d / "f", fs::perms(0664));
       }, false, true, 0664, "new"},
      {"read-only file", [](const fs::path& d) {
         std::ofstream(d / "f") << "old";
         fs::permissions(d / "f", fs::perms(0444));
       }, false, false, 0444, "old"},
      {"secret over a readable file", [](const fs::path& d) {
         std::ofstream(d / "f") << "old";
         fs::permissions(d / "f", fs::perms(0644));
       }, true, true, 0600, "new"},
      {"new secret", [](const fs::path&) {}, true, true, 0600, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path d = root_ / "case";
    fs::remove_all(d);
    fs::create_directories(d);
    c.make(d);
    int error = -1;
    EXPECT_EQ(win::ReplaceFileContents((d / "f").string(), "new", &error, c.secret), c.saved);
    EXPECT_EQ(error, c.saved ? 0 : EACCES);
    EXPECT_EQ(ModeOf(d / "f"), c.mode);
    EXPECT_EQ(Slurp(d / "f"), c.content);
    EXPECT_EQ(Strays(d, {"f"}), std::vector<std::string>{});
  }
}

TEST_F(Replace, WritesThroughLinksToTheirTargetsFolder) {
  std::ofstream(root_ / "other" / "t") << "old";
  fs::permissions(root_ / "other" / "t", fs::perms(0640));
  fs::create_symlink("other/t", root_ / "rel");            // relative link
  fs::create_symlink(root_ / "rel", root_ / "chain");      // a link to a link
  fs::create_symlink(root_ / "other" / "new", root_ / "dangling");
  ASSERT_TRUE(win::ReplaceFileContents((root_ / "chain").string(), "one"));
  ASSERT_TRUE(win::ReplaceFileContents((root_ / "rel").string(), "two"));
  ASSERT_TRUE(win::ReplaceFileContents((root_ / "dangling").string(), "three"));
  EXPECT_TRUE(fs::is_symlink(root_ / "rel"));
  EXPECT_TRUE(fs::is_symlink(root_ / "chain"));
  EXPECT_TRUE(fs::is_symlink(root_ / "dangling"));
  EXPECT_EQ(Slurp(root_ / "other" / "t"), "two");
  EXPECT_EQ(ModeOf(root_ / "other" / "t"), 0640u);
  EXPECT_EQ(Slurp(root_ / "other" / "new"), "three");
  EXPECT_EQ(Strays(root_, {"other", "rel", "chain", "dangling"}), std::vector<std::string>{});
  EXPECT_EQ(Strays(root_ / "other", {"t", "new"}), std::vector<std::string>{});
}

TEST_F(Replace, ReadOnlyFolderRefusesAndKeepsTheFile) {
  fs::path d = root_ / "locked";
  fs::create_directories(d);
  std::ofstream(d / "f") << "old";
  fs::permissions(d / "f", fs::perms(0666));
  fs::permissions(d, fs::perms(0555));
  EXPECT_TRUE(orvek_test::AsPlainUser([&] {
    int error = 0;
    return !win::ReplaceFileContents((d / "f").string(), "new", &error) && error == EACCES;
  }));
  fs::permissions(d, fs::perms(0755));
  EXPECT_EQ(Slurp(d / "f"), "old");
  EXPECT_EQ(Strays(d, {"f"}), std::vector<std::string>{});
}

TEST_F(Replace, AbandonedReplacementLeavesTheTarget) {
  std::ofstream(root_ / "f") << "old";
  {
    win::FileReplacement file((root_ / "f").string());
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.Write("half"));
  }
  EXPECT_EQ(Slurp(root_ / "f"), "old");
  EXPECT_EQ(Strays(root_, {"f", "other"}), std::vector<std::string>{});
  // A folder is not a file to replace.
  int error = 0;
  EXPECT_FALSE(win::ReplaceFileContents((root_ / "other").string(), "x", &error));
  EXPECT_EQ(error, EISDIR);
}

TEST_F(Replace, CreateCallsRefuseReadOnlyFiles) {
  std::ofstream(root_ / "f") << "old";
  fs::permissions(root_ / "f", fs::perms(0444));
  setenv("ORVEK_DRIVE_D", root_.c_str(), 1);
  OFSTRUCT of = {};
  EXPECT_EQ(OpenFile("D:\\F", &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, ERROR_ACCESS_DENIED);
  EXPECT_EQ(_lcreat("D:\\F", 0), HFILE_ERROR);
  EXPECT_EQ(Slurp(root_ / "f"), "old");
}

}  // namespace

namespace {

// The temporary files of the program's replacements: ".NAME.XXXXXX" and kept ".NAME.~XXXXXX".
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Replace, TwoReplacementsOfOneTargetEachHaveTheirOwnTemporaryFile) {
  std::string f = (root_ / "f").string();
  win::FileReplacement first(f), second(f);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  ASSERT_TRUE(first.Write("one") && second.Write("two"));
  // A live replacement's file is not taken for a stale one.
  win::FileReplacement third(f);
  EXPECT_TRUE(fs::exists(first.temporaryPath()) && fs::exists(second.temporaryPath()));
  third.Abandon();
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(Slurp(root_ / "f"), "one");
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(Slurp(root_ / "f"), "two");
  EXPECT_EQ(Temporaries(root_), std::vector<std::string>{});
}

// Files that live only until another part of the program read them go into a folder
// only the user may enter, each created new; a replacement writes them in place.
TEST_F(Replace, PrivateTemporaryFilesAreNewAndOnlyTheUsers) {
  const char* config = std::getenv("ORVEK_CONFIG_HOME");
  setenv("ORVEK_CONFIG_HOME", (root_ / "config").c_str(), 1);
  fs::create_directories(root_ / "config" / "temp");
  fs::permissions(root_ / "config" / "temp", fs::perms::all);  // left open by someone
  std::string first = win::CreatePrivateTemporaryFile("JRP", "JRP");
  std::string second = win::CreatePrivateTemporaryFile("JRP", "JRP");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), root_ / "config" / "temp");
  EXPECT_EQ(fs::path(first).extension(), ".JRP");
  EXPECT_EQ(fs::path(first).filename().string().rfind("JRP", 0), 0u);
  EXPECT_EQ(ModeOf(root_ / "config" / "temp"), 0700u);
  EXPECT_EQ(ModeOf(first), 0600u);
  {
    win::FileReplacement r(first);
    ASSERT_TRUE(r.ok() && r.Write("report") && r.Commit());
  }
  EXPECT_EQ(Slurp(first), "report");
  EXPECT_EQ(ModeOf(first), 0600u);
  // A folder that is a link (to where others may look) is not used.
  fs::remove_all(root_ / "config" / "temp");
  fs::create_directory_symlink(root_ / "other", root_ / "config" / "temp");
  EXPECT_EQ(win::CreatePrivateTemporaryFile("JRP", "JRP"), "");
  EXPECT_TRUE(fs::is_empty(root_ / "other"));
  if (config) setenv("ORVEK_CONFIG_HOME", config, 1); else unsetenv("ORVEK_CONFIG_HOME");
}

TEST_F(Replace, AKilledReplacementsFileIsRemovedByTheNextOne) {
  std::string f = (root_ / "f").string();
  // A child that dies with its replacement open leaves its temporary file, unlocked.
  pid_t child = fork();
  if (child == 0) {
    win::FileReplacement dying(f);
    dying.Write("half");
    _exit(dying.ok() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Temporaries(root_).size(), 1u);
  // Someone else's file of the same pattern and a link are left alone.
  ASSERT_EQ(symlink("/nowhere", (root_ / ".f.ABCDEF").c_str()), 0);
  ASSERT_TRUE(win::ReplaceFileContents(f, "whole"));
  EXPECT_EQ(Slurp(root_ / "f"), "whole");
  EXPECT_EQ(Temporaries(root_), std::vector<std::string>{".f.ABCDEF"});
}

// The steps of a group's commit, answered by the hook: the step numbered `g_failAt` fails
// (0: none), and in a child the step numbered `g_dieAt` ends the process as a kill would.
int g_step = 0, g_failAt = 0, g_dieAt = 0;
std::vector<std::string> g_steps;
bool CountedStep(const char* step, const std::string&, const std::string&) {
  ++g_step;
  g_steps.push_back(step);
  if (g_step == g_dieAt) _exit(0);
  return g_step != g_failAt;
}

class Group : public Replace {
 protected:
  void SetUp() override {
    Replace::SetUp();
    std::ofstream(root_ / "t.dbf") << "old table";
    std::ofstream(root_ / "t.dbt") << "old memo";
    g_step = g_failAt = g_dieAt = 0;
    g_steps.clear();
    win::SetReplacementStepHook(CountedStep);
  }
  void TearDown() override { win::SetReplacementStepHook(nullptr); }
  std::vector<std::string> Targets() { return {(root_ / "t.dbt").string(), (root_ / "t.dbf").string()}; }
  bool CommitNewPair() {
    auto targets = Targets();
    win::FileReplacement memo(targets[0]), table(targets[1]);
    win::FileReplacement* both[] = {&memo, &table};
    return memo.Write("new memo") && table.Write("new table") && win::CommitTogether(both, 2);
  }
  std::string Pair() { return Slurp(root_ / "t.dbf") + " + " + Slurp(root_ / "t.dbt"); }
};

TEST_F(Group, AFailedStepLeavesTheOldFilesWhole) {
  ASSERT_TRUE(CommitNewPair());
  EXPECT_EQ(g_steps, (std::vector<std::string>{"keep", "rename", "rename", "drop"}));
  EXPECT_EQ(Pair(), "new table + new memo");
  for (int step = 1; step <= 3; ++step) {
    std::ofstream(root_ / "t.dbf") << "old table";
    std::ofstream(root_ / "t.dbt") << "old memo";
    g_step = 0, g_failAt = step;
    EXPECT_FALSE(CommitNewPair()) << "step " << step;
    EXPECT_EQ(Pair(), "old table + old memo") << "step " << step;
    EXPECT_EQ(Temporaries(root_), std::vector<std::string>{}) << "step " << step;
  }
}

TEST_F(Group, AKillAtAnyStepIsPutRightByTheNextCommit) {
  for (int step = 1; step <= 4; ++step) {
    std::ofstream(root_ / "t.dbf") << "old table";
    std::ofstream(root_ / "t.dbt") << "old memo";
    pid_t child = fork();
    if (child == 0) {
      g_step = 0, g_dieAt = step;
      CommitNewPair();
      _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // After the table's rename the pair is the new one; before it the old table's memo
    // file is the kept one (in its place or beside it).
    std::string expected = step <= 3 ? "old table + " : "new table + new memo";
    EXPECT_EQ(Pair().substr(0, expected.size()), expected) << "step " << step;
    auto targets = Targets();
    win::RecoverTogether(targets.data(), targets.size());
    EXPECT_EQ(Pair(), step <= 3 ? "old table + old memo" : "new table + new memo") << "step " << step;
    // The next commit finds a clean folder (the dead temporary files are removed).
    g_step = 0, g_dieAt = 0;
    ASSERT_TRUE(CommitNewPair()) << "step " << step;
    EXPECT_EQ(Pair(), "new table + new memo");
    EXPECT_EQ(Temporaries(root_), std::vector<std::string>{}) << "step " << step;
  }
}

}  // namespace
