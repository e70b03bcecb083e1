// The inner records of EXPRLIB: contexts, items, expressions and their syntax trees.
//
// An expression keeps its source text and a tree parsed from it. References to items and
// to other named expressions are kept by name in the tree and bound to the records they
// name lazily: every change of the item table or of expression names bumps the context's
// generation, and a tree whose binding is older is bound again before use. So a deleted
// and re-added item (the query reloads its columns) is found again, and a reference to a
// missing item stays in the text and fails only when it is evaluated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exprlib/exprlib.h"
#include "platform/win/handle_table.h"

namespace xev {

struct Context;
struct Expression;
struct Item;
struct Builtin;

enum class Op : uint8_t {
  // leaves
  Number, Text, Date, Null, ItemRef,
  // inner nodes
  Call, Neg, Add, Sub, Mul, Div, Concat,
  Eq, Ne, Lt, Le, Gt, Ge,
  And, Or, Not, IsNull, Like, In, Between, Case,
  // top level only
  List, Range,
};

// Date constants remember which parts were written, for their SQL form.
enum DateForm : uint8_t { kDateOnly = 1, kTimeOnly = 2, kDateTime = 3 };

struct Node {
  Op op;
  uint8_t type = XEV_NUMBER;   // set by the type pass
  bool negated = false;        // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
  bool parenthesized = false;  // written in ( ) at the top level
  uint8_t dateForm = 0;
  bool hasElse = false;        // Case: the last child is the ELSE value
  bool omitted = false;        // Null: an argument left out of a call
  uint16_t start = 0;          // span in the source text
  uint16_t length = 0;
  uint16_t nameStart = 0;      // ItemRef, FormulaRef, Call: span of the name itself
  uint16_t nameLength = 0;
  DbNumber number{};           // Number, Date
  std::string text;            // Text: the value; ItemRef, Call: the name
  bool quotedName = false;     // the name was written in double quotes
  // Bound: an ItemRef names an item or, failing that, a named expression; a Call names a
  // function or, without arguments, a named expression ("Name()").
  Item* item = nullptr;
  Expression* formula = nullptr;
  std::vector<std::unique_ptr<Node>> kids;
};

struct Item {
  WORD kind = 0;
  WORD type = 0;
  std::string callbackName;
  FARPROC callback = nullptr;
  bool callbackLooked = false;  // callback resolved by name already tried
  std::string name;
  WORD argCount = 0;
  WORD itemClass = 0;
  std::vector<EXPRARG> args;
  const Builtin* builtin = nullptr;  // a standard function evaluated directly
  WORD id = 0;                       // the `item` word handed to callbacks
  bool IsAggregate() const;
};

struct Expression {
  HEXPR handle = nullptr;
  Context* context = nullptr;
  WORD ordinal = 0;
  std::string text;
  std::string name;
  bool generatedName = false;
  uint8_t shape = XEV_FORMULA;
  uint8_t type = XEV_NUMBER;
  std::unique_ptr<Node> root;
  uint32_t boundGeneration = 0;
  int evaluating = 0;  // recursion guard through named references
};

struct Context {
  HEXPRCTX handle = nullptr;
  HWND owner = nullptr;
  XEVLINKPROC link = nullptr;
  XEVRENAMEPROC rename = nullptr;
  WORD option = 0;
  LPARAM user = 0;
  XEVDELPERMPROC delPermission = nullptr;
  XEVLISTVALUESPROC listValues = nullptr;
  XEVNUMTEXTPROC numberText = nullptr;
  std::string helpPath;
  HINSTANCE helpInstance = nullptr;
  std::string datePicture = "yyyy-MM-dd";
  std::string dateTimePicture = "yyyy-MM-dd HH:mm:ss";
  std::string timePicture = "HH:mm:ss";
  std::string dateWrap, dateTimeWrap, timeWrap;  // empty: the server's default
  WORD dateOptions = 0;
  std::vector<std::unique_ptr<Item>> items;
  std::vector<Expression*> slots;  // by ordinal; null = empty slot
  uint32_t generation = 1;
  int depth = 0;       // enumeration and deletion callbacks in progress
  int evaluating = 0;  // nested evaluations in progress
  // While a stored block is loaded: parses a formula that another one names.
  std::function<void(Expression*)> ensureParsed;

