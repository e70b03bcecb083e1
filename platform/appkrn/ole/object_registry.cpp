// The in-process object registry (see appkrn_ole.h for the states).
#include <cstring>
#include <map>
#include <string>

#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"

namespace appkrn {

namespace {

// The registry owns native and picture. Copying the struct copies only the handles, so just one
// copy may free them. window can name a window that is already gone, so it is tested with IsWindow
// before use.
struct OleObject {
  int type = -1;
  HGLOBAL native = nullptr;
  HGLOBAL picture = nullptr;
  std::string title;
  HWND window = nullptr;
  WORD state = 0;
};

std::map<DWORD, OleObject>& Objects() {
  static std::map<DWORD, OleObject> objects;
  return objects;
}
// Ids start at 1 because 0 is the failure answer of OLEKRNCREATEOBJECT.
DWORD g_next = 1;

OleObject* Find(DWORD id) {
  auto it = Objects().find(id);
  return it == Objects().end() ? nullptr : &it->second;
}

// Takes over the new block and frees the old one. A null answer keeps the old block, so a document
// that delivers nothing does not wipe what was saved before.
void Replace(HGLOBAL& slot, HGLOBAL with) {
  if (!with) return;
  if (slot) GlobalFree(slot);
  slot = with;
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

void JOLESAVEDOBJECT(DWORD object) {
  OleObject* o = Find(object);
  if (!o || !o->window || !IsWindow(o->window)) return;
  Replace(o->native, reinterpret_cast<HGLOBAL>(SendMessage(o->window, KDM_GETNATIVEDATA, 0, 0)));
  Replace(o->picture, reinterpret_cast<HGLOBAL>(SendMessage(o->window, KDM_GETMETAFILE, 0, 0)));
  o->state = static_cast<WORD>(SendMessage(o->window, KDM_GETOLESTATE, 0, 0));
}

// Only the window is forgotten; the saved data stays, so OLEKRNOPENOBJECT can open the object from
// it again.
void JOLEDELETINGOBJECT(DWORD object) {
  if (OleObject* o = Find(object)) o->window = nullptr;
}

// Registers a copy of the data, so the caller's block is left alone, and opens no window yet.
DWORD OLEKRNCREATEOBJECT(int typeIndex, HGLOBAL nativeData, LPCSTR title) {
  Kernel& k = K();
  if (typeIndex < 0 || typeIndex >= DocTypeCount() || !k.types[typeIndex].createOle) return 0;
  OleObject o;
  o.type = typeIndex;
  if (nativeData) {
    o.native = MEMCOPYSEGMENTNF(nullptr, nativeData, GMEM_MOVEABLE | GMEM_DDESHARE);
    if (!o.native) return 0;
  }
  o.title = title ? title : "";
  DWORD id = g_next++;
  Objects()[id] = o;
  return id;
}

HWND OLEKRNOPENOBJECT(DWORD object) {
  Kernel& k = K();
  OleObject* o = Find(object);
  if (!o || !k.client) return nullptr;
  if (o->window && IsWindow(o->window)) return o->window;
  DocTypeEntry& type = k.types[o->type];
  DocOpenInfo open;
  FillDocOpenDefaults(open);
  MDICREATESTRUCT create{};
  create.szClass = type.info.className;
  create.hOwner = type.module;
  create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
  OleOpenInfo ole{};
  // An object with no native data, neither given at creation nor saved since, opens as new.
  ole.isNew = o->native ? 0 : 1;
  // The document takes the native data it is given; the registry keeps its own.
  ole.nativeData = o->native ? MEMCOPYSEGMENTNF(nullptr, o->native, GMEM_MOVEABLE | GMEM_DDESHARE) : nullptr;
  ole.title = o->title.c_str();
  ole.object = object;
  ole.state = o->state;
  HWND w = type.createOle(k.client, &open, &create, &ole);
  // createOle runs document code that may release the object, and erasing the entry would leave o
  // dangling, so it is looked up again by id.
  o = Find(object);
  if (!o) return nullptr;
  o->window = w && IsWindow(w) ? w : nullptr;
  return o->window;
}

HGLOBAL OLEKRNGETNATIVEDATA(DWORD object) {
  OleObject* o = Find(object);
  return o && o->native ? MEMCOPYSEGMENT(nullptr, o->native) : nullptr;
}

HGLOBAL OLEKRNGETPICTURE(DWORD object) {
  OleObject* o = Find(object);
  return o && o->picture ? MEMCOPYSEGMENT(nullptr, o->picture) : nullptr;
}

// TRUE says that the verb was sent, not that the document carried it out. Verb 0 is refused, and a
// closed object is opened first.
BOOL OLEKRNDOVERB(DWORD object, WORD verb) {
  OleObject* o = Find(object);
  if (!o || !verb) return FALSE;
  HWND w = o->window && IsWindow(o->window) ? o->window : OLEKRNOPENOBJECT(object);
  if (!w) return FALSE;
  SendMessage(w, KDM_DOVERB, verb, 0);
  return TRUE;
}

HWND OLEKRNOBJECTWINDOW(DWORD object) {
  OleObject* o = Find(object);
  return o && o->window && IsWindow(o->window) ? o->window : nullptr;
}

void OLEKRNRELEASEOBJECT(DWORD object) {
  OleObject* o = Find(object);
  if (!o) return;
  if (o->window && IsWindow(o->window)) CloseDocument(o->window);
  // Closing may call back into the registry, so the pointer from before it is not trusted and the
  // entry is fetched again.
  o = Find(object);
  if (!o) return;
  if (o->native) GlobalFree(o->native);
  if (o->picture) GlobalFree(o->picture);
  Objects().erase(object);
}

}  // extern "C"
