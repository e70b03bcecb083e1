// The form's expression link: the evaluation context a form document owns, the items its
// data objects are registered as, the five summary functions over an object's rows, the
// formulas objects carry, and the dependency record through which a changed value
// updates dependent table windows, lookups and formula fields.
//
// Lifecycle. The context is made when the document window is created without one
// (FormCreateContext, then FormRelinkAll registers the loaded objects), or restored from a
// form file's context record while the file is read (FormTakeStoredFormulas); the
// document destroys it (FormDestroyContext). Its user value is the FormDocument.
//
// Formulas. An object with a formula holds the expression's handle in FOMP_EXPRESSION
// (65) and the formula's result type in its data type (3 number, 8 date, 4 text). Before
// a file is written every formula object also gets FOMP_FORMULATEXT (66: text, NUL, name,
// NUL) and FOMP_FORMULAORDINAL (70), which find the expression again after reading.
//
// Invariants between calls:
//   - a FOMP_EXPRESSION of an object of a document with a context names an expression of
//     that context (objects whose expression is destroyed lose the property);
//   - FOMP_EXPRREGISTERED is 1 exactly when the object's name is a value item of the
//     context (set by FormAddExpressionItem, cleared by FormRelinkAll before it registers
//     again).
#pragma once

#include "form/core/form_document.h"
#include "form/core/form_heap.h"
#include "form/core/frmobj.h"
#include "platform/exprlib/exprlib.h"

#define FOMP_FORMULATEXT 66
#define FOMP_FORMULAORDINAL 70

// The item class of a form object's value item: a summary function's argument must be
// one, so that it always arrives as the object's name.
#define FORM_ITEMCLASS_OBJECT 1

// The dependency record of a form object (FOMP_DEPENDENTS), built before run mode and
// freed by FrtFreeFormulaLists.
struct FormDependencies {
  FormArray tableWindows;  // elements of sizeof(FormObject*): the detail table windows
  FormArray lookups;       // LookupEntry elements (FrtCollectLookups)
  HGLOBAL formulaNames;    // StrBlock of the names of every formula object
};

// FormRecalcDependents kinds.
#define FORM_RECALC_QUERIES 0
#define FORM_RECALC_LOOKUPS 1
#define FORM_RECALC_FORMULAS 2
#define FORM_RECALC_ROWFORMULAS 3  // a row change: formulas using a summary function are left

// ---- The context ----
// Creates the document's context with the standard and summary functions; the handle, 0
// when it cannot be made (the document then has no formulas).
HEXPRCTX FormCreateContext(HWND documentWindow, FormDocument* document);
// Creates the context and fills it from a stored block, then re-links every formula
// object; the handle, 0 when no context could be made or the block was refused.
HEXPRCTX FormRestoreContext(FormDocument* document, const void* block, DWORD size);
void FormDestroyContext(FormDocument* document);
// The form file reader's part, once the tree is the document's: drops formula handles
// that came without their text and ordinal, and restores the context from the file's
// context record (block, may be 0). A record the library refuses leaves no formulas and
// shows a message naming the file; a block that finds no context (memory) is kept in the
// document, to be written back as it came.
void FormTakeStoredFormulas(HWND window, FormDocument* document, LPCSTR fileName, HGLOBAL block, DWORD size);
// Before a file is written: every formula object gets its text and ordinal. FALSE when
// one could not be stored (the file would lose it).
BOOL FormStoreFormulaTexts(FormDocument* document);
// Registers every windowed data object again and re-links every formula object.
void FormRelinkAll(FormDocument* document);

// ---- Items ----
// Registers the object by its name as a value item, once; the registered flag.
BOOL FormAddExpressionItem(FormObject* object, FormDocument* document);
// Deletes the object's item (a table window's: those of its columns); formulas that used
// it are destroyed. 0 for an object without a name.
BOOL FormDeleteExpressionItem(FormObject* object, FormDocument* document);

// ---- Formulas ----
// The expression builder for a new formula of the object; TRUE when it got one.
BOOL FormDefineFormula(FormObject* object, FormDocument* document);
// Dialog "EXPUSE": choose one of the context's formulas for the object (0: the
// document's current object) or remove its formula. The dialog's answer (1 OK or
// "Löschen", 0 Cancel, -1 when it could not run).
int FormShowExpressionUse(FormObject* object, FormDocument* document);

// ---- Dependencies (run mode) ----
BOOL FormBuildDependencies(FormObject* form, FormDocument* document);
void FormRecalcDependents(FormObject* form, WORD kind, FormObject* changed);

extern "C" {
FARPROC CALLBACK FORMXEVLINKFUNC(LPCSTR name);
BOOL CALLBACK FORMVALUEPROC(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name);
BOOL CALLBACK FORMSUM(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name, const XEVARG* args);
BOOL CALLBACK FORMAVG(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name, const XEVARG* args);
BOOL CALLBACK FORMMIN(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name, const XEVARG* args);
BOOL CALLBACK FORMMAX(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name, const XEVARG* args);
BOOL CALLBACK FORMCOUNT(HEXPRCTX context, WORD item, WORD size, LPVOID result, LPCSTR name, const XEVARG* args);
BOOL CALLBACK FORMDELPERMISSION(HEXPRCTX context, HEXPR expression, HWND owner);
BOOL CALLBACK FORMDELEXPCALLBACK(HEXPRCTX context, HEXPR expression, WORD kind, WORD reserved);
BOOL CALLBACK DLGEXPUSE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
