// GDI objects: stock objects, SelectObject's previous object, DeleteObject's
// rules, GetObject records, regions and the clip calls.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_gdi.h"

namespace {

// Checks how long GDI objects live and what the calls on them return, then works the internal
// region class directly. Objects are made, selected into memory DCs, seen to resist DeleteObject
// while a DC or one of its saved states refers to them, and deleted once released. Region checks
// look at the returned kind and at single points as well as the bounding box, because different
// shapes can share one box. Each test makes its own DCs and objects, so none relies on another
// having run.
TEST(GdiObjects, SelectReturnsPreviousAndSelectedObjectsSurviveDelete) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen));  // still selected: kept
  LOGPEN lp{};
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnColor, RGB(255, 0, 0));
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);  // gone now

  // A saved state keeps its objects alive too.
  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(dc, br);
  SaveDC(dc);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(br));
  RestoreDC(dc, -1);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), br);
  // Deleting the DC releases its selections, so the brush can go without another being selected
  // first.
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(br));

  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // ignored
  // A null buffer asks for the record's size; a nonzero answer shows the stock brush outlived the
  // delete.
  EXPECT_NE(GetObject(GetStockObject(BLACK_BRUSH), 0, nullptr), 0);
}

TEST(GdiObjects, GetObjectRecordsAndStockSet) {
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                NULL_PEN, OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                DEFAULT_PALETTE, SYSTEM_FIXED_FONT})
    EXPECT_NE(GetStockObject(i), nullptr) << i;
  // Index 9 is a gap in the stock object numbering.
  EXPECT_EQ(GetStockObject(9), nullptr);

  LOGBRUSH lb{};
  EXPECT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), 8);
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
  HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 255));
  GetObject(hatch, sizeof lb, &lb);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, HS_FDIAGONAL);
  DeleteObject(hatch);

  // Zeroed first, because the comparison below covers all 50 bytes, those after the face name's
  // terminator included.
  LOGFONT lf{};
  lf.lfHeight = -139;
  lf.lfWidth = -42;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = CreateFontIndirect(&lf);
  LOGFONT back{};
  // Five 16-bit numbers, eight single bytes and a 32-byte face name: 10 + 8 + 32 = 50.
  EXPECT_EQ(GetObject(f, sizeof back, &back), 50);
  EXPECT_EQ(std::memcmp(&lf, &back, 50), 0);
  DeleteObject(f);

  HBITMAP bm = CreateBitmap(17, 5, 1, 1, nullptr);
  BITMAP b{};
  GetObject(bm, sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 17);
  EXPECT_EQ(b.bmBitsPixel, 1);
  // 17 one-bit pixels need 3 bytes, rounded up to 4.
  EXPECT_EQ(b.bmWidthBytes, 4);  // rows padded to a WORD
  DeleteObject(bm);
}

TEST(GdiObjects, BitmapSelectionRules) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(a, 4, 4);  // a holds a 1x1 mono bitmap
  BITMAP info{};
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HGDIOBJ first = SelectObject(a, bm);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(SelectObject(b, bm), nullptr);  // one DC at a time
  EXPECT_FALSE(DeleteObject(bm));
  SelectObject(a, first);
  EXPECT_TRUE(DeleteObject(bm));

  // RestoreDC brings back the bitmap selected at SaveDC.
  HBITMAP one = CreateBitmap(2, 2, 1, 24, nullptr), two = CreateBitmap(3, 3, 1, 24, nullptr);
  HGDIOBJ original = SelectObject(a, one);
  SaveDC(a);
  SelectObject(a, two);
  EXPECT_FALSE(DeleteObject(one));  // the saved state holds it
  RestoreDC(a, -1);
  EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), one);
  // The restore took this bitmap out of the DC, so nothing holds it now.
  EXPECT_TRUE(DeleteObject(two));
  SelectObject(a, original);
  EXPECT_TRUE(DeleteObject(one));
  DeleteDC(a);
  DeleteDC(b);
}

