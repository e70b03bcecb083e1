// Contexts, items and expressions: the handle tables, name lookup and binding, and the
// exported calls that create, rename, delete, enumerate and inspect them.
#include <algorithm>
#include <cstring>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/win/exports.h"

namespace xev {
namespace {

// The table is allocated on first use and is not deleted, so no destructor runs on it at program
// exit and a late call can still look up its handle.
win::HandleTable<HEXPRCTX, Context>& Contexts() {
  static auto* table = new win::HandleTable<HEXPRCTX, Context>;
  return *table;
}
win::HandleTable<HEXPR, Expression>& Expressions() {
  static auto* table = new win::HandleTable<HEXPR, Expression>;
  return *table;
}

// Folds ASCII letters only and ignores the locale: 'a' (97) becomes 'A' (65), while an umlaut byte
// stays as it is.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Copies up to max + 1 characters, not max, so that a size test in the caller can tell a name that
// is too long: with max 4, "TotalSum" comes back as "Total", 5 characters. Null gives an empty
// string.
std::string CopyName(const char* name, size_t max) {
  if (!name) return {};
  size_t n = strnlen(name, max + 1);
  return std::string(name, n);
}

// size counts the terminator and the result does not: "Formula1" with size 4 writes "For" and
// returns 3. A text that does not fit is cut without an error.
int CopyOut(const std::string& s, WORD size, LPSTR buffer) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min<size_t>(s.size(), size - 1);
  memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// An expression's name or text into the caller's buffer; an empty text for a bad handle.
int CopyOutField(HEXPRCTX context, HEXPR expression, std::string Expression::*field, WORD size,
                 LPSTR buffer) {
  // ExpressionFrom passes a null context on as null, so this one test covers a bad context, a bad
  // handle and a handle that belongs to another context.
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e) {
    if (buffer && size) *buffer = 0;
    return 0;
  }
  return CopyOut(e->*field, size, buffer);
}
// The length comes without the terminator, so a buffer for CopyOutField needs one byte more.
int FieldLength(HEXPRCTX context, HEXPR expression, std::string Expression::*field) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e ? static_cast<int>((e->*field).size()) : 0;
}

// How a name is written into an expression text: as it is when it reads back as the same
// single name, else in double quotes.
std::string WrittenName(std::string_view name) {
  // Item names need not pass ValidName, so a name may hold characters that would end it early in a
  // text, or may be a reserved word. Such names take the quoted form.
  bool plain = !name.empty() && IsNameStart(name[0]) && !IsReservedWord(name);
  for (size_t i = 0; plain && i < name.size(); ++i) {
    unsigned char c = name[i];
    if (c == '.') {
      // A dot may join two parts, but a name start must follow it: "a.b" can stay plain, while
      // "a." ends in a dot and is quoted.
      plain = i + 1 < name.size() && IsNameStart(name[i + 1]);
    } else if (!IsNameChar(c)) {
      plain = false;
    }
  }
  return plain ? std::string(name) : Quoted(name, '"');
}

}  // namespace

// Names match without regard to ASCII case, so "Total" and "TOTAL" are the same name; other
// letters must agree byte for byte.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The rule for names of expressions, checked when one is parsed with a name or renamed. Items are
// held only to a non-empty name of at most XEV_MAX_NAME characters.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > XEV_MAX_NAME) return false;
  if (!IsNameStart(name[0])) return false;
  for (unsigned char c : name)
    if (!IsNameChar(c)) return false;
  return !IsReservedWord(name);
}

// One aggregate argument is enough to make the whole function an aggregate; named items and
// keywords do not count as one.
bool Item::IsAggregate() const {
  if (kind != XEV_FUNCTION) return false;
  for (const EXPRARG& a : args)
    if (a.kind == XEV_ARG_AGGREGATE) return true;
  return false;
}

// The kind is part of the key: a function and a named item may share a name, and each is found
// under its own kind.
Item* Context::FindItem(WORD kind, std::string_view name) const {
  for (const auto& item : items)
    if (item->kind == kind && SameName(item->name, name)) return item.get();
  return nullptr;
}

// Named items and keywords are written alike in a text, so they are searched together. When both
// kinds have the name, the one that comes first in items wins.
Item* Context::FindValueItem(std::string_view name) const {
  for (const auto& item : items)
    if ((item->kind == XEV_NAMEDITEM || item->kind == XEV_KEYWORD) && SameName(item->name, name))
      return item.get();
  return nullptr;
}

