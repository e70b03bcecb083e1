// Device-independent bitmaps: BITMAPINFOHEADER (or the older BITMAPCOREHEADER)
// with its colour table and bottom-up rows padded to 4 bytes, at 1, 4, 8, 24 or
// 32 bits per pixel, plain or RLE-compressed. Decoding gives top-down RGB pixels;
// the DIB calls then go through ordinary bitmaps and StretchBlt.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/src/gdi/gdi_internal.h"
#include "platform/win/win_kernel.h"

namespace win::gdi {

// The common form of both header kinds. colors holds 0x00RRGGBB whatever the table's layout was,
// and height keeps its sign, so sizes need std::abs. In a packed DIB headerBytes is also the
// offset of the bits.
struct DibInfo {
  int width = 0, height = 0;  // height > 0: bottom-up
  int bpp = 0;
  DWORD compression = BI_RGB;
  size_t headerBytes = 0;  // header and colour table
  std::vector<uint32_t> colors;
  bool core = false;
};

// Bytes per row, rounded up to whole 32-bit words. Ten pixels at 24 bpp are 240 bits: (240 + 31) /
// 32 = 8 words, so 32 bytes for 30 bytes of pixels.
static size_t Stride(int w, int bpp) { return ((size_t(w) * bpp + 31) / 32) * 4; }

// Parses the header and colour table; false for a damaged or unsupported header.
static bool ParseDibHeader(const uint8_t* p, size_t size, UINT usage, const Dc* dc, DibInfo* out) {
  if (!p || size < 12) return false;
  DWORD hs;
  std::memcpy(&hs, p, 4);
  DibInfo d;
  size_t entry = 4;
  size_t ncolors = 0;
  if (hs == 12) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, p, 12);
    d.width = c.bcWidth, d.height = c.bcHeight, d.bpp = c.bcBitCount;
    d.core = true;
    // Core tables have 3-byte entries, without the reserved fourth byte of the newer form.
    entry = 3;
    if (d.bpp <= 8) ncolors = size_t(1) << d.bpp;
  } else if (hs >= 40 && size >= 40) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, 40);
    d.width = h.biWidth, d.height = h.biHeight, d.bpp = h.biBitCount, d.compression = h.biCompression;
    // A biClrUsed of 0 means the full table for the depth, 16 entries at 4 bpp and 256 at 8. At 24
    // or 32 bpp there is a table only if biClrUsed counts one, and it must be counted to find the
    // bits behind it.
    ncolors = h.biClrUsed ? h.biClrUsed : (d.bpp <= 8 ? size_t(1) << d.bpp : 0);
    if (d.bpp > 8 && h.biClrUsed == 0) ncolors = 0;
  } else {
    return false;
  }
  if (d.width <= 0 || d.width > 32767 || d.height == 0 || std::abs(d.height) > 32767) return false;
  // Decoding holds the whole image; 64 million pixels is far beyond any page or screen.
  if (int64_t(d.width) * std::abs(d.height) > (int64_t(1) << 26)) return false;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 24 && d.bpp != 32) return false;
  if (d.compression != BI_RGB && !(d.compression == BI_RLE8 && d.bpp == 8) && !(d.compression == BI_RLE4 && d.bpp == 4))
    return false;
  if (ncolors > 256) return false;
  // With DIB_PAL_COLORS the table holds 2-byte palette indices instead of colours: 16 entries
  // after a 40-byte header end at byte 72, not 104.
  size_t tableEntry = usage == DIB_PAL_COLORS ? 2 : entry;
  d.headerBytes = hs + ncolors * tableEntry;
  // Must come before the loop, which reads the table without further checks.
  if (d.headerBytes > size) return false;
  // Only needed for DIB_PAL_COLORS. Without a DC, or for an index past the palette's end, the
  // entry becomes black.
  const PaletteObject* pal = dc ? GetPalette(dc->s.palette) : nullptr;
  for (size_t i = 0; i < ncolors; ++i) {
    const uint8_t* c = p + hs + i * tableEntry;
    if (usage == DIB_PAL_COLORS) {
      WORD idx = static_cast<WORD>(c[0] | (c[1] << 8));
      uint32_t v = 0;
      if (pal && idx < pal->entries.size()) {
        const PALETTEENTRY& e = pal->entries[idx];
        v = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
      }
      d.colors.push_back(v);
    } else {
      d.colors.push_back((uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0]);
    }
  }
  *out = std::move(d);
  return true;
}

