// Form coordinates: pixels and units at several scales, and their text form.
#include <gtest/gtest.h>

#include <string>

#include "platform/appkrn/appkrn_formed.h"

namespace {

// Checks the conversions between form units and pixels, and between units and decimal text,
// against worked tables and by sweeping ranges there and back. At the reference scale 1000 units
// make 96 pixels, and a scale's character box stretches that separately on each axis. The boxes
// below are read by the scale tests; the text tests need no scale.
const JFEDCHARBOX kReference{JFED_REFCHARCX, JFED_REFCHARCY};
const JFEDCHARBOX kDouble{2 * JFED_REFCHARCX, 2 * JFED_REFCHARCY};
const JFEDCHARBOX kLarge{8, 20};   // a larger screen font
const JFEDCHARBOX kSmall{6, 13};   // a smaller one
const JFEDCHARBOX kEmpty{0, 0};    // taken as the reference

// Results round to the nearest pixel, alike on both sides of zero: at the reference 5 units are
// 0.48 pixel and give 0, 6 are 0.576 and give 1, -6 gives -1.
TEST(FormCoordinates, PixelsOfUnitsAtEachScale) {
  struct Case {
    const JFEDCHARBOX* scale;
    int coord;
    int x, y;
  } cases[] = {
      {&kReference, 1000, 96, 96},   {nullptr, 1000, 96, 96},      {&kEmpty, 1000, 96, 96},
      {&kDouble, 1000, 192, 192},    {&kLarge, 1000, 110, 120},    {&kSmall, 1000, 82, 78},
      {&kReference, -1000, -96, -96}, {&kReference, 5, 0, 0},      {&kReference, 6, 1, 1},
      {&kReference, -6, -1, -1},     {&kDouble, 32767, 6291, 6291}, {&kReference, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coord);
    EXPECT_EQ(JFEDPIXELOFCOORD(c.coord, JFED_AXIS_X, c.scale), c.x);
    EXPECT_EQ(JFEDPIXELOFCOORD(c.coord, JFED_AXIS_Y, c.scale), c.y);
  }
}

// The trip is exact because a pixel spans several units even at kDouble, about 5.2, so rounding to
// a whole unit shifts the position by far less than half a pixel. At kSmall's 78 pixels per 1000
// units, pixel 2500 is about 32051 units, still under 32767.
TEST(FormCoordinates, PixelsComeBackUnchangedAtEveryScale) {
  for (const JFEDCHARBOX* scale : {&kReference, &kDouble, &kLarge, &kSmall}) {
    for (WORD axis : {JFED_AXIS_X, JFED_AXIS_Y}) {
      for (int p = -1500; p <= 2500; ++p) {  // within a word of units at every scale here
        int units = JFEDCOORDOFPIXEL(p, axis, scale);
        ASSERT_EQ(JFEDPIXELOFCOORD(units, axis, scale), p) << "pixel " << p << " axis " << axis;
      }
    }
  }
  EXPECT_EQ(JFEDCOORDOFPIXEL(96, JFED_AXIS_X, &kReference), 1000);
  EXPECT_EQ(JFEDCOORDOFPIXEL(-96, JFED_AXIS_Y, nullptr), -1000);
  EXPECT_EQ(JFEDCOORDOFPIXEL(192, JFED_AXIS_X, &kDouble), 1000);
}

TEST(FormCoordinates, PixelsBeyondAWordAreHeldAtItsLimits) {
  // At 96 pixels per 1000 units this would be about 1041667 units; the result is clamped, not
  // wrapped.
  EXPECT_EQ(JFEDCOORDOFPIXEL(100000, JFED_AXIS_X, &kReference), 32767);
  EXPECT_EQ(JFEDCOORDOFPIXEL(-100000, JFED_AXIS_Y, &kReference), -32768);
}

TEST(FormCoordinates, EveryCoordinateSurvivesItsText) {
  char text[16];
  for (int c = -32768; c <= 32767; ++c) {
    ASSERT_GT(JFEDSTROFCOORD(c, text, sizeof text), 0) << c;
    int back = 12345;
    ASSERT_TRUE(JFEDCOORDOFSTR(text, &back)) << text;
    ASSERT_EQ(back, c) << text;
  }
}

TEST(FormCoordinates, TextForms) {
  struct Written {
    int coord;
    const char* text;
  } written[] = {{0, "0"}, {1250, "1.25"}, {-5, "-0.005"}, {2000, "2"},
                 {32767, "32.767"}, {-32768, "-32.768"}, {10, "0.01"}, {1001, "1.001"}};
  for (const Written& w : written) {
    char text[16];
    EXPECT_EQ(JFEDSTROFCOORD(w.coord, text, sizeof text), static_cast<int>(strlen(w.text)));
    EXPECT_STREQ(text, w.text);
  }

  // Reading takes a comma for the point and rounds a fourth decimal, so 1.2345 gives 1235. Unlike
  // pixels, a value out of range is refused, not clamped: 33 would be 33000 units.
  struct Read {
    const char* text;
    bool ok;
    int coord;
  } read[] = {
      {"1,5", true, 1500},   {" 2 ", true, 2000},  {"1.2345", true, 1235}, {"1.2344", true, 1234},
      {".5", true, 500},     {"+3", true, 3000},   {"-0.0004", true, 0},   {"7.", true, 7000},
      {"32.767", true, 32767}, {"-32.768", true, -32768},
      {"", false, 0},        {"abc", false, 0},    {"1.2.3", false, 0},    {"33", false, 0},
      {"32.768", false, 0},  {"1e3", false, 0},    {"-", false, 0},        {".", false, 0},
      {"1 2", false, 0},     {"99999999999999", false, 0},
  };
  for (const Read& r : read) {
    SCOPED_TRACE(r.text);
    int coord = -7;
    EXPECT_EQ(JFEDCOORDOFSTR(r.text, &coord) != 0, r.ok);
    EXPECT_EQ(coord, r.ok ? r.coord : -7);  // a refused text leaves the value alone
  }
  EXPECT_FALSE(JFEDCOORDOFSTR(nullptr, nullptr));
}

TEST(FormCoordinates, ShortBufferGetsNothing) {
  char text[8];
  // "-32.768" has 7 characters, so with its terminator it just fits in 8 bytes; one byte less
  // gives 0 and an empty string, not a cut number.
  EXPECT_EQ(JFEDSTROFCOORD(-32768, text, 8), 7);
  EXPECT_EQ(JFEDSTROFCOORD(-32768, text, 7), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(JFEDSTROFCOORD(1, nullptr, 8), 0);
}

TEST(FormCoordinates, ScreenGivesTheReferenceBoxAndOnePixelPerBitmapPixel) {
  JFEDCHARBOX box{};
  JFEDGETCHARBOXOFSCREENFONT(nullptr, &box);
  EXPECT_EQ(box.cx, JFED_REFCHARCX);
  EXPECT_EQ(box.cy, JFED_REFCHARCY);
  EXPECT_EQ(JFEDGETBITMAPMULTIPLIER(nullptr), 1);
}

}  // namespace
