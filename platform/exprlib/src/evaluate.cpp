// Evaluation of an expression tree to a number, date or text, with SQL's NULL rules for
// numbers and dates (an operation on NULL gives NULL; AND, OR and NOT are three-valued),
// and the callback protocols of named items and functions.
#include <algorithm>
#include <cstring>

#include "platform/exprlib/src/expr_internal.h"
#include "platform/win/win_kernel.h"

namespace xev {
namespace {

// Bounds how deeply evaluations may nest within one context, including those that callbacks start.
constexpr int kMaxFormulaDepth = 64;

const DbNumber& One() {
  static DbNumber one = [] {
    DbNumber n;
    NumFromInt64(1, &n);
    return n;
  }();
  return one;
}
const DbNumber& Zero() {
  static DbNumber zero = [] {
    DbNumber n;
    NumFromInt64(0, &n);
    return n;
  }();
  return zero;
}

// Truth values are ordinary numbers: 1, 0 or NULL.
void SetBool(Value* out, int truth) {  // -1 = unknown (NULL)
  out->type = XEV_NUMBER;
  if (truth < 0) NumSetNull(&out->number);
  else out->number = truth ? One() : Zero();
}

// 1 true, 0 false, -1 NULL.
int Truth(const Value& v) {
  // Text is never unknown here: an empty text is false and any other is true. For numbers and
  // dates a length of 0 is NULL, and any nonzero value, -5 included, is true.
  if (v.type == XEV_TEXT) return v.text.empty() ? 0 : 1;
  if (v.number.len == 0) return -1;
  return NumSign(&v.number) != 0 ? 1 : 0;
}

// Unlike in Truth, an empty text does count as NULL here, so IS NULL holds for ''.
bool IsNull(const Value& v) { return v.type == XEV_TEXT ? v.text.empty() : v.number.len == 0; }

// The text of a value for ||: numbers in plain decimal form, dates as ISO text.
std::string TextOf(const Value& v) {
  if (v.type == XEV_TEXT) return v.text;
  if (v.number.len == 0) return {};
  if (v.type == XEV_DATE) {
    int y, mo, d, h, mi, s, us;
    if (!NumToDateTime(&v.number, &y, &mo, &d, &h, &mi, &s, &us)) return {};
    char buf[40];
    // The time is written only when some part of it is set: midnight gives "2024-05-01", five past
    // one "2024-05-01 13:05:00".
    if (h || mi || s || us)
      snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    else
      snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    return buf;
  }
  char buf[NUM_TEXT_MAX];
  int n = NumToText(&v.number, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

// The text ToText and || make of a value: a number in the context's own form when its
// owner gave one, else as TextOf writes it.
std::string ShownText(const Context* c, const Value& v) {
  // Only numbers that are not NULL go to the owner's procedure; when it returns 0, TextOf takes
  // over. Comparisons and LIKE call TextOf directly, so the owner's form does not change their
  // results.
  if (c->numberText && v.type == XEV_NUMBER && v.number.len != 0) {
    char buf[256] = {};
    if (c->numberText(&v.number, buf, sizeof buf)) return buf;
  }
  return TextOf(v);
}

// Orders by bytes, so case counts and "B" comes before "a". When one text begins the other, the
// shorter comes first: "ab" before "abc".
int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  int r = memcmp(a.data(), b.data(), n);
  if (r) return r;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// -2 when either side is NULL, else <0, 0, >0.
int Compare(const Value& a, const Value& b) {
  if ((a.type != XEV_TEXT && a.number.len == 0) || (b.type != XEV_TEXT && b.number.len == 0)) return -2;
  // One text side makes it a text comparison: the number 10 against the text '9' compares "10"
  // with "9" and is less.
  if (a.type == XEV_TEXT || b.type == XEV_TEXT) return CompareText(TextOf(a), TextOf(b));
  int r = NumCompare(&a.number, &b.number);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// SQL LIKE: % any run, _ one character; case counts.
bool Like(std::string_view s, std::string_view p) {
  size_t si = 0, pi = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '_' || p[pi] == s[si])) {
      ++si, ++pi;
    } else if (pi < p.size() && p[pi] == '%') {
      // Remembers the latest % and tries it with an empty run first. On a mismatch the run grows
      // by one character. For "abcbd" and "a%bd", "b" fits at 1 but "c" is not "d", so the run
      // grows to "bc" and "bd" then fits.
      starP = pi++;
      starS = si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

// Copies the fields of an item that a callback may invalidate (it may replace the item).
struct CallTarget {
  FARPROC proc;
  WORD id;
  WORD type;
  std::string name;
};

// False means that the item could not be evaluated; NULL or an empty text is a normal result with
// true. Items of type XEV_LONG have no value here and fail.
bool ItemValue(Context* c, Item* item, Value* out) {
  out->type = item->type == XEV_LONG ? XEV_TEXT : static_cast<uint8_t>(item->type);
  out->text.clear();
  NumSetNull(&out->number);
  if (item->type == XEV_LONG) return false;
  CallTarget t{ResolveCallback(c, item), item->id, item->type, item->name};
  if (!t.proc) return false;
  auto proc = ProcAs<XEVITEMPROC>(t.proc);
  if (t.type != XEV_TEXT) {
    DbNumber r{};
    // A zero return from the callback means NULL, not an error. A malformed number, however, fails
    // the evaluation.
    if (proc(c->handle, t.id, sizeof r, &r, t.name.c_str())) {
      if (!NumIsValid(&r)) return false;
      out->number = r;
    }
    return true;
  }
  // Text takes two calls: the first, with size 0, asks for the size including the terminator, and
  // the second fills the buffer. A size of 0 or 1 is an empty text and saves the second call.
  WORD needed[2] = {0, 0};
  if (!proc(c->handle, t.id, 0, needed, t.name.c_str())) return true;
  size_t size = needed[0];
  if (size <= 1) return true;
  if (size > XEV_MAX_TEXT + 1) size = XEV_MAX_TEXT + 1;
  std::string buffer(size, '\0');
  if (!proc(c->handle, t.id, static_cast<WORD>(size), buffer.data(), t.name.c_str())) return true;
  // The callback may write less than it announced, so the text ends at the first zero byte.
  buffer.resize(strnlen(buffer.data(), size));
  out->text = std::move(buffer);
  return true;
}

bool CallFunction(Context* c, Node* n, Value* out) {
  Item* fn = n->item;
  size_t count = n->kids.size();
  // These arrays set the precondition: a call node may have at most XEV_MAX_ARGS arguments.
  Value args[XEV_MAX_ARGS];
  bool omitted[XEV_MAX_ARGS] = {};
  for (size_t i = 0; i < count; ++i) {
    Node* k = n->kids[i].get();
    if (k->omitted) {
      omitted[i] = true;
      args[i].type = k->type;
      continue;
    }
    bool aggregate = i < fn->args.size() && fn->args[i].kind == XEV_ARG_AGGREGATE;
    // For an aggregate over "Amount" the callback gets the text "Amount". An argument that is
    // itself a calculation is evaluated like the others.
    if (aggregate && k->op == Op::ItemRef && !k->formula) {
      // Aggregates get the item's name; the owner knows where its values are.
      args[i].type = XEV_TEXT;
      args[i].text = k->text;
      continue;
    }
    if (!EvaluateNode(c, k, &args[i])) return false;
  }
  out->type = n->type == XEV_LONG ? XEV_TEXT : n->type;
  out->text.clear();
  NumSetNull(&out->number);
  // Functions of the standard callback are computed directly, without string blocks. If no builtin
  // has the name, the call goes on through the callback protocol below.
  if (fn->builtin || ResolveCallback(c, fn) == StandardCallback()) {
    if (!fn->builtin) fn->builtin = FindBuiltin(fn->name);
    if (fn->builtin) {
      for (size_t i = 0; i < count; ++i)
        if (omitted[i]) args[i] = Value{};
      static const Builtin* const toText = FindBuiltin("ToText");
      // ToText of a number takes the same way as ||, so the owner's number form appears in both.
      if (fn->builtin == toText && count == 1 && args[0].type == XEV_NUMBER) {
        out->text = ShownText(c, args[0]);
        return true;
      }
      return fn->builtin->eval(args, static_cast<int>(count), out);
    }
  }
  CallTarget t{ResolveCallback(c, fn), fn->id, n->type, fn->name};  // the call's own type (XEV_ANY)
  if (!t.proc) return false;
  XEVARG slots[XEV_MAX_ARGS + 1];
  // An omitted argument keeps its zeroed slot, which is how the callback can tell it from a given
  // one.
  memset(slots, 0, sizeof slots);
  // Blocks made for text arguments belong to this function. They are freed at the end whether or
  // not the call succeeded; entries left at 0 were not allocated.
  DWORD blocks[XEV_MAX_ARGS] = {};
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    if (omitted[i]) continue;
    if (args[i].type == XEV_TEXT) {
      blocks[i] = NewStringBlock(args[i].text, static_cast<UINT>(args[i].text.size() + 1));
      if (!blocks[i]) ok = false;
      slots[i].text = blocks[i];
    } else {
      // Points into args, which stays in place until the callback has returned.
      slots[i].number = &args[i].number;
    }
  }
  auto proc = ProcAs<XEVFUNCPROC>(t.proc);
  if (ok) {
    if (t.type == XEV_TEXT || t.type == XEV_LONG) {
      // Starts with a block of 256 bytes. The callback gets the structure by address, and the
      // block named there afterwards is the one that is read and freed.
      XEVSTRRESULT result{256, NewStringBlock("", 256)};
      if (!result.block) {
        ok = false;
      } else {
        // Here a zero return is a failure, unlike in ItemValue, where it stands for NULL.
        ok = proc(c->handle, t.id, result.size, &result, t.name.c_str(), slots) != 0;
        if (ok) out->text = ReadStringBlock(result.block);
        FreeStringBlock(result.block);
      }
    } else {
      DbNumber r{};
      ok = proc(c->handle, t.id, sizeof r, &r, t.name.c_str(), slots) != 0;
      if (ok && !NumIsValid(&r)) ok = false;
      if (ok) out->number = r;
    }
  }
  for (size_t i = 0; i < count; ++i)
    if (blocks[i]) FreeStringBlock(blocks[i]);
  return ok;
}

// While an expression is evaluated, callbacks may evaluate others but cannot destroy it,
// delete or rename items, or replace the context's contents (those calls refuse).
bool EvaluateFormula(Context* c, Expression* f, Value* out) {
  // Stops circles: if A uses B and B uses A, the second entry into A finds it already evaluating
  // and the whole evaluation fails. The limit also stops long chains and expressions without a
  // tree.
  if (f->evaluating || c->evaluating >= kMaxFormulaDepth || !f->root) return false;
  // Both counters must go down again on each way out, so there is no return between here and the
  // decrements.
  ++f->evaluating;
  ++c->evaluating;
  Bind(f);
  bool ok = EvaluateNode(c, f->root.get(), out);
  --c->evaluating;
  --f->evaluating;
  return ok;
}

bool Arithmetic(Op op, const Value& a, const Value& b, Value* out) {
  switch (op) {
    case Op::Add: return NumAdd(&out->number, &a.number, &b.number);
    case Op::Sub: return NumSub(&out->number, &a.number, &b.number);
    case Op::Mul: return NumMul(&out->number, &a.number, &b.number);
    case Op::Div: return NumDiv(&out->number, &a.number, &b.number);
    default: return false;
  }
}

}  // namespace

// Returns false when the value cannot be computed, and out is then not to be used. NULL is a value
// and returns true.
bool EvaluateNode(Context* c, Node* n, Value* out) {
  switch (n->op) {
    case Op::Number:
      out->type = XEV_NUMBER;
      out->number = n->number;
      return true;
    case Op::Date:
      out->type = XEV_DATE;
      out->number = n->number;
      return true;
    case Op::Text:
      out->type = XEV_TEXT;
      out->text = n->text;
      return true;
    case Op::Null:
      // A NULL keeps the text type when the parser gave it one and otherwise counts as a number.
      out->type = n->type == XEV_TEXT ? XEV_TEXT : XEV_NUMBER;
      out->text.clear();
      NumSetNull(&out->number);
      return true;
    case Op::ItemRef:
      if (n->item) return ItemValue(c, n->item, out);
      if (n->formula) return EvaluateFormula(c, n->formula, out);
      // The name is bound neither to an item nor to a named expression, for example after its item
      // was deleted.
      return false;
    case Op::Call:
      if (n->item) return CallFunction(c, n, out);
      if (n->formula) return EvaluateFormula(c, n->formula, out);
      return false;
    case Op::Neg: {
      if (!EvaluateNode(c, n->kids[0].get(), out)) return false;
      out->type = XEV_NUMBER;
      return NumNeg(&out->number, &out->number);
    }
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: {
      Value a, b;
      if (!EvaluateNode(c, n->kids[0].get(), &a) || !EvaluateNode(c, n->kids[1].get(), &b))
        return false;
      // The type comes from the parsed node, not from the operands at hand.
      out->type = n->type;
      return Arithmetic(n->op, a, b, out);
    }
    case Op::Concat: {
      Value a, b;
      if (!EvaluateNode(c, n->kids[0].get(), &a) || !EvaluateNode(c, n->kids[1].get(), &b))
        return false;
      out->type = XEV_TEXT;
      // A NULL operand adds nothing, so 'a' || NULL gives 'a' rather than NULL.
      out->text = ShownText(c, a);
      out->text += ShownText(c, b);
      if (out->text.size() > XEV_MAX_TEXT) out->text.resize(XEV_MAX_TEXT);
      return true;
    }
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
      Value a, b;
      if (!EvaluateNode(c, n->kids[0].get(), &a) || !EvaluateNode(c, n->kids[1].get(), &b))
        return false;
      int r = Compare(a, b);
      if (r == -2) {
        SetBool(out, -1);
        return true;
      }
      bool t = false;
      switch (n->op) {
        case Op::Eq: t = r == 0; break;
        case Op::Ne: t = r != 0; break;
        case Op::Lt: t = r < 0; break;
        case Op::Le: t = r <= 0; break;
        case Op::Gt: t = r > 0; break;
        default: t = r >= 0; break;
      }
      SetBool(out, t);
      return true;
    }
    case Op::And:
    case Op::Or:
    case Op::Range: {
      // A range node typed as a number is evaluated like AND; with another type it has no single
      // value and fails.
      if (n->op == Op::Range && n->type != XEV_NUMBER) return false;
      Value a, b;
      if (!EvaluateNode(c, n->kids[0].get(), &a)) return false;
      int x = Truth(a);
      bool isOr = n->op == Op::Or;
      // The left side alone decides here: true for OR, false for AND. The right side is then not
      // evaluated, so its callbacks are not called and it cannot fail the expression.
      if (x == (isOr ? 1 : 0)) {
        SetBool(out, x);
        return true;
      }
      if (!EvaluateNode(c, n->kids[1].get(), &b)) return false;
      int y = Truth(b);
      // A deciding right side wins over an unknown left one: NULL OR true is true, and NULL AND
      // false is false. Otherwise one NULL makes the result NULL.
      if (isOr) SetBool(out, y == 1 ? 1 : (x < 0 || y < 0) ? -1 : 0);
      else SetBool(out, y == 0 ? 0 : (x < 0 || y < 0) ? -1 : 1);
      return true;
    }
    case Op::Not: {
      Value a;
      if (!EvaluateNode(c, n->kids[0].get(), &a)) return false;
      int x = Truth(a);
      SetBool(out, x < 0 ? -1 : !x);
      return true;
    }
    case Op::IsNull: {
      Value a;
      if (!EvaluateNode(c, n->kids[0].get(), &a)) return false;
      // Comparing with negated turns the answer round for IS NOT NULL. The result itself is never
      // NULL.
      SetBool(out, IsNull(a) != n->negated);
      return true;
    }
    case Op::Like: {
      Value a, b;
      if (!EvaluateNode(c, n->kids[0].get(), &a) || !EvaluateNode(c, n->kids[1].get(), &b))
        return false;
      if ((a.type != XEV_TEXT && a.number.len == 0) || (b.type != XEV_TEXT && b.number.len == 0))
        SetBool(out, -1);
      else
        SetBool(out, Like(TextOf(a), TextOf(b)) != n->negated);
      return true;
    }
    case Op::In: {
      Value v;
      if (!EvaluateNode(c, n->kids[0].get(), &v)) return false;
      // A NULL in the list matters only when nothing matches: 3 IN (3, NULL) is true, while 3 IN
      // (1, NULL) and 3 NOT IN (1, NULL) are both NULL.
      bool unknown = false, found = false;
      for (size_t i = 1; i < n->kids.size() && !found; ++i) {
        Value w;
        if (!EvaluateNode(c, n->kids[i].get(), &w)) return false;
        int r = Compare(v, w);
        if (r == -2) unknown = true;
        else if (r == 0) found = true;
      }
      if (found) SetBool(out, !n->negated);
      else SetBool(out, unknown ? -1 : n->negated);
      return true;
    }
    case Op::Between: {
      Value v, lo, hi;
      if (!EvaluateNode(c, n->kids[0].get(), &v) || !EvaluateNode(c, n->kids[1].get(), &lo) ||
          !EvaluateNode(c, n->kids[2].get(), &hi))
        return false;
      // Both bounds belong to the range: 5 BETWEEN 5 AND 9 is true.
      int a = Compare(v, lo), b = Compare(v, hi);
      if (a == -2 || b == -2) SetBool(out, -1);
      else SetBool(out, (a >= 0 && b <= 0) != n->negated);
      return true;
    }
    case Op::Case: {
      // The children are condition and result in turn, with the ELSE value last: 5 children with
      // an ELSE make (5 - 1) / 2 = 2 pairs.
      size_t pairs = (n->kids.size() - (n->hasElse ? 1 : 0)) / 2;
      for (size_t i = 0; i < pairs; ++i) {
        Value cond;
        if (!EvaluateNode(c, n->kids[2 * i].get(), &cond)) return false;
        // A condition that is NULL does not select its branch; the next pair is tried.
        if (Truth(cond) == 1) {
          if (!EvaluateNode(c, n->kids[2 * i + 1].get(), out)) return false;
          // A NULL branch may evaluate as a number; in a CASE of type text it becomes an empty
          // text.
          if (n->type == XEV_TEXT && out->type != XEV_TEXT) out->type = XEV_TEXT, out->text.clear();
          return true;
        }
      }
      if (n->hasElse) {
        if (!EvaluateNode(c, n->kids.back().get(), out)) return false;
      } else {
        // Without an ELSE, a CASE in which no condition holds is NULL.
        out->text.clear();
        NumSetNull(&out->number);
      }
      out->type = n->type;
      return true;
    }
    case Op::List:
      // A list has no single value; IN evaluates its elements one by one itself.
      return false;
  }
  return false;
}

// Adapts the result to the type recorded when the expression was parsed, so callers can rely on
// e->type. A number or date is written out as text when the expression counts as text.
bool Evaluate(Expression* e, Value* out) {
  bool ok = EvaluateFormula(e->context, e, out);
  if (ok && e->type == XEV_TEXT && out->type != XEV_TEXT) {
    out->text = TextOf(*out);
    out->type = XEV_TEXT;
  }
  if (ok && e->type != XEV_TEXT) out->type = e->type;
  return ok;
}

}  // namespace xev

using namespace xev;

// Returns the number of bytes, or 0 on failure. Size 0 asks for the space needed, but evaluates
// the expression to find it, so the callbacks run once for the question and again for the value.
extern "C" int XEVEVALUATEEXPRESSION(HEXPRCTX context, HEXPR expression, LPVOID out, WORD size) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e || !e->root) return 0;
  Value v;
  if (!Evaluate(e, &v)) return 0;
  if (v.type != XEV_TEXT) {
    if (size == 0) return sizeof(DbNumber);
    if (size < sizeof(DbNumber) || !out) return 0;
    memcpy(out, &v.number, sizeof(DbNumber));
    return sizeof(DbNumber);
  }
  if (size == 0) return static_cast<int>(v.text.size() + 1);
  if (!out) return 0;
  // Text is cut to fit and still terminated: "abc" with size 3 stores "ab" and returns 3, the
  // terminator included.
  size_t n = std::min<size_t>(v.text.size(), size - 1);
  memcpy(out, v.text.data(), n);
  static_cast<char*>(out)[n] = 0;
  return static_cast<int>(n + 1);
}

