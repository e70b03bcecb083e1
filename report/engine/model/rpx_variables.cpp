// Report variables: named values the client sets while a report runs. A date,
// number or string variable is a named item of the expression context with its
// own expression; its values exist only during a run (reset at its start, freed
// at its end). A string value is a locked moveable global block that only grows;
// an object value belongs to the variable until replaced or freed.
#include <cstring>

#include "platform/objlib/objlib.h"
#include "report/engine/model/rpx_model.h"

namespace {

// Creates, reads, changes and deletes the variables of a report, which form a list linked by
// record id. RpxVariableMessage is the entry for client messages: it finds the record and hands it
// to the function for that message. Values can be read and set only while a run is active, between
// RpxResetVariables, which empties them, and RpxFreeVariableValues, which releases text and
// objects. Name and type changes also have to keep the expression context in step, because
// expressions know a variable by its name.
RpxVariablePrefix* Variable(ReportInstance* inst, WORD id) {
  return reinterpret_cast<RpxVariablePrefix*>(RpxFindListItem(inst, id, RPXK_VARIABLE));
}

// Object variables have no expression item, so their ownExpr stays 0 and calls that add or rename
// items are guarded by this test.
bool HasItem(WORD type) { return type == RPXTYPE_DATE || type == RPXTYPE_NUMBER || type == RPXTYPE_STRING; }

// Tested at full width before the cast to WORD; 65537 would otherwise be cut to 1 and pass as a
// date.
bool ValidType(WPARAM type) { return type == 1 || type == 3 || type == 4 || type == 5; }

template <class F>
void ForEachVariable(ReportInstance* inst, F f) {
  for (WORD at = inst->firstVariable; at;) {
    auto* v = RpxRecord<RpxVariablePrefix>(inst, at, RPXK_VARIABLE);
    if (!v) break;
    // Read before the call, so that f may free the record.
    WORD next = LOWORD(v->next);
    f(v);
    at = next;
  }
}

WORD CreateVariable(ReportInstance* inst, WPARAM type, const char* name) {
  if (!inst->reportId || !ValidType(type) || !name) return 0;
  // Looks at no more than 65 characters; a result of 65 means the name is too long, whatever its
  // real length.
  size_t n = strnlen(name, 65);
  if (n == 0 || n > 64 || RpxNameInUse(inst, name)) return 0;
  WORD id = RpxAllocObject(inst, sizeof(RpxVariablePrefix), RPXK_VARIABLE);
  if (!id) return 0;
  auto* v = RpxRecord<RpxVariablePrefix>(inst, id, RPXK_VARIABLE);
  v->type = static_cast<WORD>(type);
  std::memcpy(v->name, name, n);
  if (HasItem(v->type)) {
    v->ownExpr = RpxAddReportItem(inst, v->name, v->type, RPXITEM_VARIABLE);
    if (!v->ownExpr) {
      // The record is not linked into the list yet, so freeing it is enough to undo the creation.
      RpxFreeObject(inst, id);
      return 0;
    }
  }
  RpxVariablePrefix* last = nullptr;
  // Finds the tail, so that the list keeps the order of creation. The new record is not in it yet
  // and cannot be linked to itself.
  ForEachVariable(inst, [&](RpxVariablePrefix* each) { last = each; });
  if (last)
    last->next = MAKELONG(id, inst->objectHeap);
  else
    inst->firstVariable = id;
  RpxNotifyClients(inst, id, RPXN_CREATED, RPXK_VARIABLE, 0, 0);
  return id;
}

LRESULT ValueSize(ReportInstance* inst, RpxVariablePrefix* v) {
  if (!inst->runActive) return 0;
  switch (v->type) {
    case RPXTYPE_DATE:
    case RPXTYPE_NUMBER:
      return sizeof(DbNumber);
    case RPXTYPE_STRING:
      return v->text ? v->textLength + 1 : 0;
    case RPXTYPE_OBJECT:
      return 4;
  }
  return 0;
}

// The caller's buffer must have room for the value: a text of n characters takes n + 1 bytes, and
// a string not yet set takes one.
LRESULT GetValue(ReportInstance* inst, RpxVariablePrefix* v, void* out) {
  if (!inst->runActive || !out) return 0;
  switch (v->type) {
    case RPXTYPE_DATE:
      std::memcpy(out, &v->dateValue, sizeof(DbNumber));
      break;
    case RPXTYPE_NUMBER:
      std::memcpy(out, &v->numberValue, sizeof(DbNumber));
      break;
    case RPXTYPE_STRING:
      std::strcpy(static_cast<char*>(out), v->text ? v->text : "");
      break;
    case RPXTYPE_OBJECT:
      std::memcpy(out, &v->object, sizeof v->object);
      break;
  }
  return 1;
}

LRESULT SetText(RpxVariablePrefix* v, const char* text) {
  size_t n = std::strlen(text);
  // The size with its NUL must fit a WORD: 65534 characters give 65535.
  if (n > 65534) return 0;
  if (v->textBlock) {
    // textSize counts the NUL. A block of 6 made for "hello" takes another 5 characters as it is,
    // but 6 characters make it grow to 7.
    if (v->textSize <= n) {
      // The block has to be unlocked for GlobalReAlloc to be able to move it, which makes the old
      // pointer invalid.
      GlobalUnlock(v->textBlock);
      v->text = nullptr;
      HGLOBAL grown = GlobalReAlloc(v->textBlock, n + 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!grown) {
        // A failed GlobalReAlloc leaves the old block intact, so it is locked again and the
        // variable keeps its former text.
        v->text = static_cast<char*>(GlobalLock(v->textBlock));
        return 0;
      }
      v->textBlock = grown;
      v->text = static_cast<char*>(GlobalLock(grown));
      v->textSize = static_cast<WORD>(n + 1);
    }
  } else {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
    char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!p) {
      if (block) GlobalFree(block);
      return 0;
    }
    v->textBlock = block;
    v->text = p;
    v->textSize = static_cast<WORD>(n + 1);
  }
  if (!v->text) return 0;
  std::memcpy(v->text, text, n + 1);
  v->textLength = static_cast<WORD>(n);
  return 1;
}

