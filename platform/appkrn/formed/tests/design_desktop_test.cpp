// Design mode by mouse on a desktop: a form of three fields in the SDL window under
// Xvfb, marked, shift-marked, dragged and sized by real X input events (xdotool). It
// must call the same hooks in the same order and leave the children where the same
// session played headless through the automation API leaves them. The test program is
// its own host (ORVEK_FED_HOST).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/automation.h"
#include "platform/win/exports.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
namespace a = win::automation;

// Plays two parts: as a test the program launches itself twice as a host, and as a host it shows
// the form, lets a mouse session act on it and writes down what happened. Hooks append to g_log
// while the message loop runs, and closing the frame writes that log with the children's final
// rectangles. The hooks, the frame and the script share their state through globals, which RunHost
// fills before its loop starts. The test then holds the files of both runs against one expected
// text.
HWND g_frame = nullptr, g_form = nullptr;
std::vector<HWND> g_kids;
std::vector<std::string> g_log;

std::string Name(HWND w) {
  if (w == g_form) return "form";
  for (size_t i = 0; i < g_kids.size(); ++i)
    if (g_kids[i] == w) return std::string(1, static_cast<char>('a' + i));
  return "?";
}
BOOL CloseEdit() { return TRUE; }
LRESULT MarkHook(HWND w) {
  g_log.push_back("mark " + Name(w));
  // Marking is a toggle here, so a second call for the same child would unmark it; a plain click
  // therefore relies on UnmarkAllHook having run first.
  JFEDMARKWINDOW(w, !JFEDISWINDOWMARKED(w));
  return 1;
}
LRESULT UnmarkAllHook(HWND w) {
  g_log.push_back("unmarkall " + Name(w));
  for (HWND k : g_kids) JFEDMARKWINDOW(k, FALSE);
  return 0;
}
BOOL CanShift(HWND w) {
  g_log.push_back("canshift " + Name(w));
  return TRUE;
}
BOOL CanEdit(HWND w, WORD kind) {
  g_log.push_back("canedit " + Name(w) + " " + std::to_string(kind));
  return TRUE;
}
void Notify(HWND w, WORD code, WORD arg, WORD, WORD, WORD) {
  // Only codes 12 and 13 are kept: they bracket a change, 12 before the saves and 13 after them,
  // with 1 as the argument for a move and 2 for sizing.
  if (code == 12 || code == 13) g_log.push_back("notify " + Name(w) + " " + std::to_string(code) + " " + std::to_string(arg));
}
void Save(HWND w) { g_log.push_back("save " + Name(w)); }