// Unnamed expressions carry an empty name. An empty search must therefore find nothing, not the
// first unnamed expression.
Expression* Context::FindNamed(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (Expression* e : slots)
    if (e && !e->name.empty() && SameName(e->name, name)) return e;
  return nullptr;
}

Context* ContextFrom(HEXPRCTX handle) { return Contexts().Get(handle); }

// A handle is accepted only together with its own context, so a caller cannot reach an expression
// through another context's handle.
Expression* ExpressionFrom(Context* context, HEXPR handle) {
  if (!context) return nullptr;
  Expression* e = Expressions().Get(handle);
  return e && e->context == context ? e : nullptr;
}

// A new expression of the context with its handle, in no slot yet; null when the handle
// table is full.
static Expression* AllocateExpression(Context* context) {
  auto* e = new Expression;
  e->handle = Expressions().Add(e);
  if (!e->handle) {
    delete e;
    return nullptr;
  }
  e->context = context;
  return e;
}

// Takes the first free slot before it adds one, so ordinals freed by DestroyExpression are used
// again. With slots A, empty, C the new expression gets ordinal 1, not 3.
Expression* NewExpression(Context* context) {
  auto free = std::find(context->slots.begin(), context->slots.end(), nullptr);
  // Ordinals are words: a context holds at most 0xFFFF expressions.
  if (free == context->slots.end() && context->slots.size() >= 0xFFFF) return nullptr;
  auto* e = AllocateExpression(context);
  if (!e) return nullptr;
  if (free == context->slots.end()) {
    context->slots.push_back(e);
    e->ordinal = static_cast<WORD>(context->slots.size() - 1);
  } else {
    *free = e;
    e->ordinal = static_cast<WORD>(free - context->slots.begin());
  }
  context->Touch();
  return e;
}

// Fills a gap at a given ordinal and does not extend the slots: an ordinal past the end, or one
// already taken, gives null.
Expression* NewExpressionAt(Context* context, WORD ordinal) {
  if (ordinal >= context->slots.size() || context->slots[ordinal]) return nullptr;
  auto* e = AllocateExpression(context);
  if (!e) return nullptr;
  e->ordinal = ordinal;
  context->slots[ordinal] = e;
  context->Touch();
  return e;
}

// The other expressions keep their ordinals, so a gap may stay in the middle; only empty slots at
// the end are dropped. Destroying B in A, B, C leaves C at 2, and destroying C next shrinks the
// slots to A alone.
void DestroyExpression(Expression* e) {
  Context* c = e->context;
  c->slots[e->ordinal] = nullptr;
  while (!c->slots.empty() && !c->slots.back()) c->slots.pop_back();
  Expressions().Remove(e->handle);
  c->Touch();
  delete e;
}

// Connects the names in the tree to items and named expressions. The pointers in the nodes are not
// owned and go stale when the context changes, so code that reads n->item or n->formula has to
// call this first.
void Bind(Expression* e) {
  Context* c = e->context;
  // The binding is kept until the context's generation moves on, which makes repeated calls cheap.
  if (e->boundGeneration == c->generation || !e->root) return;
  Walk(e->root.get(), [&](Node* n) {
    if (n->op == Op::ItemRef) {
      n->item = c->FindValueItem(n->text);
      n->formula = n->item ? nullptr : c->FindNamed(n->text);
    } else if (n->op == Op::Call) {
      n->item = c->FindItem(XEV_FUNCTION, n->text);
      // An item wins over a named expression of the same name. A call can mean a named expression
      // only when it has no arguments, as in "Formula1()".
      n->formula = (n->item || !n->kids.empty()) ? nullptr : c->FindNamed(n->text);
    }
    if (n->formula == e) n->formula = nullptr;  // never through itself
  });
  e->boundGeneration = c->generation;
}

