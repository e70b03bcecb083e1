// The EDIT class: single-line and multi-line edits with selection, caret, scrolling,
// word wrap, read-only and password modes, a text limit, one level of undo and the
// clipboard.
//
// The text is kept as the user sees it: multi-line edits break lines with CR LF. A
// multi-line edit without ES_AUTOHSCROLL wraps long lines at word boundaries; those
// soft breaks are not in the text unless EM_FMTLINES(TRUE) asks for them, and then
// WM_GETTEXT shows each as CR CR LF. The selection is an anchor and a caret position
// (EM_GETSEL answers them ordered). Every change of the text sends EN_UPDATE, then
// EN_CHANGE after the edit has redrawn, as Windows 3.x does.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/win_kernel.h"

namespace win::dlg {

namespace {
// One laid-out line as a range of offsets into Edit::text. The text "ab\r\ncd" gives {0, 2, 2} and
// {4, 2, 0}: after a hard line the next one starts at start + length + breakLength.
struct Line {
  int start = 0;
  int length = 0;  // characters on the line, without the break
  int breakLength = 0;  // 2 for CR LF, 0 for a soft break or the end
};

// State of one edit window. The fields lines, tabPixels and lineHeight are derived by Layout,
// which has to run after a change of text, font, tab stops, rectangle or password character and
// before lines is used again. Style bits are not copied here but read from the window.
struct Edit {
  std::string text;
  // Byte offsets into text. The anchor stays while the caret moves; equal values mean that nothing
  // is selected.
  int anchor = 0, caret = 0;
  // Counts bytes, so a CR LF takes two. Replace enforces it; SetText does not.
  int limit = 30000;
  bool modified = false;
  // A full copy of the text before the last undoable change, with the selection of that moment.
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  // Zero shows the text as it is. Any other value is drawn in place of each character and also
  // blocks copying.
  char password = 0;
  HFONT font = nullptr;
  // Index into lines, so wrapped lines count as well as hard ones.
  int firstLine = 0;
  int xOffset = 0;  // pixels scrolled to the left
  bool focus = false;
  // True from the button press until its release or the loss of focus, while mouse moves extend
  // the selection.
  bool tracking = false;
  bool fmtLines = false;
  bool hasRect = false;
  // Replaces the client area for layout once hasRect is set; a later WM_SIZE leaves it as it is.
  RECT rect = {};
  std::vector<int> tabStops;  // dialog units
  std::vector<int> tabPixels;  // the same in pixels of the font, made by Layout
  std::vector<Line> lines;
  int lineHeight = 16;
  bool redraw = true;
};

// The map is allocated once and not destroyed at exit. Its nodes do not move, so an Edit pointer
// stays good while other edits come and go, until its own entry is erased in WM_NCDESTROY.
std::map<HWND, Edit>& Edits() {
  static auto* m = new std::map<HWND, Edit>;
  return *m;
}
// Null for a window without state. Code that notifies the parent calls this again afterwards,
// because the parent's handler may have destroyed the edit.
Edit* Get(HWND h) {
  auto it = Edits().find(h);
  return it == Edits().end() ? nullptr : &it->second;
}
DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

RECT FormatRect(HWND h, const Edit& e) {
  if (e.hasRect) return e.rect;
  RECT r;
  GetClientRect(h, &r);
  // A little room at the sides, as Windows leaves.
  InflateRect(&r, -1, 0);
  // A window under two pixels wide would turn inside out: width 0 gives left 1 and right -1, which
  // becomes an empty rectangle at 1.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Tab stops in pixels: given ones in dialog units, or every 8 average characters.
std::vector<int> PixelTabs(const Edit& e) {
  int bx, by;
  FontBaseUnits(e.font, &bx, &by);
  std::vector<int> v;
  if (e.tabStops.empty()) {
    // A single entry makes the tabbed text functions repeat that distance along the whole line.
    v.push_back(bx * 8);
  } else {
    // Four horizontal dialog units are one base width: a stop at 32 with bx 8 lies at 64 pixels.
    for (int t : e.tabStops) v.push_back(MulDiv(t, bx, 4));
  }
  return v;
}

// The replacement keeps the length, so offsets into the shown string match offsets into the text.
// Measuring and painting both go through here and therefore agree for password edits.
std::string Shown(const Edit& e, int start, int count) {
  std::string s = e.text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
  if (e.password) std::fill(s.begin(), s.end(), e.password);
  return s;
}

// Width in pixels of a piece as it is shown, taken from the low word of the extent. Tabs are
// expanded from the beginning of the measured piece.
int TextWidth(HDC dc, const Edit& e, int start, int count) {
  if (count <= 0) return 0;
  std::string s = Shown(e, start, count);
  return LOWORD(GetTabbedTextExtent(dc, s.c_str(), static_cast<int>(s.size()), static_cast<int>(e.tabPixels.size()),
                                    e.tabPixels.data()));
}

// Rebuilds the line table and the font measures from the current text. At least one line comes out
// even for an empty text, and the code that indexes lines relies on that.
void Layout(HWND h, Edit& e) {
  // Comes first because TextWidth uses these stops while the lines are being wrapped.
  e.tabPixels = PixelTabs(e);
  MeasureDc dc(e.font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc.get(), &tm);
  e.lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
  e.lines.clear();
  const std::string& t = e.text;
  int n = static_cast<int>(t.size());
  if (!Multi(h)) {
    // Single-line edits are one line over the whole text, whatever its width.
    e.lines.push_back({0, n, 0});
    return;
  }
  bool wrap = !(Style(h) & ES_AUTOHSCROLL);
  RECT fr = FormatRect(h, e);
  int width = fr.right - fr.left;
  int i = 0;
  for (;;) {
    // Runs on to the next CR LF or the end of the text. A CR or LF standing alone does not end the
    // line and stays an ordinary character.
    int end = i;
    while (end < n && !(t[end] == '\r' && end + 1 < n && t[end + 1] == '\n')) ++end;
    // [i, end) is a hard line
    int pos = i;
    if (wrap && width > 0) {
      // Cuts soft lines off the front until the remainder fits; that remainder becomes the last
      // line of this hard line.
      while (pos < end && TextWidth(dc.get(), e, pos, end - pos) > width) {
        // The longest piece that fits, broken after a blank where there is one.
        int fit = pos;
        // Binary search on the piece length. With room for 7 characters of a fixed-width font,
        // "hello world" tries 6 (fits), 9 (too wide), 7 (fits) and 8 (too wide), so fit ends at 7.
        int lo = pos + 1, hi = end;
        while (lo <= hi) {
          int mid = (lo + hi) / 2;
          if (TextWidth(dc.get(), e, pos, mid - pos) <= width) {
            fit = mid;
            lo = mid + 1;
          } else {
            hi = mid - 1;
          }
        }
        // Takes one character even when none fits, otherwise pos would not advance and the loop
        // would not end.
        if (fit == pos) fit = pos + 1;
        int brk = fit;
        // Walks back to the last blank within the fitting piece. In "hello world" with fit 7 the
        // blank at offset 5 gives brk 6, so the lines are "hello " and "world". A word without a
        // blank before it is split at fit.
        for (int k = fit; k > pos; --k)
          if (t[k - 1] == ' ' || t[k - 1] == '\t') {
            brk = k;
            break;
          }
        // Blanks after the break stay on the line they end.
        while (brk < end && t[brk] == ' ') ++brk;
        // The length includes the blanks at the end, so soft lines follow each other without a
        // gap.
        e.lines.push_back({pos, brk - pos, 0});
        pos = brk;
      }
    }
    bool hard = end < n;
    // Also adds an empty line where nothing is left: "ab\r\n" ends with {4, 0, 0}, the line on
    // which the caret stands after the break.
    e.lines.push_back({pos, end - pos, hard ? 2 : 0});
    if (!hard) break;
    i = end + 2;
  }
}

int LineOf(const Edit& e, int index) {
  for (size_t k = 0; k < e.lines.size(); ++k) {
    const Line& l = e.lines[k];
    if (index < l.start + l.length + l.breakLength || k + 1 == e.lines.size()) {
      if (index <= l.start + l.length || l.breakLength) return static_cast<int>(k);
    }
  }
  return std::max(0, static_cast<int>(e.lines.size()) - 1);
}

// Counts whole lines only, and at least one, so that a page step is never zero.
int VisibleLines(HWND h, const Edit& e) {
  RECT fr = FormatRect(h, e);
  return std::max(1, (fr.bottom - fr.top) / std::max(1, e.lineHeight));
}

// Left edge of a line in client pixels. The horizontal scroll offset applies to left-aligned text
// only; the other two alignments are worked out from the line's own width.
int LineX(HWND h, const Edit& e, HDC dc, int line) {
  RECT fr = FormatRect(h, e);
  const Line& l = e.lines[static_cast<size_t>(line)];
  DWORD style = Style(h);
  int width = TextWidth(dc, e, l.start, l.length);
  int x = fr.left - e.xOffset;
  if ((style & 3) == ES_CENTER) x = fr.left + ((fr.right - fr.left) - width) / 2;
  // Leaves one pixel on the right, so the one-pixel caret at the end of the line still lies inside
  // the rectangle.
  if ((style & 3) == ES_RIGHT) x = fr.right - width - 1;
  return x;
}

// Client position of the character at an offset. Offsets inside a line break count as the end of
// the line, and lines scrolled out at the top give a y above the rectangle.
POINT PointOf(HWND h, Edit& e, int index) {
  MeasureDc dc(e.font);
  int line = LineOf(e, index);
  const Line& l = e.lines[static_cast<size_t>(line)];
  RECT fr = FormatRect(h, e);
  int x = LineX(h, e, dc.get(), line) + TextWidth(dc.get(), e, l.start, std::min(index, l.start + l.length) - l.start);
  int y = fr.top + (line - e.firstLine) * e.lineHeight;
  return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

// The reverse of PointOf: the offset nearest to a client point, with points outside the text
// pulled to the closest line and line end.
int IndexAt(HWND h, Edit& e, int x, int y) {
  MeasureDc dc(e.font);
  RECT fr = FormatRect(h, e);
  int line = e.firstLine + (y - fr.top) / std::max(1, e.lineHeight);
  // Division rounds towards zero, so y = -5 with a line height of 16 would still give the first
  // visible line. Choosing the line above it lets a drag over the top edge scroll upwards.
  if (y < fr.top) line = e.firstLine - 1;
  line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
  const Line& l = e.lines[static_cast<size_t>(line)];
  int base = LineX(h, e, dc.get(), line);
  int best = l.start;
  for (int k = 0; k <= l.length; ++k) {
    int w = TextWidth(dc.get(), e, l.start, k);
    int next = k < l.length ? TextWidth(dc.get(), e, l.start, k + 1) : w;
    // The middle of a character decides. With 8-pixel characters starting at 0, x = 3 gives offset
    // 0 because 4 > 3, while x = 5 goes on to offset 1 because 12 > 5.
    if (base + (w + next) / 2 > x || k == l.length) {
      best = l.start + k;
      break;
    }
  }
  return best;
}

void PlaceCaret(HWND h, Edit& e) {
  // The system caret is shared between windows, so an edit without the focus must not move it.
  if (!e.focus) return;
  POINT p = PointOf(h, e, e.caret);
  SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret is visible.
bool ScrollToCaret(HWND h, Edit& e) {
  bool moved = false;
  int line = LineOf(e, e.caret);
  int visible = VisibleLines(h, e);
  if (Multi(h)) {
    if (line < e.firstLine) e.firstLine = line, moved = true;
    if (line >= e.firstLine + visible) e.firstLine = line - visible + 1, moved = true;
  }
  DWORD style = Style(h);
  if (style & ES_AUTOHSCROLL) {
    MeasureDc dc(e.font);
    RECT fr = FormatRect(h, e);
    const Line& l = e.lines[static_cast<size_t>(line)];
    int cx = TextWidth(dc.get(), e, l.start, e.caret - l.start);
    int width = fr.right - fr.left;
    // Jumps a quarter of the width further than needed, so typing at the edge does not scroll on
    // each character. With width 100, offset 0 and the caret at 120 the offset becomes 45, which
    // puts the caret at 75.
    if (cx - e.xOffset > width - 1) e.xOffset = cx - width + std::max(1, width / 4), moved = true;
    // The same towards the left: with offset 45 and the caret at 30 the offset becomes 5, which
    // puts the caret at 25.
    if (cx < e.xOffset) e.xOffset = std::max(0, cx - width / 4), moved = true;
  }
  return moved;
}

// A multi-line edit's own scroll bar shows the first visible line on a 0..100 scale.
void UpdateScrollBar(HWND h, const Edit& e) {
  if (!Multi(h) || !(Style(h) & WS_VSCROLL) || !e.redraw) return;
  int lines = static_cast<int>(e.lines.size());
  SetScrollPos(h, SB_VERT, lines > 1 ? MulDiv(e.firstLine, 100, lines - 1) : 0, TRUE);
}

// Brings the window up to date after a change of text or selection. The lines must already match
// the text. Scrolling comes first, since the caret position and the scroll bar depend on the line
// and offset it chooses.
void Refresh(HWND h, Edit& e) {
  ScrollToCaret(h, e);
  if (e.redraw) InvalidateRect(h, nullptr, TRUE);
  PlaceCaret(h, e);
  UpdateScrollBar(h, e);
}

void SetSelection(HWND h, Edit& e, int anchor, int caret) {
  // Any offsets are accepted and clamped to the text, so callers need not check the range.
  int n = static_cast<int>(e.text.size());
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  // Never inside a CR LF pair.
  auto fix = [&](int i) {
    // Moves back in front of the CR: in "a\r\nb" offset 2 becomes 1.
    if (i > 0 && i < n && e.text[i - 1] == '\r' && e.text[i] == '\n') return i - 1;
    return i;
  };
  anchor = fix(anchor);
  caret = fix(caret);
  // An unchanged selection neither repaints nor scrolls back to the caret.
  if (anchor == e.anchor && caret == e.caret) return;
  e.anchor = anchor;
  e.caret = caret;
  Refresh(h, e);
}

int SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// Must run before the text is changed. It overwrites the earlier copy, which is why there is just
// one level.
void SaveUndo(Edit& e) {
  e.undoText = e.text;
  e.undoAnchor = e.anchor;
  e.undoCaret = e.caret;
  e.canUndo = true;
}

// Whether a text fits an edit that does not scroll: a single line without
// ES_AUTOHSCROLL within the width, a multi-line edit without ES_AUTOVSCROLL within its
// visible lines.
bool Fits(HWND h, Edit& e, const std::string& candidate) {
  // The candidate is put into the edit for the measuring and the old text and lines are put back
  // before returning, so nothing else may look at the edit in between.
  DWORD style = Style(h);
  bool multi = Multi(h);
  if (multi ? (style & ES_AUTOVSCROLL) != 0 : (style & ES_AUTOHSCROLL) != 0) return true;
  std::string keep = e.text;
  std::vector<Line> keepLines = e.lines;
  e.text = candidate;
  bool fits;
  if (multi) {
    Layout(h, e);
    fits = static_cast<int>(e.lines.size()) <= VisibleLines(h, e);
  } else {
    MeasureDc dc(e.font);
    RECT fr = FormatRect(h, e);
    fits = TextWidth(dc.get(), e, 0, static_cast<int>(candidate.size())) <= fr.right - fr.left;
  }
  e.text = keep;
  e.lines = keepLines;
  return fits;
}

// Replaces the selection; false when nothing could be inserted.
bool Replace(HWND h, std::string insert, bool undoable, bool notify) {
  // The common path for typing, deleting, pasting and EM_REPLACESEL. The insertion is cut to the
  // limit first and then to what fits the window; only then are the undo copy, the text, the
  // layout and the notifications dealt with, in that order.
  Edit* e = Get(h);
  if (!e) return false;
  DWORD style = Style(h);
  if (!Multi(h)) {
    // A single line keeps no line breaks.
    auto cut = insert.find_first_of("\r\n");
    if (cut != std::string::npos) insert.resize(cut);
  }
  // Only the inserted characters change case; text already in the edit is left alone.
  if (style & ES_UPPERCASE) AnsiUpperBuff(insert.data(), static_cast<UINT>(insert.size()));
  if (style & ES_LOWERCASE) AnsiLowerBuff(insert.data(), static_cast<UINT>(insert.size()));
  int s = SelStart(*e), t = SelEnd(*e);
  // The selected characters are about to go, so they count as free: limit 10, text 8 and selection
  // 3 leave room for 5. The value is negative when WM_SETTEXT has put in more than the limit.
  int room = e->limit - (static_cast<int>(e->text.size()) - (t - s));
  bool full = false;
  if (static_cast<int>(insert.size()) > room) {
    insert.resize(static_cast<size_t>(std::max(room, 0)));
    // The cut may have fallen between CR and LF, and half a break must not stay behind.
    if (insert.size() >= 1 && insert.back() == '\r') insert.pop_back();
    full = true;
  }
  std::string candidate = e->text.substr(0, static_cast<size_t>(s)) + insert + e->text.substr(static_cast<size_t>(t));
  auto with = [&](size_t n) {
    return e->text.substr(0, static_cast<size_t>(s)) + insert.substr(0, n) + e->text.substr(static_cast<size_t>(t));
  };
  if (!Fits(h, *e, candidate)) {
    // The longest beginning of the insertion that still fits.
    size_t lo = 0, hi = insert.size();
    while (lo < hi) {
      // Rounds up so that each step makes progress: with lo 3 and hi 4 a midpoint of 3 that fits
      // would repeat for ever.
      size_t mid = (lo + hi + 1) / 2;
      if (Fits(h, *e, with(mid)))
        lo = mid;
      else
        hi = mid - 1;
    }
    insert.resize(lo);
    if (!insert.empty() && insert.back() == '\r') insert.pop_back();
    candidate = with(insert.size());
    full = true;
  }
  // With a selection the work goes on even for an empty insertion, because removing the selected
  // text is itself a change.
  if (insert.empty() && s == t) {
    if (full && notify) {
      NotifyParent(h, EN_MAXTEXT);
    }
    return false;
  }
  // Has to come before the assignment below, as it copies the current text and selection.
  if (undoable) SaveUndo(*e);
  e->text = candidate;
  e->anchor = e->caret = s + static_cast<int>(insert.size());
  e->modified = true;
  Layout(h, *e);
  if (notify) NotifyParent(h, EN_UPDATE);
  // The EN_UPDATE handler may have destroyed the edit, and the old pointer would then dangle.
  if (!(e = Get(h))) return true;
  Refresh(h, *e);
  // Paints at once instead of waiting for the next WM_PAINT, so the parent sees the new text on
  // the screen when EN_CHANGE arrives.
  UpdateWindow(h);
  if (notify) NotifyParent(h, EN_CHANGE);
  if (full && notify && IsWindow(h)) NotifyParent(h, EN_MAXTEXT);
  return true;
}

// The text as WM_GETTEXT answers it. Wrapped after the blank, "hello world" comes out as "hello
// \r\r\nworld", 14 bytes instead of 11.
std::string TextWithSoftBreaks(const Edit& e) {
  if (!e.fmtLines) return e.text;
  std::string out;
  for (const Line& l : e.lines) {
    out.append(e.text, static_cast<size_t>(l.start), static_cast<size_t>(l.length + l.breakLength));
    if (l.breakLength == 0 && &l != &e.lines.back()) {
      // The blanks the wrap left at the end of the line come before the break.
      int next = (&l + 1)->start;
      out.append(e.text, static_cast<size_t>(l.start + l.length), static_cast<size_t>(next - l.start - l.length));
      out += "\r\r\n";
    }
  }
  return out;
}

void CopyToClipboard(HWND h, const Edit& e) {
  int s = SelStart(e), t = SelEnd(e);
  // Returns before the clipboard is opened, so an empty selection does not wipe what is already
  // there.
  if (s == t || e.password) return;
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  // One byte more than the selection, because CF_TEXT data ends with a NUL.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(t - s + 1));
  if (block) {
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, e.text.data() + s, static_cast<size_t>(t - s));
    p[t - s] = 0;
    GlobalUnlock(block);
    // The clipboard takes over the block here, so it is unlocked beforehand and not freed
    // afterwards.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

void Paste(HWND h) {
  if (!OpenClipboard(h)) return;
  std::string text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)))) {
      // The block size bounds the search, since the data may come from another program without a
      // closing NUL.
      text.assign(p, strnlen(p, GlobalSize(static_cast<HGLOBAL>(data))));
      GlobalUnlock(static_cast<HGLOBAL>(data));
    }
  }
  // Closed before Replace, whose notifications run the parent's code.
  CloseClipboard();
  if (!text.empty()) Replace(h, text, true, true);
}

bool ReadOnly(HWND h) { return (Style(h) & ES_READONLY) != 0; }

// Skips blanks and then the word before them: in "one two" offset 7 goes to 4 and then to 0. CR
// and LF count as blanks, so the step crosses lines. The cast keeps characters above 127 from
// reaching isspace as negative values.
int WordLeft(const Edit& e, int i) {
  while (i > 0 && std::isspace(static_cast<unsigned char>(e.text[i - 1]))) --i;
  while (i > 0 && !std::isspace(static_cast<unsigned char>(e.text[i - 1]))) --i;
  return i;
}
int WordRight(const Edit& e, int i) {
  int n = static_cast<int>(e.text.size());
  while (i < n && !std::isspace(static_cast<unsigned char>(e.text[i]))) ++i;
  while (i < n && std::isspace(static_cast<unsigned char>(e.text[i]))) ++i;
  return i;
}

void KeyDown(HWND h, Edit& e, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = static_cast<int>(e.text.size());
  int caret = e.caret;
  int line = LineOf(e, caret);
  const Line& l = e.lines[static_cast<size_t>(line)];
  // With Shift the anchor stays and the selection grows or shrinks; without it both ends meet at
  // the new place.
  auto move = [&](int to) { SetSelection(h, e, shift ? e.anchor : to, to); };
  switch (vk) {
    case VK_LEFT:
      // Without Shift an arrow key first drops the selection and goes to its edge instead of
      // moving one character on.
      if (!shift && e.anchor != e.caret) return move(SelStart(e));
      if (ctrl) return move(WordLeft(e, caret));
      // A CR LF is crossed in one step, since the caret may not stand inside it.
      if (caret > 0) return move(caret >= 2 && e.text[caret - 1] == '\n' && e.text[caret - 2] == '\r' ? caret - 2 : caret - 1);
      return move(caret);
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) return move(SelEnd(e));
      if (ctrl) return move(WordRight(e, caret));
      if (caret < n) return move(caret + 1 < n && e.text[caret] == '\r' && e.text[caret + 1] == '\n' ? caret + 2 : caret + 1);
      return move(caret);
    case VK_HOME: return move(ctrl ? 0 : l.start);
    case VK_END: return move(ctrl ? n : l.start + l.length);
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!Multi(h)) {
        // Without other lines to go to, up and down act as left and right.
        if (vk == VK_UP) return move(std::max(0, caret - 1));
        if (vk == VK_DOWN) return move(std::min(n, caret + 1));
        return;
      }
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(h, e);
      int target = line + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
      target = std::clamp(target, 0, static_cast<int>(e.lines.size()) - 1);
      // Taken before the view moves; only x is used below, to stay in the same column of pixels.
      POINT p = PointOf(h, e, caret);
      RECT fr = FormatRect(h, e);
      if (vk == VK_PRIOR || vk == VK_NEXT) {
        e.firstLine = std::clamp(e.firstLine + target - line, 0, std::max(0, static_cast<int>(e.lines.size()) - 1));
      }
      int y = fr.top + (target - e.firstLine) * e.lineHeight;
      return move(IndexAt(h, e, p.x, y));
    }
    case VK_DELETE:
      if (ReadOnly(h)) return;
      if (shift) {  // cut
        CopyToClipboard(h, e);
        Replace(h, "", true, true);
        return;
      }
      if (e.anchor == e.caret) {
        if (caret >= n) return;
        int to = caret + 1 < n && e.text[caret] == '\r' && e.text[caret + 1] == '\n' ? caret + 2 : caret + 1;
        // Selects the character or the whole CR LF after the caret and lets Replace remove it.
        // Undo brings this selection back along with the text.
        e.anchor = to;
      }
      Replace(h, "", true, true);
      return;
    case VK_INSERT:
      if (ctrl) CopyToClipboard(h, e);
      else if (shift && !ReadOnly(h)) Paste(h);
      return;
  }
}

