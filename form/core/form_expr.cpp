// The form's expression link (see form_expr.h): the context and its items, the callbacks
// the expression library calls (names, values, summaries, deletions), formulas and their
// survival across the form file, dialog "EXPUSE", and the dependency record of run mode.
//
// Values. An object's kind follows its data type byte: 8-10 date, 13-19 none (never an
// item), 1-3, 7, 11, 12 number, every other code text. The item is registered with that
// kind and the value callback delivers that kind, so the two never disagree.
//
// Summaries. Sum, Average, Minimum and Maximum take the values of the object's rows that
// are not empty and convert; Count counts every row. Over no such value the result is
// NULL, never a division by zero. Walking the rows moves the object's current row: after
// a summary the last row is current.
#include "form/core/form_expr.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "common/str_block.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/win_dialog.h"

namespace {

constexpr WORD kBuilderTextLimit = 512;
constexpr int kFormulaListId = 70;
constexpr int kRemoveButtonId = 100;
constexpr UINT kTableSetCellText = 1062;  // table message: column id, text of the current row's cell
constexpr WORD kRequerySteps = 0x3039;
// The names inside one link entry are fixed fields of kLinkNameSize bytes at set offsets, so these
// sizes must match the block that MarkLinkColumns reads.
constexpr int kLinkEntrySize = 288;
constexpr int kLinkNameSize = 65;

enum class Kind { None, Number, Date, Text };

Kind KindOf(BYTE dataType) {
  if (dataType >= 8 && dataType <= 10) return Kind::Date;
  if (dataType >= 13 && dataType <= 19) return Kind::None;
  switch (dataType) {
    case 1: case 2: case 3: case 7: case 11: case 12: return Kind::Number;
    default: return Kind::Text;
  }
}

// Kind::None would come out as XEV_NUMBER here, so a caller has to turn it away first, as
// FormAddExpressionItem does.
WORD LibraryType(Kind kind) {
  return kind == Kind::Date ? XEV_DATE : kind == Kind::Text ? XEV_TEXT : XEV_NUMBER;
}

// The data type a formula gives its object: FLOAT, DATE or CHAR.
BYTE FormulaDataType(WORD libraryType) {
  // The codes chosen agree with KindOf: 3 is a number, 8 a date and 4 a text, so an object that
  // gets a formula is afterwards read in the kind its formula delivers.
  switch (libraryType) {
    case XEV_NUMBER: return 3;
    case XEV_DATE: return 8;
    case XEV_TEXT: return 4;
    default: return 0;
  }
}

FormDocument* DocumentOf(HEXPRCTX context) {
  // The user long is set by FormCreateContext right after the context is made, which is how a
  // callback that receives only a context finds its form.
  return context ? reinterpret_cast<FormDocument*>(XEVGETUSERLONG(context)) : nullptr;
}
FormObject* FormOf(HEXPRCTX context) {
  FormDocument* d = DocumentOf(context);
  return d ? d->form : nullptr;
}

std::string NameOf(FormObject* o) {
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  // The end is forced here so that the conversion to a string stays inside the buffer whatever the
  // object's handler wrote. An object that gives no name yields an empty string, which callers
  // test for.
  name[FOM_NAMESIZE - 1] = 0;
  return name;
}

std::string String(UINT id) {
  char text[64] = "";
  FormLoadString(id, text, sizeof text);
  return text;
}

// Calls f(object) for every object of the walk (FomEnumObjects selection, recursive).
template <class F>
void ForEach(FormObject* form, WORD selection, F&& f) {
  using Fn = std::remove_reference_t<F>;
  // The enumeration takes a plain function, so the address of the callable travels as its first
  // parameter and is cast back here. The callable lives in the caller's frame and must not be kept
  // beyond the walk.
  struct Trampoline {
    static LRESULT CALLBACK Call(FormObject* o, LPARAM p1, LPARAM) {
      (*reinterpret_cast<Fn*>(p1))(o);
      // The callable has no say in this result and so cannot end the walk; one that is finished
      // early has to skip the remaining objects itself, as the walk in FormBuildDependencies does.
      return 1;
    }
  };
  if (form) FomEnumObjects(form, nullptr, TRUE, &Trampoline::Call, reinterpret_cast<LPARAM>(&f), 0, selection);
}
constexpr WORD kEveryObject = FOME_EVERY;
constexpr WORD kWindowedData = FOME_DATA | FOME_WINDOWED;

// ---- Formulas of objects ----

HEXPR FormulaOf(const FormObject* o) {
  // The handle is kept in the object as a 16-bit word; a property of any other size counts as no
  // formula.
  WORD w = 0;
  return FomGetProp(o, FOMP_EXPRESSION, &w, sizeof w) == sizeof w ? WordToHandle<HEXPR>(w) : nullptr;
}

// Sets the handle and the data type together, since the type decides how the object's own value is
// read and registered. The expression must belong to the context passed, which is asked for its
// type.
void SetFormula(FormObject* o, HEXPRCTX context, HEXPR e) {
  WORD w = HandleToWord(e);
  FomSetProp(o, FOMP_EXPRESSION, &w, sizeof w);
  BYTE type = FormulaDataType(XEVGETEXPRESSIONDATATYPE(context, e));
  FomSetProp(o, FOMP_DATATYPE, &type, 1);
}

// The formula goes with its stored text and ordinal, which would otherwise bring it back
// when the file is read again.
void DropFormula(FormObject* o) {
  FomDeleteProp(o, FOMP_EXPRESSION);
  FomDeleteProp(o, FOMP_FORMULATEXT);
  FomDeleteProp(o, FOMP_FORMULAORDINAL);
}

void Modified(FormDocument* d) {
  if (d) d->flagsA |= FORMA_MODIFIED;
}

// Text and name of property 66, both ending inside it.
bool StoredFormula(const FormObject* o, const char** text, const char** name) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_FORMULATEXT, &data, &length)) return false;
  auto* p = static_cast<const char*>(data);
  auto* textEnd = static_cast<const char*>(std::memchr(p, 0, length));
  // The property holds text, zero, name, zero. For "a+b" named "sum1" that is 9 bytes: the text
  // ends at offset 3, the name starts at 4 and its zero must lie in the remaining 5 bytes. An
  // unnamed formula still has its second zero, so "a+b" alone takes 5 bytes, and 4 are refused.
  if (!textEnd || textEnd + 1 >= p + length) return false;
  if (!std::memchr(textEnd + 1, 0, static_cast<size_t>(p + length - textEnd - 1))) return false;
  *text = p;
  *name = textEnd + 1;
  return true;
}

