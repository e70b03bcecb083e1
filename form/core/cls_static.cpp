// The objects that show something without holding a value — label ("Beschriftung"), group
// box ("Gruppenrahmen"), line ("Linie"), frame box ("Rahmen") — and the window-less object
// group that keeps objects together in the designer. Each hands every message it does
// not answer to FOMDEFPROC.
//
// The group's member block: a moveable global block, locked while the group holds it, its
// address in the node's `dependents` field:
//   {u16 join message, u16 leave message, u16 growth step (bit 15: remove the group when
//    its last member leaves), u16 capacity, u16 count, u32 members[capacity], u32 spare}
// Members are object identities (frmobj.h), in the order they joined: an identity never
// points at a freed object, and a member that is gone is passed over. Invariants between
// calls: count <= capacity; the block is capacity * 4 + 14 bytes; step & 0x7FFF >= 1.
// An emptied group that removes itself posts WM_DELETEITEM with its identity to the
// document window, which destroys it only when it is still an empty group of that form.
#include <cstring>

#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/win/invariant.h"
#include "platform/win/win_dialog.h"

namespace {

WORD Low(LPARAM p) { return LOWORD(static_cast<DWORD>(p)); }

constexpr WORD kCentre = 1, kRight = 2;
constexpr WORD kFrameFormatFlags = 0x8003;
constexpr UINT kLineSetStyle = WM_USER + 1;

// ---- Captions ----

// Label, group box and frame box: the given text (group box) or the caption sources; a
// derived text is stored as the caption.
void SetCaption(FormObject* o, LPCSTR given) {
  char text[256];
  BOOL stored = FALSE;
  if (given)
    lstrcpyn(text, given, sizeof text);
  else
    FomClsCaptionText(o, text, sizeof text, &stored);
  if (!stored) FomSetProp(o, FOMP_CAPTION, text, static_cast<SHORT>(std::strlen(text) + 1));
  if (!o->window) return;
  SetWindowText(o->window, text);
  if (o->type != FOMT_GROUPBOX) {
    InvalidateRect(o->window, nullptr, FALSE);
    return;
  }
  // The group box's text stands on its frame: the parent repaints what lies behind it.
  InvalidateRect(o->window, nullptr, TRUE);
  if (HWND parent = GetParent(o->window)) {
    RECT r;
    GetWindowRect(o->window, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    RECT inParent{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    InvalidateRect(parent, &inParent, TRUE);
  }
}

void CaptionToWindow(FormObject* o, LPARAM code, LPARAM window) {
  if (Low(code) != FOMCN_WINDOWCREATED || !window) return;
  char text[256];
  BOOL stored;
  FomClsCaptionText(o, text, sizeof text, &stored);
  SetWindowText(reinterpret_cast<HWND>(window), text);
}

void DesignCommand(FormObject* o, LPARAM p1, LPARAM p2) {
  HWND owner;
  FormDocument* d;
  WORD command = Low(p1);
  if (p2 != 0 || !FomClsDesignTarget(o, &owner, &d)) return;
  if (command == FOMCMD_FONT && o->type != FOMT_LINE) {
    FormChooseMarkedFont(owner, d, o->type == FOMT_LABEL ? FORMFONT_LABEL : FORMFONT_OBJECT);
    return;
  }
  if (command != FOMCMD_DISPLAY) return;
  switch (o->type) {
    case FOMT_LABEL: FetShowStaticDisplayDialog(owner, d); break;
    case FOMT_GROUPBOX: FetShowGroupDisplayDialog(owner, d); break;
    case FOMT_LINE: FetShowLineDisplayDialog(owner, d); break;
    case FOMT_FRAME: FetShowFrameDisplayDialog(owner, d); break;
  }
}

// ---- Lines and frames ----

#pragma pack(push, 1)
struct LineDisplay {
  SHORT styleWord;
  DWORD styleLong;
};
static_assert(sizeof(LineDisplay) == 6);
struct FrameDisplay {
  WORD zero;
  SHORT styleWord;
  DWORD styleLong;
};
static_assert(sizeof(FrameDisplay) == 8);
#pragma pack(pop)

LRESULT SetLineDisplay(FormObject* o, LPARAM p1, LPARAM p2) {
  LineDisplay display{};
  bool fromStorage = false;
  if (auto* given = reinterpret_cast<const LineDisplay*>(p1)) {
    std::memcpy(&display, given, sizeof display);
  } else if (FomGetProp(o, FOMP_DISPLAY, &display, sizeof display) == sizeof display) {
    fromStorage = true;
  } else {
    display = LineDisplay{1, 512};
  }
  if (!fromStorage) FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
  LONG style = static_cast<LONG>(display.styleWord) | static_cast<LONG>(display.styleLong);
  LRESULT answer = o->window ? SendMessage(o->window, kLineSetStyle, static_cast<WPARAM>(p2), style) : 0;
  return fromStorage || answer ? 1 : 0;
}

void LineDefaults(FormObject* o) {
  FormLineDefault line{};
  FormGetDefaultLine(&line);
  LineDisplay display{line.thickness, static_cast<DWORD>(line.style)};
  FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
}

void FrameDefaults(FormObject* o) {
  FormLineDefault border{};
  FormGetDefaultBorder(&border);
  FrameDisplay display{0, border.thickness, static_cast<DWORD>(border.style)};
  FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
}

// ---- Object groups ----

#pragma pack(push, 1)
struct GroupHead {
  WORD join, leave;
  WORD step;  // bit 15: remove when empty
  WORD capacity, count;
};
#pragma pack(pop)
static_assert(sizeof(GroupHead) == 10);
constexpr WORD kRemoveWhenEmpty = 0x8000;
constexpr DWORD BlockSize(DWORD capacity) { return capacity * 4 + 14; }

#pragma pack(push, 1)
// The class data of a new group.
struct GroupCreateData {
  WORD flags;  // bit 0: `step` is also the first capacity; bit 15: remove when empty
  WORD step;
  WORD join, leave;
};
#pragma pack(pop)

GroupHead* Head(const FormObject* group) { return static_cast<GroupHead*>(group->dependents); }
DWORD* Members(GroupHead* head) { return reinterpret_cast<DWORD*>(head + 1); }

void CheckBlock(const FormObject* group) {
  ORVEK_INVARIANT(!Head(group) || (Head(group)->count <= Head(group)->capacity &&
                                   GlobalSize(GlobalHandle(Head(group))) >= BlockSize(Head(group)->capacity)),
                  "a group's members fit its block");
}

// A locked, zero-filled block of `size` bytes, 0 without memory.
GroupHead* NewBlock(DWORD size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  auto* head = static_cast<GroupHead*>(GlobalLock(h));
  if (!head) GlobalFree(h);
  return head;
}

void FreeBlock(FormObject* group) {
  if (!Head(group)) return;
  HGLOBAL h = GlobalHandle(group->dependents);
  group->dependents = nullptr;
  GlobalUnlock(h);
  GlobalFree(h);
}

void Create(FormObject* group, const FomCreateInfo* info) {
  FreeBlock(group);
  GroupCreateData data{};
  if (info && info->classData) std::memcpy(&data, info->classData, sizeof data);
  WORD step = (data.step & ~kRemoveWhenEmpty) ? (data.step & ~kRemoveWhenEmpty) : 1;
  WORD capacity = (data.flags & 0x0001) ? step : 0;
  GroupHead* head = NewBlock(BlockSize(capacity));
  if (!head) return;  // a group without a block: no members
  *head = GroupHead{data.join, data.leave, static_cast<WORD>(step | (data.flags & kRemoveWhenEmpty)), capacity, 0};
  group->dependents = head;
}

void Tell(UINT message, DWORD member, FormObject* group) {
  if (message)
    if (FormObject* o = FomObjectOfIdentity(member)) FomSendMessage(o, message, 0, reinterpret_cast<LPARAM>(group));
}

LRESULT Add(FormObject* group, FormObject* member) {
  GroupHead* head = Head(group);
  if (!head || !member) return 0;
  if (head->count >= head->capacity) {
    WORD step = head->step & ~kRemoveWhenEmpty;
    if (!step) step = 1;
    DWORD capacity = DWORD(head->capacity) + step;
    if (capacity > 0xFFFF) return 0;
    HGLOBAL h = GlobalHandle(head);
    GlobalUnlock(h);
    HGLOBAL grown = GlobalReAlloc(h, BlockSize(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT);
    // Failing, the old block stays as it was and nothing is added.
    head = static_cast<GroupHead*>(GlobalLock(grown ? grown : h));
    group->dependents = head;
    if (!grown) return 0;
    std::memset(Members(head) + head->capacity, 0, (capacity - head->capacity + 1) * 4);
    head->capacity = static_cast<WORD>(capacity);
  }
  Members(head)[head->count++] = member->identity;
  CheckBlock(group);
  Tell(head->join, member->identity, group);
  return 1;
}

LRESULT Remove(FormObject* group, FormObject* member) {
  GroupHead* head = Head(group);
  if (!head || !member) return 0;
  DWORD* members = Members(head);
  bool removed = false;
  for (int i = head->count - 1; i >= 0 && !removed; --i) {
    if (members[i] != member->identity) continue;
    Tell(head->leave, members[i], group);
    head = Head(group);
    if (!head) return 1;
    members = Members(head);
    std::memmove(members + i, members + i + 1, (head->count - i - 1) * 4u);
    members[--head->count] = 0;
    removed = true;
  }
  if (removed && head->count == 0 && (head->step & kRemoveWhenEmpty)) {
    FormDocument* d = FrtGetObjectDocument(group);
    FormObject* form = FrtFindFormObject(group);
    HWND documentWindow = d && d->documentWindow ? d->documentWindow
                          : form && form->window ? GetParent(form->window)
                                                 : nullptr;
    if (documentWindow) PostMessage(documentWindow, WM_DELETEITEM, 0, static_cast<LPARAM>(group->identity));
  }
  return 1;
}

void Destroy(FormObject* group) {
  GroupHead* head = Head(group);
  if (!head) return;
  // Members leave last first; each is told while the block still holds the rest.
  while (head && head->count) {
    DWORD member = Members(head)[--head->count];
    Tell(head->leave, member, group);
    head = Head(group);
  }
  FreeBlock(group);
}

void Remap(FormObject* group, const DWORD* mapCount) {
  GroupHead* head = Head(group);
  if (!head || !mapCount) return;
  // As the core's own group references: a member the map does not name is an identity
  // of another time, and goes.
  DWORD* members = Members(head);
  WORD kept = 0;
  for (WORD i = 0; i < head->count; ++i)
    if (FormObject* now = FomMapLookup(mapCount, members[i])) members[kept++] = now->identity;
  for (WORD i = kept; i < head->count; ++i) members[i] = 0;
  head->count = kept;
}

// A copy's own block: the source's members, still identities of the source's time until
// the copy is remapped. Without a p2 source the copy drops the block it took.
LRESULT CopyPrivate(FormObject* copy, const FormObject* source) {
  if (!source) {
    FreeBlock(copy);
    return 1;
  }
  const GroupHead* from = Head(source);
  if (!from) return 1;
  DWORD size = BlockSize(from->capacity);
  GroupHead* head = NewBlock(size);
  if (!head) return 0;
  std::memcpy(head, from, size);
  copy->dependents = head;
  return 1;
}

struct EnumRecord {
  DWORD user;
  LRESULT(CALLBACK* callback)(FormObject* group, FormObject* member, DWORD user);
};

LRESULT Enumerate(FormObject* group, const EnumRecord* record) {
  GroupHead* head = Head(group);
  if (!head || !record || !record->callback) return 0;
  for (int i = head->count - 1; i >= 0; --i) {
    head = Head(group);
    if (!head || i >= head->count) break;
    FormObject* member = FomObjectOfIdentity(Members(head)[i]);
    if (!member) continue;
    if (LRESULT answer = record->callback(group, member, record->user)) return answer;
  }
  return 0;
}

bool WriteAll(HFILE file, const void* data, UINT size) { return _lwrite(file, static_cast<LPCSTR>(data), size) == size; }

LRESULT Save(FormObject* group, LPARAM p1, LPARAM p2) {
  if (!FOMDEFPROC(group, FOMM_SAVE, p1, p2)) return 0;
  GroupHead* head = Head(group);
  if (!head || (group->flags & FOMF_NOSAVE)) return 1;
  HFILE file = static_cast<HFILE>(Low(p2));
  DWORD length = BlockSize(head->capacity);
  return WriteAll(file, &length, sizeof length) && WriteAll(file, head, length) ? 1 : 0;
}

LRESULT Load(FormObject* group, LPARAM p1, LPARAM p2) {
  if (!FOMDEFPROC(group, FOMM_LOAD, p1, p2)) return 0;
  HFILE file = static_cast<HFILE>(Low(p2));
  DWORD length = 0;
  if (_lread(file, &length, sizeof length) != sizeof length) return 0;
  // A block that cannot hold its own head, or says it holds more than it does, is damage.
  if (length < BlockSize(0) || length > BlockSize(0xFFFF) || (length - BlockSize(0)) % 4) return 0;
  GroupHead* head = NewBlock(length);
  if (!head) return 0;
  auto finish = [&](bool ok) {
    if (ok) {
      FreeBlock(group);
      group->dependents = head;
      return LRESULT(1);
    }
    HGLOBAL h = GlobalHandle(head);
    GlobalUnlock(h);
    GlobalFree(h);
    return LRESULT(0);
  };
  if (_lread(file, head, length) != length) return finish(false);
  bool sound = BlockSize(head->capacity) == length && head->count <= head->capacity;
  if (sound && !(head->step & ~kRemoveWhenEmpty)) head->step |= 1;
  return finish(sound);
}

LRESULT GroupProc(FormObject* group, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_SAVE: return Save(group, p1, p2);
    case FOMM_LOAD: return Load(group, p1, p2);
    case FOMM_CREATE: Create(group, reinterpret_cast<const FomCreateInfo*>(p2)); return 1;
    case FOMM_DESTROY: Destroy(group); return 1;
    case FOMM_REMAP: Remap(group, reinterpret_cast<const DWORD*>(p2)); return 1;
    case FOMM_COPYPRIVATE: return CopyPrivate(group, reinterpret_cast<const FormObject*>(p2));
    case FOMM_GROUP_ADD: return Add(group, reinterpret_cast<FormObject*>(p2));
    case FOMM_GROUP_REMOVE: return Remove(group, reinterpret_cast<FormObject*>(p2));
    case FOMM_GROUP_COUNT: return Head(group) ? Head(group)->count : 0;
    case FOMM_GROUP_CONTAINS: {
      auto* member = reinterpret_cast<FormObject*>(p2);
      GroupHead* head = Head(group);
      if (!head || !member) return 0;
      for (WORD i = 0; i < head->count; ++i)
        if (Members(head)[i] == member->identity) return 1;
      return 0;
    }
    case FOMM_GROUP_ENUM: return Enumerate(group, reinterpret_cast<const EnumRecord*>(p2));
    case FOMM_CONTEXTMENU: return 1;
  }
  return FOMDEFPROC(group, message, p1, p2);
}

}  // namespace

extern "C" LRESULT CALLBACK FormStaticText(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_LABEL);
    case FOMM_SETCAPTION: SetCaption(o, nullptr); return 1;
    case FOMM_GETSTYLE: {
      WORD alignment = 0;
      FomGetProp(o, FOMP_DISPLAY, &alignment, sizeof alignment);
      return alignment == kCentre ? SS_CENTER : alignment == kRight ? SS_RIGHT : 0;
    }
    case FOMM_GETATTRIBCAPS: return 3;
    case FOMM_COMMAND: DesignCommand(o, p1, p2); break;
    case FOMM_CHILDNOTIFY: CaptionToWindow(o, p1, p2); return 1;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

extern "C" LRESULT CALLBACK FormGroupBox(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_LABEL);
    case FOMM_SETCAPTION: SetCaption(o, reinterpret_cast<LPCSTR>(p1)); return 1;
    case FOMM_GETATTRIBCAPS: return 3;
    case FOMM_COMMAND: DesignCommand(o, p1, p2); break;
    case FOMM_CHILDNOTIFY: CaptionToWindow(o, p1, p2); return 1;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

extern "C" LRESULT CALLBACK FormLine(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: {
      FormLineDefault line{};
      FormGetDefaultLine(&line);
      return static_cast<DWORD>(line.color);
    }
    case FOMM_INITDEFAULTS: LineDefaults(o); return 1;
    case FOMM_GETATTRIBCAPS: return 2;
    case FOMM_SETDISPLAY: return SetLineDisplay(o, p1, p2);
    case FOMM_CONTEXTMENU: return 1;
    case FOMM_COMMAND: DesignCommand(o, p1, p2); break;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

extern "C" LRESULT CALLBACK FormFrameBox(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: {
      FormLineDefault border{};
      FormGetDefaultBorder(&border);
      return static_cast<DWORD>(border.color);
    }
    case FOMM_GETDEFBKCOLOR: return FomClsDefaultStrokeColor();
    case FOMM_SETCAPTION: SetCaption(o, nullptr); return 1;
    case FOMM_INITDEFAULTS: FrameDefaults(o); return 1;
    case FOMM_GETTYPEMASK: return 0x8C07;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, kFrameFormatFlags);
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, FALSE);
    case FOMM_GETATTRIBCAPS: return 2;
    case FOMM_SETDISPLAY: FetSetFrameDisplay(o, reinterpret_cast<const void*>(p1), Low(p2)); return 1;
    case FOMM_GOTFOCUS: FomClsWriteHint(o); return 0;
    case FOMM_COMMAND: DesignCommand(o, p1, p2); break;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

extern "C" LRESULT CALLBACK FormObjectGroup(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  CheckBlock(o);
  return GroupProc(o, message, p1, p2);
}

BOOL FormIsEmptyGroupOf(FormObject* object, FormObject* form) {
  if (!object || object->classProc != FormObjectGroup || FrtFindFormObject(object) != form) return FALSE;
  return FomSendMessage(object, FOMM_GROUP_COUNT, 0, 0) == 0;
}
