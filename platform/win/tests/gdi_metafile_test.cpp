// Metafiles: the records' bytes, playback equal to drawing directly, playback at
// a moved window origin and inside the caller's clip, bits handed out and taken
// back, disk metafiles, damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"

namespace {

// Records GDI calls into metafiles and checks that playing them back gives the same pixels as
// making the calls directly. Draw functions that take just an HDC serve both sides: Record runs
// them on a metafile DC, and the tests run them on a white Canvas and compare through At. Word and
// Dword decode the record bytes. Metafile handles are released with DeleteMetaFile, except after
// GetMetaFileBits, which uses up the handle and leaves a global block to free or hand back.
struct Canvas {
  HDC dc;
  HBITMAP bm;
  int w, h;
  Canvas(int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    // An explicit 24-bit format lets colours read back exactly; a bitmap compatible with a new
    // memory DC would be monochrome.
    bm = CreateBitmap(w, h, 1, 24, nullptr);
    SelectObject(dc, bm);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
    DeleteDC(dc);
    DeleteObject(bm);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

// A preview-page-like drawing: a font, colours, spaced text, a box and a line.
void DrawScene(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  HFONT f = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, OUT_TT_PRECIS, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, f);
  SetTextColor(dc, RGB(0, 0, 160));
  int dx[5] = {12, 12, 12, 12, 12};
  RECT clip{0, 0, 70, 40};
  // Five advances of 12 from x = 10 end at 70, the right edge of the clip.
  ExtTextOut(dc, 10, 10, ETO_CLIPPED, &clip, "Total", 5, dx);
  HBRUSH br = CreateSolidBrush(RGB(200, 230, 200));
  RECT fill{5, 35, 60, 50};
  FillRect(dc, &fill, br);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 2, 2, 78, 58);
  MoveTo(dc, 2, 30);
  LineTo(dc, 78, 30);
  // The old objects go back in before the deletes, since DeleteObject refuses an object that is
  // still selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(br);
  DeleteObject(f);
}

// A null name keeps the metafile in memory. CloseMetaFile ends the DC, so there is no DeleteDC;
// the caller owns the returned handle.
HMETAFILE Record(void (*draw)(HDC)) {
  HDC mdc = CreateMetaFile(nullptr);
  draw(mdc);
  return CloseMetaFile(mdc);
}

TEST(GdiMetafile, PlaybackMatchesDirectDrawingAndFollowsTheWindowOrigin) {
  HMETAFILE mf = Record(DrawScene);
  ASSERT_NE(mf, nullptr);
  Canvas direct(90, 70), played(90, 70), moved(90, 70);
  DrawScene(direct.dc);
  ASSERT_TRUE(PlayMetaFile(played.dc, mf));
  // With the origin at (-5, -5), logical (0, 0) falls on device (5, 5). The shift survives
  // playback because DrawScene records no window origin of its own.
  SetWindowOrg(moved.dc, -5, -5);
  ASSERT_TRUE(PlayMetaFile(moved.dc, mf));
  SetWindowOrg(moved.dc, 0, 0);  // read pixels in device units
  int diffs = 0, shifted = 0;
  // 80 x 60 covers the whole box, which ends at (78, 58), and the shifted reads reach at most (84,
  // 64), inside the 90 x 70 canvas.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      diffs += direct.At(x, y) != played.At(x, y);
      shifted += played.At(x, y) != moved.At(x + 5, y + 5);
    }
  EXPECT_EQ(diffs, 0);
  EXPECT_EQ(shifted, 0);
  // The two counts would also be zero on blank canvases; this pixel shows that something was
  // drawn.
  EXPECT_EQ(moved.At(7, 7), RGB(160, 0, 0));  // the box's corner at (2, 2) + 5
  // The DC's own objects are back after playback.
  EXPECT_EQ(GetCurrentObject(played.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(played.dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  DeleteMetaFile(mf);
}

void ClipEscape(HDC dc) {
  HRGN all = CreateRectRgn(0, 0, 100, 100);
  // If playback let this recorded region replace the caller's clip, the fill below would blacken
  // the whole canvas.
  SelectClipRgn(dc, all);
  DeleteObject(all);
  PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
}

TEST(GdiMetafile, PlaybackStaysInsideTheCallersClip) {
  HMETAFILE mf = Record(ClipEscape);
  Canvas c(40, 40);
  IntersectClipRect(c.dc, 0, 0, 10, 10);
  PlayMetaFile(c.dc, mf);
  EXPECT_EQ(c.At(5, 5), 0u);
  // The clip is lifted before the next read, since GetPixel gives CLR_INVALID outside the clip
  // region.
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.At(20, 20), RGB(255, 255, 255));
  DeleteMetaFile(mf);
}

void TextOnly(HDC dc) {
  HFONT f = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, f);
  // Three different widths, so that a swapped or repeated entry shows up in the record's bytes.
  int dx[3] = {7, 8, 9};
  ExtTextOut(dc, 10, 20, 0, nullptr, "abc", 3, dx);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

WORD Word(const BYTE* p, size_t off) { return static_cast<WORD>(p[off] | (p[off + 1] << 8)); }
// The high word is widened to DWORD before the shift; as a promoted int it could run into the sign
// bit.
DWORD Dword(const BYTE* p, size_t off) { return Word(p, off) | (DWORD(Word(p, off + 2)) << 16); }

TEST(GdiMetafile, RecordsAreWindowsMetafileBytes) {
  HMETAFILE mf = Record(TextOnly);
  HGLOBAL bits = GetMetaFileBits(mf);
  ASSERT_NE(bits, nullptr);
  EXPECT_FALSE(DeleteMetaFile(mf));  // the handle went with the bits
  DWORD size = GlobalSize(bits);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(bits));
  // Header: type 1 (memory), 9 words, version 0x300, size in words, objects, largest record.
  EXPECT_EQ(Word(p, 0), 1);
  EXPECT_EQ(Word(p, 2), 9);
  EXPECT_EQ(Word(p, 4), 0x300);
  // The header counts words and GlobalSize counts bytes; the block may be rounded up, hence "at
  // least".
  EXPECT_GE(size, Dword(p, 6) * 2);
  EXPECT_EQ(Word(p, 10), 2);      // the font and the stock font selected back
  EXPECT_EQ(Dword(p, 12), 28u);  // CREATEFONTINDIRECT: 3 + 25 words
  EXPECT_EQ(Word(p, 16), 0);
  size_t pos = 18;
  std::vector<std::pair<DWORD, WORD>> got;
  // Each record starts with a 4-byte size in words and a 2-byte function, so six bytes must be
  // left to read. A size below 3 words cannot even cover that start, and zero would never advance.
  while (pos + 6 <= size) {
    DWORD rs = Dword(p, pos);
    WORD fn = Word(p, pos + 4);
    got.push_back({rs, fn});
    if (fn == 0 || rs < 3) break;
    pos += rs * 2;
  }
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], (std::pair<DWORD, WORD>{28, META_CREATEFONTINDIRECT}));
  EXPECT_EQ(got[1], (std::pair<DWORD, WORD>{4, META_SELECTOBJECT}));
  // ExtTextOut without a rectangle: y, x, count, options, 2 words of text, 3 widths.
  bool sawText = false;
  // Offsets are rebuilt from the sizes: the first record is at byte 18, the second at 18 + 28 * 2
  // = 74.
  for (size_t i = 0, off = 18; i < got.size(); off += got[i].first * 2, ++i)
    if (got[i].second == META_EXTTEXTOUT) {
      sawText = true;
      EXPECT_EQ(got[i].first, 3u + 4 + 2 + 3);
      EXPECT_EQ(static_cast<SHORT>(Word(p, off + 6)), 20);
      EXPECT_EQ(static_cast<SHORT>(Word(p, off + 8)), 10);
      EXPECT_EQ(Word(p, off + 10), 3);
      EXPECT_EQ(std::memcmp(p + off + 14, "abc", 3), 0);
      // The text takes bytes 14 to 17, "abc" and one byte of padding, so the widths sit at 18, 20
      // and 22.
      EXPECT_EQ(Word(p, off + 18), 7);
      EXPECT_EQ(Word(p, off + 22), 9);
    }
  EXPECT_TRUE(sawText);
  EXPECT_EQ(got.back(), (std::pair<DWORD, WORD>{3, 0}));
  GlobalUnlock(bits);

  // The bits come back as a metafile that plays like the original.
  HMETAFILE again = SetMetaFileBits(bits);
  ASSERT_NE(again, nullptr);
  Canvas a(60, 40), b(60, 40);
  PlayMetaFile(a.dc, again);
  TextOnly(b.dc);
  int diffs = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) diffs += a.At(x, y) != b.At(x, y);
  EXPECT_EQ(diffs, 0);
  // After a successful SetMetaFileBits the block belongs to the metafile, so bits is not freed
  // separately.
  DeleteMetaFile(again);
}

