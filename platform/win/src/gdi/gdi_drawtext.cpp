// DrawText: lines broken at CR/LF and, with DT_WORDBREAK, at blanks that keep a
// line inside the rectangle; tabs expanded; "&" marks the next character as a
// mnemonic (underlined) and "&&" stands for "&". All measuring goes through
// GetTextExtentPoint, so what DT_CALCRECT answers is what is drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/src/gdi/gdi_internal.h"

namespace win::gdi {

// Splits the text into paragraphs, then into lines stored as a DtLine each, with the prefix
// characters already resolved and the width measured. Only once the whole list exists are the
// total height, the DT_CALCRECT answer or the starting y worked out, so measuring and drawing
// share one layout. The drawing pass overrides the DC's text alignment for its duration and puts
// it back at the end.
struct DtLine {
  std::string text;   // prefixes resolved
  int mnemonic = -1;  // index of the underlined character
  int width = 0;
};

static int Extent(HDC hdc, const std::string& s, bool tabs, int tabWidth) {
  if (!tabs || s.find('\t') == std::string::npos) {
    SIZE sz{};
    GetTextExtentPoint(hdc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
  int t[1] = {tabWidth};
  // The low word of the result is the width and the high word the height.
  return LOWORD(GetTabbedTextExtent(hdc, s.data(), static_cast<int>(s.size()), 1, t));
}

static DtLine Resolve(const std::string& raw, bool prefix) {
  DtLine l;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (prefix && raw[i] == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        l.text += '&';
        ++i;
        continue;
      }
      // The index counts resolved characters, so "&&a&b" gives the text "&ab" with mnemonic 2. A
      // later mark replaces an earlier one, and a lone "&" at the end is dropped without marking
      // anything.
      if (i + 1 < raw.size()) l.mnemonic = static_cast<int>(l.text.size());
      continue;
    }
    l.text += raw[i];
  }
  return l;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT fmt) {
  Dc* dc = GetDc(hdc);
  if (!dc || !text || !rect) return 0;
  std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  bool tabs = fmt & DT_EXPANDTABS;
  int tabChars = (fmt & DT_TABSTOP) ? ((fmt >> 8) & 0xFF) : 8;
  if (tabChars == 0) tabChars = 8;
  // With the default 8 characters and an average width of 7, stops fall every 56 logical units.
  int tabWidth = tabChars * std::max<int>(1, tm.tmAveCharWidth);
  bool prefix = !(fmt & DT_NOPREFIX);
  int maxW = rect->right - rect->left;

  // Split into paragraphs, then into lines.
  std::vector<std::string> paras;
  if (fmt & DT_SINGLELINE) {
    paras.push_back(all);
  } else {
    std::string cur;
    for (size_t i = 0; i < all.size(); ++i) {
      char c = all[i];
      if (c == '\r' || c == '\n') {
        paras.push_back(cur);
        cur.clear();
        if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      } else {
        cur += c;
      }
    }
    // The last piece is kept even when empty: "a\n" makes two lines, and empty text still makes
    // one.
    paras.push_back(cur);
  }
  std::vector<DtLine> lines;
  for (const std::string& p : paras) {
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) {
      DtLine l = Resolve(p, prefix);
      l.width = Extent(hdc, l.text, tabs, tabWidth);
      lines.push_back(l);
      continue;
    }
    // Greedy: take words while the line fits; a word wider than the rectangle
    // stands on its own line.
    size_t i = 0;
    // The body runs at least once, so an empty paragraph still yields a blank line.
    do {
      size_t lineStart = i, lastFit = std::string::npos;
      size_t j = i;
      while (true) {
        while (j < p.size() && p[j] != ' ') ++j;
        DtLine cand = Resolve(p.substr(lineStart, j - lineStart), prefix);
        int w = Extent(hdc, cand.text, tabs, tabWidth);
        // With "aa bb cc" and room for "aa bb", lastFit goes 2, then 5; the candidate ending at 8
        // is too wide, so the line is [0, 5) and the next starts at 6. A first word that is too
        // wide passes this test and is accepted below, which leaves lastFit set on every exit.
        if (w > maxW && lastFit != std::string::npos) break;
        lastFit = j;
        if (w > maxW || j >= p.size()) break;
        ++j;
      }
      DtLine l = Resolve(p.substr(lineStart, lastFit - lineStart), prefix);
      while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
      l.width = Extent(hdc, l.text, tabs, tabWidth);
      lines.push_back(l);
      i = lastFit;
      while (i < p.size() && p[i] == ' ') ++i;
    } while (i < p.size());
  }