// The callback is looked up by name on first use: first through the owner's link procedure, then
// among the exports of the function module.
FARPROC ResolveCallback(Context* c, Item* item) {
  if (item->callback || item->callbackLooked) return item->callback;
  // Set before the search, so a failed search is remembered too and not repeated on each
  // evaluation. XEVADDEXPRESSIONITEM clears it when the item is loaded again.
  item->callbackLooked = true;
  if (item->callbackName.empty()) return nullptr;
  FARPROC p = c->link ? c->link(item->callbackName.c_str()) : nullptr;
  if (!p) p = win::FindExport(FUNMODULEHANDLE(), item->callbackName.c_str());
  item->callback = p;
  // The standard callback serves many functions, so the item's own name decides which builtin is
  // meant.
  if (p && p == StandardCallback()) item->builtin = FindBuiltin(item->name);
  return p;
}

// Tries Formula1, Formula2 and so on until neither an expression nor an item has the name. With
// Formula1 and Formula2 in use it returns "Formula3".
std::string GenerateName(Context* c) {
  for (unsigned n = 1;; ++n) {
    std::string name = "Formula" + std::to_string(n);
    if (!c->FindNamed(name) && !c->FindValueItem(name) && !c->FindItem(XEV_FUNCTION, name))
      return name;
  }
}

namespace {

// Checks items of all kinds as well as named expressions. The address in except, an item or an
// expression, lets the object being renamed keep its own name, for example to change only its
// case.
bool NameTaken(Context* c, std::string_view name, const void* except) {
  for (const auto& item : c->items)
    if (item.get() != except && SameName(item->name, name)) return true;
  Expression* e = c->FindNamed(name);
  return e && e != except;
}

// Nodes of an expression that refer to an item or to a named expression.
bool RefersTo(const Node* n, const Item* item, const Expression* formula) {
  if (n->op != Op::ItemRef && n->op != Op::Call) return false;
  // Callers pass either an item or a formula and null for the other; the item decides when it is
  // given.
  return item ? n->item == item : n->formula == formula;
}

// The expressions that refer to the target directly. The formula itself is left out, since Bind
// does not let an expression refer to itself.
std::vector<Expression*> Users(Context* c, const Item* item, const Expression* formula) {
  std::vector<Expression*> users;
  for (Expression* e : c->slots) {
    if (!e || e == formula) continue;
    // The comparison is by pointer, so the nodes must hold current bindings before they are
    // walked.
    Bind(e);
    bool uses = false;
    Walk(e->root.get(), [&](Node* n) { uses = uses || RefersTo(n, item, formula); });
    if (uses) users.push_back(e);
  }
  return users;
}

// Writes `name` into the text of every user in place of its references to the item or
// formula, then parses the users again.
void RewriteUsers(Context* c, const std::vector<Expression*>& users, const Item* item,
                  const Expression* formula, std::string_view name) {
  std::string written = WrittenName(name);
  for (Expression* e : users) {
    std::vector<std::pair<uint16_t, uint16_t>> spans;
    Walk(e->root.get(), [&](Node* n) {
      if (RefersTo(n, item, formula)) spans.push_back({n->nameStart, n->nameLength});
    });
    // Replacing from the last span to the first keeps the earlier offsets right. Renaming A to Net
    // in "A+A" has spans at 0 and 2: first "A+Net", then "Net+Net". From the front, offset 2 would
    // already lie inside the first "Net".
    std::sort(spans.begin(), spans.end());
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
      e->text.replace(it->first, it->second, written);
  }
  // The users are parsed only after the new name is in place in the context, so callers must set
  // the item's or expression's name before they call this.
  c->Touch();
  for (Expression* e : users) {
    ParseResult r = Parse(c, e->text, e);
    if (r.ok) {
      e->shape = r.shape;
      // An expression whose root is XEV_LONG is recorded as text, the same rule as in
      // XEVPARSESTRING.
      e->type = r.root->type == XEV_LONG ? XEV_TEXT : r.root->type;
      e->root = std::move(r.root);
      e->boundGeneration = c->generation;
    } else {
      // The old tree keeps working under the old binding; it is bound again on use.
      e->boundGeneration = 0;
    }
  }
}

void DeleteItem(Context* c, Item* item) {
  // The context owns its items, so erasing one frees it. Nodes may still point to it until the
  // generation changes and Bind looks the name up again.
  auto it = std::find_if(c->items.begin(), c->items.end(),
                         [&](const auto& p) { return p.get() == item; });
  if (it != c->items.end()) c->items.erase(it);
  c->Touch();
}

}  // namespace

}  // namespace xev

using namespace xev;

