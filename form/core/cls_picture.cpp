// The picture class: a picture shows an object of the object manager in its window. An
// unbound picture owns its object (FOMP_DEPENDENTS holds the handle) and the form file
// keeps the object's bytes in a record 455 after the object records; a bound picture
// shows the object of its column's value in the current row, and objects pasted or
// loaded into it are written into that row. While a picture is selected its object
// commands stand in the frame's object pop-up.
//
// Invariants:
//   - a bound picture's handle is 0 except after FOMM_SHOWVALUE, when it is the object
//     made of the row's value; its window owns what it shows, and the object it replaces
//     is deleted;
//   - an unbound picture deletes the object it held only for another one;
//   - no two pictures hold the same object or pending block: a copy takes its own of each;
//   - between FOMM_LOADEXTRA and FOMM_POSTLOAD the object's bytes wait as a global block
//     in FOMP_RUNPOINTERS (never written as a property); a save in between writes them
//     as they came, so that a form read and written without a window loses nothing;
//   - the frame's pop-up holds the commands of at most one picture, appended at its end.
#include "form/core/cls_picture.h"

#include <cstring>

#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_heap.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_objlib.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/objlib/objlib.h"

namespace {

constexpr WORD kCopy = 4641, kPaste = 4657, kCopyTo = 4721, kInsertObject = 4790, kPasteFrom = 4791;
constexpr WORD kFirstVerb = 7368, kLastVerb = 7378, kVerbCount = 10;
constexpr WORD kNewObjectFlag = 2;
constexpr WORD kRibbonObjectChanged = 16, kRibbonRowControl = 90;
constexpr WORD kDefaultFormatFlags = 11, kPropertiesRecord = 200;
constexpr UINT kDocumentChildNotify = FOMM_CHILDNOTIFY;
constexpr WPARAM kCurrentObjectChanged = 1;

#pragma pack(push, 1)
// The head of the bytes of a record 455, and of the block kept between load and re-creation.
struct ExtraStart {
  char name[FOM_NAMESIZE];
  DWORD size;
};
struct Display {
  WORD zero;
  SHORT styleWord;
  DWORD styleLong;
};
#pragma pack(pop)
static_assert(sizeof(ExtraStart) == 45 && sizeof(Display) == 8);

FormDocument* DocumentOf(FormObject* o) { return FrtGetObjectDocument(o); }
DWORD ClientOf(FormObject* o) {
  FormDocument* d = DocumentOf(o);
  return d ? d->objectClient : 0;
}
bool IsBound(const FormObject* o) { return FomHasProp(o, FOMP_BINDING); }
void SetHandle(FormObject* o, DWORD object) { o->dependents = reinterpret_cast<void*>(static_cast<uintptr_t>(object)); }
HWND DocumentWindowOf(FormObject* o) {
  HWND form = o->window ? GetParent(o->window) : nullptr;
  return form ? GetParent(form) : nullptr;
}

void NoMemory(FormObject* o) {
  STRGWRITETEXT(DocumentWindowOf(o), FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                IDS_FORM_NOMEMORY, MB_ICONSTOP);
}

// The object the picture's commands act on: its own, or the one its window shows.
DWORD ObjectOf(FormObject* o) {
  if (DWORD held = FormPictureObject(o)) return held;
  return o->window ? static_cast<DWORD>(SendMessage(o->window, JFEDPM_GETOBJECT, 0, 0)) : 0;
}

WORD DisplayMode(const FormObject* o) {
  WORD fit = 0;
  FomGetProp(o, FOMP_PICTURESCALE, &fit, sizeof fit);
  return fit ? JFED_PICTURE_FIT : JFED_PICTURE_OWNSIZE;
}

// Shows the object (0: none) in the window as bound or unbound; a bound picture keeps no
// handle, and its window lets go of the object it showed before.
void Show(FormObject* o, bool bound, bool reset, DWORD object) {
  if (HWND w = o->window) {
    DWORD shown = static_cast<DWORD>(SendMessage(w, JFEDPM_GETOBJECT, 0, 0));
    bool changed = !object || shown != object;
    if (reset) SendMessage(w, JFEDPM_RESET, 0, 0);
    if (changed) {
      JFEDPICTUREOBJECT record{static_cast<WORD>(object ? (bound ? JFED_PICTURE_BOUND : JFED_PICTURE_UNBOUND)
                                                        : JFED_PICTURE_NONE),
                               object};
      SendMessage(w, JFEDPM_SETOBJECT, 0, reinterpret_cast<LPARAM>(&record));
    }
    SendMessage(w, JFEDPM_SETDISPLAY, DisplayMode(o), 0);
    if (bound && shown && shown != object) OBXMDELETEOBJECT(shown);
  }
  if (bound) SetHandle(o, 0);
}

// An unbound picture takes the object (deleting the one it held, unless kept); a bound
// one holds none.
void TakeObject(FormObject* o, DWORD object, bool keep) {
  if (IsBound(o)) {
    SetHandle(o, 0);
    return;
  }
  DWORD old = FormPictureObject(o);
  if (!keep && old && old != object) OBXMDELETEOBJECT(old);
  SetHandle(o, object);
  // The object is part of the form file now.
  if (FormDocument* d = DocumentOf(o)) d->flagsA |= FORMA_MODIFIED;
}

// A bound picture's object into the current row of its form's or table window's statement;
// never in design mode or while the form is only browsed.
bool WriteToRow(FormObject* o, DWORD object) {
  FormDocument* d = DocumentOf(o);
  if (!d || !FormIsRunMode(d) || (d->flagsA & FORMA_BROWSE) || !object) return false;
  SqleStatement* statement = SqleGetTableQuery(o);
  if (!statement) return false;
  WORD cache = static_cast<WORD>(SqleGetInfo(statement, 0));
  char binding[FOM_COLUMNREFSIZE] = "", column[FOM_COLUMNREFSIZE] = "";
  if (FomGetProp(o, FOMP_BINDING, binding, sizeof binding - 1) <= 0) return false;
  FrtColumnName(column, binding);
  auto* record = reinterpret_cast<const TblColumn*>(
      SqleSend(statement, SQLEM_FINDCOLUMN, reinterpret_cast<LPARAM>(column), 0));
  DWORD size = OBXMGETOBJECTSIZE(object);
  if (!record || !size) return false;
  auto* block = static_cast<BYTE*>(JMEMALLOC(size));
  if (!block) return false;
  bool stored = OBXMGETOBJECTBYTES(object, block, size) == size &&
                CacheSetCell(cache, -1, record->flags, block, static_cast<LONG>(size), 1);
  JMEMFREE(block);  // the cache keeps a copy of its own
  if (!stored) return false;
  if (o->parent) FomSendMessage(o->parent, FOMM_COLUMNCHANGED, reinterpret_cast<LPARAM>(o), 0);
  FrtUpdateRunRibbon(d, kRibbonObjectChanged);
  if (d->runRibbon)
    if (HWND control = GetDlgItem(d->runRibbon, kRibbonRowControl)) InvalidateRect(control, nullptr, TRUE);
  return true;
}

// A new object from a file, the clipboard or the insert dialog: the picture's own
// (unbound) or its row's (bound, outside design and browse mode), and shown.
void PlaceObject(FormObject* o, DWORD object) {
  bool bound = IsBound(o);
  TakeObject(o, object, false);
  Show(o, bound, false, object);
  if (bound) WriteToRow(o, object);
}

// An object the picture asked the manager for: tied to its window and flagged new, then
// delivered as the manager's report of a new object.
void Arrived(FormObject* o, DWORD object) {
  if (!object) return;
  JFEDSETWINDOWOFOBJECT(o->window, object);
  JFEDSETOBJECTFLAGS(object, kNewObjectFlag, TRUE);
  FormDeliverObject(o, object, FALSE);
}

// ---- The object commands in the frame's pop-up ----

struct MenuItems {
  FormObject* picture = nullptr;
  HMENU popup = nullptr;
  int first = 0;  // position of the separator before the commands
};
MenuItems g_menu;

constexpr struct {
  UINT text;
  WORD command;
  bool unboundOnly;
} kMenuItems[] = {{IDS_FORM_PICTURE_PASTEFROM, kPasteFrom, true},
                  {IDS_FORM_PICTURE_INSERTOBJECT, kInsertObject, true},
                  {IDS_FORM_PICTURE_PASTE, kPaste, true},
                  {IDS_FORM_PICTURE_COPY, kCopy, false},
                  {IDS_FORM_PICTURE_COPYTO, kCopyTo, false}};

HMENU FrameMenu(FormObject* o, HWND* client) {
  HWND documentWindow = DocumentWindowOf(o);
  *client = documentWindow ? GetParent(documentWindow) : nullptr;
  HWND frame = *client ? GetParent(*client) : nullptr;
  return frame ? GetMenu(frame) : nullptr;
}

bool Maximised(HWND client) { return client && HIWORD(static_cast<DWORD>(SendMessage(client, WM_MDIGETACTIVE, 0, 0))); }

// The pop-up the object commands go to: the sixth of the frame's menu (one further on
// while the active child is maximised and its system menu comes first).
HMENU ObjectPopup(FormObject* o) {
  HWND client;
  HMENU menu = FrameMenu(o, &client);
  return menu ? GetSubMenu(menu, Maximised(client) ? 6 : 5) : nullptr;
}

// The Edit pop-up of the frame's menu.
HMENU EditPopup(FormObject* o) {
  HWND client;
  HMENU menu = FrameMenu(o, &client);
  return menu ? GetSubMenu(menu, Maximised(client) ? 2 : 1) : nullptr;
}

// The position of the Edit pop-up's object item, -1 when it has none.
int VerbItemPosition(HMENU edit) {
  int count = edit ? GetMenuItemCount(edit) : 0;
  for (int i = 0; i < count; ++i)
    if (GetMenuItemID(edit, i) == kFirstVerb) return i;
  return -1;
}

void SetVerbs(FormObject* o, DWORD object) {
  HMENU edit = EditPopup(o);
  int position = VerbItemPosition(edit);
  if (position >= 0) OBXMSETMENUSTATE(edit, ClientOf(o), object, position, kFirstVerb, kVerbCount);
}

bool CommandsShown(FormObject* o) {
  return g_menu.picture == o && g_menu.popup && g_menu.popup == ObjectPopup(o) && IsMenu(g_menu.popup);
}

void RemoveCommands(FormObject* o) {
  if (g_menu.picture != o) return;
  HMENU popup = g_menu.popup;
  int first = g_menu.first;
  g_menu = MenuItems{};
  if (!popup || !IsMenu(popup)) return;
  // Only the items appended here go: the separator and the commands behind it.
  for (int i = GetMenuItemCount(popup) - 1; i >= first; --i) {
    UINT id = GetMenuItemID(popup, i);
    bool ours = i == first;
    for (const auto& item : kMenuItems) ours = ours || id == item.command;
    if (ours) DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
  }
}

void AddCommands(FormObject* o) {
  if (g_menu.picture && g_menu.picture != o) RemoveCommands(g_menu.picture);
  if (g_menu.picture == o) RemoveCommands(o);  // its pop-up was replaced meanwhile
  HMENU popup = ObjectPopup(o);
  if (!popup) return;
  g_menu = MenuItems{o, popup, GetMenuItemCount(popup)};
  AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  bool bound = IsBound(o);
  for (const auto& item : kMenuItems) {
    char text[64];
    FormLoadString(item.text, text, sizeof text);
    AppendMenu(popup, MF_STRING | (bound && item.unboundOnly ? MF_GRAYED : 0), item.command, text);
  }
}

// ---- The form file ----

HGLOBAL PendingBlock(const FormObject* o) {
  HGLOBAL block = nullptr;
  return FomGetProp(o, FOMP_RUNPOINTERS, &block, sizeof block) == sizeof block ? block : nullptr;
}

void DropPendingBlock(FormObject* o) {
  if (HGLOBAL block = PendingBlock(o)) GlobalFree(block);
  FomDeleteProp(o, FOMP_RUNPOINTERS);
}

bool WriteExtra(HFILE file, const BYTE* data, DWORD size) {
  FomRecordHead head{FORMREC_PICTURE, size};
  return _lwrite(file, reinterpret_cast<LPCSTR>(&head), sizeof head) == sizeof head &&
         _hwrite(file, reinterpret_cast<LPCSTR>(data), static_cast<LONG>(size)) == static_cast<LONG>(size);
}

LRESULT SaveExtra(FormObject* o, HFILE file) {
  if ((o->flags & FOMF_TEXTCURRENT) || IsBound(o)) return 1;
  if (HGLOBAL pending = PendingBlock(o)) {
    auto* data = static_cast<const BYTE*>(GlobalLock(pending));
    bool ok = data && WriteExtra(file, data, static_cast<DWORD>(sizeof(ExtraStart) +
                                                                 reinterpret_cast<const ExtraStart*>(data)->size));
    GlobalUnlock(pending);
    return ok ? 1 : 0;
  }
  DWORD object = FormPictureObject(o);
  // An opened copy the user edited brings its bytes back first (they are reported to the
  // picture as a change).
  if (object) OBXMQUERYSTATE(object);
  object = FormPictureObject(o);
  DWORD size = object ? OBXMGETOBJECTSIZE(object) : 0;
  if (!size) return 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + sizeof(ExtraStart));
  auto* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    NoMemory(o);
    return 0;
  }
  auto* start = reinterpret_cast<ExtraStart*>(data);
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(start->name), 0);
  start->name[FOM_NAMESIZE - 1] = 0;
  start->size = size;
  bool ok = OBXMGETOBJECTBYTES(object, data + sizeof *start, size) == size &&
            WriteExtra(file, data, size + static_cast<DWORD>(sizeof *start));
  GlobalUnlock(block);
  GlobalFree(block);
  return ok ? 1 : 0;
}