TEST(GdiObjects, RegionCombinationsAndKinds) {
  // The two squares share (5, 5) to (10, 10). CombineRgn needs an existing destination, so d
  // starts out as an empty region.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, kind;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    // The kind tells apart what the box cannot: RGN_DIFF leaves an L shape whose box is still all
    // of a.
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    RECT r;
    GetRgnBox(d, &r);
    EXPECT_TRUE(EqualRect(&r, &c.box)) << c.mode;
  }
  // The shared square drops out, so (7, 7) is outside while both far corners stay in. (15, 15) is
  // outside because right and bottom edges are exclusive.
  CombineRgn(d, a, b, RGN_XOR);
  EXPECT_TRUE(PtInRegion(d, 2, 2));
  EXPECT_FALSE(PtInRegion(d, 7, 7));
  EXPECT_TRUE(PtInRegion(d, 12, 12));
  EXPECT_FALSE(PtInRegion(d, 15, 15));
  RECT probe{6, 6, 9, 9};
  // The probe lies in the hole but within the bounding box, so a test against the box alone would
  // give the wrong answer.
  EXPECT_FALSE(RectInRegion(d, &probe));
  EXPECT_EQ(OffsetRgn(d, 100, 0), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 102, 2));
  SetRectRgn(d, 0, 0, 0, 0);
  // The destination is also a source here, so its old contents must be read before the result
  // replaces them.
  EXPECT_EQ(CombineRgn(d, d, a, RGN_AND), NULLREGION);
  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  for (HRGN h : {a, b, d, e}) DeleteObject(h);
}

TEST(GdiObjects, ClipCallsNarrowWhatIsVisible) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(100, 100, 1, 24, nullptr);
  SelectObject(dc, bm);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(IntersectClipRect(dc, 10, 10, 50, 50), SIMPLEREGION);
  // The hole makes the region complex without changing its outer bounds, as the box check below
  // confirms.
  EXPECT_EQ(ExcludeClipRect(dc, 20, 20, 30, 30), COMPLEXREGION);
  EXPECT_TRUE(PtVisible(dc, 10, 10));
  EXPECT_FALSE(PtVisible(dc, 25, 25));
  EXPECT_FALSE(PtVisible(dc, 50, 50));
  RECT inside{21, 21, 29, 29};
  EXPECT_FALSE(RectVisible(dc, &inside));
  GetClipBox(dc, &box);
  RECT want{10, 10, 50, 50};
  EXPECT_TRUE(EqualRect(&box, &want));
  // Clip regions are in device units: a window origin does not move them.
  SetWindowOrg(dc, 10, 10);
  EXPECT_TRUE(PtVisible(dc, 20, 20));  // device (10, 10)
  // Logical (10, 10) is now device (0, 0), outside the clip that starts at 10.
  EXPECT_FALSE(PtVisible(dc, 10, 10));
  SetWindowOrg(dc, 0, 0);
  HRGN r = CreateRectRgn(0, 0, 5, 5);
  // Selecting a region returns its kind, not a previous handle, hence the cast. It replaces the
  // old clip, so (4, 4) becomes visible.
  EXPECT_EQ(static_cast<int>(reinterpret_cast<uintptr_t>(SelectObject(dc, r))), SIMPLEREGION);
  EXPECT_TRUE(PtVisible(dc, 4, 4));
  EXPECT_FALSE(PtVisible(dc, 10, 10));
  DeleteObject(r);  // the DC keeps its own copy
  EXPECT_TRUE(PtVisible(dc, 4, 4));
  // A null region removes the clip and leaves the whole bitmap, whose last pixel is (99, 99).
  SelectClipRgn(dc, nullptr);
  EXPECT_TRUE(PtVisible(dc, 99, 99));
  DeleteDC(dc);
  DeleteObject(bm);
}

// Regions assigned and set in place (a window DC's visible region, each paint): each
// step leaves exactly the region asked for, whatever the region held before, the box
// set again after a cut included.
TEST(GdiObjects, RegionsSetInPlaceHoldOnlyWhatWasSet) {
  namespace g = win::gdi;
  g::Region two(g::Box{0, 0, 10, 10});
  // The gap from x = 10 to 20 keeps the boxes from merging into one.
  two.Union(g::Region(g::Box{20, 0, 30, 10}));
  const g::Box box{1, 1, 4, 4};
  g::Region r(g::Box{0, 0, 5, 5});
  r = two;
  EXPECT_TRUE(r.Equals(two));
  EXPECT_EQ(r.Count(), 2);
  r.SetBox(box);
  EXPECT_TRUE(r.Equals(g::Region(box)));
  // The cut leaves {2, 1, 4, 4}, so setting the same box again must restore the column from x = 1
  // to 2.
  r.Subtract(g::Region(g::Box{1, 1, 2, 4}));
  r.SetBox(box);  // the same box as before the cut
  g::Box only{};
  EXPECT_TRUE(r.Single(&only));
  EXPECT_TRUE(r.Equals(g::Region(box)));
  // Left equals right, so the box has no area despite its height of 6.
  r.SetBox(g::Box{3, 3, 3, 9});
  EXPECT_TRUE(r.Empty());
  r = two;
  r.SetEmpty();
  EXPECT_TRUE(r.Empty());
  r = two;
  // Assignment to itself must not clear the boxes before copying them.
  r = r;
  EXPECT_TRUE(r.Equals(two));
}

}  // namespace
