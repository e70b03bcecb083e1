// End to end on a desktop: a result table of 1000 rows in the SDL window under Xvfb,
// driven by real X input events (xdotool): click, wheel, edit a cell (accepted, undone
// and put again, then refused by the document's validation), extend the selection, page
// down, edit a long value in the long-cell pane. It must end
// with the same table state and the same screen as the same session played headless
// through the automation API. The test program is its own host (ORVEK_TABLE_HOST).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
namespace a = win::automation;

constexpr LONG kRows = 1000;
HWND g_frame = nullptr, g_table = nullptr;
POINT g_cell0, g_cell1;
std::map<LONG, std::string> g_notes;  // the long values the document stored
LPVOID g_served = nullptr;

BOOL FetchProc(WORD, HWND table, LONG row) {
  if (row < 0 || row >= kRows) return FALSE;
  for (int c = 0; c < 4; ++c) {
    std::string text = "r" + std::to_string(row) + "c" + std::to_string(c);
    SendMessage(table, TBLM_SETCELLTEXT, c + 1, reinterpret_cast<LPARAM>(text.c_str()));
  }
  return TRUE;
}
LONG CountProc(HWND) { return kRows; }
// The document serves and keeps the long values of the NOTE column.
BOOL YieldProc(LRESULT* result, HWND, UINT msg, WPARAM, LPARAM lParam) {
  auto* rq = reinterpret_cast<TblLongRequest*>(lParam);
  if (msg == TBLM_LONGREAD) {
    auto it = g_notes.find(rq->row);
    std::string value = it != g_notes.end() ? it->second : "note " + std::to_string(rq->row);
    JMEMFREE(g_served);
    g_served = JMEMALLOC(static_cast<DWORD>(value.size() + 1));
    memcpy(g_served, value.c_str(), value.size() + 1);
    rq->value = g_served;
    *result = 1;
    return TRUE;
  }
  if (msg == TBLM_LONGSTORE) {
    g_notes[rq->row] = std::string(static_cast<const char*>(rq->value), static_cast<size_t>(rq->size));
    *result = 1;
    return TRUE;
  }
  return FALSE;
}
// The document refuses the text "bad".
BOOL ValidateProc(HWND table, WORD column, WORD flags, LONG) {
  if (!(flags & 1)) return 1;
  char text[256] = "";
  CellAccess access{0, column, text, sizeof text};
  SendMessage(table, TBLM_GETCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
  return strcmp(text, "bad") != 0;
}

POINT CellOnScreen(int line, int pos) {
  appkrn::table::Table& t = *appkrn::table::TableFromWindow(g_table);
  POINT p{static_cast<SHORT>(appkrn::table::ColumnX(t, pos) + 20),
          static_cast<SHORT>(t.headerHeight + line * t.lineHeight + t.lineHeight / 2)};
  ClientToScreen(g_table, &p);
  return p;
}

std::string State() {
  appkrn::table::Table& t = *appkrn::table::TableFromWindow(g_table);
  std::ostringstream out;
  TblCellPosition cur{};
  SendMessage(g_table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&cur));
  out << "top " << t.topRow << " current " << cur.row << "," << cur.column << " editing " << (t.editor != nullptr)
      << "\nselected";
  for (LONG r = 0; r < static_cast<LONG>(t.rows.size()); ++r)
    if (appkrn::table::IsSelected(t, r)) out << " " << r;
  out << "\nupdated";
  for (LONG r = 0; r < static_cast<LONG>(t.rows.size()); ++r)
    if (SendMessage(g_table, TBLM_TESTROWFLAGS, ROW_UPDATED, r)) out << " " << r << "=" << appkrn::table::CellText(t, r, 1);
  for (auto& [row, note] : g_notes) out << "\nnote " << row << "=" << note;
  out << "\nbeeps " << a::Beeps().size() << "\n";
  return out.str();
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      if (g_table) MoveWindow(g_table, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      if (const char* path = std::getenv("ORVEK_TABLE_STATE")) std::ofstream(path) << State();
      if (const char* path = std::getenv("ORVEK_TABLE_SCREEN")) WinWriteScreenPng(nullptr, path);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The session a user plays (play_table_session.sh plays it with X events): one step
// each time the program goes idle.
void Script() {
  static std::vector<std::function<void()>> steps = {
      [] { a::Click(g_cell0.x, g_cell0.y); },
      [] { for (int i = 0; i < 3; ++i) a::Wheel(g_cell0.x, g_cell0.y, -120); },
      [] { a::Click(g_cell1.x, g_cell1.y); },
      [] { a::TypeText("hello"); },
      [] { a::PressKey(VK_RETURN); },
      [] { a::PressChord("Ctrl+Z"); },
      [] { a::PressChord("Ctrl+Z"); },
      [] { a::TypeText("bad"); },
      [] { a::PressKey(VK_RETURN); },
      [] { a::PressKey(VK_ESCAPE); },
      [] { a::PressChord("Shift+Down"); },
      [] { a::PressKey(VK_NEXT); },
      [] { a::PressKey(VK_END); },  // the NOTE column
      [] { a::PressKey(VK_F2); },   // its long value in the pane
      [] { a::PressChord("Ctrl+End"); },
      [] { a::TypeText(" ok"); },
      [] { a::PressKey(VK_ESCAPE); },  // stored
      [] { a::PressChord("Alt+F4"); },
  };
  static size_t next = 0;
  if (next < steps.size()) {
    steps[next++]();
    a::WhenIdle(Script);
  }
}

int RunHost(bool scripted) {
  WinChooseInteractiveBackend();
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "TableSessionFrame";
  if (!RegisterClass(&wc)) return 1;
  g_frame = CreateWindow("TableSessionFrame", "Result table", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                        nullptr, nullptr, nullptr, nullptr);
  if (!g_frame) return 1;
  std::vector<std::string> titles = {"NAME", "CITY", "AMOUNT", "NOTE"};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(5));
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(h));
  b->columnCount = 4;
  b->columns[3].isLong = 1;
  b->rowLimit = 32753;
  b->initialView = TCB_VIEW_TABLE;
  for (WORD i = 0; i < 4; ++i) {
    b->columns[i].pixelWidth = 120;
    b->columns[i].dataWidth = 20;
    b->columns[i].flags = TCB_COLFLAGS_ORDINARY;
    b->columns[i].ordinary = 1;
    b->columns[i].title = titles[i].c_str();
  }
  g_table = CreateWindow(TBL_CLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, g_frame, nullptr, nullptr, b);
  GlobalUnlock(h);
  GlobalFree(h);
  if (!g_table) return 1;
  SendMessage(g_table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  SendMessage(g_table, TBLM_SETPROC, TBLPROC_FETCHROW, reinterpret_cast<LPARAM>(win::AsFarProc(&FetchProc)));
  SendMessage(g_table, TBLM_SETPROC, TBLPROC_COUNTROWS, reinterpret_cast<LPARAM>(win::AsFarProc(&CountProc)));
  SendMessage(g_table, TBLM_SETPROC, TBLPROC_VALIDATE, reinterpret_cast<LPARAM>(win::AsFarProc(&ValidateProc)));
  SendMessage(g_table, TBLM_SETPROC, TBLPROC_YIELD, reinterpret_cast<LPARAM>(win::AsFarProc(&YieldProc)));
  HGLOBAL longs = TBLLONGINIT(g_table);
  TBLLONGMODE(longs, FALSE);
  ShowWindow(g_frame, SW_SHOW);
  RECT rc;
  GetClientRect(g_frame, &rc);
  MoveWindow(g_table, 0, 0, rc.right, rc.bottom, TRUE);
  UpdateWindow(g_frame);
  g_cell0 = CellOnScreen(2, 0);
  g_cell1 = CellOnScreen(2, 1);
  std::ofstream("points.sh") << "CELL0_X=" << g_cell0.x << "\nCELL0_Y=" << g_cell0.y << "\nCELL1_X=" << g_cell1.x
                             << "\nCELL1_Y=" << g_cell1.y << "\n";
  if (scripted) a::WhenIdle(Script);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  TBLLONGFINISH(longs);
  JMEMFREE(g_served);
  return static_cast<int>(m.wParam);
}

TEST(TableSdlSession, DesktopSessionMatchesTheScriptedOne) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path work = orvek_test::FreshSessionFolder("table_session");
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string play =
      (fs::path(std::getenv("ORVEK_SOURCE_DIR")) / "platform/appkrn/table/tests/play_table_session.sh").string();
  std::string env = orvek_test::InSessionFolder(work);
  std::string scripted = env + "ORVEK_BACKEND=headless ORVEK_TABLE_HOST=scripted ORVEK_TABLE_STATE=scripted.txt "
                               "ORVEK_TABLE_SCREEN=scripted.png timeout 60 '" + self + "'";
  ASSERT_EQ(std::system(scripted.c_str()), 0);
  fs::remove(work / "points.sh");
  std::string desktop =
      orvek_test::PlayUnderX(env + "ORVEK_TABLE_STATE=desktop.txt ORVEK_TABLE_SCREEN=desktop.png ", play, self);
  ASSERT_EQ(std::system(desktop.c_str()), 0) << orvek_test::ReadFile(work / "play.log");

  std::string want = orvek_test::ReadFile(work / "scripted.txt");
  // Three wheel notches scroll nine rows; the click makes row 11 current; "hello" is
  // stored and Enter moves down; Ctrl+Z takes it back (row 11 current again) and puts it
  // again; "bad" is refused (a beep), Escape drops it; Shift+Down selects rows 11 and 12;
  // Page Down moves on a page; End and F2 open the NOTE value, whose edit is stored.
  EXPECT_NE(want.find("updated 11=hello 37=r37c1\n"), std::string::npos) << want;
  EXPECT_NE(want.find("selected 11 12\n"), std::string::npos) << want;
  EXPECT_NE(want.find("editing 0"), std::string::npos) << want;
  EXPECT_NE(want.find("beeps 1\n"), std::string::npos) << want;
  EXPECT_NE(want.find("note 37=note 37 ok\n"), std::string::npos) << want;
  EXPECT_EQ(orvek_test::ReadFile(work / "desktop.txt"), want);
  std::string screen = orvek_test::ReadFile(work / "scripted.png");
  EXPECT_FALSE(screen.empty());
  EXPECT_TRUE(orvek_test::ReadFile(work / "desktop.png") == screen) << "the screens differ: compare scripted.png and desktop.png in "
                                                    << work;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* mode = std::getenv("ORVEK_TABLE_HOST")) return RunHost(std::string(mode) == "scripted");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
