// Object-tree routines of the run time: the form, root and document of an object, the
// binding of objects and windows, marking, and merging a font summary into an object's
// records.
//
// A window of the form editor keeps its object's identity in its long 0 (a window long
// holds 32 bits, never a pointer); FetGetWindowObject maps it back.
#include <cstring>

#include "common/str_block.h"

#include "form/core/form_document.h"
#include "form/runtime/frt_services.h"

FormObject* FetGetWindowObject(HWND window) {
  if (!window) return nullptr;
  return FomObjectOfIdentity(static_cast<DWORD>(JFEDGETOURWINDOWLONG(window, 0)));
}

void FetSetWindowObject(HWND window, FormObject* object) {
  if (window) JFEDSETOURWINDOWLONG(window, 0, object ? static_cast<LONG>(object->identity) : 0);
}

void FetSetObjectWindow(FormObject* object, HWND window) {
  if (object) object->window = window;
}

BOOL FrtIsFormObject(const FormObject* object) {
  if (!object || !object->classProc) return FALSE;
  int form = FomFindClass("Form");
  return form >= 0 && object->classIndex == form;
}

BOOL FrtIsTopLevel(const FormObject* object) { return object && !object->parent; }

FormObject* FrtFindFormObject(FormObject* object) {
  while (object && !FrtIsFormObject(object)) object = object->parent;
  return object;
}

FormObject* FrtGetRootObject(FormObject* object) {
  while (object && object->parent) object = object->parent;
  return object;
}

FormDocument* FrtGetObjectDocument(FormObject* object) {
  FormObject* form = FrtFindFormObject(object);
  if (!form) return nullptr;
  if (HWND documentWindow = form->window ? GetParent(form->window) : nullptr) {
    if (WORD local = GetWindowWord(documentWindow, FORMDOC_WINDOWWORD)) {
      HLOCAL handle = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(local));
      auto* document = static_cast<FormDocument*>(LocalLock(handle));
      if (document) {
        LocalUnlock(handle);
        return document;
      }
    }
  }
  return reinterpret_cast<FormDocument*>(FomSendMessage(form, FOMM_GETDOCUMENT, 0, 0));
}

FormObject* FrtFindObjectByWindow(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  return object && object->window == window ? object : nullptr;
}

void FrtDeleteObjectWindow(HWND window, WORD) {
  FormObject* object = FetGetWindowObject(window);
  FetSetWindowObject(window, nullptr);
  if (window && IsWindow(window)) DestroyWindow(window);
  if (object) {
    object->window = nullptr;
    FomDestroyObject(object);
  }
}

void FrtMarkObject(HWND window, FormObject* object, WORD mark) {
  if (!object) return;
  if (!window) window = object->window;
  if (mark == 0) {
    object->flags &= ~FOMF_MARKED;
    if (window) JFEDMARKWINDOW(window, FALSE);
    FomSendMessage(object, FOMM_DESELECTED, 0, 0);
    return;
  }
  object->flags |= FOMF_MARKED;
  if (window) JFEDMARKWINDOW(window, TRUE);
  FormObject* form = FrtFindFormObject(object);
  LRESULT marked = FomEnumObjects(form ? form : object, nullptr, TRUE, nullptr, 0, 0,
                                  FOME_WINDOWED | FOME_COUNT | FOME_MARKED);
  FomSendMessage(object, FOMM_SELECTED, marked == 1 ? 1 : 0, 0);
}

FormObject* FrtFindFirstMarked(FormObject* object) {
  return reinterpret_cast<FormObject*>(FomEnumObjects(
      object, nullptr, TRUE, [](FormObject* o, LPARAM, LPARAM) -> LRESULT { return reinterpret_cast<LRESULT>(o); }, 0,
      0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED | FOME_STOPONNONZERO));
}

BOOL FrtSameTypeMarked(FormObject* form, WORD) {
  struct State {
    int type = -1;
    bool same = true;
  } state;
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        auto* s = reinterpret_cast<State*>(p1);
        if (s->type < 0) s->type = o->type;
        if (s->type != o->type) s->same = false;
        return s->same;
      },
      reinterpret_cast<LPARAM>(&state), 0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED | FOME_STOPONZERO);
  return state.type >= 0 && state.same;
}

BOOL FrtMergeDisplayFont(const FomFontSummary* summary, FomFontRecord* font) {
  if (!summary || !font) return FALSE;
  bool keepMixed = summary->state != 0;
  if (!keepMixed || summary->pointSize) font->pointSize = summary->pointSize;
  if (!keepMixed || summary->faceName[0]) lstrcpyn(font->faceName, summary->faceName, sizeof font->faceName);
  const BYTE values[4] = {summary->bold, summary->italic, summary->underline, summary->strikeout};
  const BYTE bits[4] = {JFED_FONT_BOLD, JFED_FONT_ITALIC, JFED_FONT_UNDERLINE, JFED_FONT_STRIKEOUT};
  for (int i = 0; i < 4; ++i) {
    if (values[i] == 2) continue;
    font->style = values[i] ? (font->style | bits[i]) : (font->style & ~bits[i]);
  }
  return TRUE;
}

BOOL FrtMergeDisplayColor(const FomFontSummary* summary, FomColors* colors) {
  if (!summary || !colors) return FALSE;
  if (summary->textColor != -1) colors->text = static_cast<COLORREF>(summary->textColor);
  return TRUE;
}

HGLOBAL FrtCollectObjectNames(FormObject* form, WORD mask) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
  if (!block || !form) return block;
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM names, LPARAM) -> LRESULT {
        auto* out = reinterpret_cast<HGLOBAL*>(names);
        if ((o->flags & FOMF_NOSAVE) || FomFirstChild(o, 1)) return 1;
        char name[FOM_NAMESIZE] = "";
        if (FomGetProp(o, FOMP_NAME, name, sizeof name) <= 0 || !name[0]) return 1;
        *out = QryStrBlockAppend(*out, name);
        return *out ? 1 : 0;
      },
      reinterpret_cast<LPARAM>(&block), 0, static_cast<WORD>(mask | FOME_STOPONZERO));
  return block;
}