// A table may be shorter than the pixel depth allows, such as 20 entries at 8 bpp; pixel values
// past its end give black.
static uint32_t Color(const DibInfo& d, unsigned i) { return i < d.colors.size() ? d.colors[i] : 0; }

// Decodes rows [0, lines) counted from the bottom (or top for top-down DIBs) into
// top-down pixels of the full height; rows not given stay white.
static bool DecodeDib(const DibInfo& d, const uint8_t* bits, size_t size, UINT lines, std::vector<uint32_t>* out) {
  int w = d.width, h = std::abs(d.height);
  out->assign(size_t(w) * h, 0xFFFFFF);
  bool bottomUp = d.height > 0;
  // Maps a stored row to its output row: in a bottom-up DIB of height 100, stored row 0 becomes
  // row 99.
  auto rowAt = [&](int fileRow) { return bottomUp ? h - 1 - fileRow : fileRow; };
  if (d.compression == BI_RGB) {
    size_t stride = Stride(w, d.bpp);
    int n = std::min<int>(static_cast<int>(lines), h);
    // Short data is cut to whole rows rather than refused: 100 bytes at a stride of 32 give 3
    // rows, and the others stay white.
    if (size < stride * size_t(n)) n = static_cast<int>(size / stride);
    for (int fr = 0; fr < n; ++fr) {
      const uint8_t* s = bits + stride * fr;
      uint32_t* row = out->data() + size_t(rowAt(fr)) * w;
      for (int x = 0; x < w; ++x) {
        switch (d.bpp) {
          // The leftmost pixel is in the highest bit, at 4 bpp in the high nibble. At 24 and 32
          // bpp the bytes run blue, green, red, and a fourth byte is ignored.
          case 1: row[x] = Color(d, (s[x >> 3] >> (7 - (x & 7))) & 1); break;
          case 4: row[x] = Color(d, (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); break;
          case 8: row[x] = Color(d, s[x]); break;
          case 24: row[x] = (uint32_t(s[x * 3 + 2]) << 16) | (uint32_t(s[x * 3 + 1]) << 8) | s[x * 3]; break;
          case 32: row[x] = (uint32_t(s[x * 4 + 2]) << 16) | (uint32_t(s[x * 4 + 1]) << 8) | s[x * 4]; break;
        }
      }
    }
    return true;
  }
  // RLE: runs and absolute stretches, end of line, end of bitmap, deltas.
  if (size < 2) return false;
  bool four = d.compression == BI_RLE4;
  int x = 0, fr = 0;
  size_t i = 0;
  // Pixels outside the image are dropped, but x still advances, so a run that is too long does not
  // wrap into the next row.
  auto put = [&](unsigned idx) {
    if (x < w && fr < h) (*out)[size_t(rowAt(fr)) * w + x] = Color(d, idx);
    ++x;
  };
  // Each code takes two bytes. Data that stops without an end-of-bitmap code still counts as
  // decoded.
  while (i + 1 < size && fr < h) {
    uint8_t a = bits[i], b = bits[i + 1];
    i += 2;
    if (a > 0) {
      // An RLE4 run alternates between the two nibbles of b: a = 5 with b = 0x12 gives 1, 2, 1, 2,
      // 1.
      for (int k = 0; k < a; ++k) put(four ? ((k & 1) ? (b & 0xF) : (b >> 4)) : b);
    } else if (b == 0) {
      x = 0, ++fr;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (i + 1 >= size) return false;
      // A delta moves on by columns and stored rows, which is upwards in a bottom-up picture. The
      // pixels passed over stay white.
      x += bits[i], fr += bits[i + 1];
      i += 2;
    } else {
      size_t bytes = four ? (b + 1) / 2 : b;
      if (i + bytes > size) return false;
      for (int k = 0; k < b; ++k) put(four ? ((k & 1) ? (bits[i + k / 2] & 0xF) : (bits[i + k / 2] >> 4)) : bits[i + k]);
      // Absolute stretches are padded to an even length: 5 pixels of RLE4 use 3 bytes, and i moves
      // by 4.
      i += (bytes + 1) & ~size_t(1);
    }
  }
  return true;
}

// Either order of the two colours will do, because pixels are decoded to colours before they are
// stored, not kept as indices.
static bool IsBlackWhite(const DibInfo& d) {
  return d.bpp == 1 && d.colors.size() >= 2 && ((d.colors[0] == 0 && d.colors[1] == 0xFFFFFF) ||
                                                 (d.colors[0] == 0xFFFFFF && d.colors[1] == 0));
}

// px must hold exactly the bitmap's width times height; the callers create the bitmap from the
// decoded DIB's size. Writing to a cairo surface's memory needs a flush before and a dirty mark
// after, or cairo may work from stale contents.
static void FillBitmap(BitmapObject* b, const std::vector<uint32_t>& px) {
  cairo_surface_flush(b->px.surface);
  for (int y = 0; y < b->px.height; ++y) {
    uint32_t* row = b->px.Row(y);
    for (int x = 0; x < b->px.width; ++x) {
      uint32_t v = px[size_t(y) * b->px.width + x];
      // The weights add up to 100, so 12800 is brightness 128: grey 0x808080 turns white, 0x7F7F7F
      // gives 12700 and turns black, and pure red with 7650 is black too. SetDIBits uses the same
      // rule, and the two must agree.
      if (b->px.mono) v = ((v >> 16 & 0xFF) * 30 + (v >> 8 & 0xFF) * 59 + (v & 0xFF) * 11) >= 12800 ? 0xFFFFFF : 0;
      row[x] = v;
    }
  }
  b->px.MarkDirty();
}

size_t DibSize(const BITMAPINFO* info, UINT usage, UINT lines, size_t* headerBytes) {
  DibInfo d;
  // No length comes with info, so the parser gets the largest it allows for: a 40-byte header and
  // 256 entries of 4 bytes, 1064 in all. The missing DC affects only colours, not the sizes wanted
  // here.
  if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), 40 + 256 * 4, usage, nullptr, &d)) return 0;
  *headerBytes = d.headerBytes;
  size_t image = info->bmiHeader.biSizeImage;
  // Plain rows are computed and biSizeImage ignored. The length of RLE data cannot be computed
  // from the header, so the stated size is used, with the plain size standing in when it is 0.
  if (d.compression == BI_RGB || image == 0)
    image = Stride(d.width, d.bpp) * std::min<size_t>(lines, size_t(std::abs(d.height)));
  return d.headerBytes + image;
}