std::string ExpressionName(HEXPRCTX c, HEXPR e) {
  char name[XEV_MAX_NAME + 1] = "";
  XEVGETEXPRESSIONNAME(c, e, sizeof name, name);
  return name;
}
std::string ExpressionText(HEXPRCTX c, HEXPR e) {
  // One byte more than the announced length leaves room for the terminator; the count returned by
  // the second call then sets the final size.
  std::string text(static_cast<size_t>(XEVGETEXPRESSIONTEXTLENGTH(c, e)) + 1, '\0');
  text.resize(static_cast<size_t>(XEVGETEXPRESSIONTEXT(c, e, static_cast<WORD>(text.size()), text.data())));
  return text;
}

// The expression a formula object stood for when its file was written. An ordinal is
// only trusted when the expression there is the stored one: in a context that was not
// restored from the file, the slot may hold another object's formula by now.
HEXPR FindStoredFormula(const FormObject* o, HEXPRCTX c) {
  const char *text = nullptr, *name = nullptr;
  bool stored = StoredFormula(o, &text, &name);
  WORD ordinal;
  if (FomGetProp(o, FOMP_FORMULAORDINAL, &ordinal, sizeof ordinal) == sizeof ordinal) {
    HEXPR e = XEVHEXPFROMORDINAL(c, ordinal);
    // A named formula is recognised by its name alone, ignoring case, an unnamed one by its exact
    // text. Without a readable stored text there is nothing to compare, and the ordinal decides by
    // itself.
    if (e && (!stored || (*name ? lstrcmpi(ExpressionName(c, e).c_str(), name) == 0 : ExpressionText(c, e) == text)))
      return e;
  }
  // From here on the text is the only source, so an object with an ordinal that led nowhere and no
  // text loses its formula in Relink.
  if (!stored) return nullptr;
  EXPRERROR error{};
  WORD type;
  HEXPR e = XEVPARSESTRING(c, text, *name ? name : nullptr, &error, &type);
  // Another object that shares the formula brought it back already.
  if (!e && *name && error.code == XEVERR_NAMEINUSE) e = XEVHEXPFROMNAME(c, name);
  return e;
}

void Relink(FormObject* o, HEXPRCTX c) {
  // The old handle is not used as a handle, only as the sign that the object has a formula. It may
  // stem from a context that no longer exists, so it is either replaced or dropped, never left as
  // it is.
  if (!FomHasProp(o, FOMP_EXPRESSION)) return;
  if (HEXPR e = FindStoredFormula(o, c))
    SetFormula(o, c, e);
  else
    DropFormula(o);
}

void RelinkFormulas(FormDocument* d) {
  ForEach(d->form, kEveryObject, [&](FormObject* o) { Relink(o, d->expressionContext); });
}

enum class Restored { Yes, Refused, NoContext };

Restored Restore(FormDocument* d, const void* block, DWORD size) {
  // Creating the context destroys the document's previous one first, so after NoContext the
  // document has none at all.
  HEXPRCTX c = FormCreateContext(d->documentWindow, d);
  if (!c) return Restored::NoContext;
  if (!XEVSETECCONTENTS(c, size, block, 1, nullptr)) {
    // The window makes a fresh context and registers the objects again.
    FormDestroyContext(d);
    // Text and ordinal go as well as the handle, so a later RelinkFormulas finds nothing to bring
    // back from the refused contents.
    ForEach(d->form, kEveryObject, [](FormObject* o) { DropFormula(o); });
    return Restored::Refused;
  }
  // The contents must be in the context before this, because the stored ordinals are looked up
  // among its expressions.
  RelinkFormulas(d);
  return Restored::Yes;
}

// ---- Values ----

