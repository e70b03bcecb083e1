// Picture files for graphic items and previews: a BMP or PNG file read into a global
// block holding a packed DIB (BITMAPINFOHEADER, colour table, bits). A file that is not
// a well-formed picture of a supported kind leaves the slot empty; nothing of it is
// trusted before its sizes are checked against the file's length.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ctrllib/ctrllib_internal.h"

namespace ctrl {

namespace {

// 256 MiB is 268,435,456 bytes, well inside a positive LONG, so the casts of a checked size in
// ReadWholeFile lose nothing.
constexpr DWORD kMaxPictureFile = 256u << 20;
// Both sides must fit the WORD fields of the slot. The limit also keeps the size of the bits
// within a DWORD: 32767 x 32767 pixels at 4 bytes each are 4,294,705,156 bytes, just under 2^32.
constexpr LONG kMaxSide = 32767;

// False for a missing, empty, oversized or short-read file. After a short read the vector has
// already been resized, so callers must not use it when the result is false.
bool ReadWholeFile(LPCSTR name, std::vector<BYTE>* out) {
  OFSTRUCT of{};
  HFILE f = OpenFile(name, &of, OF_READ);
  if (f == HFILE_ERROR) return false;
  // Seeking to the end returns the length, and a failed seek returns a negative value, so one test
  // for size > 0 refuses both an error and an empty file.
  LONG size = _llseek(f, 0, 2);
  bool ok = size > 0 && static_cast<DWORD>(size) <= kMaxPictureFile && _llseek(f, 0, 0) == 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = _lread(f, out->data(), static_cast<UINT>(size)) == static_cast<UINT>(size);
  }
  _lclose(f);
  return ok;
}

// Copies instead of casting a pointer because BMP fields lie at unaligned offsets such as 10 and
// 14. The test compares what is left after `at`, so a huge offset cannot wrap round and pass. On
// failure *v is untouched.
template <class T>
bool ReadAt(const std::vector<BYTE>& b, size_t at, T* v) {
  if (at > b.size() || b.size() - at < sizeof(T)) return false;
  std::memcpy(v, b.data() + at, sizeof(T));
  return true;
}

// DIB rows are padded to whole 32-bit words. Five pixels at 24 bpp are 120 bits: (120 + 31) / 32 =
// 4 words, so 16 bytes for 15 bytes of pixels.
size_t Stride(LONG width, int bpp) { return ((static_cast<size_t>(width) * bpp + 31) / 32) * 4; }

// The block is returned unlocked and belongs to the caller. Null means that nothing stays
// allocated.
HGLOBAL MakeBlock(const std::vector<BYTE>& dib) {
  HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(dib.size()));
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, dib.data(), dib.size());
  GlobalUnlock(h);
  return h;
}

