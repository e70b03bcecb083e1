// Printing a result table on the default printer (the PDF printer unless WIN.INI names
// another): a title line and the column headings on every page, then the rows in display
// order. Printing is the user's request for every row, so rows are fetched to the end.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/appkrn/table/table_control.h"
#include "platform/appkrn/host/kernel_texts.h"

using namespace appkrn::table;
using appkrn::KrnText;

namespace {

HDC DefaultPrinterDC() {
  char device[128];
  GetProfileString("windows", "device", "", device, sizeof device);
  std::string d = device, name, driver, port;
  size_t a = d.find(','), b = a == std::string::npos ? a : d.find(',', a + 1);
  if (a != std::string::npos && b != std::string::npos) {
    name = d.substr(0, a);
    driver = d.substr(a + 1, b - a - 1);
    port = d.substr(b + 1);
    if (HDC dc = CreateDC(driver.c_str(), name.c_str(), port.c_str(), nullptr)) return dc;
  }
  return CreateDC("PDF", "Orvek PDF", "FILE:", nullptr);
}

}  // namespace

extern "C" {

BOOL PRNTPRINTTABLE(HWND table, LPCSTR title) {
  Table* t = TableFromWindow(table);
  if (!t || !EndEdit(*t, true)) return FALSE;
  HDC dc = DefaultPrinterDC();
  if (!dc) return FALSE;
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
  double scale = dpi / 96.0;
  LOGFONT lf{};
  if (t->font) GetObject(t->font, sizeof lf, &lf);
  else strcpy(lf.lfFaceName, "Arial");
  lf.lfHeight = static_cast<SHORT>(-(10 * dpi / 72));
  lf.lfWidth = 0;
  HFONT font = CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int line = tm.tmHeight + tm.tmExternalLeading + dpi / 48;
  int margin = dpi / 2;
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = title && *title ? title : KrnText(IDS_TBL_PRINTNAME);
  BOOL ok = StartDoc(dc, &di) > 0;
  LONG idx = 0;
  bool more = true;
  auto columnsOut = [&](int y, bool headings, LONG row) {
    int x = margin;
    char text[256];
    for (int p = 0; p < static_cast<int>(t->order.size()); ++p) {
      if (!IsShown(*t, p)) continue;
      const Column& c = t->columns[t->order[p]];
      int w = static_cast<int>(c.width * scale);
      if (x + w > pageW - margin) break;  // columns past the page width are left out
      std::string s;
      if (headings) {
        GetWindowText(c.heading, text, sizeof text);
        s = text;
      } else if (!c.isLong) {
        s = CellText(*t, row, t->order[p]);
      }
      RECT clip;
      SetRect(&clip, x, y, x + w - dpi / 24, y + line);
      ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, s.data(), static_cast<UINT>(s.size()), nullptr);
      x += w;
    }
  };
  while (ok && more) {
    if (StartPage(dc) <= 0) {
      ok = FALSE;
      break;
    }
    int y = margin;
    SelectObject(dc, bold);
    if (di.lpszDocName) TextOut(dc, margin, y, di.lpszDocName, static_cast<int>(strlen(di.lpszDocName)));
    y += line * 3 / 2;
    columnsOut(y, true, TBL_NOROW);
    y += line;
    SelectObject(dc, font);
    bool any = false;
    while (y + line <= pageH - margin) {
      LONG row = RowAtDisplay(*t, idx);
      if (row == TBL_NOROW) {
        more = false;
        break;
      }
      if (!FetchRow(*t, row)) {
        // A refused fetch ends the result (the insert rows follow the last row); a row
        // the document cannot deliver inside a fixed count is left out.
        if (RowAtDisplay(*t, idx) == row) ++idx;
        continue;
      }
      columnsOut(y, false, row);
      y += line;
      ++idx;
      any = true;
    }
    if (EndPage(dc) <= 0) ok = FALSE;
    if (!any) more = false;
  }
  if (ok) EndDoc(dc);
  else AbortDoc(dc);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteObject(bold);
  DeleteDC(dc);
  return ok;
}

}  // extern "C"
