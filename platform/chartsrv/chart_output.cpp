// The current port's scene on paper, on the clipboard and in picture files: every output
// draws the scene again at its own resolution rather than copying the window's pixels.
//
// Print job states: none --ChartStartPrint--> started (printer DC, document open)
//   --ChartEndPrint--> none (the page drawn and the document ended). Closing the session
//   or the port while started abandons the job with the next ChartStartPrint refused until
//   ChartEndPrint ends it.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chartsrv/chart_session.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace chartsrv {

namespace {

struct PrintJob {
  bool active = false;
  HDC dc = nullptr;
  Port* port = nullptr;  // the port whose scene prints; checked to be open at the end
  ChartExtent client{};
  double viewport[4] = {0, 0, 0, 0};  // left, top, right, bottom in device units
  bool viewportSet = false, keepAspect = true;
  int copies = 1;
  WORD flags = 0;
};
PrintJob g_job;

HDC DefaultPrinterDC() {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  if (!PrintDlg(&pd)) return nullptr;
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return pd.hDC;
}

// A named printer of WIN.INI [devices] ("driver,port").
HDC NamedPrinterDC(const char* device) {
  char entry[256];
  if (!GetProfileString("devices", device, "", entry, sizeof entry)) return nullptr;
  std::string e = entry;
  size_t comma = e.find(',');
  std::string driver = e.substr(0, comma), port = comma == std::string::npos ? "" : e.substr(comma + 1);
  return CreateDC(driver.c_str(), device, port.c_str(), nullptr);
}

// GDI coordinates are 16-bit.
SHORT Short(double v) { return static_cast<SHORT>(std::lround(std::clamp(v, -32000.0, 32000.0))); }

double PrinterScaleX(HDC dc) { return GetDeviceCaps(dc, LOGPIXELSX) / 96.0; }
double PrinterScaleY(HDC dc) { return GetDeviceCaps(dc, LOGPIXELSY) / 96.0; }

// A target that shows the port-unit rectangle [l, r] × [b, t] of the port in out (device
// units): the whole port is laid out at the scale that makes that part fill out, so a part
// is a crop of the whole chart, not a new layout. All zero: the whole port.
Target PartTarget(const Port& port, HDC dc, RECT out, double l, double t, double r, double b) {
  Target target = WindowTarget(port, dc);
  target.rect = out;
  if (l == 0 && t == 0 && r == 0 && b == 0) return target;
  double heightUnits = port.extent * port.client.cy / port.client.cx;
  double partW = r - l, partH = t - b;
  double sx = (out.right - out.left) / partW, sy = (out.bottom - out.top) / partH;
  double left = out.left - (l - port.originX) * sx, bottom = out.bottom + (b - port.originY) * sy;
  target.rect = RECT{Short(left), Short(bottom - heightUnits * sy), Short(left + port.extent * sx), Short(bottom)};
  return target;
}

bool ValidPart(const Port& port, double l, double t, double r, double b) {
  if (l == 0 && t == 0 && r == 0 && b == 0) return true;
  for (double v : {l, t, r, b})
    if (!std::isfinite(v)) return false;
  return r > l && t > b;
}

// The part's size in pixels at the window's scale.
SIZE PartPixels(const Port& port, double l, double t, double r, double b) {
  if (l == 0 && t == 0 && r == 0 && b == 0) return SIZE{Short(port.client.cx), Short(port.client.cy)};
  double perUnit = port.client.cx / port.extent;
  return SIZE{Short(std::max(1.0, (r - l) * perUnit)), Short(std::max(1.0, (t - b) * perUnit))};
}

HMETAFILE RecordMetafile(const Port& port, SIZE size, double l, double t, double r, double b) {
  HDC mdc = CreateMetaFile(nullptr);
  if (!mdc) return nullptr;
  SetWindowOrg(mdc, 0, 0);
  SetWindowExt(mdc, size.cx, size.cy);
  Target target = PartTarget(port, mdc, RECT{0, 0, size.cx, size.cy}, l, t, r, b);
  IntersectClipRect(mdc, 0, 0, size.cx, size.cy);
  RenderScene(target, port.scene);
  return CloseMetaFile(mdc);
}

// The scene as 24-bit pixels, bottom row first (DIB order).
struct Pixels {
  int width = 0, height = 0, stride = 0;
  std::vector<BYTE> bits;
};

// The part of the scene drawn into a new 24-bit bitmap, or 0.
HBITMAP RenderBitmap(const Port& port, SIZE size, double l, double t, double r, double b) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(size.cx, size.cy, 1, 24, nullptr);
  if (!dc || !bm) {
    if (dc) DeleteDC(dc);
    if (bm) DeleteObject(bm);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bm);
  RenderScene(PartTarget(port, dc, RECT{0, 0, size.cx, size.cy}, l, t, r, b), port.scene);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

bool RenderPixels(const Port& port, SIZE size, double l, double t, double r, double b, Pixels& out) {
  HBITMAP bm = RenderBitmap(port, size, l, t, r, b);
  HDC dc = bm ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dc) {
    if (bm) DeleteObject(bm);
    return false;
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = size.cx;
  bi.bmiHeader.biHeight = size.cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  out.width = size.cx;
  out.height = size.cy;
  out.stride = (size.cx * 3 + 3) & ~3;
  out.bits.assign(static_cast<size_t>(out.stride) * size.cy, 0);
  int lines = GetDIBits(dc, bm, 0, size.cy, out.bits.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(bm);
  return lines == size.cy;
}

template <class T>
void Append(std::vector<BYTE>& out, const T& v) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

std::vector<BYTE> BmpFile(const Pixels& px) {
  std::vector<BYTE> out;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + px.bits.size());
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = px.width;
  ih.biHeight = px.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biSizeImage = static_cast<DWORD>(px.bits.size());
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780;  // 96 dpi
  Append(out, fh);
  Append(out, ih);
  out.insert(out.end(), px.bits.begin(), px.bits.end());
  return out;
}

cairo_status_t CollectPng(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<BYTE>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<BYTE> PngFile(const Pixels& px) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height);
  cairo_surface_flush(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < px.height; ++y) {
    const BYTE* src = &px.bits[static_cast<size_t>(px.height - 1 - y) * px.stride];
    auto* row = reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * stride);
    for (int x = 0; x < px.width; ++x) row[x] = (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3];
  }
  cairo_surface_mark_dirty(s);
  std::vector<BYTE> out;
  cairo_status_t st = cairo_surface_write_to_png_stream(s, CollectPng, &out);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) out.clear();
  return out;
}

