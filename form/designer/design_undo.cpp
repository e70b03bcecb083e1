// Design undo. The undo store keeps, per form window, the actions that can be undone; its
// entries name objects by identity, so that objects re-created after a load, paste or
// duplication are found again through FetUndoRemapObject. No action records an entry
// yet, so every window's store is empty.
#include "form/designer/fet_services.h"

BOOL FetCanUndo(HWND) { return FALSE; }

void FetUndoRemapObject(HWND, DWORD, FormObject*) {}

// Nothing is recorded for undo yet, so nothing can keep a deletion from going on.
BOOL FetSaveMarkedForUndo(HWND, FormDocument*) { return TRUE; }