// Takes a packed DIB, whose bits follow the colour table directly. keepMono gives a monochrome
// bitmap only for a pure black and white table; other 1 bpp DIBs become colour bitmaps so their
// two colours survive. The caller owns the result, which is null for a bad header or undecodable
// bits.
HBITMAP DibToBitmap(const uint8_t* dib, size_t size, bool keepMono) {
  DibInfo d;
  if (!ParseDibHeader(dib, size, DIB_RGB_COLORS, nullptr, &d)) return nullptr;
  std::vector<uint32_t> px;
  if (!DecodeDib(d, dib + d.headerBytes, size - d.headerBytes, static_cast<UINT>(std::abs(d.height)), &px)) return nullptr;
  HBITMAP h = NewBitmap(d.width, std::abs(d.height), keepMono && IsBlackWhite(d));
  if (h) FillBitmap(GetBitmap(h), px);
  return h;
}

// Copies a box of pixels into a packed DIB, 1 bpp for monochrome pixels and 24 bpp otherwise. The
// box may reach past the pixels, and what lies outside comes out white. An empty or inverted box
// gives the header and any table without bits.
std::vector<uint8_t> PixelsToDib(const Pixels& px, const Box& b) {
  int w = std::max(0, b.right - b.left), h = std::max(0, b.bottom - b.top);
  int bpp = px.mono ? 1 : 24;
  size_t stride = Stride(w, bpp);
  size_t colors = px.mono ? 2 : 0;
  std::vector<uint8_t> out(40 + colors * 4 + stride * h, 0);
  BITMAPINFOHEADER hd{};
  hd.biSize = 40, hd.biWidth = w, hd.biHeight = h, hd.biPlanes = 1, hd.biBitCount = static_cast<WORD>(bpp);
  hd.biCompression = BI_RGB, hd.biSizeImage = static_cast<DWORD>(stride * h);
  std::memcpy(out.data(), &hd, 40);
  if (px.mono) {
    uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
    // Entry 0 stays black from the zero fill; entry 1, at 40 + 4 = 44, becomes white. The loop
    // below relies on this when it sets a bit for each non-black pixel.
    std::memcpy(out.data() + 44, white, 4);
  }
  cairo_surface_flush(px.surface);
  uint8_t* bits = out.data() + 40 + colors * 4;
  for (int y = 0; y < h; ++y) {
    int sy = b.top + y;
    // biHeight is positive, so the box's top row is stored last.
    uint8_t* d = bits + stride * size_t(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      int sx = b.left + x;
      uint32_t v = (sy >= 0 && sy < px.height && sx >= 0 && sx < px.width) ? px.Row(sy)[sx] & 0xFFFFFF : 0xFFFFFF;
      if (px.mono) {
        if (v) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        d[x * 3] = v & 0xFF, d[x * 3 + 1] = (v >> 8) & 0xFF, d[x * 3 + 2] = (v >> 16) & 0xFF;
      }
    }
  }
  return out;
}

