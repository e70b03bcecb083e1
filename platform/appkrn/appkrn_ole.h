// The kernel's in-process object registry: documents of the program embedded in other
// documents of the program. An object is a number that names its type, its native data
// (the document saved as file bytes) and its picture; opening it creates the document
// through the type's KRNCREATEOLEDOC, and the document reports saves and its close with
// JOLESAVEDOBJECT and JOLEDELETINGOBJECT.
//
// Object states: created (native data may be empty) --open--> open (a document window
// edits it) --JOLESAVEDOBJECT--> open, native data and picture taken from the window
// (KDM_GETNATIVEDATA, KDM_GETMETAFILE) --JOLEDELETINGOBJECT--> closed (the data stays)
// --release--> gone.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"

extern "C" {

// Called by documents.
void JOLESAVEDOBJECT(DWORD object);
void JOLEDELETINGOBJECT(DWORD object);

// The server names of the program's own activities, which the object library leaves out
// of its lists (they embed through this registry): NUL-separated, an empty name last, whole names only
// as far as `size` bytes go. Answers the number of names.
int JOLEGETEXCLUDENAMES(LPSTR buffer, int size);

// For containers. A new object of a type (nativeData: a copy is kept; 0 for a new,
// empty document); 0 when the type cannot be embedded.
DWORD OLEKRNCREATEOBJECT(int typeIndex, HGLOBAL nativeData, LPCSTR title);
// Opens the object in a document window (the window when it is open already).
HWND OLEKRNOPENOBJECT(DWORD object);
// A copy of the object's native data or picture (a METAFILEPICT block), or 0.
HGLOBAL OLEKRNGETNATIVEDATA(DWORD object);
HGLOBAL OLEKRNGETPICTURE(DWORD object);
// Runs verb n (1-based) of the open object's window (KDM_DOVERB).
BOOL OLEKRNDOVERB(DWORD object, WORD verb);
// The open document window of the object, or 0.
HWND OLEKRNOBJECTWINDOW(DWORD object);
// Forgets the object (closing its window first when it is open).
void OLEKRNRELEASEOBJECT(DWORD object);

}  // extern "C"
