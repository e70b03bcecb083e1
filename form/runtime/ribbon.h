// The form's ribbons: windows of the class "FormRibbon" whose controls are built from a
// dialog template of the form module ("RunRibbon", "DesignRibbon"), forwarding their
// buttons to the document window, writing the buttons' hints to the status line and
// keeping the font record of the design ribbon's font controls.
//
// A ribbon's RibbonState lives from WM_CREATE (RbnCreate) to WM_DESTROY (RbnDestroy) in
// window word 0; a ribbon whose template cannot be read is not created. The run ribbon's
// row-state picture (static 90) always shows one of the four module bitmaps loaded at
// RBNINIT; the row states it is told are 16 deleted, 8 new, 4 changed and 0 for any
// other row (FrtRowStateOf reads them from the row flags, deleted first).
//
// Edit and browse (FrtSetBrowseMode): a form leaves browse mode only while its document
// holds the kernel's edit token for its database (FORMB_EDITTOKEN); it gives the token
// back only through KDM_RELEASEEDITTOKEN.
#pragma once

#include "form/core/frmobj.h"
#include "platform/win/win.h"

struct FormDocument;

// Control ids of the three ribbons.
#define RIBBON_DESIGN 20000
#define RIBBON_RUN 20001
#define RIBBON_LABEL 20002

// Messages of "FormRibbon".
#define RBM_GETNAMELENGTH 1025
#define RBM_GETNAME 1026
#define RBM_SETNAME 1030
#define RBM_GETFONT 1031
#define RBM_SETFONT 1032
#define RBM_SETROWSTATE 1033
#define RBM_DELETECHAR 1034
#define RBM_HASFOCUS 1035
#define KDM_ROWSTATE 4032

// Row states of RBM_SETROWSTATE.
#define RBN_ROWCHANGED 4
#define RBN_ROWNEW 8
#define RBN_ROWDELETED 16

// Run ribbon controls.
#define RBC_APPLY 100
#define RBC_DISCARD 101
#define RBC_ENTERQUERY 102
#define RBC_EXECUTEQUERY 103
#define RBC_SORT 104
#define RBC_ADDROW 105
#define RBC_ADDDETAILROW 106
#define RBC_FIRSTROW 107
#define RBC_PREVIOUSROW 108
#define RBC_NEXTROW 109
#define RBC_LASTROW 110
#define RBC_TOGGLE 113
#define RBC_DELETEROW 114
#define RBC_DELETEDETAILROW 115
#define RBC_DESIGN 117
#define RBC_EDIT 118
#define RBC_BROWSE 119
#define RBC_ROWSTATE 90

// FrtUpdateRunRibbon's mask bits.
#define FRT_RIBBON_MODE 0x01     // Edit and toggle
#define FRT_RIBBON_ROWS 0x02     // adding and deleting rows
#define FRT_RIBBON_MOVES 0x04    // the four moves
#define FRT_RIBBON_NOMOVES 0x08  // the four moves disabled
#define FRT_RIBBON_APPLY 0x10    // apply and discard

// The module data of the ribbons: the four row-state pictures.
struct RibbonBitmaps {
  HBITMAP deleted, edited, inserted, empty;
};
const RibbonBitmaps& RbnBitmaps();

// The row state the run ribbon shows for a row's flags: deleted, then new, then changed.
WORD FrtRowStateOf(WORD rowFlags);
// The run ribbon's picture set to the state of the form's current row.
void FrtShowRowState(FormDocument* document);

extern "C" {
LRESULT CALLBACK RIBBONPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EDITSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK STATICSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SPINSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BUTTONSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FRAMESUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
