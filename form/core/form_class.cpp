// The class registry, creation and binding of objects, class flag tests and groups.
//
// The registry is a FormArray of FomClassInfo in a heap of its own, made by the first
// registration; a class's index is its position and never changes. Names are atoms, so
// lookups by name ignore case; the group class has the empty name and atom 0.
#include <cstring>

#include "form/core/form_internal.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"

namespace {

// Both globals stay null until the first FomRegisterClass call, and FomFreeClassRegistry sets them
// back to null, so registration can start again afterwards.
FormHeap g_classHeap = nullptr;
FormArray g_classes = nullptr;

int ClassCount() { return g_classes ? HIWORD(FormArrayInfo(g_classes)) : 0; }
// Does no range check: callers pass an index below ClassCount() or one that FomFindClass returned.
// Fetch the entry again after a registration, which replaces the array handle.
FomClassInfo* Entry(int i) { return static_cast<FomClassInfo*>(FormArrayAt(g_classes, static_cast<SHORT>(i))); }

// A class is given either as a name or as a small integer in the pointer itself, as with
// MAKEINTRESOURCE. A null pointer therefore counts as type 0, not as an empty name.
bool IsType(LPCSTR nameOrType) { return reinterpret_cast<uintptr_t>(nameOrType) < 0x10000; }

// The class data of a new group: flags (capacity given, removes itself when empty),
// capacity and step, the messages sent to a member when it joins and when it leaves.
WORD g_groupClassData[4] = {0x8001, 2, FOMM_SETGROUP, FOMM_CLEARGROUP};

}  // namespace

// Accepts any index, so the -1 of a failed FomFindClass gives null here.
const FomClassInfo* FomClassAt(int classIndex) {
  return classIndex >= 0 && classIndex < ClassCount() ? Entry(classIndex) : nullptr;
}

// The first registration of a name wins: a second one with the same name, in whatever case,
// answers TRUE but leaves the stored record as it was.
BOOL FomRegisterClass(const FomClassRecord* record) {
  if (!record) return FALSE;
  if (!g_classes) {
    // A heap left from a call whose array could not be made is used again.
    if (!g_classHeap) g_classHeap = FormHeapCreate(sizeof(FomClassInfo));
    if (!g_classHeap) return FALSE;
    g_classes = FormArrayCreate(g_classHeap, sizeof(FomClassInfo), 0);
    if (!g_classes) return FALSE;
  }
  char name[sizeof record->name + 1];
  lstrcpyn(name, record->name, sizeof record->name);
  // AddAtom takes a reference that the new entry keeps until FomFreeClassRegistry. Every later
  // exit that stores no entry has to give it back with DeleteAtom.
  ATOM atom = name[0] ? AddAtom(name) : 0;
  if (name[0] && !atom) return FALSE;
  for (int i = 0; i < ClassCount(); ++i) {
    FomClassInfo* e = Entry(i);
    if (e->atom == atom && (atom || !e->record.name[0])) {
      if (atom) DeleteAtom(atom);
      return TRUE;
    }
  }
  // Position -1 appends, so the new entry is the last one and the indexes already stored in
  // objects stay valid.
  FormArray grown = FormArrayInsert(g_classes, -1);
  if (!grown) {
    if (atom) DeleteAtom(atom);
    return FALSE;
  }
  g_classes = grown;
  FomClassInfo* e = Entry(ClassCount() - 1);
  e->atom = atom;
  e->counter = 0;
  e->record = *record;
  // Overwrites the name copied with the record by the cut one, which is sure to end in NUL.
  lstrcpyn(e->record.name, name, sizeof e->record.name);
  return TRUE;
}

// By type, the first class registered with that type is found, even if later ones share it. By
// name, "" is a real pointer and so finds the group class.
int FomFindClass(LPCSTR nameOrType) {
  if (!g_classes) return -1;
  if (IsType(nameOrType)) {
    WORD type = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrType));
    for (int i = 0; i < ClassCount(); ++i)
      if (Entry(i)->record.type == type) return i;
    return -1;
  }
  // FindAtom takes no reference, so nothing is released here. A name without an atom cannot belong
  // to a registered class.
  ATOM atom = nameOrType[0] ? FindAtom(nameOrType) : 0;
  if (nameOrType[0] && !atom) return -1;
  for (int i = 0; i < ClassCount(); ++i) {
    FomClassInfo* e = Entry(i);
    if (e->atom == atom && (atom || !e->record.name[0])) return i;
  }
  return -1;
}

