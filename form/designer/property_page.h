// The property page: the engine the property dialogs of the data objects share. A dialog
// names its controls in a PropPageDesc; FetFillPropPage shows the format flags, name,
// values, initial text, hint and file of the marked objects, FetApplyPropPage writes them
// back. The page works on every marked object at once; name, values, initial text and file
// are edited only when exactly one object is marked.
//
// A flag shows 1 or 0 where every marked object agrees and 2 (undetermined) where they
// differ; a box left at 2 leaves each object its own flag. Apply reads and checks every
// control first and writes nothing until all of them passed, so that a refused OK
// followed by Cancel leaves the objects as they were.
#pragma once

#include <cstddef>

#include "form/core/frmobj.h"
#include "form/designer/display_page.h"
#include "form/runtime/field_rules.h"

struct FormDocument;

// Format flags (FOMP_FORMAT, the FomFormatRecord's flags word).
#define FMTF_INSERT 0x0001
#define FMTF_UPDATE 0x0002
#define FMTF_UPDATENULL 0x0004
#define FMTF_DELETE 0x0008
#define FMTF_INITVALUES 0x0020  // a multi-line field has an initial text
#define FMTF_NEGATIVE 0x0080
#define FMTF_FIXEDLENGTH 0x0100
#define FMTF_TABAFTER 0x0200
#define FMTF_CHECKEDVALUE 0x0400
#define FMTF_UNCHECKEDVALUE 0x0800
#define FMTF_PICKLIST 0x1000
#define FMTF_STATUSTEXT 0x2000  // set whenever the page stores the status-line hint
#define FMTF_QUERY 0x8000

// The high word of the page's attribute mask.
#define PPA_NAME 0x1000000L
#define PPA_FILENAME 0x4000000L

// A picture's format record carries its file name behind the head.
#define FMT_FILEOFFSET 82
#define FMT_FILERECORDSIZE 383

#pragma pack(push, 1)
// The controls of a property dialog; an id of 0: the dialog has no such control.
struct PropPageDesc {
  WORD kind;  // 0, or DPK_TABLECOLUMN: the walk also visits grandchildren
  DWORD mask;  // FMTF_ bits (low word) and PPA_ bits
  WORD nameLabel, nameEdit;
  WORD insertBox, updateBox, updateNullBox, deleteBox, queryBox;
  WORD valueGroup, checkedBox, checkedCombo, uncheckedBox, uncheckedCombo;
  WORD autoReadOnlyBox;
  WORD initValuesBox, initEdit, initGroup;
  WORD prevRowBox;
  WORD negativeBox, fixedLengthBox, tabAfterBox;
  WORD pickListBox, pickListButton, pickListGroup, pickListPreview;
  WORD hintEdit, hintLabel;
  WORD fileGroup, fileLabel, fileEdit, browseButton;
};
#pragma pack(pop)
static_assert(sizeof(PropPageDesc) == 66);

// The walk's state: while filling, the AND and OR of the visited objects' flags, the
// first object's name and hint; while applying, the new flag values, name and hint.
struct PropPageState {
  WORD left;  // objects still to visit
  DWORD mask;
  WORD andFlags, orFlags;  // applying: andFlags holds the new values
  BOOL first;
  char name[FOM_NAMESIZE];
  char hint[80];
};

// Returns the marked count; with an empty mask nothing is shown.
int FetFillPropPage(HWND dialog, FormObject* form, FormObject* current, int marked, const PropPageDesc* desc);
// 0 on success, else the id of the control the user must correct (the focus is there).
int FetApplyPropPage(HWND dialog, FormObject* form, FormObject* current, int marked, const PropPageDesc* desc);
// The per-object steps of the page's walk (p1: the PropPageState); 1 while objects are left.
LRESULT CALLBACK FetCollectPropAttrs(FormObject* object, LPARAM state, LPARAM);
LRESULT CALLBACK FetApplyPropAttrs(FormObject* object, LPARAM state, LPARAM);
// Whether the object is the column bound to the dependent table and column of an entry of
// the form's link list (its values come from the master row).
BOOL FetIsLinkColumn(FormObject* object, FormDocument* document);

extern "C" {
BOOL CALLBACK DLGEDITOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCOLUMNOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGMULTIOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGLISTOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGRADIOOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCHECKOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGPICTUREOBJPROP(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
