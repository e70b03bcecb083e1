// Real X input that reaches the SDL window while the program is busy, together with the
// window getting the focus (as at start, or when the user comes back to a busy program),
// arrives whole and as it was made: the click is not dropped as a focus click, and the
// wheel turns at the point where it turned, not where the mouse went afterwards. The
// test program is its own host (ORVEK_SDL_INPUT_HOST).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

std::ostringstream g_log;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      g_log << (msg == WM_LBUTTONDOWN ? "down " : "up ") << static_cast<SHORT>(LOWORD(lParam)) << ","
           << static_cast<SHORT>(HIWORD(lParam)) << "\n";
      return 0;
    case WM_MOUSEWHEEL:
      g_log << "wheel " << static_cast<SHORT>(HIWORD(wParam)) << " at " << static_cast<SHORT>(LOWORD(lParam)) << ","
           << static_cast<SHORT>(HIWORD(lParam)) << "\n";
      return 0;
    case WM_CLOSE:
      win::ReplaceFileContents("input.txt", g_log.str());
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int RunHost() {
  WinChooseInteractiveBackend();
  WNDCLASS wc{};
  wc.lpfnWndProc = HostProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = "SdlInputHost";
  if (!RegisterClass(&wc)) return 1;
  HWND frame = CreateWindow("SdlInputHost", "Input", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
  if (!frame) return 1;
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  // Once the window is up and everything so far read, the program is busy (reads
  // nothing) until the input was made.
  win::automation::WhenIdle([frame] {
    POINT click{100, 80}, away{250, 160};
    ClientToScreen(frame, &click);
    ClientToScreen(frame, &away);
    std::ostringstream points;
    points << "CLICK_X=" << click.x << "\nCLICK_Y=" << click.y << "\nAWAY_X=" << away.x << "\nAWAY_Y=" << away.y
           << "\n";
    win::ReplaceFileContents("points.sh", points.str());
    for (int i = 0; i < 6000 && !fs::exists("sent"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return static_cast<int>(m.wParam);
}

TEST(SdlInput, InputMadeBeforeTheProgramReadsItArrivesAsItWasMade) {
  if (std::string missing = orvek_test::MissingDesktopTools(); !missing.empty()) GTEST_SKIP() << missing;
  fs::path work = orvek_test::FreshSessionFolder("sdl_input");
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string play = orvek_test::Env("ORVEK_SOURCE_DIR") + "/platform/win/tests/play_sdl_input.sh";
  std::string command = orvek_test::PlayUnderX(
      orvek_test::InSessionFolder(work), play, self);
  ASSERT_EQ(std::system(command.c_str()), 0) << orvek_test::ReadFile(work / "play.log");
  std::string points = orvek_test::ReadFile(work / "points.sh");
  int clickX = 0, clickY = 0, awayX = 0, awayY = 0;
  ASSERT_EQ(std::sscanf(points.c_str(), "CLICK_X=%d CLICK_Y=%d AWAY_X=%d AWAY_Y=%d", &clickX, &clickY, &awayX, &awayY), 4)
      << points;
  EXPECT_EQ(orvek_test::ReadFile(work / "input.txt"),
            "down 100,80\nup 100,80\nwheel -120 at " + std::to_string(clickX) + "," + std::to_string(clickY) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("ORVEK_SDL_INPUT_HOST")) return RunHost();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
