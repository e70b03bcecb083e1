// The new-form wizard's state and the plan blocks built from its slots.
//
// A slot (1 master, 2-4 the dependents in order; slot 0 unused) is null or a block of the
// document's object heap: the table's level word, then a double-null string list whose
// first string is the table name and the others the chosen column names.
#pragma once

#include "form/runtime/plan_blocks.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

struct FormDocument;

#define WIZARD_SLOTS 5

struct WizardState {
  HGLOBAL templates;  // GlobalArray of WizardTemplate, 0 when loading failed
  WORD templateIndex;  // 0-4, also the number of tables
  WORD position;  // 1 first step, 2 last step, 3 after a step forward, 4 after a step back; then 5 or 6
  WORD step;      // 1-based
  WORD exit;      // 2 design, 1 plan
  FormDocument* document;
  void* slots[WIZARD_SLOTS];
};

// A slot's level word and its table name (0 for an empty slot).
inline WORD WizardSlotLevel(const void* slot) { return *static_cast<const WORD*>(slot); }
inline LPCSTR WizardSlotTable(const void* slot) {
  return slot ? static_cast<const char*>(slot) + sizeof(WORD) : nullptr;
}

// The table names of slots 1 to N, each closed by a NUL, then an empty string; 0 without
// memory.
HGLOBAL FetWizardTableList(HWND owner, const WizardState* state);
// The level words of slots 1 to N, then FORM_TABLELEVELS_END; 0 without memory.
HGLOBAL FetWizardTableLevels(HWND owner, const WizardState* state);
// One entry per dependent joining it to the master: the server's join key when it has one,
// else a pair by name and type. 0 for a single table or without memory, (HGLOBAL)-1 when a
// table cannot be described.
HGLOBAL FetWizardLinkList(HWND owner, const WizardState* state);
// Only for a connection without row identifiers: low word the update-key block (a section
// per table the server answered for, in slot order) or 0; high word 1 when every table
// answered with at least one key column.
DWORD FetWizardUpdateKeys(HWND owner, const WizardState* state, HGLOBAL* block);
// Fills the entry's names by the first column pair of equal name and compatible type, else
// of compatible type, else the first columns; nothing when the dependent has no column.
void FetWizardPairColumns(FormLinkEntry* entry, LPCSTR masterTable, LPCSTR dependentTable, HTBLCOLARRAY master,
                          HTBLCOLARRAY dependent);

// The dialogs "Templates" and "ChooseTables" (parameter: the state) and their runs: the
// dialog's result, -1 (after the memory message) when it cannot be run.
BOOL CALLBACK DLGTEMPLATES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCHOOSETABLES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int FetRunTemplatesDialog(HWND owner, WizardState* state);
int FetRunChooseTablesDialog(HWND owner, WizardState* state);
// A bitmap twice the height of `bitmap`: the mask of its transparent colour (0: the colour
// of its top-left pixel) above, the picture with those pixels black below; 0 on failure.
HBITMAP FetMakeTwoStateBitmap(HDC dc, HBITMAP bitmap, COLORREF transparent);
// Draws a two-state bitmap transparently at (x, y).
void FetDrawTwoStateBitmap(HDC dc, HBITMAP bitmap, int x, int y);