extern "C" {

HEXPRCTX XEVCREATEEC(HWND owner, XEVLINKPROC link, XEVRENAMEPROC rename, WORD option) {
  auto* c = new Context;
  c->handle = Contexts().Add(c);
  if (!c->handle) {
    delete c;
    return nullptr;
  }
  c->owner = owner;
  c->link = link;
  c->rename = rename;
  c->option = option;
  return c->handle;
}

BOOL XEVDESTROYEC(HEXPRCTX context) {
  Context* c = ContextFrom(context);
  // A nonzero depth or evaluating means that a callback is running inside a call that will go on
  // using this context, so destroying it is refused.
  if (!c || c->depth > 0 || c->evaluating > 0) return FALSE;
  // The expressions are deleted here directly, because DestroyExpression shortens the slots and
  // would disturb this loop.
  for (Expression* e : c->slots)
    if (e) {
      Expressions().Remove(e->handle);
      delete e;
    }
  Contexts().Remove(context);
  delete c;
  return TRUE;
}

void XEVSETUSERLONG(HEXPRCTX context, LPARAM value) {
  if (Context* c = ContextFrom(context)) c->user = value;
}
LPARAM XEVGETUSERLONG(HEXPRCTX context) {
  Context* c = ContextFrom(context);
  return c ? c->user : 0;
}
void XEVSETDELPERMISSIONCALLBACK(HEXPRCTX context, XEVDELPERMPROC proc) {
  if (Context* c = ContextFrom(context)) c->delPermission = proc;
}
void XEVSETLISTVALUESCALLBACK(HEXPRCTX context, XEVLISTVALUESPROC proc) {
  if (Context* c = ContextFrom(context)) c->listValues = proc;
}
void XEVSETNUMBERTEXTPROC(HEXPRCTX context, XEVNUMTEXTPROC proc) {
  if (Context* c = ContextFrom(context)) c->numberText = proc;
}
void XEVSETHELPPATH(HEXPRCTX context, LPCSTR directory, HINSTANCE instance) {
  if (Context* c = ContextFrom(context)) {
    c->helpPath = CopyName(directory, 259);
    c->helpInstance = instance;
  }
}
// Null or empty pictures leave the present setting alone, so a caller can change one of the three.
void XEVSETDATEPICTURE(HEXPRCTX context, LPCSTR date, LPCSTR dateTime, LPCSTR time) {
  Context* c = ContextFrom(context);
  if (!c) return;
  if (date && *date) c->datePicture = CopyName(date, 63);
  if (dateTime && *dateTime) c->dateTimePicture = CopyName(dateTime, 63);
  if (time && *time) c->timePicture = CopyName(time, 63);
}
void XEVSETDATECONVERT(HEXPRCTX context, LPCSTR date, LPCSTR dateTime, LPCSTR time,
                       WORD options) {
  Context* c = ContextFrom(context);
  if (!c) return;
  // Unlike the pictures above, these are replaced each time: null clears the setting.
  c->dateWrap = CopyName(date, 63);
  c->dateTimeWrap = CopyName(dateTime, 63);
  c->timeWrap = CopyName(time, 63);
  c->dateOptions = options;
}

BOOL XEVADDEXPRESSIONITEM(HEXPRCTX context, const EXPRITEM* record) {
  Context* c = ContextFrom(context);
  if (!c || !record) return FALSE;
  if (record->kind != XEV_FUNCTION && record->kind != XEV_NAMEDITEM && record->kind != XEV_KEYWORD)
    return FALSE;
  // Only functions may be declared with types up to XEV_ANY; named items and keywords stop at
  // XEV_LONG.
  if (record->type > (record->kind == XEV_FUNCTION ? XEV_ANY : XEV_LONG)) return FALSE;
  std::string name = CopyName(record->name, XEV_MAX_NAME);
  // The name must also end within the record's own array, so a record without a terminator there
  // is refused.
  if (name.empty() || name.size() > XEV_MAX_NAME || memchr(record->name, 0, sizeof record->name) == nullptr)
    return FALSE;
  if (record->kind == XEV_FUNCTION && record->argCount > XEV_MAX_ARGS) return FALSE;
  for (WORD i = 0; record->kind == XEV_FUNCTION && i < record->argCount; ++i)
    if (record->args[i].kind > XEV_ARG_AGGREGATE || record->args[i].type > XEV_ANY) return FALSE;
  // A named expression of that name would make references ambiguous.
  if (c->FindNamed(name)) return FALSE;
  Item* item = c->FindItem(record->kind, name);
  // A running evaluation may hold pointers to this item, so it cannot be replaced now. Adding a
  // new item stays possible.
  if (item && c->evaluating) return FALSE;
  if (!item) {
    // The smallest number no other item has: owners reload their items many times.
    WORD id = 1;
    // Starts again from the first item after each collision: with ids 1, 2 and 4 in use it tries 1
    // and 2 and settles on 3. The id is a WORD, so wrapping to 0 means that none is free.
    for (bool taken = true; taken;) {
      taken = false;
      for (const auto& other : c->items)
        if (other->id == id) taken = true;
      if (taken && ++id == 0) return FALSE;
    }
    // Items are held by pointer, so growing the vector does not move the ones that nodes already
    // refer to.
    c->items.push_back(std::make_unique<Item>());
    item = c->items.back().get();
    item->id = id;
  }
  item->kind = record->kind;
  item->type = record->type;
  item->name = name;
  item->callbackName = CopyName(record->callbackName, 64);
  item->callback = record->callback;
  item->callbackLooked = false;
  // Must be set before args is assigned below: a count of 0 for named items and keywords leaves
  // their argument list empty.
  item->argCount = record->kind == XEV_FUNCTION ? record->argCount : 0;
  item->itemClass = record->itemClass;
  item->args.assign(record->args, record->args + item->argCount);
  item->builtin = nullptr;
  // Covers a callback given as a pointer; one given by name gets its builtin later in
  // ResolveCallback.
  if (item->kind == XEV_FUNCTION && item->callback && item->callback == StandardCallback())
    item->builtin = FindBuiltin(item->name);
  c->Touch();
  return TRUE;
}

BOOL XEVDELETEEXPITEM(HEXPRCTX context, WORD kind, LPCSTR name, XEVDELEXPPROC proc) {
  Context* c = ContextFrom(context);
  if (!c || !name || c->evaluating) return FALSE;
  Item* item = c->FindItem(kind, name);
  if (!item) return FALSE;
  // The users have to be collected before the deletion, while their nodes still lead to the item.
  // They are kept as handles because proc may destroy some of them.
  std::vector<Expression*> users = Users(c, item, nullptr);
  std::vector<HEXPR> handles;
  for (Expression* e : users) handles.push_back(e->handle);
  DeleteItem(c, item);
  if (proc) {
    // Keeps proc from destroying the context, which the loop and the decrement after it still use.
    ++c->depth;
    for (HEXPR h : handles)
      if (ExpressionFrom(c, h)) proc(context, h, kind, 0);
    --c->depth;
  }
  return TRUE;
}

// Deletes like XEVDELETEEXPITEM but tells nobody; expressions that use the name stay and find it
// unbound at their next Bind.
BOOL XEVDELEXPITEMNOCHECK(HEXPRCTX context, WORD kind, LPCSTR name) {
  Context* c = ContextFrom(context);
  if (!c || !name || c->evaluating) return FALSE;
  Item* item = c->FindItem(kind, name);
  if (!item) return FALSE;
  DeleteItem(c, item);
  return TRUE;
}

BOOL XEVDELETEALLECVARS(HEXPRCTX context) {
  Context* c = ContextFrom(context);
  if (!c || c->evaluating) return FALSE;
  // Only named items go; functions and keywords stay.
  std::erase_if(c->items, [](const auto& p) { return p->kind == XEV_NAMEDITEM; });
  c->Touch();
  return TRUE;
}

BOOL XEVRENAMEEXPRESSIONITEM(HEXPRCTX context, WORD kind, LPCSTR oldName, LPCSTR newName) {
  Context* c = ContextFrom(context);
  if (!c || !oldName || !newName || c->evaluating) return FALSE;
  std::string to = CopyName(newName, XEV_MAX_NAME);
  if (to.empty() || to.size() > XEV_MAX_NAME) return FALSE;
  if (kind == XEV_NAMEDEXPR) {
    Expression* e = c->FindNamed(oldName);
    if (!e || !ValidName(to) || NameTaken(c, to, e)) return FALSE;
    // Saved because e->name is overwritten before the owner's callback is told of both names.
    std::string from = e->name;
    std::vector<Expression*> users = Users(c, nullptr, e);
    e->name = to;
    // A name given by the caller no longer counts as generated, even if it looks like "Formula3".
    e->generatedName = false;
    RewriteUsers(c, users, nullptr, e, to);
    if (c->rename) {
      ++c->depth;
      c->rename(context, from.c_str(), to.c_str());
      --c->depth;
    }
    return TRUE;
  }
  Item* item = c->FindItem(kind, oldName);
  // An item's new name need not pass ValidName, as RewriteUsers quotes it in the texts where
  // needed.
  if (!item || NameTaken(c, to, item)) return FALSE;
  std::vector<Expression*> users = Users(c, item, nullptr);
  item->name = to;
  RewriteUsers(c, users, item, nullptr, to);
  return TRUE;
}

BOOL XEVENUMEXPITEMS(HEXPRCTX context, WORD kind, XEVENUMITEMPROC proc, LPVOID user) {
  Context* c = ContextFrom(context);
  if (!c || !proc) return FALSE;
  // The callback may rename or delete items: it works on a copy of the names.
  std::vector<std::string> names;
  for (const auto& item : c->items)
    if (item->kind == kind) names.push_back(item->name);
  // While depth is raised the context cannot be destroyed from inside the callback.
  ++c->depth;
  for (const std::string& name : names) {
    // Skips names that an earlier callback deleted or renamed; items added meanwhile are not
    // visited.
    if (!c->FindItem(kind, name)) continue;
    char buffer[XEV_MAX_NAME + 1];
    memcpy(buffer, name.c_str(), name.size() + 1);
    if (!proc(context, buffer, user)) break;
  }
  --c->depth;
  return TRUE;
}

BOOL XEVISITEMAGGREGATE(HEXPRCTX context, LPCSTR functionName) {
  Context* c = ContextFrom(context);
  if (!c || !functionName) return FALSE;
  Item* item = c->FindItem(XEV_FUNCTION, functionName);
  return item && item->IsAggregate();
}

HEXPR XEVPARSESTRING(HEXPRCTX context, LPCSTR text, LPCSTR name, LPEXPRERROR error,
                     LPWORD dataType) {
  if (error) *error = EXPRERROR{};
  Context* c = ContextFrom(context);
  if (!c || !text) {
    SetError(error, XEVERR_SYNTAX, 0, 0, "Kein Ausdruck");
    return nullptr;
  }
  std::string wanted;
  if (name && *name) {
    // The higher limit lets an overlong name arrive still too long, so ValidName refuses it
    // instead of accepting a cut one.
    wanted = CopyName(name, XEV_MAX_NAME + 1);
    if (!ValidName(wanted)) {
      SetError(error, XEVERR_BADNAME, 0, 0, "Ung\xFCltiger Name f\xFCr einen Ausdruck");
      return nullptr;
    }
    if (NameTaken(c, wanted, nullptr)) {
      SetError(error, XEVERR_NAMEINUSE, 0, 0, "Der Name ist schon vergeben");
      return nullptr;
    }
  }
  // Parsing comes before NewExpression, so a text with errors leaves no empty slot behind.
  ParseResult r = Parse(c, text, nullptr);
  if (!r.ok) {
    if (error) *error = r.error;
    return nullptr;
  }
  Expression* e = NewExpression(c);
  if (!e) {
    SetError(error, XEVERR_NOMEMORY, 0, 0, "Zu viele Ausdr\xFC" "cke");
    return nullptr;
  }
  e->text = text;
  e->shape = r.shape;
  e->type = r.root->type == XEV_LONG ? XEV_TEXT : r.root->type;
  e->root = std::move(r.root);
  // A null name leaves the expression unnamed, an empty one asks for a generated name, and any
  // other text is used as given.
  if (name) {
    e->generatedName = !*name;
    e->name = *name ? wanted : GenerateName(c);
  }
  // The name is set after NewExpression, so the context must change once more: older expressions
  // may refer to the new name.
  c->Touch();
  e->boundGeneration = 0;
  if (dataType) *dataType = e->type;
  return e->handle;
}

// Refused while this expression is being evaluated, for instance from a callback it has called,
// since its tree is still in use.
BOOL XEVDESTROYEXP(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e || e->evaluating) return FALSE;
  DestroyExpression(e);
  return TRUE;
}

