// Block formatting: a block of the model becomes a block instance for the current
// row. Every visible field's expression is evaluated and formatted to text, the text
// is broken into output lines (pieces) that fit the field, and line and block
// heights follow from the pieces. Empty lines may vanish, repeated values may be
// suppressed, lines may paint their background on every second occurrence.
//
// Lengths are thousandths of an inch, measured with the fields' measuring fonts on
// the output device, so that what is formatted here is what the drawing puts out.
#include <algorithm>
#include <cstring>

#include "platform/objlib/objlib.h"
#include "platform/toolslib/toolslib.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/rpx_resource.h"
#include "report/run/rpx_run_resource.h"
#include "report/run/rpx_run_state.h"

namespace {

constexpr LONG kUnlimited = 32767;

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

bool Hidden(const FieldBody* f) { return (f->flags & RPXFIELDF_SUPPRESSED) != 0; }
bool OneLine(const FieldBody* f) { return f->wrap == 0 || (f->flags & RPXFIELDF_BACKGROUNDTEXT); }

LONG Measure(const FieldBody* f, const char* text, int n) {
  if (n <= 0 || !f->measureFont) return 0;
  return RpxMeasureText(f->measureFont, text, n, nullptr);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The field's text for the current row; false when it cannot be evaluated.
bool FieldText(ReportInstance* inst, FieldBody* f, WORD kind, std::string* out) {
  out->clear();
  if (!f->expr) return false;
  HEXPRCTX ctx = RpxExprContext(inst);
  char text[256] = {};
  switch (kind) {
    case 0: {
      DbNumber v{};
      if (!XEVEVALUATEEXPRESSION(ctx, RpxExpr(f->expr), sizeof v, &v)) return false;
      if (!RpxNumberToText(&v, f->format, text)) text[0] = 0;
      const char* p = text;
      if (*p == ' ') p = ToolsSkipSpace(p);
      *out = p;
      return true;
    }
    case 1: {
      DbNumber v{};
      if (!XEVEVALUATEEXPRESSION(ctx, RpxExpr(f->expr), sizeof v, &v)) return false;
      if (!RpxDateToText(inst, &v, f->format, text)) text[0] = 0;
      *out = text;
      return true;
    }
    default: {
      DWORD typeAndLength = 0;
      HGLOBAL block = nullptr;
      if (!XEVEVALUATEEXPRESSIONEXT(ctx, RpxExpr(f->expr), &typeAndLength, &block)) {
        if (block) GlobalFree(block);
        return false;
      }
      if (block) {
        auto* p = static_cast<const char*>(GlobalLock(block));
        WORD bytes = LOWORD(typeAndLength);
        if (p) out->assign(p, strnlen(p, bytes ? bytes : 65535));
        GlobalUnlock(block);
        GlobalFree(block);
      }
      return true;
    }
  }
}

RpxFieldMemory* Memory(RpxRun* run, WORD fieldId, bool create) {
  for (RpxFieldMemory& m : run->memories)
    if (m.fieldId == fieldId) return &m;
  if (!create) return nullptr;
  run->memories.push_back(RpxFieldMemory{fieldId, false, false, std::string()});
  return &run->memories.back();
}

// Whether a suppressing field hides its text as a repeat of the last one shown.
bool SuppressRepeat(RpxRun* run, FieldBody* f, const std::string& text) {
  RpxFieldMemory* m = Memory(run, f->id, true);
  if (m->resetPending) {
    m->resetPending = false;
    m->has = true;
    m->text = text;
    return false;
  }
  if (m->has) {
    if (text.empty() && m->text.empty()) return true;
    if (text.empty()) {
      m->has = false;
      m->text.clear();
      return false;
    }
    if (!m->text.empty() && text[0] == m->text[0] && lstrcmp(text.c_str(), m->text.c_str()) == 0) return true;
    m->text = text;
    return false;
  }
  m->has = true;
  m->text = text;
  return false;
}

// One output line of a text: where it starts, how many bytes it takes, where the
// next one starts. `full` is the width of a line that starts at the run's left edge.
struct Break {
  size_t start = 0;
  size_t bytes = 0;
  size_t next = 0;
};

// The position after the line end that follows pos (the end of the text when none).
size_t AfterLineEnd(const std::string& s, size_t pos) {
  size_t p = s.find_first_of("\r\n", pos);
  if (p == std::string::npos) return s.size();
  ++p;
  while (p < s.size() && s[p] == '\n') ++p;
  return p;
}

Break BreakLine(const FieldBody* f, const std::string& s, size_t pos, LONG width, LONG full, bool multiLine,
                bool toMargin, bool tabColumn = false) {
  Break b{pos, 0, pos};
  size_t n = s.size();
  if (pos >= n) return b;
  if (IsLineEnd(s[pos])) {
    size_t p = pos + 1;
    while (p < n && s[p] == '\n') ++p;
    b.next = p;
    return b;
  }
  auto fits = [&](size_t end) { return Measure(f, s.data() + pos, static_cast<int>(end - pos)) <= width; };
  size_t taken = pos;  // the line so far ends here
  size_t scan = pos;
  bool first = true;
  for (;;) {
    size_t wordEnd = scan;
    while (wordEnd < n && !IsBlank(s[wordEnd]) && !IsLineEnd(s[wordEnd])) ++wordEnd;
    if (!fits(wordEnd)) {
      if (first) {
        // A word longer than the room: to the next line when a full line takes it.
        if (multiLine && toMargin && full > width && Measure(f, s.data() + pos, static_cast<int>(wordEnd - pos)) <= full) {
          b.bytes = 0;
          b.next = pos;
          b.start = pos;
          return b;
        }
        int c = f->measureFont ? RpxFitChars(f->measureFont, s.data() + pos, width) : 0;
        if (c <= 0) c = 1;  // never an endless loop on a too narrow field
        size_t end = std::min(pos + static_cast<size_t>(c), wordEnd);
        b.bytes = end - pos;
        b.next = tabColumn ? AfterLineEnd(s, pos) : end;
        return b;
      }
      if (multiLine && !tabColumn) {
        b.bytes = taken - pos;
        size_t p = taken;
        while (p < n && IsBlank(s[p])) ++p;
        b.next = p;
        return b;
      }
      int c = f->measureFont ? RpxFitChars(f->measureFont, s.data() + pos, width) : 0;
      b.bytes = std::max<size_t>(static_cast<size_t>(c), taken - pos);
      // A tab column never wraps: the rest of its text row is left out.
      b.next = tabColumn ? AfterLineEnd(s, pos) : n;
      return b;
    }
    taken = wordEnd;
    first = false;
    if (wordEnd >= n) {
      b.bytes = taken - pos;
      b.next = n;
      return b;
    }
    if (IsLineEnd(s[wordEnd])) {
      b.bytes = taken - pos;
      size_t p = wordEnd + 1;
      while (p < n && s[p] == '\n') ++p;
      b.next = p;
      return b;
    }
    scan = wordEnd;
    while (scan < n && IsBlank(s[scan])) ++scan;
    if (scan >= n) {
      b.bytes = taken - pos;
      b.next = n;
      return b;
    }
    if (IsLineEnd(s[scan])) {
      b.bytes = taken - pos;
      size_t p = scan + 1;
      while (p < n && s[p] == '\n') ++p;
      b.next = p;
      return b;
    }
  }
}

// Splits a text at its TABs into tab columns and at its CRs into text rows: a TAB moves
// to the next column (after the last one the text goes on in column 1 of a new row,
// when there are two or more), a CR ends the row, and every column holds a line of
// every row ("\r\n" between them; an empty piece is a blank).
std::vector<std::string> SplitTabText(const std::string& text, size_t columns) {
  std::vector<std::string> cols(columns);
  size_t col = 0, row = 0;
  // Every column gets one piece per text row, so a row's piece follows a line end.
  auto put = [&](size_t c, const std::string& piece) {
    if (row > 0) cols[c] += "\r\n";
    cols[c] += piece.empty() ? std::string(" ") : piece;
  };
  size_t at = 0;
  for (;;) {
    size_t cut = text.find_first_of("\t\r", at);
    std::string piece = text.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
    put(col, piece);
    if (cut == std::string::npos) break;
    if (text[cut] == '\t') {
      if (col + 1 < columns) {
        ++col;
      } else if (columns >= 2) {
        ++row;
        col = 1;
        put(0, std::string(" "));
      }
      at = cut + 1;
    } else {
      for (size_t c = col + 1; c < columns; ++c) put(c, std::string(" "));
      at = cut + 1;
      while (at < text.size() && text[at] == '\n') ++at;
      ++row;
      col = 0;
    }
  }
  for (size_t c = col + 1; c < columns; ++c) put(c, std::string(" "));
  return cols;
}

int MaxPieces(const FieldBody* f) {
  if (OneLine(f)) return 1;
  if (f->wrap > 0) return f->wrap + 1;
  return 1 << 30;
}

// Breaks a field's text into pieces at x (within the block); answers the x where the
// last piece's text ends, for a field joined behind it.
// The field's tab stops, copied once per run.
const RpxTabBlock* RunTabs(ReportInstance* inst, WORD fieldId) {
  RpxRun* run = inst->run;
  auto it = run->tabs.find(fieldId);
  if (it == run->tabs.end()) {
    std::vector<BYTE> bytes;
    if (HGLOBAL h = RpxCopyFieldTabs(inst, fieldId)) {
      auto* p = static_cast<const BYTE*>(GlobalLock(h));
      if (p) bytes.assign(p, p + GlobalSize(h));
      GlobalUnlock(h);
      GlobalFree(h);
    }
    it = run->tabs.emplace(fieldId, std::move(bytes)).first;
  }
  return it->second.empty() ? nullptr : reinterpret_cast<const RpxTabBlock*>(it->second.data());
}

// The tab columns of a field: column 0 before the first tab stop, then one per tab
// stop that ends within the field (repeated stops only as far as the text needs).
struct TabColumn {
  SHORT x, width;
  WORD align;
};
std::vector<TabColumn> TabColumns(const RpxTabBlock* tabs, const FieldBody* f, const std::string& text, LONG right) {
  std::vector<TabColumn> cols;
  if (!tabs || tabs->count <= 0) return cols;
  int inText = 0, lines = 0;
  BOOL leading = FALSE;
  RpxMeasureTabText(text.c_str(), &inText, &lines, &leading);
  SHORT pos = 0, width = 0;
  WORD align = 0;
  std::vector<TabColumn> stops;
  for (int k = 0; k < 256 && RpxGetTabColumn(tabs, k, &pos, &width, &align); ++k) {
    if (pos + width > right) break;
    if (k >= tabs->count && k >= inText + 1) break;
    stops.push_back(TabColumn{pos, width, align});
  }
  if (stops.empty()) return cols;
  cols.push_back(TabColumn{0, static_cast<SHORT>(stops[0].x > 0 ? stops[0].x : right), f->align});
  cols.insert(cols.end(), stops.begin(), stops.end());
  return cols;
}

void CrosstabBox(ReportInstance* inst, const char* text) {
  char caption[40];
  if (!LoadString(RpxEngineModule(), IDS_RPX_REPORT, caption, sizeof caption)) caption[0] = 0;
  MessageBox(inst->ownerWindow, text, caption, MB_OK | MB_ICONSTOP);
}

// A crosstab's table in its field: with tab columns each table column goes to the
// column of the same number and columns beyond the field's are cut (wrapping them into
// new rows would shift every cell); in one column the table is bounded by the text
// block it is written into and cut after its last whole row. Either cut is told once
// per rendering.
void FitCrosstab(ReportInstance* inst, RpxFieldInstance* fi, size_t columns) {
  std::string& text = fi->text;
  if (columns == 0) {
    constexpr size_t kTextBlock = 32763;
    if (text.size() <= kTextBlock) return;
    size_t end = text.rfind("\r\n", kTextBlock - 2);
    text.resize(end == std::string::npos ? kTextBlock : end);
    char message[160];
    if (!LoadString(RpxEngineModule(), IDS_RPX_XTABTOOLONG, message, sizeof message)) message[0] = 0;
    CrosstabBox(inst, message);
    return;
  }
  std::string fitted;
  fitted.reserve(text.size());
  size_t widest = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    size_t cells = 1, cut = std::string::npos;
    for (size_t i = at; i < end; ++i)
      if (text[i] == '\t' && ++cells == columns + 1 && cut == std::string::npos) cut = i;
    widest = std::max(widest, cells);
    fitted.append(text, at, (cut == std::string::npos ? end : cut) - at);
    if (end < text.size()) fitted += "\r\n";
    at = end + 2;
  }
  if (widest <= columns) return;
  text = std::move(fitted);
  const char* name = "";
  if (auto* x = RpxRecord<RpxCrosstabPrefix>(inst, fi->crosstabId, RPXK_CROSSTAB)) name = x->name;
  char format[160], message[320];
  if (!LoadString(RpxEngineModule(), IDS_RPX_XTABCUT, format, sizeof format)) format[0] = 0;
  wsprintf(message, format, name, static_cast<int>(widest), static_cast<int>(columns - 1));
  CrosstabBox(inst, message);
}

// Breaks a field's text into pieces at x (within the block); answers the x where the
// last piece's text ends, for a field joined behind it.
LONG BreakField(ReportInstance* inst, int level, FieldBody* f, RpxFieldInstance* fi, LONG x, LONG anchor,
                LONG lineTop, const RpxTabBlock* tabs) {
  bool one = OneLine(f);
  LONG lw = RpxBorderWidth(f->borders[0]), rw = RpxBorderWidth(f->borders[2]);
  LONG tw = RpxBorderWidth(f->borders[1]), bw = RpxBorderWidth(f->borders[3]);
  LONG limit = RpxBandWidth(inst, level);
  bool dynamic = f->width == -1;
  TEXTMETRIC tm{};
  if (f->measureFont) RpxGetMeasureTextMetrics(f->measureFont, &tm);
  fi->textHeight = tm.tmHeight + tm.tmExternalLeading;
  if (fi->textHeight <= 0) fi->textHeight = f->textHeight;
  fi->ascent = tm.tmAscent + tm.tmExternalLeading;
  fi->top = lineTop + f->top;
  LONG leading = std::max<LONG>(0, tm.tmExternalLeading);
  fi->leading = leading;
  int max = MaxPieces(f);

  std::vector<TabColumn> tabbed = TabColumns(tabs, f, fi->text, dynamic ? limit - x : f->width);
  if (fi->flags & RPXFI_CROSSTAB) FitCrosstab(inst, fi, tabbed.size());
  if (!tabbed.empty()) {
    // Tab columns: each its own text, broken only at line ends.
    std::vector<std::string> texts = SplitTabText(fi->text, tabbed.size());
    fi->columns.assign(tabbed.size(), RpxColumnText{});
    size_t lines = 1;
    for (size_t c = 0; c < tabbed.size(); ++c) {
      RpxColumnText& col = fi->columns[c];
      col.text = texts[c];
      col.x = tabbed[c].x;
      col.width = tabbed[c].width;
      col.align = tabbed[c].align;
      col.extent = Measure(f, col.text.data(), static_cast<int>(col.text.size()));
      LONG room = std::max<LONG>(0, col.width - (c == 0 ? lw : 0) - (c + 1 == tabbed.size() ? rw : 0));
      size_t pos = 0;
      do {
        Break b = BreakLine(f, col.text, pos, room, room, true, false, true);
        RpxTextPiece p;
        p.offset = static_cast<WORD>(b.start);
        p.bytes = p.chars = static_cast<WORD>(b.bytes);
        p.x = static_cast<SHORT>(x + col.x);
        p.y = fi->top + tw + static_cast<LONG>(col.pieces.size()) * fi->textHeight;
        p.width = col.width;
        if (col.pieces.empty()) p.flags |= RPXPIECE_FIRST;
        col.pieces.push_back(p);
        pos = b.next > pos ? b.next : col.text.size();
      } while (pos < col.text.size() && static_cast<int>(col.pieces.size()) < max);
      col.pieces.back().flags |= RPXPIECE_LAST;
      lines = std::max(lines, col.pieces.size());
    }
    fi->frameHeight = tw + static_cast<LONG>(lines) * fi->textHeight - leading + bw;
    return x + (dynamic ? tabbed.back().x + tabbed.back().width : f->width);
  }

  fi->columns.assign(1, RpxColumnText{});
  RpxColumnText& col = fi->columns[0];
  col.text = fi->text;
  col.align = f->align;
  for (char& c : col.text)
    if (c == '\t' || (one && (c == '\r' || c == '\n'))) c = ' ';
  col.extent = Measure(f, col.text.data(), static_cast<int>(col.text.size()));
  LONG width = dynamic ? std::min<LONG>(col.extent > 32766 ? kUnlimited : col.extent + lw + rw, limit - x)
                       : f->width;
  if (width < 0) width = 0;
  LONG full = dynamic ? limit - anchor : width;
  col.width = static_cast<SHORT>(width);
  LONG room = std::max<LONG>(0, width - lw - rw);
  LONG fullRoom = std::max<LONG>(0, full - lw - rw);
  // A fixed one-line number that does not fit shows as a row of "#".
  if (fi->valueKind == 0 && one && !dynamic && col.extent > room && f->measureFont) {
    LONG hash = Measure(f, "#", 1);
    size_t count = hash > 0 ? static_cast<size_t>(room / hash) : 0;
    col.text.assign(count, '#');
    col.extent = Measure(f, col.text.data(), static_cast<int>(count));
  }
  const std::string& s = col.text;
  size_t pos = 0;
  LONG pieceX = x, pieceRoom = room;
  LONG end = x;
  bool multi = !one;
  do {
    Break b = BreakLine(f, s, pos, pieceRoom, fullRoom, multi, dynamic);
    RpxTextPiece p;
    p.offset = static_cast<WORD>(b.start);
    p.bytes = static_cast<WORD>(b.bytes);
    p.chars = p.bytes;
    p.x = static_cast<SHORT>(pieceX);
    p.y = fi->top + tw + static_cast<LONG>(col.pieces.size()) * fi->textHeight;
    LONG textWidth = Measure(f, s.data() + b.start, static_cast<int>(b.bytes));
    p.width = static_cast<SHORT>(dynamic ? std::min<LONG>(textWidth + lw + rw, limit - pieceX) : width);
    if (col.pieces.empty()) p.flags |= RPXPIECE_FIRST;
    col.pieces.push_back(p);
    end = pieceX + lw + textWidth;
    pos = b.next;
    // Later lines start at the run's left edge with the full width.
    pieceX = anchor;
    pieceRoom = fullRoom;
    if (b.bytes == 0 && b.next == b.start) {
      if (col.pieces.size() > 1 && b.start < s.size()) {
        // Nothing fits even on a full line: take one character to go on.
        pos = b.start + 1;
        col.pieces.back().bytes = col.pieces.back().chars = 1;
      }
    }
  } while (pos < s.size() && static_cast<int>(col.pieces.size()) < max);
  col.pieces.back().flags |= RPXPIECE_LAST;
  // Text lines are a line height apart; the leading lies above each, and the layout
  // already put the first one below it.
  fi->frameHeight = tw + static_cast<LONG>(col.pieces.size()) * fi->textHeight - leading + bw;
  return end;
}

}  // namespace

