// The "Form" and "BaseForm" class procedures: the form-wide properties and the answers
// of the root. The form keeps its document as a native pointer in FOMP_DOCUMENT; a form
// without the property has no document.
//
// Update keys (FOMP_INITVALUE): one entry per table of the table list, in its order:
// {i8 n, 0, n pairs of NUL-ended texts (table, column)}; an entry with n = 0 is its two
// bytes.
#include "form/core/form_page.h"

#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"

namespace {

constexpr WORD kTableDialogCommand = 7244;
constexpr WORD kWindowCreated = 5;
constexpr UINT kFirstFormat = 100, kFormatCount = 13;
constexpr UINT kFirstMask = 500, kMaskCount = 7;

FormDocument* DocumentOf(FormObject* form) {
  LPARAM document = 0;
  FomGetProp(form, FOMP_DOCUMENT, &document, sizeof document);
  return reinterpret_cast<FormDocument*>(document);
}

// A global block stored whole (its allocated size) as a property; 1 when there is none.
LRESULT StoreBlock(FormObject* form, WORD id, LPARAM p1) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(p1);
  void* data = block ? GlobalLock(block) : nullptr;
  if (!data) return 1;
  DWORD size = static_cast<DWORD>(GlobalSize(block));
  LRESULT ok = size <= 0x7FFF ? FomSetProp(form, id, data, static_cast<SHORT>(size)) : FALSE;
  GlobalUnlock(block);
  return ok;
}

LRESULT PropData(FormObject* form, WORD id) {
  void* data;
  WORD length;
  return FomGetPropPtr(form, id, &data, &length) ? reinterpret_cast<LRESULT>(data) : 0;
}

int CountStrings(const char* list, const char* end) {
  int n = 0;
  while (list < end && *list) list += std::strlen(list) + 1, ++n;
  return n;
}

// A list of the module's strings first..first+count-1, closed by an empty text.
void EnsureStringList(FormObject* form, WORD id, UINT first, UINT count) {
  if (FomHasProp(form, id)) return;
  std::string list;
  for (UINT i = 0; i < count; ++i) {
    char text[64];
    int n = LoadString(FormModuleInstance(), first + i, text, sizeof text);
    list.append(text, static_cast<size_t>(n > 0 ? n : 0));
    list.push_back(0);
  }
  list.push_back(0);
  FomSetProp(form, id, list.data(), static_cast<SHORT>(list.size()));
}

LRESULT Select(FormObject* form, BOOL mark) {
  struct Args {
    BOOL mark;
  } args{mark};
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        BOOL mark = reinterpret_cast<Args*>(p1)->mark;
        bool marked = o->flags & FOMF_MARKED;
        if (mark && !marked && FETCANSHIFTMARKCHILD(o->window)) FrtMarkObject(o->window, o, 1);
        if (!mark && marked) FrtMarkObject(o->window, o, 0);
        return 1;
      },
      reinterpret_cast<LPARAM>(&args), 0, FOME_EVERY | FOME_WINDOWED);
  return 1;
}

LRESULT CheckTables(LPCSTR tables, FormDocument* document) {
  if (!tables || !document) return 1;
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1) {
    if (SqleIsTableReadOnly(document->catalog, t)) {
      document->flagsA |= FORMA_BROWSE;
      document->flagsB |= FORMB_NOEDIT;
    }
  }
  return 1;
}

LRESULT Command(FormObject* form, LPARAM p1, LPARAM p2) {
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(static_cast<DWORD>(p2))));
  if (window && IsWindow(window)) {
    if (FormObject* target = FetGetWindowObject(window)) FomSendMessage(target, FOMM_COMMAND, p1, p2);
  } else if (LOWORD(static_cast<DWORD>(p1)) == kTableDialogCommand) {
    if (FormDocument* document = DocumentOf(form)) FrtRunTableDialog(document->documentWindow, document);
  }
  return FOMDEFPROC(form, FOMM_COMMAND, p1, p2);
}

LRESULT ChildNotify(FormObject* form, LPARAM code, LPARAM p2) {
  if (code == kWindowCreated && p2) FormEnsureFormatLists(form);
  if (form->window && GetParent(form->window))
    SendMessage(GetParent(form->window), FOMM_CHILDNOTIFY, static_cast<WPARAM>(code), p2);
  return 1;
}

}  // namespace

void FormEnsureFormatLists(FormObject* form) {
  EnsureStringList(form, FOMP_FORMATLIST, kFirstFormat, kFormatCount);
  EnsureStringList(form, FOMP_MASKLIST, kFirstMask, kMaskCount);
}

const BYTE* FormFindUpdateKeys(FormObject* form, LPCSTR table) {
  void* keys;
  WORD length;
  if (!table || !FomGetPropPtr(form, FOMP_INITVALUE, &keys, &length)) return nullptr;
  return reinterpret_cast<const BYTE*>(FormFindKeySection(keys, length, table));
}

