// A host of the design window for the tests: loads the designer library, creates the
// design window as a child of a hidden parent with a create record whose procedures
// are this program's exports, records every host notice (through the notify procedure
// or, without one, as WM_COMMAND to the parent) and every host command, and runs headless.
//
//   class MyTest : public DesignerTest {};
//   TEST_F(MyTest, ...) { ASSERT_TRUE(Create()); Send(RDXM_GETENGINE); ... }
//
// Create() takes a record prepared by Record() so that a test may change it first
// (options, a file, the command map, no procedures).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/exports.h"
#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace designer_test {

struct HostState {
  std::vector<WORD> notices;       // host codes, in order
  std::vector<WORD> commands;      // host command ids given to the command procedure
  std::vector<WORD> parentNotices; // codes that reached the parent as WM_COMMAND
  BOOL initiateAnswer = TRUE;
  BOOL commandAnswer = FALSE;
  int initiateCalls = 0;
  LONG noticeAnswer = 0;
};
inline HostState& Host() {
  static HostState s;
  return s;
}

extern "C" {
inline LONG CALLBACK DesignerTestNotify(HWND, WORD code) {
  Host().notices.push_back(code);
  return Host().noticeAnswer;
}
inline BOOL CALLBACK DesignerTestInitiate(HWND, HWND, WORD) {
  ++Host().initiateCalls;
  return Host().initiateAnswer;
}
inline BOOL CALLBACK DesignerTestCommand(HWND, HWND, WORD, WORD hostCommand, DWORD) {
  Host().commands.push_back(hostCommand);
  return Host().commandAnswer;
}
inline LRESULT CALLBACK DesignerTestParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(lParam) != 0) Host().parentNotices.push_back(HIWORD(lParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}
}

// Export ordinals of the fixture's host procedures (the far addresses of the record).
enum : WORD { kNotifyOrdinal = 1, kInitiateOrdinal = 2, kCommandOrdinal = 3 };

inline const win::ExportEntry* HostExports() {
  static const win::ExportEntry table[] = {
      ORVEK_EXPORT_ORDINAL(DesignerTestNotify, kNotifyOrdinal)
      ORVEK_EXPORT_ORDINAL(DesignerTestInitiate, kInitiateOrdinal)
      ORVEK_EXPORT_ORDINAL(DesignerTestCommand, kCommandOrdinal){nullptr, nullptr, 0}};
  static const win::ExportRegistration registration(table);
  return table;
}

class DesignerTest : public ::testing::Test {
 protected:
  // WIN.INI and printed files stay in the test's scratch folder.
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    std::string dir = tmp ? tmp : "/tmp/orvek-rptdsgn-test";
    std::filesystem::create_directories(dir);
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
    setenv("ORVEK_OUTPUT_DIR", dir.c_str(), 1);
  }
  static std::filesystem::path Scratch() {
    const char* tmp = std::getenv("ORVEK_TEST_TMP");
    return tmp ? tmp : "/tmp/orvek-rptdsgn-test";
  }

  void SetUp() override {
    HostExports();
    Host() = HostState{};
    module_ = LoadLibrary("RPTDSGN");
    ASSERT_GE(reinterpret_cast<uintptr_t>(module_), 32u);
    WNDCLASS wc{};
    wc.lpfnWndProc = DesignerTestParent;
    wc.lpszClassName = "DesignerTestParent";
    RegisterClass(&wc);
    parent_ = CreateWindow("DesignerTestParent", "host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    record_ = Record();
  }
  void TearDown() override {
    if (design_ && IsWindow(design_)) DestroyWindow(design_);
    if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
    design_ = nullptr;
    if (reinterpret_cast<uintptr_t>(module_) >= 32) FreeLibrary(module_);
  }

  // A record with the fixture's notify, initiate-report and command procedures, an
  // identity command map, no file.
  static DesignCreateRecord Record() {
    DesignCreateRecord r{};
    HINSTANCE self = win::ModuleFromAddress(reinterpret_cast<const void*>(&DesignerTestNotify));
    r.notifyProc = RdxFarProcOf(self, kNotifyOrdinal);
    r.initiateReportProc = RdxFarProcOf(self, kInitiateOrdinal);
    r.commandProc = RdxFarProcOf(self, kCommandOrdinal);
    for (WORD n = 0; n < RDX_COMMANDMAPSIZE; ++n) r.commandMap[n] = n;
    return r;
  }

  // Names an existing report file in the record, opened for reading as a host does.
  bool NameFile(const std::string& windowsPath) {
    std::memset(record_.reportFile, 0, sizeof record_.reportFile);
    std::strncpy(record_.reportFile, windowsPath.c_str(), sizeof record_.reportFile - 1);
    HFILE f = OpenFile(record_.reportFile, &record_.fileInfo, OF_READ);
    if (f == HFILE_ERROR) return false;
    record_.fileHandle = static_cast<WORD>(f);
    return true;
  }

  // Creates the design window with record_ (or with no record); true when it exists.
  bool Create(bool withRecord = true) {
    design_ = CreateWindow(RDX_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 640, 480, parent_,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(kDesignId)), nullptr,
                           withRecord ? &record_ : nullptr);
    return design_ != nullptr;
  }

  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(design_, message, w, l); }
  template <class T>
  LRESULT Send(UINT message, WPARAM w, T* p) {
    return SendMessage(design_, message, w, reinterpret_cast<LPARAM>(p));
  }
  HWND Engine() { return WordToHandle<HWND>(LOWORD(Send(RDXM_GETENGINE))); }
  WORD ReportId() { return HIWORD(Send(RDXM_GETENGINE)); }
  LRESULT SendEngine(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessage(Engine(), message, w, l); }
  template <class T>
  LRESULT SendEngine(UINT message, WPARAM w, T* p) {
    return SendMessage(Engine(), message, w, reinterpret_cast<LPARAM>(p));
  }

  // A new report in the engine on a letter page with the default bands.
  WORD NewReport() {
    RpxPageRecord page{8500, 11000, 1250, 1000, 1250, 1000};
    WORD id = static_cast<WORD>(SendEngine(RPXM_NEWREPORT, 0, &page));
    if (id) SendEngine(RPXM_CREATEDEFAULTBANDS);
    return id;
  }

  static constexpr WORD kDesignId = 77;
  HINSTANCE module_ = nullptr;
  HWND parent_ = nullptr;
  HWND design_ = nullptr;
  DesignCreateRecord record_{};
};

}  // namespace designer_test
