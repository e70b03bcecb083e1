// The designer's client notification procedure of the engine: every model change and
// every run and print event of the engine reaches the design window through it.
#pragma once

#include "report/designer/rdx_instance.h"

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

