// Launchers of the engine's dialogs: each runs its dialog modally and answers what
// the launch message answers.
#pragma once

#include "report/engine/rpx_internal.h"

LRESULT RpxBoxDialog(ReportInstance* inst, HWND owner, WORD graphicId);
LRESULT RpxPictureDialog(ReportInstance* inst, HWND owner, WORD pictureId);
// The handle of the edited block after OK (the given one freed), the given one otherwise.
LRESULT RpxTabsDialog(ReportInstance* inst, HWND owner, HGLOBAL tabs);

extern "C" {
BOOL CALLBACK RPXEDITBOXDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITPICTUREDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RPXEDITTABSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