LRESULT LoadExtra(FormObject* o, const ExtraStart* start, HFILE file) {
  if (!start) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof *start + start->size);
  auto* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!data) {
    // Not read: the reader skips the record, and the picture stays without its object.
    if (block) GlobalFree(block);
    NoMemory(o);
    return 1;
  }
  std::memcpy(data, start, sizeof *start);
  bool ok = _hread(file, data + sizeof *start, static_cast<LONG>(start->size)) == static_cast<LONG>(start->size);
  GlobalUnlock(block);
  if (ok) DropPendingBlock(o);  // a second record for the picture replaces the first
  if (!ok || !FomSetProp(o, FOMP_RUNPOINTERS, &block, sizeof block)) {
    GlobalFree(block);
    NoMemory(o);
    return 0;
  }
  return 1;
}

// After the form window exists: the object made again of the bytes read from the file.
void PostLoad(FormObject* o) {
  HGLOBAL block = PendingBlock(o);
  if (!block) {
    if (DWORD object = FormPictureObject(o)) Show(o, false, false, object);
    return;
  }
  DWORD client = ClientOf(o);
  if (!client) return;  // kept until there is a client to make it for
  DWORD object = 0;
  if (auto* data = static_cast<const BYTE*>(GlobalLock(block))) {
    auto* start = reinterpret_cast<const ExtraStart*>(data);
    object = OBXMCREATEOBJECT(client, data + sizeof *start, start->size, 0);
    GlobalUnlock(block);
  }
  DropPendingBlock(o);
  SetHandle(o, object);  // a damaged object leaves the picture empty
  Show(o, false, false, object);
}

