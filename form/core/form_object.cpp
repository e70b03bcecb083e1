// Form object nodes: allocation and links, the property store, destruction and copy.
//
// Destruction. A node that owns a heap takes with it everything in that heap; before the
// heap goes, every node in it is released: its queued messages are dropped, its window
// is detached and its identity leaves the map, and heaps owned further down (table
// windows under a form under a root) are destroyed by the same procedure. Only the
// direct children of the destroyed node are sent FOMM_DESTROY, each before it goes.
//
// Copy. A copy owns all it holds: its node, properties and children are its own, and its
// class takes its own copy of the source's private data (FOMM_COPYPRIVATE). A copy that
// cannot be finished goes again without a word to anybody, its classes' copies with it.
#include <bitset>
#include <cstring>
#include <unordered_map>

#include "form/core/form_internal.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "platform/win/invariant.h"

namespace {

// Starting size handed to FormHeapCreate for a parentless node or a table. Other nodes are
// allocated in the heap their parent uses.
constexpr WORD kOwnHeapSize = 4096;

// The module's own: it goes when the module is unloaded, after its exit procedure.
std::unordered_map<DWORD, FormObject*>& Identities() {
  // FomAllocObject enters a node here and Release takes it out, so looking up the identity of a
  // destroyed node gives null instead of a stale pointer.
  static std::unordered_map<DWORD, FormObject*> map;
  return map;
}
DWORD g_nextIdentity = 1;

// Counts upward and skips 0, which stands for no object, and numbers still in the map. With the
// counter at 0xFFFFFFFF that value is handed out and the counter restarts at 1; the next call
// passes over 1 if a live node still has it. After such a wrap the number of a dead node can come
// back.
DWORD NewIdentity() {
  for (;;) {
    DWORD id = g_nextIdentity++;
    if (g_nextIdentity == 0) g_nextIdentity = 1;
    if (id && !Identities().count(id)) return id;
  }
}

// Both neighbours must point back at the node, and a child without a previous sibling must be its
// parent's first child.
bool LinksAgree(const FormObject* o) {
  if (o->previousSibling && o->previousSibling->nextSibling != o) return false;
  if (o->nextSibling && o->nextSibling->previousSibling != o) return false;
  if (o->parent && !o->previousSibling && o->parent->firstChild != o) return false;
  return true;
}

// Overwrites the node's old links without repairing the neighbours they named, so the node must be
// new or already unlinked. A null `after` puts it first; otherwise `after` must be a child of
// `parent`. With children A, B, linking N after A gives A, N, B.
void Link(FormObject* node, FormObject* parent, FormObject* after) {
  node->parent = parent;
  node->previousSibling = after;
  if (after) {
    node->nextSibling = after->nextSibling;
    after->nextSibling = node;
  } else {
    node->nextSibling = parent->firstChild;
    parent->firstChild = node;
  }
  if (node->nextSibling) node->nextSibling->previousSibling = node;
  ORVEK_INVARIANT(LinksAgree(node), "sibling links agree");
}

// The node keeps its own firstChild, so a whole subtree moves with it. The parent is cleared too:
// a caller that wants to link the node again must save it first.
void Unlink(FormObject* node) {
  if (node->previousSibling)
    node->previousSibling->nextSibling = node->nextSibling;
  else if (node->parent)
    node->parent->firstChild = node->nextSibling;
  if (node->nextSibling) node->nextSibling->previousSibling = node->previousSibling;
  node->parent = node->nextSibling = node->previousSibling = nullptr;
}

bool ClassWindowed(const FormObject* o) { return FomHasClassFlag(o, FOMCT_WINDOWED) != 0; }

// Filter 1 takes windowed classes, 2 the others; any other value, 0 included, lets every node
// through.
bool PassesFilter(const FormObject* o, WORD filter) {
  if (filter == 1) return ClassWindowed(o);
  if (filter == 2) return !ClassWindowed(o);
  return true;
}

// Lets go of what refers to a node: its queued messages, its window and its identity.
void Release(FormObject* node) {
  FomDiscardMessages(node);
  // The window is detached only while it still names this node; a handle that by now belongs to
  // another object is left alone. The window itself is not destroyed here.
  if (node->window && IsWindow(node->window) && FetGetWindowObject(node->window) == node)
    FetSetWindowObject(node->window, nullptr);
  Identities().erase(node->identity);
}

// Releases a node's subtree that lives in the heap being thrown away; heaps owned below
// go by FomDestroyObject. With `freeBlocks` the nodes and blocks are freed one by one
// (their heap stays).
void ReleaseSubtree(FormObject* node, bool freeBlocks) {
  // Handles the descendants but not `node` itself, which stays for the caller to release. The next
  // sibling is read first because the child may be freed in this round.
  for (FormObject* child = node->firstChild; child;) {
    FormObject* next = child->nextSibling;
    // A node with its own heap is allocated inside that heap, so throwing away the surrounding
    // heap would not free it. It needs the full destruction, which also unlinks it from this list.
    if (child->ownHeap) {
      FomDestroyObject(child);
    } else {
      ReleaseSubtree(child, freeBlocks);
      Release(child);
      // The property block goes before the node, since the node holds the only pointer used to
      // reach it.
      if (freeBlocks) {
        if (child->props) FormHeapFree(child->props);
        FormHeapFree(child);
      }
    }
    child = next;
  }
}

// Entries lie end to end without padding: two bytes of id, two of length, then the data. A 5-byte
// value takes 9 bytes, so the next header can sit at an odd address and is read with memcpy. The
// result points into the block and is stale once the block is reallocated.
BYTE* FindEntry(const FormObject* o, WORD id) {
  if (!o->props) return nullptr;
  DWORD pos = 0;
  while (pos + 4 <= o->propLength) {
    WORD entryId, length;
    std::memcpy(&entryId, o->props + pos, 2);
    std::memcpy(&length, o->props + pos + 2, 2);
    if (entryId == id) return o->props + pos;
    pos += 4 + DWORD(length);
  }
  return nullptr;
}
WORD EntryLength(const BYTE* entry) {
  WORD length;
  std::memcpy(&length, entry + 2, 2);
  return length;
}

// Bytes of the properties kept as fields of the node rather than in the block; 0 for an id that is
// no such field. NodeFieldGet and NodeFieldSet move exactly these sizes, so the three switches
// must be changed together.
int NodeFieldSize(WORD id) {
  switch (id) {
    case FOMP_WINDOW:
    case FOMP_CONNECTION:
      return 2;
    case FOMP_RECT:
      return 8;
    case FOMP_FIXEDLONG3:
    case FOMP_FIXEDLONG10:
      return 4;
    case FOMP_DATATYPE:
    case FOMP_COLUMNLENGTH:
      return 1;
    case FOMP_VALUE:
    case FOMP_STATEMENT:
    case FOMP_DEPENDENTS:
      return sizeof(void*);
    default:
      return 0;
  }
}

// `out` must have room for NodeFieldSize(id) bytes. An unknown id leaves it untouched.
void NodeFieldGet(const FormObject* o, WORD id, BYTE* out) {
  switch (id) {
    case FOMP_WINDOW: {
      // The window travels as a 16-bit word; NodeFieldSet widens it again with zeros.
      WORD w = static_cast<WORD>(reinterpret_cast<uintptr_t>(o->window));
      std::memcpy(out, &w, 2);
      break;
    }
    case FOMP_RECT: {
      FomRect r = o->rect;
      std::memcpy(out, &r, 8);
      break;
    }
    case FOMP_FIXEDLONG3: {
      DWORD v = o->fixedLong3;
      std::memcpy(out, &v, 4);
      break;
    }
    case FOMP_FIXEDLONG10: {
      DWORD v = o->fixedLong10;
      std::memcpy(out, &v, 4);
      break;
    }
    case FOMP_DATATYPE: *out = o->dataType; break;
    case FOMP_COLUMNLENGTH: *out = o->columnLength; break;
    case FOMP_CONNECTION: {
      WORD w = o->connection;
      std::memcpy(out, &w, 2);
      break;
    }
    case FOMP_VALUE: {
      void* p = o->value;
      std::memcpy(out, &p, sizeof p);
      break;
    }
    case FOMP_STATEMENT: {
      void* p = o->statement;
      std::memcpy(out, &p, sizeof p);
      break;
    }
    case FOMP_DEPENDENTS: {
      void* p = o->dependents;
      std::memcpy(out, &p, sizeof p);
      break;
    }
  }
}

// No length is passed, so `in` must hold NodeFieldSize(id) bytes. The pointer fields take the
// address alone: what it points to is not copied, and the former pointee is not freed.
void NodeFieldSet(FormObject* o, WORD id, const BYTE* in) {
  switch (id) {
    case FOMP_WINDOW: {
      WORD w;
      std::memcpy(&w, in, 2);
      o->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(w));
      break;
    }
    case FOMP_RECT: {
      FomRect r;
      std::memcpy(&r, in, 8);
      o->rect = r;
      break;
    }
    case FOMP_FIXEDLONG3: {
      DWORD v;
      std::memcpy(&v, in, 4);
      o->fixedLong3 = v;
      break;
    }
    case FOMP_FIXEDLONG10: {
      DWORD v;
      std::memcpy(&v, in, 4);
      o->fixedLong10 = v;
      break;
    }
    case FOMP_DATATYPE: o->dataType = *in; break;
    case FOMP_COLUMNLENGTH: o->columnLength = *in; break;
    case FOMP_CONNECTION: {
      WORD w;
      std::memcpy(&w, in, 2);
      o->connection = w;
      break;
    }
    case FOMP_VALUE: {
      void* p;
      std::memcpy(&p, in, sizeof p);
      o->value = p;
      break;
    }
    case FOMP_STATEMENT: {
      void* p;
      std::memcpy(&p, in, sizeof p);
      o->statement = p;
      break;
    }
    case FOMP_DEPENDENTS: {
      void* p;
      std::memcpy(&p, in, sizeof p);
      o->dependents = p;
      break;
    }
  }
}

}  // namespace

