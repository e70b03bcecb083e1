// Test programs read their settings from a WIN.INI of their own, never the user's: the
// configuration folder is a fresh folder under the test's scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace toolstest {

class OwnSettings : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp/orvek-toolslib") / "config";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
  }
};

inline ::testing::Environment* const kOwnSettings =
    ::testing::AddGlobalTestEnvironment(new OwnSettings);

}  // namespace toolstest
