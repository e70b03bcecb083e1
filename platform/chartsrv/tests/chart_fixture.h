// A chart port on a window of its own, the graph document's drawing sequence, and the
// pixels of what a port shows, for the chart library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/chartsrv/chartsrv.h"
#include "platform/win/win.h"

namespace charttest {

// Builds the ground the chart tests stand on: a 320 x 240 popup window, a chart session and one
// open port, set up before each test and taken down in reverse afterwards. A test fills a
// ChartData, and Draw turns it into the library's call sequence on the port. WindowPixels then
// reads the result back from the window, so charts can be compared as plain pixel vectors. The
// helpers outside the fixture supply a scratch directory, taken from ORVEK_TEST_TMP when that is
// set, and the output of shell commands.
inline std::string Tmp() {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t && *t ? t : "/tmp/chartsrv_test";
  std::string cmd = "mkdir -p '" + dir + "'";
  (void)std::system(cmd.c_str());
  return dir;
}

// What the graph hands over for one chart.
struct ChartData {
  WORD type = 3, options = 0, statistics = 0;
  int rows = 0, series = 0;
  // Must hold at least rows * series values, because Draw passes only the pointer and the two
  // counts. With 2 series, row 1 starts at index 2.
  std::vector<double> values;  // row-major
  std::vector<std::string> labels, legends;
  std::string title, xTitle, yTitle;
  std::vector<WORD> styles, attrs;
  // When set, Draw changes the scale of axis 2 instead of passing labels, so anything in labels is
  // ignored.
  bool noLabels = false;
};

class ChartFixture : public ::testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240;

  void SetUp() override {
    // Both directories are set before the session opens. The print test later looks for its PDF in
    // the "out" directory named here.
    setenv("ORVEK_CONFIG_HOME", (Tmp() + "/config").c_str(), 1);
    setenv("ORVEK_OUTPUT_DIR", (Tmp() + "/out").c_str(), 1);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ChartTestWindow";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    WNDCLASS there{};
    // SetUp runs once per test but a window class lasts for the process, so a second registration
    // under the same name would fail.
    if (!GetClassInfo(nullptr, wc.lpszClassName, &there)) {
      ASSERT_NE(RegisterClass(&wc), 0);
    }
    // A popup without caption or border has a client area as large as the window, so the port
    // covers the full kW x kH pixels that WindowPixels copies.
    window_ = CreateWindow("ChartTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(ChartOpenSession("", "C"), 0);
    port_ = OpenPort(0x1800);
    ASSERT_GE(port_, 0);
  }

  void TearDown() override {
    ChartClosePort(port_);
    ChartCloseSession();
    DestroyWindow(window_);
  }

  // The port is 1000 units wide whatever the window's pixel width, so one pixel here is 3.125
  // units. The answer is the port number, or a negative code on failure.
  int OpenPort(WORD flags) {
    ChartExtent we{}, ce{};
    ChartGetWindowExtent(window_, &we);
    ChartGetClientExtent(window_, &ce);
    return ChartOpenPort(window_, 0.0, 0.0, we, ce, 1000.0, flags, 3, "");
  }

  // The graph's sequence: select, background, clear, define, draw, end.
  int Draw(const ChartData& c, int port = -1, WORD background = 7, WORD mode = 0) {
    // -1 means the port could not be selected; otherwise the answer is ChartDraw's. The setters'
    // own results are not looked at.
    if (ChartSelectPort(port < 0 ? port_ : port, 0) != 0) return -1;
    ChartSetPortAttr(background);
    ChartClearPort(1);
    ChartBegin();
    ChartSetData(static_cast<WORD>(c.rows), static_cast<WORD>(c.series), c.values.data());
    // These arrays only borrow the strings' characters, which stay valid because c outlives the
    // calls.
    std::vector<LPCSTR> labels, legends;
    for (const std::string& s : c.labels) labels.push_back(s.c_str());
    for (const std::string& s : c.legends) legends.push_back(s.c_str());
    if (c.noLabels) ChartSetAxisScale(2, 0, 0, 0.0, 0.0);
    else if (!labels.empty()) ChartSetLabels(static_cast<WORD>(labels.size()), labels.data());
    ChartResetAxisScale(1, 0, 0, 0.0, 0.0);
    if (!legends.empty()) ChartSetLegends(static_cast<WORD>(legends.size()), legends.data());
    if (!c.styles.empty()) ChartSetSeriesStyles(static_cast<WORD>(c.styles.size()), c.styles.data());
    if (!c.attrs.empty()) ChartSetSeriesAttrs(static_cast<WORD>(c.attrs.size()), c.attrs.data());
    if (!c.title.empty()) ChartSetTitle(c.title.c_str());
    if (!c.xTitle.empty()) ChartSetXTitle(c.xTitle.c_str());
    if (!c.yTitle.empty()) ChartSetYTitle(c.yTitle.c_str());
    for (WORD axis = 0; axis < 4; ++axis) ChartSetAxisOption(axis, 2, 0, 0);
    ChartResetAxisScale(1, 0, 0, 0.0, 0.0);
    int answer = ChartDraw(c.type, static_cast<WORD>(c.options | mode), c.statistics);
    // Runs even when ChartDraw failed, so the port is not left between ChartBegin and ChartEnd for
    // the next drawing.
    ChartEnd();
    return answer;
  }

  // The window's pixels as 0x00RRGGBB, top row first.
  std::vector<uint32_t> WindowPixels() {
    HDC wdc = GetDC(window_);
    HDC mdc = CreateCompatibleDC(wdc);
    HBITMAP bm = CreateBitmap(kW, kH, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(mdc, bm);
    BitBlt(mdc, 0, 0, kW, kH, wdc, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before BitmapPixels reads it.
    SelectObject(mdc, old);
    std::vector<uint32_t> px = BitmapPixels(mdc, bm, kW, kH);
    DeleteDC(mdc);
    DeleteObject(bm);
    ReleaseDC(window_, wdc);
    return px;
  }

  static std::vector<uint32_t> BitmapPixels(HDC dc, HBITMAP bm, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
    // while 320 needs exactly 960.
    int stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
    GetDIBits(dc, bm, 0, h, bits.data(), &bi, DIB_RGB_COLORS);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A positive biHeight gives the bottom row first, so output row 0 comes from DIB row h -
        // 1. The bytes of a pixel lie in the order blue, green, red.
        const BYTE* p = &bits[static_cast<size_t>((h - 1 - y) * stride + x * 3)];
        px[static_cast<size_t>(y) * w + x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    return px;
  }

  // The share of pixels that differ by more than 40 in a channel.
  static double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // Pictures of different size, or empty ones, count as wholly different, so a failed read
    // cannot pass as a match.
    if (a.size() != b.size() || a.empty()) return 1.0;
    size_t bad = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int sh : {0, 8, 16})
        if (std::abs(static_cast<int>((a[i] >> sh) & 255) - static_cast<int>((b[i] >> sh) & 255)) > 40) {
          ++bad;
          // One channel is enough to count the pixel, and leaving here keeps it from being counted
          // up to three times.
          break;
        }
    return static_cast<double>(bad) / static_cast<double>(a.size());
  }

  HWND window_ = nullptr;
  int port_ = -1;
};

// Returns what the command wrote to standard output; error text is included only if the command
// redirects it with 2>&1. The exit status is dropped, and a failed popen gives an empty string.
inline std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace charttest
