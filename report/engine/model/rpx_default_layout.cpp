// Default layouts: a quick report made from the report's inputs, and a layout made
// from a column list the client gives. Both build only through the engine's own
// model messages, sent to its own window, so every change is notified and checked
// as a client's would be.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

constexpr LONG kGap = 125;
// Upper limit for a page width that FitPage sets. It lies below 32767, so offsets within such a
// page survive the SHORT casts in Field.
constexpr LONG kMaxPage = 30000;
// Slots handed to RpxFunctionName, so they must stay in step with the order of the engine's
// function table.
constexpr int kCurrentDate = 3, kPageNumber = 7;

std::string String(UINT id) {
  // The buffer starts zeroed, so a resource that fails to load gives an empty string; a text
  // longer than 127 characters is cut.
  char text[128] = {};
  LoadString(RpxEngineModule(), id, text, sizeof text);
  return text;
}

// A text as a string constant of the expression language; a quote inside is doubled,
// so that every caption parses.
std::string Quoted(const std::string& text) {
  // For example, O'Brien becomes 'O''Brien', and an empty text becomes a pair of quotes, which is
  // still a constant.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Wraps the model messages that create lines and fields. Line and Field return the new id, or 0
// when the parent id is 0, so a failed step passes down the chain and nothing is created under a
// missing block or line. Callers can therefore skip checks between steps.
class Builder {
 public:
  Builder(ReportInstance* inst, bool snap) : inst_(inst), snap_(snap) {}
  LONG Snap(LONG v) const { return snap_ ? RpxSnapToGrid(inst_, v) : v; }

  WORD Line(WORD block, WORD after) {
    if (!block) return 0;
    // With no predecessor given, the line goes after the block's last one, so the order of calls
    // is the order of lines in the block.
    RpxLineCreate c{block, after ? after : RpxLastLine(inst_, block), 0, 0, 0};
    return static_cast<WORD>(RpxSendSelf(inst_, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&c)));
  }
  // Both x and width may be -1, which Groups passes when it has no fixed value to give; the -1
  // goes to the engine unchanged.
  WORD Field(WORD line, WORD after, LONG x, LONG width, WORD align, WORD expr, const char* picture, WORD flags) {
    if (!line) return 0;
    RpxFieldCreate c{line, after, static_cast<SHORT>(x), static_cast<SHORT>(width), static_cast<SHORT>(align), expr, "", 0,
                     flags, {}, 0};
    // Copies at most one byte less than the array holds, so the zero at the end stays. A null
    // picture and an empty one both leave the format empty.
    if (picture) std::memcpy(c.format, picture, strnlen(picture, sizeof c.format - 1));
    return static_cast<WORD>(RpxSendSelf(inst_, RPXM_CREATEFIELD, 0, reinterpret_cast<LPARAM>(&c)));
  }
  WORD Text(WORD line, LONG x, LONG width, WORD align, const std::string& text, WORD after = 0) {
    return Field(line, after, x, width, align, RpxParseExpression(inst_, Quoted(text).c_str()), "", RPXFIELDC_BACKGROUNDTEXT);
  }
  WORD Function(WORD line, LONG x, LONG width, WORD align, const char* picture, int slot) {
    std::string call = std::string(RpxFunctionName(slot)) + "()";
    return Field(line, 0, x, width, align, RpxParseExpression(inst_, call.c_str()), picture, 0);
  }
  WORD Input(WORD line, const RpxInputPrefix* in, LONG x, LONG width, WORD align, const char* picture, WORD after) {
    // The name is parsed unquoted, as an expression that refers to the input, whereas Text quotes
    // its argument to make a constant.
    return Field(line, after, x, width, align, RpxParseExpression(inst_, in->name), picture, 0);
  }
  // The value field of an input as the groups and the quick report show it.
  WORD Value(WORD line, const RpxInputPrefix* in, LONG x, LONG width, WORD align, WORD after) {
    char date[64] = {};
    switch (in->type) {
      case RPXTYPE_DATE:
        RpxDefaultDatePicture(date, sizeof date);
        return Input(line, in, x, width, align, date, after);
      case RPXTYPE_NUMBER:
        return Input(line, in, x, width, align, "", after);
      case RPXTYPE_STRING:
        return Input(line, in, x, width, align, nullptr, after);
    }
    // Other types, RPXTYPE_OBJECT among them, get no value field here; BuildLayout places those as
    // pictures.
    return 0;
  }

  // Page width for the content, at most the largest page; the page is widened, never narrowed.
  LONG FitPage(LONG content) {
    // With margins of 500 each, content of 5000 asks for a page of 6000: a page of 5500 is widened
    // to that, while one of 8000 stays and yields 7000. Content too wide for kMaxPage gets back
    // less than it asked for, which makes the quick report wrap.
    LONG width = std::min<LONG>(content + inst_->left + inst_->right, kMaxPage);
    if (inst_->pageWidth < width) {
      RpxPageSizeRecord r{static_cast<WORD>(width), inst_->pageHeight};
      RpxSendSelf(inst_, RPXM_SETPAGESIZE, 0, reinterpret_cast<LPARAM>(&r));
    }
    // Read from the instance again, so the result reflects the width the page really has after the
    // message.
    return static_cast<LONG>(inst_->pageWidth) - inst_->left - inst_->right;
  }

  void PageHeader(const std::string& title, bool date, LONG W) {
    // Title and date each get a line of their own, and an empty title adds none. QuickReport
    // relies on this, having placed its title itself.
    WORD block = inst_->bands[RPXLEVEL_PAGE].header;
    WORD line = 0;
    if (!title.empty()) {
      line = Line(block, 0);
      Text(line, 0, W, 1, title);
    }
    if (date) {
      line = Line(block, 0);
      char picture[64] = {};
      RpxDefaultDatePicture(picture, sizeof picture);
      Function(line, Snap(W - 1000), Snap(1000), 2, picture, kCurrentDate);
    }
  }
  void PageFooter(LONG W) {
    WORD line = Line(inst_->bands[RPXLEVEL_PAGE].footer, 0);
    // The two fields meet at the middle of the page: for a W of 6000 the text covers 0 to 3000 and
    // the page number 3000 to 6000.
    Text(line, 0, Snap(W / 2), 2, String(IDS_RPX_PAGETEXT));
    Function(line, Snap(W / 2), Snap(W / 2), 0, String(IDS_RPX_PAGEPICTURE).c_str(), kPageNumber);
  }

  // One break group per sorted input, unless the report has break groups already.
  void Groups(WORD indent, bool captions) {
    // A header in the first group slot is taken as proof that groups exist; adding more would mix
    // with the user's own.
    if (inst_->bands[1].header) return;
    WORD n = 0;
    for (WORD p = 1; p <= inst_->sortedInputs; ++p) {
      auto* in = RpxRecord<RpxInputPrefix>(inst_, static_cast<WORD>(RpxSendSelf(inst_, RPXM_GETINPUTATPOS, p, 0)), RPXK_INPUT);
      if (!in) break;
      ++n;
      RpxLevelCreate c{n, in->id, 0};
      if (!RpxSendSelf(inst_, RPXM_CREATELEVELBLOCKS, 0, reinterpret_cast<LPARAM>(&c))) break;
      // The number is read back from the record after the message, with n as the fallback for 0.
      // The cap keeps the index within the group slots of bands.
      WORD slot = static_cast<WORD>(std::min<WORD>(c.number ? c.number : n, RPXLEVEL_LASTGROUP));
      in = RpxRecord<RpxInputPrefix>(inst_, in->id, RPXK_INPUT);
      WORD header = inst_->bands[slot].header, line = Line(header, 0);
      WORD after = 0;
      // Each level moves one indent further in: with an indent of 125 the third group starts at
      // 250.
      if (captions) after = Text(line, Snap(static_cast<LONG>(indent) * (n - 1)), -1, 0, std::string(in->name) + String(IDS_RPX_GROUPCOLON));
      // After a caption the value is chained behind it and gets no position of its own; without
      // one it takes the group's indent itself.
      Value(line, in, after ? -1 : Snap(static_cast<LONG>(indent) * (n - 1)), -1, 0, after);
      Line(header, 0);
      Line(inst_->bands[slot].footer, 0);
    }
  }

 private:
  ReportInstance* inst_;
  bool snap_;
};