// Ctrl with a letter arrives as the letter's place in the alphabet, so the clipboard and undo keys
// are handled here as character codes.
void Char(HWND h, Edit& e, BYTE ch) {
  switch (ch) {
    case 3: CopyToClipboard(h, e); return;  // Ctrl+C
    case 22: if (!ReadOnly(h)) Paste(h); return;  // Ctrl+V
    case 24:  // Ctrl+X
      if (ReadOnly(h)) return;
      CopyToClipboard(h, e);
      if (!e.password) Replace(h, "", true, true);
      return;
    case 26: SendMessage(h, EM_UNDO, 0, 0); return;  // Ctrl+Z
  }
  if (ReadOnly(h)) {
    // Beeps only for characters that would have changed the text; other control codes are dropped
    // silently.
    if (ch >= ' ' || ch == '\b' || ch == '\r' || ch == '\t') MessageBeep(0);
    return;
  }
  if (ch == '\b') {
    if (e.anchor == e.caret) {
      if (e.caret == 0) return;
      int c = e.caret;
      // Selects backwards from the caret, taking a CR LF as one character, as Delete does
      // forwards.
      e.anchor = c >= 2 && e.text[c - 1] == '\n' && e.text[c - 2] == '\r' ? c - 2 : c - 1;
    }
    Replace(h, "", true, true);
    return;
  }
  if (ch == '\r' || ch == '\n') {
    // Both codes for Enter are stored as a full CR LF, the only break Layout recognises.
    if (Multi(h)) Replace(h, "\r\n", true, true);
    return;
  }
  if (ch == '\t') {
    if (Multi(h)) Replace(h, "\t", true, true);
    return;
  }
  if (ch < ' ') return;
  // False means that nothing went in, because the limit is reached or the character does not fit
  // the window.
  if (!Replace(h, std::string(1, static_cast<char>(ch)), true, true)) MessageBeep(0);
}

