// Launchers of the engine's dialogs: each runs its dialog modally and answers what
// the launch message answers.
#pragma once

#include "report/engine/rpx_internal.h"

// Declares the modal launchers that RpxDialogMessage calls and the callbacks that go with the
// dialogs. Each launcher takes the report instance and the owner window, then, where needed, what
// to work on: a WORD id, a record of the caller or a memory handle. Its result goes back unchanged
// as the answer to the launch message. The two border messages share one launcher.
LRESULT RpxBoxDialog(ReportInstance* inst, HWND owner, WORD graphicId);
LRESULT RpxPictureDialog(ReportInstance* inst, HWND owner, WORD pictureId);
// The handle of the edited block after OK (the given one freed), the given one otherwise.
LRESULT RpxTabsDialog(ReportInstance* inst, HWND owner, HGLOBAL tabs);

// The record pointer comes straight from the lParam of the launch message, so the sender's record
// must stay valid until the modal dialog has returned.
LRESULT RpxPrintDialog(ReportInstance* inst, HWND owner, RpxPrintRecord* record);
LRESULT RpxCopyPagesDialog(ReportInstance* inst, HWND owner, RpxCopyPagesRecord* record);
// inner is true for RPXM_BORDER2DLG and false for RPXM_BORDERDLG.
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
// C linkage keeps C++ name mangling out of these names, so they can be looked up as plain text; it
// also rules out overloading them.
BOOL CALLBACK RPXPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXCOPYPAGESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBORDERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITCOLORSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXPAGESETUPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITLINEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITGROUPSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// An enumeration callback, not a dialog procedure: it gets one item by id and kind. userWord has
// 16 bits, so a pointer does not fit in it.
BOOL CALLBACK RPXBGENUMGROUPS(HWND engine, WORD id, WORD kind, WORD userWord);
BOOL CALLBACK RPXEDITTOTALSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTOTALDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITINPUTSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITVARIABLESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXINENUMINPUTS(HWND engine, WORD id, WORD kind, WORD userWord);
BOOL CALLBACK RPXEVENUMVARIABLES(HWND engine, WORD id, WORD kind, WORD userWord);
// Has the form of a common dialog hook, where a zero result lets the default dialog procedure go
// on with the message.
UINT CALLBACK RPXSAVEPAGESASDLGHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A window procedure: its LRESULT is the message's own result, unlike the handled-or-not BOOL of
// the dialog procedures.
LRESULT CALLBACK RPXECSAMPLEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITPICTUREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
