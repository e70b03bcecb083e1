// Design hooks: marking children of a form window, the rectangle of a new child, and the
// table of the designer's form-editor hooks.
#include "form/core/form_internal.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/win/exports.h"

BOOL FomSetRectFromPixels(FormObject* object, HWND parentWindow, const RECT* pixels) {
  if (!object || !pixels) return FALSE;
  const JFEDCHARBOX* scale = FormScale();
  // A child's pixels are its form pixels plus the form's origin (the scroll turned
  // negative): the origin comes off before converting.
  POINT origin = parentWindow && JFEDISFEDWINDOW(parentWindow) ? JFEDGETFORMPOINT(parentWindow, 1) : POINT{0, 0};
  FomRect rect{static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->left - origin.x, JFED_AXIS_X, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->top - origin.y, JFED_AXIS_Y, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->right - origin.x, JFED_AXIS_X, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->bottom - origin.y, JFED_AXIS_Y, scale))};
  return FomSetProp(object, FOMP_RECT, &rect, sizeof rect);
}

LRESULT FETUNMARKALL(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (object && object->type == FOMT_TABLE && object->parent) object = object->parent;
  if (!object) return 0;
  FomEnumObjects(
      object, nullptr, TRUE,
      [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
        FrtMarkObject(o->window, o, 0);
        return 1;
      },
      0, 0, FOME_WINDOWED | FOME_MARKED);
  return 0;
}

BOOL FETCANSHIFTMARKCHILD(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return FALSE;
  FormObject* first = FrtFindFirstMarked(FrtFindFormObject(object));
  return !first || first->parent == object->parent;
}

int FetForEachMarked(HWND window, HWND excluded, BOOL intoTables, FETMARKEDPROC procedure) {
  FormObject* object = FetGetWindowObject(window);
  if (!object || !procedure) return 0;
  for (FormObject* c = FomFirstChild(object, 1); c;) {
    FormObject* next = FomNextSibling(c, 1);
    if (intoTables && c->type == FOMT_TABLE) {
      for (FormObject* column = FomFirstChild(c, 1); column;) {
        FormObject* after = FomNextSibling(column, 1);
        if ((column->flags & FOMF_MARKED) && column->window != excluded) procedure(column->window, column);
        column = after;
      }
    }
    if ((c->flags & FOMF_MARKED) && c->window != excluded) procedure(c->window, c);
    c = next;
  }
  return 0;
}

const FetHookEntry* FetDesignHooks() {
  static const FetHookEntry hooks[] = {
      {JFEDHOOK_CREATEFORMCHILD, "FETCREATEFORMCHILD", nullptr},
      {JFEDHOOK_CLOSEEXTDESIGNEDIT, "FETCLOSEEXTDESIGNEDIT", nullptr},
      {JFEDHOOK_MARK, "FETMARKHOOK", nullptr},
      {JFEDHOOK_UNMARKALL, "FETUNMARKALL", win::AsFarProc(&FETUNMARKALL)},
      {JFEDHOOK_CANSHIFTMARKCHILD, "FETCANSHIFTMARKCHILD", win::AsFarProc(&FETCANSHIFTMARKCHILD)},
      {JFEDHOOK_CHANGEDESIGNTEXT, "FETCHANGEDESIGNTEXT", nullptr},
      {JFEDHOOK_SAVEFORMCHILDPOSITION, "FETSAVEFORMCHILDPOSITION", nullptr},
      {JFEDHOOK_CANEDITWINDOW, "FETCANEDITWINDOW", nullptr},
      {JFEDHOOK_DUPLICATEMARKEDCHILDREN, "FETDUPLICATEMARKEDCHILDREN", nullptr},
      {JFEDHOOK_TABORDER, "FETTABORDERHANDLER", nullptr},
      {-1, nullptr, nullptr}};
  return hooks;
}
