// Printing a result table on the default printer (the PDF printer unless WIN.INI names
// another). The printout reads like the screen, laid out for the printed font:
//
// 1. Measure: every row is fetched in display order (printing is the user's request for
//    every row) and each shown column takes the width of its bold heading or its widest
//    printed cell, whichever is wider, but never more than the page is wide.
// 2. Lay out: the columns are dealt left to right onto strips as wide as the page; a
//    strip holds at least one column, and a column as wide as the page is clipped at
//    its edge. Cells keep a gap to the next column and are clipped before it, so no
//    text runs into its neighbour.
// 3. Print: each strip prints all rows on as many pages as they take, then the next
//    strip follows (pages down, then across). Every page carries the title, its page
//    number and the strip's headings. Numbers and dates are right-aligned, as on the
//    screen, and so are their headings.
//
// Invariant after 2: every strip's columns fit between the margins.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/host/kernel_texts.h"
#include "platform/appkrn/table/table_control.h"
#include "platform/appkrn/table/table_rows.h"
#include "platform/win/invariant.h"

using namespace appkrn::table;
using appkrn::KrnText;
using appkrn::KrnTextf;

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

// What a cell prints: its first line, as the screen shows a cell on one line; a long
// value no further than a page could ever show.
std::string PrintedText(const std::string& cell) {
  constexpr size_t kMost = 512;
  size_t end = std::min(cell.find_first_of("\r\n"), kMost);
  return end >= cell.size() ? cell : cell.substr(0, end);
}

int Extent(HDC dc, const std::string& s) {
  return s.empty() ? 0 : LOWORD(GetTextExtent(dc, s.data(), static_cast<int>(s.size())));
}

struct PrintColumn {
  int index = 0;  // into Table::columns
  bool numeric = false;
  std::string heading;
  int width = 0;  // of its text, without the gap
};

struct Strip {
  size_t first = 0, end = 0;  // columns [first, end)
};

// Deals the columns onto strips no wider than `room`; widths are capped to it first.
std::vector<Strip> LayOut(std::vector<PrintColumn>& columns, int room, int gap) {
  std::vector<Strip> strips;
  int x = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    columns[i].width = std::min(columns[i].width, room);
    if (strips.empty() || x + columns[i].width > room) {
      strips.push_back({i, i});
      x = 0;
    }
    strips.back().end = i + 1;
    x += columns[i].width + gap;
  }
  if (strips.empty()) strips.push_back({0, 0});
#ifndef NDEBUG
  for (const Strip& s : strips) {
    int w = 0;
    for (size_t i = s.first; i < s.end; ++i) w += columns[i].width + (i > s.first ? gap : 0);
    ORVEK_INVARIANT(w <= room, "a strip's columns fit between the margins");
  }
#endif
  return strips;
}

// One line of cells (or headings) of a strip, each clipped to its own width.
void PrintLine(HDC dc, const std::vector<PrintColumn>& columns, const Strip& strip, int left, int y, int height,
               int gap, const std::vector<std::string>& texts) {
  int x = left;
  for (size_t i = strip.first; i < strip.end; ++i) {
    const PrintColumn& c = columns[i];
    const std::string& s = texts[i - strip.first];
    if (!s.empty()) {
      RECT clip;
      SetRect(&clip, x, y, x + c.width, y + height);
      int at = c.numeric ? std::max(x, x + c.width - Extent(dc, s)) : x;
      ExtTextOut(dc, at, y, ETO_CLIPPED, &clip, s.data(), static_cast<UINT>(s.size()), nullptr);
    }
    x += c.width + gap;
  }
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
  LOGFONT lf{};
  if (t->font) GetObject(t->font, sizeof lf, &lf);
  else strcpy(lf.lfFaceName, "Arial");
  lf.lfHeight = static_cast<SHORT>(-(10 * dpi / 72));
  lf.lfWidth = 0;
  lf.lfWeight = FW_NORMAL;
  HFONT font = CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int line = tm.tmHeight + tm.tmExternalLeading + dpi / 48;
  int margin = dpi / 2;
  int room = pageW - 2 * margin;
  int gap = std::max<int>(2 * tm.tmAveCharWidth, dpi / 8);
  std::string name = title && *title ? title : KrnText(IDS_TBL_PRINTNAME);

  // Measure: headings in bold, then every row's cells.
  std::vector<PrintColumn> columns;
  char text[256];
  SelectObject(dc, bold);
  for (int p = 0; p < static_cast<int>(t->order.size()); ++p) {
    if (!IsShown(*t, p)) continue;
    const Column& c = t->columns[t->order[p]];
    PrintColumn pc;
    pc.index = t->order[p];
    pc.numeric = c.numeric && !c.isLong;
    GetWindowText(c.heading, text, sizeof text);
    pc.heading = text;
    pc.width = Extent(dc, pc.heading);
    columns.push_back(pc);
  }
  SelectObject(dc, font);
  std::vector<LONG> rows;
  for (LONG idx = 0;;) {
    LONG row = RowAtDisplay(*t, idx);
    if (row == TBL_NOROW) break;
    if (!FetchRow(*t, row)) {
      // A refused fetch ends the result (the insert rows follow the last row); a row
      // the document cannot deliver inside a fixed count is left out.
      if (!IsWindow(table)) break;
      if (RowAtDisplay(*t, idx) == row) ++idx;
      continue;
    }
    rows.push_back(row);
    for (PrintColumn& c : columns)
      if (c.width < room) c.width = std::max(c.width, Extent(dc, PrintedText(CellText(*t, row, c.index))));
    ++idx;
  }
  bool ok = IsWindow(table);
  std::vector<Strip> strips = LayOut(columns, room, gap);

  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = name.c_str();
  bool started = ok && StartDoc(dc, &di) > 0;
  ok = started;
  int page = 0;
  std::vector<std::string> texts;
  for (const Strip& strip : strips) {
    size_t next = 0;
    do {
      if (!ok || StartPage(dc) <= 0) {
        ok = false;
        break;
      }
      ++page;
      int y = margin;
      // The title line: the title, clipped before the page number at the right.
      SelectObject(dc, bold);
      std::string number = KrnTextf(IDS_TBL_PAGE, page);
      int numberW = Extent(dc, number);
      TextOut(dc, pageW - margin - numberW, y, number.data(), static_cast<int>(number.size()));
      RECT clip;
      SetRect(&clip, margin, y, std::max(margin, pageW - margin - numberW - gap), y + line);
      ExtTextOut(dc, margin, y, ETO_CLIPPED, &clip, name.data(), static_cast<UINT>(name.size()), nullptr);
      y += line * 3 / 2;
      texts.clear();
      for (size_t i = strip.first; i < strip.end; ++i) texts.push_back(columns[i].heading);
      PrintLine(dc, columns, strip, margin, y, line, gap, texts);
      y += line;
      SelectObject(dc, font);
      // At least one row a page, however small the paper.
      for (bool first = true; next < rows.size() && (first || y + line <= pageH - margin); first = false) {
        texts.clear();
        for (size_t i = strip.first; i < strip.end; ++i)
          texts.push_back(PrintedText(CellText(*t, rows[next], columns[i].index)));
        PrintLine(dc, columns, strip, margin, y, line, gap, texts);
        y += line;
        ++next;
      }
      if (EndPage(dc) <= 0) ok = false;
    } while (ok && next < rows.size());
    if (!ok) break;
  }
  if (ok) EndDoc(dc);
  else if (started) AbortDoc(dc);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteObject(bold);
  DeleteDC(dc);
  return ok;
}

}  // extern "C"
