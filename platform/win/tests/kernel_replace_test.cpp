// Replacing files: modes, owners' choices and links survive a save; read-only targets
// and folders refuse it and keep the old content; no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