TEST(GdiMetafile, DiskMetafilesAndDamagedInput) {
  std::string dir = std::getenv("ORVEK_TEST_TMP") ? std::getenv("ORVEK_TEST_TMP") : "/tmp";
  std::string cmd = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string path = dir + "/scene.wmf";
  HDC mdc = CreateMetaFile(path.c_str());
  DrawScene(mdc);
  HMETAFILE disk = CloseMetaFile(mdc);
  ASSERT_NE(disk, nullptr);
  HMETAFILE read = GetMetaFile(path.c_str());
  ASSERT_NE(read, nullptr);
  HMETAFILE copy = CopyMetaFile(read, nullptr);
  HGLOBAL bits = GetMetaFileBits(copy);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(bits));
  EXPECT_EQ(Word(p, 0), 1);  // a memory copy
  GlobalUnlock(bits);
  // GetMetaFileBits used up copy, so freeing the block is its whole cleanup.
  GlobalFree(bits);

  // Damaged: a truncated file, a block whose record runs past its end.
  FILE* f = std::fopen((dir + "/bad.wmf").c_str(), "wb");
  // Ten bytes stop short of the 18-byte header, while the size field claims 65535 words.
  std::fwrite("\x01\x00\x09\x00\x00\x03\xFF\xFF\x00\x00", 1, 10, f);
  std::fclose(f);
  EXPECT_EQ(GetMetaFile((dir + "/bad.wmf").c_str()), nullptr);
  EXPECT_EQ(GetMetaFile((dir + "/missing.wmf").c_str()), nullptr);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 24);
  BYTE* q = static_cast<BYTE*>(GlobalLock(g));
  // The header's 12 words match the 24 bytes, but the record at byte 18 claims 50 words.
  const BYTE hdr[24] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0x1E, 0};
  std::memcpy(q, hdr, 24);
  GlobalUnlock(g);
  EXPECT_EQ(SetMetaFileBits(g), nullptr);
  // A refused block stays with the caller.
  GlobalFree(g);
  DeleteMetaFile(disk);
  DeleteMetaFile(read);
}

