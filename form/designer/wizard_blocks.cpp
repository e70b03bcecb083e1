// The four plan blocks made from the wizard's slots: the table list, the table levels,
// the link list and the update keys, in the formats of form/runtime/plan_blocks.h.
// Every block is a new zero-filled moveable global block the caller owns.
//
// The link list joins every dependent to the master by exactly one pair: the server's
// join key, read by its table names (the server puts the table holding the foreign key
// on the left, which is the dependent), else a pair by name and type.
#include <cassert>
#include <cstring>

#include "form/core/form_document.h"
#include "form/designer/link_window.h"
#include "form/designer/wizard.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr DWORD kTableListSize = 320;
constexpr DWORD kTableLevelsSize = 10;
constexpr int kJoinKeysMax = 16;
constexpr int kUpdateKeysMax = 16;
constexpr int kKeyNameSize = 67;

// The number of tables: the slots filled from the first on.
int TableCount(const WizardState* s) {
  int n = 0;
  while (n + 1 < WIZARD_SLOTS && s->slots[n + 1]) ++n;
  return n;
}

void CopyName(char (&to)[FORM_PLANNAMESIZE], LPCSTR from) { lstrcpyn(to, from ? from : "", sizeof to); }

// The entry from the first join key between the two tables, whichever side holds the
// foreign key; false when none joins them.
bool EntryFromJoinKeys(FormLinkEntry* e, LPCSTR master, LPCSTR dependent, const DbJoinKey* keys, int count) {
  for (int i = 0; i < count; ++i) {
    const DbJoinKey& k = keys[i];
    LPCSTR masterColumn = nullptr, dependentColumn = nullptr;
    if (!lstrcmpi(k.leftTable, master) && !lstrcmpi(k.rightTable, dependent)) {
      masterColumn = k.leftColumn, dependentColumn = k.rightColumn;
    } else if (!lstrcmpi(k.leftTable, dependent) && !lstrcmpi(k.rightTable, master)) {
      masterColumn = k.rightColumn, dependentColumn = k.leftColumn;
    } else {
      continue;
    }
    std::memset(e->reserved, 0, sizeof e->reserved);
    CopyName(e->masterTable, master);
    CopyName(e->dependentTable, dependent);
    CopyName(e->masterColumn, masterColumn);
    CopyName(e->dependentColumn, dependentColumn);
    lstrcpy(e->comparison, "=");
    return true;
  }
  return false;
}

HTBLCOLARRAY Describe(HWND owner, DBCURSOR cursor, LPCSTR table) {
  HGLOBAL text = DBTLBUILDSELECT(owner, table, nullptr);
  if (!text) return nullptr;
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(owner, cursor, static_cast<LPCSTR>(GlobalLock(text)), 0);
  GlobalUnlock(text);
  GlobalFree(text);
  return columns;
}

}  // namespace

HGLOBAL FetWizardTableList(HWND owner, const WizardState* state) {
  HGLOBAL block = MEMGLOBALALLOC(owner, kBlockFlags, kTableListSize);
  if (!block) return nullptr;
  auto* out = static_cast<char*>(GlobalLock(block));
  DWORD at = 0;
  for (int i = 1, n = TableCount(state); i <= n; ++i) {
    LPCSTR name = WizardSlotTable(state->slots[i]);
    DWORD length = lstrlen(name) + 1;
    assert(at + length < kTableListSize);
    std::memcpy(out + at, name, length);
    at += length;
  }
  out[at] = 0;
  GlobalUnlock(block);
  return block;
}

HGLOBAL FetWizardTableLevels(HWND owner, const WizardState* state) {
  HGLOBAL block = MEMGLOBALALLOC(owner, kBlockFlags, kTableLevelsSize);
  if (!block) return nullptr;
  auto* out = static_cast<WORD*>(GlobalLock(block));
  int n = TableCount(state);
  for (int i = 1; i <= n; ++i) out[i - 1] = WizardSlotLevel(state->slots[i]);
  out[n] = FORM_TABLELEVELS_END;
  GlobalUnlock(block);
  return block;
}