LRESULT SetValue(ReportInstance* inst, RpxVariablePrefix* v, const void* value) {
  if (!inst->runActive || !value) return 0;
  switch (v->type) {
    case RPXTYPE_DATE:
      std::memcpy(&v->dateValue, value, sizeof(DbNumber));
      return 1;
    case RPXTYPE_NUMBER:
      std::memcpy(&v->numberValue, value, sizeof(DbNumber));
      return 1;
    case RPXTYPE_STRING:
      return SetText(v, static_cast<const char*>(value));
    case RPXTYPE_OBJECT:
      // The variable owns its object, so the one it held is deleted before the new handle
      // overwrites it.
      if (v->object) OBXMDELETEOBJECT(v->object);
      std::memcpy(&v->object, value, sizeof v->object);
      return 1;
  }
  return 0;
}

LRESULT RenameVariable(ReportInstance* inst, RpxVariablePrefix* v, const char* name) {
  if (!name || strnlen(name, 65) > 64 || RpxNameInUse(inst, name)) return 0;
  // The item is still registered under the old name, so this comes before v->name changes; if it
  // fails, the variable is left untouched.
  if (HasItem(v->type) && !XEVRENAMEEXPRESSIONITEM(RpxExprContext(inst), XEV_NAMEDITEM, v->name, name)) return 0;
  // RPXM_GETVARIABLENAME copies the whole name field, so the rest of a longer old name must not
  // remain behind the new one.
  std::memset(v->name, 0, sizeof v->name);
  std::strcpy(v->name, name);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, v->id, RPXN_CHANGED, RPXK_VARIABLE, 0, 0);
  if (HasItem(v->type)) RpxRefreshItemUsers(inst, name);
  return 1;
}

LRESULT SetVariableType(ReportInstance* inst, RpxVariablePrefix* v, LPARAM type) {
  if (!ValidType(static_cast<WPARAM>(type))) return 0;
  if (v->type == type) return 1;
  WORD id = v->id, oldType = v->type;
  v->type = static_cast<WORD>(type);
  std::vector<WORD> fields;
  if (oldType == RPXTYPE_OBJECT) {
    RpxUnbindPicturesOf(inst, id);
  } else {
    // Collected while the old expression still exists; once the item is deleted, the fields could
    // no longer be found through it.
    fields = RpxFieldsWithExpression(inst, v->ownExpr);
    RpxDeleteExpressionItem(inst, v->name);
    v->ownExpr = 0;
  }
  if (HasItem(v->type)) v->ownExpr = RpxAddReportItem(inst, v->name, v->type, RPXITEM_VARIABLE);
  for (WORD f : fields) {
    RpxSetFieldFormat(inst, f, "");
    // A change to the object type leaves ownExpr at 0, and the fields are then given expression 0.
    RpxSetFieldExpression(inst, f, v->ownExpr, FALSE);
  }
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_VARIABLE, 0, 0);
  return 1;
}