FormObject* FomObjectOfIdentity(DWORD identity) {
  if (!identity) return nullptr;
  auto it = Identities().find(identity);
  return it == Identities().end() ? nullptr : it->second;
}

// FomAllocObject sets self equal to identity, while FomCopyObject brings over the source's self. A
// copy with identity 12 of a source with identity 7 has self 7, so its group reference is ignored
// until the two agree again.
FormObject* FomGroupOf(const FormObject* object) {
  // Between a load or copy and the remap the reference is an identity of another time.
  if (!object || object->self != object->identity) return nullptr;
  return FomObjectOfIdentity(object->group);
}

// The heap for an object's properties and its children: its own if it has one, else the heap the
// node itself lies in.
FormHeap FomHeapOf(const FormObject* object) {
  if (!object) return nullptr;
  return object->ownHeap ? object->ownHeap : FormHeapOf(object);
}

FormObject* FomAllocObject(FormObject* parent, FormObject* after, WORD type) {
  // Refuses a sibling from another parent, which would tie two child lists together. A null
  // `after` makes the new node the first child.
  if (after && after->parent != parent) return nullptr;
  FormHeap own = nullptr;
  FormHeap heap;
  // A table gets its own heap even under a parent, and its node is allocated in it, so destroying
  // that heap removes the table with its properties and the children that share the heap.
  if (type == FOMT_TABLE || !parent) {
    own = heap = FormHeapCreate(kOwnHeapSize);
  } else {
    heap = FomHeapOf(parent);
  }
  if (!heap) return nullptr;
  auto* node = static_cast<FormObject*>(FormHeapAllocZero(heap, sizeof(FormObject)));
  if (!node) {
    // Only a heap created in this call is undone; the parent's heap holds other nodes.
    if (own) FormHeapDestroy(own);
    return nullptr;
  }
  node->type = type;
  node->ownHeap = own;
  node->identity = NewIdentity();
  node->self = node->identity;
  Identities()[node->identity] = node;
  if (parent) Link(node, parent, after);
  return node;
}

