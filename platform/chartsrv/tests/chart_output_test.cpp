// The chart library's protocol as the graph document uses it: sessions and ports, text
// fitting in port units, and the outputs checked by the programs that read them (PDF by
// pdftotext, pictures by PIL and libwmf, the clipboard's metafile played back here).
#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/chartsrv/tests/chart_fixture.h"
#include "tests/support/shell.h"

using namespace charttest;

namespace {

// Checks the chart library from the caller's side: which calls are refused in which state, how
// text is measured and placed, and what printing, the clipboard and saved files contain. Most
// tests draw the small two-series chart built here and then hand the output to an independent
// reader such as pdftotext, PIL or wmf2svg. Where a picture must match the screen, the window's
// pixels serve as the reference. Files go to the scratch directory and printed PDFs to its "out"
// folder.
ChartData Sales() {
  ChartData c;
  c.type = 3;
  c.rows = 4;
  c.series = 2;
  c.values = {120, 80, 150, 95, 90, 130, 170, 110};
  c.labels = {"Q1", "Q2", "Q3", "Q4"};
  c.legends = {"Nord", "West"};
  c.title = "Umsatz";
  c.options = 0x0008;
  return c;
}

// Picks the .pdf with the latest modification time, since the folder may still hold prints from
// earlier runs. Returns an empty string when the folder cannot be opened or has no PDF.
std::string NewestPdf(const std::string& dir) {
  std::string best;
  time_t when = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() < 4 || name.substr(name.size() - 4) != ".pdf") continue;
      struct stat st {};
      std::string path = dir + "/" + name;
      // The >= lets a later directory entry win when two files carry the same whole-second time.
      if (stat(path.c_str(), &st) == 0 && st.st_mtime >= when) when = st.st_mtime, best = path;
    }
    closedir(d);
  }
  return best;
}

std::string ReadFile(const std::string& path) { return orvek_test::ReadFile(path); }

class ChartOutput : public ChartFixture {};

TEST_F(ChartOutput, CallsOutsideTheirStateAreRefused) {
  // With a valid port selected, the refusals that follow come from the missing ChartBegin or print
  // job and not from a missing port.
  ChartSelectPort(port_, 0);
  EXPECT_EQ(ChartSetTitle("x"), CHART_ERR_STATE);  // not between ChartBegin and ChartEnd
  EXPECT_EQ(ChartEnd(), CHART_ERR_STATE);
  EXPECT_EQ(ChartEndPrint(), CHART_ERR_STATE);
  // Port numbers run below CHART_MAX_PORTS, so this is the first one out of range.
  EXPECT_EQ(ChartSelectPort(CHART_MAX_PORTS, 0), CHART_ERR_NOPORT);
  EXPECT_EQ(ChartBegin(), CHART_OK);
  EXPECT_EQ(ChartDraw(3, 0, 0), CHART_ERR_ARGUMENT);  // no data
  // Data is supplied first so that the next refusal can only be about the chart type.
  double v[3] = {1, 2, 3};
  EXPECT_EQ(ChartSetData(1, 3, v), CHART_OK);
  EXPECT_EQ(ChartDraw(5, 0, 0), CHART_ERR_ARGUMENT);  // no such chart type
  EXPECT_EQ(ChartSetAxisScale(4, 0, 0, 0, 0), CHART_ERR_ARGUMENT);
  EXPECT_EQ(ChartEnd(), CHART_OK);
  // A null window and a client extent of zero width both answer -2, which differs from the -3
  // given below when the ports run out.
  EXPECT_EQ(ChartOpenPort(nullptr, 0, 0, {}, {10, 10}, 1000.0, 0x1800, 3, ""), -2);
  EXPECT_EQ(ChartOpenPort(window_, 0, 0, {}, {0, 10}, 1000.0, 0x1800, 3, ""), -2);
  std::vector<int> ports;
  // Opens ports until the library refuses. The fixture's own port already holds one place, hence
  // CHART_MAX_PORTS - 1 successes.
  for (int n; (n = OpenPort(0x1800)) >= 0;) ports.push_back(n);
  EXPECT_EQ(ports.size(), static_cast<size_t>(CHART_MAX_PORTS - 1));
  EXPECT_EQ(OpenPort(0x1800), -3);
  for (int n : ports) EXPECT_EQ(ChartClosePort(n), CHART_OK);
  EXPECT_EQ(ChartGetPortHandle(port_), window_);
  // The session is counted: a second open needs its own close.
  ASSERT_EQ(ChartOpenSession("", "C"), 0);
  // Undoes only the second open; SetUp's session remains, so the port can still be selected.
  ChartCloseSession();
  EXPECT_EQ(ChartSelectPort(port_, 0), CHART_OK);
}