// The metafile's bytes, behind the placeable header when asked for: a bounding box in the
// recording's units, 96 of them to the inch, and the header's checksum.
std::vector<BYTE> MetafileBytes(HMETAFILE mf, SIZE size, bool placeable) {
  std::vector<BYTE> out;
  HGLOBAL bits = GetMetaFileBits(mf);  // the metafile handle becomes the bits
  if (!bits) return out;
  DWORD n = static_cast<DWORD>(GlobalSize(bits));
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(bits));
  if (placeable) {
    WORD header[11] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<WORD>(size.cx), static_cast<WORD>(size.cy), 96, 0, 0, 0};
    WORD sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= header[i];
    header[10] = sum;
    for (WORD w : header) Append(out, w);
  }
  if (p) {
    // The block may be larger than the metafile: its header's size (in words) counts.
    DWORD size32 = n >= sizeof(METAHEADER) ? reinterpret_cast<const METAHEADER*>(p)->mtSize * 2 : 0;
    out.insert(out.end(), p, p + std::min(n, size32 ? size32 : n));
    GlobalUnlock(bits);
  }
  GlobalFree(bits);
  return out;
}

// Replaced as every file is, so a failed save leaves the old file.
bool WriteWholeFile(const char* path, const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return false;
  std::string host = win::HostPath(path);
  return !host.empty() &&
         win::ReplaceFileContents(host, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int NoPortAnswer() { return SessionOpen() ? CHART_ERR_NOPORT : CHART_ERR_NOSESSION; }

}  // namespace

}  // namespace chartsrv

