// The form document as a client of the object manager (form_objlib.cpp): registration,
// the manager's reports, and where an object's news go among the form's pictures.
#pragma once

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "platform/win/win.h"

// Registers the document window with the object manager (the client goes into the
// record, its reports to FORMOBXNOTIFY); TRUE.
BOOL FormRegisterObjectClient(HWND window, FormDocument* document);
// Unregisters it, deleting the objects the document's pictures still hold.
void FormUnregisterObjectClient(FormDocument* document);
// The object manager's object a picture holds (its FOMP_DEPENDENTS), 0 for none.
DWORD FormPictureObject(const FormObject* picture);
// The picture under the form that holds or shows the object, 0 when none does.
FormObject* FormFindPictureOfObject(FormObject* form, DWORD object);
// Hands a new or changed object to the picture (FOMM_OBJECTNOTIFY), clearing its new flag.
BOOL FormDeliverObject(FormObject* picture, DWORD object, BOOL keep);

extern "C" LONG CALLBACK FORMOBXNOTIFY(DWORD value, DWORD object, WORD code, LPVOID instance);
