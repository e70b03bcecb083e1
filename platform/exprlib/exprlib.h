// EXPRLIB: expression contexts. A context keeps named items (values supplied by
// callbacks), functions, parameter keywords and expressions (formulas, lists, ranges);
// it parses, renames, analyses and evaluates them, writes their SQL form for the
// connection's server, and saves itself into a block that query, report and form files
// carry. The syntax is in platform/exprlib/README.md.
//
// Handles. Contexts and expressions are 16-bit handle values (0 = none), so owners keep
// them in WORD fields (HandleToWord / WordToHandle). An expression belongs to one
// context; every call checks that it does.
//
// Ordinals. Every expression has a slot in its context; its 0-based ordinal is the slot
// number and never changes while the expression lives. Destroying an expression leaves
// its slot empty (XEVHEXPFROMORDINAL answers 0 there) until a new expression takes it.
// The stored block keeps the slots, so ordinals written into a file next to the block
// find the same expressions after XEVSETECCONTENTS.
//
// Names. Item and expression names are at most 64 characters and compared without
// regard to ASCII case. A named expression is referred to as Name() in other
// expressions; generated names are "Formula1", "Formula2", ...
//
// Values. Numbers and dates are 13-byte DbNumbers (platform/numlib); a date is a day
// number with the time of day as a fraction. Texts are Windows-1252, at most
// XEV_MAX_TEXT bytes per value.
//
// Callbacks (item values, functions) are resolved by exported name when the item record
// gives no address: first through the context's link callback, then among the library's
// own exports (FUNMODULEHANDLE). Callbacks may call back into the library (evaluate
// other expressions, look up names) but must not destroy the context they are called
// from; an evaluation that finds its expression destroyed by a callback fails.
#pragma once

#include "platform/numlib/numlib.h"
#include "platform/win/win_types.h"

DECLARE_HANDLE(HEXPRCTX);
DECLARE_HANDLE(HEXPR);

// Item kinds (EXPRITEM.kind; XEVISITEMUSED also takes XEV_NAMEDEXPR).
#define XEV_FUNCTION 0
#define XEV_NAMEDITEM 1
#define XEV_NAMEDEXPR 2
#define XEV_KEYWORD 3

// Data types of items, arguments and expressions.
#define XEV_NUMBER 0
#define XEV_DATE 1
#define XEV_TEXT 2
#define XEV_LONG 3  // long columns of a query: usable in SQL text only
#define XEV_ANY 4   // functions: an argument of any type; as result type, the type of the
                    // first argument given (MIN, MAX, COALESCE)

// Expression shapes (XEVISEXPRANGE, XEVBUILDEXPRESSIONOFTYPE).
#define XEV_FORMULA 0
#define XEV_LIST 1
#define XEV_RANGE 2

// Argument kinds (EXPRARG.kind).
#define XEV_ARG_VALUE 0
#define XEV_ARG_AGGREGATE 1  // the function aggregates over this argument (see EXPRARG)

// XEVGETEXTENDEDTEXT flags.
#define XEV_EXT_EXPANDED 0  // the text with every Name() replaced by its formula
#define XEV_EXT_SQL 1       // SQL for the context's server (XEVCREATEEC option)

// XEVCREATEEC option: the server whose SQL the extended text is written for.
#define XEV_SERVER_MASK 0x000F
#define XEV_SERVER_NONE 0
#define XEV_SERVER_SQLITE 1
#define XEV_SERVER_POSTGRES 2

#define XEV_MAX_NAME 64
#define XEV_MAX_ARGS 8
#define XEV_MAX_TEXT 32000

// Error codes (EXPRERROR.code).
#define XEVERR_NONE 0
#define XEVERR_SYNTAX 1         // unexpected token or end of text
#define XEVERR_UNKNOWNNAME 2    // no item or named expression of that name
#define XEVERR_UNKNOWNFUNC 3    // no function of that name
#define XEVERR_TYPE 4           // operand or argument of the wrong type
#define XEVERR_ARGCOUNT 5       // too many or too few arguments
#define XEVERR_BADNAME 6        // the name given for a new expression is not valid
#define XEVERR_NAMEINUSE 7      // ... or already names an item or expression
#define XEVERR_CONSTANT 8       // a number, date or text constant out of range
#define XEVERR_CIRCULAR 9       // a named expression that refers to itself
#define XEVERR_NOMEMORY 10
#define XEVERR_BADBLOCK 11      // a stored block that is damaged or of another format
#define XEVERR_LONGVALUE 12     // a long column used where a value is computed
#define XEVERR_ARGITEM 13       // the argument must name an item of a given class

