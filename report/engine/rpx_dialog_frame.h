// What the engine's dialogs share: the data record of a running dialog, kept as a
// window property under the dialog's own name; the unit flags of the dialog families;
// measurement fields; the border style list; help.
//
// The data record's life is that of the shared frame (common/dialog_record.h).
#pragma once

#include "common/dialog_record.h"
#include "platform/win/win.h"
#include "report/engine/rpx_internal.h"

static_assert(RDXM_HELP == kDialogHelpMessage, "the engine's dialogs take the hosts' help message");

// The dialog families with measurement fields; each has one engine-wide unit flag
// (0 inches, 1 centimetres) set by its launcher from the report's metric setting.
enum RpxUnitFamily { kRpxUnitBox, kRpxUnitPicture, kRpxUnitLine, kRpxUnitTabs, kRpxUnitPage, kRpxUnitFamilies };
int& RpxDialogUnit(RpxUnitFamily family);

// Runs the dialog of one of the engine's templates with a zero-filled data record
// (RunDialogWithRecord of the shared frame).
template <class Data, class Fill, class After>
LRESULT RpxRunDialog(const char* templateName, HWND owner, DLGPROC proc, LRESULT failed, Fill fill, After after) {
  return RunDialogWithRecord<Data>(RpxEngineModule(), templateName, owner, proc, failed, fill, after);
}

template <class Data>
Data* RpxDialogData(HWND dialog, const char* property) {
  return DialogRecord<Data>(dialog, property);
}

// Measurement fields: thousandths of an inch shown with three decimals.
void RpxSetMeasure(HWND dialog, int id, LONG value, int axis, RpxUnitFamily family);
// The field's value; false (with a beep and the focus on the field) when it is not a measurement.
bool RpxGetMeasure(HWND dialog, int id, LONG* value, RpxUnitFamily family);
// Fills a list with "** Ohne **", "Einfach" and "Dick": the index is the border style.
void RpxFillBorderList(HWND list);
// The border style of the list's selection: 1 or 2, anything else 0.
WORD RpxBorderOfList(HWND list);
// Calls the help procedure of RDXM_HELP with (1, 0, context).
BOOL RpxDialogHelp(LPARAM helpProc, WORD context);
// A message of the string table with caption 263 "Bericht", owned by the dialog.
int RpxDialogMessageBox(HWND dialog, UINT textId, UINT style);
// Beeps and puts the focus on a control.
void RpxRefuseField(HWND dialog, int id);
