// Saving and copying formatted pages as plain text and Rich Text Format. The wanted
// pages are formatted once more in export mode: the drawing hands every text to the
// writers here instead of a device. The text writer lays each page out on a grid of
// characters; the RTF writer puts each text into an absolutely positioned frame.
// Clipboard copies announce both formats at once and render them on request. Files
// are written whole through a temporary file that replaces the target.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/objlib/objlib.h"
#include "platform/win/win.h"
#include "report/engine/devices/rpx_devices.h"
#include "report/run/rpx_export.h"
#include "report/run/rpx_run_state.h"

namespace {

#pragma pack(push, 1)
// Request for saving pages to a file; the caller's memory is read through this layout, hence the
// packing. result receives 0 or a code: 1 for a wrong format, 2 for a missing name, 3 to 5 from
// CheckRange, 6 when the file cannot be written.
struct SaveRecord {
  WORD owner;
  WORD all;
  WORD first;
  WORD last;
  WORD result;
  WORD format;
  char fileName[144];
  WORD option;
};
struct PendingCopy {
  WORD owner;
  WORD all;
  WORD first;
  WORD last;
  WORD result;
  WORD options;
};
#pragma pack(pop)
static_assert(sizeof(SaveRecord) == 158);
static_assert(sizeof(PendingCopy) == 12);

// These are codes and not flags: 9 is not 1 | 2, so the tests compare whole values.
constexpr WORD kRtf = 1, kText = 2, kBoth = 9;

// A text piece kept until its page ends. The characters are copied, because the pointer handed to
// Text belongs to the drawing.
struct Item {
  LONG x, baseline, width;
  WORD align;
  std::string text;
  WORD font;
  WORD field;
  bool first, last;
};

// Writers of the export. Each collects a page's texts and renders it at page end.
class Writer : public TextSink {
 public:
  explicit Writer(ReportInstance* inst) : inst_(inst) {}
  void BeginPage(DWORD) override { items_.clear(); }
  void Text(LONG x, LONG baseline, LONG width, WORD align, const char* text, int bytes, WORD font, DWORD,
            WORD field, bool first, bool last) override {
    if (bytes > 0)
      items_.push_back(Item{x, baseline, width, align, std::string(text, static_cast<size_t>(bytes)), font, field, first, last});
  }
  void EndPage() override { Flush(); }
  // A page formatted without output still separates RTF sections.
  virtual void SkippedPage() {}
  virtual void Flush() = 0;
  virtual void Finish() = 0;
  // Grows page by page and is complete only after Finish.
  std::string out;

