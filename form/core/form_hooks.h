// The form editor's hooks of the form document: the procedures through which the kernel's
// form editor binds its windows to the objects, asks the form about edits, layout and
// input masks, and reports user events. The library installs them once at start.
#pragma once

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"

// Installs the run hooks, then the design hooks, each in its order; a hook whose procedure
// is not built yet is installed as 0, so the editor's own answer applies.
void FomInstallRunHooks();
void FomInstallDesignHooks();
// The hook numbers in the order they were installed.
const WORD* FomRunHookOrder(int* count);
const WORD* FomDesignHookOrder(int* count);

// The largest right and bottom edges of the form-editor children of the window, in form
// pixels (the window's client coordinates less its scroll origin), from 0.
void FomGetChildExtent(HWND window, int* right, int* bottom);

extern "C" {
BOOL FETMSGFILTERTOP(LRESULT* result, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL FETVALIDATEUSEREDIT(HWND window, WORD reserved, LONG row);
void FETGETFORMPAGELAYOUT(HWND window, int* pages, int* width, int* height);
void FETGETFORMCLIENTSIZE(HWND window, int* width, int* height);
void FETPRINTWINDOW(HWND window);
BOOL FETGETINPUTMASK(HWND window, LPSTR buffer, WORD* word);
BOOL FETWINDOWATTRIBUTE(HWND window, WORD attribute);
HICON FETWINDOWICON(HWND window);
void FETNOTIFY(HWND window, WORD code, WORD a, WORD b, WORD c, WORD d);
HCURSOR FETSETUSERCURSOR(HWND window, int hitTest);
BOOL FETVALIDATETABLEROW(HWND table, LONG row);
void FETTRUNCATESTRING(LPSTR text, int length);
LRESULT FETUSEREVENTHANDLER(HWND window, WORD event, WPARAM wParam, LPARAM lParam);
void FETMODIFYDIALOGLIST(HWND window, BOOL open);
LONG FETQUERYOBXMCLIENT(HWND window);
LRESULT FETMOVETOHANDLER(WORD code, int screenX, int screenY, int offsetX, HWND target, int offsetY, HWND source);
BOOL FETSHOWMARKEDSTATUS(HWND window);
}
