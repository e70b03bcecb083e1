// A sample MDI host: a frame with menus and accelerators, two kinds of documents (a
// text window showing a file or a note, and a drawing window that marks each click),
// and the file dialog. It runs on whatever screen the environment chooses (the SDL
// window when a display exists). With ORVEK_MDIHOST_SCRIPT=1 it plays the same user
// session through the automation API; at exit it writes what it ended with to
// $ORVEK_MDIHOST_STATE and its screen to $ORVEK_MDIHOST_SCREEN, so a session by hand
// or by a test can be compared with the scripted one.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/win.h"

namespace {

constexpr UINT kNewText = 100, kNewDrawing = 101, kOpen = 102, kClose = 103, kExit = 104;
constexpr UINT kTile = 200, kCascade = 201, kArrange = 202;
constexpr UINT kFirstChild = 1000;

HWND g_frame = nullptr, g_client = nullptr;
int g_texts = 0, g_drawings = 0;
std::map<HWND, std::string> g_text;                 // text documents
std::map<HWND, std::vector<POINT>> g_points;        // drawing documents

HWND NewDocument(const char* cls, const std::string& title) {
  MDICREATESTRUCT mcs{cls, title.c_str(), GetModuleHandle(nullptr), CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  return reinterpret_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

void OpenFile() {
  char file[260] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_frame;
  ofn.lpstrFilter = "Text files (*.TXT)\0*.TXT\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileName(&ofn)) return;
  std::ifstream in(win::HostPath(file));
  std::string first;
  std::getline(in, first);
  HWND doc = NewDocument("HostText", file + ofn.nFileOffset);
  if (doc) {
    g_text[doc] = first;
    InvalidateRect(doc, nullptr, TRUE);
  }
}

std::string State() {
  std::ostringstream out;
  LRESULT active = SendMessage(g_client, WM_MDIGETACTIVE, 0, 0);
  for (HWND h = GetWindow(g_client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (GetWindow(h, GW_OWNER)) continue;
    char title[128];
    GetWindowText(h, title, sizeof title);
    RECT r;
    GetWindowRect(h, &r);
    out << title << (LOWORD(active) == HandleToWord(h) ? " (active)" : "") << " at " << r.left
        << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
    if (g_text.count(h)) out << " text \"" << g_text[h] << "\"";
    for (POINT p : g_points[h]) out << " point " << p.x << "," << p.y;
    out << "\n";
  }
  return out.str();
}

void WriteResults() {
  if (const char* path = std::getenv("ORVEK_MDIHOST_STATE")) std::ofstream(path) << State();
  if (const char* path = std::getenv("ORVEK_MDIHOST_SCREEN")) WinWriteScreenPng(nullptr, path);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      HMENU menu = GetMenu(hwnd);
      CLIENTCREATESTRUCT ccs{GetSubMenu(menu, 1), kFirstChild};
      // Scroll bars come up only while a document lies out of view.
      g_client = CreateWindow("MDICLIENT", nullptr,
                              WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0,
                              hwnd, WordToHandle<HMENU>(1), GetModuleHandle(nullptr), &ccs);
      return g_client ? 0 : -1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNewText:
          if (HWND doc = NewDocument("HostText", "Text " + std::to_string(++g_texts)))
            g_text[doc] = "note " + std::to_string(g_texts);
          return 0;
        case kNewDrawing: NewDocument("HostDrawing", "Drawing " + std::to_string(++g_drawings)); return 0;
        case kOpen: OpenFile(); return 0;
        case kClose:
          if (LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)))
            SendMessage(g_client, WM_MDIDESTROY,
                        reinterpret_cast<WPARAM>(WordToHandle<HWND>(LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)))), 0);
          return 0;
        case kExit: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        case kTile: SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0); return 0;
        case kCascade: SendMessage(g_client, WM_MDICASCADE, 0, 0); return 0;
        case kArrange: SendMessage(g_client, WM_MDIICONARRANGE, 0, 0); return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      // Close needs a document.
      EnableMenuItem(reinterpret_cast<HMENU>(wParam), kClose,
                     LOWORD(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0)) ? MF_ENABLED : MF_GRAYED);
      return 0;
    case WM_CLOSE:
      WriteResults();
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefFrameProc(hwnd, g_client, msg, wParam, lParam);
}

void PaintText(HWND hwnd, const std::string& text) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  TextOut(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK TextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PaintText(hwnd, g_text[hwnd]);
    return 0;
  }
  if (msg == WM_DESTROY) g_text.erase(hwnd);
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK DrawingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      g_points[hwnd].push_back(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      for (POINT p : g_points[hwnd]) Rectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY: g_points.erase(hwnd); break;
  }
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// The session a user plays by hand (see tests/sdl_mdihost_test.cpp, which plays it
// with real input events): one step each time the host goes idle.
void Script() {
  namespace a = win::automation;
  static std::vector<std::function<void()>> steps = {
      [] { a::PressChord("Ctrl+T"); },                  // Text 1
      [] { a::Click(14, 30); },                          // the File menu
      [] { a::Click(20, 69); },                          // New Drawing
      [] { a::Click(100, 150); },                        // a mark in Drawing 1
      [] { a::PressChord("Ctrl+O"); },                   // the file dialog
      [] {
        a::PressKey(VK_END);
        for (int i = 0; i < 8; ++i) a::PressKey(VK_BACK);
        a::TypeText("sample.txt");
        a::PressKey(VK_RETURN);
      },
      [] { a::PressChord("Alt+W"); a::TypeChar('t'); },  // Window / Tile
      [] { a::PressChord("Alt+F4"); },
  };
  static size_t next = 0;
  if (next < steps.size()) {
    steps[next++]();
    a::WhenIdle(Script);
  }
}

bool Register(const char* name, WNDPROC proc, int brush) {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandle(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(brush + 1));
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

int main() {
  WinChooseInteractiveBackend();
  HINSTANCE inst = GetModuleHandle(nullptr);
  if (!Register("HostFrame", FrameProc, COLOR_APPWORKSPACE) || !Register("HostText", TextProc, COLOR_WINDOW) ||
      !Register("HostDrawing", DrawingProc, COLOR_WINDOW))
    return 1;
  g_frame = CreateWindow("HostFrame", "MDI Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640,
                         480, nullptr, LoadMenu(inst, "HostMenu"), inst, nullptr);
  if (!g_frame) return 1;
  ShowWindow(g_frame, SW_SHOW);
  UpdateWindow(g_frame);
  HACCEL accel = LoadAccelerators(inst, "HostAccel");
  const char* script = std::getenv("ORVEK_MDIHOST_SCRIPT");
  if (script && *script == '1') win::automation::WhenIdle(Script);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    if (TranslateMDISysAccel(g_client, &m) || TranslateAccelerator(g_frame, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return static_cast<int>(m.wParam);
}