// Checks text and object whatever the type is, because SetVariableType can change the type during
// a run and leaves the old value in place. Clearing everything afterwards makes a second call
// harmless, as when a variable is deleted after its run has ended.
void FreeValues(RpxVariablePrefix* v) {
  if (v->textBlock) {
    // The text pointer is null when locking the grown block failed, and then there is no lock to
    // undo.
    if (v->text) GlobalUnlock(v->textBlock);
    GlobalFree(v->textBlock);
  }
  v->textBlock = nullptr;
  v->text = nullptr;
  v->textSize = v->textLength = 0;
  if (v->object) OBXMDELETEOBJECT(v->object);
  v->object = 0;
}

}  // namespace

// Drops the handles without freeing them, so values of an earlier run must already have gone
// through RpxFreeVariableValues.
void RpxResetVariables(ReportInstance* inst) {
  ForEachVariable(inst, [](RpxVariablePrefix* v) {
    v->dateValue = DbNumber{};
    v->numberValue = DbNumber{};
    v->textBlock = nullptr;
    v->text = nullptr;
    v->textSize = v->textLength = 0;
    v->object = 0;
  });
}

void RpxFreeVariableValues(ReportInstance* inst) { ForEachVariable(inst, FreeValues); }

// Returns 0 when the variable was deleted and its id when there is none with that id. While the
// instance is closing, the expression item is left alone and clients are not told.
LRESULT RpxDeleteVariable(ReportInstance* inst, WORD id) {
  RpxVariablePrefix* v = Variable(inst, id);
  if (!v) return id;
  RpxVariablePrefix* prev = nullptr;
  ForEachVariable(inst, [&](RpxVariablePrefix* each) {
    if (LOWORD(each->next) == id) prev = each;
  });
  if (prev)
    prev->next = v->next;
  else
    inst->firstVariable = LOWORD(v->next);
  if (!inst->closing && HasItem(v->type)) RpxDeleteExpressionItem(inst, v->name);
  // Values held past a run's end would be lost with the record.
  FreeValues(v);
  RpxFreeObject(inst, id);
  if (!inst->closing) RpxNotifyClients(inst, id, RPXN_DELETED, RPXK_VARIABLE, 0, 0);
  return 0;
}

LRESULT RpxVariableMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  if (message == RPXM_CREATEVARIABLE) return CreateVariable(inst, wParam, reinterpret_cast<const char*>(lParam));
  if (message == RPXM_FINDVARIABLE) {
    auto* name = reinterpret_cast<const char*>(lParam);
    WORD found = 0;
    if (name)
      ForEachVariable(inst, [&](RpxVariablePrefix* v) {
        if (!found && std::strcmp(v->name, name) == 0) found = v->id;
      });
    return found;
  }
  bool ours = message == RPXM_GETVARIABLETYPE || message == RPXM_GETVARIABLENAME || message == RPXM_GETVARIABLESIZE ||
              message == RPXM_GETVARIABLEVALUE || message == RPXM_SETVARIABLEVALUE ||
              message == RPXM_RENAMEVARIABLE || message == RPXM_SETVARIABLETYPE;
  if (!ours) {
    *handled = false;
    return 0;
  }
  RpxVariablePrefix* v = Variable(inst, static_cast<WORD>(wParam));
  // An unknown id answers 0 but still counts as handled.
  if (!v) return 0;
  switch (message) {
    case RPXM_GETVARIABLETYPE:
      return v->type;
    case RPXM_GETVARIABLENAME:
      if (!lParam) return 0;
      std::memcpy(reinterpret_cast<char*>(lParam), v->name, sizeof v->name);
      return 1;
    case RPXM_GETVARIABLESIZE:
      return ValueSize(inst, v);
    case RPXM_GETVARIABLEVALUE:
      return GetValue(inst, v, reinterpret_cast<void*>(lParam));
    case RPXM_SETVARIABLEVALUE:
      return SetValue(inst, v, reinterpret_cast<const void*>(lParam));
    case RPXM_RENAMEVARIABLE:
      return RenameVariable(inst, v, reinterpret_cast<const char*>(lParam));
    // Only RPXM_SETVARIABLETYPE gets here. A message added to the test above without a case of its
    // own would change the type.
    default:
      return SetVariableType(inst, v, lParam);
  }
}