HEXPR XEVCLONEEXPRESSION(HEXPRCTX context, HEXPR expression) {
  Context* c = ContextFrom(context);
  Expression* e = ExpressionFrom(c, expression);
  if (!e) return nullptr;
  std::string text = e->text;
  EXPRERROR error;
  // The copy of an unnamed expression stays unnamed; a named one gets a generated name, because
  // the original keeps its own.
  return XEVPARSESTRING(context, text.c_str(), e->name.empty() ? nullptr : "", &error, nullptr);
}

BOOL XEVENUMEXPRESSIONS(HEXPRCTX context, XEVENUMEXPPROC proc, LPARAM user) {
  Context* c = ContextFrom(context);
  if (!c || !proc) return FALSE;
  // Handles are collected first and checked again before each call, since the callback may destroy
  // expressions and so shift or shorten the slots.
  std::vector<HEXPR> handles;
  for (Expression* e : c->slots)
    if (e) handles.push_back(e->handle);
  ++c->depth;
  for (HEXPR h : handles) {
    if (!ExpressionFrom(c, h)) continue;
    if (!proc(context, h, user)) break;
  }
  --c->depth;
  return TRUE;
}

// Counts slots, gaps included, so it is the upper bound for ordinals. A loop up to it must accept
// null from XEVHEXPFROMORDINAL.
WORD XEVGETEXPRESSIONCOUNT(HEXPRCTX context) {
  Context* c = ContextFrom(context);
  return c ? static_cast<WORD>(c->slots.size()) : 0;
}

