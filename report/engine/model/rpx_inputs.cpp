// Report inputs: the data columns of a report, one value per fetched row, in
// input order. An input of type date, number or string is a named item of the
// expression context, with its own expression (the parsed text of its name);
// object inputs have neither.
//
// Invariant: positions run 1, 2, ... along the chain from the first input, and the
// instance's input count is the last position; every change of the order renumbers.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "report/engine/model/rpx_model.h"

namespace {

// Maintains the report's inputs as a singly linked chain and keeps their named items in the
// expression context in step with it. Structural changes go through Unlink and LinkAfter, which
// leave positions stale until Renumber walks the chain. Creation, retyping and deletion also add
// or remove the named item, and clients are notified after the records have been updated.
// RpxInputMessage unpacks the requests and calls the file-local functions, while deletion and
// lookup by name are open to other code.
RpxInputPrefix* Input(ReportInstance* inst, WORD id) {
  return reinterpret_cast<RpxInputPrefix*>(RpxFindListItem(inst, id, RPXK_INPUT));
}

bool HasItem(WORD type) { return type == RPXTYPE_DATE || type == RPXTYPE_NUMBER || type == RPXTYPE_STRING; }

// Keeps both forms of the link equal: the plain id, and the id in the low word with the object
// heap in the high word. Id 0x12 in heap 0x3A gives 0x003A0012; the end of the chain is 0 in both.
void SetNext(ReportInstance* inst, RpxInputPrefix* in, WORD next) {
  in->next = next;
  in->nextRecord = next ? MAKELONG(next, inst->objectHeap) : 0;
}

// Two fields of the instance hold the head id, so the head is changed only through here.
void SetFirst(ReportInstance* inst, WORD id) {
  inst->firstInput = id;
  inst->firstInputId = id;
}

// Taking the second input out of 1, 2, 3 turns the third into 2 and the count into 2. A link that
// does not resolve ends the walk, and the count covers what was reached.
void Renumber(ReportInstance* inst) {
  WORD n = 0;
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    in->position = ++n;
    at = in->next;
  }
  inst->inputCount = n;
}

// Walks from the head because records have no back link. Returns 0 for the first input; the id
// must be in the chain, as otherwise the walk ends with the last input as its result.
WORD Previous(ReportInstance* inst, WORD id) {
  WORD prev = 0;
  for (WORD at = inst->firstInput; at && at != id;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) return 0;
    prev = at;
    at = in->next;
  }
  return prev;
}

// Expects an input that is not in the chain. When after does not resolve to an input, as with 0,
// the input becomes the first.
void LinkAfter(ReportInstance* inst, RpxInputPrefix* in, WORD after) {
  if (RpxInputPrefix* a = Input(inst, after)) {
    // Reads the predecessor's link before the next statement overwrites it.
    SetNext(inst, in, a->next);
    SetNext(inst, a, in->id);
  } else {
    SetNext(inst, in, inst->firstInput);
    SetFirst(inst, in->id);
  }
}

void Unlink(ReportInstance* inst, RpxInputPrefix* in) {
  // The predecessor is found by walking the chain, so the input must still be linked here.
  if (RpxInputPrefix* p = Input(inst, Previous(inst, in->id)))
    SetNext(inst, p, in->next);
  else if (inst->firstInput == in->id)
    SetFirst(inst, in->next);
  SetNext(inst, in, 0);
}

// Name and type must already be set in the record. Returns the item's own expression, or 0 for a
// type without an item.
WORD AddItem(ReportInstance* inst, RpxInputPrefix* in) {
  return HasItem(in->type) ? RpxAddReportItem(inst, in->name, in->type, RPXITEM_INPUT) : 0;
}

void Announce(ReportInstance* inst, RpxInputPrefix* in) {
  RpxNotifyClients(inst, in->id, RPXN_EXPRCHANGED, RPXK_INPUT, in->ownExpr, 0);
  RpxNotifyClients(inst, in->id, RPXN_CREATED, RPXK_INPUT, 0, 0);
}

