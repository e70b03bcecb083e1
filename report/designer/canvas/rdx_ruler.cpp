// The designer's side of the ruler: origin, margin marks, zoom, the selection's span and
// its tab stops, told to the "Orvek:Ruler21" control; tab stops the user edits on the
// ruler go to every selected field.
#include "report/designer/canvas/rdx_canvas.h"

#include <cstring>

#include "report/designer/rdx_ribbon_resource.h"
#include "report/designer/rptdsgn.h"

namespace {

HWND Ruler(const DesignerInstance* inst) { return inst->ruler; }

// Locks a local block for the life of the object.
class LockedLocal {
 public:
  // A null handle or a failed lock leaves get() null, so callers test it before use. The object
  // unlocks but never frees, so it must go out of scope before LocalFree is called on the handle.
  explicit LockedLocal(HLOCAL h) : h_(h), p_(h ? static_cast<BYTE*>(LocalLock(h)) : nullptr) {}
  ~LockedLocal() {
    if (p_) LocalUnlock(h_);
  }
  LockedLocal(const LockedLocal&) = delete;
  LockedLocal& operator=(const LockedLocal&) = delete;
  BYTE* get() const { return p_; }

 private:
  HLOCAL h_;
  BYTE* p_;
};

constexpr SHORT kTop = 48, kHeight = 15, kTallHeight = 30;

// Alignment kinds other than 1 and 2 become 0, in both directions of the conversion.
WORD KindOf(WORD kind) { return kind == 1 || kind == 2 ? kind : 0; }

// Callback for the walk over the selected fields; tabs is the address of a locked RpxTabBlock,
// shared by all the calls.
BOOL SetFieldTabs(HWND, DesignerInstance* inst, WORD field, LPARAM tabs, LPARAM, LPARAM) {
  SendMessage(inst->engineWindow, RPXM_SETFIELDTABS, field, tabs);
  return TRUE;
}

// The user changed the tab stops on the ruler: every selected field gets them.
void ApplyRulerTabs(DesignerInstance* inst, HWND ruler) {
  // The count comes first because both block sizes depend on it.
  WORD count = static_cast<WORD>(SendMessage(ruler, RULM_GETTABCOUNT, 0, 0));
  HLOCAL rulerTabs = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, RdxRulerTabsSize(count));
  if (!rulerTabs) return;
  HLOCAL engineTabs = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, RPX_TABBLOCKSIZE(count));
  if (engineTabs) {
    {
      // The inner scope ends both locks before the blocks are freed below.
      LockedLocal r(rulerTabs), e(engineTabs);
      if (r.get() && e.get()) {
        SendMessage(ruler, RULM_GETTABS, 0, reinterpret_cast<LPARAM>(r.get()));
        RdxRulerTabsToEngine(r.get(), reinterpret_cast<RpxTabBlock*>(e.get()));
        RdxForEachSelectedFieldByBlock(inst, SetFieldTabs, reinterpret_cast<LPARAM>(e.get()), 0, 0, TRUE);
        // Sent once after the walk, not once per field.
        SendMessage(inst->engineWindow, RPXM_SETMODIFIED, 1, 0);
      }
    }
    LocalFree(engineTabs);
  }
  LocalFree(rulerTabs);
}

}  // namespace

// Example with scrollX 100, pageWidth 1000, left 50, right 80, not laid out: measured from the
// page edge, the origin is 150 and the marks are 50 and 920; measured from the margin, they are
// 100, 0 and 870. In the laid-out view the ruler window starts at the window edge (see
// RdxRulerRect), so the lead lies inside it and is taken off the origin.
RdxRulerScale RdxComputeRulerScale(WORD viewFlags, int unit, int scrollX, int pageWidth, int left, int right) {
  const bool strip = (viewFlags & RDXV_LAIDOUT) != 0;
  const bool fromPageEdge = (viewFlags & RDXV_FROMPAGEEDGE) != 0;
  RdxRulerScale s{};
  if (strip)
    s.origin = scrollX - RdxRulerLead(unit) - (fromPageEdge ? 0 : left);
  else
    s.origin = scrollX + (fromPageEdge ? left : 0);
  s.leftMark = static_cast<SHORT>(fromPageEdge ? left : 0);
  s.rightMark = static_cast<SHORT>(fromPageEdge ? pageWidth - right : pageWidth - left - right);
  return s;
}