#pragma pack(push, 1)
// One argument of a function: three words.
//   kind  XEV_ARG_VALUE: an expression of the given type is evaluated and passed.
//         XEV_ARG_AGGREGATE: the function aggregates (a group function of the server, a
//         statistic of the report, a summary of a form object). The argument is passed
//         as a text holding the item's name when it is a single item reference;
//         otherwise as its value. itemClass != 0 requires an item of that class.
//   type  XEV_NUMBER, XEV_DATE or XEV_TEXT (numbers and dates are interchangeable);
//         not checked for aggregate arguments.
//   itemClass  0 any; 1 input, 2 crosstab, ... as the owner numbers its items.
struct EXPRARG {
  WORD kind;
  WORD type;
  WORD itemClass;
};

// The item record of XEVADDEXPRESSIONITEM (zero-filled by the caller).
//   kind          XEV_FUNCTION, XEV_NAMEDITEM or XEV_KEYWORD.
//   type          result / value type (XEV_NUMBER, XEV_DATE, XEV_TEXT, XEV_LONG; XEV_ANY
//                 for functions).
//   callbackName  exported name of the callback ("" or null: none).
//   callback      its address; null: resolved by callbackName when first needed.
//                 Named items: XEVITEMPROC; functions: XEVFUNCPROC. Items without any
//                 callback (columns and functions of a query) serve SQL text only.
//   name          the name, at most 64 characters.
//   argCount      functions: number of arguments (at most XEV_MAX_ARGS); trailing
//                 arguments may be left out in a call and arrive as null slots.
//   itemClass     named items: the owner's class (XEVGETSIMPLEINPUTSUBCLASS answers
//                 it); functions: 0.
//   flags         reserved, 0.
//   args          functions: one description per argument.
// Server function texts ("name,type,class,count,0,0,kind,type,kind,type,...") map onto
// the record in that order: type, itemClass, argCount, flags (two words), then (kind,
// type) per argument, all types in the XEV_* codes above (not column type codes):
// "SUM,0,0,1,0,0,1,0", "MIN,4,0,1,0,0,1,4", "UPPER,2,0,1,0,0,0,2". Parameter keywords
// ("CURRENT_DATE,1") give their value type the same way.
struct EXPRITEM {
  WORD kind;
  WORD type;
  LPCSTR callbackName;
  FARPROC callback;
  char name[XEV_MAX_NAME + 1];
  WORD argCount;
  WORD itemClass;
  WORD flags[2];
  EXPRARG args[XEV_MAX_ARGS];
};

// What went wrong in XEVPARSESTRING and XEVSETECCONTENTS: the faulty span of the text
// (0-based character offset and length) and a message for the user.
struct EXPRERROR {
  WORD code;
  WORD start;
  WORD length;
  char message[160];
};
#pragma pack(pop)
typedef EXPRITEM* LPEXPRITEM;
typedef EXPRERROR* LPEXPRERROR;

// An argument slot of a function callback: a number or date argument as a DbNumber, a
// text argument as a block of the string storage (FUNSTRLOCK); all zero when the
// argument was left out.
union XEVARG {
  const DbNumber* number;
  DWORD text;
  const void* any;
};

// The string result of a function callback: the current size of the result block and
// the block. The callback enlarges it (FUNSTRREALLOC) when it holds less than the
// text's length + 1 and then writes the text with its NUL.
struct XEVSTRRESULT {
  WORD size;
  DWORD block;
};