// A packed DIB from a BMP file, or empty when the file is damaged or of a kind we do not draw.
std::vector<BYTE> DibFromBmp(const std::vector<BYTE>& file, LONG* width, LONG* height) {
  WORD type = 0;
  DWORD offBits = 0, headerSize = 0;
  if (!ReadAt(file, 0, &type) || type != 0x4D42 || !ReadAt(file, 10, &offBits) ||
      !ReadAt(file, 14, &headerSize))
    return {};
  BITMAPINFOHEADER h{};
  std::vector<RGBQUAD> colors;
  // The colour table follows the header at its declared length, so for a 40-byte header it starts
  // at 54.
  size_t tableAt = 14 + static_cast<size_t>(headerSize);
  // The old core header is widened to a BITMAPINFOHEADER and its three-byte colours to RGBQUADs,
  // so the code below has one layout to deal with. Such a header has no colour count, hence the
  // full table of 2, 16 or 256 entries must be present.
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER c{};
    if (!ReadAt(file, 14, &c)) return {};
    h.biWidth = c.bcWidth, h.biHeight = c.bcHeight, h.biPlanes = c.bcPlanes, h.biBitCount = c.bcBitCount;
    if (h.biBitCount <= 8) {
      for (int i = 0; i < (1 << h.biBitCount); ++i) {
        RGBTRIPLE t{};
        if (!ReadAt(file, tableAt + 3 * static_cast<size_t>(i), &t)) return {};
        colors.push_back({t.rgbtBlue, t.rgbtGreen, t.rgbtRed, 0});
      }
    }
  } else if (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= 1024) {
    // Longer headers begin with the same 40 bytes. Only those are kept, while tableAt has already
    // skipped the full length.
    if (!ReadAt(file, 14, &h)) return {};
    if (h.biCompression != BI_RGB) return {};
    if (h.biBitCount <= 8) {
      // A count of zero stands for the full table. A larger count than the depth can index, say
      // 300 at 8 bpp, is refused before the loop reads anything.
      DWORD used = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
      if (used > (1u << h.biBitCount)) return {};
      for (DWORD i = 0; i < used; ++i) {
        RGBQUAD q{};
        if (!ReadAt(file, tableAt + 4 * static_cast<size_t>(i), &q)) return {};
        colors.push_back(q);
      }
    }
  } else {
    return {};
  }
  int bpp = h.biBitCount;
  if (h.biPlanes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return {};
  // A negative height marks rows stored top first. Only its size is needed for the checks; h keeps
  // the sign and passes it on to the new header.
  LONG w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (w <= 0 || w > kMaxSide || hh <= 0 || hh > kMaxSide) return {};
  size_t bitsSize = Stride(w, bpp) * static_cast<size_t>(hh);
  // The bits are found through offBits, not by assuming they follow the table, so a gap between
  // the two is allowed and bytes after the bits are ignored.
  if (offBits > file.size() || file.size() - offBits < bitsSize) return {};
  BITMAPINFOHEADER out = h;
  out.biSize = sizeof(BITMAPINFOHEADER);
  out.biCompression = BI_RGB;
  out.biSizeImage = static_cast<DWORD>(bitsSize);
  // The new header must state the number of entries really written, since DibHeaderAndColors finds
  // the bits from it. With 10 colours at 4 bpp they start at 40 + 10 * 4 = 80.
  out.biClrUsed = static_cast<DWORD>(colors.size());
  out.biClrImportant = 0;
  std::vector<BYTE> dib(sizeof out + colors.size() * sizeof(RGBQUAD) + bitsSize);
  std::memcpy(dib.data(), &out, sizeof out);
  if (!colors.empty()) std::memcpy(dib.data() + sizeof out, colors.data(), colors.size() * sizeof(RGBQUAD));
  std::memcpy(dib.data() + sizeof out + colors.size() * sizeof(RGBQUAD), file.data() + offBits, bitsSize);
  *width = w;
  *height = hh;
  return dib;
}

// A read position in the file's bytes. The vector is borrowed and must outlive the cairo call that
// reads through it.
struct PngSource {
  const std::vector<BYTE>* bytes;
  size_t at;
};

// Cairo needs exactly the length it asks for, so a short rest is an error and not a partial read.
// `at` grows only after this test and so never passes the end, which keeps the subtraction from
// wrapping.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<PngSource*>(closure);
  if (s->bytes->size() - s->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, s->bytes->data() + s->at, length);
  s->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// A 24-bit packed DIB from a PNG file; transparent parts become white, as on paper.