// RPXM_CREATEINPUT (strict = false) and RPXM_ADDINPUT (strict = true).
WORD CreateInput(ReportInstance* inst, const RpxInputCreate* c, bool strict) {
  if (!inst->reportId) return 0;
  size_t n = strnlen(c->name, sizeof c->name);
  // Strict creation takes names of up to 64 characters, the other up to 63. An unterminated name
  // counts as the full array size.
  if (n == 0 || n >= (strict ? 65u : 64u)) return 0;
  // Only strict creation checks for a name in use and limits the type to 1, 3, 4 or 5.
  if (strict && (RpxNameInUse(inst, c->name) || c->type < 1 || c->type > 5 || c->type == 2)) return 0;
  // Checked before allocation, so a bad predecessor needs no cleanup.
  if (c->after && !Input(inst, c->after)) return 0;
  WORD id = RpxAllocObject(inst, sizeof(RpxInputPrefix), RPXK_INPUT);
  if (!id) return 0;
  auto* in = RpxRecord<RpxInputPrefix>(inst, id, RPXK_INPUT);
  in->type = c->type;
  in->value = c->value;
  // The terminator is not copied, so the record's name must already be zero after these n bytes.
  std::memcpy(in->name, c->name, n);
  // Strict creation adds the item before linking, so on failure freeing the record is enough and
  // the chain is untouched.
  if (strict && HasItem(in->type)) {
    in->ownExpr = AddItem(inst, in);
    if (!in->ownExpr) {
      RpxFreeObject(inst, id);
      return 0;
    }
  }
  LinkAfter(inst, in, c->after);
  Renumber(inst);
  // Without strict, a failed item is tolerated: the input stays in the chain with own expression
  // 0.
  if (!strict) in->ownExpr = AddItem(inst, in);
  Announce(inst, in);
  return id;
}

LRESULT GetInput(ReportInstance* inst, WORD id, void* out, bool info) {
  RpxInputPrefix* in = Input(inst, id);
  if (!in || !out) return 0;
  if (info) {
    auto* r = static_cast<RpxInputInfo*>(out);
    *r = RpxInputInfo{in->next, Previous(inst, id), in->type, in->position, in->value, {}};
    // The short form carries at most 18 characters: a name of 25 is cut to its first 18. The bytes
    // after a shorter name stay zero from the initializer above.
    std::memcpy(r->name, in->name, strnlen(in->name, 18));
  } else {
    auto* r = static_cast<RpxInputRecord*>(out);
    *r = RpxInputRecord{in->next, Previous(inst, id), in->type, in->position, in->value, {}};
    std::memcpy(r->name, in->name, sizeof r->name);
  }
  return 1;
}

WORD InputAtPosition(ReportInstance* inst, WORD position) {
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    if (in->position == position) return at;
    at = in->next;
  }
  return 0;
}

LRESULT SetInputPosition(ReportInstance* inst, WORD id, LPARAM position) {
  RpxInputPrefix* in = Input(inst, id);
  // Compared at full LPARAM width, before any narrowing to WORD; the last valid position is the
  // input count.
  if (!in || position < 1 || position > inst->inputCount) return 0;
  if (in->position == position) return 1;
  WORD before = position > 1 ? InputAtPosition(inst, static_cast<WORD>(position - 1)) : 0;
  Unlink(inst, in);
  LinkAfter(inst, in, before);
  Renumber(inst);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_INPUT, 0, 0);
  return 1;
}

LRESULT RenameInput(ReportInstance* inst, WORD id, const char* name) {
  RpxInputPrefix* in = Input(inst, id);
  if (!in || !name || RpxNameInUse(inst, name) || strnlen(name, 65) > 64) return 0;
  // The expression context is renamed first, while the record still holds the old name; if it
  // refuses, the record is unchanged.
  if (HasItem(in->type) && !XEVRENAMEEXPRESSIONITEM(RpxExprContext(inst), XEV_NAMEDITEM, in->name, name))
    return 0;
  // Clears the tail of a longer old name. Writing "City" over "Customer" would otherwise leave
  // "mer" after the terminator, and GetInput copies the whole array.
  std::memset(in->name, 0, sizeof in->name);
  std::strcpy(in->name, name);
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_INPUT, 0, 0);
  if (HasItem(in->type)) RpxRefreshItemUsers(inst, name);
  return 1;
}

