// The designer's ribbon, its one header: the format ribbon above the canvas and the
// tool palette. It calls the canvas and the base.
#pragma once

#include "platform/win/win.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rdx_ribbon_resource.h"

// The format ribbon of the design window: the strip of controls above the canvas that
// shows the common format of the selection (position, width, font, size, alignment,
// styles, content and format picture) and applies every change the user makes in it to
// each selected object through engine messages, or, with nothing selected, to the
// report's default font and alignment.
//
// Life of a ribbon (one per design window):
//   absent --RdxCreateRibbon (first View Ruler or Design)--> built
//   built  --RdxShowRibbon--> shown / hidden (view flag RDXV_RIBBON); its controls are
//   children of the design window and go with it.
// Invariants while built: ribbonControls holds every control of ids 302..322 but the
// odd ids 303, 305, 307, 317, 319 (which stay 0), and inst->ruler is the ruler (321); a
// typed flag is set only between the user's edit of that control and its commit, its
// refusal or the next refresh; ribbonExpr is the content expression the last refresh
// showed in the content combo.
//
// The ribbon's edits and combos are subclassed (rdx_ribbon_controls.cpp) so that Enter,
// Esc and Tab commit a typed value at once and Tab cycles the ribbon; a commit reaches
// RouteRibbonCommand as WM_COMMAND(id, MAKELONG(edit, RBN_COMMIT)), whose answer tells the
// edit whether its value was taken (low word) or refused (high word).

#define RBN_COMMIT 1124

// ---- The ribbon (rdx_ribbon.cpp) ----
// Builds the ribbon on the first call (later calls do nothing) and shows it. A control
// that cannot be created stops the building; RdxRibbonBuilt then answers FALSE.
void RdxCreateRibbon(DesignerInstance* inst);
BOOL RdxRibbonBuilt(const DesignerInstance* inst);
// View Ruler: shows or hides the ribbon with the ruler, creating it first.
void RdxShowRibbon(DesignerInstance* inst, BOOL show);
// RDXM_REFRESHRIBBON: shows the selection's common values (nothing while no ribbon).
void RdxRefreshRibbon(DesignerInstance* inst);
// RDXM_UPDATERIBBONTEXT: shows an expression (0: none) in the content combo.
void RdxUpdateRibbonText(DesignerInstance* inst, WORD expr);
// Closes the drop-down of the ribbon combo that has the focus.
void RdxCloseRibbonDropDown(DesignerInstance* inst);
// After a printer change or a new layout: the font and format lists filled again.
void RdxRefillRibbonLists(DesignerInstance* inst);
// The faces of the display, of the report's output device and of the report's fields,
// the report's default face selected.
void RdxFillFontList(DesignerInstance* inst);
// The same faces in another combo (the format-fields dialog's), each face once with its
// kind in the item data's high word (1 TrueType, 2 printer font).
void RdxFillFaceList(DesignerInstance* inst, HWND combo);
// The pictures for the selected fields' type; the combo is emptied and disabled unless
// all selected fields are numbers or all are dates.
void RdxFillFormatList(DesignerInstance* inst);
// The report's expressions in the content combo.
void RdxFillContentList(DesignerInstance* inst);
// The report's default font as the ribbon shows it (face, size, styles) goes to the
// engine; nothing when no face is chosen or the size cannot be read.
void RdxSendRibbonFont(DesignerInstance* inst);
// The ribbon's font: the chosen face, `size` in hundredths of a point, the styles of
// the buttons. FALSE when no face is chosen.
BOOL RdxBuildRibbonFont(DesignerInstance* inst, LOGFONT* lf, LONG size);
// WM_ERASEBKGND of the design window while the ribbon is shown: the strip and its labels.
void RdxPaintRibbon(DesignerInstance* inst, HDC hdc);

// ---- Commands of the ribbon's controls (rdx_ribbon_commands.cpp) ----
// WM_COMMAND from a control window of the design window; the answer goes back to the
// sender (for RBN_COMMIT: low word 1 accepted, high word 1 refused).
LRESULT RouteRibbonCommand(DesignerInstance* inst, WORD id, WORD code, HWND control);
// A ribbon button pressed from the keyboard's commands: a style toggled, an alignment
// chosen, the editor or the ruler-zero button, each applied as its click is. FALSE when
// the ribbon is not shown.
BOOL RdxPressRibbonButton(DesignerInstance* inst, WORD id);

// ---- Control subclasses and value checks (rdx_ribbon_controls.cpp) ----
extern "C" {
LRESULT CALLBACK RDXEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RDXCOMBOEDITWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RDXCOMBOWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}
// Subclasses a ribbon control; the first call of each kind keeps the class's procedure
// for every design window.
void RdxSubclassRibbonEdit(HWND edit);
void RdxSubclassRibbonComboEdit(HWND comboEdit);
void RdxSubclassRibbonFontCombo(HWND combo);