std::vector<RpxInputPrefix*> Inputs(ReportInstance* inst) {
  std::vector<RpxInputPrefix*> out;
  // Input positions count from 1, and the first position without an input record ends the list.
  for (WORD p = 1;; ++p) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, static_cast<WORD>(RpxSendSelf(inst, RPXM_GETINPUTATPOS, p, 0)), RPXK_INPUT);
    if (!in) break;
    out.push_back(in);
  }
  return out;
}

// Lines alone do not count, so BuildLayout clears a report that holds nothing but empty lines
// without asking.
bool HasItems(ReportInstance* inst) {
  if (inst->fieldCount || inst->graphicCount || inst->pictureCount) return true;
  return false;
}

// Deletes the contents of the blocks but keeps the blocks, whose ids the builders need afterwards.
void EmptyAllBlocks(ReportInstance* inst) {
  for (const RpxBandSlot& band : inst->bands) {
    for (WORD blockId : {band.header, band.detail, band.footer}) {
      for (WORD kind : {RPXK_LINE, RPXK_GRAPHIC, RPXK_PICTURE}) {
        for (;;) {
          // The block is looked up on each pass because a deletion changes its first item. Here 0
          // means success, unlike in the create messages; any other result ends the loop, which
          // would otherwise retry the same object forever.
          auto* b = RpxRecord<ReportBlock>(inst, blockId, RPXK_BLOCK);
          if (!b) break;
          WORD first = kind == RPXK_LINE ? b->firstLine : kind == RPXK_GRAPHIC ? b->firstGraphic : b->firstPicture;
          if (!first || RpxSendSelf(inst, RPXM_DELETEOBJECT, first, 0) != 0) break;
        }
      }
    }
  }
}