extern "C" {
// ---- Callback types ----
// Link: the address of the procedure exported under `name`, or null.
typedef FARPROC(CALLBACK* XEVLINKPROC)(LPCSTR name);
// A named expression was renamed.
typedef void(CALLBACK* XEVRENAMEPROC)(HEXPRCTX context, LPCSTR oldName, LPCSTR newName);
// May the builder delete this expression? Nonzero allows.
typedef BOOL(CALLBACK* XEVDELPERMPROC)(HEXPRCTX context, HEXPR expression, HWND owner);
// Fills the builder's value list with values of a column.
typedef BOOL(CALLBACK* XEVLISTVALUESPROC)(HEXPRCTX context, LPCSTR column, HWND list,
                                          BOOL initial, LPWORD out);
// Writes a number as text into out (size bytes); zero leaves the plain decimal form.
typedef BOOL(CALLBACK* XEVNUMTEXTPROC)(const DbNumber* value, LPSTR out, WORD size);
// Called for each expression that used a deleted item; may destroy the expression.
typedef BOOL(CALLBACK* XEVDELEXPPROC)(HEXPRCTX context, HEXPR expression, WORD kind,
                                      WORD reserved);
// Enumerations: nonzero continues.
typedef BOOL(CALLBACK* XEVENUMEXPPROC)(HEXPRCTX context, HEXPR expression, LPARAM user);
typedef BOOL(CALLBACK* XEVENUMITEMPROC)(HEXPRCTX context, LPCSTR name, LPVOID user);
// XEVSETECCONTENTS: an expression of the block failed to parse; zero stops the load.
typedef int(CALLBACK* XEVSETECERRORPROC)(WORD reserved, LPCSTR text, const EXPRERROR* error);
// Value of a named item. Numbers and dates: `result` is a 13-byte DbNumber (NULL on
// entry), size 13. Texts are asked twice: with size 0 the callback puts the text's
// length + 1 into the first WORD of `result`; then with that size it stores the text
// (FUNSTRVARRESULT). Zero: the item has no value (NULL, empty text).
typedef BOOL(CALLBACK* XEVITEMPROC)(HEXPRCTX context, WORD item, WORD size, LPVOID result,
                                    LPCSTR name);
// A function. `result` is a DbNumber (NULL on entry, size 13) for number and date
// functions and an XEVSTRRESULT for text functions (an empty text on entry); `name` is
// the function's registered name; `args` holds argCount slots. Nonzero: a value was
// produced or the call is ignored (the result stays as it was); zero: failure, and the
// evaluation fails.
typedef BOOL(CALLBACK* XEVFUNCPROC)(HEXPRCTX context, WORD item, WORD size, LPVOID result,
                                    LPCSTR name, const XEVARG* args);

// ---- Contexts ----
// option: XEV_SERVER_* in the low bits (the query passes its server's capability). Where
// a 16-bit caller wrote a null far pointer as two zero words, one null stands here:
// (window, 0, 0, rename, option) is XEVCREATEEC(window, nullptr, rename, option).
HEXPRCTX XEVCREATEEC(HWND owner, XEVLINKPROC link, XEVRENAMEPROC rename, WORD option);
BOOL XEVDESTROYEC(HEXPRCTX context);
void XEVSETUSERLONG(HEXPRCTX context, LPARAM value);
LPARAM XEVGETUSERLONG(HEXPRCTX context);
void XEVSETDELPERMISSIONCALLBACK(HEXPRCTX context, XEVDELPERMPROC proc);
void XEVSETLISTVALUESCALLBACK(HEXPRCTX context, XEVLISTVALUESPROC proc);
void XEVSETHELPPATH(HEXPRCTX context, LPCSTR directory, HINSTANCE instance);
// How ToText and || write a number in this context's evaluation: the owner's form (a
// report's number format); null keeps the plain decimal form that SQL text gives.
void XEVSETNUMBERTEXTPROC(HEXPRCTX context, XEVNUMTEXTPROC proc);
// Pictures of date constants in SQL text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
// "HH:mm:ss"; null keeps the default). Tokens: yyyy yy MM M dd d HH hh H mm ss fff;
// other characters stand as they are.
void XEVSETDATEPICTURE(HEXPRCTX context, LPCSTR date, LPCSTR dateTime, LPCSTR time);
// Wrap formats of date constants in SQL text, "%s" standing for the formatted constant
// ("DATE '%s'"); null: "'%s'". options: bit 0 = text compares with dates.
void XEVSETDATECONVERT(HEXPRCTX context, LPCSTR date, LPCSTR dateTime, LPCSTR time,
                       WORD options);

// ---- Items ----
// Adds an item; an item of the same kind and name is replaced. Expressions that
// referred to the name find the item again.
BOOL XEVADDEXPRESSIONITEM(HEXPRCTX context, const EXPRITEM* item);
// Deletes the named item and calls proc (may be null) for every expression using it.
BOOL XEVDELETEEXPITEM(HEXPRCTX context, WORD kind, LPCSTR name, XEVDELEXPPROC proc);
BOOL XEVDELEXPITEMNOCHECK(HEXPRCTX context, WORD kind, LPCSTR name);
// Deletes every named item (kind 1).
BOOL XEVDELETEALLECVARS(HEXPRCTX context);
// Renames an item (kind 0, 1, 3) or a named expression (kind 2) and rewrites every
// expression text that refers to it. FALSE when the old name is unknown or the new name
// is taken or not valid.
BOOL XEVRENAMEEXPRESSIONITEM(HEXPRCTX context, WORD kind, LPCSTR oldName, LPCSTR newName);
BOOL XEVENUMEXPITEMS(HEXPRCTX context, WORD kind, XEVENUMITEMPROC proc, LPVOID user);
BOOL XEVISITEMAGGREGATE(HEXPRCTX context, LPCSTR functionName);
// Adds the library's standard functions.
BOOL FUNDEFINEFUNCTIONS(HEXPRCTX context);
// The module whose exports are the standard functions' callbacks.
HINSTANCE FUNMODULEHANDLE();
// String results of item callbacks: with size 0 puts strlen(text) + 1 into the first
// WORD of result; else copies at most size - 1 bytes and a NUL.
BOOL FUNSTRVARRESULT(LPVOID result, WORD size, LPCSTR text);
// The string storage of function callbacks (XEVARG.text, XEVSTRRESULT.block).
LPSTR FUNSTRLOCK(DWORD block);
BOOL FUNSTRUNLOCK(DWORD block);
UINT FUNSTRSIZE(DWORD block);
// Enlarges (or shrinks) a block; the block value may change: the new one is stored back.
BOOL FUNSTRREALLOC(DWORD* block, UINT size);

// ---- Expressions ----
// name: null = unnamed, "" = a generated name, else the expression's name. dataType
// (may be null) receives XEV_NUMBER, XEV_DATE or XEV_TEXT. 0 on error (error filled).
HEXPR XEVPARSESTRING(HEXPRCTX context, LPCSTR text, LPCSTR name, LPEXPRERROR error,
                     LPWORD dataType);
BOOL XEVDESTROYEXP(HEXPRCTX context, HEXPR expression);
// A new expression of the same text; named when the original is (with a generated name).
HEXPR XEVCLONEEXPRESSION(HEXPRCTX context, HEXPR expression);
BOOL XEVENUMEXPRESSIONS(HEXPRCTX context, XEVENUMEXPPROC proc, LPARAM user);
WORD XEVGETEXPRESSIONCOUNT(HEXPRCTX context);  // slots, empty ones included
int XEVGETEXPRESSIONORDINAL(HEXPRCTX context, HEXPR expression);  // -1: none
HEXPR XEVHEXPFROMORDINAL(HEXPRCTX context, WORD ordinal);
HEXPR XEVHEXPFROMNAME(HEXPRCTX context, LPCSTR name);  // name without "()"
// Getters copy at most size - 1 characters and a NUL and answer the length copied.
int XEVGETEXPRESSIONNAME(HEXPRCTX context, HEXPR expression, WORD size, LPSTR buffer);
int XEVGETEXPRESSIONNAMELENGTH(HEXPRCTX context, HEXPR expression);
int XEVGETEXPRESSIONTEXT(HEXPRCTX context, HEXPR expression, WORD size, LPSTR buffer);
int XEVGETEXPRESSIONTEXTLENGTH(HEXPRCTX context, HEXPR expression);
int XEVGETEXTENDEDTEXT(HEXPRCTX context, HEXPR expression, WORD flag, WORD size,
                       LPSTR buffer);
int XEVGETEXTENDEDTEXTLENGTH(HEXPRCTX context, HEXPR expression, WORD flag);
BOOL XEVISEXPNAMEGENERATED(HEXPRCTX context, HEXPR expression);
BOOL XEVISEXPRANGE(HEXPRCTX context, HEXPR expression, WORD shape);  // XEV_LIST/XEV_RANGE
// Simple: a single constant or a single item reference.
BOOL XEVISEXPRESSIONSIMPLE(HEXPRCTX context, HEXPR expression);
BOOL XEVISEXPRESSIONSIMPLEINPUT(HEXPRCTX context, HEXPR expression);
WORD XEVGETSIMPLEINPUTSUBCLASS(HEXPRCTX context, HEXPR expression);
WORD XEVGETEXPRESSIONDATATYPE(HEXPRCTX context, HEXPR expression);  // 0xFFFF: none
// Direct use of an item (kind 0, 1, 3) or a named expression (kind 2) by name.
BOOL XEVISITEMUSED(HEXPRCTX context, HEXPR expression, WORD kind, LPCSTR name);
// An aggregate function used, directly or through named expressions.
BOOL XEVISAGGREGATEUSED(HEXPRCTX context, HEXPR expression);

// ---- Evaluation ----
// Numbers and dates: a 13-byte DbNumber (size >= 13). Texts: at most size - 1 bytes and
// a NUL. Size 0 answers the size needed (13, or the text's length + 1) without writing.
// Answers the bytes written (> 0), 0 on failure.
int XEVEVALUATEEXPRESSION(HEXPRCTX context, HEXPR expression, LPVOID out, WORD size);
// The value in a global block: *block null allocates a moveable one, else the block is
// used and enlarged when needed. *typeAndLength: in, the maximum text length (0: no
// limit); out, MAKELONG(bytes including the NUL, or 13, data type).
BOOL XEVEVALUATEEXPRESSIONEXT(HEXPRCTX context, HEXPR expression, LPDWORD typeAndLength,
                              HGLOBAL* block);

// ---- Stored block ----
// flag 1: the whole context (items and expressions).
DWORD XEVGETECBLOCKSIZE(HEXPRCTX context, WORD flag);
// Answers the bytes written, 0 when size is too small.
DWORD XEVGETECBLOCK(HEXPRCTX context, LPVOID block, DWORD size);
// Replaces the context's expressions by those of the block and adds its items (an item
// the context already has is kept). An expression that no longer parses is reported to
// proc (may be null) and its slot stays empty; proc answering 0 stops the load. FALSE
// for a damaged block (the context is left as it was) or a stopped load.
BOOL XEVSETECCONTENTS(HEXPRCTX context, DWORD size, LPCVOID block, WORD flag,
                      XEVSETECERRORPROC proc);

// ---- User interface ----
// The expression builder (modal, dialog "XEVBUILDER"): edits `expression` (it keeps its
// handle and ordinal) or, with 0, makes a new named one. flags: the longest text the
// user may type (0: no limit). Answers the expression, 0 when cancelled or deleted.
HEXPR XEVBUILDEXPRESSION(HWND owner, HEXPRCTX context, HEXPR expression, WORD flags);
// The same for a given shape (XEV_FORMULA, XEV_LIST, XEV_RANGE) with a first text.
HEXPR XEVBUILDEXPRESSIONOFTYPE(HWND owner, HEXPRCTX context, HEXPR expression, WORD flags,
                               WORD shape, LPCSTR initialText);
// Shows a syntax error in a message box: the message, where it is, and the text with a
// mark at that place. Answers the message box's answer (IDOK).
int XEVERRORDISPLAY(HWND owner, LPCSTR text, const EXPRERROR* error);

// ---- Names ----
// A name the user may give an item or expression: a letter or "_" first, then letters,
// digits, "_", "$", "#"; at most 64 characters; not a reserved word.
BOOL XEVVALIDNAME(HEXPRCTX context, LPCSTR name, WORD reserved1, WORD reserved2);
// Makes a name acceptable in place (a reserved word gets "_" appended, characters a
// name may not hold become "_"); TRUE when it was changed. name holds 65 bytes.
BOOL XEVINPUTNAMEISKEYWORD(LPCSTR name, LPSTR out);

}

// The same calls with their arguments in the other order some callers use.
inline int XEVEVALUATEEXPRESSION(HEXPRCTX context, HEXPR expression, WORD size, LPVOID out) {
  return XEVEVALUATEEXPRESSION(context, expression, out, size);
}
// Evaluates into a caller's global block, at most maxLength text bytes and a NUL.
BOOL XEVEVALUATEEXPRESSIONEXT(HEXPRCTX context, HEXPR expression, HGLOBAL block,
                              WORD maxLength);
inline BOOL XEVSETECCONTENTS(HEXPRCTX context, LPCVOID block, DWORD size, WORD flag,
                             XEVSETECERRORPROC proc) {
  return XEVSETECCONTENTS(context, size, block, flag, proc);
}