TEST_F(ChartOutput, TextMeasuresAreInPortUnits) {
  ASSERT_EQ(ChartSelectPort(port_, 0), 0);
  double extent = 0, ch = 0, cw = 0, w1 = 0, w4 = 0, h2 = 0;
  ASSERT_EQ(ChartGetPortExtent(&extent), 0);
  // The window is 320 x 240 pixels and the port 1000 units wide, so the height must be 1000 * 240
  // / 320 = 750 units.
  EXPECT_DOUBLE_EQ(extent, 1000.0 * kH / kW);  // square units
  ChartSetTextSize(2, 0, 100, 0);
  ChartGetCharHeight(&ch);
  ChartGetCharWidth(&cw);
  ChartGetTextWidth(3, 0, "M", &w1);
  ChartGetTextWidth(3, 0, "MMMM", &w4);
  ChartGetTextHeight(3, 0, "eins\nzwei", &h2);
  EXPECT_GT(ch, 0);
  EXPECT_GT(cw, 0);
  // The tolerance is half the width of one M over the whole run of four.
  EXPECT_NEAR(w4, 4 * w1, w1 * 0.5);
  EXPECT_DOUBLE_EQ(h2, 2 * ch);
  double half = 0;
  ChartSetTextSize(2, 0, 50, 0);
  ChartGetCharHeight(&half);
  // The tolerance is a fifth of the full height: if ch were 100, anything between 30 and 70 would
  // pass as half.
  EXPECT_NEAR(half, ch / 2, ch * 0.2);
  ChartSetTextSize(2, 0, 100, 0);
  // A line of a long label is as wide as its widest line.
  double wide = 0, wideTwo = 0;
  ChartGetTextWidth(3, 0, "Ein sehr langer Beschriftungstext", &wide);
  ChartGetTextWidth(3, 0, "kurz\nEin sehr langer Beschriftungstext", &wideTwo);
  EXPECT_DOUBLE_EQ(wide, wideTwo);
}

TEST_F(ChartOutput, ErrorTextIsDrawnInThePort) {
  // The graph draws an error title and message instead of a chart, in the contrast colour.
  ASSERT_EQ(ChartSelectPort(port_, 0), 0);
  ChartSetPortAttr(1);  // blue: white text
  ChartClearPort(1);
  ChartBegin();
  double y = 0, t = 0;
  ChartGetPortExtent(&y);
  ChartGetTextWidth(3, 0, "Kreisgrafik kann nicht angezeigt werden...", &t);
  // Port y grows upwards from the bottom, so the port's extent is the y of its top edge.
  EXPECT_EQ(ChartDrawText(0.0, y, 3, 272, 15, "Kreisgrafik kann nicht angezeigt werden..."), 0);
  EXPECT_EQ(ChartDrawText(0.0, y - t, 3, 272, 15, "Nur eine Spalte darf selektiert werden"), 0);
  ChartEnd();
  std::vector<uint32_t> px = WindowPixels();
  // Tests the top two bits of each channel, so a pixel counts when red, green and blue are all at
  // least 192. This takes in slightly darkened glyph edges as well as pure white.
  auto light = [](uint32_t p) { return (p & 0xC0C0C0) == 0xC0C0C0; };
  size_t white = 0, blue = 0;
  for (uint32_t p : px) white += light(p), blue += p == 0x000080;
  EXPECT_GT(white, 30u);
  // The background must still fill more than half of the 76800 pixels, so text or clearing that
  // covered the port wrongly would show.
  EXPECT_GT(blue, px.size() / 2);
  // The first line's glyphs are at the top, starting at the left edge.
  bool topLeft = false;
  for (int yy = 0; yy < 20; ++yy)
    for (int xx = 0; xx < 30; ++xx) topLeft |= light(px[static_cast<size_t>(yy) * kW + xx]);
  EXPECT_TRUE(topLeft);
}

