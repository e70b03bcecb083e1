// Module data of the form core: its instance, the coordinate scale of its forms, and the
// procedures it exports.
#include "form/core/form_internal.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/win/exports.h"

ORVEK_EXPORTS(ORVEK_EXPORT(FOMDEFPROC))

HINSTANCE FormModuleInstance() {
  static HINSTANCE instance = win::ModuleFromAddress(reinterpret_cast<const void*>(&FormModuleInstance));
  return instance;
}

const JFEDCHARBOX* FormScale() {
  static JFEDCHARBOX box = [] {
    JFEDCHARBOX b{};
    JFEDGETCHARBOXOFSCREENFONT(nullptr, &b);
    return b;
  }();
  return &box;
}
