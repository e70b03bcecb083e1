// Windows of the object tree: the form object's window, a child of the document window
// shown by the kernel's form editor, bound to its object.
#pragma once

#include "form/core/frmobj.h"

// The object's window under the parent (the form window for the form object), shown when
// asked; 0 on failure. Only the form object has a window of its own in this build: the
// objects on it are kept and saved, and get theirs when their classes are built.
HWND FomCreateObjectWindow(FormObject* object, HWND parent, BOOL show, HANDLE instance);
// Binds window and object both ways, gives the window the object's colours and font, and
// tells the object its window was created; 1.
BOOL FomAttachWindow(HWND window, FormObject* object);
// The client rectangle of the document window below the ribbon of its mode.
void FormClientRectBelowRibbon(HWND documentWindow, int width, int height, RECT* out);