// ---- Copies ----

// The object's bytes as a new object of the client (its own client's, without one).
DWORD CloneObject(DWORD object, DWORD client) {
  if (!client) return OBXMCLONEOBJECT(object);
  DWORD size = OBXMGETOBJECTSIZE(object);
  auto* bytes = size ? static_cast<BYTE*>(JMEMALLOC(size)) : nullptr;
  if (!bytes) return 0;
  DWORD made = OBXMGETOBJECTBYTES(object, bytes, size) == size ? OBXMCREATEOBJECT(client, bytes, size, 0) : 0;
  JMEMFREE(bytes);
  return made;
}

// A copy's own object, made for its document, and its own bytes waiting for re-creation;
// a bound picture's object is its window's, and its copy holds none. Without a p2 source
// the copy lets go of what it took.
LRESULT CopyPrivate(FormObject* copy, FormObject* source) {
  if (!source) {
    if (DWORD held = FormPictureObject(copy)) OBXMDELETEOBJECT(held);
    SetHandle(copy, 0);
    DropPendingBlock(copy);
    return 1;
  }
  // The block the property copy brought is the source's.
  FomDeleteProp(copy, FOMP_RUNPOINTERS);
  if (HGLOBAL pending = PendingBlock(source)) {
    const auto* from = static_cast<const ExtraStart*>(GlobalLock(pending));
    DWORD size = from ? static_cast<DWORD>(sizeof *from) + from->size : 0;
    HGLOBAL own = from ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    void* to = own ? GlobalLock(own) : nullptr;
    if (to) std::memcpy(to, from, size);
    GlobalUnlock(pending);
    if (to) GlobalUnlock(own);
    if (!to || !FomSetProp(copy, FOMP_RUNPOINTERS, &own, sizeof own)) {
      if (own) GlobalFree(own);
      return 0;
    }
  }
  DWORD held = IsBound(source) ? 0 : FormPictureObject(source);
  if (!held) return 1;
  DWORD object = CloneObject(held, ClientOf(copy));
  if (!object) {
    DropPendingBlock(copy);
    return 0;
  }
  SetHandle(copy, object);
  return 1;
}

