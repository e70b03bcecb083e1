// Routines of the design window that the other modules of the designer call.
#pragma once

#include "report/designer/rdx_instance.h"

// Private messages of band and caption windows that the design window sends.
#define RDX_BANDM_SETTOOL 1026

// Sets the report name and full path and calls the title procedure.
void RdxSetReportNames(DesignerInstance* inst, LPCSTR name, LPCSTR path);
// Tells every band and caption window the current tool.
void RdxTellTool(DesignerInstance* inst);
// Sets the tool (1..6), or steps it for -1 (MK_SHIFT back, MK_CONTROL the selector);
// 0 for other values.
LRESULT RdxSelectTool(DesignerInstance* inst, SHORT tool, BYTE keys);
// A horizontal pixel position snapped to the grid (unchanged when the grid is off).
LONG RdxSnapToGrid(DesignerInstance* inst, SHORT pixels);
// Sends the host's print order to the engine (RDXM_PRINT); the engine's answer, and its
// result code of the job in *resultCode (0 printed, 0xFFFF when nothing was sent).
LRESULT RdxPrint(DesignerInstance* inst, const RdxPrintOrder* order, WORD* resultCode);
// The same snapping as RdxSnapToGrid for a position in thousandths of an inch.
LONG RdxSnapReportUnits(DesignerInstance* inst, LONG thousandths);
// Runs designer command 1..112 with its argument; the command executor's answer.
LRESULT RdxRunCommand(DesignerInstance* inst, WORD command, LPARAM argument);
// Begins (true) or ends a batch of engine changes (RDXM_BUSY).
void RdxSetBusy(DesignerInstance* inst, bool begin);
// Detaches from the engine's notifications (true), or rebuilds and attaches again.
void RdxSetRedraw(DesignerInstance* inst, bool pause);
// Ends the active edit (nonzero) and makes `control` the active one with its data.
LRESULT RdxSetActiveEdit(DesignerInstance* inst, HWND control, LPARAM data);
// Destroys the tool palette when there is one and tells the host.
void RdxDestroyPalette(DesignerInstance* inst);
