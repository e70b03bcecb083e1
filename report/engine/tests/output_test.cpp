// Output devices, fonts and object caches: measuring entries checked against the
// window layer's own metrics, so that the numbers pagination relies on are fixed;
// realised output fonts at zooms; reference counts of fonts, pens and brushes.
#include <cstring>
#include <string>
#include <vector>

#include "report/engine/devices/rpx_devices.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Starts from a zeroed record, and the engine's font table depends on that: it compares whole
// records, so stray bytes after the name would make a different font. Height goes in as hundredths
// of a point and width as whole points, the units MeasureDirectly converts from.
LOGFONT Font(const char* face, SHORT hundredthsOfPoint, SHORT weight = 400, BYTE italic = 0, SHORT widthPoints = 0) {
  LOGFONT lf{};
  lf.lfHeight = hundredthsOfPoint;
  lf.lfWidth = widthPoints;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  // Copies at most one byte less than the field holds, so the zero from the initialiser ends even
  // a name that is too long.
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

class OutputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    display_ = RpxAcquireDevice("", "DISPLAY", "");
    ASSERT_NE(display_, 0);
  }
  void TearDown() override {
    RpxReleaseDevice(display_);
    EngineTest::TearDown();
  }
  WORD display_ = 0;
};

// What the window layer itself answers for a font realised as the engine
// realises its measuring fonts.
struct Expected {
  WORD lineHeight;
  LONG width;
};
// Gets line height and text width with plain GDI calls, which gives CheckMeasuring a second answer
// that does not pass through the engine's measuring entries.
Expected MeasureDirectly(HDC dc, const LOGFONT& registered, const std::string& text) {
  LOGFONT lf = registered;
  // Turns hundredths of a point into thousandths of an inch, rounded to the nearest: 1000 gives
  // (10000 + 36) / 72 = 139. The minus sign asks the font mapper for character height rather than
  // cell height.
  lf.lfHeight = static_cast<SHORT>(-((lf.lfHeight * 10 + 36) / 72));
  // Whole points become thousandths of an inch, so 5 gives 5036 / 72 = 69. A width of 0 is left
  // alone and lets the mapper take the face's natural width.
  if (lf.lfWidth) lf.lfWidth = static_cast<SHORT>((lf.lfWidth * 1000 + 36) / 72);
  lf.lfWidth = static_cast<SHORT>(-lf.lfWidth);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  HFONT f = CreateFontIndirect(&lf);
  // In this mode a logical unit is 0.001 inch, so the metrics and character widths read below come
  // in the unit of the expected numbers.
  int oldMode = SetMapMode(dc, MM_HIENGLISH);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  LONG width = 0;
  // The characters are read as unsigned, since codes above 127 would otherwise reach GetCharWidth
  // as negative numbers.
  for (unsigned char c : text) {
    int w = 0;
    GetCharWidth(dc, c, c, &w);
    // Overhang is extra width that GDI can add for synthesised bold or italic. It is taken off per
    // character so that it does not pile up over the text.
    width += w - tm.tmOverhang;
  }
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  SetMapMode(dc, oldMode);
  DeleteObject(f);
  return {static_cast<WORD>(tm.tmAscent + tm.tmDescent + tm.tmExternalLeading), width};
}

struct MeasureCase {
  LOGFONT lf;
  WORD lineHeight;  // thousandths of an inch
  LONG width;       // of kMeasuredText
};
const std::string kMeasuredText = "Umsatz 1996: 12.345,67 DM";