void Paint(HWND h, HDC hdc) {
  Edit* e = Get(h);
  if (!e || !hdc) return;
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bg = ControlColor(h, hdc, CTLCOLOR_EDIT);
  FillRect(hdc, &rc, bg);
  HGDIOBJ old = SelectObject(hdc, ControlFont(e->font));
  RECT fr = FormatRect(h, *e);
  IntersectClipRect(hdc, fr.left, fr.top, fr.right, fr.bottom);
  bool enabled = IsWindowEnabled(h);
  // Read after ControlColor, so colours set on the device context there are the ones used.
  COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  COLORREF bkColor = GetBkColor(hdc);
  bool showSel = e->focus || (Style(h) & ES_NOHIDESEL);
  int s = SelStart(*e), t = SelEnd(*e);
  const std::vector<int>& tabs = e->tabPixels;
  // One more than the whole lines, for a line partly visible at the bottom.
  int visible = VisibleLines(h, *e) + 1;
  for (int k = e->firstLine; k < static_cast<int>(e->lines.size()) && k < e->firstLine + visible; ++k) {
    const Line& l = e->lines[static_cast<size_t>(k)];
    int x = LineX(h, *e, hdc, k);
    int y = fr.top + (k - e->firstLine) * e->lineHeight;
    // Three runs: before, inside and after the selection.
    int a = std::clamp(s, l.start, l.start + l.length), b = std::clamp(t, l.start, l.start + l.length);
    // Empties the second and third run, so the whole line is drawn as unselected text.
    if (!showSel) a = b = l.start + l.length;
    struct Run {
      // For a line from 0 to 10 and a selection from 4 to 20 the runs are 0 to 4, 4 to 10 and an
      // empty one, which the loop skips.
      int from, to;
      bool selected;
    } runs[3] = {{l.start, a, false}, {a, b, true}, {b, l.start + l.length, false}};
    for (const Run& r : runs) {
      if (r.to <= r.from) continue;
      std::string piece = Shown(*e, r.from, r.to - r.from);
      // Measured from the start of the line, so tabs before the run have their proper width.
      int px = x + TextWidth(hdc, *e, l.start, r.from - l.start);
      SetTextColor(hdc, r.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
      SetBkColor(hdc, r.selected ? GetSysColor(COLOR_HIGHLIGHT) : bkColor);
      SetBkMode(hdc, r.selected ? OPAQUE : TRANSPARENT);
      if (r.selected) {
        int w = TextWidth(hdc, *e, r.from, r.to - r.from);
        RECT sel{static_cast<SHORT>(px), static_cast<SHORT>(y), static_cast<SHORT>(px + w), static_cast<SHORT>(y + e->lineHeight)};
        FillSolid(hdc, sel, GetSysColor(COLOR_HIGHLIGHT));
      }
      // The last argument is the line's left edge: tab stops count from there and not from the
      // beginning of the run.
      TabbedTextOut(hdc, px, y, piece.c_str(), static_cast<int>(piece.size()), static_cast<int>(tabs.size()),
                    tabs.data(), x);
    }
  }
  SetTextColor(hdc, textColor);
  SetBkColor(hdc, bkColor);
  SelectObject(hdc, old);
}

// Replaces the whole text without notifying or repainting; WM_SETTEXT adds both, creation needs
// neither.
void SetText(HWND h, Edit& e, const char* text) {
  e.text = text ? text : "";
  if (!Multi(h)) {
    auto cut = e.text.find_first_of("\r\n");
    if (cut != std::string::npos) e.text.resize(cut);
  } else {
    // Soft breaks given back (CR CR LF) are not text.
    std::string clean;
    for (size_t i = 0; i < e.text.size(); ++i) {
      if (e.text.compare(i, 3, "\r\r\n") == 0) {
        // Together with the loop's own step this passes three characters, so "ab\r\r\ncd" becomes
        // "abcd".
        i += 2;
        continue;
      }
      clean += e.text[i];
    }
    e.text = clean;
  }
  e.anchor = e.caret = 0;
  e.firstLine = 0;
  e.xOffset = 0;
  e.modified = false;
  e.canUndo = false;
  Layout(h, e);
}

}  // namespace

