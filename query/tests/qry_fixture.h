// What the query module's tests share: the module registered with the recording
// kernel, an MDI client to create query windows in, a DDE server class standing in for
// the kernel's, and counts of the live global and local memory handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/numlib/numlib.h"
#include "platform/win/exports.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/win/automation.h"
#include "query/join_keys.h"
#include "query/qry_kernel.h"
#include "query/qrydoc.h"
#include "query/tests/fake/fake_kernel.h"

namespace qrytest {

inline std::string TestTmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t ? t : "/tmp/qrydoc_test";
  std::filesystem::create_directories(dir);
  return dir;
}

// Live blocks of the process's handle tables.
inline int LiveGlobalBlocks() {
  int n = 0;
  for (unsigned w = 1; w < 0x10000; ++w) {
    HGLOBAL h = WordToHandle<HGLOBAL>(static_cast<WORD>(w));
    if (GlobalSize(h) || (GlobalFlags(h) & GMEM_DISCARDED)) ++n;
  }
  return n;
}
inline int LiveLocalBlocks() {
  int n = 0;
  for (unsigned w = 1; w < 0x10000; ++w) {
    HLOCAL h = WordToHandle<HLOCAL>(static_cast<WORD>(w));
    if (LocalSize(h) || (LocalFlags(h) & LMEM_DISCARDED)) ++n;
  }
  return n;
}