// The ruler's block is a count word, a flags word, then 8 bytes per tab, so tab 2 starts at byte
// 20. Only the repeat flag is carried over.
void RdxEngineTabsToRuler(const RpxTabBlock* engine, BYTE* ruler) {
  WORD count = static_cast<WORD>(engine->count), flags = engine->flags & RPXTABF_REPEAT;
  std::memcpy(ruler, &count, 2);
  std::memcpy(ruler + 2, &flags, 2);
  for (WORD i = 0; i < count; ++i) {
    const RpxTabEntry& e = engine->entries[i];
    CtrlRulerTab t{static_cast<WORD>(e.position), static_cast<WORD>(e.width), KindOf(e.align), e.repeat};
    // The stride is fixed at 8, so a larger CtrlRulerTab would make entries overlap.
    std::memcpy(ruler + 4 + 8 * i, &t, sizeof t);
  }
}

// Inverse of RdxEngineTabsToRuler. The loop trusts the count stored in the block, so engine must
// have room for that many entries. An entry's repeat value travels in the ruler tab's passed field
// and returns from it here.
void RdxRulerTabsToEngine(const BYTE* ruler, RpxTabBlock* engine) {
  WORD count, flags;
  std::memcpy(&count, ruler, 2);
  std::memcpy(&flags, ruler + 2, 2);
  engine->count = static_cast<SHORT>(count);
  engine->flags = flags & RPXTABF_REPEAT;
  for (WORD i = 0; i < count; ++i) {
    CtrlRulerTab t;
    std::memcpy(&t, ruler + 4 + 8 * i, sizeof t);
    engine->entries[i] = RpxTabEntry{static_cast<SHORT>(t.position), static_cast<SHORT>(t.width), KindOf(t.kind), 0,
                                     t.passed};
  }
}

// The starting marks are measured from the page edge whatever the view flags say;
// RdxRulerSetOrigin later sends marks that follow the flags.
CtrlRulerCreate RdxRulerCreateParam(const DesignerInstance* inst) {
  RdxReportPage page = RdxRibbonReportPage(inst);
  CtrlRulerCreate c{};
  c.zoomNumerator = inst->zoom[0];
  c.zoomDenominator = inst->zoom[1];
  c.leftMark = static_cast<SHORT>(page.left);
  c.rightMark = static_cast<SHORT>(page.pageWidth - page.right);
  c.unit = static_cast<SHORT>(inst->units);
  c.one = 1;
  return c;
}

// The right edge comes from the screen width less a scroll bar, not from the window's size. The
// bottom is 63, or 78 with the tall ruler.
RECT RdxRulerRect(const DesignerInstance* inst) {
  int x = (inst->viewFlags & RDXV_LAIDOUT) ? -1 : RPXGETSCREENPIXELS(static_cast<SHORT>(RdxRulerLead(inst->units)), 0) - 1;
  int height = (inst->viewFlags & RDXV_TALLRULER) ? kTallHeight : kHeight;
  int right = GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXVSCROLL);
  return RECT{static_cast<SHORT>(x), kTop, static_cast<SHORT>(right), static_cast<SHORT>(kTop + height)};
}

// Sits 2 pixels right of the ruler and keeps the normal height even when the ruler is tall.
RECT RdxRulerZeroRect(const DesignerInstance* inst) {
  RECT r = RdxRulerRect(inst);
  SHORT x = static_cast<SHORT>(r.right + 2);
  return RECT{x, kTop, static_cast<SHORT>(x + GetSystemMetrics(SM_CXHSCROLL)), kTop + kHeight};
}