// The value of an object's current row in the kind the object is registered with; 1
// delivered (NULL or an empty text for an empty value), 0 none or not convertible.
BOOL CurrentValue(FormObject* o, WORD size, LPVOID result) {
  // The kind comes from the object's data type at the time of the call, not from what was
  // registered; a change of type therefore needs the item registered anew.
  Kind kind = KindOf(o->dataType);
  if (kind == Kind::None) return FALSE;
  LRESULT length = FomSendMessage(o, FOMM_GETVALUELENGTH, 0, 0);
  if (length <= 0) {
    switch (kind) {
      case Kind::Number: ToolsNumSetNull(static_cast<DbNumber*>(result)); return TRUE;
      // A date that is all zero bytes stands for no date; ShowFormula tests the first byte for the
      // same purpose. Like the number case this writes a whole DbNumber without looking at the
      // size, so the result must have room for one.
      case Kind::Date: std::memset(result, 0, sizeof(DbNumber)); return TRUE;
      default: return FUNSTRVARRESULT(result, size, "");
    }
  }
  std::vector<char> text;
  try {
    text.assign(static_cast<size_t>(length) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return TRUE;
  }
  FomSendMessage(o, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(text.data()), static_cast<LPARAM>(text.size()));
  // The vector is one byte longer than the announced length, and its last byte is reset in case
  // the handler filled the buffer completely.
  text.back() = 0;
  if (kind == Kind::Text) return FUNSTRVARRESULT(result, size, text.data());
  // Numbers and dates pass through their text form and are parsed back, so a text that does not
  // parse gives FALSE, and a summary then leaves the row out.
  return FrtParseValue(o, text.data(), static_cast<WORD>(text.size()), result, size) ? TRUE : FALSE;
}

// The object a summary's argument names (the library passes an object item by name).
FormObject* ArgumentObject(HEXPRCTX context, const XEVARG* args) {
  FormObject* form = FormOf(context);
  if (!form || !args || !args[0].text) return nullptr;
  LPSTR name = FUNSTRLOCK(args[0].text);
  if (!name) return nullptr;
  // The name is copied so that the string can be unlocked before the search, on the one path that
  // follows a successful lock. A longer name is cut to FOM_NAMESIZE - 1 characters.
  char copy[FOM_NAMESIZE];
  lstrcpyn(copy, name, sizeof copy);
  FUNSTRUNLOCK(args[0].text);
  return FomFindChildByName(form, copy);
}

enum class Summary { Sum, Average, Minimum, Maximum };

BOOL Summarise(Summary what, HEXPRCTX context, LPVOID result, const XEVARG* args) {
  auto* out = static_cast<DbNumber*>(result);
  // The result is cleared before anything can fail, so each early return leaves defined bytes
  // behind.
  std::memset(out, 0, sizeof *out);
  FormObject* o = ArgumentObject(context, args);
  if (!o) return FALSE;
  Kind kind = KindOf(o->dataType);
  if (kind != Kind::Number && kind != Kind::Date) return TRUE;  // texts never convert to numbers
  LRESULT rows = FomSendMessage(o, FOMM_GETROWCOUNT, 0, 0);
  int values = 0;
  for (LRESULT row = 0; row < rows; ++row) {
    // CurrentValue can only read the current row, which is why the walk has to move it; it is not
    // put back afterwards.
    FomSendMessage(o, FOMM_SETROW, row, 0);
    DbNumber value{};
    if (!CurrentValue(o, sizeof value, &value) || ToolsNumIsNull(&value)) continue;
    // The first value found becomes the running result, so Minimum and Maximum need no artificial
    // starting value. For the rows 4, empty, 10 the result goes 4, then 14 for a sum, while the
    // minimum stays 4 and the maximum becomes 10.
    if (values++ == 0) {
      *out = value;
    } else if (what == Summary::Sum || what == Summary::Average) {
      if (!ToolsNumAdd(out, out, &value)) return FALSE;
    } else {
      int order = ToolsNumCompare(&value, out);
      if ((what == Summary::Minimum && order < 0) || (what == Summary::Maximum && order > 0)) *out = value;
    }
  }
  // The divisor is the number of values taken, not of rows: 4, empty, 10 gives 14 / 2 = 7. With no
  // value the division is skipped.
  if (what == Summary::Average && values > 0) {
    DbNumber count;
    ToolsNumFromInt(&count, values);
    if (!ToolsNumDiv(out, out, &count)) return FALSE;
  }
  return TRUE;
}

// ---- Dialog "EXPUSE" ----

struct ExpressionUse {
  // The record lives in the frame of FormShowExpressionUse and the dialog stores only its address,
  // which holds because the dialog is modal.
  FormDocument* document;
  FormObject* object;
};

void FillFormulaList(HWND dialog, const ExpressionUse& use) {
  HEXPRCTX c = use.document->expressionContext;
  HWND list = GetDlgItem(dialog, kFormulaListId);
  // The list is rebuilt from the context, so it shows the formulas of the whole document and not
  // just those the object uses.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  WORD count = XEVGETEXPRESSIONCOUNT(c);
  for (WORD i = 0; i < count; ++i) {
    HEXPR e = XEVHEXPFROMORDINAL(c, i);
    char name[256] = "";
    // An unnamed expression cannot be chosen by its name.
    if (e && XEVGETEXPRESSIONNAME(c, e, sizeof name, name) > 0)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  ToolsListChanged(list);
  HEXPR current = FormulaOf(use.object);
  // An object without a formula gets the first entry preselected. When its formula is not in the
  // list, the search answers LB_ERR (-1), and setting -1 as the selection clears it.
  LRESULT selected = 0;
  if (current) {
    std::string name = ExpressionName(c, current);
    selected = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  EnableWindow(GetDlgItem(dialog, kRemoveButtonId), current != nullptr);
}

void ChooseSelected(HWND dialog, const ExpressionUse& use) {
  HWND list = GetDlgItem(dialog, kFormulaListId);
  LRESULT selected = SendMessage(list, LB_GETCURSEL, 0, 0);
  // LB_GETTEXT takes no buffer size, so the length is asked first: 255 characters and the
  // terminator just fit. With nothing selected the index is negative and the object keeps what it
  // has.
  if (selected < 0 || SendMessage(list, LB_GETTEXTLEN, selected, 0) >= 256) return;
  char name[256] = "";
  SendMessage(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(name));
  HEXPRCTX c = use.document->expressionContext;
  HEXPR e = XEVHEXPFROMNAME(c, name);
  // Choosing the formula the object already has changes nothing, so the document is not marked as
  // modified.
  if (!e || e == FormulaOf(use.object)) return;
  SetFormula(use.object, c, e);
  Modified(use.document);
}

// ---- Dependencies ----

FormDependencies* DependenciesOf(const FormObject* form) { return static_cast<FormDependencies*>(form->dependents); }

// The element count is the high word of the array's info value.
int ArrayCount(FormArray a) { return HIWORD(FormArrayInfo(a)); }

// The detail table windows: the windowed children that have windowed children, less the
// first windowed child when it, not the form, holds the form's statement.
bool CollectTableWindows(FormObject* form, FormDependencies* record) {
  FormObject* holder = nullptr;
  SqleGetObjectQuery(form, &holder);
  // Only when the statement sits in another object than the form is the first windowed child set
  // apart; otherwise no child is excluded.
  FormObject* master = holder && holder != form ? FomFirstChild(form, 1) : nullptr;
  int containers = FrtCountContainers(form);
  // The count took in the first child as well if it has windowed children, so it is taken off
  // again. A form whose only container is that child has no detail tables and ends with success
  // and no array.
  if (master && FomFirstChild(master, 1)) --containers;
  if (containers <= 0) return true;
  if (!SqleBuildJoinConditions(form)) return false;
  FormArray a = FormArrayCreate(FomHeapOf(form), sizeof(FormObject*), 0);
  if (!a) return false;
  for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1)) {
    if (c == master || !FomFirstChild(c, 1)) continue;
    // Inserting at the current count appends. The insertion can return a different array, so the
    // result replaces the old handle; on failure the old one is still valid and is freed.
    FormArray grown = FormArrayInsert(a, static_cast<SHORT>(ArrayCount(a)));
    if (!grown) {
      FormArrayFree(a);
      return false;
    }
    a = grown;
    // The new element is the last, at count - 1, and receives the pointer itself, not a copy of
    // the object. The list is thus good only while those children exist.
    std::memcpy(FormArrayAt(a, static_cast<SHORT>(ArrayCount(a) - 1)), &c, sizeof c);
  }
  record->tableWindows = a;
  return true;
}

// Marks the column objects both sides of every link of the form are bound to.
void MarkLinkColumns(FormObject* form) {
  // The flag is first cleared on the windowed data objects, so that a column whose link has since
  // been removed does not stay marked.
  FomEnumObjects(form, nullptr, TRUE, nullptr, FALSE, FOMF_LINKCOLUMN, FOME_SETFLAGS | kWindowedData);
  auto* links = reinterpret_cast<const BYTE*>(FomSendMessage(form, FOMM_FORM_GETLINKS, 0, 0));
  int size = FomGetPropSize(form, FOMP_LOOKUP);
  if (!links || size < 2) return;
  WORD count;
  std::memcpy(&count, links, sizeof count);
  static constexpr int kSides[2][2] = {{8, 138}, {73, 203}};  // table, column
  // The block is a 16-bit count followed by the entries, and both the count and the real size
  // limit the loop. Two entries need 2 + 2 * 288 = 578 bytes; in a block of 577 only the first is
  // read.
  for (int i = 0; i < count && 2 + (i + 1) * kLinkEntrySize <= size; ++i) {
    const BYTE* entry = links + 2 + i * kLinkEntrySize;
    for (const auto& side : kSides) {
      // A name may fill its 65 bytes without a terminator, so each copy has one more byte that
      // stays zero. In the first entry, at offset 2, the names of one side begin at 10 and 140,
      // those of the other at 75 and 205.
      char table[kLinkNameSize + 1] = "", column[kLinkNameSize + 1] = "";
      std::memcpy(table, entry + side[0], kLinkNameSize);
      std::memcpy(column, entry + side[1], kLinkNameSize);
      if (FormObject* o = FrtFindColumnObject(form, table, column)) FomSetFlags(o, FOMF_LINKCOLUMN, TRUE);
    }
  }
}

// The text starts empty and is shown even when the evaluation fails or gives no value, so that a
// result from before does not remain on the screen.
void ShowFormula(FormObject* o, HEXPRCTX c, HEXPR e) {
  char text[256] = "";
  WORD type = XEVGETEXPRESSIONDATATYPE(c, e);
  if (type == XEV_NUMBER || type == XEV_DATE) {
    DbNumber value{};
    bool got = XEVEVALUATEEXPRESSION(c, e, &value, static_cast<WORD>(sizeof value)) > 0;
    // An empty number carries its own null mark, an empty date a zero first byte, as CurrentValue
    // writes it.
    bool present = type == XEV_NUMBER ? !ToolsNumIsNull(&value) : reinterpret_cast<const BYTE*>(&value)[0] != 0;
    if (got && present) FrtFormatValue(o, &value, sizeof value, text, sizeof text);
  } else if (type == XEV_TEXT) {
    if (XEVEVALUATEEXPRESSION(c, e, text, 255) <= 0) text[0] = 0;
  } else {
    // A formula of no known type leaves the display untouched instead of emptying it.
    return;
  }
  HWND window = o->window;
  if (!window) return;
  // A table column's window does not stand for a single row, so its table is told the column's id
  // and puts the text into the cell of the current row.
  if (JFEDWINDOWTYPE(window) == JFED_KIND_COLUMN)
    SendMessage(GetParent(window), kTableSetCellText, static_cast<WPARAM>(GetDlgCtrlID(window)),
                reinterpret_cast<LPARAM>(text));
  else
    SetWindowText(window, text);
}

std::vector<std::string> FormulaNames(HGLOBAL block) {
  std::vector<std::string> names;
  auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return names;
  const char* end = p + GlobalSize(block);
  // The names lie one after another, each with its zero, and an empty one ends the list: "A", "B1"
  // and an empty string give two names. The size of the memory block limits the walk too, in case
  // the ending is absent.
  while (p < end && *p) {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    names.emplace_back(p, n);
    p += n + 1;
  }
  // The names are copies, so the block is not kept locked while FormRecalcDependents evaluates the
  // formulas.
  GlobalUnlock(block);
  return names;
}

}  // namespace