  int total = lineH * static_cast<int>(lines.size());
  // Opposite signs mean logical y grows upwards, so moving down the page must subtract; dir
  // carries that sign.
  bool yUp = (dc->s.xf.vey < 0) != (dc->s.xf.wey < 0);
  int dir = yUp ? -1 : 1;
  if (fmt & DT_CALCRECT) {
    int w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    // Left and top stay as given. With top 100, total 40 and dir -1, bottom becomes 60.
    rect->right = static_cast<SHORT>(rect->left + w);
    rect->bottom = static_cast<SHORT>(rect->top + dir * total);
    return total;
  }
  int y = rect->top;
  if (fmt & DT_SINGLELINE) {
    int span = std::abs(rect->bottom - rect->top);
    if (fmt & DT_VCENTER) y = rect->top + dir * ((span - lineH) / 2);
    else if (fmt & DT_BOTTOM) y = rect->bottom - dir * lineH;
  }
  UINT oldAlign = dc->s.textAlign;
  // The x and y computed below are the top left corner of each line, so the caller's alignment
  // must not shift them again. Assigning the field writes no metafile record, hence the explicit
  // one here and another on restoring.
  dc->s.textAlign = TA_LEFT | TA_TOP;
  if (dc->recorder) MfRecord(*dc, META_SETTEXTALIGN, {TA_LEFT | TA_TOP});
  UINT opts = (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  const RealizedFont& rf = Realize(*dc);
  for (const DtLine& l : lines) {
    int x = rect->left;
    if (fmt & DT_CENTER) x = rect->left + (maxW - l.width) / 2;
    else if (fmt & DT_RIGHT) x = rect->right - l.width;
    if (tabs && l.text.find('\t') != std::string::npos) {
      // Stops count from the line's own x, matching Extent, which measures from 0.
      int t[1] = {tabWidth};
      TabbedTextOut(hdc, x, y, l.text.data(), static_cast<int>(l.text.size()), 1, t, x);
    } else {
      ExtTextOut(hdc, x, y, opts, rect, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
    }
    // Trimming trailing blanks can leave the index past the end of the text.
    if (l.mnemonic >= 0 && l.mnemonic < static_cast<int>(l.text.size())) {
      // Both edges are measured from the start of the line, so tabs and rounding before the
      // character are included.
      int x0 = x + Extent(hdc, l.text.substr(0, static_cast<size_t>(l.mnemonic)), tabs, tabWidth);
      int x1 = x + Extent(hdc, l.text.substr(0, static_cast<size_t>(l.mnemonic) + 1), tabs, tabWidth);
      int ul = tm.tmAscent + dir * std::max(1, HToLog(*dc, 1));
      HBRUSH br = CreateSolidBrush(dc->s.text);
      RECT u;
      int yy = y + dir * ul;
      int thick = std::max(1, HToLog(*dc, rf.underlineThickness));
      SetRect(&u, x0, std::min(yy, yy + dir * thick), x1, std::max(yy, yy + dir * thick));
      if (!(fmt & DT_NOCLIP)) IntersectRect(&u, &u, rect);
      FillRect(hdc, &u, br);
      DeleteObject(br);
    }
    y += dir * lineH;
  }
  dc->s.textAlign = oldAlign;
  if (dc->recorder) MfRecord(*dc, META_SETTEXTALIGN, {static_cast<int>(oldAlign)});
  return total;
}
