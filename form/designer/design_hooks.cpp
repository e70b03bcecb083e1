// Design hooks: marking children of a form window (a click toggles the child, or every
// member of its outermost group), a text edited in place and a moved or sized child kept
// in their objects, the rectangle of a new child, the size of a label's text, and the table
// of the designer's form-editor hooks.
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/win/exports.h"

namespace {

constexpr UINT kLineGetRect = 1033, kFrameGetRect = 1037;
constexpr WORD kLabelFontKind = 2;

void MarkModified(FormObject* object) {
  if (FormDocument* d = FrtGetObjectDocument(object)) d->flagsA |= FORMA_MODIFIED;
}

// A marked child is unmarked; an unmarked one joins the marking when it may.
void ToggleMark(HWND window, FormObject* object) {
  if (object->flags & FOMF_MARKED)
    FrtMarkObject(window, object, 0);
  else if (FETCANSHIFTMARKCHILD(window))
    FrtMarkObject(window, object, 1);
}

}  // namespace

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

void FetMeasureLabelText(FormDocument*, LPCSTR text, RECT* rect) {
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  if (!text) return;
  // The default label font, as a new label gets it.
  FomFontSummary defaults{};
  FomFontRecord record{};
  LOGFONT logical{};
  HFONT font = nullptr;
  if (FormGetDefaultFont(kLabelFontKind, &defaults) && FrtMergeDisplayFont(&defaults, &record) &&
      FomGetLogFont(nullptr, &logical, &record))
    font = CreateFontIndirect(&logical);
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  DrawText(dc, text, -1, rect, DT_CALCRECT | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  ReleaseDC(desktop, dc);
  if (font) DeleteObject(font);
  rect->right = static_cast<SHORT>(rect->right - rect->left);
  rect->bottom = static_cast<SHORT>(rect->bottom - rect->top);
  rect->left = rect->top = 0;
}

LRESULT FETMARKHOOK(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return 0;
  FormObject* top = FomGetTopGroup(object);
  if (!top) {
    ToggleMark(window, object);
    return 1;
  }
  // Every windowed member of the group, also of the groups nested in it.
  FormObject* form = FrtFindFormObject(object);
  FomEnumObjects(
      form ? form : object->parent, nullptr, TRUE,
      [](FormObject* o, LPARAM group, LPARAM) -> LRESULT {
        if (FomGetTopGroup(o) == reinterpret_cast<FormObject*>(group)) ToggleMark(o->window, o);
        return 1;
      },
      reinterpret_cast<LPARAM>(top), 0, FOME_WINDOWED | FOME_EVERY);
  return 1;
}

BOOL FETCHANGEDESIGNTEXT(HWND window, LPCSTR text, WORD) {
  WORD kind = JFEDWINDOWTYPE(window);
  FormObject* object = FetGetWindowObject(window);
  if (!object || !text || !((kind >= 6 && kind <= 9) || kind == JFED_KIND_STATIC)) return TRUE;
  size_t length = std::strlen(text) + 1;
  if (length > 0x7FFF || !FomSetProp(object, FOMP_CAPTION, text, static_cast<SHORT>(length))) return FALSE;
  MarkModified(object);
  return TRUE;
}

void FETSAVEFORMCHILDPOSITION(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return;
  WORD kind = JFEDWINDOWTYPE(window);
  RECT r{};
  UINT ask = kind == JFED_KIND_LINE ? kLineGetRect
             : (kind == JFED_KIND_FRAME || kind == JFED_KIND_PICTURE) ? kFrameGetRect
                                                                     : 0;
  if (!ask || !SendMessage(window, ask, 0, reinterpret_cast<LPARAM>(&r))) JFEDGETWINDOWRECTINPARENT(window, &r);
  if (FomSetRectFromPixels(object, GetParent(window), &r)) MarkModified(object);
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
      {JFEDHOOK_MARK, "FETMARKHOOK", win::AsFarProc(&FETMARKHOOK)},
      {JFEDHOOK_UNMARKALL, "FETUNMARKALL", win::AsFarProc(&FETUNMARKALL)},
      {JFEDHOOK_CANSHIFTMARKCHILD, "FETCANSHIFTMARKCHILD", win::AsFarProc(&FETCANSHIFTMARKCHILD)},
      {JFEDHOOK_CHANGEDESIGNTEXT, "FETCHANGEDESIGNTEXT", win::AsFarProc(&FETCHANGEDESIGNTEXT)},
      {JFEDHOOK_SAVEFORMCHILDPOSITION, "FETSAVEFORMCHILDPOSITION", win::AsFarProc(&FETSAVEFORMCHILDPOSITION)},
      {JFEDHOOK_CANEDITWINDOW, "FETCANEDITWINDOW", nullptr},
      {JFEDHOOK_DUPLICATEMARKEDCHILDREN, "FETDUPLICATEMARKEDCHILDREN", nullptr},
      {JFEDHOOK_TABORDER, "FETTABORDERHANDLER", nullptr},
      {-1, nullptr, nullptr}};
  return hooks;
}