// ---- The context ----

HEXPRCTX FormCreateContext(HWND documentWindow, FormDocument* document) {
  if (!document) return nullptr;
  FormDestroyContext(document);
  // Form formulas are evaluated, never written as SQL: no server.
  HEXPRCTX c = XEVCREATEEC(documentWindow, FORMXEVLINKFUNC, nullptr, XEV_SERVER_NONE);
  if (!c) return nullptr;
  // Needed before any callback can work, since DocumentOf reads it. The context holds a bare
  // pointer, so it has to be destroyed before the document is.
  XEVSETUSERLONG(c, reinterpret_cast<LPARAM>(document));
  XEVSETDELPERMISSIONCALLBACK(c, FORMDELPERMISSION);
  bool ok = FUNDEFINEFUNCTIONS(c) != FALSE;
  // The names come from the string resources, and FORMXEVLINKFUNC compares against the same
  // strings; a function added here needs an entry in its table too.
  for (UINT id : {IDS_FORM_FN_SUM, IDS_FORM_FN_AVERAGE, IDS_FORM_FN_MINIMUM, IDS_FORM_FN_MAXIMUM, IDS_FORM_FN_COUNT}) {
    if (!ok) break;
    std::string name = String(id);
    EXPRITEM item{};
    item.kind = XEV_FUNCTION;
    item.type = XEV_NUMBER;
    item.callbackName = name.c_str();
    lstrcpyn(item.name, name.c_str(), sizeof item.name);
    item.argCount = 1;
    // The argument is an object item and not a value, of the class FormAddExpressionItem gives its
    // items. That is why ArgumentObject receives a name it can look up.
    item.args[0] = EXPRARG{XEV_ARG_AGGREGATE, XEV_NUMBER, FORM_ITEMCLASS_OBJECT};
    ok = XEVADDEXPRESSIONITEM(c, &item) != FALSE;
  }
  if (!ok) {
    XEVDESTROYEC(c);
    return nullptr;
  }
  // The document learns of the context only when every function is in it; a partly filled one is
  // destroyed above and never seen by others.
  document->expressionContext = c;
  return c;
}

