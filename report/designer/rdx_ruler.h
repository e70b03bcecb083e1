// The designer's side of the ruler (the bottom row of the format ribbon): what the
// design window tells the "Orvek:Ruler21" control and when, and how tab stops move
// between the ruler and the engine's fields. The designer keeps no tab stops of its own:
// the ruler shows what the last refresh sent, and the fields hold the truth.
//
// Every routine does nothing while no ribbon (and so no ruler) exists.
#pragma once

#include "platform/ctrllib/ctrllib.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"

struct DesignerInstance;

// The part of the page strip before the page, in thousandths of an inch: a quarter inch,
// or half a centimetre in centimetre mode.
constexpr int RdxRulerLead(int unit) { return unit ? 197 : 250; }

// Where the ruler's scale starts and where its margin marks stand, from the view flags
// (0x02 page strip shown, 0x08 measured from the page's left edge), the unit, the
// canvas's horizontal scroll position and the page (all thousandths of an inch).
struct RdxRulerScale {
  int origin;
  SHORT leftMark;
  SHORT rightMark;
};
RdxRulerScale RdxComputeRulerScale(WORD viewFlags, int unit, int scrollX, int pageWidth, int left, int right);

// Tab stops between the engine's block (RpxTabBlock) and the ruler's array (a count, the
// flags, then CtrlRulerTab entries). Kinds other than 1 and 2 become 0; the engine's
// fourth word is 0 for stops that come from the ruler.
void RdxEngineTabsToRuler(const RpxTabBlock* engine, BYTE* ruler);
void RdxRulerTabsToEngine(const BYTE* ruler, RpxTabBlock* engine);
constexpr unsigned RdxRulerTabsSize(unsigned count) { return 4u + 8u * count; }

// The ruler's creation parameter for the design window's present zoom, page and unit.
CtrlRulerCreate RdxRulerCreateParam(const DesignerInstance* inst);
// Where the ruler and its zero button stand on the design window: below the ribbon's
// two rows, from the page's lead strip (or the window's edge when the page strip is
// shown), 15 pixels high or 30 as the tall ruler.
RECT RdxRulerRect(const DesignerInstance* inst);
RECT RdxRulerZeroRect(const DesignerInstance* inst);
// After a margin, unit, page or display change: the ruler placed again and told its
// origin and margins.
void RdxLayoutRuler(DesignerInstance* inst);
// After scrolling and the ruler-zero button: origin and margin marks.
void RdxRulerSetOrigin(DesignerInstance* inst);
void RdxRulerSetZoom(DesignerInstance* inst);
// The selection's span: its left edge x (from the left margin) and width.
void RdxRulerShowSpan(DesignerInstance* inst, int x, int width);
// Shows the tab stops of a local block holding an engine tab array (0: none).
void RdxRulerShowTabs(DesignerInstance* inst, HLOCAL engineTabs);
// View Tab Ruler: toggles the tall ruler and moves the canvas below the new ribbon height
// (with no ribbon there is no ruler to change: nothing happens).
void RdxToggleTallRuler(DesignerInstance* inst);

extern "C" LRESULT CALLBACK RDXRULERNOTIFYPROC(HWND ruler, UINT code);

// Stores the engine's grid (on, spacing in its units) and tells the ruler.
void RdxSetGrid(DesignerInstance* inst, WORD on, WORD spacing);
// The ribbon's height in pixels while shown, else 0 (the canvas starts below it).
int RdxRibbonHeight(const DesignerInstance* inst);