// ---- Values ----

const FomLongValue* LongValue(const FormObject* o) { return static_cast<const FomLongValue*>(o->value); }

void ShowValue(FormObject* o, DWORD size) {
  if (o->flags & FOMF_TEXTCURRENT) {
    o->flags &= ~FOMF_TEXTCURRENT;
    return;
  }
  auto* value = reinterpret_cast<const void*>(FomSendMessage(o, FOMM_GETVALUE, 0, 0));
  if (value && size) {
    DWORD object = OBXMCREATEOBJECT(ClientOf(o), value, size, 1);
    Show(o, true, false, object);
    if (object) SetHandle(o, object);
  } else if (value || IsBound(o)) {
    SetHandle(o, 0);
    Show(o, IsBound(o), false, 0);
  }
}

void StoreValue(FormObject* o, LPARAM p1, WORD kind) {
  bool bound = IsBound(o);
  if (kind == 2) {
    auto object = static_cast<DWORD>(p1);
    if (!bound) TakeObject(o, object, false);
    Show(o, bound, false, object);
    if (bound && WriteToRow(o, object)) FrtSetFieldModified(o, TRUE);
    o->flags |= FOMF_TEXTCURRENT;
  } else if (kind == 0) {
    auto text = reinterpret_cast<LPCSTR>(p1);
    DWORD object = text ? OBXMCREATEOBJECT(ClientOf(o), text, static_cast<DWORD>(std::strlen(text)), 1) : 0;
    if (!bound) TakeObject(o, object, false);
    Show(o, bound, false, object);
    o->flags &= ~FOMF_TEXTCURRENT;
  }
}