// The kernel's DDE server child, as far as a document sees it: DDSM_CLOSE answers
// whether clients are still connected.
inline LRESULT& DdeClientsConnected() {
  static LRESULT connected = 0;
  return connected;
}
inline LRESULT CALLBACK TestDdeServerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == DDSM_CLOSE) return DdeClientsConnected();
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// An MDI client for windows without the window layer's MDI: it creates and destroys
// its children on WM_MDICREATE / WM_MDIDESTROY.
inline LRESULT CALLBACK TestMdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MDICREATE) {
    auto* cs = reinterpret_cast<MDICREATESTRUCT*>(lParam);
    HWND child = CreateWindow(cs->szClass, cs->szTitle, WS_CHILD | WS_VISIBLE | (cs->style & ~WS_MINIMIZE), 0, 0,
                              200, 100, hwnd, nullptr, cs->hOwner, cs);
    return reinterpret_cast<LRESULT>(child);
  }
  if (msg == WM_MDIDESTROY) {
    DestroyWindow(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  if (msg == WM_MDIACTIVATE) return 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class QueryModule : public ::testing::Test {
 protected:
  static constexpr WORD kTypeIndex = 3;

  void SetUp() override {
    std::string cfg = TestTmp() + "/config";
    setenv("ORVEK_CONFIG_HOME", cfg.c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    DBSERRORTOGGLE(0);
    Kernel().Reset();
    module_ = LoadLibrary("QRYDOC");
    ASSERT_GE(HandleToWord(module_), 32);
    ASSERT_NE(qryModule.instance, nullptr);
    DocTypeInfo info;
    ASSERT_TRUE(KRNREGISTERDOC(&info, GetModuleHandle(nullptr), kTypeIndex));
    WNDCLASS wc = {};
    // The stand-in server is an application class of the test's kernel instance, so it
    // comes before the kernel's own global class of the same name.
    if (!GetClassInfo(GetModuleHandle(nullptr), "Orvek:DDEServer", &wc) ||
        wc.lpfnWndProc != TestDdeServerProc) {
      wc = {};
      wc.lpfnWndProc = TestDdeServerProc;
      wc.hInstance = GetModuleHandle(nullptr);
      wc.lpszClassName = "Orvek:DDEServer";
      ASSERT_TRUE(RegisterClass(&wc));
    }
    DdeClientsConnected() = 0;
    // The window layer's MDI client when it has one, else the stand-in.
    WNDCLASS mc = {};
    if (GetClassInfo(nullptr, "MDICLIENT", &mc)) {
      frame_ = CreateWindow("QryTestFrame", "Orvek", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
      if (!frame_) {
        WNDCLASS fc = {};
        fc.lpfnWndProc = DefWindowProc;
        fc.hInstance = GetModuleHandle(nullptr);
        fc.lpszClassName = "QryTestFrame";
        ASSERT_TRUE(RegisterClass(&fc));
        frame_ = CreateWindow("QryTestFrame", "Orvek", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              GetModuleHandle(nullptr), nullptr);
      }
      CLIENTCREATESTRUCT ccs = {};
      ccs.idFirstChild = 0x7F00;
      client_ = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 600, 400, frame_,
                             reinterpret_cast<HMENU>(1), GetModuleHandle(nullptr), &ccs);
    } else {
      if (!GetClassInfo(nullptr, "QryTestMdiClient", &mc)) {
        mc.lpfnWndProc = TestMdiClientProc;
        mc.hInstance = GetModuleHandle(nullptr);
        mc.lpszClassName = "QryTestMdiClient";
        mc.style = CS_GLOBALCLASS;
        ASSERT_TRUE(RegisterClass(&mc));
      }
      client_ = CreateWindow("QryTestMdiClient", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    }
    ASSERT_NE(client_, nullptr);
    qryModule.mdiClient = client_;
    Kernel().messages.clear();
  }

  void TearDown() override {
    for (HWND h = GetWindow(client_, GW_CHILD); h; h = GetWindow(client_, GW_CHILD))
      if (QryDocumentOf(h))
        SendMessage(h, KDM_CLOSE, 0, 0);
      else
        DestroyWindow(h);
    DestroyWindow(client_);
    if (frame_) DestroyWindow(frame_);
    qryModule.mdiClient = nullptr;
    FreeLibrary(module_);
  }

  // A connected record on DEMO, as the creation paths fill it.
  QueryDocument* DemoRecord() {
    QueryDocument* doc = QryAllocDocument();
    EXPECT_NE(doc, nullptr);
    lstrcpyn(doc->database, "DEMO", sizeof doc->database);
    EXPECT_TRUE(DBCNGETUSERANDPASSWORD("DEMO", doc->user, doc->password));
    DBCURSOR cursor = 0;
    EXPECT_TRUE(DBCNCONNECT(client_, &cursor, doc->database, doc->user, doc->password));
    doc->connectionCursor = cursor;
    return doc;
  }

  HWND NewWindow() {
    MDICREATESTRUCT mcs = {};
    return QryCreateWindow(client_, DemoRecord(), &mcs, nullptr, FALSE);
  }

  static std::string Title(HWND window) {
    char text[300];
    GetWindowText(window, text, sizeof text);
    return text;
  }

  int QueryChildren() const {
    int n = 0;
    for (HWND h = GetWindow(client_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (SendMessage(h, KDM_GETTYPE, 0, 0) == DOCTYPE_QUERY) ++n;
    return n;
  }

  HINSTANCE module_ = nullptr;
  HWND client_ = nullptr;
  HWND frame_ = nullptr;
};

// The module with its frame shown and the window layer on the virtual clock; the
// preferences a test changes are the module's own again after it.
class ShownQueryModule : public QueryModule {
 protected:
  void SetUp() override {
    QueryModule::SetUp();
    saved_ = qryModule.prefs;
    win::automation::UseVirtualClock();
    ShowWindow(frame_ ? frame_ : client_, SW_SHOW);
  }
  void TearDown() override {
    qryModule.prefs = saved_;
    QueryModule::TearDown();
    win::automation::UseRealClock();
  }

  QryPreferences saved_ = {};
};

// A string block of the strings, in their order.
inline HGLOBAL StrBlock(const std::vector<std::string>& strings) {
  HGLOBAL block = GlobalAlloc(GHND, 1);
  for (const std::string& s : strings) block = QryStrBlockAppend(block, s.c_str());
  return block;
}

}  // namespace qrytest

// The kernel registers the result table's classes when it loads; the tests do it here.
namespace appkrn::table {
void RegisterTableClasses();
}

namespace qrytest {

// The result table's class and messages (its header declares the search calls in the
// kernel's own types, which the module's weak references of them cannot share).
constexpr char kTableClass[] = "Orvek:Table";
constexpr UINT kTableColumnWindow = 1063, kTableColumnWidth = 1067, kTableSetColumnWidth = 1071;

// A result table with the given column titles in a query window (window word 0), as the
// window's execution leaves it.
inline HWND ResultTable(HWND window, std::vector<std::string> titles, std::vector<WORD> widths = {}) {
  appkrn::table::RegisterTableClasses();
  WORD n = static_cast<WORD>(titles.size());
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(n + 1)));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = n;
  b->rowLimit = 32753;
  b->initialView = TCB_VIEW_TABLE;
  b->word12 = 9;
  for (WORD i = 0; i < n; ++i) {
    b->columns[i].pixelWidth = i < widths.size() ? widths[i] : 60;
    b->columns[i].dataWidth = 20;
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
    b->columns[i].ordinary = 1;
    b->columns[i].title = titles[i].c_str();
  }
  HWND table = CreateWindow(kTableClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, window, nullptr, nullptr, b);
  GlobalUnlock(h);
  GlobalFree(h);
  SetWindowWord(window, QRY_WW_TABLE, HandleToWord(table));
  return table;
}

// Every row of a SELECT on a connection, "v1|v2|..." by the texts of the values.
inline std::vector<std::string> SelectRows(DBCURSOR cursor, const std::string& text) {
  std::vector<std::string> rows;
  HTBLCOLARRAY cols = DBTLSELECTDESCRIBE(nullptr, cursor, text.c_str(), 1);
  EXPECT_NE(cols, nullptr) << text;
  if (!cols) return rows;
  EXPECT_TRUE(DBTLPREPARE(nullptr, cursor, cols, 0));
  EXPECT_TRUE(DBSEXECUTE(nullptr, cursor));
  while (DBSFETCH(nullptr, cursor) == 0) {
    std::string r;
    for (int i = 0, n = TBLCOLARRAYSIZE(cols); i < n; ++i) {
      const TblColumn* c = TBLCOLARRAYDREF(cols, i);
      r += i ? "|" : "";
      if (c->valueLen == 0xFFFF) {
        r += "NULL";
      } else if (c->type == DBTYPE_VARCHAR || c->type == DBTYPE_CHAR) {
        r += reinterpret_cast<const char*>(c->buffer);
      } else {
        char t[NUM_TEXT_MAX];
        r += NumToText(reinterpret_cast<const DbNumber*>(c->buffer), t, sizeof t) ? t : "?";
      }
    }
    rows.push_back(r);
  }
  DBTLDUMPCOLUMNARRAY(cols);
  return rows;
}

// A join list of one equi-join of two tables' columns.
inline HGLOBAL EqualJoin(const char* leftTable, const char* leftColumn, const char* rightTable,
                         const char* rightColumn) {
  HGLOBAL joins = QryArrayCreate(MAKELONG(1, sizeof(JoinKeyRecord)));
  auto* j = static_cast<JoinKeyRecord*>(QryArrayLock(joins, 0));
  std::strcpy(j->leftTable, leftTable);
  std::strcpy(j->leftColumn, leftColumn);
  std::strcpy(j->rightTable, rightTable);
  std::strcpy(j->rightColumn, rightColumn);
  std::strcpy(j->op, "=");
  QryArrayUnlock(joins);
  return joins;
}

}  // namespace qrytest