namespace {

// Writes a value into a global block, enlarging it when needed.
BOOL StoreInBlock(const xev::Value& v, HGLOBAL* block, size_t maxText) {
  std::string text;
  size_t size;
  if (v.type == XEV_TEXT) {
    text = v.text;
    // A limit of 0 means no limit. The limit does not count the terminator.
    if (maxText && text.size() > maxText) text.resize(maxText);
    size = text.size() + 1;
  } else {
    size = sizeof(DbNumber);
  }
  // Without a block a new one is allocated, and the caller receives its handle and has to free it.
  if (!*block) {
    *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
    if (!*block) return FALSE;
  } else if (GlobalSize(*block) < size) {
    HGLOBAL grown = GlobalReAlloc(*block, static_cast<DWORD>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
    // The old block stays valid when it cannot be enlarged, so *block is left unchanged and the
    // caller still holds it.
    if (!grown) return FALSE;
    *block = grown;
  }
  auto* p = static_cast<char*>(GlobalLock(*block));
  if (!p) return FALSE;
  if (v.type == XEV_TEXT) memcpy(p, text.c_str(), size);
  else memcpy(p, &v.number, sizeof(DbNumber));
  GlobalUnlock(*block);
  return TRUE;
}

}  // namespace

extern "C" BOOL XEVEVALUATEEXPRESSIONEXT(HEXPRCTX context, HEXPR expression, LPDWORD typeAndLength,
                                         HGLOBAL* block) {
  Expression* e = ExpressionFrom(ContextFrom(context), expression);
  if (!e || !typeAndLength || !block) return FALSE;
  // On entry the low word is the text limit. On success the same variable returns the length in
  // its low word and the type in its high word, so the limit is read out first.
  size_t maxText = LOWORD(*typeAndLength);
  Value v;
  if (!Evaluate(e, &v)) return FALSE;
  if (!StoreInBlock(v, block, maxText)) return FALSE;
  // Repeats the cut made by StoreInBlock, because v still holds the full text: 25 characters with
  // a limit of 10 give 10 + 1 = 11 bytes.
  size_t length = v.type == XEV_TEXT ? std::min(v.text.size(), maxText ? maxText : v.text.size()) + 1
                                     : sizeof(DbNumber);
  *typeAndLength = MAKELONG(static_cast<WORD>(std::min<size_t>(length, 0xFFFF)), v.type);
  return TRUE;
}

// This overload takes the handle by value and has no way to return a new one, so a null block is
// refused instead of allocated.
BOOL XEVEVALUATEEXPRESSIONEXT(HEXPRCTX context, HEXPR expression, HGLOBAL block, WORD maxLength) {
  if (!block) return FALSE;
  DWORD typeAndLength = maxLength;
  HGLOBAL h = block;
  if (!XEVEVALUATEEXPRESSIONEXT(context, expression, &typeAndLength, &h)) return FALSE;
  // The caller's block keeps its handle: a moveable block grows in place of its handle.
  return h == block;
}