std::vector<BYTE> DibFromPng(const std::vector<BYTE>& file, LONG* width, LONG* height) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return {};
  PngSource src{&file, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &src);
  std::vector<BYTE> dib;
  // Cairo hands back a surface object even when decoding fails and reports the failure through its
  // status. That is why the destroy call below runs on both paths.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_format_t fmt = cairo_image_surface_get_format(s);
    if (w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
        (fmt == CAIRO_FORMAT_ARGB32 || fmt == CAIRO_FORMAT_RGB24)) {
      // Pending drawing must reach the memory before the pixels are read directly.
      cairo_surface_flush(s);
      size_t stride = Stride(w, 24);
      BITMAPINFOHEADER bh{};
      bh.biSize = sizeof bh, bh.biWidth = w, bh.biHeight = h, bh.biPlanes = 1, bh.biBitCount = 24;
      bh.biSizeImage = static_cast<DWORD>(stride * h);
      // The zero fill also sets the padding at the end of each row.
      dib.assign(sizeof bh + stride * h, 0);
      std::memcpy(dib.data(), &bh, sizeof bh);
      const unsigned char* base = cairo_image_surface_get_data(s);
      int srcStride = cairo_image_surface_get_stride(s);
      for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * srcStride);
        // Cairo stores the top row first, but a DIB with positive height stores the bottom row
        // first, so row 0 goes to position h - 1.
        BYTE* d = dib.data() + sizeof bh + stride * static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
          uint32_t p = row[x];
          // In RGB24 the top byte is undefined and must not be taken for alpha.
          unsigned a = fmt == CAIRO_FORMAT_ARGB32 ? p >> 24 : 255;
          unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;  // premultiplied
          // The colours are already multiplied by alpha, so laying them over white only adds 255 -
          // a. Half-transparent red with a = 128 and r = 128 gives red 128 + 127 = 255 and green
          // and blue 127. No channel exceeds its alpha, so the sum stays within a byte.
          d[3 * x + 0] = static_cast<BYTE>(b + (255 - a));
          d[3 * x + 1] = static_cast<BYTE>(g + (255 - a));
          d[3 * x + 2] = static_cast<BYTE>(r + (255 - a));
        }
      }
      *width = w;
      *height = h;
    }
  }
  cairo_surface_destroy(s);
  return dib;
}

}  // namespace

// Distance from the start of a packed DIB to its bits. At 8 bpp with biClrUsed 0 it is 40 + 256 *
// 4 = 1064; above 8 bpp no table is counted.
size_t DibHeaderAndColors(const BITMAPINFOHEADER* h) {
  size_t colors = h->biBitCount <= 8 ? (h->biClrUsed ? h->biClrUsed : (1u << h->biBitCount)) : 0;
  return h->biSize + colors * sizeof(RGBQUAD);
}

}  // namespace ctrl

using namespace ctrl;