  WORD Server() const { return option & XEV_SERVER_MASK; }
  Item* FindItem(WORD kind, std::string_view name) const;
  Item* FindValueItem(std::string_view name) const;  // named item or keyword
  Expression* FindNamed(std::string_view name) const;
  void Touch() { ++generation; }
};

// A procedure address taken from an item record, as the type it was registered with.
template <class T>
T ProcAs(FARPROC p) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(p));
}

// ---- registries (context.cpp) ----
Context* ContextFrom(HEXPRCTX handle);
Expression* ExpressionFrom(Context* context, HEXPR handle);
Expression* NewExpression(Context* context);  // in the first empty slot
Expression* NewExpressionAt(Context* context, WORD ordinal);  // in an empty slot
void DestroyExpression(Expression* expression);
// Binds the names of an expression's tree when the context changed since the last time.
void Bind(Expression* expression);
FARPROC ResolveCallback(Context* context, Item* item);
bool SameName(std::string_view a, std::string_view b);
std::string GenerateName(Context* context);
bool ValidName(std::string_view name);
bool IsReservedWord(std::string_view word);
// Characters of a name: a letter or "_" first, then also digits, "$" and "#".
bool IsNameStart(unsigned char c);
bool IsNameChar(unsigned char c);
// `text` between two `quote`s, a quote inside doubled: a text ('), a name (") of the syntax.
std::string Quoted(std::string_view text, char quote);

// ---- parsing (parser.cpp) ----
struct ParseResult {
  std::unique_ptr<Node> root;
  uint8_t shape = XEV_FORMULA;
  EXPRERROR error{};
  bool ok = false;
};
// `self` is the expression being parsed again (restore, rename), whose own name may not be
// referred to; null for a new expression.
ParseResult Parse(Context* context, std::string_view text, const Expression* self);
// Reads "yyyy-mm-dd[ hh:mm[:ss[.ffffff]]]", "d.m.yyyy[ hh:mm[:ss]]" or "hh:mm[:ss]".
bool ParseDateText(std::string_view s, DbNumber* out, uint8_t* form);
// Comparisons, IS, LIKE, BETWEEN, IN, AND, OR and NOT: the operations whose result is a
// condition rather than a value.
bool IsCondition(const Node* n);
void SetError(EXPRERROR* error, WORD code, size_t start, size_t length, std::string_view message);
// Calls f(node) for every node of a tree.
template <class F>
void Walk(Node* node, F&& f) {
  if (!node) return;
  f(node);
  for (auto& kid : node->kids) Walk(kid.get(), f);
}
// Re-types a tree after binding: references to replaced items keep their types.
bool TypeTree(Context* context, Node* node, const Expression* self, EXPRERROR* error);

// ---- evaluation (evaluate.cpp) ----
struct Value {
  uint8_t type = XEV_NUMBER;
  DbNumber number{};  // NULL when len 0
  std::string text;
};
bool Evaluate(Expression* expression, Value* out);
bool EvaluateNode(Context* context, Node* node, Value* out);

// ---- SQL and expanded text (sql_text.cpp) ----
bool ExtendedText(Expression* expression, WORD flag, std::string* out);
std::string FormatDatePicture(std::string_view picture, const DbNumber& value);

// ---- standard functions (std_functions.cpp) ----
struct Builtin {
  const char* name;
  uint8_t result;      // XEV_* or kSameAsArg
  uint8_t minArgs, maxArgs;
  uint8_t argTypes[4];  // XEV_* or kAnyType
  bool (*eval)(const Value* args, int count, Value* out);
  const char* sqlite;  // templates per argument count from minArgs on, "\n" between
  const char* postgres;
};
constexpr uint8_t kSameAsArg = 0xFE;
constexpr uint8_t kAnyType = 0xFF;
const Builtin* FindBuiltin(std::string_view name);
FARPROC StandardCallback();
int BuiltinCount();
const Builtin& BuiltinAt(int index);

// ---- strings handed to callbacks (string_store.cpp) ----
DWORD NewStringBlock(std::string_view text, UINT size);
std::string ReadStringBlock(DWORD block);
void FreeStringBlock(DWORD block);

}  // namespace xev