// The block remains the caller's, unlike in FormTakeStoredFormulas. A null result may mean that
// the formulas were refused and have been removed from the objects.
HEXPRCTX FormRestoreContext(FormDocument* document, const void* block, DWORD size) {
  if (!document || !document->form || !block) return nullptr;
  return Restore(document, block, size) == Restored::Yes ? document->expressionContext : nullptr;
}

void FormDestroyContext(FormDocument* document) {
  if (!document || !document->expressionContext) return;
  XEVDESTROYEC(document->expressionContext);
  // The objects keep their formula handles, which are now meaningless until Relink replaces them
  // from text or ordinal. FormStoreFormulaTexts therefore has to run before the context goes if
  // the formulas are to survive.
  document->expressionContext = nullptr;
}

// Takes over the block on every path: it is freed, or handed to the document when no context could
// be made.
void FormTakeStoredFormulas(HWND window, FormDocument* document, LPCSTR fileName, HGLOBAL block, DWORD size) {
  if (!document || !document->form) {
    if (block) GlobalFree(block);
    return;
  }
  // A handle without its text and ordinal belonged to a context that is gone.
  ForEach(document->form, kEveryObject, [](FormObject* o) {
    if (FomHasProp(o, FOMP_EXPRESSION) && !FomHasProp(o, FOMP_FORMULATEXT) && !FomHasProp(o, FOMP_FORMULAORDINAL))
      FomDeleteProp(o, FOMP_EXPRESSION);
  });
  if (!block) return;
  const void* data = GlobalLock(block);
  Restored restored = data ? Restore(document, data, size) : Restored::Refused;
  GlobalUnlock(block);
  if (restored == Restored::NoContext) {
    // The contents are not lost for lack of a context: the document keeps the block and its
    // length, and the objects keep their stored texts and ordinals.
    document->contextBlock = block;
    document->contextLength = size;
    return;
  }
  GlobalFree(block);
  if (restored == Restored::Refused)
    STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, fileName ? fileName : "", IDS_FORM_WARNINGCAPTION,
                  IDS_FORM_FORMULASREFUSED, MB_ICONEXCLAMATION);
}

