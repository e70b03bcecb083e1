// The designer's preferences, the view-groups dialog and the about box.
//
// Five preferences live in the INI file and section that the host names
// (RDXM_SETINIFILE): "DefaultReport", "InitialMode", "BlockGaps", "PageOutline" and
// "Units". The instance holds only what is derived from them: view flags 0x20 (block
// gaps) and 0x10 (page outline) and the unit. Nothing is written while the file or the
// section name is empty; reads then give the defaults. A change made in one designer
// window reaches every other top-level one through a WM_WININICHANGE broadcast of the
// section name; a design window that is a child reads the preferences itself.
#pragma once

#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"

struct DesignerInstance;

// Reads the preferences into the view: view flags and unit; when the unit changed, the
// engine, the ruler and the ribbon follow it. Fills `out` when given.
void RdxReadPreferences(DesignerInstance* di, RdxPreferencesRecord* out = nullptr);
// RDXM_READPREFERENCES.
LRESULT RdxReadPreferencesMessage(DesignerInstance* di, LPARAM record);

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
