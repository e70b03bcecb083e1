// The clipboard, in-process.
//
// EmptyClipboard makes the window that opened the clipboard its owner, after sending
// WM_DESTROYCLIPBOARD to the previous owner and freeing the data: global blocks with
// GlobalFree, GDI objects (CF_BITMAP, CF_PALETTE, CF_DSPBITMAP, CF_GDIOBJFIRST..LAST)
// with DeleteObject, metafile pictures with their metafile; private formats
// (CF_PRIVATEFIRST..LAST) are the owner's to free. SetClipboardData with NULL data
// promises the format: the owner gets WM_RENDERFORMAT when someone asks for it and
// WM_RENDERALLFORMATS before it is destroyed; what it has not rendered by then is
// dropped. While rendering, the owner may call SetClipboardData without opening the
// clipboard. With a desktop clipboard (the SDL backend), text set goes to it when the
// clipboard closes; text promised is rendered and goes there when the backend next
// waits for input (FinishDesktopExport): the desktop cannot ask for it later, and the
// owner may keep what it renders from only once the copy has returned. A CF_BITMAP set
// in a copy without text goes to the desktop as a PNG when the clipboard closes, if the
// backend offers pictures; a promised one stays here.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/win/src/user/user_internal.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"

namespace win::detail {

namespace {
struct Clipboard {
  bool open = false;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::vector<ClipboardEntry> entries;  // in the order they were set
  int rendering = 0;
  std::vector<UINT> renderingFormats;
};
Clipboard& Clip() {
  static auto* c = new Clipboard;
  return *c;
}

ClipboardEntry* Find(UINT format) {
  for (auto& e : Clip().entries)
    if (e.format == format) return &e;
  return nullptr;
}

void FreeData(UINT format, HANDLE data) {
  if (!data) return;
  if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP ||
      (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST)) {
    DeleteObject(static_cast<HGDIOBJ>(data));
    return;
  }
  if (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) return;
  HGLOBAL block = static_cast<HGLOBAL>(data);
  if ((format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT)) {
    // METAFILEPICT: mm, xExt, yExt, then the 16-bit metafile handle.
    if (auto* p = static_cast<const BYTE*>(GlobalLock(block))) {
      WORD mf;
      std::memcpy(&mf, p + 6, 2);
      GlobalUnlock(block);
      if (mf) DeleteMetaFile(WordToHandle<HMETAFILE>(mf));
    }
  }
  GlobalFree(block);
}

void FreeAll() {
  auto entries = std::move(Clip().entries);
  Clip().entries.clear();
  for (auto& e : entries) FreeData(e.format, e.data);
}

const DesktopClipboard*& Bridge() {
  static const DesktopClipboard* bridge = nullptr;
  return bridge;
}
bool g_textSet = false;  // CF_TEXT set since the clipboard was opened
bool g_textPromised = false;  // CF_TEXT promised and not yet rendered for the desktop
bool g_bitmapSet = false;  // CF_BITMAP set (not promised) since the clipboard was opened

// Takes in text another program put on the desktop clipboard.
void Import() {
  Clipboard& c = Clip();
  const DesktopClipboard* b = Bridge();
  std::string text;
  if (!b || c.open || c.rendering || !b->takeChanged(&text)) return;
  HWND previous = c.owner;
  if (previous && GetWindowPtr(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  c.owner = nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return;
  if (char* p = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  c.entries.push_back({CF_TEXT, block});
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The bitmap as a PNG file's bytes; false when it cannot be read.
bool BitmapAsPng(HBITMAP bitmap, std::string* png) {
  BITMAP bm{};
  if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  const int w = bm.bmWidth, h = bm.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
  std::vector<BYTE> bits(stride * static_cast<size_t>(h));
  HDC screen = GetDC(nullptr);
  int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (lines != h) return false;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int imageStride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < h; ++y) {
    const BYTE* from = bits.data() + stride * static_cast<size_t>(h - 1 - y);  // bottom-up
    auto* to = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(imageStride) * y);
    for (int x = 0; x < w; ++x, from += 3) to[x] = 0xFF000000u | from[2] << 16 | from[1] << 8 | from[0];
  }
  cairo_surface_mark_dirty(image);
  png->clear();
  bool ok = cairo_surface_write_to_png_stream(image, AppendPng, png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

void ExportPicture(const DesktopClipboard& b) {
  ClipboardEntry* e = Find(CF_BITMAP);
  std::string png;
  if (b.publishPicture && e && e->data && BitmapAsPng(static_cast<HBITMAP>(e->data), &png)) b.publishPicture(png);
}

void Export() {
  const DesktopClipboard* b = Bridge();
  bool bitmapSet = g_bitmapSet;
  g_bitmapSet = false;
  if (b && !g_textSet && bitmapSet) ExportPicture(*b);
  if (!b || !g_textSet) return;
  g_textSet = false;
  ClipboardEntry* e = Find(CF_TEXT);
  g_textPromised = e && !e->data;
  if (!e || !e->data) return;
  HGLOBAL block = static_cast<HGLOBAL>(e->data);
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return;
  std::string text(p, strnlen(p, GlobalSize(block)));
  GlobalUnlock(block);
  b->publish(text);
}

bool MayWrite() {
  Clipboard& c = Clip();
  return c.open || c.rendering > 0;
}
}  // namespace

void SetDesktopClipboard(const DesktopClipboard* bridge) { Bridge() = bridge; }

void FinishDesktopExport() {
  Clipboard& c = Clip();
  if (!g_textPromised || c.open || c.rendering) return;
  g_textPromised = false;
  ClipboardEntry* e = Find(CF_TEXT);
  if (!Bridge() || !e || e->data || !c.owner || !GetWindowPtr(c.owner)) return;
  ++c.rendering;
  c.renderingFormats.push_back(CF_TEXT);
  SendMessage(c.owner, WM_RENDERFORMAT, CF_TEXT, 0);
  c.renderingFormats.pop_back();
  --c.rendering;
  if (g_textSet) Export();
}

void ClipboardWindowDestroyed(HWND hwnd) {
  Clipboard& c = Clip();
  if (c.owner == hwnd) {
    bool delayed = std::any_of(c.entries.begin(), c.entries.end(),
                               [](const ClipboardEntry& e) { return !e.data; });
    if (delayed) {
      ++c.rendering;
      SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
      --c.rendering;
    }
    auto& v = c.entries;
    v.erase(std::remove_if(v.begin(), v.end(), [](const ClipboardEntry& e) { return !e.data; }),
            v.end());
    c.owner = nullptr;
  }
  if (c.open && c.openWindow == hwnd) {
    c.open = false;
    c.openWindow = nullptr;
  }
}

}  // namespace win::detail

using namespace win::detail;

BOOL OpenClipboard(HWND hwnd) {
  Clipboard& c = Clip();
  if (hwnd && !GetWindowPtr(hwnd)) return FALSE;
  if (c.open) return c.openWindow == hwnd ? TRUE : FALSE;
  Import();
  g_textSet = false;
  g_bitmapSet = false;
  c.open = true;
  c.openWindow = hwnd;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = Clip();
  if (!c.open) return FALSE;
  c.open = false;
  c.openWindow = nullptr;
  Export();
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = Clip();
  if (!c.open) return FALSE;
  HWND previous = c.owner;
  if (previous && GetWindowPtr(previous)) SendMessage(previous, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  g_textPromised = false;
  c.owner = c.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = Clip();
  if (!format || !MayWrite()) return nullptr;
  // A promise needs an owner to keep it.
  if (!data && !(c.owner && GetWindowPtr(c.owner))) return nullptr;
  if (ClipboardEntry* e = Find(format)) {
    if (e->data != data) FreeData(format, e->data);
    e->data = data;
  } else {
    c.entries.push_back({format, data});
  }
  if (format == CF_TEXT && (data || c.open)) g_textSet = true;
  if (format == CF_BITMAP && data && c.open) g_bitmapSet = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = Clip();
  if (!c.open) return nullptr;
  ClipboardEntry* e = Find(format);
  if (!e) return nullptr;
  if (!e->data && c.owner && GetWindowPtr(c.owner) &&
      std::find(c.renderingFormats.begin(), c.renderingFormats.end(), format) ==
          c.renderingFormats.end()) {
    ++c.rendering;
    c.renderingFormats.push_back(format);
    SendMessage(c.owner, WM_RENDERFORMAT, format, 0);
    c.renderingFormats.pop_back();
    --c.rendering;
    e = Find(format);
  }
  return e ? e->data : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Import();
  return Find(format) ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = Clip();
  if (!c.open) return 0;
  auto& v = c.entries;
  if (format == 0) return v.empty() ? 0 : v.front().format;
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i].format == format) return v[i + 1].format;
  return 0;
}

int CountClipboardFormats() { return static_cast<int>(Clip().entries.size()); }

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) return 0;
  return AddRegisteredName(name);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  const std::string* name = RegisteredName(format);
  if (!name || !buffer || size <= 0) return 0;
  size_t n = std::min(name->size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, name->data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

HWND GetClipboardOwner() {
  HWND owner = Clip().owner;
  return GetWindowPtr(owner) ? owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = Clip();
  return c.open ? c.openWindow : nullptr;
}

int GetPriorityClipboardFormat(const UINT* formats, int count) {
  if (Clip().entries.empty()) return 0;
  if (!formats) return -1;
  for (int i = 0; i < count; ++i)
    if (Find(formats[i])) return static_cast<int>(formats[i]);
  return -1;
}