// The buffer must hold as many bytes as the record's name field, since no size is passed.
BOOL FomGetClassName(int classIndex, LPSTR buffer) {
  const FomClassInfo* e = FomClassAt(classIndex);
  if (!e || !buffer) return FALSE;
  lstrcpyn(buffer, e->record.name, sizeof e->record.name);
  return TRUE;
}

WORD FomGetClassNameCounter(int classIndex) {
  const FomClassInfo* e = FomClassAt(classIndex);
  return e ? e->counter : 0;
}

void FomSetClassNameCounter(int classIndex, WORD number) {
  if (FomClassAt(classIndex)) Entry(classIndex)->counter = number;
}

namespace {
WORD TestFlags(WORD classFlags, WORD test) {
  switch (test) {
    case FOMCT_DATA: return (classFlags & FOMCF_DATA) ? 1 : 0;
    case FOMCT_RADIO: return (classFlags & FOMCF_RADIO) ? 1 : 0;
    case FOMCT_MULTI: return (classFlags & FOMCF_MULTI) ? 1 : 0;
    case FOMCT_WINDOWED: return (classFlags & FOMCF_WINDOWED) ? 1 : 0;
    default: return 0;
  }
}

void BindIndex(FormObject* object, int i, BOOL sendDefaults) {
  object->classProc = Entry(i)->record.proc;
  object->classIndex = static_cast<WORD>(i);
  if (sendDefaults) FomSendMessage(object, FOMM_INITDEFAULTS, 0, 0);
}
}  // namespace

WORD FomTypeHasClassFlag(WORD type, WORD test) {
  int i = FomFindClass(FOMCLASS_TYPE(type));
  return i < 0 ? 0 : TestFlags(Entry(i)->record.classFlags, test);
}

// An object without a procedure is unbound, and its classIndex must not be read: 0 would be a
// valid index. FOMCT_TYPE answers the type number, the other tests 1 or 0.
WORD FomHasClassFlag(const FormObject* object, WORD test) {
  if (!object || !object->classProc) return 0;
  const FomClassInfo* e = FomClassAt(object->classIndex);
  if (!e) return 0;
  return test == FOMCT_TYPE ? e->record.type : TestFlags(e->record.classFlags, test);
}

BOOL FomBindClass(FormObject* object, LPCSTR nameOrType, BOOL sendDefaults) {
  if (!object) return FALSE;
  int i = FomFindClass(nameOrType);
  if (i < 0) return FALSE;
  BindIndex(object, i, sendDefaults);
  return TRUE;
}

// The class is looked up before anything is allocated, so an unknown class leaves no object behind
// in the parent.
FormObject* FomCreateObject(LPCSTR nameOrType, FormObject* parent, BOOL sendDefaults) {
  int i = FomFindClass(nameOrType);
  if (i < 0) return nullptr;
  WORD type = Entry(i)->record.type;
  FormObject* object = parent ? FomAppendChild(parent, type) : FomAllocRoot(type);
  if (!object) return nullptr;
  BindIndex(object, i, sendDefaults);
  return object;
}