namespace {

// The edit's own window: creation, size, dialog code, font, redraw, painting.
LRESULT WindowMessage(HWND h, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  // Each group function answers the messages it knows and clears handled for the others, upon
  // which EditProc asks the next group.
  switch (msg) {
    case WM_CREATE: Layout(h, *e); return 0;
    // A new width can wrap the lines differently.
    case WM_SIZE: Layout(h, *e); InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (Multi(h) && m && m->message == WM_KEYDOWN) {
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Claims Enter for the edit, so that the dialog does not take it as a press of the default
        // button.
        if (m->wParam == VK_RETURN && ((Style(h) & ES_WANTRETURN) || ctrl)) code |= DLGC_WANTMESSAGE;
        if (m->wParam == VK_TAB && ctrl) code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_SETREDRAW:
      e->redraw = wParam != 0;
      if (e->redraw) {
        InvalidateRect(h, nullptr, TRUE);
        UpdateScrollBar(h, *e);
      }
      return 0;
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      Layout(h, *e);
      if (e->focus) {
        // The caret has the height of a line, so a new font needs a new caret. It starts hidden,
        // hence ShowCaret.
        CreateCaret(h, nullptr, 1, e->lineHeight);
        PlaceCaret(h, *e);
        ShowCaret(h);
      }
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the client area itself; erasing before it would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      {
        PaintScope ps(h);
        Paint(h, ps.get());
      }
      PaintControlFrame(h);
      return 0;
    }
    case WM_NCPAINT:
      DefWindowProc(h, msg, wParam, lParam);
      PaintControlFrame(h);
      return 0;
  }
  *handled = false;
  return 0;
}

// Text, selection, the modified flag, the limit, undo and the clipboard.
LRESULT TextMessage(HWND h, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case WM_SETTEXT:
      SetText(h, *e, reinterpret_cast<LPCSTR>(lParam));
      NotifyParent(h, EN_UPDATE);
      if (!(e = Get(h))) return TRUE;
      Refresh(h, *e);
      NotifyParent(h, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      std::string t = TextWithSoftBreaks(*e);
      // The buffer size includes the NUL: size 5 with "hello" gives "hell" and the answer 4.
      size_t n = std::min(t.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, t.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(TextWithSoftBreaks(*e).size());
    case EM_GETSEL: return MAKELRESULT(SelStart(*e), SelEnd(*e));
    case EM_SETSEL: {
      int start = static_cast<SHORT>(LOWORD(lParam)), end = static_cast<SHORT>(HIWORD(lParam));
      int n = static_cast<int>(e->text.size());
      // A start of -1 removes the selection and leaves the caret where it is.
      if (start == -1) {
        SetSelection(h, *e, e->caret, e->caret);
        return TRUE;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything.
      if (end < 0 || end > n) end = n;
      if (start > n) start = n;
      SetSelection(h, *e, start, end);
      return TRUE;
    }
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      Replace(h, text ? text : "", true, true);
      return 0;
    }
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    // Zero asks for the largest limit, 65534, which still fits the 16-bit halves of the EM_GETSEL
    // answer.
    case EM_LIMITTEXT: e->limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0xFFFE)) : 0xFFFE; return 0;
    case EM_CANUNDO: return e->canUndo;
    case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
    case WM_UNDO:
    case EM_UNDO: {
      if (!e->canUndo) return FALSE;
      // Swapping instead of copying keeps the undone state, so a second undo brings it back.
      std::swap(e->text, e->undoText);
      std::swap(e->anchor, e->undoAnchor);
      std::swap(e->caret, e->undoCaret);
      e->modified = true;
      Layout(h, *e);
      NotifyParent(h, EN_UPDATE);
      if (!(e = Get(h))) return TRUE;
      Refresh(h, *e);
      NotifyParent(h, EN_CHANGE);
      return TRUE;
    }
    case WM_CUT:
      if (ReadOnly(h) || e->password) return 0;
      CopyToClipboard(h, *e);
      Replace(h, "", true, true);
      return 0;
    case WM_COPY: CopyToClipboard(h, *e); return 0;
    case WM_PASTE: if (!ReadOnly(h)) Paste(h); return 0;
    case WM_CLEAR: if (!ReadOnly(h)) Replace(h, "", true, true); return 0;
  }
  *handled = false;
  return 0;
}