// Returns an int so that -1 for a bad handle differs from the possible ordinals.
int XEVGETEXPRESSIONORDINAL(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e ? e->ordinal : -1;
}

HEXPR XEVHEXPFROMORDINAL(HEXPRCTX context, WORD ordinal) {
  Context* c = ContextFrom(context);
  if (!c || ordinal >= c->slots.size() || !c->slots[ordinal]) return nullptr;
  return c->slots[ordinal]->handle;
}

HEXPR XEVHEXPFROMNAME(HEXPRCTX context, LPCSTR name) {
  Context* c = ContextFrom(context);
  if (!c || !name) return nullptr;
  // Reads two characters more than a name may have, for the "()", and one beyond that, so an
  // overlong name is not cut down to one that matches.
  std::string_view n(name, strnlen(name, XEV_MAX_NAME + 3));
  // Callers sometimes hand the name as listed, with its "()".
  if (n.size() > 2 && n.substr(n.size() - 2) == "()") n.remove_suffix(2);
  Expression* e = c->FindNamed(n);
  return e ? e->handle : nullptr;
}

int XEVGETEXPRESSIONNAME(HEXPRCTX context, HEXPR expression, WORD size, LPSTR buffer) {
  return CopyOutField(context, expression, &Expression::name, size, buffer);
}
int XEVGETEXPRESSIONNAMELENGTH(HEXPRCTX context, HEXPR expression) {
  return FieldLength(context, expression, &Expression::name);
}
int XEVGETEXPRESSIONTEXT(HEXPRCTX context, HEXPR expression, WORD size, LPSTR buffer) {
  return CopyOutField(context, expression, &Expression::text, size, buffer);
}
int XEVGETEXPRESSIONTEXTLENGTH(HEXPRCTX context, HEXPR expression) {
  return FieldLength(context, expression, &Expression::text);
}
int XEVGETEXTENDEDTEXT(HEXPRCTX context, HEXPR expression, WORD flag, WORD size, LPSTR buffer) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  std::string text;
  if (!e || !ExtendedText(e, flag, &text)) {
    if (buffer && size) *buffer = 0;
    return 0;
  }
  return CopyOut(text, size, buffer);
}
int XEVGETEXTENDEDTEXTLENGTH(HEXPRCTX context, HEXPR expression, WORD flag) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  std::string text;
  if (!e || !ExtendedText(e, flag, &text)) return 0;
  return static_cast<int>(text.size());
}

