// The designer's format dialogs for blocks, fields and background texts. Each launcher
// runs its dialog modally on the design window and answers 1 when it changed the model.
#pragma once

#include "platform/win/win.h"

struct DesignerInstance;

// The block format dialog for one block (RDXM_FORMATBLOCK, command 10, a double click
// on a block caption); 0 when the id is no block.
LRESULT RdxFormatBlockDialog(DesignerInstance* di, WORD blockId);
// The format dialog for the selected fields (textMode 0) or background texts (1).
LRESULT RdxFormatItemsDialog(DesignerInstance* di, int textMode);

extern "C" {
BOOL CALLBACK RDXEDITBLOCKDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXEDITITEMSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RDXEICOMBOEDITWNDPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
}
