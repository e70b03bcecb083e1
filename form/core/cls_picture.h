// The picture class (cls_picture.cpp): the form's pictures, each showing an object of the
// object manager, embedded in the form file (unbound) or kept in a column (bound).
#pragma once

#include "form/core/frmobj.h"

extern "C" LRESULT CALLBACK FormPicture(FormObject* object, UINT message, LPARAM p1, LPARAM p2);

// Loads a file into the picture (the run time's initial values): 0 for an empty name, 1
// otherwise (also when the file gave no object).
int FomPictureLoadFile(FormObject* picture, LPCSTR fileName);