TEST_F(ChartOutput, PrintsFittedOnThePdfPrinter) {
  ASSERT_EQ(Draw(Sales()), 0);
  ASSERT_EQ(ChartStartPrint("", "", 0), 0);
  // W and H describe the chart's page, PW and PH the printable area. They are asked for while the
  // print job is open.
  double W = 0, H = 0, PW = 0, PH = 0;
  ChartGetPageWidth(0, 1, &W);
  ChartGetPageHeight(0, 1, &H);
  ChartGetPrintWidth(1, &PW);
  ChartGetPrintHeight(1, &PH);
  EXPECT_NEAR(W / H, static_cast<double>(kW) / kH, 1e-9);
  EXPECT_GT(PW, W / 4);
  // The graph's fitting: 80 % of the limiting extent, centred.
  double w, h;
  // The direction with less room decides the size. For a 400 x 300 page in an 800 x 400 area the
  // ratios are 2 and 1.33, so h = 0.8 * 400 = 320 and w = 426.7, giving left = 186.7 and top = 40.
  if (PW / W > PH / H) h = 0.8 * PH, w = h / H * W;
  else w = 0.8 * PW, h = w / W * H;
  double left = (PW - w) * 0.5, top = (PH - h) * 0.5;
  EXPECT_EQ(ChartSetPrintViewport(left, top, left + w, top + h, 1, 4), 0);
  EXPECT_EQ(ChartSetPrintOption(0, 1, 6), 0);
  // The refused start must not disturb the running job, which ChartEndPrint finishes normally on
  // the next line.
  EXPECT_EQ(ChartStartPrint("", "", 0), CHART_ERR_STATE);  // one job at a time
  ASSERT_EQ(ChartEndPrint(), 0);
  std::string pdf = NewestPdf(Tmp() + "/out");
  ASSERT_FALSE(pdf.empty());
  std::string text = Shell("pdftotext -layout '" + pdf + "' - 2>&1");
  // Finding these words also shows that titles, labels and legends were printed as text, since
  // pdftotext does not read pixels.
  for (const char* word : {"Umsatz", "Q1", "Q4", "Nord", "West", "150"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
  std::string info = Shell("pdfinfo '" + pdf + "'");
  size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos);
  // The 6 skips "Pages:", and stoi passes over the blanks before the number.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1);
}

TEST_F(ChartOutput, ClipboardHoldsAMetafileOfTheChart) {
  ASSERT_EQ(Draw(Sales()), 0);
  std::vector<uint32_t> shown = WindowPixels();
  // Four zeros stand for the whole port, as the extent checked below confirms.
  ASSERT_EQ(ChartCopyToClipboard(0.0, 0.0, 0.0, 0.0, 3, 0), 0);
  ASSERT_TRUE(OpenClipboard(window_));
  auto h = static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT));
  ASSERT_NE(h, nullptr);
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(h));
  ASSERT_NE(mp, nullptr);
  EXPECT_EQ(mp->mm, MM_ANISOTROPIC);
  // MM_ANISOTROPIC extents are in hundredths of a millimetre: 320 pixels at 96 per inch are 320 *
  // 2540 / 96 = 8466 after integer division.
  EXPECT_EQ(mp->xExt, kW * 2540 / 96);
  // Played back at the window's size, the picture is the chart on the screen.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(kW, kH, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExt(dc, kW, kH);
  EXPECT_TRUE(PlayMetaFile(dc, mp->hMF));
  // The handle belongs to the clipboard, so it is unlocked but not freed, and the metafile is
  // played before the clipboard closes.
  GlobalUnlock(h);
  CloseClipboard();
  SelectObject(dc, old);
  std::vector<uint32_t> played = BitmapPixels(dc, bm, kW, kH);
  DeleteDC(dc);
  DeleteObject(bm);
  // Allows fewer than 768 of the 76800 pixels to differ.
  EXPECT_LT(Difference(shown, played), 0.01);
}