// Draws a DIB's source rectangle (origin at its lower left, as Windows counts
// DIB coordinates) into a destination rectangle through StretchBlt.
static int DrawDib(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const DibInfo& d,
                   const uint8_t* bits, size_t size, UINT lines, DWORD rop) {
  std::vector<uint32_t> px;
  if (!DecodeDib(d, bits, size, lines, &px)) return 0;
  int H = std::abs(d.height);
  HBITMAP bm = NewBitmap(d.width, H, false);
  if (!bm) return 0;
  FillBitmap(GetBitmap(bm), px);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  // Turns the lower-left origin into a top row: with H = 100, ys = 10 and hs = 20 the source
  // starts at row 70. For a top-down DIB ys is already counted from the top.
  int top = d.height > 0 ? H - (ys + hs) : ys;
  BOOL ok = StretchBlt(hdc, x, y, w, h, mem, xs, top, ws, hs, rop);
  // A bitmap must not be deleted while selected into a DC, so the old one goes back first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  // Success is reported as the scan lines supplied, whatever the height drawn.
  return ok ? static_cast<int>(lines) : 0;
}

// Draws a packed DIB of known length, all its rows at once. Its table is read as RGB colours, so
// the DC's palette plays no part.
int StretchDibImpl(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const uint8_t* dib,
                   size_t size, DWORD rop) {
  DibInfo d;
  if (!ParseDibHeader(dib, size, DIB_RGB_COLORS, GetDc(hdc), &d)) return 0;
  return DrawDib(hdc, x, y, w, h, xs, ys, ws, hs, d, dib + d.headerBytes, size - d.headerBytes,
                 static_cast<UINT>(std::abs(d.height)), rop);
}

