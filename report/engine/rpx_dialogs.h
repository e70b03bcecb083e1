// Launchers of the engine's dialogs: each runs its dialog modally and answers what
// the launch message answers.
#pragma once

#include "report/engine/rpx_internal.h"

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

extern "C" {
BOOL CALLBACK RPXPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXCOPYPAGESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBORDERDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITCOLORSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXPAGESETUPDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITLINEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RPXECSAMPLEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITPICTUREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