// The log comes first, in call order, then a line per child in the form's coordinates, such as "a
// 40,30,170,60".
std::string State() {
  std::ostringstream out;
  for (const std::string& s : g_log) out << s << "\n";
  for (HWND k : g_kids) {
    RECT r;
    JFEDGETWINDOWRECTINPARENT(k, &r);
    out << Name(k) << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom
        << (JFEDISWINDOWMARKED(k) ? " marked" : "") << "\n";
  }
  return out.str();
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // The state is taken before DestroyWindow, which destroys the form and its children too and
      // would leave no rectangles to read. The temporary stream is closed at the end of the
      // statement, so the file is complete before the host exits.
      if (const char* path = std::getenv("ORVEK_FED_STATE")) std::ofstream(path) << State();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Points of the session, on the screen: inside a and b, a's drag and a's size handle
// where the drag leaves it, and the form's empty area.
struct Points {
  POINT a, b, aNudge, aTo, handle, handleMid, handleTo, empty;
};
// Worked out once, before any input: later a has moved, and asking for its position again would
// give other points.
Points g_at;
constexpr int kMoveX = 20, kMoveY = 10, kSizeX = 30, kSizeY = 10;

POINT Pt(int x, int y) {
  POINT p;
  // The cast keeps 16 bits, which is ample for points in a 520 by 420 frame created at 0,0.
  p.x = static_cast<SHORT>(x);
  p.y = static_cast<SHORT>(y);
  return p;
}

POINT OnScreen(HWND w, int x, int y) {
  POINT p = Pt(x, y);
  ClientToScreen(w, &p);
  return p;
}

// Plays one step per idle moment and then queues itself again, so the messages of one step are
// handled before the next begins. When the steps run out it stops queueing; the last one, Alt+F4,
// closes the frame and so ends the host.
void Script() {
  static std::vector<std::function<void()>> steps = {
      [] { a::Click(g_at.a.x, g_at.a.y); },
      [] {
        // Shift is released within the same step, so the press on a that follows is a plain one
        // and drags both marked children.
        a::KeyDown(VK_SHIFT);
        a::Click(g_at.b.x, g_at.b.y);
        a::KeyUp(VK_SHIFT);
      },
      [] { a::MouseDown(g_at.a.x, g_at.a.y); },
      [] { a::MouseMove(g_at.aNudge.x, g_at.aNudge.y); },
      [] { a::MouseMove(g_at.aTo.x, g_at.aTo.y); },
      [] { a::MouseUp(g_at.aTo.x, g_at.aTo.y); },
      [] { a::MouseDown(g_at.handle.x, g_at.handle.y); },
      [] { a::MouseMove(g_at.handleMid.x, g_at.handleMid.y); },
      [] { a::MouseMove(g_at.handleTo.x, g_at.handleTo.y); },
      [] { a::MouseUp(g_at.handleTo.x, g_at.handleTo.y); },
      [] { a::Click(g_at.empty.x, g_at.empty.y); },
      [] { a::PressChord("Alt+F4"); },
  };
  static size_t next = 0;
  if (next < steps.size()) {
    steps[next++]();
    a::WhenIdle(Script);
  }
}

HWND MakeField(int x, int y) {
  char cls[40];
  JFEDGETDRAWITEMCLASS(JFED_KIND_FIELD, 0, 1, cls);
  // cp lives only until this function returns, so the editor has to read it while CreateWindow
  // runs.
  JFEDCREATEPARAMS cp{JFED_KIND_FIELD, 0, nullptr};
  return CreateWindow(cls, "", JFEDGETDRAWITEMDWORD(JFED_KIND_FIELD, 0, 1) | WS_VISIBLE, x, y, 100, 20, g_form, nullptr,
                      nullptr, &cp);
}

int RunHost(bool scripted) {
  WinChooseInteractiveBackend();
  WNDCLASS wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "FedDesktopFrame";
  if (!RegisterClass(&wc)) return 1;
  g_frame = CreateWindow("FedDesktopFrame", "Form design", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 520, 420,
                        nullptr, nullptr, nullptr, nullptr);
  if (!g_frame) return 1;
  char cls[40];
  JFEDGETDRAWITEMCLASS(JFED_KIND_FORM, 0, 1, cls);
  JFEDCREATEPARAMS cp{JFED_KIND_FORM, 0, nullptr};
  g_form = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 480, 360, g_frame, nullptr, nullptr, &cp);
  if (!g_form) return 1;
  // The order fixes the names in the log: index 0 is a, 1 is b, 2 is c. The hooks go in
  // afterwards, so creating the windows logs nothing.
  g_kids = {MakeField(20, 20), MakeField(20, 60), MakeField(200, 100)};
  JFEDSETHOOK(JFEDHOOK_CLOSEEXTDESIGNEDIT, win::AsFarProc(&CloseEdit));
  JFEDSETHOOK(JFEDHOOK_MARK, win::AsFarProc(&MarkHook));
  JFEDSETHOOK(JFEDHOOK_UNMARKALL, win::AsFarProc(&UnmarkAllHook));
  JFEDSETHOOK(JFEDHOOK_CANSHIFTMARKCHILD, win::AsFarProc(&CanShift));
  JFEDSETHOOK(JFEDHOOK_NOTIFY, win::AsFarProc(&Notify));
  JFEDSETHOOK(JFEDHOOK_SAVEFORMCHILDPOSITION, win::AsFarProc(&Save));
  JFEDSETHOOK(JFEDHOOK_CANEDITWINDOW, win::AsFarProc(&CanEdit));
  ShowWindow(g_frame, SW_SHOW);
  UpdateWindow(g_frame);
  // a sits at 20,20 (100 x 20); after the drag at 40,30, its bottom-right handle just
  // outside its corner.
  g_at.a = OnScreen(g_kids[0], 10, 10);
  g_at.b = OnScreen(g_kids[1], 10, 10);
  g_at.aNudge = Pt(g_at.a.x + 8, g_at.a.y + 4);
  g_at.aTo = Pt(g_at.a.x + kMoveX, g_at.a.y + kMoveY);
  // Measured from the form, since a has not moved yet: the drag will put its corner at 140,50, and
  // the handle is pressed at 141,51.
  g_at.handle = OnScreen(g_form, 20 + kMoveX + 100 + 1, 20 + kMoveY + 20 + 1);
  g_at.handleMid = Pt(g_at.handle.x + kSizeX / 2, g_at.handle.y + kSizeY / 2);
  g_at.handleTo = Pt(g_at.handle.x + kSizeX, g_at.handle.y + kSizeY);
  g_at.empty = OnScreen(g_form, 400, 300);
  {
    // The inner block closes the file before the message loop starts; otherwise its text could sit
    // in the buffer until the host ended, too late for a session that needs the points.
    std::ofstream points("points.sh");
    auto put = [&](const char* name, POINT p) { points << name << "_X=" << p.x << "\n" << name << "_Y=" << p.y << "\n"; };
    put("A", g_at.a);
    put("B", g_at.b);
    put("A_NUDGE", g_at.aNudge);
    put("A_TO", g_at.aTo);
    put("HANDLE", g_at.handle);
    put("HANDLE_MID", g_at.handleMid);
    put("HANDLE_TO", g_at.handleTo);
    put("EMPTY", g_at.empty);
  }
  if (scripted) a::WhenIdle(Script);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return static_cast<int>(m.wParam);
}