// An unnamed expression gives FALSE, whatever its flag says.
BOOL XEVISEXPNAMEGENERATED(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e && !e->name.empty() && e->generatedName;
}

BOOL XEVISEXPRANGE(HEXPRCTX context, HEXPR expression, WORD shape) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e && (shape == XEV_LIST || shape == XEV_RANGE) && e->shape == shape;
}

namespace {
bool IsConstant(const Node* n) {
  switch (n->op) {
    case Op::Number: case Op::Text: case Op::Date: case Op::Null: return true;
    // A negative literal such as -5 may be held as Neg over a number; Neg over anything else is
    // not a constant.
    case Op::Neg: return n->kids[0]->op == Op::Number;
    default: return false;
  }
}
// The item when the whole expression is a single named item, else null. Keywords and references to
// named expressions do not qualify.
Item* SimpleInput(Expression* e) {
  Bind(e);
  const Node* n = e->root.get();
  if (n && n->op == Op::ItemRef && n->item && n->item->kind == XEV_NAMEDITEM) return n->item;
  return nullptr;
}
bool UsesAggregate(Expression* e, int depth) {
  // Named expressions may refer to each other in a circle, which Bind does not prevent, so the
  // depth limit is what ends the search.
  if (depth > 64) return false;
  Bind(e);
  bool found = false;
  Walk(e->root.get(), [&](Node* n) {
    if (found) return;
    if (n->item && n->op == Op::Call && n->item->IsAggregate()) found = true;
    else if (n->formula && UsesAggregate(n->formula, depth + 1)) found = true;
  });
  return found;
}
}  // namespace

