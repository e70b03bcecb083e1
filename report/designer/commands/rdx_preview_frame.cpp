// What the design window does for its preview: paints the engine's current page with
// a frame, a shadow and the background around it, and turns the preview's button,
// scroll and paint notices into designer commands and scrolling. (The size of a band
// window is the design view's: RdxBandPixelSize.)
#include <algorithm>

#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

LRESULT EngineSend(DesignerInstance* inst, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  return SendMessage(inst->engineWindow, msg, w, l);
}

// A designer command as the host's menu would give it: through the host's menu id when
// the command map names one, else straight to the executor.
void RunCommand(DesignerInstance* inst, WORD command) {
  WORD hostId = command < 128 ? inst->commandMap[command] : 0;
  if (hostId) SendMessage(inst->designWindow, WM_COMMAND, hostId, 0);
  else SendMessage(inst->designWindow, RDXM_COMMAND, command, 0);
}

LONG Scale(LONG v, const DesignerInstance* inst) {
  return inst->zoom[1] ? v * inst->zoom[0] / inst->zoom[1] : v;
}

void FillStrip(HDC dc, RECT r, const RECT& client, int bar, HBRUSH brush) {
  r.left = std::max(r.left, client.left);
  r.right = std::min(r.right, client.right);
  r.top = static_cast<SHORT>(std::max<LONG>(std::max(r.top, client.top), bar));
  r.bottom = std::min(r.bottom, client.bottom);
  if (r.left < r.right && r.top < r.bottom) FillRect(dc, &r, brush);
}

RECT Rect(LONG l, LONG t, LONG r, LONG b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

void Box(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  RECT rc = Rect(l, t, r, b);
  FillRect(dc, &rc, brush);
}

// The ribbon is hidden while previewing, so no drop-down of it can be open here; the
// view scrolls as the canvas does.
void Scroll(DesignerInstance* inst, bool vertical, int code) {
  int position = 0;
  if (code == SB_THUMBPOSITION)
    position = static_cast<SHORT>(LOWORD(SendMessage(inst->preview, vertical ? PVM_GETVSCROLL : PVM_GETHSCROLL, 0, 0)));
  RdxScrollStep(inst, inst->preview, vertical ? SB_VERT : SB_HORZ, static_cast<UINT>(code), position);
}

}  // namespace

void RdxPaintPreviewPage(DesignerInstance* inst, HDC dc) {
  if (!dc || !inst->preview) return;
  int bar = RdxPreviewBarHeight();
  if (inst->zoom[0] == inst->zoom[1]) {
    SetWindowOrg(dc, RPXGETSCREENPIXELS(static_cast<SHORT>(inst->scroll.x), FALSE),
                 RPXGETSCREENPIXELS(static_cast<SHORT>(inst->scroll.y), TRUE) - bar);
  } else {
    LONG sx = Scale(inst->scroll.x, inst), sy = Scale(inst->scroll.y, inst);
    RECT client;
    GetClientRect(inst->preview, &client);
    LONG barInches = RPXGETSCREENINCHES(static_cast<SHORT>(bar), TRUE);
    LONG pageWidth = Scale(inst->pageWidth, inst), pageHeight = Scale(inst->pageHeight, inst);
    LONG available = RPXGETSCREENINCHES(static_cast<SHORT>(client.right), FALSE);
    LONG left = std::max<LONG>(available - pageWidth, RdxLibrary().vScrollWidth) / 2 - sx;
    LONG top = barInches * 5 / 4 - sy;
    RECT page = Rect(RPXGETSCREENPIXELS(static_cast<SHORT>(left), FALSE), RPXGETSCREENPIXELS(static_cast<SHORT>(top), TRUE),
                     RPXGETSCREENPIXELS(static_cast<SHORT>(left + pageWidth), FALSE),
                     RPXGETSCREENPIXELS(static_cast<SHORT>(top + pageHeight), TRUE));
    HBRUSH background = RdxLibrary().windowBrush;
    if (page.top > bar) FillStrip(dc, Rect(client.left, bar, client.right, page.top), client, bar, background);
    if (page.left > 0) FillStrip(dc, Rect(client.left, page.top, page.left, page.bottom), client, bar, background);
    if (page.bottom < client.bottom)
      FillStrip(dc, Rect(client.left, page.bottom, client.right, client.bottom), client, bar, background);
    if (page.right < client.right)
      FillStrip(dc, Rect(page.right, page.top, client.right, page.bottom), client, bar, background);
    HBRUSH frame = RdxLibrary().blackBrush;
    FrameRect(dc, &page, frame);
    SendMessage(inst->preview, PVM_SETPAGERECT, 0, reinterpret_cast<LPARAM>(&page));
    // The shadow, two pixels wide, right of and below the page.
    Box(dc, page.right, page.top + 2, page.right + 2, page.bottom + 2, frame);
    Box(dc, page.right, page.top + 1, page.right + 1, page.top + 2, frame);
    Box(dc, page.left + 2, page.bottom, page.right, page.bottom + 2, frame);
    Box(dc, page.left + 1, page.bottom, page.left + 2, page.bottom + 1, frame);
    SetWindowOrg(dc, -page.left, -page.top);
  }
  if (!inst->suppressPageRepaint) {
    BYTE flags[4] = {};
    EngineSend(inst, RPXM_PAINTPAGE, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(flags));
  }
}

LRESULT RdxRoutePreviewNotification(DesignerInstance* inst, WORD code) {
  if (code < RDXPN_FIRSTCODE || code > RDXPN_LASTCODE) return 0;
  switch (code) {
    case RDXPN_PREVIOUS: RunCommand(inst, RDXC_PREVIOUSPAGE); break;
    case RDXPN_FIRST: RunCommand(inst, RDXC_FIRSTPAGE); break;
    case RDXPN_NEXT: RunCommand(inst, RDXC_NEXTPAGE); break;
    case RDXPN_LAST: RunCommand(inst, RDXC_LASTPAGE); break;
    case RDXPN_PRINT:
      RunCommand(inst, RDXC_PRINT);
      // Whatever the print did, the preview shows the pages afresh from the first.
      EngineSend(inst, RPXM_REFRESHPREVIEW);
      EngineSend(inst, RPXM_FIRSTPAGE);
      if (inst->preview) InvalidateRect(inst->preview, nullptr, TRUE);
      break;
    case RDXPN_CLOSE: RunCommand(inst, RDXC_DESIGN); break;
    case RDXPN_PAINT: {
      HDC dc = reinterpret_cast<HDC>(SendMessage(inst->preview, PVM_GETDC, 0, 0));
      if (dc) RdxPaintPreviewPage(inst, dc);
      break;
    }
    case RDXPN_ZOOM:
      RunCommand(inst, inst->zoomMode == RDXC_FITINWINDOW ? RDXC_ACTUALSIZE : RDXC_FITINWINDOW);
      break;
    default: {
      bool vertical = code < RDXPN_VSCROLLBASE + 3;
      int base = vertical ? RDXPN_VSCROLLBASE : RDXPN_HSCROLLBASE;
      static const int kCodes[7] = {SB_BOTTOM, SB_TOP, SB_PAGEUP, SB_PAGEDOWN, SB_LINEUP, SB_LINEDOWN,
                                    SB_THUMBPOSITION};
      if (inst->preview) Scroll(inst, vertical, kCodes[code - (base - 4)]);
      break;
    }
  }
  return 1;
}