LONG RpxBandWidth(ReportInstance* inst, int level) {
  LONG page = static_cast<LONG>(inst->pageWidth) - inst->left - inst->right;
  if (level == RPXLEVEL_REPORT || level == RPXLEVEL_PAGE || inst->columns <= 1) return page;
  return inst->columnWidth > 0 ? inst->columnWidth : page;
}

RpxBlockInstance::~RpxBlockInstance() {
  for (RpxPictureEntry& p : pictures)
    if (p.owned && p.object) OBXMDELETEOBJECT(p.object);
}

RpxInstancePtr RpxFormatBlock(ReportInstance* inst, ReportBlock* block) {
  RpxRun* run = inst->run;
  auto bi = std::make_shared<RpxBlockInstance>();
  bi->blockId = block->id;
  bi->level = block->levelNumber;
  bi->kind = block->blockKind;
  WORD blockId = block->id;
  int level = block->levelNumber;
  // The block kept together on a page or in a column; a group's own keep mode is
  // the page formatter's (the group header keeps its group together).
  bi->keepMode = block->breakMode;
  if (!(run->flags & RPXRUN_REFORMAT)) RpxUpdateGroupStats(inst, level, block->blockKind);
  if (level != RPXLEVEL_PAGE) run->statLevel = static_cast<WORD>(level);
  LONG design = std::max<LONG>(block->linesHeight, block->minHeight);
  HEXPRCTX ctx = RpxExprContext(inst);
  LONG y = 0, content = 0, moved = 0;
  for (WORD lineId = block->firstLine; lineId;) {
    BlockLine* line = Line(inst, lineId);
    if (!line) break;
    WORD nextLine = line->next;
    if (line->flags & RPXLINEF_SUPPRESSED) {
      lineId = nextLine;
      continue;
    }
    RpxLineInstance li;
    li.lineId = lineId;
    li.breakMode = line->breakMode;
    li.flags = RPXLI_EMPTY;
    if (line->backBrush && line->backBrush != GetStockObject(NULL_BRUSH)) {
      if (line->flags & RPXLINEF_OPTION8) {
        line->flags ^= 0x10;
        if (line->flags & 0x10) li.flags |= RPXLI_BACKGROUND;
      } else {
        li.flags |= RPXLI_BACKGROUND;
      }
    }
    li.y = y;
    li.firstField = bi->fields.size();
    LONG height = std::max<LONG>(line->height, line->minHeight);
    LONG lineBottomBorder = RpxBorderWidth(line->borders[3] & 0xFF);
    LONG cursor = 0, anchor = 0;
    for (WORD fieldId = line->firstField; fieldId;) {
      FieldBody* f = RpxField(inst, fieldId);
      if (!f) break;
      WORD nextField = f->next;
      if (Hidden(f)) {
        fieldId = nextField;
        continue;
      }
      RpxFieldInstance fi;
      fi.fieldId = fieldId;
      WORD type = f->expr ? XEVGETEXPRESSIONDATATYPE(ctx, RpxExpr(f->expr)) : 2;
      fi.valueKind = type <= 2 ? type : 2;
      bool joined = f->x == -1 && li.fieldCount > 0;
      if (joined) {
        fi.flags |= RPXFI_JOINED;
        fi.xAnchor = -1;
      } else {
        anchor = f->left;
        cursor = f->left;
        fi.xAnchor = f->left;
      }
      run->xtabRendered = 0;
      FieldText(inst, f, fi.valueKind, &fi.text);
      f = RpxField(inst, fieldId);
      if (run->xtabRendered && fi.valueKind == 2 && XEVISEXPRESSIONSIMPLE(ctx, RpxExpr(f->expr))) {
        fi.flags |= RPXFI_CROSSTAB;
        fi.crosstabId = run->xtabRendered;
        fi.text = std::move(run->xtabText);
      }
      run->xtabText.clear();
      if (f->width == -1 && nextField) {
        FieldBody* nf = RpxField(inst, nextField);
        if (nf && nf->x == -1 && !Hidden(nf)) fi.text += ' ';
      }
      if (!(fi.flags & RPXFI_CROSSTAB) && (f->flags & RPXFIELDF_FLAG10) && !(run->flags & RPXRUN_REFORMAT && !(f->flags & (RPXFIELDF_OPTIONA | RPXFIELDF_OPTIONB))))
        if (SuppressRepeat(run, f, fi.text)) fi.flags |= RPXFI_SUPPRESSED;
      if ((fi.flags & RPXFI_CROSSTAB) ||
          (!(fi.flags & RPXFI_SUPPRESSED) && fi.text.find_first_not_of(' ') != std::string::npos))
        li.flags &= static_cast<BYTE>(~RPXLI_EMPTY);
      if (fi.flags & RPXFI_SUPPRESSED) fi.text.clear();
      LONG x = joined ? cursor : f->left;
      const RpxTabBlock* tabs = f->tabBlock ? RunTabs(inst, fieldId) : nullptr;
      f = RpxField(inst, fieldId);
      cursor = BreakField(inst, level, f, &fi, x, anchor, y, tabs);
      height = std::max<LONG>(height, fi.top - y + fi.frameHeight + lineBottomBorder);
      bi->fields.push_back(std::move(fi));
      ++li.fieldCount;
      fieldId = nextField;
    }
    if (li.fieldCount) {
      bi->fields.back().flags |= RPXFI_LINEEND | RPXFI_RUNEND;
      for (size_t i = li.firstField; i + 1 < bi->fields.size(); ++i)
        if (bi->fields[i + 1].flags & RPXFI_JOINED) continue;
        else bi->fields[i].flags |= RPXFI_RUNEND;
    }
    line = Line(inst, lineId);
    if ((li.flags & RPXLI_EMPTY) && (line->flags & RPXLINEF_SUPPRESSEMPTY)) {
      if (line->flags & RPXLINEF_ATEND) moved += height;
      if (line->breakMode) bi->role |= RPXROLE_LOSTBREAK;
      // The line takes no space: its fields show nothing.
      for (size_t i = li.firstField; i < li.firstField + li.fieldCount; ++i) bi->fields[i].columns.clear();
      height = 0;
    }
    li.height = height;
    y += height;
    if (height > 0) content = y;
    bi->lines.push_back(li);
    lineId = nextLine;
  }
  bi->movedSpace = moved;
  LONG h = content + moved;
  bi->shrinkRest = std::max<LONG>(0, design - h);
  bi->height = std::max(design, h);
  // Graphic items and pictures are drawn from the model.
  if (auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK)) {
    for (WORD g = b->firstGraphic; g;) {
      auto* item = RpxRecord<RpxPlacedItem>(inst, g, RPXK_GRAPHIC);
      if (!item) break;
      bi->graphics.push_back(g);
      g = item->next;
    }
    // A picture shows its own object, or the current object of the input or variable
    // it is bound to; a bound object is cloned, so that it lives as long as the page.
    for (WORD p = b->firstPicture; p;) {
      auto* pic = RpxRecord<RpxPicturePrefix>(inst, p, RPXK_PICTURE);
      if (!pic) break;
      RpxPictureEntry e{p, pic->object, false};
      DWORD bound = 0;
      if (pic->boundKind == RPXK_INPUT && run->current) {
        WORD index = RpxInputIndex(inst, pic->boundItem);
        if (index && index <= run->current->cells.size() && run->current->cells[index - 1].type == RPXTYPE_OBJECT)
          std::memcpy(&bound, run->current->cells[index - 1].value, 4);
      } else if (pic->boundKind == RPXK_VARIABLE) {
        if (auto* v = RpxRecord<RpxVariablePrefix>(inst, pic->boundItem, RPXK_VARIABLE)) bound = v->object;
      }
      if (pic->boundKind) {
        e.object = bound && !run->exportSink ? OBXMCLONEOBJECT(bound) : bound;
        e.owned = bound && !run->exportSink;
      }
      if (e.object) bi->pictures.push_back(e);
      p = pic->placed.next;
    }
  }
  return bi;
}

