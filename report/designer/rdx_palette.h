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
#pragma once

#include "platform/win/win.h"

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