// Checks measuring entries of a device against the device's own metrics and
// against the numbers fixed here.
void CheckMeasuring(WORD device, const std::vector<MeasureCase>& cases) {
  const std::string& text = kMeasuredText;
  for (const MeasureCase& c : cases) {
    WORD font = RpxAddFont(&c.lf);
    // A failed ASSERT here leaves this helper and drops the remaining rows, but the calling test
    // goes on.
    ASSERT_NE(font, 0);
    WORD m = RpxGetMeasureFont(device, font);
    ASSERT_NE(m, 0) << c.lf.lfFaceName;
    Expected e = MeasureDirectly(RpxGetDeviceDC(device), c.lf, text);
    WORD height = 0;
    LONG width = RpxMeasureText(m, text.data(), static_cast<int>(text.size()), &height);
    EXPECT_EQ(height, e.lineHeight) << c.lf.lfFaceName << " " << c.lf.lfHeight;
    EXPECT_EQ(RpxGetMeasureFontHeight(m), e.lineHeight);
    EXPECT_EQ(width, e.width) << c.lf.lfFaceName << " " << c.lf.lfHeight;
    // The numbers later pagination relies on.
    EXPECT_EQ(height, c.lineHeight) << c.lf.lfFaceName << " " << c.lf.lfHeight;
    EXPECT_EQ(width, c.width) << c.lf.lfFaceName << " " << c.lf.lfHeight;
    DWORD extent = RpxMeasureTextExtent(m, text.data(), static_cast<int>(text.size()));
    // The extent packs the width into the low word and the line height into the high word. The
    // widths in the tables stay far below 65536, so the cast loses nothing.
    EXPECT_EQ(LOWORD(extent), static_cast<WORD>(width));
    EXPECT_EQ(HIWORD(extent), e.lineHeight);
    EXPECT_EQ(LOWORD(RpxMeasureTextExtent(m, text.data(), 0)), 0);
    // Fitting stops before the character that passes the limit.
    int fit = RpxFitChars(m, text.c_str(), width / 2);
    // For 10 point Arial on the display the limit is 1734 / 2 = 867: the fitted part may reach
    // 867, and one character more must pass it.
    EXPECT_LE(RpxMeasureText(m, text.data(), fit, nullptr), width / 2);
    // Reading one character further stays inside the text, because a limit of half the full width
    // leaves characters over.
    EXPECT_GT(RpxMeasureText(m, text.data(), fit + 1, nullptr), width / 2);
    TEXTMETRIC tm{};
    ASSERT_TRUE(RpxGetMeasureTextMetrics(m, &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent + tm.tmExternalLeading, height);
    RpxReleaseMeasureFont(m);
    RpxReleaseFont(font);
  }
}

TEST_F(OutputTest, MeasuringOnTheDisplay) {
  // A row gives the font, its line height and the width of kMeasuredText. Courier New can be
  // checked by hand: 25 characters of 83 make 2075. The last row asks for a width of 5 points,
  // which moves the text width from 1734 to 2088 and leaves the line height at 156.
  CheckMeasuring(display_, {
                               {Font("Arial", 1000), 156, 1734},
                               {Font("Arial", 800), 125, 1453},
                               {Font("Arial", 1200, 700), 187, 2150},
                               {Font("Times New Roman", 1000), 166, 1637},
                               {Font("Times New Roman", 1400, 400, 1), 229, 2374},
                               {Font("Courier New", 1000), 157, 2075},
                               {Font("MS Sans Serif", 1000), 156, 1734},  // the same face as Arial
                               {Font("Arial", 1000, 400, 0, 5), 156, 2088},
                           });
}

TEST_F(OutputTest, MeasuringOnThePdfPrinter) {
  WORD pdf = RpxAcquireDevice("Orvek PDF", "PDF", "FILE:");
  ASSERT_NE(pdf, 0);
  // The same fonts as on the display but with numbers of their own: 10 point Arial has a line
  // height of 160 here and 156 there. Results of one device therefore cannot stand in for the
  // other's.
  CheckMeasuring(pdf, {
                          {Font("Arial", 1000), 160, 1760},
                          {Font("Arial", 800), 128, 1428},
                          {Font("Arial", 1200, 700), 192, 2163},
                          {Font("Times New Roman", 1000), 160, 1629},
                          {Font("Times New Roman", 1400, 400, 1), 222, 2254},
                          {Font("Courier New", 1000), 157, 2075},
                          {Font("MS Sans Serif", 1000), 160, 1760},
                          {Font("Arial", 1000, 400, 0, 5), 160, 1979},
                      });
  RpxReleaseDevice(pdf);
}

TEST_F(OutputTest, EqualFontsShareOneEntryAndAnyByteMakesADifferentFont) {
  LOGFONT a = Font("Arial", 1000);
  WORD id = RpxAddFont(&a);
  // Adding an equal record returns the same id and counts one more use, which the releases at the
  // end of this test must match.
  EXPECT_EQ(RpxAddFont(&a), id);
  EXPECT_EQ(RpxFindFont(&a), id);
  LOGFONT b = a;
  b.lfFaceName[20] = 'x';  // past the name's end, still part of the record
  // Looking a font up creates nothing: the changed record has no entry, so the answer is 0.
  EXPECT_EQ(RpxFindFont(&b), 0);
  LOGFONT back{};
  ASSERT_TRUE(RpxGetFontRecord(id, &back));
  EXPECT_EQ(std::memcmp(&back, &a, sizeof a), 0);
  // A measuring entry is shared by device and font, and freed at its last release.
  WORD m1 = RpxGetMeasureFont(display_, id);
  WORD m2 = RpxGetMeasureFont(display_, id);
  EXPECT_EQ(m1, m2);
  HFONT handle = RpxGetMeasureFontHandle(m1);
  EXPECT_EQ(RpxFindMeasureFont(handle), m1);
  RpxReleaseMeasureFont(m1);
  // Two requests were counted, so the first release leaves the handle alive and the second one
  // ends it.
  EXPECT_EQ(RpxGetMeasureFontHandle(m1), handle);
  RpxReleaseMeasureFont(m1);
  EXPECT_EQ(RpxGetMeasureFontHandle(m1), nullptr);
  EXPECT_EQ(RpxGetMeasureFont(display_, 0), 0);
  EXPECT_EQ(RpxGetMeasureFont(0, id), 0);
  // The two RpxAddFont calls allow two releases. RpxFindFont took no count, so a third release is
  // refused and the record can no longer be found.
  EXPECT_TRUE(RpxReleaseFont(id));
  EXPECT_TRUE(RpxReleaseFont(id));
  EXPECT_FALSE(RpxReleaseFont(id));
  EXPECT_EQ(RpxFindFont(&a), 0);
}

TEST_F(OutputTest, OutputFontsReproduceTheDeviceHeightAtTheZoom) {
  LOGFONT a = Font("Times New Roman", 1200);
  WORD id = RpxAddFont(&a);
  WORD one = RpxGetOutputFont(display_, id, 1, 1);
  WORD same = RpxGetOutputFont(display_, id, 3, 3);  // n:n skips the scaling, but is its own key
  WORD twice = RpxGetOutputFont(display_, id, 2, 1);
  ASSERT_TRUE(one && same && twice);
  EXPECT_NE(one, twice);
  LOGFONT f1{}, f3{}, f2{};
  GetObject(RpxGetOutputFontHandle(one), sizeof f1, &f1);
  GetObject(RpxGetOutputFontHandle(same), sizeof f3, &f3);
  GetObject(RpxGetOutputFontHandle(twice), sizeof f2, &f2);
  // A negative height means character height, as in the measuring fonts.
  EXPECT_LT(f1.lfHeight, 0);
  EXPECT_EQ(f3.lfHeight, f1.lfHeight);
  // One unit of slack is allowed, since doubling a rounded height and rounding a doubled one can
  // differ by one.
  EXPECT_NEAR(f2.lfHeight, 2 * f1.lfHeight, 1);
  SHORT widths[256];
  ASSERT_TRUE(RpxGetOutputFontWidths(one, widths));
  EXPECT_GT(widths['W'], widths['i']);
  EXPECT_EQ(RpxFindOutputFont(RpxGetOutputFontHandle(twice)), twice);
  // Asking again with the same device, font and zoom returns the existing entry and counts it a
  // second time, which is why two releases succeed below and the third fails.
  EXPECT_EQ(RpxGetOutputFont(display_, id, 1, 1), one);
  EXPECT_TRUE(RpxReleaseOutputFont(one));
  EXPECT_TRUE(RpxReleaseOutputFont(one));
  EXPECT_FALSE(RpxReleaseOutputFont(one));
  EXPECT_EQ(RpxGetOutputFontHandle(0), nullptr);
  // 999 is no registered font id, and the answer is 0 rather than a substitute font.
  EXPECT_EQ(RpxGetOutputFont(display_, 999, 1, 1), 0);
  RpxReleaseOutputFont(same);
  RpxReleaseOutputFont(twice);
  RpxReleaseFont(id);
}

TEST_F(OutputTest, EngineFontMessagesHandOutDisplayFontsOfRegisteredFonts) {
  NewReport(false);
  LOGFONT a = Font("Arial", 1000, 700);
  EXPECT_EQ(Send(RPXM_GETFONT, 0, &a), 0);  // not registered
  WORD id = RpxAddFont(&a);
  auto font = reinterpret_cast<HFONT>(Send(RPXM_GETFONT, 0, &a));
  ASSERT_NE(font, nullptr);
  // The second request gives the same handle and adds a count, so two of the releases below answer
  // 1 and the third answers 0.
  EXPECT_EQ(Send(RPXM_GETFONT, 0, &a), reinterpret_cast<LRESULT>(font));
  EXPECT_EQ(Send(RPXM_RELEASEFONT, reinterpret_cast<WPARAM>(font)), 1);
  EXPECT_EQ(Send(RPXM_RELEASEFONT, reinterpret_cast<WPARAM>(font)), 1);
  EXPECT_EQ(Send(RPXM_RELEASEFONT, reinterpret_cast<WPARAM>(font)), 0);
  // A handle value that was not handed out is refused with 0.
  EXPECT_EQ(Send(RPXM_RELEASEFONT, 0x4321), 0);
  RpxReleaseFont(id);
}

TEST_F(OutputTest, DevicesAreNeverSharedAndFacesAreLookedUp) {
  WORD a = RpxAcquireDevice("", "DISPLAY", "");
  WORD b = RpxAcquireDevice("", "DISPLAY", "");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(RpxGetDeviceDC(a), RpxGetDeviceDC(b));
  // Recognisable start values, so that a lookup that writes nothing can be told from one that
  // writes zeros.
  BYTE pitch = 0x55, charSet = 0x66;
  // An unknown face still counts as success and leaves both outputs alone. Failure is reported for
  // an invalid device, as the call with device 0 shows.
  EXPECT_TRUE(RpxLookupDeviceFace(a, "No Such Face", &pitch, &charSet));
  EXPECT_EQ(pitch, 0x55);  // untouched
  EXPECT_EQ(charSet, 0x66);
  EXPECT_FALSE(RpxLookupDeviceFace(0, "Arial", &pitch, &charSet));
  // A face of the device's list completes the font.
  ASSERT_TRUE(RpxLookupDeviceFace(a, "Arial", &pitch, &charSet));
  // The upper four bits hold the font family and the lower ones the pitch, so the mask leaves just
  // the family.
  EXPECT_EQ(pitch & 0xF0, FF_SWISS);
  EXPECT_EQ(charSet, ANSI_CHARSET);
  RpxReleaseDevice(a);
  EXPECT_EQ(RpxGetDeviceDC(a), nullptr);
  EXPECT_FALSE(RpxReleaseDevice(a));
  // The freed entry is taken again before the table grows.
  WORD c = RpxAcquireDevice("", "DISPLAY", "");
  // Ids are reused: the number in `a` now names a new device. An id kept after its release can
  // therefore reach someone else's device.
  EXPECT_EQ(c, a);
  RpxReleaseDevice(b);
  RpxReleaseDevice(c);
}

TEST_F(OutputTest, PensAndBrushesAreCountedPerColour) {
  // Later counts are compared with this start value, so objects already in the cache do not
  // disturb the test.
  int before = RpxCachedObjectCount();
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_EQ(RpxGetBrush(0x00FFFFFF), white);
  EXPECT_EQ(RpxGetBrush(0x80000000), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(RpxGetBrush(0), GetStockObject(BLACK_BRUSH));
  // White, black and the null brush come from the stock objects and take no room in the cache.
  EXPECT_EQ(RpxCachedObjectCount(), before);
  HBRUSH red = RpxGetBrush(RGB(255, 0, 0));
  EXPECT_EQ(RpxGetBrush(RGB(255, 0, 0)), red);
  EXPECT_EQ(RpxFindBrush(RGB(255, 0, 0)), red);
  EXPECT_EQ(RpxFindBrush(RGB(1, 2, 3)), white);  // not cached: white, nothing made
  EXPECT_EQ(Send(RPXM_GETCACHEDBRUSH, 0, static_cast<LPARAM>(RGB(255, 0, 0))), reinterpret_cast<LRESULT>(red));
  // Red was requested twice; neither RpxFindBrush nor the message added a count, so the second
  // release removes it.
  RpxReleaseBrush(RGB(255, 0, 0));
  EXPECT_EQ(RpxFindBrush(RGB(255, 0, 0)), red);
  RpxReleaseBrush(RGB(255, 0, 0));
  EXPECT_EQ(RpxFindBrush(RGB(255, 0, 0)), white);
  EXPECT_EQ(RpxCachedObjectCount(), before);

  HPEN black = RpxGetPen(0);
  // A pen that is not cached is answered with black, where brushes fall back to white.
  EXPECT_EQ(RpxFindPen(RGB(9, 9, 9)), black);
  HPEN blue = RpxGetPen(RGB(0, 0, 255));
  HPEN thick = RpxGetThickPen(RGB(0, 0, 255));
  // Thin and thick pens of one colour are separate entries, each with its own release call.
  EXPECT_NE(blue, thick);
  LOGPEN lp{};
  GetObject(thick, sizeof lp, &lp);
  // With a border unit of 10 the thick pen is 10 / 2 = 5 units wide.
  EXPECT_EQ(lp.lopnWidth.x, RpxBorderUnit() / 2);
  EXPECT_EQ(RpxBorderUnit(), 10);  // the display is 96 pixels per inch
  RpxReleasePen(RGB(0, 0, 255));
  RpxReleaseThickPen(RGB(0, 0, 255));
  EXPECT_EQ(RpxCachedObjectCount(), before);
}

TEST_F(OutputTest, AFullBrushCacheAnswersWhite) {
  int before = RpxCachedObjectCount();
  // Fills the cache to its 512 entries. The colours start at 1 because 0 is answered by the black
  // stock brush and would take no entry.
  for (int i = 1; i <= 512 - before; ++i) ASSERT_NE(RpxGetBrush(static_cast<COLORREF>(i)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(RpxGetBrush(0x123456), GetStockObject(WHITE_BRUSH));  // the 513th colour
  // The refused colour got no entry, so there is nothing to release.
  EXPECT_FALSE(RpxReleaseBrush(0x123456));
  for (int i = 1; i <= 512 - before; ++i) RpxReleaseBrush(static_cast<COLORREF>(i));
  EXPECT_EQ(RpxCachedObjectCount(), before);
}

TEST_F(OutputTest, SelectionIntoTrackedContextsRemembersTheFirstObject) {
  NewReport(false);
  ReportInstance* inst = RpxInstanceOf(engine_);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ original = GetCurrentObject(dc, OBJ_BRUSH);
  HGDIOBJ black = GetStockObject(BLACK_BRUSH), gray = GetStockObject(GRAY_BRUSH);
  EXPECT_EQ(RpxSelectObject(inst, dc, black), original);
  EXPECT_EQ(RpxSelectObject(inst, dc, black), black);  // already current: no call
  EXPECT_EQ(RpxSelectObject(inst, dc, gray), black);
  EXPECT_EQ(inst->trackedDC[0], dc);
  // The saved object stays the one found at the first selection although two others followed, so
  // the context can be put back as it was.
  EXPECT_EQ(inst->trackedSaved[0], original);
  EXPECT_EQ(inst->trackedCurrent[0], gray);
  // The original brush is selected again before the context is deleted, so that no other object is
  // still in it.
  SelectObject(dc, original);
  DeleteDC(dc);
}

}  // namespace