FormObject* FomAllocRoot(WORD type) { return FomAllocObject(nullptr, nullptr, type); }

FormObject* FomAppendChild(FormObject* parent, WORD type) {
  if (!parent) return nullptr;
  // A parent without children leaves `last` null, and the node becomes the first child.
  FormObject* last = parent->firstChild;
  while (last && last->nextSibling) last = last->nextSibling;
  return FomAllocObject(parent, last, type);
}

FormObject* FomInsertAfter(FormObject* object, WORD type) {
  // A root is refused, as it has no parent whose list could take a sibling.
  if (!object || !object->parent) return nullptr;
  return FomAllocObject(object->parent, object, type);
}

// Reorders within one parent, so the node keeps its heap and identity. With A, B, C, moving A
// after C gives B, C, A; a null `after` moves it to the front. An object placed after itself is
// refused, because Unlink would already have cleared the links that Link reads.
BOOL FomMoveAfter(FormObject* object, FormObject* after) {
  if (!object || !object->parent || object == after) return FALSE;
  if (after && after->parent != object->parent) return FALSE;
  FormObject* parent = object->parent;
  Unlink(object);
  Link(object, parent, after);
  return TRUE;
}

// Works from the bottom up: children first, then the object's own message, its group, its links
// and finally its memory. The pointer is dead on return, and so are pointers to its descendants.
void FomDestroyObject(FormObject* object) {
  if (!object) return;
  for (FormObject* child = object->firstChild; child;) {
    FormObject* next = child->nextSibling;
    FomSendMessage(child, FOMM_DESTROY, 0, 0);
    if (child->ownHeap) {
      FomDestroyObject(child);
    } else {
      // Without a heap of its own the child goes with its heap, or one by one when
      // this object does not own one either.
      ReleaseSubtree(child, !object->ownHeap);
      Release(child);
      if (!object->ownHeap) {
        if (child->props) FormHeapFree(child->props);
        FormHeapFree(child);
      }
    }
    child = next;
  }
  // The children are gone by now, so the list is emptied before the object's class hears of the
  // destruction and might walk it.
  object->firstChild = nullptr;
  FomSendMessage(object, FOMM_DESTROY, 0, 0);
  // The group is told while the object is still linked and still in the identity map. The pointer
  // in lParam is good only for the duration of this message.
  if (FormObject* group = FomGroupOf(object))
    FomSendMessage(group, FOMM_GROUP_REMOVE, 0, reinterpret_cast<LPARAM>(object));
  if (object->parent) Unlink(object);
  Release(object);
  if (object->ownHeap) {
    // The node lies in the heap it owns, so this frees the object as well; nothing may read it
    // afterwards.
    FormHeapDestroy(object->ownHeap);
  } else {
    if (object->props) FormHeapFree(object->props);
    FormHeapFree(object);
  }
}