void FetWizardPairColumns(FormLinkEntry* e, LPCSTR masterTable, LPCSTR dependentTable, HTBLCOLARRAY master,
                          HTBLCOLARRAY dependent) {
  if (!TBLCOLARRAYDREF(dependent, 0)) return;
  LinkColumnPair pair{0, -1, -1};
  LnkPairColumns(master, dependent, &pair);
  LPTBLCOLUMN m = TBLCOLARRAYDREF(master, pair.master), d = TBLCOLARRAYDREF(dependent, pair.dependent);
  std::memset(e->reserved, 0, sizeof e->reserved);
  CopyName(e->masterTable, masterTable);
  CopyName(e->dependentTable, dependentTable);
  CopyName(e->masterColumn, m ? m->name : "");
  CopyName(e->dependentColumn, d ? d->name : "");
  lstrcpy(e->comparison, "=");
}

HGLOBAL FetWizardLinkList(HWND owner, const WizardState* state) {
  int n = state->templateIndex;
  if (n <= 1) return nullptr;
  const FormDocument* d = state->document;
  HGLOBAL block = MEMGLOBALALLOC(owner, kBlockFlags, FormLinkListSize(static_cast<WORD>(n - 1)));
  if (!block) return nullptr;
  auto* head = static_cast<FormLinkListHead*>(GlobalLock(block));
  head->count = static_cast<WORD>(n - 1);
  LPCSTR master = WizardSlotTable(state->slots[1]);
  DbJoinTable names[2] = {};
  lstrcpyn(names[0].name, master, sizeof names[0].name);
  bool failed = false;
  for (int i = 2; i <= n && !failed; ++i) {
    FormLinkEntry* e = FormLinkEntries(head) + (i - 2);
    LPCSTR dependent = WizardSlotTable(state->slots[i]);
    lstrcpyn(names[1].name, dependent, sizeof names[1].name);
    DbJoinKey keys[kJoinKeysMax] = {};
    int found = DBTLGETJOINKEY(owner, d->cursor, d->user, names, 2, keys, kJoinKeysMax);
    if (found <= 0 || !EntryFromJoinKeys(e, master, dependent, keys, found)) {
      HTBLCOLARRAY m = Describe(owner, d->cursor, master), dep = m ? Describe(owner, d->cursor, dependent) : nullptr;
      if (m && dep) FetWizardPairColumns(e, master, dependent, m, dep);
      failed = !m || !dep;
      if (m) DBTLDUMPCOLUMNARRAY(m);
      if (dep) DBTLDUMPCOLUMNARRAY(dep);
    }
    e->lastOfTable = 1;
  }
  GlobalUnlock(block);
  if (failed) {
    GlobalFree(block);
    return reinterpret_cast<HGLOBAL>(-1);
  }
  return block;
}

DWORD FetWizardUpdateKeys(HWND owner, const WizardState* state, HGLOBAL* out) {
  *out = nullptr;
  const FormDocument* d = state->document;
  if (SqleGetConnectionInfo(d->connection, 0) == 0) return 0;
  HGLOBAL block = nullptr;
  DWORD used = 0;  // bytes before the closing NUL
  bool everyKeyed = true;
  for (int i = 1, n = TableCount(state); i <= n; ++i) {
    LPCSTR table = WizardSlotTable(state->slots[i]);
    char names[kUpdateKeysMax * kKeyNameSize] = {};
    int mode = 0;
    int count = DBTLGETUPDATEKEY(owner, d->cursor, d->user, table, names, kUpdateKeysMax, &mode);
    if (count < 0) {
      everyKeyed = false;
      continue;
    }
    if (count == 0) everyKeyed = false;
    DWORD grow = count ? DWORD(count) * 132 + 1 : 3;
    HGLOBAL bigger = block ? MEMGLOBALREALLOC(owner, block, used + 1 + grow, kBlockFlags)
                           : MEMGLOBALALLOC(owner, kBlockFlags, used + 1 + grow);
    if (!bigger) break;  // what was written stays whole
    block = bigger;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    BYTE* at = bytes + used;
    at[0] = static_cast<BYTE>(count);
    at[1] = 0;
    char* pair = reinterpret_cast<char*>(at + 2);
    for (int k = 0; k < count; ++k) {
      FrtMakeColumnRef(pair, table, names + k * kKeyNameSize);
      pair += lstrlen(pair) + 1;
      pair += lstrlen(pair) + 1;
    }
    used = static_cast<DWORD>(reinterpret_cast<BYTE*>(pair) - bytes);
    bytes[used] = 0;
    GlobalUnlock(block);
  }
  *out = block;
  return MAKELONG(0, block && everyKeyed ? 1 : 0);
}
