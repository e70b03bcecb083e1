// Helpers of the command, file-command and selection tests: a design window with a new
// report, the blocks and lines of that report, fields, boxes and pictures made through
// the engine, and the selection read back from the instance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/tests/designer_fixture.h"

namespace designer_test {

namespace au = win::automation;

inline std::vector<WORD>& Collected() {
  static std::vector<WORD> ids;
  return ids;
}
inline BOOL CALLBACK CollectId(HWND, WORD id, WORD, WORD) {
  Collected().push_back(id);
  return TRUE;
}

class CommandTest : public DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    au::ClearAnswers();
    au::ClearDialogs();
    au::ClearMessageBoxes();
  }
  void TearDown() override {
    // Nothing changed is left to ask about when the window goes.
    if (design_ && IsWindow(design_) && Engine()) SendEngine(RPXM_SETMODIFIED, 0);
    au::ClearAnswers();
    DesignerTest::TearDown();
  }

  DesignerInstance* Inst() { return RdxInstanceOf(design_); }
  WORD Command(WORD command, LPARAM argument = 0) {
    Send(RDXM_COMMAND, command, argument);
    return ReportId();
  }
  // A design window holding a new report made by the New command.
  bool CreateWithNewReport() {
    // A window made after another gets an engine of its own.
    record_.engineWindow = 0;
    if (!Create()) return false;
    Command(RDXC_NEW);
    return ReportId() != 0;
  }

  std::vector<WORD> Objects(WORD kindMask) {
    Collected().clear();
    RpxEnumParams params{kindMask, &CollectId, 0};
    SendEngine(RPXM_ENUMOBJECTS, 0, &params);
    return Collected();
  }
  // The block of a level slot and block kind.
  WORD Block(WORD level, WORD kind) {
    for (WORD block : Objects(RPXK_BLOCK)) {
      RpxBlockInfo info{};
      if (SendEngine(RPXM_GETBLOCKINFO, block, &info) && info.levelNumber == level && info.blockKind == kind)
        return block;
    }
    return 0;
  }
  WORD Detail() { return Block(RPXLEVEL_DETAIL, RPXBLOCK_DETAIL); }
  WORD FirstLine(WORD block) {
    RpxBlockInfo info{};
    SendEngine(RPXM_GETBLOCKINFO, block, &info);
    return info.firstLine;
  }
  WORD AddLine(WORD block, WORD previous = 0) {
    RpxLineCreate c{block, previous, 0, 0, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &c));
  }
  // A field of the line behind `previous` (0: first), a background text when asked.
  WORD AddField(WORD line, WORD previous, SHORT x, SHORT width, bool text = false, const char* expr = nullptr) {
    RpxFieldCreate c{line,    previous, x,  width, 0, expr ? Parse(expr) : WORD{0},
                     "",      0,        static_cast<WORD>(text ? RPXFIELDC_BACKGROUNDTEXT : 0), {}, 0};
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  WORD AddBox(WORD block, SHORT x) {
    RpxGraphicRecord g{};
    g.block = block;
    g.x = x, g.y = 0, g.width = 500, g.height = 100;
    g.borderStyle = 1;
    g.hScale = g.vScale = 100;
    return static_cast<WORD>(SendEngine(RPXM_CREATEGRAPHIC, 0, &g));
  }
  // An expression in the report's expression context.
  WORD Parse(const char* text) {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    EXPRERROR error{};
    WORD type = 0;
    return HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(info.exprContext), text, "", &error, &type));
  }
  RpxFieldInfo FieldInfo(WORD field) {
    RpxFieldInfo info{};
    EXPECT_EQ(SendEngine(RPXM_GETFIELDINFO, field, &info), 1);
    return info;
  }
  RpxLineInfo LineInfo(WORD line) {
    RpxLineInfo info{};
    EXPECT_EQ(SendEngine(RPXM_GETLINEINFO, line, &info), 1);
    return info;
  }

  void Select(WORD id, WORD mode = 0) { Send(RDXM_SELECTOBJECT, id, mode); }
  // The selected ids in slot order.
  std::vector<WORD> Selection() {
    std::vector<WORD> ids;
    HGLOBAL array = Inst()->selection;
    if (!array) return ids;
    auto* slots = static_cast<const WORD*>(GlobalLock(array));
    for (DWORD i = 0, n = GlobalSize(array) / 2; i < n; ++i)
      if (slots[i]) ids.push_back(slots[i]);
    GlobalUnlock(array);
    return ids;
  }
  WORD Counter(RdxSelectionCounter c) { return Inst()->selected[c]; }

  // The design view made again from the engine, with an item window for every field.
  // (The bands make their item windows as they paint.)
  void ShowItems() {
    ShowWindow(parent_, SW_SHOW);
    RdxRebuildDesignView(Inst(), TRUE, TRUE);
    au::RunUntilIdle();
  }

};

}  // namespace designer_test
