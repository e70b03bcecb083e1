// The library's exported procedures, found by GetProcAddress by name; the classes are
// registered as soon as the library is loaded, so templates that name them work
// before the host's CtrlInit.
#include "platform/ctrllib/ctrllib_internal.h"

ORVEK_EXPORTS(
  ORVEK_EXPORT(CtrlInit)
  ORVEK_EXPORT(CtrlStartUp)
  ORVEK_EXPORT(CtrlTerminate)
  ORVEK_EXPORT(CtrlDefDlgProc)
  ORVEK_EXPORT(CtrlOwnerDraw)
  ORVEK_EXPORT(CtrlDrawListItem)
  ORVEK_EXPORT(CtrlDrawTransparentBitmap)
  ORVEK_EXPORT(CtrlDraw3DRect)
  ORVEK_EXPORT(CtrlDraw3DRectEx)
  ORVEK_EXPORT(CtrlSetBitmap)
  ORVEK_EXPORT(CtrlLoadPicture)
  ORVEK_EXPORT(CtrlFreePicture)
  ORVEK_EXPORT(CtrlDrawPictureDib)
  ORVEK_EXPORT(CtrlDrawPicture))

namespace {
const bool kRegistered = ctrl::RegisterClasses();
}