extern "C" {

// The slot is cleared without freeing what it held, so a picture already there must be freed by
// its holder first. On success the caller owns the new block and releases it with CtrlFreePicture.
BOOL CtrlLoadPicture(CtrlPicture* slot, LPCSTR fileName) {
  if (!slot) return FALSE;
  *slot = CtrlPicture{};
  if (!fileName || !*fileName) return FALSE;
  std::vector<BYTE> file;
  if (!ReadWholeFile(fileName, &file)) return FALSE;
  LONG w = 0, h = 0;
  WORD kind = CTRLPIC_BMP;
  // The contents decide the kind, not the file name's extension: whatever is not accepted as a BMP
  // is tried as a PNG.
  std::vector<BYTE> dib = DibFromBmp(file, &w, &h);
  if (dib.empty()) {
    dib = DibFromPng(file, &w, &h);
    kind = CTRLPIC_PNG;
  }
  if (dib.empty()) return FALSE;
  HGLOBAL block = MakeBlock(dib);
  if (!block) return FALSE;
  // The slot is filled only after every step has succeeded, so a failure leaves it empty.
  slot->hPicture = HandleToWord(block);
  slot->width = static_cast<WORD>(w);
  slot->height = static_cast<WORD>(h);
  slot->kind = kind;
  return TRUE;
}

void CtrlFreePicture(WORD hPicture) {
  if (HGLOBAL h = WordToHandle<HGLOBAL>(hPicture)) GlobalFree(h);
}

// Stretches the whole picture over rc without regard to proportions; callers work out the
// rectangle beforehand. FALSE also covers a stretch that copied no lines.
BOOL CtrlDrawPictureDib(HDC hdc, const RECT* rc, WORD hPicture) {
  HGLOBAL h = WordToHandle<HGLOBAL>(hPicture);
  if (!hdc || !rc || !h) return FALSE;
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return FALSE;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
  // The source height must be positive even for a top-down DIB, whose sign StretchDIBits reads
  // from the header itself.
  LONG w = info->bmiHeader.biWidth, hh = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight
                                                                       : info->bmiHeader.biHeight;
  int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  int lines = StretchDIBits(hdc, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, 0, 0, w, hh,
                            p + DibHeaderAndColors(&info->bmiHeader), info, DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(hdc, oldMode);
  GlobalUnlock(h);
  return lines > 0;
}

}  // extern "C"

extern "C" {

// Draws the border first, then places the picture in what is left inside it. A missing picture or
// a frame used up by its border still counts as success.
BOOL CtrlDrawPicture(HDC hdc, const RECT* frame, WORD borderStyle, int unit, WORD hPicture, WORD placement,
                     WORD horizontalScale, WORD verticalScale) {
  if (!hdc || !frame) return FALSE;
  unit = std::max(1, unit);
  // Any style other than 1 or 2 draws no border.
  int lines = borderStyle == 1 ? 1 : borderStyle == 2 ? 2 : 0;
  RECT in = *frame;
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (int l = 0; l < lines; ++l) {
    // Each line is `unit` wide; the lines of a double border stand `unit` apart.
    for (int i = 0; i < unit; ++i) {
      FrameRect(hdc, &in, black);
      InflateRect(&in, -1, -1);
    }
    // With unit 2 a double border takes 2 pixels of line, 2 of gap and 2 of line, so the inside
    // shrinks by 6 on each side.
    if (l + 1 < lines) InflateRect(&in, -unit, -unit);
  }
  HGLOBAL h = WordToHandle<HGLOBAL>(hPicture);
  if (!h) return TRUE;
  // Only the size is needed here. The lock is given back at once, as CtrlDrawPictureDib takes its
  // own.
  auto* p = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h));
  if (!p) return FALSE;
  long pw = p->biWidth, ph = p->biHeight < 0 ? -p->biHeight : p->biHeight;
  GlobalUnlock(h);
  // The natural size in device pixels: pictures are taken at screen resolution.
  long dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  // 192 pixels on a 300 dpi device become 192 * 300 / 96 = 600. A device that reports no
  // resolution counts as 96 dpi.
  long nw = pw * (dpiX > 0 ? dpiX : 96) / 96, nh = ph * (dpiY > 0 ? dpiY : 96) / 96;
  long fw = in.right - in.left, fh = in.bottom - in.top;
  if (fw <= 0 || fh <= 0 || nw <= 0 || nh <= 0) return TRUE;
  // Without either pair of placement bits the picture is stretched to fill the frame.
  long x = in.left, y = in.top, w = fw, hh = fh;
  // Both bits of 0x0C must be set for scaling in percent, where 0 counts as 100. The picture is
  // centred along a side where it fits; where it is too large it starts at the left or top edge
  // and is clipped.
  if ((placement & 0x0C) == 0x0C) {
    w = nw * (horizontalScale ? horizontalScale : 100) / 100;
    hh = nh * (verticalScale ? verticalScale : 100) / 100;
    if (w <= fw) x = in.left + (fw - w) / 2;
    if (hh <= fh) y = in.top + (fh - hh) / 2;
  } else if ((placement & 0x03) == 0x03) {
    w = fw;
    // Fits the width first and shrinks again if that is too high. A 200 x 100 picture in a 300 x
    // 100 frame starts as 300 x 150, then becomes 200 x 100 and is moved 50 to the right.
    hh = nh * fw / nw;
    if (hh > fh) {
      w = w * fh / hh;
      hh = fh;
    }
    x = in.left + (fw - w) / 2;
    y = in.top + (fh - hh) / 2;
  }
  int saved = SaveDC(hdc);
  // A picture scaled beyond the frame would otherwise paint over the border. RestoreDC takes the
  // clipping away again.
  IntersectClipRect(hdc, in.left, in.top, in.right, in.bottom);
  RECT place = Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + hh));
  BOOL ok = CtrlDrawPictureDib(hdc, &place, hPicture);
  RestoreDC(hdc, saved);
  return ok;
}

}  // extern "C"