 protected:
  ReportInstance* inst_;
  std::vector<Item> items_;
};

// A lambda without captures can serve as a plain callback, so f travels through the user value as
// an address. That address is good only while this call runs, since f is its parameter.
template <class F>
void ForEachReportField(ReportInstance* inst, F f) {
  RpxForEachField(
      inst,
      [](ReportInstance*, void* rec, LPARAM user) -> BOOL {
        (*reinterpret_cast<F*>(user))(static_cast<FieldBody*>(rec));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
}

// Uses one character cell for the whole export: the smallest average width and the smallest line
// height among the fonts of the report's fields. Fields without a font or usable metrics are
// passed over, and 100 by 167 serves when none remains.
class TextWriter : public Writer {
 public:
  TextWriter(ReportInstance* inst, bool toFile) : Writer(inst), toFile_(toFile) {
    bool first = true;
    ForEachReportField(inst, [&](FieldBody* f) {
      TEXTMETRIC tm{};
      if (!f->measureFont || !RpxGetMeasureTextMetrics(f->measureFont, &tm) || tm.tmAveCharWidth <= 0) return;
      cell_ = first ? tm.tmAveCharWidth : std::min<LONG>(cell_, tm.tmAveCharWidth);
      line_ = first ? tm.tmHeight : std::min<LONG>(line_, tm.tmHeight);
      first = false;
    });
    if (cell_ <= 0) cell_ = 100;
    if (line_ <= 0) line_ = 167;
  }
  void Flush() override {
    if (items_.empty()) return;
    std::vector<GridText> texts;
    texts.reserve(items_.size());
    for (Item& it : items_) texts.push_back(GridText{it.x, it.baseline, it.width, it.align, std::move(it.text)});
    std::vector<std::string> grid = RpxCharacterGrid(texts, inst_->pageWidth, inst_->pageHeight, cell_, line_);
    // Form feeds separate the pages of a file; text for the clipboard runs on without them. A page
    // without texts has already returned above and adds nothing.
    if (toFile_ && !firstPage_) out += '\f';
    firstPage_ = false;
    for (const std::string& row : grid) {
      out += row;
      out += "\r\n";
    }
    items_.clear();
  }
  void Finish() override { Flush(); }

 private:
  bool toFile_;
  bool firstPage_ = true;
  LONG cell_ = 0, line_ = 0;
};

// Thousandths of an inch to twentieths of a point, cut to a whole number: 8500 becomes 12240. The
// wide type keeps the product from overflowing.
std::string Twips(LONG v) { return std::to_string(static_cast<long long>(v) * 1440 / 1000); }

class RtfWriter : public Writer {
 public:
  // Opens the document with a table of the report's distinct fonts, fixed header words, and the
  // page size and margins. The outermost group stays open until Finish adds its closing brace.
  explicit RtfWriter(ReportInstance* inst) : Writer(inst) {
    ForEachReportField(inst, [&](FieldBody* f) {
      if (!f->fontId || std::find(fonts_.begin(), fonts_.end(), f->fontId) != fonts_.end()) return;
      // At most 20 fonts get an entry; Flush writes a font beyond these as number 0.
      if (fonts_.size() < 20) fonts_.push_back(f->fontId);
    });
    out = "{\\rtf1\\ansi \\deff0\\deflang1024{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      LOGFONT lf{};
      RpxGetFontRecord(fonts_[i], &lf);
      out += "{\\f" + std::to_string(i + 1) + "\\f" + Family(lf.lfPitchAndFamily) + " " + lf.lfFaceName + ";}";
    }
    out +=
        "}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;\n"
        "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;"
        "\\red0\\green0\\blue127;\\red0\\green127\\blue127;\\red0\\green127\\blue0;\\red127\\green0\\blue127;"
        "\\red127\\green0\\blue0;\\red127\\green127\\blue0;\\red127\\green127\\blue127;\n\\red192\\green192\\blue192;}"
        "{\\stylesheet{\\fs20\\lang1033 \\snext0 Normal;}}{\\info{\\author }{\\creatim\\yr1992\\mo4\\dy18\\hr16\\min43}"
        "{\\version1}{\\edmins0}{\\nofpages0}{\\nofwords0}{\\nofchars0}\n{\\vern16504}}";
    out += "\\paperw" + Twips(inst->pageWidth) + "\\paperh" + Twips(inst->pageHeight) + "\\margl" + Twips(inst->left) +
           "\\margr" + Twips(inst->right) + "\\margt" + Twips(inst->top) + "\\margb" + Twips(inst->bottom) +
           "\\gutter0 \\widowctrl\\ftnbj \\sectd \\linex0\\endnhere \\pard\\plain \\fs20\\lang1033 ";
  }
  // Writes each text as a paragraph of its own at an absolute place on the page. Frames and
  // pictures went into out as they were drawn, so a page's texts follow them. The section break at
  // the end is written for an empty page too.
  void Flush() override {
    for (const Item& it : items_) {
      FieldBody* f = RpxField(inst_, it.field);
      static const char* const kAlign[] = {"ql", "qc", "qr"};
      out += std::string("\\par \\pard \\") + kAlign[std::min<WORD>(it.align, 2)];
      if (f) Borders(f, it.first, it.last);
      // The frame is placed by its top edge, so the baseline is raised by the font's ascent.
      LONG ascent = 0;
      if (f && f->measureFont) {
        TEXTMETRIC tm{};
        RpxGetMeasureTextMetrics(f->measureFont, &tm);
        ascent = tm.tmAscent;
      }
      out += "\\pvpg\\posy" + Twips(it.baseline - ascent) + "\\phpg\\posx" + Twips(it.x) + "\\absw" +
             Twips(std::max<LONG>(it.width, 1)) + "\\dxfrtext0\\tx0 ";
      LOGFONT lf{};
      int index = 0;
      if (f && f->fontId && RpxGetFontRecord(f->fontId, &lf)) {
        auto at = std::find(fonts_.begin(), fonts_.end(), f->fontId);
        index = at == fonts_.end() ? 0 : static_cast<int>(at - fonts_.begin()) + 1;
        // RTF font sizes count half points: a height of 1200 gives 24, which is 12 points. The
        // sign of the height does not matter, and a size that comes out as 0 becomes 24.
        LONG size = std::abs(lf.lfHeight) / 50;
        if (size == 0) size = 24;
        out += "{\\f" + std::to_string(index) + "\\fs" + std::to_string(size) + "\\b" + (lf.lfWeight == 700 ? "1" : "0") +
               "\\strike" + (lf.lfStrikeOut ? "1" : "0") + "\\i" + (lf.lfItalic ? "1" : "0") + "\\ul" +
               (lf.lfUnderline ? "1" : "0") + " " + Escape(it.text) + "}";
      } else {
        out += "\\fs24 " + Escape(it.text);
      }
    }
    items_.clear();
    out += "\\par\\pard \\sect \\sectd ";
  }
  void SkippedPage() override { out += "\\par\\pard \\sect \\sectd "; }
  void Finish() override { out += "}"; }
  void BandFrame(LONG left, LONG top, LONG right, LONG, const WORD* borders, bool topEdge,
                 bool bottomEdge) override {
    out += "\\par \\pard \\ql";
    BorderWords({borders[0] & 0xFF, topEdge ? borders[1] & 0xFF : 0, borders[2] & 0xFF, bottomEdge ? borders[3] & 0xFF : 0});
    out += "\\pvpg\\posy" + Twips(top) + "\\phpg\\posx" + Twips(left) + "\\absw" + Twips(std::max<LONG>(right - left, 1)) +
           "\\dxfrtext0\\tx0 \\fs24  ";
  }
  void GraphicFrame(LONG left, LONG top, LONG right, LONG bottom, WORD style, bool topEdge, bool bottomEdge) override {
    out += "\\par \\pard";
    int kind = style == 1 || style == 2 ? style : 0;
    BorderWords({kind, topEdge ? kind : 0, kind, bottomEdge ? kind : 0});
    // The border comes off twice, once for each side: if it is 20 wide, a box of 1000 is written
    // as 960. Styles other than 1 and 2 have no border and keep the full size.
    LONG border = kind ? 2 * RpxBorderWidth(static_cast<WORD>(kind)) : 0;
    out += "\\pvpg\\posy" + Twips(top) + "\\phpg\\posx" + Twips(left) + "\\absw" +
           Twips(std::max<LONG>(right - left - border, 1)) + "\\absh" + Twips(std::max<LONG>(bottom - top - border, 1)) +
           "\\dxfrtext0\\tx0 \n\\par ";
  }
  // The picture as the metafile the object manager makes of it, stretched to its frame
  // like the drawing does; the frame's parts outside the page become crops.
  void Picture(DWORD object, LONG left, LONG top, LONG right, LONG bottom, LONG cropTop, LONG cropBottom) override {
    HGLOBAL block = OBXMGETDATA(object, CF_METAFILEPICT);
    auto* mp = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
    if (!mp) {
      if (block) GlobalFree(block);
      return;
    }
    HMETAFILE mf = mp->hMF;
    SHORT mm = mp->mm, cx = mp->xExt, cy = mp->yExt;
    GlobalUnlock(block);
    GlobalFree(block);
    // GetMetaFileBits turns the metafile's own memory into the returned block, so after it
    // succeeds, freeing the block releases the metafile too.
    HGLOBAL bits = mf ? GetMetaFileBits(mf) : nullptr;  // takes the metafile
    const BYTE* bytes = bits ? static_cast<const BYTE*>(GlobalLock(bits)) : nullptr;
    if (bytes) {
      out += "\\par \\pard \\pvpg\\posy" + Twips(top) + "\\phpg\\posx" + Twips(left) + " {{\\pict\\wmetafile" +
             std::to_string(mm) + "\\picw" + std::to_string(cx) + "\\pich" + std::to_string(cy) + "\\picwgoal" +
             Twips(right - left) + "\\pichgoal" + Twips(bottom - top) + " ";
      if (cropTop) out += "\\piccropt" + Twips(cropTop) + " ";
      if (cropBottom) out += "\\piccropb" + Twips(cropBottom) + " ";
      static const char kHex[] = "0123456789ABCDEF";
      DWORD size = static_cast<DWORD>(GlobalSize(bits));
      out.reserve(out.size() + 2 * size + 4);
      for (DWORD i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
      }
      out += "}}";
      GlobalUnlock(bits);
    } else if (mf) {
      DeleteMetaFile(mf);
    }
    if (bits) GlobalFree(bits);
  }

 private:
  // The bordered sides of a field's text line: left and right on every line, top on
  // the first and bottom on the last, each single or double.
  void Borders(const FieldBody* f, bool first, bool last) {
    BorderWords({f->borders[0] & 0xFF, first ? f->borders[1] & 0xFF : 0, f->borders[2] & 0xFF,
                 last ? f->borders[3] & 0xFF : 0});
  }
  // Border kinds of the left, top, right and bottom side (0 none, 1 single, 2 double).
  void BorderWords(std::initializer_list<int> kinds) {
    // The order here must match the order of the kinds, and a side without a border still advances
    // the index: kinds 1, 0, 2, 0 give a single left and a double right border. With no border at
    // all nothing is written.
    static const char* const kSide[] = {"brdrl", "brdrt", "brdrr", "brdrb"};
    std::string words;
    int side = 0;
    for (int kind : kinds) {
      if (kind) words += std::string("\\") + kSide[side] + (kind == 2 ? "\\brdrdb" : "\\brdrs");
      ++side;
    }
    if (!words.empty()) out += words + "\\brdrw15\\brsp20 ";
  }
  static std::string Family(BYTE pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
      case 0x10: return "roman";
      case 0x20: return "swiss";
      case 0x30: return "modern";
      case 0x40: return "script";
      case 0x50: return "decor";
    }
    return "nil";
  }
  // Braces and backslashes would be read as RTF syntax, so each gets a backslash before it; other
  // bytes pass unchanged.
  static std::string Escape(const std::string& s) {
    std::string e;
    for (char c : s) {
      if (c == '{' || c == '}' || c == '\\') e += '\\';
      e += c;
    }
    return e;
  }
  std::vector<WORD> fonts_;
};

// Sends every text to all writers of the export.
class Fanout : public TextSink {
 public:
  std::vector<Writer*> writers;
  void BeginPage(DWORD n) override {
    for (Writer* w : writers) w->BeginPage(n);
  }
  void Text(LONG x, LONG baseline, LONG width, WORD align, const char* text, int bytes, WORD font, DWORD color,
            WORD field, bool first, bool last) override {
    for (Writer* w : writers) w->Text(x, baseline, width, align, text, bytes, font, color, field, first, last);
  }
  void BandFrame(LONG l, LONG t, LONG r, LONG b, const WORD* borders, bool topEdge, bool bottomEdge) override {
    for (Writer* w : writers) w->BandFrame(l, t, r, b, borders, topEdge, bottomEdge);
  }
  void GraphicFrame(LONG l, LONG t, LONG r, LONG b, WORD style, bool topEdge, bool bottomEdge) override {
    for (Writer* w : writers) w->GraphicFrame(l, t, r, b, style, topEdge, bottomEdge);
  }
  void Picture(DWORD object, LONG l, LONG t, LONG r, LONG b, LONG cropTop, LONG cropBottom) override {
    for (Writer* w : writers) w->Picture(object, l, t, r, b, cropTop, cropBottom);
  }
  void EndPage() override {
    for (Writer* w : writers) w->EndPage();
  }
};

// Formats pages first..last in export mode into the writers; false when no page formats.
bool ExportPages(ReportInstance* inst, DWORD first, DWORD last, std::vector<Writer*> writers) {
  // Formats the report again from page 1, one page after another. For first = 3 and last = 4,
  // pages 1 and 2 are formatted without output and reported by SkippedPage, then 3 and 4 reach the
  // writers. The answer depends on the first page alone; a later page that does not format ends
  // the loop.
  RpxRun* run = inst->run;
  Fanout fan;
  fan.writers = writers;
  WORD zoom[3] = {inst->zoomNum, inst->zoomDen, inst->zoomOn};
  inst->zoomNum = inst->zoomDen = 1;
  inst->zoomOn = 0;
  bool hadPreview = run->currentPage != nullptr;
  run->exportSink = &fan;
  bool ok = RpxFormatFirstPage(inst, nullptr, nullptr, first > 1);
  if (ok && first > 1)
    for (Writer* w : writers) w->SkippedPage();
  // When all pages are asked for, last is 0xFFFFFFFF and the loop ends through RpxFormatNextPage.
  for (DWORD page = 2; ok && page <= last; ++page) {
    if (!RpxFormatNextPage(inst, nullptr, nullptr, page < first)) break;
    if (page < first)
      for (Writer* w : writers) w->SkippedPage();
  }
  for (Writer* w : writers) w->Finish();
  run = inst->run;
  // The fan is a local object, so the sink must not outlast this call. Sink and zoom are reset
  // before the preview is made again; otherwise its page would go to the writers at a zoom of 1.
  run->exportSink = nullptr;
  inst->zoomNum = zoom[0];
  inst->zoomDen = zoom[1];
  inst->zoomOn = zoom[2];
  if (hadPreview) {
    RpxRefreshPreview(inst);
    RpxPreviewFirstPage(inst);
  }
  return ok;
}

// The size includes the terminating zero that clipboard text needs. The answer is null without
// memory; otherwise the block passes to the receiver.
HGLOBAL Block(const std::string& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, s.size() + 1);
  char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  std::memcpy(p, s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

WORD RtfFormat(ReportInstance* inst) {
  if (!inst->clipFormat) inst->clipFormat = static_cast<WORD>(RegisterClipboardFormat("Rich Text Format"));
  return inst->clipFormat;
}

// Range checks shared by saving and copying: 0 when the request may go on.
// All pages run to the report's end, however many there are.
WORD CheckRange(ReportInstance* inst, WORD all, WORD first, WORD last, DWORD* from, DWORD* to) {
  // The first test that fails decides the code: 3 without a report, 4 without an active run, 5 for
  // a range such as 0 to 4 or 7 to 5. from and to are set only when the answer is 0.
  if (!inst->reportId) return 3;
  if (!inst->runActive || !inst->run) return 4;
  if (all) {
    *from = 1;
    *to = 0xFFFFFFFF;
    return 0;
  }
  if (first < 1 || first > last) return 5;
  *from = first;
  *to = last;
  return 0;
}

// Renders the pending pages in the asked formats onto the open clipboard.
BOOL Render(ReportInstance* inst, const PendingCopy* pending, WORD format) {
  bool started = false;
  // The data may be asked for when no run is active, so one is started for it and ended again
  // below. A run that was already active is left going.
  if (!inst->runActive) {
    BYTE error[RPX_RUNERRORSIZE] = {};
    if (!RpxStartRun(inst, error)) return FALSE;
    started = true;
  }
  DWORD from = 1, to = 0xFFFFFFFF;
  BOOL ok = FALSE;
  if (CheckRange(inst, pending->all, pending->first, pending->last, &from, &to) == 0) {
    TextWriter text(inst, false);
    RtfWriter rtf(inst);
    std::vector<Writer*> writers;
    if (format == kText || format == kBoth) writers.push_back(&text);
    if (format == kRtf || format == kBoth) writers.push_back(&rtf);
    if (ExportPages(inst, from, to, writers)) {
      ok = TRUE;
      if (format == kText || format == kBoth) {
        SetClipboardData(CF_TEXT, Block(text.out));
        // Noted so that RpxRenderAllClipboardPages does not format the pages for this format
        // again.
        inst->clipRendered[0] = 1;
      }
      if (format == kRtf || format == kBoth) {
        SetClipboardData(RtfFormat(inst), Block(rtf.out));
        inst->clipRendered[1] = 1;
      }
    }
  }
  if (started) RpxEndRun(inst);
  return ok;
}

}  // namespace

std::vector<std::string> RpxCharacterGrid(const std::vector<GridText>& texts, LONG pageWidth, LONG pageHeight,
                                          LONG cell, LONG line) {
  // cell and line must not be 0. A page smaller than one cell still gets a grid of 1 by 1. Unused
  // cells hold a zero byte, which tells them from spaces within the texts.
  LONG columns = std::max<LONG>(1, pageWidth / cell), rows = std::max<LONG>(1, pageHeight / line);
  std::vector<std::string> grid(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), '\0'));
  for (const GridText& it : texts) {
    // The anchor is the left edge, middle or right edge of the area, and the text is counted back
    // from its cell. At x = 1000, width = 500 and cell = 100, seven characters start in column 10
    // left aligned, 9 centred and 8 right aligned.
    LONG point = it.align == 1 ? it.x + it.width / 2 : it.align == 2 ? it.x + it.width : it.x;
    LONG len = static_cast<LONG>(it.text.size());
    LONG col = point / cell;
    if (it.align == 1) col -= len / 2;
    if (it.align == 2) col -= len;
    // A text is shifted to fit the row; one longer than the row starts at 0 and loses its end.
    col = std::clamp<LONG>(col, 0, std::max<LONG>(0, columns - len));
    LONG row = std::clamp<LONG>((it.baseline - line / 2) / line, 0, rows - 1);
    std::string& r = grid[static_cast<size_t>(row)];
    for (LONG i = 0; i < len && col + i < columns; ++i) r[static_cast<size_t>(col + i)] = it.text[static_cast<size_t>(i)];
  }
  // Trimming comes before the zero bytes turn into spaces, so that the unused tail goes while a
  // text's own trailing spaces stay.
  for (std::string& r : grid) {
    size_t end = r.find_last_not_of('\0');
    r.resize(end == std::string::npos ? 0 : end + 1);
    std::replace(r.begin(), r.end(), '\0', ' ');
  }
  return grid;
}