BOOL FormStoreFormulaTexts(FormDocument* document) {
  if (!document || !document->form || !document->expressionContext) return TRUE;
  HEXPRCTX c = document->expressionContext;
  bool ok = true;
  ForEach(document->form, kEveryObject, [&](FormObject* o) {
    HEXPR e = FormulaOf(o);
    if (!e) return;
    int ordinal = XEVGETEXPRESSIONORDINAL(c, e);
    // The context does not know this handle, so there is no text to store, and the object loses
    // the formula.
    if (ordinal < 0) {
      DropFormula(o);
      return;
    }
    std::string text = ExpressionText(c, e), name = ExpressionName(c, e);
    // This is the layout StoredFormula reads; the second zero is written for an unnamed formula as
    // well, or reading would refuse it.
    std::string stored = text + '\0' + name + '\0';
    WORD w = static_cast<WORD>(ordinal);
    // The property length is passed as a SHORT, hence the limit of 32767 bytes. A failure is
    // remembered while the other objects are still stored.
    if (stored.size() > 0x7FFF || !FomSetProp(o, FOMP_FORMULATEXT, stored.data(), static_cast<SHORT>(stored.size())) ||
        !FomSetProp(o, FOMP_FORMULAORDINAL, &w, sizeof w))
      ok = false;
  });
  return ok;
}

void FormRelinkAll(FormDocument* document) {
  if (!document || !document->form || !document->expressionContext) return;
  ForEach(document->form, kWindowedData, [&](FormObject* o) {
    if (o->type == FOMT_TABLE || (o->flags & FOMF_NOSAVE)) return;
    // The mark speaks of an earlier context. Left in place, it would make FormAddExpressionItem
    // return at once, and the new context would lack the item.
    FomDeleteProp(o, FOMP_EXPRREGISTERED);
    FormAddExpressionItem(o, document);
  });
  // Comes after the items, because the stored texts are parsed in this context and may name any of
  // the objects just added.
  RelinkFormulas(document);
}

// ---- Items ----

BOOL FormAddExpressionItem(FormObject* object, FormDocument* document) {
  if (!object || !document || !document->expressionContext) return FALSE;
  WORD registered = 0;
  // The mark makes repeated calls harmless: a second call for the same object adds nothing and
  // still reports success.
  if (FomGetProp(object, FOMP_EXPRREGISTERED, &registered, sizeof registered) == sizeof registered && registered)
    return registered;
  Kind kind = KindOf(object->dataType);
  std::string name = NameOf(object);
  if (kind == Kind::None || name.empty()) return FALSE;
  // The item only points to this string, so it must live until the item has been added; the
  // object's name is copied into the item instead.
  std::string callbackName = String(IDS_FORM_FN_VALUEPROC);
  EXPRITEM item{};
  item.kind = XEV_NAMEDITEM;
  item.type = LibraryType(kind);
  item.callbackName = callbackName.c_str();
  item.callback = win::AsFarProc(&FORMVALUEPROC);
  lstrcpyn(item.name, name.c_str(), sizeof item.name);
  item.itemClass = FORM_ITEMCLASS_OBJECT;
  if (!XEVADDEXPRESSIONITEM(document->expressionContext, &item)) return FALSE;
  // The mark is set only after the library accepted the item, so a failed attempt can be repeated.
  registered = 1;
  FomSetProp(object, FOMP_EXPRREGISTERED, &registered, sizeof registered);
  return TRUE;
}

BOOL FormDeleteExpressionItem(FormObject* object, FormDocument* document) {
  if (!object) return FALSE;
  if (object->type == FOMT_TABLE) {
    // A table has no item of its own here; the call goes on to its data columns, and their
    // individual results are not passed on.
    for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1))
      if (FomHasClassFlag(c, FOMCT_DATA)) FormDeleteExpressionItem(c, document);
    return TRUE;
  }
  // The name is the key of the item, so this must be called while the object still bears the name
  // it was registered under.
  std::string name = NameOf(object);
  if (name.empty()) return FALSE;
  if (document && document->expressionContext)
    XEVDELETEEXPITEM(document->expressionContext, XEV_NAMEDITEM, name.c_str(), FORMDELEXPCALLBACK);
  // Cleared even without a context, so that the object can be registered again later.
  FomDeleteProp(object, FOMP_EXPRREGISTERED);
  return TRUE;
}

