#include "platform/win/src/gdi_internal.h"
namespace win::gdi {
struct Metafile {};
struct PrintJob {};
void MetafileDeleter::operator()(Metafile* m) const { delete m; }
void PrintJobDeleter::operator()(PrintJob* m) const { delete m; }
bool MfRecord(Dc& dc, WORD, std::initializer_list<int>) { return false; }
bool MfRecordWords(Dc&, WORD, const std::vector<WORD>&) { return false; }
bool MfSelectObject(Dc&, HGDIOBJ, HGDIOBJ*) { return false; }
void MfDeleteObject(HGDIOBJ) {}
bool MfFillRect(Dc&, const RECT&, HBRUSH) { return false; }
bool MfFrameRect(Dc&, const RECT&, HBRUSH) { return false; }
bool MfRegionOp(Dc&, WORD, HRGN, HBRUSH, int, int) { return false; }
bool MfBlt(Dc&, int, int, int, int, Dc*, int, int, int, int, DWORD) { return false; }
bool MfTextOut(Dc&, int, int, std::string_view) { return false; }
bool MfExtTextOut(Dc&, int, int, UINT, const RECT*, std::string_view, const int*) { return false; }
void DestroyMetafileDc(Dc&) {}
void DestroyPrintJob(Dc&) {}
void TextPrinterPut(Dc&, int, int, std::string_view) {}
bool OpenPrinterDc(Dc&, LPCSTR, LPCSTR, LPCSTR, const DEVMODE*) { return false; }
Pixels& Screen() {
  static Pixels p = [] { Pixels q; q.width = 1024; q.height = 768; q.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768); return q; }();
  return p;
}
}
