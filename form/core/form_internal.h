// What the files of the form core share among themselves and with their tests.
#pragma once

#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"

// Clears the class procedures of a subtree, so that destroying it tells no class.
void FomInternalSilence(FormObject* object);
// The module's instance (its string table).
HINSTANCE FormModuleInstance();
// The class record of an index, 0 when the registry has none.
const FomClassInfo* FomClassAt(int classIndex);
// The character box of the screen font: the scale of every coordinate conversion.
const JFEDCHARBOX* FormScale();
// While a buffer is set, a FOMM_LOAD that fails writes its reason there instead of
// showing it: the form file reader names file and reason in one message.
void FomSetLoadErrorSink(char* buffer, int size);