TEST_F(ChartOutput, PicturesAreReadByOtherPrograms) {
  ASSERT_EQ(Draw(Sales()), 0);
  std::string dir = Tmp();
  std::string bmp = dir + "/chart.bmp", png = dir + "/chart.png", wmf = dir + "/chart.wmf", apm = dir + "/chart_placeable.wmf";
  ASSERT_EQ(ChartSaveToFile(0, 0, 0, 0, CHART_PICTURE_BMP, 0, bmp.c_str()), 0);
  ASSERT_EQ(ChartSaveToFile(0, 0, 0, 0, CHART_PICTURE_PNG, 0, png.c_str()), 0);
  ASSERT_EQ(ChartSaveToFile(0, 0, 0, 0, CHART_PICTURE_METAFILE, 0, wmf.c_str()), 0);
  ASSERT_EQ(ChartSaveToFile(0, 0, 0, 0, CHART_PICTURE_METAFILE, CHART_PICTURE_PLACEABLE, apm.c_str()), 0);
  std::vector<uint32_t> shown = WindowPixels();
  char probe[64];
  // Formats the window's centre pixel as rrggbb, the same form the Python command prints, so the
  // two can be compared as text.
  std::snprintf(probe, sizeof probe, "%06x", shown[static_cast<size_t>(kH / 2) * kW + kW / 2]);
  for (const std::string& file : {bmp, png}) {
    std::string out = Shell("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + file +
                            "').convert('RGB'); print(im.format if False else '', im.size, '%02x%02x%02x' % im.getpixel((" +
                            std::to_string(kW / 2) + "," + std::to_string(kH / 2) + ")))\" 2>&1");
    EXPECT_NE(out.find("(320, 240)"), std::string::npos) << file << ": " << out;
    EXPECT_NE(out.find(probe), std::string::npos) << file << ": " << out;
  }
  // libwmf reads the placeable metafile, text and all.
  std::string svg = Shell("wmf2svg '" + apm + "' 2>&1");
  EXPECT_NE(svg.find("Umsatz"), std::string::npos) << svg.substr(0, 400);
  std::string bytes = ReadFile(apm);
  // 22 bytes is the placeable header. The assertion also guards the substr(22) below, which throws
  // on a shorter string.
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(std::memcmp(bytes.data(), "\xD7\xCD\xC6\x9A", 4), 0);
  // The plain metafile is the placeable one without its header.
  EXPECT_EQ(ReadFile(wmf), bytes.substr(22));
  HMETAFILE mf = GetMetaFile(wmf.c_str());
  EXPECT_NE(mf, nullptr);
  if (mf) DeleteMetaFile(mf);
}

TEST_F(ChartOutput, AFailedSaveLeavesTheOldFile) {
  ASSERT_EQ(Draw(Sales()), 0);
  std::string file = Tmp() + "/kept.png";
  {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the save is tried.
    std::ofstream(file) << "old";
  }
  // The unknown format 99 must be refused before the file is opened for writing, or "old" would be
  // lost.
  EXPECT_EQ(ChartSaveToFile(0, 0, 0, 0, 99, 0, file.c_str()), CHART_ERR_ARGUMENT);
  EXPECT_EQ(ChartSaveToFile(0, 0, 0, 0, CHART_PICTURE_PNG, 0, (Tmp() + "/no/such/folder/x.png").c_str()),
            CHART_ERR_OUTPUT);
  EXPECT_EQ(ReadFile(file), "old");
}

TEST_F(ChartOutput, APartOfThePortIsACropOfTheChart) {
  ASSERT_EQ(Draw(Sales()), 0);
  std::vector<uint32_t> shown = WindowPixels();
  double top = 0;
  ChartSelectPort(port_, 0);
  ChartGetPortExtent(&top);
  // The left half of the port, saved, is the left half of the window.
  std::string png = Tmp() + "/half.png";
  // The corners are left, top, right, bottom with y upwards. 500 of 1000 units is 160 of 320
  // pixels, and the full height stays 240.
  ASSERT_EQ(ChartSaveToFile(0.0, top, 500.0, 0.0, CHART_PICTURE_PNG, 0, png.c_str()), 0);
  std::string out = Shell("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + png +
                          "').convert('RGB'); print(im.size)\"");
  EXPECT_NE(out.find("(160, 240)"), std::string::npos) << out;
}

}  // namespace