// Saving formats at once and writes the file. Copying stores the request and announces two
// formats; the pages are formatted when Render is called for them. An answer of 0 with a result of
// 0 is a failure that has no code of its own.
LRESULT RpxCopyPages(ReportInstance* inst, void* record, BOOL save) {
  RtfFormat(inst);
  if (save) {
    auto* r = static_cast<SaveRecord*>(record);
    r->result = 0;
    if (r->format != kRtf && r->format != kText) return r->result = 1, 0;
    std::string name(r->fileName, strnlen(r->fileName, sizeof r->fileName));
    if (name.empty()) return r->result = 2, 0;
    DWORD from, to;
    if (WORD code = CheckRange(inst, r->all, r->first, r->last, &from, &to)) return r->result = code, 0;
    std::unique_ptr<Writer> w;
    if (r->format == kText)
      w.reset(new TextWriter(inst, true));
    else
      w.reset(new RtfWriter(inst));
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    bool ok = ExportPages(inst, from, to, {w.get()});
    std::string host = win::HostPath(name);
    if (ok && !win::ReplaceFileContents(host.empty() ? name : host, w->out)) {
      ok = false;
      r->result = 6;
    }
    SetCursor(cursor);
    return ok ? 1 : 0;
  }
  auto* r = static_cast<PendingCopy*>(record);
  r->result = 0;
  DWORD from, to;
  if (WORD code = CheckRange(inst, r->all, r->first, r->last, &from, &to)) return r->result = code, 0;
  if (!inst->clipPages) inst->clipPages = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PendingCopy));
  auto* pending = inst->clipPages ? static_cast<PendingCopy*>(GlobalLock(inst->clipPages)) : nullptr;
  if (!pending) return 0;
  // The caller's record ends with the option byte at offset 10: the word it begins is
  // ours only in the kept block.
  *pending = PendingCopy{};
  std::memcpy(pending, r, offsetof(PendingCopy, options) + 1);
  GlobalUnlock(inst->clipPages);
  // Flags left from an earlier copy would make RpxRenderAllClipboardPages skip formats of this
  // one.
  inst->clipRendered[0] = inst->clipRendered[1] = 0;
  if (!OpenClipboard(inst->engineWindow)) {
    // Nothing has been announced without the clipboard, so the kept request is dropped too.
    GlobalFree(inst->clipPages);
    inst->clipPages = nullptr;
    return 0;
  }
  EmptyClipboard();
  // A null handle announces the format for delayed rendering: Windows asks the owner window for
  // the data when it is wanted.
  SetClipboardData(CF_TEXT, nullptr);
  SetClipboardData(RtfFormat(inst), nullptr);
  CloseClipboard();
  return 1;
}

LRESULT RpxRenderClipboardPages(ReportInstance* inst, UINT format, void* pages) {
  auto* pending = static_cast<const PendingCopy*>(pages);
  if (format == CF_TEXT) return Render(inst, pending, kText);
  if (format == RtfFormat(inst)) return Render(inst, pending, kRtf);
  return 0;
}

LRESULT RpxRenderAllClipboardPages(ReportInstance* inst, void* pages) {
  // Renders what is still only announced: with the text done just RTF is left, and with neither
  // done a single pass over the pages makes both.
  bool text = inst->clipRendered[0], rtf = inst->clipRendered[1];
  if (text && rtf) return 1;
  WORD format = !text && !rtf ? kBoth : !text ? kText : kRtf;
  return Render(inst, static_cast<const PendingCopy*>(pages), format);
}