// ---- Formulas ----

BOOL FormDefineFormula(FormObject* object, FormDocument* document) {
  if (!object || !document || !document->expressionContext) return FALSE;
  HEXPR e = XEVBUILDEXPRESSION(object->window, document->expressionContext, nullptr, kBuilderTextLimit);
  // Nothing has been changed yet, so when the builder returns no expression the object keeps its
  // former formula.
  if (!e) return FALSE;
  // Must precede SetFormula, because it deletes the very property that SetFormula writes; it also
  // removes the text and ordinal of the former formula.
  DropFormula(object);
  SetFormula(object, document->expressionContext, e);
  Modified(document);
  return TRUE;
}

int FormShowExpressionUse(FormObject* object, FormDocument* document) {
  if (!document || !document->expressionContext) return 0;
  // Without an object the document's current one is used; the result is 1 after OK or removal and
  // 0 after cancelling.
  ExpressionUse use{document, object ? object : document->currentObject};
  if (!use.object) return 0;
  return DialogBoxParam(FormModuleInstance(), "EXPUSE", document->documentWindow, DLGEXPUSE,
                        reinterpret_cast<LPARAM>(&use));
}

// ---- Dependencies ----

BOOL FormBuildDependencies(FormObject* form, FormDocument* document) {
  if (!form) return FALSE;
  // Zeroed memory matters: a list that is never collected stays null, which the code below reads
  // as not yet created.
  auto* record = static_cast<FormDependencies*>(FormHeapAllocZero(FomHeapOf(form), sizeof(FormDependencies)));
  if (!record) return FALSE;
  // The property stores the pointer, not the record, so the address of a pointer variable is
  // passed. Until this succeeds the record belongs to this function, which frees it on failure.
  void* pointer = record;
  if (!FomSetProp(form, FOMP_DEPENDENTS, &pointer, sizeof pointer)) {
    FormHeapFree(record);
    return FALSE;
  }
  // A failure here costs only the table list and the marks on the link columns; the lookups and
  // formulas are still collected.
  if (CollectTableWindows(form, record)) MarkLinkColumns(form);
  FrtCollectLookups(form, record);
  bool ok = true;
  ForEach(form, kWindowedData, [&](FormObject* o) {
    if (!ok || !FormulaOf(o)) return;
    // The block is created at the first object with a formula, so a form without formulas has
    // none. Names are kept instead of pointers, and an object that is gone at recalculation is
    // simply not found.
    HGLOBAL names = record->formulaNames ? record->formulaNames : QryStrBlockCreate();
    record->formulaNames = names ? QryStrBlockAppend(names, NameOf(o).c_str()) : nullptr;
    ok = record->formulaNames != nullptr;
  });
  if (!ok) {
    FrtFreeFormulaLists(form);
    return FALSE;
  }
  (void)document;
  return TRUE;
}

void FormRecalcDependents(FormObject* form, WORD kind, FormObject* changed) {
  FormDependencies* record = form ? DependenciesOf(form) : nullptr;
  if (!record) return;
  switch (kind) {
    case FORM_RECALC_QUERIES:
      for (int i = 0; i < ArrayCount(record->tableWindows); ++i) {
        FormObject* table;
        std::memcpy(&table, FormArrayAt(record->tableWindows, static_cast<SHORT>(i)), sizeof table);
        // The conditions are built anew before each statement runs, so that it uses the present
        // state of the form.
        SqleBuildJoinConditions(form);
        auto* statement = static_cast<SqleStatement*>(table->statement);
        // A table without a statement, or whose statement does not run, is passed over, and the
        // remaining tables are still requeried.
        if (!statement || !SqleRun(statement, kRequerySteps)) continue;
        // The columns hand their display formats to the statement as on entering run mode.
        for (FormObject* c = FomFirstChild(table, 1); c; c = FomNextSibling(c, 1))
          FomSendMessage(c, FOMM_PREPAREMODE, FOMM_RUNMODE, 0);
        FomSendMessage(table, FOMM_REQUERY, 0, 0);
      }
      break;
    case FORM_RECALC_LOOKUPS:
      for (int i = 0; i < ArrayCount(record->lookups); ++i)
        FrtRunLookup(form, FormArrayAt(record->lookups, static_cast<SHORT>(i)), changed);
      break;
    case FORM_RECALC_FORMULAS:
    case FORM_RECALC_ROWFORMULAS: {
      auto* document = reinterpret_cast<FormDocument*>(FomSendMessage(form, FOMM_GETDOCUMENT, 0, 0));
      HEXPRCTX c = document ? document->expressionContext : nullptr;
      if (!c) break;
      for (const std::string& name : FormulaNames(record->formulaNames)) {
        FormObject* o = FomFindChildByName(form, name.c_str());
        HEXPR e = o ? FormulaOf(o) : nullptr;
        // After a mere change of row, formulas with an aggregate are left out: they depend on all
        // rows, and evaluating one through Summarise would itself move the current row.
        if (!e || (kind == FORM_RECALC_ROWFORMULAS && XEVISAGGREGATEUSED(c, e))) continue;
        ShowFormula(o, c, e);
      }
      break;
    }
  }
}