// Lines of a multi-line edit and scrolling through them.
LRESULT LineMessage(HWND h, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case EM_FMTLINES: e->fmtLines = wParam != 0; return wParam != 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e->lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<SHORT>(LOWORD(wParam));
      // A negative number asks for the line with the caret.
      if (line < 0) line = LineOf(*e, e->caret);
      if (line >= static_cast<int>(e->lines.size())) return -1;
      return e->lines[static_cast<size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
      int index = static_cast<SHORT>(LOWORD(wParam));
      if (index < 0) index = SelStart(*e);
      return LineOf(*e, std::min(index, static_cast<int>(e->text.size())));
    }
    case EM_LINELENGTH: {
      int index = static_cast<SHORT>(LOWORD(wParam));
      if (index < 0) {
        // The characters of the selection's lines outside the selection.
        int s = SelStart(*e), t = SelEnd(*e);
        const Line& a = e->lines[static_cast<size_t>(LineOf(*e, s))];
        const Line& b = e->lines[static_cast<size_t>(LineOf(*e, t))];
        // For the single line "hello world" with 2 to 5 selected this is 2 + 6 = 8.
        return (s - a.start) + (b.start + b.length - t);
      }
      return e->lines[static_cast<size_t>(LineOf(*e, std::min(index, static_cast<int>(e->text.size()))))].length;
    }
    case EM_GETLINE: {
      auto* buffer = reinterpret_cast<BYTE*>(lParam);
      if (!buffer) return 0;
      int line = Multi(h) ? static_cast<int>(wParam) : 0;
      // The caller puts the buffer size into its first two bytes, low byte first. It must be read
      // before the copy overwrites it.
      int size = buffer[0] | (buffer[1] << 8);
      if (line < 0 || line >= static_cast<int>(e->lines.size())) return 0;
      const Line& l = e->lines[static_cast<size_t>(line)];
      int n = std::min(size, l.length);
      std::memcpy(buffer, e->text.data() + l.start, static_cast<size_t>(n));
      return n;  // no NUL, as in Windows
    }
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? e->firstLine : 0;
    case EM_LINESCROLL: {
      int lines = static_cast<SHORT>(LOWORD(lParam)), chars = static_cast<SHORT>(HIWORD(lParam));
      if (!Multi(h)) return FALSE;
      // Moves the view only; the caret keeps its text position and may leave the visible part.
      e->firstLine = std::clamp(e->firstLine + lines, 0, std::max(0, static_cast<int>(e->lines.size()) - 1));
      int bx, by;
      FontBaseUnits(e->font, &bx, &by);
      e->xOffset = std::max(0, e->xOffset + chars * bx);
      InvalidateRect(h, nullptr, TRUE);
      PlaceCaret(h, *e);
      UpdateScrollBar(h, *e);
      return TRUE;
    }
    case EM_SCROLL: {
      if (!Multi(h)) return FALSE;
      int delta = 0;
      switch (wParam) {
        case SB_LINEUP: delta = -1; break;
        case SB_LINEDOWN: delta = 1; break;
        case SB_PAGEUP: delta = -VisibleLines(h, *e); break;
        case SB_PAGEDOWN: delta = VisibleLines(h, *e); break;
        default: return FALSE;
      }
      int before = e->firstLine;
      e->firstLine = std::clamp(e->firstLine + delta, 0, std::max(0, static_cast<int>(e->lines.size()) - 1));
      InvalidateRect(h, nullptr, TRUE);
      PlaceCaret(h, *e);
      return MAKELRESULT(e->firstLine - before, 1);
    }
    case WM_VSCROLL: {
      WORD code = LOWORD(wParam);
      if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
        int lines = static_cast<int>(e->lines.size());
        e->firstLine = std::clamp(MulDiv(static_cast<SHORT>(LOWORD(lParam)), std::max(lines - 1, 0), 100), 0,
                                  std::max(0, lines - 1));
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, *e);
        // While the thumb is still being dragged the bar is left alone; it is set once the thumb
        // is dropped.
        if (code == SB_THUMBPOSITION) UpdateScrollBar(h, *e);
        return 0;
      }
      if (code == SB_TOP || code == SB_BOTTOM) {
        e->firstLine = code == SB_TOP ? 0 : std::max(0, static_cast<int>(e->lines.size()) - VisibleLines(h, *e));
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, *e);
        UpdateScrollBar(h, *e);
        return 0;
      }
      // Line and page codes share their values with EM_SCROLL; other codes come back without
      // moving anything.
      SendMessage(h, EM_SCROLL, code, 0);
      if ((e = Get(h))) UpdateScrollBar(h, *e);
      return 0;
    }
  }
  *handled = false;
  return 0;
}

