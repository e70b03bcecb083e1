// libFuzzer target: any bytes as metafile bits (taken in, enumerated and played on
// a small bitmap) and as a packed DIB (header, colour table and bits, drawn).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HDC dc = [] {
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateBitmap(64, 64, 1, 24, nullptr));
    return d;
  }();
  if (size == 0) return 0;
  if (data[0] & 1) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size - 1));
    if (!g) return 0;
    if (size > 1) std::memcpy(GlobalLock(g), data + 1, size - 1), GlobalUnlock(g);
    HMETAFILE mf = SetMetaFileBits(g);
    if (!mf) {
      GlobalFree(g);
      return 0;
    }
    SaveDC(dc);
    PlayMetaFile(dc, mf);
    RestoreDC(dc, -1);
    DeleteMetaFile(mf);
  } else if (size > sizeof(BITMAPINFOHEADER)) {
    // The bits follow a full 256-entry colour table so that the header never reads past the input.
    static uint8_t buf[sizeof(BITMAPINFOHEADER) + 256 * 4 + 65536];
    size_t n = std::min(size - 1, sizeof buf);
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, data + 1, n);
    auto* info = reinterpret_cast<BITMAPINFO*>(buf);
    const uint8_t* bits = buf + sizeof(BITMAPINFOHEADER) + 256 * 4;
    // Plain bits carry no length: the header must not ask for more than there is.
    info->bmiHeader.biSizeImage = std::min<DWORD>(info->bmiHeader.biSizeImage, 65536);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The older core header (biSize 12) keeps its sizes in words at other places, and
    // its bits are never compressed.
    bool core = h.biSize == sizeof(BITMAPCOREHEADER);
    const auto& c = *reinterpret_cast<const BITMAPCOREHEADER*>(buf);
    int64_t width = core ? c.bcWidth : h.biWidth, height = core ? c.bcHeight : h.biHeight;
    int64_t bitCount = core ? c.bcBitCount : h.biBitCount;
    int64_t need = ((width * bitCount + 31) / 32) * 4 * std::abs(height);
    if ((core || h.biCompression == BI_RGB) && (width < 0 || need > 65536)) return 0;
    StretchDIBits(dc, 0, 0, 64, 64, 0, 0, 16, 16, bits, info, DIB_RGB_COLORS, SRCCOPY);
    HBITMAP bm = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
    if (bm) DeleteObject(bm);
  }
  return 0;
}
