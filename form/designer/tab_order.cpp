// The tab order: the order in which Tab moves between fields in run mode is the order of
// the objects among their siblings. The kernel's tab-order dialog asks for the objects
// that take part (the windowed children of the window's object that can have a label:
// not static texts, frames, lines or pictures) in their present order and hands back
// positions, which move the objects in their parent's child list.
#include "form/core/form_document.h"
#include "form/core/form_object_window.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"

namespace {

constexpr WORD kChildren = FOME_WINDOWED | FOME_EVERY;

// Flags the entries that moved, sorts them by position and moves their objects: position
// 1 becomes the first child, position p goes right behind the object at p - 1. TRUE when
// an object moved.
bool ApplyOrder(JFEDTABORDERENTRY* entries, WORD count) {
  if (!entries || count < 2) return false;
  for (WORD i = 0; i < count; ++i) entries[i].changed = entries[i].position != i + 1 ? 1 : 0;
  for (WORD gap = count / 2; gap > 0; gap /= 2)
    for (WORD i = gap; i < count; ++i)
      for (int j = i; j >= gap && entries[j - gap].position > entries[j].position; j -= gap) {
        JFEDTABORDERENTRY t = entries[j];
        entries[j] = entries[j - gap];
        entries[j - gap] = t;
      }
  bool moved = false;
  for (WORD i = 0; i < count; ++i) {
    if (!entries[i].changed) continue;
    FormObject* o = FetGetWindowObject(WordToHandle<HWND>(entries[i].window));
    if (!o) continue;
    FormObject* after = nullptr;
    if (entries[i].position >= 2) {
      for (WORD k = 0; k < count; ++k)
        if (entries[k].position == entries[i].position - 1) after = FetGetWindowObject(WordToHandle<HWND>(entries[k].window));
      if (!after || after == o) continue;
    }
    if (FomMoveAfter(o, after)) moved = true;
  }
  return moved;
}

}  // namespace

extern "C" LRESULT FETTABORDERHANDLER(HWND dialog, WORD kind, HWND window, void* entries, WORD, WORD count) {
  FormObject* object = FetGetWindowObject(window);
  auto* array = static_cast<JFEDTABORDERENTRY*>(entries);
  switch (kind) {
    case JFED_TABORDER_COUNT: {
      LONG n = 0;
      if (object) FomEnumObjects(object, nullptr, FALSE, FrtCountTabStopStep, reinterpret_cast<LPARAM>(&n), 0, kChildren);
      return n;
    }
    case JFED_TABORDER_FILL: {
      if (!array || !count || !object) return 0;
      FrtTabStopRecord record{count, 0, array};
      FomEnumObjects(object, nullptr, FALSE, FrtCollectTabStopStep, reinterpret_cast<LPARAM>(&record), 0,
                     kChildren | FOME_STOPONZERO);
      return record.count;
    }
    case JFED_TABORDER_ACCEPTED:
      JFEDSAVETABORDERCHANGES(dialog);
      return 1;
    case JFED_TABORDER_APPLY:
      if (ApplyOrder(array, count) && object)
        if (FormDocument* d = FrtGetObjectDocument(object)) d->flagsA |= FORMA_MODIFIED;
      return 1;
    case JFED_TABORDER_CLOSED: {
      FrtTabOrderState* state = FrtTabOrder();
      if (!state->dialog) return 1;
      // The next opening finds the dialog where the user left it.
      GetWindowRect(state->dialog, &state->place);
      state->placeSaved = TRUE;
      JFEDSETGLOBALFLAGS(JFED_GF_TABORDER, FALSE);
      state->dialog = nullptr;
      state->window = nullptr;
      if (state->paletteHidden) {
        state->paletteHidden = FALSE;
        HWND documentWindow = window ? GetParent(window) : nullptr;
        FormDocument* d = documentWindow ? FormDocOfWindow(documentWindow) : nullptr;
        if (d) FetShowToolPalette(d->documentWindow, d, FALSE);  // with the pointer tool
      }
      return 1;
    }
    default:  // nothing asked of the form
      return 0;
  }
}