namespace {

// A finished copy's class-private data goes again, telling nobody.
void DropPrivateCopies(FormObject* copy) {
  // Children go before their parent. FOMM_COPYPRIVATE with a source in lParam makes the private
  // copy; with 0 it drops it.
  for (FormObject* child = copy->firstChild; child; child = child->nextSibling) DropPrivateCopies(child);
  FomSendMessage(copy, FOMM_COPYPRIVATE, 0, 0);
}

}  // namespace

// Appends the copy as the last child of newParent. newParent must lie outside the source's
// subtree, or the copy would become one of the children still to be copied. The copy's self and
// group keep the source's values, so FomGroupOf waits for the remap.
FormObject* FomCopyObject(FormObject* newParent, FormObject* source) {
  if (!newParent || !source) return nullptr;
  FormObject* copy = FomAppendChild(newParent, source->type);
  if (!copy) return nullptr;
  // The raw copy brings all fields at once, so links, heap and identity of the new node are saved
  // first and put back. With the source's ownHeap left in place, destroying the copy would destroy
  // the source's heap.
  FormObject keep = *copy;
  std::memcpy(copy, source, sizeof(FormObject));
  copy->parent = keep.parent;
  copy->firstChild = nullptr;
  copy->nextSibling = keep.nextSibling;
  copy->previousSibling = keep.previousSibling;
  copy->ownHeap = keep.ownHeap;
  copy->identity = keep.identity;
  // Must be cleared before FomSetPropBlock, which frees the block it finds: here that would be the
  // source's.
  copy->props = nullptr;
  copy->propLength = 0;
  // What the class keeps privately, and the window, are the source's: the class takes a
  // copy of its own, and the copy gets a window when it is shown.
  copy->dependents = nullptr;
  copy->window = nullptr;
  bool ok = !source->props || FomSetPropBlock(copy, source->props, source->propLength);
  // Remembers whether this class accepted the source's data, so that the failure path asks for its
  // release only then. An answer of 0 fails the copy; a node without a class procedure passes.
  const bool ownPrivate =
      ok && (!copy->classProc || FomSendMessage(copy, FOMM_COPYPRIVATE, 0, reinterpret_cast<LPARAM>(source)));
  ok = ownPrivate;
  // A child whose copy fails has already removed itself when null comes back, so the cleanup below
  // meets finished children only.
  for (FormObject* child = source->firstChild; ok && child; child = child->nextSibling)
    ok = FomCopyObject(copy, child) != nullptr;
  if (!ok) {
    // The copy is no object yet: nothing is told of its going, and what its classes took
    // goes with it.
    for (FormObject* child = copy->firstChild; child; child = child->nextSibling) DropPrivateCopies(child);
    if (ownPrivate) FomSendMessage(copy, FOMM_COPYPRIVATE, 0, 0);
    // Comes after the private data is dropped, since that message still needs the class
    // procedures, and before the destruction, whose messages must not reach them.
    FomInternalSilence(copy);
    FomDestroyObject(copy);
    return nullptr;
  }
  return copy;
}