static size_t BitsSize(const DibInfo& d, const BITMAPINFO* info, UINT lines) {
  // Compressed bits say how long they are; without that size they are refused.
  if (d.compression != BI_RGB) return d.core ? 0 : info->bmiHeader.biSizeImage;
  // The DIB calls pass no buffer length, so the caller must really supply this many bytes.
  return Stride(d.width, d.bpp) * lines;
}

// Picks the smallest squared distance over red, green and blue. Among equals the lowest index
// wins, and an empty table gives 0. bd is -1 until the first entry has been measured.
unsigned NearestColourIndex(const std::vector<uint32_t>& table, uint32_t v) {
  unsigned best = 0;
  long bd = -1;
  for (unsigned i = 0; i < table.size(); ++i) {
    long dr = long(table[i] >> 16 & 0xFF) - long(v >> 16 & 0xFF), dg = long(table[i] >> 8 & 0xFF) - long(v >> 8 & 0xFF),
         db = long(table[i] & 0xFF) - long(v & 0xFF);
    long dd = dr * dr + dg * dg + db * db;
    if (bd < 0 || dd < bd) bd = dd, best = i;
    if (dd == 0) break;
  }
  return best;
}
static unsigned Nearest(const std::vector<uint32_t>& table, uint32_t v) { return NearestColourIndex(table, v); }

// The tables are built once and live as long as the program, so the returned reference can be
// kept. Their order matters: GetDIBits writes indices into them as pixel values.
const std::vector<uint32_t>& StandardColours(int bpp) {
  static const std::vector<uint32_t> mono{0, 0xFFFFFF};
  static const std::vector<uint32_t> vga{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  static const std::vector<uint32_t> full = [] {
    std::vector<uint32_t> t = vga;
    auto add = [&](uint32_t c) {
      // Duplicates are skipped. The eight corners of the colour cube are already among the first
      // 16 entries, so its 216 colours add 208 and bring the table to 224.
      if (t.size() < 256 && std::find(t.begin(), t.end(), c) == t.end()) t.push_back(c);
    };
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
    for (uint32_t v = 8; t.size() < 256; v += 8) add(v << 16 | v << 8 | v);
    return t;
  }();
  return bpp == 1 ? mono : bpp <= 4 ? vga : full;
}

static std::vector<uint32_t> StandardTable(int bpp, bool) { return StandardColours(bpp); }

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  Dc* dc = GetDc(hdc);
  if (!header) return nullptr;
  if (header->biSize != 40 && header->biSize != 12) return nullptr;
  DibInfo d;
  // Checked before the bitmap is created, so a bad header leaves nothing to clean up. d is not
  // used further, as SetDIBits parses info again.
  if ((init & CBM_INIT) && !ParseDibHeader(reinterpret_cast<const uint8_t*>(info ? &info->bmiHeader : header),
                                           40 + 256 * 4, usage, dc, &d))
    return nullptr;
  // The size comes from header, while info describes the layout of bits; the two may differ, and
  // SetDIBits copies only the overlap.
  int w = header->biSize == 12 ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcWidth : header->biWidth;
  int h = header->biSize == 12 ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcHeight : header->biHeight;
  // Monochrome only if hdc is a memory DC that holds a monochrome bitmap; without a DC the result
  // is a colour bitmap.
  bool mono = dc && dc->kind == DcKind::Memory && dc->target && dc->target->mono;
  HBITMAP bm = NewBitmap(w, std::abs(h), mono);
  if (bm && (init & CBM_INIT) && bits && info) SetDIBits(hdc, bm, 0, static_cast<UINT>(std::abs(h)), bits, info, usage);
  return bm;
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  BitmapObject* b = GetBitmap(hbm);
  if (!b || !bits || !info) return 0;
  DibInfo d;
  if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), 40 + 256 * 4, usage, GetDc(hdc), &d)) return 0;
  std::vector<uint32_t> px;
  int H = std::abs(d.height);
  if (start >= static_cast<UINT>(H)) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(H) - start);
  // Decode the given scan lines as if they were the whole DIB, then place them.
  DibInfo part = d;
  // Keeps the sign, so DecodeDib still knows the row order of the partial DIB.
  part.height = d.height > 0 ? static_cast<int>(lines) : -static_cast<int>(lines);
  // A row inside RLE data can be found only by decoding from the beginning, so the whole DIB is
  // taken, start is dropped and the full height is returned.
  if (d.compression != BI_RGB) part.height = d.height, lines = static_cast<UINT>(H), start = 0;
  if (!DecodeDib(part, static_cast<const uint8_t*>(bits), BitsSize(d, info, lines), lines, &px)) return 0;
  cairo_surface_flush(b->px.surface);
  int ph = std::abs(part.height);
  for (int r = 0; r < ph; ++r) {
    // Converts a decoded row back to its place in the whole DIB. Bottom-up with H = 100, start =
    // 10 and 20 lines, r = 0 is stored row 29 and lands on y = 70, while r = 19 is stored row 10
    // and lands on y = 89.
    int fileRow = static_cast<int>(start) + (d.height > 0 ? ph - 1 - r : r);
    int y = d.height > 0 ? H - 1 - fileRow : fileRow;
    // The bitmap may be smaller than the DIB; rows below its end are skipped, and the column loop
    // stops at the narrower width.
    if (y < 0 || y >= b->px.height) continue;
    uint32_t* row = b->px.Row(y);
    for (int x = 0; x < std::min(d.width, b->px.width); ++x) {
      uint32_t v = px[size_t(r) * d.width + x];
      if (b->px.mono) v = ((v >> 16 & 0xFF) * 30 + (v >> 8 & 0xFF) * 59 + (v & 0xFF) * 11) >= 12800 ? 0xFFFFFF : 0;
      row[x] = v;
    }
  }
  b->px.MarkDirty();
  return static_cast<int>(lines);
}