TEST(FormEditorDesktop, MouseSessionUnderXMatchesTheScriptedOne) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path work = orvek_test::FreshSessionFolder("design_session");
  // Resolved here because inside the shell that std::system starts, /proc/self/exe would name
  // another program.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string play =
      (fs::path(std::getenv("ORVEK_SOURCE_DIR")) / "platform/appkrn/formed/tests/play_design_session.sh").string();
  std::string env = orvek_test::InSessionFolder(work);
  // The timeout turns a host that never closes into a non-zero exit, which fails the assertion
  // below instead of hanging the test.
  std::string scripted =
      env + "ORVEK_BACKEND=headless ORVEK_FED_HOST=scripted ORVEK_FED_STATE=scripted.txt timeout 60 '" + self + "'";
  ASSERT_EQ(std::system(scripted.c_str()), 0);
  // The scripted host wrote this file too; with it gone, a points.sh found later can only come
  // from the desktop run.
  fs::remove(work / "points.sh");
  std::string desktop = orvek_test::PlayUnderX(env + "ORVEK_FED_STATE=desktop.txt ", play, self);
  ASSERT_EQ(std::system(desktop.c_str()), 0) << orvek_test::ReadFile(work / "play.log");

  // Click marks a; shift-click adds b; dragging a moves both; a's handle sizes a alone;
  // a click on the empty form unmarks all.
  std::string want =
      "unmarkall form\nmark a\n"
      "canshift b\nmark b\n"
      "canedit a 2\nnotify a 12 1\nsave a\nsave b\nnotify a 13 1\n"
      "canedit a 3\nnotify a 12 2\nsave a\nnotify a 13 2\n"
      "unmarkall form\n"
      "a 40,30,170,60\nb 40,70,140,90\nc 200,100,300,120\n";
  // Both runs are held to fixed text, so the same mistake in both still shows. Sizing adds 30 by
  // 10 to a's 100 by 20, giving 40,30 to 170,60, while b has only moved, from 20,60 to 40,70. No
  // line ends in "marked", as the last click cleared the marks.
  EXPECT_EQ(orvek_test::ReadFile(work / "scripted.txt"), want);
  EXPECT_EQ(orvek_test::ReadFile(work / "desktop.txt"), want);
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before GoogleTest starts, so a host runs no tests and cannot launch further hosts. A
  // value other than "scripted" gives a host that waits for outside input.
  if (const char* mode = std::getenv("ORVEK_FED_HOST")) return RunHost(std::string(mode) == "scripted");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
