// Routines of the design window that the other modules of the designer call.
#pragma once

#include "report/designer/rdx_instance.h"


// Runs designer command 1..112 with its argument; the command executor's answer.
LRESULT RdxRunCommand(DesignerInstance* inst, WORD command, LPARAM argument);
// Detaches from the engine's notifications (true), or rebuilds and attaches again.
void RdxSetRedraw(DesignerInstance* inst, bool pause);
// Ends the active edit (nonzero) and makes `control` the active one with its data.
LRESULT RdxSetActiveEdit(DesignerInstance* inst, HWND control, LPARAM data);
// Destroys the tool palette when there is one and tells the host.
void RdxDestroyPalette(DesignerInstance* inst);