// Clears the procedures of the whole subtree for good; meant for nodes about to be destroyed.
void FomInternalSilence(FormObject* object) {
  object->classProc = nullptr;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling) FomInternalSilence(c);
}

HGLOBAL FomFree(void* block) { return block ? FormHeapFree(block) : nullptr; }

WORD FomGetType(const FormObject* object) { return object ? object->type : 0; }
FormObject* FomGetParent(const FormObject* object) { return object ? object->parent : nullptr; }
HWND FomGetWindow(const FormObject* object) { return object ? object->window : nullptr; }

FormObject* FomFirstChild(const FormObject* object, WORD filter) {
  if (!object) return nullptr;
  FormObject* c = object->firstChild;
  while (c && !PassesFilter(c, filter)) c = c->nextSibling;
  return c;
}

FormObject* FomNextSibling(const FormObject* object, WORD filter) {
  if (!object) return nullptr;
  FormObject* c = object->nextSibling;
  while (c && !PassesFilter(c, filter)) c = c->nextSibling;
  return c;
}

FormObject* FomLastChild(const FormObject* object, WORD filter) {
  FormObject* last = nullptr;
  for (FormObject* c = FomFirstChild(object, filter); c; c = FomNextSibling(c, filter)) last = c;
  return last;
}

// Returns 0 without an object, 1 when nothing changes, otherwise the answer to FOMM_FLAGSCHANGED.
// The message carries the bits asked for, not just those that changed: setting 3 on flags 1 gives
// 3 and sends 3, though bit 1 was already set.
LRESULT FomSetFlags(FormObject* object, WORD bits, BOOL set) {
  if (!object) return 0;
  WORD before = object->flags;
  object->flags = set ? (before | bits) : (before & ~bits);
  if (object->flags == before) return 1;
  return FomSendMessage(object, FOMM_FLAGSCHANGED, bits, set ? 1 : 0);
}

