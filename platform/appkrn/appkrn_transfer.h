// The kernel's file dialogs and data transfer: the open, save-as and template dialogs
// on a FileDialogInfo.
#pragma once

#include "common/doc_protocol.h"

// FileDialogInfo flags the kernel looks at.
#define FDI_TEMPLATE 0x0200    // the templates of the type (template filter and text)
#define FDI_DESCRIPTION 0x0008 // show and return the description field

extern "C" {

// The kernel's file dialogs. `typeIndex` selects the type's filter (0xFFFF: every
// type); on OK the chosen path is in fileName (and the chosen type in typeIndex when
// the dialog offered every type). Save As asks before it overwrites a file.
BOOL SVASDODLGSAVEAS(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPEN(HWND owner, FileDialogInfo* info);
BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info);

}  // extern "C"