// ---- Callbacks of the library ----

extern "C" {

FARPROC CALLBACK FORMXEVLINKFUNC(LPCSTR name) {
  if (!name) return nullptr;
  // An export of the function library wins over a function of the form with the same name.
  if (FARPROC p = win::FindExport(FUNMODULEHANDLE(), name)) return p;
  static const struct {
    UINT id;
    FARPROC proc;
  } kOwn[] = {{IDS_FORM_FN_SUM, win::AsFarProc(&FORMSUM)},         {IDS_FORM_FN_COUNT, win::AsFarProc(&FORMCOUNT)},
              {IDS_FORM_FN_AVERAGE, win::AsFarProc(&FORMAVG)},     {IDS_FORM_FN_MINIMUM, win::AsFarProc(&FORMMIN)},
              {IDS_FORM_FN_MAXIMUM, win::AsFarProc(&FORMMAX)},     {IDS_FORM_FN_VALUEPROC, win::AsFarProc(&FORMVALUEPROC)}};
  // The comparison respects case and loads each name afresh from the resources, the source that
  // FormCreateContext and FormAddExpressionItem use too.
  for (const auto& own : kOwn)
    if (String(own.id) == name) return own.proc;
  return nullptr;
}

// Serves every object item: the name tells which object is meant, and its value is read at the
// moment of evaluation, from whatever row is current.
BOOL CALLBACK FORMVALUEPROC(HEXPRCTX context, WORD, WORD size, LPVOID result, LPCSTR name) {
  FormObject* form = FormOf(context);
  FormObject* o = form && name ? FomFindChildByName(form, name) : nullptr;
  if (!o || !result) return TRUE;  // no such object: the value stays as the library set it
  return CurrentValue(o, size, result);
}

BOOL CALLBACK FORMSUM(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  return Summarise(Summary::Sum, context, result, args);
}
BOOL CALLBACK FORMAVG(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  return Summarise(Summary::Average, context, result, args);
}
BOOL CALLBACK FORMMIN(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  return Summarise(Summary::Minimum, context, result, args);
}
BOOL CALLBACK FORMMAX(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  return Summarise(Summary::Maximum, context, result, args);
}
BOOL CALLBACK FORMCOUNT(HEXPRCTX context, WORD, WORD, LPVOID result, LPCSTR, const XEVARG* args) {
  auto* out = static_cast<DbNumber*>(result);
  std::memset(out, 0, sizeof *out);
  FormObject* o = ArgumentObject(context, args);
  if (!o) return FALSE;
  // Takes the row count directly, so unlike the other summaries it neither moves the current row
  // nor looks at the kind. For the rows 4, empty, 10 it gives 3, where Average divides by 2.
  ToolsNumFromInt(out, static_cast<int>(FomSendMessage(o, FOMM_GETROWCOUNT, 0, 0)));
  return TRUE;
}

// Always permits the deletion, but first takes the expression away from the windowed data objects
// that use it, so that they do not keep a handle to it.
BOOL CALLBACK FORMDELPERMISSION(HEXPRCTX context, HEXPR expression, HWND) {
  ForEach(FormOf(context), kWindowedData, [&](FormObject* o) {
    if (expression && FormulaOf(o) == expression) DropFormula(o);
  });
  return TRUE;
}

BOOL CALLBACK FORMDELEXPCALLBACK(HEXPRCTX context, HEXPR expression, WORD, WORD) {
  if (!context || !expression) return FALSE;
  int visited = 0;
  ForEach(FormOf(context), kWindowedData, [&](FormObject* o) {
    ++visited;
    if (FormulaOf(o) == expression) DropFormula(o);
  });
  // No object was reached, for example because the document has no form; the expression is then
  // left alone and the call reports failure.
  if (!visited) return FALSE;
  // Last, because the objects compare their handles with this one and must have let go of it
  // before it becomes invalid.
  XEVDESTROYEXP(context, expression);
  return TRUE;
}

BOOL CALLBACK DLGEXPUSE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Still null for messages that arrive before WM_INITDIALOG has stored the pointer, which is why
  // WM_COMMAND tests it.
  auto* use = reinterpret_cast<ExpressionUse*>(GetWindowLongPtr(dialog, DWL_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWL_USER, lParam);
      // Uses lParam, since the variable read at the top was fetched before the pointer was stored.
      FillFormulaList(dialog, *reinterpret_cast<ExpressionUse*>(lParam));
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND:
      if (!use) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          ChooseSelected(dialog, *use);
          EndDialog(dialog, 1);
          return TRUE;
        case kRemoveButtonId:
          // Removing takes the formula from this object only; the expression stays in the context
          // and can be chosen again. The document counts as modified only if there was a formula
          // to remove.
          if (FormulaOf(use->object)) {
            DropFormula(use->object);
            Modified(use->document);
          }
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // extern "C"