using namespace chartsrv;

extern "C" {

int ChartStartPrint(LPCSTR device, LPCSTR document, WORD) {
  Port* port = CurrentPort();
  if (!port) return NoPortAnswer();
  if (g_job.active) return CHART_ERR_STATE;
  HDC dc = device && *device ? NamedPrinterDC(device) : DefaultPrinterDC();
  if (!dc) return CHART_ERR_OUTPUT;
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = document && *document ? document : "Chart";
  if (StartDoc(dc, &di) <= 0) {
    DeleteDC(dc);
    return CHART_ERR_OUTPUT;
  }
  g_job = PrintJob{};
  g_job.active = true;
  g_job.dc = dc;
  g_job.port = port;
  g_job.client = port->client;
  return CHART_OK;
}

int ChartGetPageWidth(WORD, WORD which, double* out) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (!out || which > 1) return CHART_ERR_ARGUMENT;
  *out = g_job.client.cx * PrinterScaleX(g_job.dc);
  return CHART_OK;
}

int ChartGetPageHeight(WORD, WORD which, double* out) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (!out || which > 1) return CHART_ERR_ARGUMENT;
  *out = g_job.client.cy * PrinterScaleY(g_job.dc);
  return CHART_OK;
}

int ChartGetPrintWidth(WORD, double* out) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (!out) return CHART_ERR_ARGUMENT;
  *out = GetDeviceCaps(g_job.dc, HORZRES);
  return CHART_OK;
}

int ChartGetPrintHeight(WORD, double* out) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (!out) return CHART_ERR_ARGUMENT;
  *out = GetDeviceCaps(g_job.dc, VERTRES);
  return CHART_OK;
}

int ChartSetPrintViewport(double left, double top, double right, double bottom, WORD units, WORD mode) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (units != 1 || !(right > left) || !(bottom > top) || !std::isfinite(left + top + right + bottom))
    return CHART_ERR_ARGUMENT;
  g_job.viewport[0] = left, g_job.viewport[1] = top, g_job.viewport[2] = right, g_job.viewport[3] = bottom;
  g_job.viewportSet = true;
  g_job.keepAspect = mode == 4;
  return CHART_OK;
}

int ChartSetPrintOption(WORD option, WORD value, WORD flags) {
  if (!g_job.active) return CHART_ERR_STATE;
  if (option != 0 || value < 1 || value > 99) return CHART_ERR_ARGUMENT;
  g_job.copies = value;
  g_job.flags = flags;
  return CHART_OK;
}

int ChartEndPrint(void) {
  if (!g_job.active) return CHART_ERR_STATE;
  PrintJob job = g_job;
  g_job = PrintJob{};
  Port* port = job.port && job.port->open ? job.port : nullptr;
  bool ok = port != nullptr;
  if (ok) {
    double pw = GetDeviceCaps(job.dc, HORZRES), ph = GetDeviceCaps(job.dc, VERTRES);
    double l = 0, t = 0, r = pw, b = ph;
    if (job.viewportSet) l = job.viewport[0], t = job.viewport[1], r = job.viewport[2], b = job.viewport[3];
    if (!job.viewportSet || job.keepAspect) {
      // The chart's own proportions, centred in the rectangle.
      double aspect = static_cast<double>(port->client.cy) / port->client.cx;
      double w = r - l, h = b - t;
      if (h > w * aspect) t += (h - w * aspect) / 2, b = t + w * aspect;
      else l += (w - h / aspect) / 2, r = l + h / aspect;
    }
    RECT rect{Short(l), Short(t), Short(r), Short(b)};
    for (int copy = 0; copy < job.copies && ok; ++copy) {
      Target target = WindowTarget(*port, job.dc);
      target.rect = rect;
      target.whiteBackground = (job.flags & 0x0002) != 0;
      RenderScene(target, port->scene);
      if (job.flags & 0x0004) {
        HGDIOBJ oldBrush = SelectObject(job.dc, GetStockObject(NULL_BRUSH));
        Rectangle(job.dc, rect.left, rect.top, rect.right, rect.bottom);
        SelectObject(job.dc, oldBrush);
      }
      ok = EndPage(job.dc) > 0;
    }
  }
  ok = EndDoc(job.dc) > 0 && ok;
  DeleteDC(job.dc);
  return ok ? CHART_OK : CHART_ERR_OUTPUT;
}

