// The design canvas: the scrolling child of the design window on which the report's
// blocks show, one caption and one band window per block, one below the other in
// report order, on a window-coloured background with an optional page outline.
//
// The canvas has no record of its own: it reads and writes the design window's
// DesignerInstance (block slots, level table, scroll position and ranges, zoom).
//
// Life of the view: empty -> RdxRebuildDesignView (destroys every band and caption,
// enumerates the engine's report, levels and blocks, creates their windows, lays them
// out) -> laid out -> any later rebuild starts over. Collapsed flags survive rebuilds
// (they are the engine's block shown flags anyway); level shown flags survive too.
// Geometry is kept in report units (thousandths of an inch); pixels come only from the
// engine's screen-unit exports and the zoom pair.
#pragma once

#include "platform/win/win.h"
#include "report/designer/rdx_library.h"
#include "report/designer/rptdsgn.h"

#define RDX_CANVASID 1003

// Messages to the ruler that the canvas, bands, captions, items and tracking send.
#define RULM_MOUSEMARKS 1026  // lParam MAKELONG(x1, x2), -1 = no mark
#define RULM_HSCROLLED 1035   // wParam old position - new position (report units)

struct DesignerInstance;

extern "C" {
LRESULT CALLBACK RDXDSGWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXENUMOBJECT(HWND engine, WORD id, WORD kind, WORD userWord);
}

// Registers the canvas, band, caption and item classes; FALSE when one fails.
BOOL RdxRegisterCanvasClasses(HINSTANCE module);
void RdxUnregisterCanvasClasses(HINSTANCE module);

// Report units <-> pixels of the design view (the zoom applied).
SHORT RdxToPixels(const DesignerInstance* inst, LONG reportUnits, BOOL vertical);
SHORT RdxToReport(const DesignerInstance* inst, LONG pixels, BOOL vertical);

// Rebuilds the design view from the engine's model; 0 without an engine or in preview.
BOOL RdxRebuildDesignView(DesignerInstance* inst, BOOL tellTool, BOOL ribbon);
// Places every caption and band one below the other.
void RdxLayoutDesignView(DesignerInstance* inst, BOOL repaint);
// Collapses (collapse TRUE) or expands a block; 0 when the block has no slot.
BOOL RdxShowBlock(DesignerInstance* inst, WORD block, BOOL collapse);
// The canvas share of the design window's WM_SIZE.
void RdxCanvasResize(DesignerInstance* inst, UINT sizeType, int height, int width, BOOL repaint);

// Scrolling. `bar` is SB_HORZ or SB_VERT.
void RdxSetScrollRange(DesignerInstance* inst, int bar, BOOL preview);
void RdxScrollStep(DesignerInstance* inst, HWND window, int bar, UINT code, int thumb);
POINT RdxScrollOrigin(const DesignerInstance* inst);
void RdxSetScrollThumbs(DesignerInstance* inst);
void RdxResetScrollPosition(DesignerInstance* inst);
void RdxScrollToMargins(DesignerInstance* inst);
void RdxSaveScrollPosition(DesignerInstance* inst);
void RdxRestoreScrollPosition(DesignerInstance* inst);

// Computes and applies the zoom at which the page fits the window.
void RdxFitPage(DesignerInstance* inst);

// The band window of a block of the view, or 0.
HWND RdxBandOfBlock(const DesignerInstance* inst, WORD block);

// The window procedure's frame for a child whose record is a local block in its window
// word 0 (captions, items): the record stays locked while `handle` answers a message,
// and after WM_DESTROY the word is cleared and the block freed. Without a record the
// message goes to DefWindowProc.
template <class Record>
LRESULT RdxLocalRecordMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT (*handle)(HWND, Record*, UINT, WPARAM, LPARAM)) {
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(hwnd, 0));
  auto* record = h ? static_cast<Record*>(LocalLock(h)) : nullptr;
  if (!record) return DefWindowProc(hwnd, message, wParam, lParam);
  LRESULT r = handle(hwnd, record, message, wParam, lParam);
  LocalUnlock(h);
  if (message == WM_DESTROY) {
    SetWindowWord(hwnd, 0, 0);
    LocalFree(h);
  }
  return r;
}

// Private messages of band and caption windows that the design window sends.
#define RDX_BANDM_SETTOOL 1026
// Tells every band and caption window the current tool.
void RdxTellTool(DesignerInstance* inst);
// Begins (true) or ends a batch of engine changes (RDXM_BUSY).
void RdxSetBusy(DesignerInstance* inst, bool begin);
// The view after a load and a new report: laid out from the report's margins, with the
// ruler and captions following.
void RdxLayoutView(DesignerInstance* inst);

// ---- The designer's preferences ----
// Five preferences live in the INI file and section that the host names
// (RDXM_SETINIFILE). The instance holds only what is derived from them: view flags 0x20
// (block gaps) and 0x10 (page outline) and the unit. Nothing is written while the file
// or the section name is empty; reads then give the defaults. A change made in one
// designer window reaches every other top-level one through a WM_WININICHANGE broadcast
// of the section name; a design window that is a child reads the preferences itself.
inline constexpr char RDXPREF_DEFAULTREPORT[] = "DefaultReport";
inline constexpr char RDXPREF_INITIALMODE[] = "InitialMode";
inline constexpr char RDXPREF_BLOCKGAPS[] = "BlockGaps";
inline constexpr char RDXPREF_PAGEOUTLINE[] = "PageOutline";
inline constexpr char RDXPREF_UNITS[] = "Units";
int RdxReadPreference(const DesignerInstance* di, const char* key, int fallback);
BOOL RdxWritePreference(const DesignerInstance* di, const char* key, int value);
// Tells the other design windows of a written change (and reads it again in a child).
void RdxSpreadPreferenceChange(DesignerInstance* di);
// Reads the preferences into the view: view flags and unit; when the unit changed, the
// engine, the ruler and the ribbon follow it. Fills `out` when given.
void RdxReadPreferences(DesignerInstance* di, RdxPreferencesRecord* out = nullptr);
// RDXM_READPREFERENCES.
LRESULT RdxReadPreferencesMessage(DesignerInstance* di, LPARAM record);
