// The preview of a design window: the window class "Orvek:Preview21" (child id 9000)
// with its button bar and scroll bars, the page navigation (the page runner and its
// two dialogs) and the page frame the design window paints around the engine's page.
//
// The preview window only reports: every button press, scroll and paint goes to its
// parent as WM_COMMAND (wParam 9000, lParam MAKELONG(preview, code)); button codes are
// posted, the others sent. The design window answers with its page commands and draws
// the page into the display context the preview hands over while it paints
// (RdxRoutePreviewNotification, RdxPaintPreviewPage).
//
// Page runner (previous, last, go to): page repaints are suppressed from its start to
// its end; the run-to-page dialog formats one page per posted step, dispatching the
// queue between steps so that Stop can be pressed, and the page reached is drawn once
// at the end.
#pragma once

#include "platform/win/win.h"

struct DesignerInstance;

#define RDX_PREVIEW_CLASS "Orvek:Preview21"
#define RDX_PREVIEW_ID 9000
#define RDX_PREVIEW_BAR_ID 9010

// Buttons of the bar.
#define RDX_PREVIEW_PREVIOUS 9011
#define RDX_PREVIEW_FIRST 9012
#define RDX_PREVIEW_NEXT 9013
#define RDX_PREVIEW_LAST 9014
#define RDX_PREVIEW_PRINT 9015
#define RDX_PREVIEW_CLOSE 9016
#define RDX_PREVIEW_ZOOM 9017

// Creation option word (the creation parameter itself, not a pointer).
#define RDX_PREVIEWOPT_NOCLOSE 0x01
#define RDX_PREVIEWOPT_NOPRINT 0x02
#define RDX_PREVIEWOPT_NOBAR 0x04
// Record flag: the print button may be enabled.
#define RDX_PREVIEWFLAG_PRINTON 0x08

// Notification codes (high word of lParam).
#define RDXPN_PREVIOUS 8010
#define RDXPN_FIRST 8011
#define RDXPN_NEXT 8012
#define RDXPN_LAST 8013
#define RDXPN_PRINT 8014
#define RDXPN_CLOSE 8015
#define RDXPN_PAINT 8016
#define RDXPN_ZOOM 8017
#define RDXPN_VSCROLLBASE 8022  // 8018 to 8024
#define RDXPN_HSCROLLBASE 8029  // 8025 to 8031
#define RDXPN_FIRSTCODE 8010
#define RDXPN_LASTCODE 8031

// Private messages of the preview window.
#define PVM_NOTHING 1025
#define PVM_SETSPARE 1026
#define PVM_SETDC 1027
#define PVM_GETDC 1028
#define PVM_GETBARHEIGHT 1029
#define PVM_GETHSCROLL 1030  // -> MAKELONG(position, scroll bar)
#define PVM_GETVSCROLL 1031
#define PVM_SETPAGERECT 1032  // lParam far RECT
#define PVM_SETZOOMCHANGED 1033
#define PVM_GETPAGERECT 1035  // lParam far RECT out
#define PVM_ENABLEPRINT 1037  // wParam bit 0

// Page runner modes.
#define RDX_RUN_PREVIOUS 1
#define RDX_RUN_LAST 2
#define RDX_RUN_GOTO 3

// Library start: registers the class and takes the button size from the bitmap
// "printer". FALSE when the class cannot be registered.
BOOL RdxRegisterPreviewClass(HINSTANCE library);
// Button bar height of the first preview created (0 before, and without a bar).
int RdxPreviewBarHeight();
// The button size taken at library start.
SIZE RdxPreviewButtonSize();

// Page commands of a previewing design window.
// First page (23): scroll positions of the canvas and the preview back to 0, the first
// page formatted. Answers the engine's answer.
WORD RdxPreviewFirstPage(DesignerInstance* inst);
// Previous (1), last (2) and go to (3) page: the runner. Answers the dialog's result
// (0 when the go-to dialog was cancelled, 1 when nothing had to run).
WORD RdxPageRunner(DesignerInstance* inst, int mode);

// The design window's answers to the preview (rdx_preview_frame.cpp).
// WM_COMMAND from control 9000 with a code 8010..8031: 1; anything else: 0.
LRESULT RdxRoutePreviewNotification(DesignerInstance* inst, WORD code);
// Paints the current page with its frame, background and shadow on dc.
void RdxPaintPreviewPage(DesignerInstance* inst, HDC dc);

extern "C" {
LRESULT CALLBACK PREVIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PREVIEWBTNSUBPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXGETGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
}