// Rewrites the caller's header and colour table first, then fills bits if given. The output is
// plain and bottom-up whatever the header asked for, so the caller must read the layout back from
// info.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  BitmapObject* b = GetBitmap(hbm);
  if (!b || !info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40) return 0;
  int bpp = h.biBitCount ? h.biBitCount : b->bitsPixel;
  // Other depths, 16 and 32 among them, are answered as 24 bpp, and the stride below follows from
  // that.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) bpp = 24;
  h.biWidth = b->px.width, h.biHeight = b->px.height, h.biPlanes = 1, h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(Stride(b->px.width, bpp) * b->px.height);
  h.biClrUsed = 0;
  // The same table goes to the caller and serves the index search below, so the pixel indices fit
  // it.
  std::vector<uint32_t> table = bpp <= 8 ? StandardTable(bpp, b->px.mono) : std::vector<uint32_t>{};
  for (size_t i = 0; i < table.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      reinterpret_cast<WORD*>(info->bmiColors)[i] = static_cast<WORD>(i);
    } else {
      info->bmiColors[i] = {static_cast<BYTE>(table[i] & 0xFF), static_cast<BYTE>(table[i] >> 8 & 0xFF),
                            static_cast<BYTE>(table[i] >> 16 & 0xFF), 0};
    }
  }
  // Without a buffer this is a query: header and table are filled in, and the height is returned.
  if (!bits) return static_cast<int>(b->px.height);
  int H = b->px.height;
  if (start >= static_cast<UINT>(H)) return 0;
  lines = std::min<UINT>(lines, static_cast<UINT>(H) - start);
  size_t stride = Stride(b->px.width, bpp);
  cairo_surface_flush(b->px.surface);
  auto* out = static_cast<uint8_t*>(bits);
  for (UINT l = 0; l < lines; ++l) {
    int y = H - 1 - static_cast<int>(start + l);
    const uint32_t* row = b->px.Row(y);
    uint8_t* d = out + stride * l;
    // The 1 and 4 bpp cases only OR bits in, so the row must start at zero; this also clears the
    // padding.
    std::memset(d, 0, stride);
    for (int x = 0; x < b->px.width; ++x) {
      uint32_t v = row[x] & 0xFFFFFF;
      switch (bpp) {
        case 1: if (Nearest(table, v)) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); break;
        case 4: d[x >> 1] |= static_cast<uint8_t>(Nearest(table, v) << ((x & 1) ? 0 : 4)); break;
        case 8: d[x] = static_cast<uint8_t>(Nearest(table, v)); break;
        default: d[x * 3] = v & 0xFF, d[x * 3 + 1] = (v >> 8) & 0xFF, d[x * 3 + 2] = (v >> 16) & 0xFF; break;
      }
    }
  }
  return static_cast<int>(lines);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int w, int h, int xs, int ys, UINT start, UINT lines, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
  Dc* dc = GetDc(hdc);
  if (!dc || !bits || !info) return 0;
  // A recording DC gets a metafile record in place of pixels. The parameters run from last to
  // first, as metafile records store them, so their order must not be changed.
  if (dc->recorder)
    return MfDib(*dc, META_SETDIBTODEV, {static_cast<int>(usage), static_cast<int>(lines), static_cast<int>(start), ys, xs, h, w, y, x},
                 info, bits, usage, lines)
               ? static_cast<int>(lines)
               : 0;
  DibInfo d;
  if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), 40 + 256 * 4, usage, dc, &d)) return 0;
  // The scan lines given are rows start..start+lines of the whole DIB.
  DibInfo part = d;
  part.height = d.height > 0 ? static_cast<int>(lines) : -static_cast<int>(lines);
  // ys counts from the whole DIB's origin, so start is taken off to fit the partial one. Bottom-up
  // with start = 40, 20 lines, ys = 0 and h = 100, DrawDib gets ys = -40 and a top row of 20 -
  // (-40 + 100) = -40.
  return DrawDib(hdc, x, y, w, h, xs, ys - static_cast<int>(start), w, h, part, static_cast<const uint8_t*>(bits),
                 BitsSize(d, info, lines), lines, SRCCOPY);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  Dc* dc = GetDc(hdc);
  if (!dc || !bits || !info) return 0;
  DibInfo d;
  if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), 40 + 256 * 4, usage, dc, &d)) return 0;
  UINT lines = static_cast<UINT>(std::abs(d.height));
  // As in SetDIBitsToDevice, but the raster operation comes first, split into 16-bit halves with
  // the low one ahead: SRCCOPY, 0x00CC0020, goes in as 0x0020 and 0x00CC.
  if (dc->recorder)
    return MfDib(*dc, META_STRETCHDIB, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), static_cast<int>(usage), hs, ws, ys, xs, h, w, y, x},
                 info, bits, usage, lines)
               ? static_cast<int>(lines)
               : 0;
  return DrawDib(hdc, x, y, w, h, xs, ys, ws, hs, d, static_cast<const uint8_t*>(bits), BitsSize(d, info, lines), lines,
                 rop);
}

}  // extern "C"

extern "C" HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage) {
  DWORD size = GlobalSize(dib);
  auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!p) return nullptr;
  HBITMAP bm = nullptr;
  DibInfo d;
  if (ParseDibHeader(p, size, usage, nullptr, &d)) bm = DibToBitmap(p, size, false);
  // Stands before the check of bm so that the lock is released on failure too.
  GlobalUnlock(dib);
  if (!bm) return nullptr;
  HBRUSH br = CreatePatternBrush(bm);
  // A pattern brush does not depend on the bitmap it was made from, so the temporary one can go,
  // whether or not the brush was created.
  DeleteObject(bm);
  return br;
}