void RpxResetAlternateLines(ReportInstance* inst, BOOL restore) {
  for (int level = 0; level < RPX_LEVELSLOTS; ++level) {
    for (WORD id : {inst->bands[level].header, inst->bands[level].detail, inst->bands[level].footer}) {
      auto* b = RpxRecord<ReportBlock>(inst, id, RPXK_BLOCK);
      if (!b) continue;
      for (WORD at = b->firstLine; at;) {
        BlockLine* line = Line(inst, at);
        if (!line) break;
        if (restore) {
          line->flags = static_cast<WORD>((line->flags & ~0x10) | ((line->flags & 0x20) ? 0x10 : 0));
        } else {
          line->flags = static_cast<WORD>((line->flags & ~0x30) | ((line->flags & 0x10) ? 0x20 : 0));
        }
        at = line->next;
      }
    }
  }
}

void RpxResetFieldMemories(ReportInstance* inst, int kind) {
  RpxRun* run = inst->run;
  if (!run) return;
  if (kind == 0) {
    run->memories.clear();
    return;
  }
  for (RpxFieldMemory& m : run->memories) {
    FieldBody* f = RpxField(inst, m.fieldId);
    if (!f) continue;
    if (kind == 1 && (f->flags & RPXFIELDF_OPTIONA)) m.resetPending = true;
    if (kind == 2 && (f->flags & RPXFIELDF_OPTIONB)) {
      m.has = false;
      m.text.clear();
    }
  }
}
