// The engine's dialogs: the launchers, each running its dialog modally and answering
// what the launch message answers, and what the dialogs share: the data record of a
// running dialog, kept as a window property under the dialog's own name; the unit flags
// of the dialog families; measurement fields; the border style list; help.
//
// The data record's life is that of the shared frame (common/dialog_record.h).
#pragma once

#include "common/dialog_record.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"

// The dialog messages (the dialogs' data records and launchers) and the list fillers
// and the expression combo service that fill a dialog's controls from the model.
LRESULT RpxDialogMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
LRESULT RpxListMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
int RpxFindComboText(HWND combo, const char* text);
LRESULT RpxExprComboMessage(ReportInstance* inst, WPARAM code, RpxExprComboRecord* record);

LRESULT RpxBoxDialog(ReportInstance* inst, HWND owner, WORD graphicId);
LRESULT RpxPictureDialog(ReportInstance* inst, HWND owner, WORD pictureId);
// The handle of the edited block after OK (the given one freed), the given one otherwise.
LRESULT RpxTabsDialog(ReportInstance* inst, HWND owner, HGLOBAL tabs);

LRESULT RpxPrintDialog(ReportInstance* inst, HWND owner, RpxPrintRecord* record);
LRESULT RpxCopyPagesDialog(ReportInstance* inst, HWND owner, RpxCopyPagesRecord* record);
LRESULT RpxBorderDialog(ReportInstance* inst, HWND owner, RpxBorderRecord* record, bool inner);
LRESULT RpxColorsDialog(ReportInstance* inst, HWND owner, RpxColorRecord* record);
LRESULT RpxPageSetupDialog(ReportInstance* inst, HWND owner);
LRESULT RpxLineDialog(ReportInstance* inst, HWND owner, WORD lineId);
LRESULT RpxSavePagesDialog(ReportInstance* inst, HWND owner, RpxSavePagesRecord* record);
LRESULT RpxGroupsDialog(ReportInstance* inst, HWND owner);
LRESULT RpxInputsDialog(ReportInstance* inst, HWND owner);
LRESULT RpxVariablesDialog(ReportInstance* inst, HWND owner);
LRESULT RpxTotalsDialog(ReportInstance* inst, HWND owner);
// The total's id after the dialog: the one OK created for a new total, 0 when cancelled.
LRESULT RpxTotalDialog(ReportInstance* inst, HWND owner, WORD total);

extern "C" {
BOOL CALLBACK RPXPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXCOPYPAGESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBORDERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITCOLORSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXPAGESETUPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITLINEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITGROUPSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXBGENUMGROUPS(HWND engine, WORD id, WORD kind, WORD userWord);
BOOL CALLBACK RPXEDITTOTALSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTOTALDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITINPUTSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITVARIABLESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXINENUMINPUTS(HWND engine, WORD id, WORD kind, WORD userWord);
BOOL CALLBACK RPXEVENUMVARIABLES(HWND engine, WORD id, WORD kind, WORD userWord);
UINT CALLBACK RPXSAVEPAGESASDLGHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RPXECSAMPLEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITPICTUREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

// ---- The shared frame ----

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