void RdxLayoutRuler(DesignerInstance* inst) {
  HWND ruler = Ruler(inst);
  if (!ruler) return;
  RECT r = RdxRulerRect(inst), z = RdxRulerZeroRect(inst);
  MoveWindow(ruler, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (HWND zero = RdxRibbonControl(inst, IDC_RIBBON_RULERZERO))
    MoveWindow(zero, z.left, z.top, z.right - z.left, z.bottom - z.top, TRUE);
  RdxRulerSetOrigin(inst);
}

void RdxRulerSetOrigin(DesignerInstance* inst) {
  HWND ruler = Ruler(inst);
  if (!ruler) return;
  RdxReportPage page = RdxRibbonReportPage(inst);
  RdxRulerScale s = RdxComputeRulerScale(inst->viewFlags, inst->units, inst->scroll.x, page.pageWidth, page.left,
                                         page.right);
  // Going through WORD keeps just the low 16 bits, so an origin of -50 is sent as 65486 rather
  // than sign-extended.
  SendMessage(ruler, RULM_SETORIGIN, static_cast<WPARAM>(static_cast<WORD>(s.origin)), 0);
  SendMessage(ruler, RULM_SETMARGINS, 0, MAKELONG(s.leftMark, s.rightMark));
  InvalidateRect(ruler, nullptr, TRUE);
}

void RdxRulerSetZoom(DesignerInstance* inst) {
  if (HWND ruler = Ruler(inst))
    SendMessage(ruler, RULM_SETZOOM, 0, MAKELONG(inst->zoom[0], inst->zoom[1]));
}

// x counts from the left margin: with x 200, left margin 50 and scroll 100 the span starts at 150,
// plus the lead in the laid-out view.
void RdxRulerShowSpan(DesignerInstance* inst, int x, int width) {
  HWND ruler = Ruler(inst);
  if (!ruler) return;
  int start = x + RdxRibbonReportPage(inst).left - inst->scroll.x;
  if (inst->viewFlags & RDXV_LAIDOUT) start += RdxRulerLead(inst->units);
  SendMessage(ruler, RULM_SETSPAN, 0, MAKELONG(static_cast<WORD>(start), static_cast<WORD>(width)));
}

// A null handle clears the ruler's tabs. The handle stays the caller's: it is locked here, not
// freed. If a lock or allocation fails, the ruler is sent nothing.
void RdxRulerShowTabs(DesignerInstance* inst, HLOCAL engineTabs) {
  HWND ruler = Ruler(inst);
  if (!ruler) return;
  if (!engineTabs) {
    SendMessage(ruler, RULM_SETTABS, 0, 0);
    return;
  }
  LockedLocal e(engineTabs);
  if (!e.get()) return;
  const auto* block = reinterpret_cast<const RpxTabBlock*>(e.get());
  WORD count = block->count > 0 ? static_cast<WORD>(block->count) : 0;
  HLOCAL rulerTabs = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, RdxRulerTabsSize(count));
  if (!rulerTabs) return;
  {
    LockedLocal r(rulerTabs);
    if (r.get()) {
      RdxEngineTabsToRuler(block, r.get());
      SendMessage(ruler, RULM_SETTABS, 0, reinterpret_cast<LPARAM>(r.get()));
    }
  }
  LocalFree(rulerTabs);
}

void RdxToggleTallRuler(DesignerInstance* inst) {
  HWND ruler = Ruler(inst);
  if (!ruler) return;
  // Flip the flag before the layout, since RdxRulerRect and RdxRibbonHeight both read it.
  inst->viewFlags ^= RDXV_TALLRULER;
  const bool tall = (inst->viewFlags & RDXV_TALLRULER) != 0;
  SendMessage(ruler, RULM_SETTALL, tall ? 1 : 0, 0);
  RdxLayoutRuler(inst);
  RECT client;
  GetClientRect(inst->designWindow, &client);
  int top = RdxRibbonHeight(inst);
  // The canvas overhangs the client area by one pixel at the left, right and bottom; its top
  // follows the ribbon's new height.
  if (inst->canvas) MoveWindow(inst->canvas, -1, top, client.right + 2, client.bottom - top + 1, TRUE);
  InvalidateRect(inst->designWindow, nullptr, TRUE);
  InvalidateRect(ruler, nullptr, TRUE);
}

extern "C" LRESULT CALLBACK RDXRULERNOTIFYPROC(HWND ruler, UINT code) {
  HWND design = GetParent(ruler);
  DesignerInstance* inst = RdxInstanceOf(design);
  if (!inst) return 0;
  switch (code) {
    case RULN_TABSCHANGED:
      ApplyRulerTabs(inst, ruler);
      break;
    case RULN_TABDIALOG:
      // A zero entry in the command map means no command is sent.
      if (WORD id = inst->commandMap[RDXC_TABS]) SendMessage(design, WM_COMMAND, id, 0);
      break;
  }
  return 0;
}

// The ruler control's grid message.
constexpr UINT kRulerGrid = 1031;

// With units other than 1 the spacing is raised to at least 1 and scaled by 625, so 4 is stored as
// 2500.
void RdxSetGrid(DesignerInstance* inst, WORD on, WORD spacing) {
  inst->gridOn = on;
  if (inst->units == 1) {
    inst->gridSpacing = spacing;
  } else {
    inst->gridSpacing = static_cast<LONG>(spacing ? spacing : 1) * 625;
  }
  // The ruler gets the unscaled spacing, and 0 tells it the grid is off, so a zero spacing goes
  // out as 1 while the grid is on.
  if (inst->ruler) SendMessage(inst->ruler, kRulerGrid, on ? (spacing ? spacing : 1) : 0, 0);
}

// The ruler is the ribbon's lowest part, so its bottom edge is the height; a ribbon that is hidden
// or not yet created takes no room.
int RdxRibbonHeight(const DesignerInstance* inst) {
  if (!inst->ribbonCreated || !(inst->viewFlags & RDXV_RIBBON)) return 0;
  return RdxRulerRect(inst).bottom;
}
