// A design window with a report to preview: inputs, a few fields, runs fed by the
// designer's own fetch callbacks (test data or a linked CSV file), and the text of the
// preview page as the designer paints it (recorded in a metafile).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {

class PreviewTest : public DesignerTest {
 protected:
  DesignerInstance* Inst() { return RdxInstanceOf(design_); }

  bool CreateWithReport() {
    if (!Create()) return false;
    if (!NewReport()) return false;
    Inst()->reportId = ReportId();
    return true;
  }
  HEXPRCTX Context() {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    return WordToHandle<HEXPRCTX>(info.exprContext);
  }
  WORD Expr(const char* text) {
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(Context(), text, "", &error, &type));
  }
  WORD AddInput(const char* name, WORD type) {
    RpxInputCreate c{lastInput_, type, 0, {}};
    std::strncpy(c.name, name, sizeof c.name - 1);
    WORD id = static_cast<WORD>(SendEngine(RPXM_ADDINPUT, 0, &c));
    if (id) lastInput_ = id;
    return id;
  }
  // The block of a level slot and kind (0 header, 1 detail, 2 footer).
  WORD Block(WORD level, WORD kind) {
    struct Find {
      HWND engine;
      WORD level, kind, found;
    } f{Engine(), level, kind, 0};
    static Find* current;
    current = &f;
    RpxEnumParams p{RPXK_BLOCK,
                    [](HWND engine, WORD id, WORD, WORD) -> BOOL {
                      RpxBlockInfo b{};
                      SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&b));
                      if (b.levelNumber == current->level && b.blockKind == current->kind) current->found = id;
                      return TRUE;
                    },
                    0};
    SendEngine(RPXM_ENUMOBJECTS, 0, &p);
    return f.found;
  }
  WORD LineOf(WORD block) {
    RpxBlockInfo b{};
    SendEngine(RPXM_GETBLOCKINFO, block, &b);
    if (b.firstLine) return b.firstLine;
    RpxLineCreate c{block, 0, 0, 0, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &c));
  }
  WORD AddField(WORD line, const char* expr, SHORT x, SHORT width, const char* format = "") {
    RpxFieldCreate c{line, 0, x, width, 0, Expr(expr), "", 0, 0, {}, 0};
    std::strncpy(c.format, format, sizeof c.format - 1);
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  // Detail rows of the inputs, one field each side by side, and the page number at the
  // foot of every page.
  void DetailFields(const std::vector<std::string>& inputs, const char* numberFormat = "") {
    WORD line = LineOf(Block(RPXLEVEL_DETAIL, 1));
    SHORT x = 0;
    for (const std::string& name : inputs) {
      AddField(line, name.c_str(), x, 1800, numberFormat);
      x = static_cast<SHORT>(x + 1900);
    }
    AddField(LineOf(Block(RPXLEVEL_PAGE, 2)), "'Seite ' || ToText(PageNumber())", 0, 2000);
  }

  // A run as the designer starts one for its preview.
  bool StartRun() {
    if (!RdxOpenLinkSource(Inst())) return false;
    BYTE error[44] = {};
    if (!SendEngine(RPXM_STARTRUN, 0, error)) {
      RdxCloseLinkSource(Inst());
      return false;
    }
    return SendEngine(RPXM_FIRSTPAGE) != 0;
  }
  void EndRun() {
    SendEngine(RPXM_ENDRUN);
    RdxCloseLinkSource(Inst());
  }
  int Page() { return static_cast<SHORT>(SendEngine(RPXM_GETPAGENUMBER)); }

  // The texts the preview draws for the current page, in reading order (top to bottom,
  // left to right).
  std::vector<std::string> PreviewTexts() {
    HDC dc = CreateMetaFile(nullptr);
    RdxPaintPreviewPage(Inst(), dc);
    HMETAFILE mf = CloseMetaFile(dc);
    struct Placed {
      int y, x;
      std::string text;
    };
    std::vector<Placed> placed;
    HDC target = CreateCompatibleDC(nullptr);  // records are enumerated against a DC
    EnumMetaFile(target, mf,
                 [](HDC, HANDLETABLE*, METARECORD* r, int, LPARAM data) -> int {
                   auto* out = reinterpret_cast<std::vector<Placed>*>(data);
                   const WORD* w = r->rdParm;
                   if (r->rdFunction == META_EXTTEXTOUT) {
                     WORD count = w[2], options = w[3];
                     const char* text = reinterpret_cast<const char*>(w + 4 + ((options & (ETO_CLIPPED | ETO_OPAQUE)) ? 4 : 0));
                     out->push_back({static_cast<SHORT>(w[0]), static_cast<SHORT>(w[1]), std::string(text, count)});
                   } else if (r->rdFunction == META_TEXTOUT) {
                     WORD count = w[0];
                     const WORD* after = w + 1 + (count + 1) / 2;
                     out->push_back({static_cast<SHORT>(after[0]), static_cast<SHORT>(after[1]),
                                     std::string(reinterpret_cast<const char*>(w + 1), count)});
                   }
                   return 1;
                 },
                 reinterpret_cast<LPARAM>(&placed));
    DeleteDC(target);
    DeleteMetaFile(mf);
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<std::string> texts;
    for (Placed& p : placed) texts.push_back(std::move(p.text));
    return texts;
  }
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }
  std::vector<std::string> PreviewWords() {
    std::vector<std::string> out;
    for (const std::string& t : PreviewTexts())
      for (std::string& w : Words(t)) out.push_back(std::move(w));
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string DemoPath() {
    const char* b = std::getenv("ORVEK_BUILD_DIR");
    return std::string(b ? b : "build") + "/samples/demo.sqlite";
  }

  WORD lastInput_ = 0;
};

}  // namespace designer_test
