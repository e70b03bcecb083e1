// The design window, its one header: the window procedure and the host interface, the
// engine's notices to the designer, and the library start that registers every room's
// window classes. It calls every other room.
#pragma once

#include "report/designer/base/rdx_base.h"

// Routines of the design window that the other modules of the designer call.

// Runs designer command 1..112 with its argument; the command executor's answer.
LRESULT RdxRunCommand(DesignerInstance* inst, WORD command, LPARAM argument);
// Detaches from the engine's notifications (true), or rebuilds and attaches again.
void RdxSetRedraw(DesignerInstance* inst, bool pause);
// Ends the active edit (nonzero) and makes `control` the active one with its data.
LRESULT RdxSetActiveEdit(DesignerInstance* inst, HWND control, LPARAM data);
// Destroys the tool palette when there is one and tells the host.
void RdxDestroyPalette(DesignerInstance* inst);

// The designer's client notification procedure of the engine: every model change and
// every run and print event of the engine reaches the design window through it.

extern "C" {
// The engine's RpxClientCallback; the client word is the design window. Answers 1.
DWORD CALLBACK REPORTNOTIFYPROC(WORD clientWord, HWND engine, WORD id, WORD event, WORD kind, DWORD d, DWORD e);
}

// The host code of a group event (RPXN_GROUPHEADER, RPXN_GROUPFOOTER) for level 1..8,
// 0 for other levels: the level's number counted on from 0x906 or 0x914 in decimal
// digits written as hexadecimal.
WORD RdxGroupHostCode(bool footer, WORD level);

// Resizes the band of a block to the block's height as the engine now gives it, moving
// the canvas area below it.
void RdxResizeBand(DesignerInstance* inst, WORD blockId);
// Repaints the bands whose contents show values of the block at (row, column).
void RdxRepaintDependentBands(DesignerInstance* inst, int row, int column);