// One matching bit is enough; the test does not ask for all of them.
BOOL FomTestFlags(const FormObject* object, WORD bits) { return object && (object->flags & bits) ? TRUE : FALSE; }

// ---- Properties ----

BOOL FomSetProp(FormObject* object, WORD id, const void* data, SHORT length) {
  if (!object) return FALSE;
  // A node field ignores `length`, and null data leaves the field as it was while still reporting
  // success.
  if (FomIsNodeProp(id)) {
    if (data) NodeFieldSet(object, id, static_cast<const BYTE*>(data));
    return TRUE;
  }
  if (length < 0 || (length > 0 && !data)) return FALSE;
  // m is the new entry's size with its header, o the old one's, g the block's new total. Replacing
  // 5 data bytes by 8 in a 30-byte block gives o = 9, m = 12 and g = 33. Length 0 makes m 0, which
  // removes the entry.
  DWORD m = length ? DWORD(length) + 4 : 0;
  BYTE* entry = FindEntry(object, id);
  if (!object->props && m == 0) return TRUE;
  DWORD oldLength = object->propLength;
  DWORD o = entry ? DWORD(EntryLength(entry)) + 4 : 0;
  DWORD g = oldLength - o + m;
  // Checked in 32 bits, before g is narrowed to a WORD for the heap calls and propLength.
  if (g > FORMHEAP_MAXSIZE) return FALSE;
  BYTE* block = object->props;
  if (!block) {
    block = static_cast<BYTE*>(FormHeapAllocZero(FomHeapOf(object), static_cast<WORD>(m)));
    if (!block) return FALSE;
  } else if (g > FormHeapBlockSize(block)) {
    BYTE* grown = static_cast<BYTE*>(FormHeapReAlloc(FomHeapOf(object), block, static_cast<WORD>(g)));
    if (!grown) return FALSE;
    // Growing may move the block, so the entry is found again by its offset. For the same reason
    // pointers from FomGetPropPtr do not outlast a set, and `data` must not point into this
    // object's own block.
    if (entry) entry = grown + (entry - block);
    block = grown;
  }
  DWORD at;
  if (entry) {
    at = static_cast<DWORD>(entry - block);
    // Shifts the entries behind the replaced one. In a 30-byte block with the entry at 10, o = 9
    // and m = 12, the last 11 bytes move from 19 to 22. The ranges overlap, hence memmove.
    if (m != o) std::memmove(block + at + m, block + at + o, oldLength - at - o);
  } else {
    at = oldLength;
  }
  if (m) {
    WORD w = id, n = static_cast<WORD>(length);
    std::memcpy(block + at, &w, 2);
    std::memcpy(block + at + 2, &n, 2);
    std::memcpy(block + at + 4, data, length);
  }
  // A couple of spare bytes are not worth a reallocation. When the last entry goes, one byte is
  // kept, so props can be non-null with propLength 0.
  if (entry && m < o && g + 2 < FormHeapBlockSize(block)) {
    // A shrink that fails keeps the larger block.
    if (BYTE* smaller = static_cast<BYTE*>(FormHeapReAlloc(FomHeapOf(object), block, static_cast<WORD>(g ? g : 1))))
      block = smaller;
  }
  object->props = block;
  object->propLength = static_cast<WORD>(g);
  ORVEK_INVARIANT(FomCheckPropBlock(object->props, object->propLength), "property entries tile the block");
  // Removing a stored name is reported as well, and so is storing the same name again; a root has
  // nobody to tell.
  if (id == FOMP_NAME && object->parent)
    FomSendMessage(object->parent, FOMM_CHILDNOTIFY, FOMCN_NAMECHANGED, reinterpret_cast<LPARAM>(object));
  return TRUE;
}