TEST(GdiMetafile, MeasuringOnAMetafileDcUsesItsSelectedFont) {
  HDC mdc = CreateMetaFile(nullptr);
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT big = CreateFont(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(mdc, big);
  EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
  SelectObject(ic, big);
  EXPECT_EQ(GetTextExtent(mdc, "Wide", 4), GetTextExtent(ic, "Wide", 4));
  EXPECT_FALSE(DeleteObject(big));  // selected: kept, and no DELETEOBJECT is recorded
  EXPECT_EQ(SelectObject(mdc, old), big);
  // One remaining selection would be enough for the delete below to be refused.
  SelectObject(ic, old);
  EXPECT_TRUE(DeleteObject(big));
  DeleteMetaFile(CloseMetaFile(mdc));
  DeleteDC(ic);
}

// Plays each record as it arrives, so that the DC and handle table keep up, and returns 0 once
// three functions are stored. The data argument carries the vector's address.
int CALLBACK CountRecords(HDC dc, HANDLETABLE* table, METARECORD* rec, int objects, LPARAM data) {
  auto* v = reinterpret_cast<std::vector<WORD>*>(data);
  v->push_back(rec->rdFunction);
  PlayMetaFileRecord(dc, table, rec, static_cast<UINT>(objects));
  return v->size() < 3;
}

TEST(GdiMetafile, EnumMetaFileHandsOutRecordsUntilTold) {
  HMETAFILE mf = Record(DrawScene);
  Canvas c(90, 70);
  std::vector<WORD> fns;
  // The result is the callback's last return value, here the 0 that stopped it.
  EXPECT_FALSE(EnumMetaFile(c.dc, mf, CountRecords, reinterpret_cast<LPARAM>(&fns)));
  ASSERT_EQ(fns.size(), 3u);
  EXPECT_EQ(fns[0], META_SETBKMODE);
  EXPECT_EQ(fns[1], META_CREATEFONTINDIRECT);
  EXPECT_EQ(fns[2], META_SELECTOBJECT);
  DeleteMetaFile(mf);
}

}  // namespace