void ObjectNotify(FormObject* o, DWORD object, bool keep) {
  bool bound = IsBound(o);
  Show(o, bound, false, object);
  TakeObject(o, object, keep);
  if (bound) WriteToRow(o, object);
}

void GotFocus(FormObject* o) {
  if (!FomClsTakeHintSuppression()) FomClsWriteHint(o);
  if (DWORD object = ObjectOf(o)) SetVerbs(o, object);
  if (HWND documentWindow = DocumentWindowOf(o))
    SendMessage(documentWindow, kDocumentChildNotify, kCurrentObjectChanged, reinterpret_cast<LPARAM>(o));
}

// ---- Commands ----

void Command(FormObject* o, WORD command) {
  HWND documentWindow;
  FormDocument* d;
  if (!FomClsDesignTarget(o, &documentWindow, &d)) return;
  DWORD client = d->objectClient;
  DWORD object = ObjectOf(o);
  char excluded[512] = "";
  switch (command) {
    case kCopy:
      if (object) OBXMCOPY(object);
      break;
    case kPaste: {
      JOLEGETEXCLUDENAMES(excluded, sizeof excluded);
      DWORD pasted = 0;
      if (OBXMCANPASTEEMBEDDEDOBJECT(client))
        pasted = OBXMPASTEOBJECT(client);
      else if (OBXMCANPASTELINKEDOBJECT(client))
        pasted = OBXMPASTELINKEDOBJECT(client);
      Arrived(o, pasted);
      break;
    }
    case kCopyTo:
      if (object && OBXMCANCOPYTO(object)) OBXMCOPYTO(documentWindow, object, nullptr);
      break;
    case kInsertObject:
      JOLEGETEXCLUDENAMES(excluded, sizeof excluded);
      Arrived(o, OBXMINSERTOBJECT(documentWindow, client, nullptr, 0, excluded));
      break;
    case kPasteFrom:
      if (DWORD pasted = OBXMPASTEFROM(documentWindow, client, nullptr)) PlaceObject(o, pasted);
      break;
    case FOMCMD_FONT: FormChooseMarkedFont(documentWindow, d, FORMFONT_OBJECT); break;
    case FOMCMD_DISPLAY: FetShowPictureDisplayDialog(documentWindow, d); break;
    case FOMCMD_COLUMN:
      if (FetShowColumnDialog(documentWindow, d, FOMP_BINDING)) SetHandle(o, 0);
      break;
    case FOMCMD_PROPERTIES: FetShowPicturePropDialog(documentWindow, d, kPropertiesRecord); break;
    case FOMCMD_LOOKUP: FetShowLookupDialog(documentWindow, d); break;
    default:
      if (command >= kFirstVerb && command <= kLastVerb && object) {
        RECT area;
        GetClientRect(o->window, &area);
        OBXMDOOBJECTVERB(object, command - kFirstVerb, 1, 1, o->window, &area, 0);
      }
      break;
  }
}

}  // namespace