int FomGetProp(const FormObject* object, WORD id, void* buffer, SHORT size) {
  if (!object || !buffer) return 0;
  auto* out = static_cast<BYTE*>(buffer);
  if (FomIsNodeProp(id)) {
    int n = NodeFieldSize(id);
    // A short buffer gets the first `size` bytes, but the return value is the full field size: a
    // rectangle read into 2 bytes returns 8. Block properties below return the count actually
    // copied.
    if (size < n) {
      BYTE field[sizeof(void*) > 8 ? sizeof(void*) : 8];
      NodeFieldGet(object, id, field);
      if (size > 0) std::memcpy(out, field, size);
    } else {
      NodeFieldGet(object, id, out);
    }
    return n;
  }
  const BYTE* entry = FindEntry(object, id);
  if (!entry || size <= 0) return 0;
  int n = EntryLength(entry) < size ? EntryLength(entry) : size;
  std::memcpy(out, entry + 4, n);
  // A cut text still ends in a zero, at the cost of its last byte: a 10-byte caption read into 4
  // bytes gives three characters and the zero, and returns 4.
  if ((id == FOMP_CAPTION || id == FOMP_NAME) && n > 0) out[n - 1] = 0;
  return n;
}

// Data bytes without the 4-byte header. 0 can mean a missing property or an empty entry;
// FomHasProp tells them apart.
int FomGetPropSize(const FormObject* object, WORD id) {
  if (!object) return 0;
  if (FomIsNodeProp(id)) return NodeFieldSize(id);
  const BYTE* entry = FindEntry(object, id);
  return entry ? EntryLength(entry) : 0;
}

BOOL FomHasProp(const FormObject* object, WORD id) {
  if (!object) return FALSE;
  if (FomIsNodeProp(id)) return TRUE;
  return FindEntry(object, id) != nullptr;
}

// Hands out the address inside the block, not a copy; setting or deleting a property of the object
// can invalidate it. Node fields have no entry and are refused. Both outputs are cleared first, so
// a failed call leaves null and 0.
BOOL FomGetPropPtr(const FormObject* object, WORD id, void** data, WORD* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (!object || FomIsNodeProp(id)) return FALSE;
  BYTE* entry = FindEntry(object, id);
  if (!entry) return FALSE;
  if (data) *data = entry + 4;
  if (length) *length = EntryLength(entry);
  return TRUE;
}

BOOL FomDupProp(const FormObject* object, WORD id, void** copy, WORD* length) {
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  void* data;
  WORD n;
  if (!FomGetPropPtr(object, id, &data, &n)) return FALSE;
  if (length) *length = n;
  // The copy lies in the object's heap and is released with FomFree, or goes when that heap is
  // destroyed. An empty property still gets one byte, so success yields a real pointer.
  void* block = FormHeapAllocZero(FomHeapOf(object), n ? n : 1);
  if (!block) return FALSE;
  std::memcpy(block, data, n);
  if (copy) *copy = block;
  return TRUE;
}

// FALSE also means there was nothing to delete. Unlike FomSetProp with length 0, removing a name
// here does not notify the parent.
BOOL FomDeleteProp(FormObject* object, WORD id) {
  if (!object || FomIsNodeProp(id)) return FALSE;
  BYTE* entry = FindEntry(object, id);
  if (!entry) return FALSE;
  DWORD at = static_cast<DWORD>(entry - object->props);
  DWORD o = DWORD(EntryLength(entry)) + 4;
  std::memmove(entry, entry + o, object->propLength - at - o);
  object->propLength = static_cast<WORD>(object->propLength - o);
  // At least one byte is kept, so the block survives its last entry. If the shrink fails, the
  // larger block simply stays in use.
  WORD keep = object->propLength ? object->propLength : 1;
  if (BYTE* smaller = static_cast<BYTE*>(FormHeapReAlloc(FomHeapOf(object), object->props, keep)))
    object->props = smaller;
  return TRUE;
}