// WM_DRAWITEM of the font combo: the face with its TrueType or printer-font bitmap.
void RdxDrawFontItem(const DRAWITEMSTRUCT* dis);

// The next (or previous) enabled control of the ribbon's tab cycle 302, 304, 306, 308,
// 316, 318 from `current` (0: the start of the cycle); 0 when there is none.
WORD NextRibbonControl(DesignerInstance* inst, WORD current, BOOL backwards);
// Focuses a ribbon control; an edit gets all its text selected.
void FocusRibbonControl(HWND control);
// The ribbon control that stands for a window when the focus is to go back to it: the
// position edit and the font and size combos themselves, a combo for its edit child, the
// design window for anything else.
HWND RibbonFocusTarget(DesignerInstance* inst, HWND window);

// Point sizes in hundredths of a point: 4.0 to 127.5 in half points. A refused size is
// told in a message box owned by `parent` and the focus goes back to `control`.
BOOL CheckPointSize(LONG hundredths, HWND parent, HWND control);
// Format pictures: a null text fails, an empty one passes.
BOOL CheckDatePicture(LPCSTR picture);
BOOL CheckNumberPicture(LPCSTR picture);
// A format picture for fields of a value type (0 number, 1 date, -1: the type of the
// first selected field's expression); other types always pass. A refusal asks Retry or
// Cancel. Answers MAKELONG(passed, the user chose Retry).
DWORD CheckFormatValue(DesignerInstance* inst, LPCSTR picture, HWND owner, int type);
// The format a field gets when its expression changes from oldExpr to newExpr: TRUE when
// the field's format must become `format` (80 bytes), FALSE when it stays. The host's
// format hook is asked only with askHook.
BOOL DeriveFieldFormat(DesignerInstance* inst, WORD oldExpr, WORD newExpr, LPSTR format, BOOL askHook = TRUE);
// Sets a field's format when its new expression asks for another one (the ribbon for
// each field it gives an expression, the design window for RDXM_EXPRCHANGED).
void ApplyDerivedFormat(DesignerInstance* inst, WORD field, WORD oldExpr, WORD newExpr);

// ---- What the ribbon reads of the report and the selection ----
// Calls f(id) for each selected object, in selection order.
template <class F>
void RdxForEachSelectedId(const DesignerInstance* inst, F f) {
  if (!inst->selection) return;
  const auto* ids = static_cast<const WORD*>(GlobalLock(inst->selection));
  if (!ids) return;
  DWORD slots = GlobalSize(inst->selection) / 2;
  for (DWORD i = 0; i < slots; ++i)
    if (ids[i]) f(ids[i]);
  GlobalUnlock(inst->selection);
}

// The ribbon's part of a rebuilt design view: its lists refilled and its font completed
// for the output device (the hook RdxRebuildDesignView calls).
void RdxRefillRibbonForView(DesignerInstance* inst);

// The tool palette: a modeless panel with the six design tools and the Auto Selector
// switch, owned by one design window.
//
// States: none (palette window 0) and shown. The palette exists only while the design
// window is in design mode and the report's palette-visible setting (view flag 0x04,
// kept in the engine as RPXM_SETPALETTEON) is on: RdxShowPalette creates or destroys it
// as the flag and the mode say, RdxCreatePalette and RdxDestroyPalette do it and tell
// the host (RDXN_PALETTECREATED) both ways. Its position lives in the instance (screen
// pixels) and, when the user moved it, in the report (RPXM_SETPALETTERECT, thousandths
// of an inch). Button clicks become the designer's menu commands; the buttons follow
// the current tool and the report's auto-select flag.

struct DesignerInstance;

// The palette's visible flag: stored in the report and the view flags; in design mode
// the palette is then created (on) or destroyed (off). Command 77 toggles it.
void RdxShowPalette(DesignerInstance* di, bool visible);
void RdxCreatePalette(DesignerInstance* di);
void RdxDestroyPalette(DesignerInstance* di);
// RDXM_PLACEPALETTE: the default position at the design window's lower right corner
// (postponed by posting RDXM_PLACEPALETTE while the design window has no width).
void RdxPlacePalette(DesignerInstance* di);
// The palette's button of a tool (1..6), kept in step with RDXM_SELECTTOOL.
void RdxPaletteSelectTool(DesignerInstance* di, int tool);
// The switch button of the auto-select flag (the engine's auto-select event).
void RdxPaletteShowAutoSelect(DesignerInstance* di, bool on);
// After a report was created or loaded: auto-select, visible flag and position from the
// report, then shown or hidden by the flag.
void RdxReadPaletteSettings(DesignerInstance* di);

// The palette button of a tool and the tool of a button (-1 for none).
int RdxPaletteButtonOfTool(int tool);

extern "C" BOOL CALLBACK RDXTOOLPALETTEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sets the tool (1..6), or steps it for -1 (MK_SHIFT back, MK_CONTROL the selector);
// 0 for other values.
LRESULT RdxSelectTool(DesignerInstance* inst, SHORT tool, BYTE keys);