LONG DefaultWidth(ReportInstance* inst, WORD type) {
  LONG u = inst->xWidth;
  switch (type) {
    case RPXTYPE_DATE: return 8 * u;
    case RPXTYPE_NUMBER: return 6 * u;
    // The fixed 500 keeps a string column visible when xWidth is still 0.
    case RPXTYPE_STRING: return u ? 21 * u : 500;
  }
  return 5 * u;
}

LRESULT QuickReport(ReportInstance* inst, WPARAM wParam) {
  if (!inst->reportId) return 0;
  // Any other wParam keeps the existing content, and the new lines are appended to it.
  if (wParam == 1) EmptyAllBlocks(inst);
  RpxSendSelf(inst, RPXM_SETCOLUMNS, 1, 0);
  Builder b(inst, true);
  std::vector<RpxInputPrefix*> inputs = Inputs(inst);
  LONG content = 0;
  for (RpxInputPrefix* in : inputs)
    if (in->type != RPXTYPE_OBJECT) content += b.Snap(DefaultWidth(inst, in->type));
  // There is one gap fewer than there are inputs. The check for an empty list matters because
  // size() is unsigned and 0 - 1 would wrap.
  if (!inputs.empty()) content += b.Snap(kGap) * static_cast<LONG>(inputs.size() - 1);
  LONG W = b.FitPage(content);
  WORD header = inst->bands[RPXLEVEL_PAGE].header;
  WORD line = b.Line(header, 0);
  b.Text(line, 0, W, 1, String(IDS_RPX_QUICKTITLE));
  b.PageHeader("", true, W);
  // Captions and values wrap at the same inputs; each new line starts one gap further in.
  auto rows = [&](WORD block, bool captions) {
    // Position and indent start afresh on each call, so the caption pass and the value pass take
    // the same steps and line up.
    LONG x = 0, indent = 0;
    WORD row = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
      RpxInputPrefix* in = RpxRecord<RpxInputPrefix>(inst, inputs[i]->id, RPXK_INPUT);
      LONG g = b.Snap(DefaultWidth(inst, in->type));
      // With W at 3000 and two strings of 2100, the first sits at 0 and moves x to 2225; the
      // second would end at 4325, so it opens a new line at 125. An input wider than W is still
      // placed, on a line of its own.
      if (i == 0 || x + g > W) {
        x = indent;
        indent += kGap;
        row = b.Line(block, 0);
      }
      if (captions)
        b.Text(row, b.Snap(x), g, 0, in->name);
      else
        b.Value(row, in, b.Snap(x), g, 0, 0);
      x += g + kGap;
    }
  };
  rows(header, true);
  b.Line(header, 0);
  b.Groups(kGap, true);
  rows(inst->bands[RPXLEVEL_DETAIL].detail, false);
  b.PageFooter(W);
  return 1;
}