int FomPictureLoadFile(FormObject* picture, LPCSTR fileName) {
  if (!picture || !fileName || !*fileName) return 0;
  if (DWORD object = OBXMPASTEFROM(nullptr, ClientOf(picture), fileName)) PlaceObject(picture, object);
  return 1;
}

extern "C" LRESULT CALLBACK FormPicture(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_SETNAME: {
      LRESULT named = FOMDEFPROC(o, message, p1, p2);
      if (named && !FomHasProp(o, FOMP_PICTUREASOBJECT)) {
        // The display mode follows the default picture display the picture was made under.
        WORD fit = FormGetDefaultPictureDisplay() == 0 ? 1 : 0, one = 1;
        FomSetProp(o, FOMP_PICTURESCALE, &fit, sizeof fit);
        FomSetProp(o, FOMP_PICTUREASOBJECT, &one, sizeof one);
      }
      return named;
    }
    case FOMM_GETDEFTEXTCOLOR: {
      FormLineDefault border;
      FormGetDefaultBorder(&border);
      return border.color;
    }
    case FOMM_GETDEFBKCOLOR: return FomClsDefaultStrokeColor();
    case FOMM_INITDEFAULTS: {
      FormLineDefault border;
      FormGetDefaultBorder(&border);
      Display display{0, border.thickness, static_cast<DWORD>(border.style)};
      return FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
    }
    case FOMM_SHOWVALUE: ShowValue(o, static_cast<DWORD>(p2)); return 1;
    case FOMM_SAVEEXTRA: return SaveExtra(o, static_cast<HFILE>(LOWORD(static_cast<DWORD>(p2))));
    case FOMM_LOADEXTRA:
      return LoadExtra(o, reinterpret_cast<const ExtraStart*>(p1), static_cast<HFILE>(LOWORD(static_cast<DWORD>(p2))));
    case FOMM_POSTLOAD: PostLoad(o); return 1;
    case FOMM_COPYPRIVATE: return CopyPrivate(o, reinterpret_cast<FormObject*>(p2));
    case FOMM_DESTROY:
      RemoveCommands(o);
      DropPendingBlock(o);
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_DESELECTED:
      RemoveCommands(o);
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_GETTYPEMASK: return 15;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, kDefaultFormatFlags);
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, FALSE);
    case FOMM_GETATTRIBCAPS: return 46;
    case FOMM_SETDISPLAY:
      FetSetPictureDisplay(o, reinterpret_cast<const void*>(p1), LOWORD(static_cast<DWORD>(p2)));
      return 1;
    case FOMM_GETLOOKUP: {
      void* data;
      WORD length;
      return FomGetPropPtr(o, FOMP_LOOKUP, &data, &length) ? reinterpret_cast<LRESULT>(data) : 0;
    }
    case FOMM_STOREVALUE: StoreValue(o, p1, LOWORD(static_cast<DWORD>(p2))); return 1;
    case FOMM_MODECHANGING: return 1;
    case FOMM_MODECHANGED:
      if (!IsBound(o) && FormPictureObject(o)) Show(o, false, false, FormPictureObject(o));
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_GETVALUELENGTH: return LongValue(o) ? static_cast<LRESULT>(LongValue(o)->size) : 0;
    case FOMM_GETVALUETEXT: {
      const FomLongValue* value = LongValue(o);
      if (!value || !value->data || !p1 || value->size > static_cast<DWORD>(p2)) return 0;
      FormHugeMove(reinterpret_cast<void*>(p1), value->data, value->size);
      return static_cast<LRESULT>(value->size);
    }
    case FOMM_CLEARVALUE:
      if ((o->flags & FOMF_TEXTCURRENT) || IsBound(o)) {
        SetHandle(o, 0);
        Show(o, IsBound(o), false, 0);
        o->flags &= ~FOMF_TEXTCURRENT;
      }
      return 1;
    case FOMM_OBJECTNOTIFY: ObjectNotify(o, static_cast<DWORD>(p1), p2 != 0); return 1;
    case FOMM_GOTFOCUS: GotFocus(o); return 0;
    case FOMM_LOSTFOCUS:
      if (ObjectOf(o)) SetVerbs(o, 0);
      return 1;
    case FOMM_CONTEXTMENU: FomClsTrackFrameMenu(o, p1); return 1;
    case FOMM_DBLCLK: return FomSendMessage(o, FOMM_COMMAND, FOMCMD_DISPLAY, 0);
    case FOMM_COMMAND:
      if (p2 == 0) Command(o, LOWORD(static_cast<DWORD>(p1)));
      // The insertion is the picture's alone: the long-value editor of a table window
      // would take the same command as its own.
      if (p2 == 0 && LOWORD(static_cast<DWORD>(p1)) == kInsertObject) return 1;
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_SELECTED:
      if (CommandsShown(o)) {
        if (o->window) SetFocus(o->window);
        return 1;
      }
      AddCommands(o);
      return FOMDEFPROC(o, message, p1, p2);
    default:
      return FOMDEFPROC(o, message, p1, p2);
  }
}