BOOL FormConvertUpdateKeys(FormObject* form) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(form, FOMP_INITVALUE, &data, &length) || length == 0) return TRUE;
  auto* texts = static_cast<const char*>(data);
  int count = CountStrings(texts, texts + length);
  // The texts as they stand, cut at the closing empty text (or the block's end).
  size_t used = 0;
  for (int i = 0; i < count; ++i) used += std::strlen(texts + used) + 1;
  std::string entry;
  entry.push_back(static_cast<char>(count / 2));
  entry.push_back(0);
  entry.append(texts, used);
  return FomSetProp(form, FOMP_INITVALUE, entry.data(), static_cast<SHORT>(entry.size()));
}

extern "C" LRESULT CALLBACK FORMPAGEPROC(FormObject* form, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return static_cast<LRESULT>(GetSysColor(COLOR_WINDOWTEXT));
    case FOMM_GETDEFBKCOLOR: return static_cast<LRESULT>(FormGetDefaultPageColor());
    case FOMM_COLLECTQUERY: {
      WORD apply = 0;
      FomGetProp(form, FOMP_QBEAPPLY, &apply, sizeof apply);
      if (!apply) return 0;
      FormArray conditions = QbeCollectConditions(form);
      if (conditions) {
        FormHeap heap = FormHeapOf(conditions);
        FomSetProp(form, FOMP_CONDITIONS, conditions, static_cast<SHORT>(FormHeapBlockSize(conditions)));
        FormHeapDestroy(heap);
      }
      return 1;
    }
    case FOMM_GETCURSOR: {
      FormDocument* document = DocumentOf(form);
      return document ? document->cursor : 0;
    }
    case FOMM_GETCONNECTION: {
      FormDocument* document = DocumentOf(form);
      return document ? document->connection : 0;
    }
    case FOMM_SETSOURCE: return FomSetProp(form, FOMP_SOURCE, &p1, sizeof p1);
    case FOMM_SELECT: return Select(form, p1 != 0);
    case 289: {
      FormDocument* document = DocumentOf(form);
      if (!document) return 0;
      if (!document->editWindow) document->editWindow = form->window;
      return document->editWindow == form->window;
    }
    case FOMM_FORM_SETTABLES: return StoreBlock(form, FOMP_FORMAT, p1);
    case FOMM_FORM_SETLINKS: return StoreBlock(form, FOMP_LOOKUP, p1);
    case FOMM_FORM_SETTABLELEVELS: return StoreBlock(form, FOMP_VALIDATION, p1);
    case FOMM_FORM_SETUPDATEKEYS: return StoreBlock(form, FOMP_INITVALUE, p1);
    case FOMM_FORM_GETTABLES: return PropData(form, FOMP_FORMAT);
    case FOMM_FORM_GETLINKS: return PropData(form, FOMP_LOOKUP);
    case FOMM_FORM_GETTABLELEVELS: return PropData(form, FOMP_VALIDATION);
    case FOMM_FORM_GETUPDATEKEYS:
      return p1 ? reinterpret_cast<LRESULT>(FormFindUpdateKeys(form, reinterpret_cast<LPCSTR>(p1)))
                : PropData(form, FOMP_INITVALUE);
    case FOMM_FORM_CHECKTABLES: return CheckTables(reinterpret_cast<LPCSTR>(p1), reinterpret_cast<FormDocument*>(p2));
    case FOMM_CONTEXTMENU: return 1;
    case FOMM_COMMAND: return Command(form, p1, p2);
    case FOMM_SETDOCUMENT:
      // 0 detaches: the property goes, so that no answer is a pointer to nothing.
      if (!p1) return FomDeleteProp(form, FOMP_DOCUMENT), 1;
      return FomSetProp(form, FOMP_DOCUMENT, &p1, sizeof p1);
    case FOMM_GETDOCUMENT: return reinterpret_cast<LRESULT>(DocumentOf(form));
    case FOMM_CHILDNOTIFY: return ChildNotify(form, p1, p2);
    default: return FOMDEFPROC(form, message, p1, p2);
  }
}

extern "C" LRESULT CALLBACK BASEFORMPROC(FormObject* root, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_SETACTIVEFORM: {
      auto* active = reinterpret_cast<FormObject*>(p1);
      for (FormObject* child = FomFirstChild(root, 1); child; child = FomNextSibling(child, 1)) {
        FormDocument* document = FrtGetObjectDocument(child);
        if (!document) continue;
        document->editWindow = active ? active->window : nullptr;
        if (child->window) UpdateWindow(child->window);
        FormObject* current = document->currentObject;
        if (current && current->window && child->window) {
          RECT r;
          GetWindowRect(current->window, &r);
          MapWindowPoints(nullptr, child->window, reinterpret_cast<POINT*>(&r), 2);
          int w = r.right - r.left, h = r.bottom - r.top;
          InflateRect(&r, w / 2, h);
          InvalidateRect(child->window, &r, TRUE);
          UpdateWindow(child->window);
        }
      }
      return 1;
    }
    case FOMM_GETACTIVEFORM: {
      FormObject* form = FomFirstChild(root, 0);
      FormDocument* document = form ? FrtGetObjectDocument(form) : nullptr;
      return document && document->editWindow ? reinterpret_cast<LRESULT>(FetGetWindowObject(document->editWindow)) : 0;
    }
    case FOMM_CONTEXTMENU: return 1;
    default: return FOMDEFPROC(root, message, p1, p2);
  }
}
