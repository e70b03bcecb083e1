// Windows of the object tree: every windowed object shown by a child window of the
// kernel's form editor, the form object's window (the form window) a child of the
// document window, the others children of the form window (table columns get theirs
// from their table window). Window and object are bound both ways while both live.
#pragma once

#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"

struct FormDocument;

// What a window of an object is created with.
struct FomWindowCreateInfo {
  int x, y, width, height;  // form pixels
  DWORD style;
  DWORD exStyle;
  char className[40];
};

// A pixel rectangle as position and size.
struct FomPixelRect {
  int x, y, width, height;
};

// The object's window under the parent (the document window for the form object, else
// the form window), shown when asked and the object is visible; 0 on failure. A form
// window comes with the windows of all its windowed children, or not at all. `instance`
// 0 is the kernel's instance handle.
HWND FomCreateObjectWindow(FormObject* object, HWND parent, BOOL show, HANDLE instance);
// The kind of the object's window (its type; a multi-line data field in run mode is 5)
// and what it is created with at the scale; 13 at once for a table column.
WORD FomGetWindowCreateInfo(FormObject* object, FomWindowCreateInfo* info, const JFEDCHARBOX* scale);
// The pixels of FOMP_RECT at the scale.
void FomGetPixelRect(const FormObject* object, FomPixelRect* out, const JFEDCHARBOX* scale);
// Binds window and object both ways, gives the window the object's colours and font, and
// tells the object its window was created (FOMM_CHILDNOTIFY 5); 1.
BOOL FomAttachWindow(HWND window, FormObject* object);
// Windows for the marked windowed children of the form window that have none, and new
// columns for its table windows whose marked columns lack one; 0 when one failed.
BOOL FomCreateWindowsForMarked(HWND formWindow, HANDLE instance);
// Rebuilds the columns of every table window of the form window whose columns changed
// (table window word 4), clearing the word.
void FomRelayoutTableWindows(HWND formWindow);
// Both 1 when some windowed child is marked and every marked one is of a background kind.
void FomGetMarkedOrderState(HWND formWindow, BOOL* front, BOOL* back);
// Moves the marked windowed children, keeping their order, behind the last windowed
// child (flag 0, to the front) or to the start (flag 1, to the back); then the
// background windows are put behind the others again.
void FomReorderMarked(HWND formWindow, WORD flag);
void FomOrderBackgroundWindows(HWND formWindow);
void FomOrderBackgroundWindow(HWND child);
// The picture window's set-up steps; each with `reset` first empties the window.
void FomInitPictureWindow(HWND window, BOOL reset);
void FomSetPictureIcon(HWND window, BOOL reset);
void FomSetPictureScale(HWND window, BOOL reset);

// The client rectangle of the document window below the ribbon of its mode.
void FormClientRectBelowRibbon(HWND documentWindow, int width, int height, RECT* out);
// The document of any window of a form (the form window, a child, a column), 0 when none.
FormDocument* FormDocOfWindow(HWND window);
BOOL FormIsRunMode(HWND window);
BOOL FormIsGridShown(HWND window);
BOOL FormIsSnapToGrid(HWND window);

extern "C" {
// The form editor's search for background windows (JFEDBKGDWINDOWPROC).
HWND FETGETBKGDWINDOW(WORD unused, HWND window, WORD code, LPVOID object);
}