// Replaces all block properties without checking the entries, so the caller must pass a
// well-formed block. The new copy is made before the old block is freed: a failure changes
// nothing. Length 0 removes the block.
BOOL FomSetPropBlock(FormObject* object, const void* block, WORD length) {
  if (!object) return FALSE;
  BYTE* copy = nullptr;
  if (length) {
    if (!block) return FALSE;
    copy = static_cast<BYTE*>(FormHeapAlloc(FomHeapOf(object), length));
    if (!copy) return FALSE;
    std::memcpy(copy, block, length);
  }
  if (object->props) FormHeapFree(object->props);
  object->props = copy;
  object->propLength = length;
  return TRUE;
}

// The entries must fill the length exactly, with no id twice and no node field among them. In a
// 9-byte block an entry claiming 5 data bytes ends at 9 and passes; one claiming 6 would end at 10
// and fails. One to three bytes left over fail too.
BOOL FomCheckPropBlock(const BYTE* block, WORD length) {
  if (!length) return TRUE;
  if (!block) return FALSE;
  // One bit for each possible 16-bit id, which takes 8 KB of stack.
  std::bitset<0x10000> seen;
  DWORD pos = 0;
  while (pos < length) {
    if (pos + 4 > length) return FALSE;
    WORD id, n;
    std::memcpy(&id, block + pos, 2);
    std::memcpy(&n, block + pos + 2, 2);
    if (FomIsNodeProp(id) || pos + 4 + DWORD(n) > length) return FALSE;
    if (seen.test(id)) return FALSE;
    seen.set(id);
    pos += 4 + DWORD(n);
  }
  return TRUE;
}

BOOL FomReadPropBlock(FormObject* object, HFILE file) {
  if (!object) return FALSE;
  // propLength must already hold the number of bytes to read from the file's current position.
  // props is overwritten without being freed, so the object must not own a block yet. Both are
  // reset first, so any failure leaves the object without block properties.
  WORD length = object->propLength;
  object->props = nullptr;
  object->propLength = 0;
  if (!length) return TRUE;
  auto* block = static_cast<BYTE*>(FormHeapAlloc(FomHeapOf(object), length));
  if (!block) return FALSE;
  if (_lread(file, block, length) != length || !FomCheckPropBlock(block, length)) {
    FormHeapFree(block);
    return FALSE;
  }
  // Texts must end inside their entries; a run's lists and pointers are not kept.
  DWORD pos = 0, kept = 0;
  while (pos < length) {
    WORD id, n;
    std::memcpy(&id, block + pos, 2);
    std::memcpy(&n, block + pos + 2, 2);
    DWORD size = 4 + DWORD(n);
    // Names and captions are later used as strings, so one without a zero inside its entry rejects
    // the whole block.
    if ((id == FOMP_NAME || id == FOMP_CAPTION) && (n == 0 || !std::memchr(block + pos + 4, 0, n))) {
      FormHeapFree(block);
      return FALSE;
    }
    if (!FomIsRunOnlyProp(id)) {
      // Kept entries close up over dropped ones. With entries of 9, 14 and 12 bytes and the second
      // dropped, the third moves from 23 to 9 and kept ends at 21. Since kept is at most pos,
      // entries still to be read are not overwritten.
      if (kept != pos) std::memmove(block + kept, block + pos, size);
      kept += size;
    }
    pos += size;
  }
  // When every entry was dropped the object has no block at all, which is still a successful read.
  if (kept == 0) {
    FormHeapFree(block);
    return TRUE;
  }
  object->props = block;
  // The heap block keeps its full size; FomSetProp compares against the block size and can use the
  // spare room before it reallocates.
  object->propLength = static_cast<WORD>(kept);
  return TRUE;
}
