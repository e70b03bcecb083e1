// The designer's preferences dialog, the view-groups dialog and the about box; the
// preferences themselves are the design view's (rdx_canvas.h).
#pragma once

#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"

struct DesignerInstance;


// Commands: 28 (with the new-report group) and 74 run the preferences dialog, 34 the
// view-groups dialog, 59 the about box. Each answers the dialog's result.
LRESULT RdxPreferencesDialog(DesignerInstance* di, bool withNewReport);
LRESULT RdxViewGroupsDialog(DesignerInstance* di);
LRESULT RdxAboutDialog(DesignerInstance* di);

extern "C" {
BOOL CALLBACK RDXREPORTPREFERENCESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXDISPLAYSETTINGSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
