// The file and edit commands of the designer: new, open, save, save as, close and exit
// of the one report a design window holds; delete, copy, cut and paste of the selected
// objects through the engine's item clipboard; tab, border and colour settings over the
// selection; saving and copying formatted pages.
//
// A design window holds at most one report (report id 0 = none). New and Open close the
// current one only after the close prompt allowed it; Close leaves the window with no
// report, named "No Report". The report file is written by the engine through a
// temporary file renamed over the target, so a failed save leaves the old file as it was.
#pragma once

#include "platform/win/win.h"

struct DesignerInstance;

// The close prompt: 0 cancel, 1 may close, 2 the user wants to save (only with
// askOnly set; otherwise Yes saves here and the save's result is the answer).
WORD RdxClosePrompt(DesignerInstance* inst, BOOL askOnly);
// Closes the report of the window (no prompt).
void RdxCloseReport(DesignerInstance* inst);

WORD RdxCommandNew(DesignerInstance* inst, WORD command, LPARAM argument);       // 30
WORD RdxCommandOpen(DesignerInstance* inst, WORD command, LPARAM argument);      // 22
WORD RdxCommandSave(DesignerInstance* inst, WORD command, LPARAM argument);      // 31
WORD RdxCommandSaveAs(DesignerInstance* inst, WORD command, LPARAM argument);    // 32
WORD RdxCommandClose(DesignerInstance* inst, WORD command, LPARAM argument);     // 5
WORD RdxCommandExit(DesignerInstance* inst, WORD command, LPARAM argument);      // 16, 48
WORD RdxCommandClear(DesignerInstance* inst, WORD command, LPARAM argument);     // 4
WORD RdxCommandCopy(DesignerInstance* inst, WORD command, LPARAM argument);      // 7
WORD RdxCommandCut(DesignerInstance* inst, WORD command, LPARAM argument);       // 8
WORD RdxCommandPaste(DesignerInstance* inst, WORD command, LPARAM argument);     // 27
WORD RdxCommandPasteFormat(DesignerInstance* inst, WORD command, LPARAM argument);  // 100
WORD RdxCommandPasteFrom(DesignerInstance* inst, WORD command, LPARAM argument);    // 96
WORD RdxCommandTabs(DesignerInstance* inst, WORD command, LPARAM argument);      // 103
WORD RdxCommandBorders(DesignerInstance* inst, WORD command, LPARAM argument);   // 104
WORD RdxCommandColors(DesignerInstance* inst, WORD command, LPARAM argument);    // 112
WORD RdxCommandSavePages(DesignerInstance* inst, WORD command, LPARAM argument);  // 75, 76

// The focused window when it is an edit control (class "EDIT"), else null.
HWND RdxFocusedEdit();