FormObject* FomCreateChildObject(LPCSTR nameOrType, LPCSTR name, FormObject* parent, HWND parentWindow, SHORT left,
                                 SHORT top, SHORT right, SHORT bottom, void* classData) {
  FormObject* object = FomCreateObject(nameOrType, parent, TRUE);
  if (!object) return nullptr;
  // Lives on the stack: the pointer sent with FOMM_CREATE is good only during that message.
  FomCreateInfo info{nameOrType, name, parent, parentWindow, left, top, right, bottom, classData};
  if (FomHasClassFlag(object, FOMCT_WINDOWED)) {
    HWND relativeTo = parentWindow;
    // A windowed parent's own window takes precedence over parentWindow as the base of the pixel
    // coordinates.
    if (parent && FomHasClassFlag(parent, FOMCT_WINDOWED)) relativeTo = parent->window;
    RECT pixels{left, top, right, bottom};
    FomSetRectFromPixels(object, relativeTo, &pixels);
  }
  FomSendMessage(object, FOMM_CREATE, 0, reinterpret_cast<LPARAM>(&info));
  FomSendMessage(object, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
  return object;
}

// Answers 0 when there is no parent, the parent is top level or no statement is found, so a caller
// cannot tell these from a statement's answer of 0.
LRESULT FomSendParentStatement(FormObject* object, WORD id, UINT message, void* argument, WORD w1, WORD w2) {
  FormObject* parent = FomGetParent(object);
  if (!parent || FrtIsTopLevel(parent)) return 0;
  void* statement = nullptr;
  FomGetProp(parent, id, &statement, sizeof statement);
  // The far argument is p1, the two words p2 (low, high).
  return statement ? SqleSend(static_cast<SqleStatement*>(statement), static_cast<WORD>(message),
                              reinterpret_cast<LPARAM>(argument), MAKELONG(w1, w2))
                   : 0;
}

void FomFreeClassRegistry() {
  // The atoms go first, because the entries that hold them lie in the heap destroyed next.
  for (int i = 0; i < ClassCount(); ++i)
    if (Entry(i)->atom) DeleteAtom(Entry(i)->atom);
  if (g_classHeap) FormHeapDestroy(g_classHeap);
  g_classHeap = nullptr;
  g_classes = nullptr;
}

// ---- Groups ----

FormObject* FomGetTopGroup(FormObject* object) {
  // Stays null for an object in no group, and for an outermost group itself.
  FormObject* top = nullptr;
  // A group chain is short; the bound keeps a damaged one from looping.
  for (int depth = 0; object && depth < 64; ++depth) {
    auto* group = reinterpret_cast<FormObject*>(FomSendMessage(object, FOMM_GETGROUP, 0, 0));
    if (!group) break;
    top = object = group;
  }
  return top;
}

// Null has three meanings: nothing is marked, the marked objects are in no group, or their top
// groups differ. With tops G, G and none, the third object makes the result mixed.
FormObject* FomGetMarkedGroup(FormObject* form) {
  FormObject* found = nullptr;
  bool mixed = false, any = false;
  struct State {
    FormObject** found;
    bool* mixed;
    bool* any;
  } state{&found, &mixed, &any};
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        auto* s = reinterpret_cast<State*>(p1);
        FormObject* top = FomGetTopGroup(o);
        if (!*s->any) {
          *s->found = top;
          *s->any = true;
        } else if (top != *s->found) {
          *s->mixed = true;
          // Ends the walk through FOME_STOPONZERO, as one difference settles the answer.
          return 0;
        }
        return 1;
      },
      reinterpret_cast<LPARAM>(&state), 0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED | FOME_STOPONZERO);
  return mixed ? nullptr : found;
}

FormObject* FomCreateGroup(FormObject* object, BOOL groupMarked) {
  if (!object) return nullptr;
  FormObject* group = FomCreateChildObject("", "", object, object->window, 0, 0, 0, 0, g_groupClassData);
  if (!group || !groupMarked) return group;
  struct Args {
    FormObject* group;
  } args{group};
  FomEnumObjects(
      object, group, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        FormObject* g = reinterpret_cast<Args*>(p1)->group;
        // A marked object that is already grouped joins through its outermost group, so existing
        // groups are nested whole. If A and B share G1, A brings in G1; for B the top is then the
        // new group or a member it already contains, and B is skipped.
        FormObject* member = FomGetTopGroup(o);
        if (!member) member = o;
        if (member != g && !FomSendMessage(g, FOMM_GROUP_CONTAINS, 0, reinterpret_cast<LPARAM>(member)))
          FomSendMessage(g, FOMM_GROUP_ADD, 0, reinterpret_cast<LPARAM>(member));
        return 1;
      },
      reinterpret_cast<LPARAM>(&args), 0, FOME_WINDOWED | FOME_UNWINDOWED | FOME_MARKED);
  return group;
}

void FomUngroupMarked(FormObject* form) {
  // Only the first marked object decides which group goes, and only its outermost one is
  // destroyed. With nothing marked or no group, nothing happens.
  FormObject* top = FomGetTopGroup(FrtFindFirstMarked(form));
  if (top) FomDestroyObject(top);
}
