// What the engine's dialogs share: the data record of a running dialog, kept as a
// window property under the dialog's own name; the unit flags of the dialog families;
// measurement fields; the border style list; help.
//
// A launcher allocates the data record zero-filled in the library's local heap, runs
// the dialog modally with the record's address as its parameter and frees the record
// on every path. The dialog procedure stores the address at WM_INITDIALOG, reads it
// on every later message and removes it at WM_DESTROY; a null parameter ends the
// start and leaves the dialog without data.
#pragma once

#include <new>

#include "platform/win/win.h"
#include "report/engine/rpx_internal.h"

// The dialog families with measurement fields; each has one engine-wide unit flag
// (0 inches, 1 centimetres) set by its launcher from the report's metric setting.
enum RpxUnitFamily { kRpxUnitBox, kRpxUnitPicture, kRpxUnitLine, kRpxUnitTabs, kRpxUnitPage, kRpxUnitFamilies };
int& RpxDialogUnit(RpxUnitFamily family);

// Runs the dialog of a template with a zero-filled data record; `fill` fills it before
// the dialog and `after` sees it after (with the dialog's result). Answers the
// dialog's result, or `failed` when the record cannot be had.
// Without a template only the record is made: `after` runs what the dialog is (a system dialog).
template <class Data, class Fill, class After>
LRESULT RpxRunDialog(const char* templateName, HWND owner, DLGPROC proc, LRESULT failed, Fill fill, After after) {
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(Data));
  void* memory = block ? LocalLock(block) : nullptr;
  if (!memory) {
    if (block) LocalFree(block);
    return failed;
  }
  Data* data = new (memory) Data{};
  fill(data);
  int result = templateName ? DialogBoxParam(RpxEngineModule(), templateName, owner, proc, reinterpret_cast<LPARAM>(data)) : 0;
  LRESULT answer = after(data, result);
  data->~Data();
  LocalUnlock(block);
  LocalFree(block);
  return answer;
}

template <class Data>
Data* RpxDialogData(HWND dialog, const char* property) {
  return static_cast<Data*>(GetProp(dialog, property));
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
