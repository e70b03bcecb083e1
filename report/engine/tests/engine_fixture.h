// A client of an engine window for the tests: creates the window, registers a
// notification callback that records every event, and sends engine messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "report/engine/rpteng.h"

struct Event {
  WORD id;
  WORD event;
  WORD kind;
  DWORD d;
  DWORD e;
  bool operator==(const Event& o) const {
    return id == o.id && event == o.event && kind == o.kind && d == o.d && e == o.e;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Event& ev) {
  return os << "{id " << ev.id << ", event " << ev.event << ", kind " << ev.kind << ", d 0x" << std::hex
            << ev.d << ", e 0x" << ev.e << std::dec << "}";
}

// The d and e values that carry two words: (low, high).
inline DWORD Pair(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

inline std::vector<Event>& Recorded() {
  static std::vector<Event> events;
  return events;
}

inline DWORD CALLBACK RecordEvent(WORD, HWND, WORD id, WORD event, WORD kind, DWORD d, DWORD e) {
  Recorded().push_back(Event{id, event, kind, d, e});
  return 0;
}

class EngineTest : public ::testing::Test {
 protected:
  // WIN.INI and printed files stay in the test's scratch folder.
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    std::string dir = tmp ? tmp : "/tmp/orvek-rpteng-test";
    std::filesystem::create_directories(dir);
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
    setenv("ORVEK_OUTPUT_DIR", dir.c_str(), 1);
  }
  void SetUp() override {
    module_ = LoadLibrary("RPTENG");
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    engine_ = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(Send(RPXM_REGISTERCLIENT, kClientWord, reinterpret_cast<LPARAM>(&RecordEvent)), 1);
    Recorded().clear();
  }
  void TearDown() override {
    if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
    Recorded().clear();
    if (reinterpret_cast<uintptr_t>(module_) >= 32) FreeLibrary(module_);
  }

  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(engine_, message, w, l); }
  template <class T>
  LRESULT Send(UINT message, WPARAM w, T* record) {
    return SendMessage(engine_, message, w, reinterpret_cast<LPARAM>(record));
  }

  // A new report on a letter page with inch margins and the default bands. (The
  // page of a new report follows the printer's paper; it is set afterwards.)
  WORD NewReport(bool bands = true) {
    RpxPageRecord page{8500, 11000, 1000, 1000, 1000, 1000};
    WORD id = static_cast<WORD>(Send(RPXM_NEWREPORT, 0, &page));
    RpxPageSizeRecord letter{8500, 11000};
    if (id) Send(RPXM_SETPAGESIZE, 0, &letter);
    if (id && bands) Send(RPXM_CREATEDEFAULTBANDS);
    Recorded().clear();
    return id;
  }
  WORD CreateLevelBlocks(WORD number, WORD key = 0) {
    RpxLevelCreate c{number, key, 0};
    return static_cast<WORD>(Send(RPXM_CREATELEVELBLOCKS, 0, &c));
  }
  RpxBlockInfo BlockInfo(WORD block) {
    RpxBlockInfo info{};
    EXPECT_EQ(Send(RPXM_GETBLOCKINFO, block, &info), 1);
    return info;
  }
  RpxLevelInfo LevelInfo(WORD level) {
    RpxLevelInfo info{};
    EXPECT_EQ(Send(RPXM_GETLEVELINFO, level, &info), 1);
    return info;
  }

  static constexpr WORD kClientWord = 0x1234;
  HINSTANCE module_ = nullptr;
  HWND engine_ = nullptr;
};