BOOL XEVISEXPRESSIONSIMPLE(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e || !e->root) return FALSE;
  return IsConstant(e->root.get()) || SimpleInput(e) != nullptr;
}
BOOL XEVISEXPRESSIONSIMPLEINPUT(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e && SimpleInput(e) != nullptr;
}
// 0 means that the expression is not a simple input, or that its item has class 0.
WORD XEVGETSIMPLEINPUTSUBCLASS(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  Item* item = e ? SimpleInput(e) : nullptr;
  return item ? item->itemClass : 0;
}
WORD XEVGETEXPRESSIONDATATYPE(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e ? e->type : 0xFFFF;
}

// Compares names rather than bound pointers, so a reference is also found when its item has been
// deleted.
BOOL XEVISITEMUSED(HEXPRCTX context, HEXPR expression, WORD kind, LPCSTR name) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e || !name) return FALSE;
  Bind(e);
  bool used = false;
  Walk(e->root.get(), [&](Node* n) {
    if (used || (n->op != Op::ItemRef && n->op != Op::Call)) return;
    if (!SameName(n->text, name)) return;
    // The syntax separates functions from value items. A name bound to nothing counts as a named
    // expression too, so an unresolved call answers TRUE for both XEV_FUNCTION and XEV_NAMEDEXPR.
    switch (kind) {
      case XEV_FUNCTION: used = n->op == Op::Call && !n->formula; break;
      case XEV_NAMEDITEM:
      case XEV_KEYWORD: used = n->op == Op::ItemRef && !n->formula; break;
      case XEV_NAMEDEXPR: used = n->formula != nullptr || !n->item; break;
    }
  });
  return used;
}

BOOL XEVISAGGREGATEUSED(HEXPRCTX context, HEXPR expression) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  return e && UsesAggregate(e, 0);
}

BOOL XEVVALIDNAME(HEXPRCTX context, LPCSTR name, WORD reserved1, WORD reserved2) {
  if (!name) return FALSE;
  return ValidName(std::string_view(name, strnlen(name, XEV_MAX_NAME + 1)));
}

// Turns any text into a usable name and returns whether characters had to be replaced or added.
// The out buffer must hold XEV_MAX_NAME + 1 bytes.
BOOL XEVINPUTNAMEISKEYWORD(LPCSTR name, LPSTR out) {
  if (!name || !out) return FALSE;
  std::string n = CopyName(name, XEV_MAX_NAME);
  if (n.size() > XEV_MAX_NAME) n.resize(XEV_MAX_NAME);
  bool changed = false;
  if (n.empty()) {
    n = "_";
    changed = true;
  }
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char ch = n[i];
    if (i == 0 ? !IsNameStart(ch) : !IsNameChar(ch)) {
      n[i] = '_';
      changed = true;
    }
  }
  // An underscore is added to a reserved word, or takes the place of its last character when the
  // name is already at full length.
  if (IsReservedWord(n)) {
    if (n.size() < XEV_MAX_NAME) n += '_';
    else n.back() = '_';
    changed = true;
  }
  memcpy(out, n.c_str(), n.size() + 1);
  return changed;
}

}  // extern "C"