LRESULT SetInputType(ReportInstance* inst, WORD id, LPARAM lParam) {
  // The low word is the new type and the high word the new value. If the type is unchanged, the
  // call succeeds without storing the value.
  WORD type = LOWORD(lParam);
  RpxInputPrefix* in = Input(inst, id);
  if (!in || type < 1 || type > 5 || type == 2) return 0;
  if (in->type == type) return 1;
  WORD oldType = in->type;
  in->type = type;
  in->value = HIWORD(lParam);
  std::vector<WORD> fields;
  if (oldType == RPXTYPE_OBJECT) {
    RpxUnbindPicturesOf(inst, id);
  } else {
    // The fields are collected through the old own expression, so this must precede the deletion
    // of the item and the clearing of ownExpr.
    fields = RpxFieldsWithExpression(inst, in->ownExpr);
    RpxDeleteExpressionItem(inst, in->name);
    in = Input(inst, id);
    in->ownExpr = 0;
  }
  if (type != RPXTYPE_OBJECT) in->ownExpr = AddItem(inst, in);
  WORD own = in->ownExpr;
  // Moves the collected fields to the new item's expression and resets their format. After a
  // change to object, own is 0 and the fields are set to expression 0.
  for (WORD f : fields) {
    RpxSetFieldFormat(inst, f, "");
    RpxSetFieldExpression(inst, f, own, FALSE);
  }
  RpxNotifyClients(inst, id, RPXN_CHANGED, RPXK_INPUT, 0, 0);
  return 1;
}

LRESULT KeyInputsFirst(ReportInstance* inst) {
  WORD lastMoved = 0;
  // This slot order decides the final order of the key inputs. With chain A B C D, key C in slot 1
  // and key A in slot 2, the result is C A B D.
  for (int slot : {9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 0}) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[slot].level, RPXK_LEVEL);
    RpxInputPrefix* in = lv ? Input(inst, lv->keyInput) : nullptr;
    // A key repeated by the next level is already in place, and linking it after itself would
    // break the chain. A repeat after a different key moves to the later place.
    if (!in || in->id == lastMoved) continue;
    Unlink(inst, in);
    LinkAfter(inst, in, lastMoved);
    lastMoved = in->id;
  }
  Renumber(inst);
  RpxNotifyClients(inst, inst->reportId, RPXN_CHANGED, RPXK_REPORT, 0, 0);
  return 1;
}

}  // namespace

// Returns 0 on success and the id when there is no such input. While the instance is closing,
// renumbering, item removal and notification are skipped.
LRESULT RpxDeleteInput(ReportInstance* inst, WORD id) {
  RpxInputPrefix* in = Input(inst, id);
  if (!in) return id;
  Unlink(inst, in);
  if (!inst->closing) {
    Renumber(inst);
    // Uses the name in the record, so it must run before the record is freed.
    if (HasItem(in->type)) RpxDeleteExpressionItem(inst, in->name);
  }
  RpxFreeObject(inst, id);
  if (!inst->closing) RpxNotifyClients(inst, id, RPXN_DELETED, RPXK_INPUT, 0, 0);
  return 0;
}

// Exact, case-sensitive match; returns a pointer to the record in the chain, or null for a null or
// unknown name.
RpxInputPrefix* RpxFindInput(ReportInstance* inst, const char* name) {
  if (!name) return nullptr;
  for (WORD at = inst->firstInput; at;) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, at, RPXK_INPUT);
    if (!in) break;
    if (std::strcmp(in->name, name) == 0) return in;
    at = in->next;
  }
  return nullptr;
}

LRESULT RpxInputMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  WORD id = static_cast<WORD>(wParam);
  switch (message) {
    case RPXM_CREATEINPUT:
      return lParam ? CreateInput(inst, reinterpret_cast<const RpxInputCreate*>(lParam), false) : 0;
    case RPXM_ADDINPUT:
      return lParam ? CreateInput(inst, reinterpret_cast<const RpxInputCreate*>(lParam), true) : 0;
    case RPXM_GETINPUT:
      return GetInput(inst, id, reinterpret_cast<void*>(lParam), false);
    case RPXM_GETINPUTINFO:
      return GetInput(inst, id, reinterpret_cast<void*>(lParam), true);
    case RPXM_FINDINPUT: {
      RpxInputPrefix* in = RpxFindInput(inst, reinterpret_cast<const char*>(lParam));
      return in ? in->id : 0;
    }
    case RPXM_GETINPUTATPOS:
      // For this message the low word of wParam is a position, not an id.
      return InputAtPosition(inst, id);
    case RPXM_SETINPUTPOS:
      return SetInputPosition(inst, id, lParam);
    case RPXM_RENAMEINPUT:
      return RenameInput(inst, id, reinterpret_cast<const char*>(lParam));
    case RPXM_SETINPUTTYPE:
      return SetInputType(inst, id, lParam);
    case RPXM_KEYINPUTSFIRST:
      return KeyInputsFirst(inst);
  }
  *handled = false;
  return 0;
}