int ChartCopyToClipboard(double left, double top, double right, double bottom, WORD format, WORD) {
  Port* port = CurrentPort();
  if (!port) return NoPortAnswer();
  if (format != CF_METAFILEPICT || !ValidPart(*port, left, top, right, bottom)) return CHART_ERR_ARGUMENT;
  SIZE size = PartPixels(*port, left, top, right, bottom);
  HMETAFILE mf = RecordMetafile(*port, size, left, top, right, bottom);
  if (!mf) return CHART_ERR_MEMORY;
  HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  if (!pict) {
    DeleteMetaFile(mf);
    return CHART_ERR_MEMORY;
  }
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(pict));
  mp->mm = MM_ANISOTROPIC;
  mp->xExt = static_cast<SHORT>(std::min<long>(32767, size.cx * 2540L / 96));  // 0.01 mm
  mp->yExt = static_cast<SHORT>(std::min<long>(32767, size.cy * 2540L / 96));
  mp->hMF = mf;
  GlobalUnlock(pict);
  if (!OpenClipboard(port->window)) {
    DeleteMetaFile(mf);
    GlobalFree(pict);
    return CHART_ERR_OUTPUT;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(CF_METAFILEPICT, pict) != nullptr;
  if (!ok) DeleteMetaFile(mf), GlobalFree(pict);
  // The same picture as a bitmap, for programs that take no metafiles.
  if (HBITMAP bitmap = ok ? RenderBitmap(*port, size, left, top, right, bottom) : nullptr)
    if (!SetClipboardData(CF_BITMAP, bitmap)) DeleteObject(bitmap);
  CloseClipboard();
  return ok ? CHART_OK : CHART_ERR_OUTPUT;
}

int ChartSaveToFile(double left, double top, double right, double bottom, WORD format, WORD flags, LPCSTR file) {
  Port* port = CurrentPort();
  if (!port) return NoPortAnswer();
  if (!file || !*file || !ValidPart(*port, left, top, right, bottom)) return CHART_ERR_ARGUMENT;
  SIZE size = PartPixels(*port, left, top, right, bottom);
  std::vector<BYTE> bytes;
  switch (format) {
    case CHART_PICTURE_BMP:
    case CHART_PICTURE_PNG: {
      Pixels px;
      if (!RenderPixels(*port, size, left, top, right, bottom, px)) return CHART_ERR_MEMORY;
      bytes = format == CHART_PICTURE_BMP ? BmpFile(px) : PngFile(px);
      break;
    }
    case CHART_PICTURE_METAFILE: {
      HMETAFILE mf = RecordMetafile(*port, size, left, top, right, bottom);
      if (!mf) return CHART_ERR_MEMORY;
      bytes = MetafileBytes(mf, size, (flags & CHART_PICTURE_PLACEABLE) != 0);
      break;
    }
    default:
      return CHART_ERR_ARGUMENT;
  }
  return WriteWholeFile(file, bytes) ? CHART_OK : CHART_ERR_OUTPUT;
}

}  // extern "C"