LRESULT BuildLayout(ReportInstance* inst, const RpxLayoutRecord* r) {
  if (!inst->reportId || !r) return 0;
  bool snap = r->options & RPXLAYOUT_SNAP;
  if (r->options & RPXLAYOUT_DELETEALL) {
    if ((r->options & RPXLAYOUT_ASK) && HasItems(inst)) {
      std::string text = String(IDS_RPX_DELETEALL), caption = String(IDS_RPX_REPORT);
      // Cancelling returns before anything in the report has changed.
      if (MessageBox(inst->ownerWindow, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 0;
    }
    EmptyAllBlocks(inst);
  }
  RpxSendSelf(inst, RPXM_SETCOLUMNS, 1, 0);
  Builder b(inst, snap);
  LONG right = 0;
  // The content reaches to the rightmost column edge, whatever the column order: x 4000 with width
  // 1500 needs 5500.
  for (WORD i = 0; i < r->count; ++i)
    right = std::max<LONG>(right, static_cast<LONG>(r->columns[i].x) + r->columns[i].width);
  LONG W = b.FitPage(right);
  // The record's texts are fixed arrays that may be filled to the last byte without a terminator,
  // hence the bounded length here and for captions and pictures.
  std::string title(r->title, strnlen(r->title, sizeof r->title));
  b.PageHeader(title, r->options & RPXLAYOUT_DATE, W);
  WORD header = inst->bands[RPXLEVEL_PAGE].header;
  WORD captions = b.Line(header, 0);
  for (WORD i = 0; i < r->count; ++i) {
    const RpxLayoutColumn& c = r->columns[i];
    std::string caption(c.caption, strnlen(c.caption, sizeof c.caption));
    // Alignments above 2 are treated as 2.
    WORD f = b.Text(captions, b.Snap(c.x), b.Snap(c.width), std::min<WORD>(c.captionAlign, 2), caption, 0);
    if (f && (c.flags & 1)) {
      // Works on a copy because the client's record is const. The caption is forced to weight 700,
      // while the value field below uses the font as given.
      LOGFONT bold = c.font;
      bold.lfWeight = 700;
      RpxSendSelf(inst, RPXM_SETFIELDFONT, f, reinterpret_cast<LPARAM>(&bold));
    }
  }
  b.Line(header, 0);
  b.Groups(r->indent, snap);
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD row = b.Line(detail, 0);
  LONG lowest = 0;
  for (WORD i = 0; i < r->count; ++i) {
    const RpxLayoutColumn& c = r->columns[i];
    // A column whose input does not exist gets no value, but its caption has been placed already.
    auto* in = RpxRecord<RpxInputPrefix>(inst, c.input, RPXK_INPUT);
    if (!in) continue;
    if (in->type == RPXTYPE_OBJECT) {
      RpxPictureRecord p{{detail, static_cast<SHORT>(b.Snap(c.x)), static_cast<SHORT>(b.Snap(c.pictureY)),
                          static_cast<SHORT>(b.Snap(c.width)), static_cast<SHORT>(b.Snap(c.pictureHeight)), c.pictureBorder,
                          1, {0, 0xFFFF, 255, 0}, 12, 100, 100, "", 0}, 0};
      WORD id = static_cast<WORD>(RpxSendSelf(inst, RPXM_CREATEPICTURE, 0, reinterpret_cast<LPARAM>(&p)));
      if (id) {
        RpxSendSelf(inst, RPXM_LINKPICTUREINPUT, id, c.input);
        // Pictures belong to the block and not to the row, so their lowest bottom edge is kept to
        // size the block afterwards.
        lowest = std::max<LONG>(lowest, static_cast<LONG>(p.graphic.y) + p.graphic.height);
      }
      continue;
    }
    std::string picture(c.picture, strnlen(c.picture, sizeof c.picture));
    WORD f = b.Input(row, in, b.Snap(c.x), b.Snap(c.width), std::min<WORD>(c.valueAlign, 2),
                     in->type == RPXTYPE_STRING ? nullptr : picture.c_str(), 0);
    if (!f) continue;
    if (c.flags & 1) {
      LOGFONT font = c.font;
      RpxSendSelf(inst, RPXM_SETFIELDFONT, f, reinterpret_cast<LPARAM>(&font));
    }
    if (c.flag10) RpxSendSelf(inst, RPXM_SETFIELDFLAG10, f, 1);
  }
  // Adds empty lines until the detail block is as tall as its lowest picture. With lines of 250
  // and a bottom edge of 1100, the first row is followed by four more, reaching 1250. The guard
  // bounds the loop should the height not grow.
  for (int guard = 0; lowest > 0 && guard < 200; ++guard) {
    auto* blk = RpxRecord<ReportBlock>(inst, detail, RPXK_BLOCK);
    if (!blk || blk->linesHeight >= lowest || !b.Line(detail, 0)) break;
  }
  if (r->options & RPXLAYOUT_PAGENUMBER) b.PageFooter(W);
  return 1;
}

}  // namespace

LRESULT RpxLayoutBuildMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // A result of 0 with handled set means the layout was refused or cancelled; for other messages
  // handled is cleared so that the caller can tell the two apart.
  switch (message) {
    case RPXM_QUICKREPORT:
      return QuickReport(inst, wParam);
    case RPXM_BUILDLAYOUT:
      return BuildLayout(inst, reinterpret_cast<const RpxLayoutRecord*>(lParam));
  }
  *handled = false;
  return 0;
}