// The formatting rectangle, tab stops, the password character and read-only state.
LRESULT FormatMessage(HWND h, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(h, *e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        e->rect = *reinterpret_cast<const RECT*>(lParam);
        e->hasRect = true;
        Layout(h, *e);
        // EM_SETRECTNP differs only in leaving the repaint to the caller.
        if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case EM_SETTABSTOPS: {
      auto* stops = reinterpret_cast<const int*>(lParam);
      e->tabStops.clear();
      // With no stops at all the list stays empty and PixelTabs uses its default spacing.
      if (wParam == 1 && stops) e->tabStops.push_back(stops[0]);
      for (WPARAM i = 0; wParam > 1 && stops && i < wParam; ++i) e->tabStops.push_back(stops[i]);
      Layout(h, *e);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (Multi(h)) return FALSE;
      e->password = static_cast<char>(wParam);
      Layout(h, *e);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_GETPASSWORDCHAR: return static_cast<BYTE>(e->password);
    case EM_SETREADONLY: {
      LONG style = GetWindowLong(h, GWL_STYLE);
      // The style bit is the only record of this state, and ReadOnly looks it up each time.
      SetWindowLong(h, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      return TRUE;
    }
  }
  *handled = false;
  return 0;
}

// Keys, the mouse and the focus.
LRESULT InputMessage(HWND h, Edit* e, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (msg) {
    case WM_CHAR: Char(h, *e, static_cast<BYTE>(wParam)); return 0;
    case WM_KEYDOWN: KeyDown(h, *e, static_cast<UINT>(wParam)); return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set while Alt is held down.
      if (wParam == VK_BACK && (lParam & (1L << 29))) {  // Alt+Backspace undoes
        SendMessage(h, EM_UNDO, 0, 0);
        return 0;
      }
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      if (GetFocus() != h) SetFocus(h);
      // Taking the focus notifies the parent, whose handler may have destroyed the edit.
      if (!(e = Get(h))) return 0;
      // Keeps mouse moves coming when the pointer leaves the window during a drag.
      SetCapture(h);
      e->tracking = true;
      int i = IndexAt(h, *e, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      SetSelection(h, *e, (wParam & MK_SHIFT) ? e->anchor : i, i);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking && GetCapture() == h) {
        int i = IndexAt(h, *e, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        SetSelection(h, *e, e->anchor, i);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      int i = IndexAt(h, *e, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      int n = static_cast<int>(e->text.size());
      // Grows both ways from the clicked offset to the nearest blanks: offset 5 in "one two"
      // selects 4 to 7.
      int a = i, b = i;
      auto word = [&](int k) { return k >= 0 && k < n && !std::isspace(static_cast<unsigned char>(e->text[k])); };
      while (a > 0 && word(a - 1)) --a;
      while (b < n && word(b)) ++b;
      SetSelection(h, *e, a, b);
      return 0;
    }
    case WM_SETFOCUS:
      e->focus = true;
      CreateCaret(h, nullptr, 1, e->lineHeight);
      PlaceCaret(h, *e);
      ShowCaret(h);
      // The selection may be visible only with the focus, so gaining or losing it needs a repaint.
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focus = false;
      if (e->tracking) {
        e->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      DestroyCaret();
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
  }
  *handled = false;
  return 0;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      Edit e;
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && (cs->style & ES_PASSWORD) && !(cs->style & ES_MULTILINE)) e.password = '*';
      // Stored before DefWindowProc, so messages sent during that call already find their state.
      Edits()[h] = e;
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      // Looked up again after DefWindowProc. A window name that is really a resource number is no
      // pointer to text and counts as empty.
      if (Edit* p = Get(h)) SetText(h, *p, cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "");
      return r;
    }
    // Later messages for this window find no state and go to DefWindowProc.
    case WM_NCDESTROY: Edits().erase(h); return DefWindowProc(h, msg, wParam, lParam);
  }
  Edit* e = Get(h);
  // Windows sends some messages before WM_NCCREATE, when there is no state yet.
  if (!e) return DefWindowProc(h, msg, wParam, lParam);
  // No message appears in two groups, so their order does not affect the result. The pointer is
  // not used again after a group has run, since that group may have destroyed the window.
  for (auto* group : {WindowMessage, TextMessage, LineMessage, FormatMessage, InputMessage}) {
    bool handled = true;
    LRESULT answer = group(h, e, msg, wParam, lParam, &handled);
    if (handled) return answer;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

bool IsEditWindow(HWND hwnd) { return Edits().count(hwnd) != 0; }

}  // namespace win::dlg
