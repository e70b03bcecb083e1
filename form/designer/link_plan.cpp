// Editing the plan of the link window: tables added (described on the window's cursor,
// with their update keys), promoted and removed, column pairs added, removed, chosen in the
// drop-down column list and completed from the server's join keys or by name and type,
// drags of boxes and rows, the LNKM_ messages and the four plan blocks they hand out.
//
// The drop-down list is a child (909) of the parent; while it is open the parent is
// subclassed with DLGSUBPROC (the replaced procedure in one module variable) and carries
// the property "pLinkHeader", so LBN_SELCHANGE / LBN_SELCANCEL reach the link window.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "common/global_array.h"
#include "common/table_keys.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/designer/link_window.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

constexpr int kMaxKeyColumns = 16;
constexpr WORD kKeyFlag = 0x04;
WNDPROC g_parentProc = nullptr;  // the parent's procedure while a column list is open

int Ask(LinkHeader* h, UINT text, LPCSTR insert, UINT style = MB_OKCANCEL | MB_ICONEXCLAMATION) {
  return FormMessage(h->window, text, IDS_FORM_WARNINGCAPTION, style, insert);
}

// planChanged covers any edit, tablesChanged only a change of the tables or their roles. Both stay
// set until LNKM_RESETCHANGED.
void SetChanged(LinkHeader* h, bool tables) {
  h->planChanged = 1;
  if (tables) h->tablesChanged = 1;
}

// -1 stands for a null array, an empty name and an unknown column alike. In a pair it marks a side
// still to be filled by LnkCompleteLinks.
SHORT Position(HTBLCOLARRAY columns, LPCSTR name) {
  if (!columns || !name || !*name) return -1;
  int at = DBTLFINDCOLUMN(columns, name);
  return static_cast<SHORT>(at < 0 ? -1 : at);
}

// The way back from Position: the blank side -1 becomes an empty string, which is also what the
// link block then carries.
LPCSTR Name(HTBLCOLARRAY columns, int index) {
  if (!columns || index < 0) return "";
  LPTBLCOLUMN c = TBLCOLARRAYDREF(columns, index);
  return c ? c->name : "";
}

// The level word of a table added here: the palette list's item data (1 a table, 0 a
// view); a table without a palette list counts as a table.
WORD LevelOf(LinkHeader* h, LPCSTR name) {
  // 70 is kTableList in link_palette.cpp. The search starts at -1, that is from the top of the
  // list.
  HWND list = h->palette ? GetDlgItem(h->palette, 70) : nullptr;
  if (!list) return 1;
  LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
  if (at < 0) return 1;
  return static_cast<WORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// The key index array: the position of every column record carrying the key flag.
bool RebuildKeys(LinkHeader* h, HTBLCOLARRAY columns, WORD keyCount, FormArray* keys) {
  // The old array goes first and the pointer is cleared, so a failed allocation leaves the table
  // without an array and not with a freed one.
  if (*keys) FormArrayFree(*keys);
  *keys = nullptr;
  if (!keyCount) return true;
  int n = TBLCOLARRAYSIZE(columns);
  // Positions are collected in column order: with the flag on columns 0 and 2 the array becomes
  // {0, 2}. Its length comes from the flags found; keyCount decides only whether there is an array
  // at all.
  std::vector<SHORT> found;
  for (int i = 0; i < n; ++i)
    if (TBLCOLARRAYDREF(columns, i)->flags & kKeyFlag) found.push_back(static_cast<SHORT>(i));
  *keys = FormArrayCreate(h->heap, sizeof(SHORT), static_cast<SHORT>(found.size()));
  if (!*keys) return false;
  for (size_t i = 0; i < found.size(); ++i) *static_cast<SHORT*>(FormArrayAt(*keys, static_cast<SHORT>(i))) = found[i];
  return true;
}

// (column array, key count) of the table; a null array on failure.
std::pair<HTBLCOLARRAY, WORD> Describe(LinkHeader* h, LPCSTR name, const void* section) {
  HGLOBAL text = DBTLBUILDSELECT(h->window, name, nullptr);
  if (!text) return {nullptr, 0};
  h->missingKey = 0;
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(h->window, h->cursor, static_cast<LPCSTR>(GlobalLock(text)), 0);
  GlobalUnlock(text);
  // The statement text is needed just for the describe call, so it is freed before the result is
  // checked and neither path can lose it.
  GlobalFree(text);
  if (!columns) return {nullptr, 0};
  bool needed = SqleGetConnectionInfo(h->connection, 0) != 0;
  // When the connection information is zero, no update key is looked for: the table gets a key
  // count of 0 and missingKey stays clear.
  if (!needed) return {columns, 0};
  HGLOBAL key = nullptr;
  int kind = 1;
  // A stored key section, as AddTables passes it from the plan's saved keys, takes the place of
  // asking the server for the update key.
  if (section) {
    WORD stored = 1;
    if (!SqleParseStoredKey(0, section, &key, &stored)) {
      // The column array belongs to this function until it is returned, so each failure from here
      // on has to release it.
      DBTLDUMPCOLUMNARRAY(columns);
      return {nullptr, 0};
    }
    kind = stored;
  } else {
    char names[kMaxKeyColumns * TDOC_KEYNAMESIZE] = "";
    int mode = 2;
    int count = DBTLGETUPDATEKEY(h->window, h->cursor, h->userName, name, names, kMaxKeyColumns, &mode);
    // A negative count is a failure. A count of 0 is not: key stays null, and the marking below
    // runs without a key list.
    if (count < 0 || (count > 0 && !(key = TdocKeyListFromNames(names, count)))) {
      DBTLDUMPCOLUMNARRAY(columns);
      return {nullptr, 0};
    }
    kind = mode == 2 ? 2 : 1;
  }
  int marked = TdocMarkKeyColumns(h->window, columns, key, kind);
  if (key) GlobalFree(key);
  // LNKM_HASREADONLYTABLE returns this flag when it finds no read-only table in the catalog, so a
  // table without a usable key is reported the same way.
  if (!marked) h->missingKey = 1;
  return {columns, static_cast<WORD>(marked)};
}

// Every dependent ends with the single pair (-1, -1).
void ResetLinks(LinkHeader* h) {
  // Pairs hold positions in the master's column array. Once another table becomes the master those
  // numbers would point at the wrong columns, so they are blanked and completed anew.
  LinkMasterTable* m = h->master;
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    // A dependent that has no pairs keeps none; only those that have some are cut down to one
    // blank pair.
    if (!t->pairCount) continue;
    if (t->pairCount > 1) {
      FormArrayFree(t->pairs);
      t->pairs = FormArrayCreate(h->heap, sizeof(LinkColumnPair), 1);
      t->pairCount = t->pairs ? 1 : 0;
    }
    if (t->pairCount) *LnkPair(t, 0) = LinkColumnPair{0, -1, -1};
  }
}

void EnableTool(LinkHeader* h, int tool, BOOL on) {
  // 150 is kTools in link_palette.cpp. Without a palette there is no tool box and the call does
  // nothing.
  if (HWND box = h->palette ? GetDlgItem(h->palette, 150) : nullptr) SendMessage(box, 1025, tool, on);
}

// Join keys oriented by table names: the table holding the foreign key may be either side.
bool SameTable(LPCSTR planName, LPCSTR keyTable) {
  // Plan names may carry an owner in front, which is skipped up to the first dot: "dbo.orders"
  // matches a key table "Orders", as case is ignored too.
  LPCSTR dot = std::strchr(planName, '.');
  return lstrcmpi(dot ? dot + 1 : planName, keyTable) == 0;
}

}  // namespace

// Three kinds of answer: -1 for the master, 0 and up for a dependent's position, LNK_NOTHING for a
// name not in the plan. Callers have to tell -1 from LNK_NOTHING, because both mean "not a
// dependent".
int LnkFindTable(LinkMasterTable* m, LPCSTR name) {
  if (!m || !name) return LNK_NOTHING;
  if (lstrcmp(m->name, name) == 0) return -1;
  for (int d = 0; d < m->dependentCount; ++d)
    if (lstrcmp(LnkDependent(m, d)->name, name) == 0) return d;
  return LNK_NOTHING;
}

void LnkFreePlan(LinkHeader* h, BOOL newHeap) {
  if (LinkMasterTable* m = h->master) {
    // The column arrays do not live on the link window's heap, so they are released one by one.
    // The master record, dependents, pairs and key arrays do live there and go with the heap when
    // newHeap is set.
    if (m->columns) DBTLDUMPCOLUMNARRAY(m->columns);
    for (int d = 0; d < m->dependentCount; ++d)
      if (LnkDependent(m, d)->columns) DBTLDUMPCOLUMNARRAY(LnkDependent(m, d)->columns);
  }
  // The plan pointer is cleared before the heap goes. Pointers into the plan that a caller still
  // holds are dead after a call with newHeap set.
  h->master = nullptr;
  h->selectedTable = -1;
  if (newHeap) {
    FormHeapDestroy(h->heap);
    h->heap = FormHeapCreate(1024);
  }
}

BOOL LnkAddLink(HWND window, LinkHeader* h, LPCSTR table, LPCSTR dependentColumn, LPCSTR masterColumn) {
  int at = LnkFindTable(h->master, table);
  // LnkAddTable calls back here for a table already in the plan, while this line sends it the
  // unknown ones; the lookup on both sides keeps the two from calling each other without end. With
  // no master yet, the table becomes the master.
  if (at == LNK_NOTHING) return LnkAddTable(window, h, h->master ? 0 : -1, table, dependentColumn, TRUE, nullptr);
  // The named table is the master itself, which cannot be its own dependent.
  if (at == -1) return 0;
  LinkDependentTable* t = LnkDependent(h->master, at);
  // An index of -1 adds the new element at the end, which is why it is then written at position
  // pairCount, before the count goes up.
  FormArray grown = t->pairs ? FormArrayInsert(t->pairs, -1) : FormArrayCreate(h->heap, sizeof(LinkColumnPair), 1);
  if (grown) {
    t->pairs = grown;
    *LnkPair(t, t->pairCount) =
        LinkColumnPair{0, Position(h->master->columns, masterColumn), Position(t->columns, dependentColumn)};
    ++t->pairCount;
  }
  SetChanged(h, false);
  return 1;
}

// Mode -1 makes the named table the master of an empty plan, 0 adds it as a dependent, and -2
// swaps the named dependent with the master. With master A and dependents B and C, promoting C
// gives master C with B still in slot 0 and A in slot 1.
BOOL LnkAddTable(HWND window, LinkHeader* h, int mode, LPCSTR name, LPCSTR column, BOOL makePair,
                 const void* section) {
  int found = LnkFindTable(h->master, name);
  // Naming a dependent again in mode 0 or -1 is not an error: it gets one more pair, with its
  // dependent side set from column.
  if (found != LNK_NOTHING && mode != -2) return found == -1 ? 0 : LnkAddLink(window, h, name, column, nullptr);
  if (mode == -2 && found == -1) return 0;
  LinkMasterTable* m = h->master;
  LinkMasterTable old{};
  int slot = -1;
  if (mode == -2) {
    if (found < 0 || !m) return 0;
    // The question comes before the first change, so a refusal leaves the plan as it was.
    if (Ask(h, IDS_FET_LINKPROMOTE, name) != IDOK) return 0;
    // This copy holds the old master's column array and key array while its record is overwritten;
    // further down they pass to the dependent's slot or are freed.
    old = *m;
    m->keys = nullptr;  // the old master's key array goes once the demoted table has its own
    ResetLinks(h);
    LinkDependentTable* d = LnkDependent(m, found);
    // Column array, key count and level move across without describing the table again. The key
    // array does not move: it is rebuilt from the flags in the columns.
    m->columns = d->columns;
    m->keyCount = d->keyCount;
    m->level = d->level;
    if (d->pairs) FormArrayFree(d->pairs);
    d->pairs = nullptr;
    d->pairCount = 0;
    slot = found;
  } else if (mode == -1) {
    if (m) return 0;
    // Zeroed memory matters here: no dependents, no key array and a count of 0 are what the code
    // below expects of a new master.
    m = static_cast<LinkMasterTable*>(FormHeapAllocZero(h->heap, sizeof(LinkMasterTable)));
    if (!m) return 0;
    auto [columns, keys] = Describe(h, name, section);
    // h->master is set only after the describe has worked, so a failure leaves the window without
    // a plan and not with an empty master.
    if (!columns) {
      FormHeapFree(m);
      return 0;
    }
    m->columns = columns;
    m->keyCount = keys;
    m->level = LevelOf(h, name);
    h->master = m;
  }
  if (mode == -1 || mode == -2) {
    m->selectedRow = -1;
    lstrcpyn(m->name, name, sizeof m->name);
    RebuildKeys(h, m->columns, m->keyCount, &m->keys);
    // A new master is complete at this point, since it has no pairs of its own. Promotion goes on
    // to fill the slot it emptied.
    if (mode == -1) {
      h->selectedTable = -1;
      LnkNotifyParent(h, LNKN_MASTERADDED);
      EnableTool(h, 1, TRUE);
      SetChanged(h, true);
      return 1;
    }
  }
  HTBLCOLARRAY columns = nullptr;
  WORD keys = 0;
  if (mode == 0) {
    if (!m) return 0;
    // Described before the slot is made, so a table that cannot be read leaves no empty dependent
    // behind.
    auto described = Describe(h, name, section);
    if (!(columns = described.first)) return 0;
    keys = described.second;
    FormArray grown = m->dependents ? FormArrayInsert(m->dependents, -1)
                                    : FormArrayCreate(h->heap, sizeof(LinkDependentTable), 1);
    if (!grown) {
      // No record has taken the columns over yet, so they have to be released here.
      DBTLDUMPCOLUMNARRAY(columns);
      return 0;
    }
    m->dependents = grown;
    // The new slot is the old count: with two dependents it is 2, and the count becomes 3.
    slot = m->dependentCount++;
  }
  // Fetched only now, because growing the array may have moved the records.
  LinkDependentTable* d = LnkDependent(m, slot);
  d->selectedRow = -1;
  d->expanded = 1;
  if (mode == -2) {
    std::memcpy(d->name, old.name, sizeof d->name);
    d->level = old.level;
    d->columns = old.columns;
    d->keyCount = old.keyCount;
    // The demoted master needs a link to its successor whatever the caller asked for. It starts
    // blank on both sides.
    makePair = TRUE;
  } else {
    lstrcpyn(d->name, name, sizeof d->name);
    d->level = LevelOf(h, name);
    d->columns = columns;
    d->keyCount = keys;
  }
  // In a swap this frees the promoted table's former key array, still held in the slot, and builds
  // one for the old master's columns that have just moved in.
  RebuildKeys(h, d->columns, d->keyCount, &d->keys);
  if (mode == -2 && old.keys) FormArrayFree(old.keys);
  // Without makePair the dependent starts with an empty pair array. AddTables uses that, because
  // the links of a stored plan come afterwards with LNKM_ADDLINKS.
  d->pairs = FormArrayCreate(h->heap, sizeof(LinkColumnPair), makePair ? 1 : 0);
  d->pairCount = 0;
  if (makePair && d->pairs) {
    d->pairCount = 1;
    *LnkPair(d, 0) = LinkColumnPair{0, -1, Position(d->columns, mode == -2 ? nullptr : column)};
  }
  if (m->dependentCount) {
    // Once there is a dependent, the selected box should have a selected row too: a row of -1
    // becomes 0, while a row already chosen stays.
    SHORT* row = h->selectedTable == -1 ? &m->selectedRow : &LnkDependent(m, h->selectedTable)->selectedRow;
    if (*row == -1) *row = 0;
  }
  EnableTool(h, 1, TRUE);
  SetChanged(h, true);
  return 1;
}

// Type 0 matches only itself, 1 and 2 match each other, and any other type needs its exact equal.
// So 1 against 2 fits, but 1 against 3 does not.
BOOL LnkTypesCompatible(BYTE dependentType, BYTE masterType) {
  if (dependentType == 0) return masterType == 0;
  if (dependentType == 1 || dependentType == 2) return masterType == 1 || masterType == 2;
  return dependentType == masterType;
}

void LnkPairColumns(HTBLCOLARRAY master, HTBLCOLARRAY dependent, LinkColumnPair* pair) {
  // A pair with both sides set is a choice already made and is left alone.
  if (pair->master >= 0 && pair->dependent >= 0) return;
  int masterCount = TBLCOLARRAYSIZE(master), dependentCount = TBLCOLARRAYSIZE(dependent);
  bool free = pair->dependent < 0;
  auto search = [&](int d, bool byName) -> int {
    LPTBLCOLUMN dc = TBLCOLARRAYDREF(dependent, d);
    for (int c = 0; c < masterCount; ++c) {
      LPTBLCOLUMN mc = TBLCOLARRAYDREF(master, c);
      if (!LnkTypesCompatible(dc->type, mc->type)) continue;
      if (!byName || lstrcmp(mc->name, dc->name) == 0) return c;
    }
    return -1;
  };
  int match = -1, d = free ? 0 : pair->dependent;
  // With the dependent column given, just the master side is searched: first for equal name and
  // compatible type, then for the first column of a compatible type.
  if (!free) {
    match = search(d, true);
    if (match < 0) match = search(d, false);
  } else {
    // With the dependent side blank, a name match anywhere beats a mere type match, so the name
    // pass runs over all dependent columns first. With master (id: 1, name: 0) and dependent
    // (name: 0, id: 1), the first column, name, matches and the pair becomes master 1, dependent
    // 0.
    for (int pass = 0; pass < 2 && match < 0; ++pass) {
      for (d = 0; d < dependentCount; ++d)
        if ((match = search(d, pass == 0)) >= 0) break;
    }
  }
  if (match >= 0) {
    pair->master = static_cast<SHORT>(match);
    if (free) pair->dependent = static_cast<SHORT>(d);
  }
  // If nothing fits, a blank side falls back to column 0, so no side is left at -1 after this
  // call, even when the two types do not match.
  if (pair->master < 0) pair->master = 0;
  if (pair->dependent < 0) pair->dependent = 0;
}

void LnkCompleteLinks(HWND window, LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m || !m->dependentCount) return;
  // Slot 0 is the master and dependent d sits in slot d + 1; a plan with two dependents gives
  // three tables.
  std::vector<DbJoinTable> tables(1 + m->dependentCount);
  lstrcpyn(tables[0].name, m->name, sizeof tables[0].name);
  for (int d = 0; d < m->dependentCount; ++d) lstrcpyn(tables[d + 1].name, LnkDependent(m, d)->name, sizeof tables[0].name);
  constexpr int kMaxKeys = 64;
  std::vector<DbJoinKey> keys(kMaxKeys);
  int found = DBTLGETJOINKEY(window, h->cursor, h->userName, tables.data(), static_cast<int>(tables.size()), keys.data(),
                             kMaxKeys);
  bool skipNames = false;
  if (found > 0) {
    // Counted before any pair is filled. If the plan has exactly one link more than keys were
    // found, say 3 links for 2 keys, the matching by name and type is left out, and pairs that no
    // key filled keep their blanks.
    skipNames = LnkLinkCount(m, -1) == found + 1;
    for (int k = 0; k < found; ++k) {
      const DbJoinKey& key = keys[k];
      for (int d = 0; d < m->dependentCount; ++d) {
        LinkDependentTable* t = LnkDependent(m, d);
        LPCSTR masterColumn, dependentColumn;
        // Either table may hold the foreign key, so both directions are tried and the columns are
        // assigned by table and not by left and right.
        if (SameTable(t->name, key.leftTable) && SameTable(m->name, key.rightTable)) {
          dependentColumn = key.leftColumn;
          masterColumn = key.rightColumn;
        } else if (SameTable(m->name, key.leftTable) && SameTable(t->name, key.rightTable)) {
          masterColumn = key.leftColumn;
          dependentColumn = key.rightColumn;
        } else {
          continue;  // joins two dependents, or another table
        }
        for (int p = 0; p < t->pairCount; ++p) {
          LinkColumnPair* pair = LnkPair(t, p);
          // A pair with even one side set takes no join key; its open side is left to
          // LnkPairColumns.
          if (pair->master >= 0 || pair->dependent >= 0) continue;
          pair->master = Position(m->columns, masterColumn);
          pair->dependent = Position(t->columns, dependentColumn);
        }
      }
    }
  }
  if (skipNames) return;
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    for (int p = 0; p < t->pairCount; ++p) LnkPairColumns(m->columns, t->columns, LnkPair(t, p));
  }
}

BOOL LnkRemoveTable(HWND, LinkHeader* h, BOOL ask) {
  LinkMasterTable* m = h->master;
  if (!m) return 0;
  // What is removed depends on the selection: a dependent goes alone, while -1 means the master
  // and with it the entire plan.
  if (h->selectedTable >= 0) {
    LinkDependentTable* t = LnkDependent(m, h->selectedTable);
    if (ask && Ask(h, IDS_FET_LINKREMOVETABLE, t->name) != IDOK) return 0;
    // The record holds the pointers to these three, so they are released before its slot is taken
    // out of the array.
    if (t->pairs) FormArrayFree(t->pairs);
    if (t->keys) FormArrayFree(t->keys);
    if (t->columns) DBTLDUMPCOLUMNARRAY(t->columns);
    FormArray shrunk = FormArrayRemove(m->dependents, h->selectedTable);
    if (shrunk) m->dependents = shrunk;
    --m->dependentCount;
    // The selection moves to the master with no row selected, as the removed position may now
    // belong to the next dependent or to none.
    m->selectedRow = -1;
    h->selectedTable = -1;
    SetChanged(h, true);
    return 1;
  }
  if (ask && Ask(h, IDS_FET_LINKREMOVEMASTER, m->name) != IDOK) return 0;
  // The parent is told while the plan still exists. LnkFreePlan has to come last, because it
  // destroys the heap that m lives on.
  LnkNotifyParent(h, LNKN_MASTERREMOVED);
  EnableTool(h, 1, FALSE);
  SetChanged(h, true);
  LnkFreePlan(h, TRUE);
  return 1;
}

BOOL LnkRemoveRow(HWND window, LinkHeader* h, BOOL ask) {
  LinkMasterTable* m = h->master;
  if (!m) return 0;
  int table = h->selectedTable, pair;
  if (table >= 0) {
    pair = LnkDependent(m, table)->selectedRow;
  } else {
    // A row in the master's box stands for a pair of some dependent. The link packs the dependent
    // in the low word and the pair in the high word; a negative value means that there is no pair.
    LONG link = LnkMasterRowLink(m, m->selectedRow);
    if (link < 0) {
      // A key row, or a collapsed master row, stands for no pair: nothing to remove.
      MessageBeep(0);
      return 0;
    }
    table = LOWORD(link);
    pair = HIWORD(link);
  }
  LinkDependentTable* t = LnkDependent(m, table);
  if (pair < 0 || pair >= t->pairCount) return 0;
  // A dependent is not left without a link by this route: removing its last pair removes the
  // table, and the question says so.
  if (t->pairCount == 1) {
    if (ask && Ask(h, IDS_FET_LINKREMOVELAST, t->name) != IDOK) return 0;
    bool fromMaster = h->selectedTable == -1;
    // LnkRemoveTable works on the selected table, so the dependent is selected first, even when
    // the row was picked in the master's box. That also keeps it off the branch that frees the
    // whole plan, so m stays valid below.
    h->selectedTable = static_cast<SHORT>(table);
    LnkRemoveTable(window, h, FALSE);
    if (fromMaster) h->selectedTable = -1;
  } else {
    LinkColumnPair* p = LnkPair(t, pair);
    // The question names the column on the side where the user picked the row.
    LPCSTR column = h->selectedTable == -1 ? Name(m->columns, p->master) : Name(t->columns, p->dependent);
    if (ask && Ask(h, IDS_FET_LINKREMOVECOLUMN, column) != IDOK) return 0;
    FormArray shrunk = FormArrayRemove(t->pairs, static_cast<SHORT>(pair));
    if (shrunk) t->pairs = shrunk;
    --t->pairCount;
    // Keeps the selection inside the shorter list: with three pairs and row 2 selected, removing
    // one leaves row 1. The master's row is limited the same way below and becomes -1 when no
    // links remain.
    t->selectedRow = static_cast<SHORT>(std::min<int>(t->selectedRow, t->pairCount - 1));
  }
  m->selectedRow = static_cast<SHORT>(std::min<int>(m->selectedRow, LnkLinkCount(m, -1) - 1));
  SetChanged(h, false);
  return 1;
}

BOOL LnkDeleteSelection(HWND window, LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m) return 0;
  // Removing the master throws the whole plan away, so here the question is asked.
  if (h->selectedTable == -1) return LnkRemoveTable(window, h, TRUE);
  if (LnkDependent(m, h->selectedTable)->pairCount > 1) {
    // Yes removes the table, No just the selected row, and Cancel nothing. Since this is already
    // the question, both calls are made without asking again. A dependent with one pair or none
    // goes without any question.
    int answer = Ask(h, IDS_FET_LINKDELETEWHAT, nullptr, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDNO) return LnkRemoveRow(window, h, FALSE);
    if (answer == IDYES) return LnkRemoveTable(window, h, FALSE);
    return 0;
  }
  return LnkRemoveTable(window, h, FALSE);
}

// ---- The blocks ----

HGLOBAL LnkBuildTableList(LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m) return nullptr;
  // Sized for the worst case, each name at its full LNK_NAMESIZE, plus one byte for the empty
  // string that ends the list. Master A with dependent B gives "A", "B" and an empty string.
  HGLOBAL block = MEMGLOBALALLOC(h->parent, 66, DWORD(m->dependentCount + 1) * LNK_NAMESIZE + 1);
  if (!block) return nullptr;
  auto* out = static_cast<char*>(GlobalLock(block));
  char* at = out;
  auto put = [&](LPCSTR name) {
    size_t n = std::strlen(name);
    std::memcpy(at, name, n + 1);
    at += n + 1;
  };
  put(m->name);
  for (int d = 0; d < m->dependentCount; ++d) put(LnkDependent(m, d)->name);
  *at = 0;
  GlobalUnlock(block);
  return block;
}

HGLOBAL LnkBuildTableLevels(LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m) return nullptr;
  // Two words more than there are dependents: one for the master in front and one for the end
  // mark. Two dependents make four words.
  HGLOBAL block = MEMGLOBALALLOC(h->parent, 66, DWORD(m->dependentCount + 2) * sizeof(WORD));
  if (!block) return nullptr;
  auto* words = static_cast<WORD*>(GlobalLock(block));
  words[0] = m->level;
  for (int d = 0; d < m->dependentCount; ++d) words[d + 1] = LnkDependent(m, d)->level;
  words[m->dependentCount + 1] = FORM_TABLELEVELS_END;
  GlobalUnlock(block);
  return block;
}

HGLOBAL LnkBuildLinkList(LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m) return nullptr;
  // The block is sized by this count, so it has to equal the number of pairs that the loops below
  // write.
  WORD count = static_cast<WORD>(LnkLinkCount(m, -1));
  HGLOBAL block = MEMGLOBALALLOC(h->parent, 66, FormLinkListSize(count));
  if (!block) return nullptr;
  auto* head = static_cast<FormLinkListHead*>(GlobalLock(block));
  head->count = count;
  FormLinkEntry* e = FormLinkEntries(head);
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    for (int p = 0; p < t->pairCount; ++p, ++e) {
      LinkColumnPair* pair = LnkPair(t, p);
      // Marks the end of each dependent's group: a table with two pairs followed by one with a
      // single pair gives 0, 1, 1.
      e->lastOfTable = p == t->pairCount - 1;
      lstrcpyn(e->masterTable, m->name, sizeof e->masterTable);
      lstrcpyn(e->dependentTable, t->name, sizeof e->dependentTable);
      lstrcpyn(e->masterColumn, Name(m->columns, pair->master), sizeof e->masterColumn);
      lstrcpyn(e->dependentColumn, Name(t->columns, pair->dependent), sizeof e->dependentColumn);
      lstrcpyn(e->comparison, "=", sizeof e->comparison);
    }
  }
  GlobalUnlock(block);
  return block;
}

HGLOBAL LnkBuildUpdateKeys(LinkHeader* h) {
  LinkMasterTable* m = h->master;
  if (!m) return nullptr;
  // The names vary in length, so the sections are gathered here first and the block is allocated
  // once the size is known.
  std::vector<char> bytes;
  auto section = [&](LPCSTR table, HTBLCOLARRAY columns, WORD keyCount, FormArray keys) {
    int n = keys && keyCount ? static_cast<int>(HIWORD(FormArrayInfo(keys))) : 0;
    // The count has to fit the one byte it is stored in. A table without keys still writes its two
    // leading bytes, because SetUpdateKeys tells the sections apart by order alone.
    n = std::min(n, 255);
    bytes.push_back(static_cast<char>(n));
    bytes.push_back(0);
    for (int k = 0; k < n; ++k) {
      char ref[2 * FORM_PLANNAMESIZE + 2] = {};
      SHORT column = *static_cast<SHORT*>(FormArrayAt(keys, static_cast<SHORT>(k)));
      FrtMakeColumnRef(ref, table, Name(columns, column));
      // The reference consists of two strings, one behind the other, table and then column. Both
      // are copied with their terminators, the form in which SetUpdateKeys steps over them.
      size_t first = std::strlen(ref) + 1, second = std::strlen(ref + first) + 1;
      bytes.insert(bytes.end(), ref, ref + first + second);
    }
  };
  section(m->name, m->columns, m->keyCount, m->keys);
  for (int d = 0; d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    section(t->name, t->columns, t->keyCount, t->keys);
  }
  bytes.push_back(0);
  HGLOBAL block = MEMGLOBALALLOC(h->parent, 66, static_cast<DWORD>(bytes.size()));
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

namespace {

// Rebuilds every key array from the block's sections in table order.
LRESULT SetUpdateKeys(LinkHeader* h, const BYTE* block) {
  LinkMasterTable* m = h->master;
  if (!m || !block) return 0;
  const BYTE* at = block;
  // Reads one section and moves on to the next. After the count byte and a second byte come table
  // and column in turn: a count of 2 with "t", "a", "t", "b" stores the positions of a and b. The
  // table names are skipped, not compared, so the sections must come in plan order, master first.
  auto apply = [&](HTBLCOLARRAY columns, WORD* keyCount, FormArray* keys) -> bool {
    int n = at[0];
    const char* names = reinterpret_cast<const char*>(at + 2);
    if (*keys) FormArrayFree(*keys);
    *keys = nullptr;
    *keyCount = static_cast<WORD>(n);
    if (n) {
      *keys = FormArrayCreate(h->heap, sizeof(SHORT), static_cast<SHORT>(n));
      // Returns without moving on, which is why the loop over the dependents stops at the first
      // failure.
      if (!*keys) return false;
    }
    for (int k = 0; k < n; ++k) {
      names += std::strlen(names) + 1;  // the table
      *static_cast<SHORT*>(FormArrayAt(*keys, static_cast<SHORT>(k))) = Position(columns, names);
      names += std::strlen(names) + 1;
    }
    at = reinterpret_cast<const BYTE*>(names);
    return true;
  };
  bool ok = apply(m->columns, &m->keyCount, &m->keys);
  for (int d = 0; ok && d < m->dependentCount; ++d) {
    LinkDependentTable* t = LnkDependent(m, d);
    ok = apply(t->columns, &t->keyCount, &t->keys);
  }
  // Some tables may already have new keys while others have old ones. All are dropped, so the plan
  // ends with no keys and not with a mixture, and the user is told.
  if (!ok) {
    auto drop = [](WORD* count, FormArray* keys) {
      if (*keys) FormArrayFree(*keys);
      *keys = nullptr;
      *count = 0;
    };
    drop(&m->keyCount, &m->keys);
    for (int d = 0; d < m->dependentCount; ++d) drop(&LnkDependent(m, d)->keyCount, &LnkDependent(m, d)->keys);
    FormMessage(h->window, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
    return 0;
  }
  return 1;
}

LRESULT AddTables(HWND window, LinkHeader* h, LPCSTR list) {
  if (!list || !*list) return 0;
  const BYTE* stored = static_cast<const BYTE*>(h->storedKeys);
  // The size of the global block limits the search for a key section. storedKeys therefore has to
  // point at the start of a global memory block.
  DWORD room = stored ? static_cast<DWORD>(GlobalSize(GlobalHandle(stored))) : 0;
  for (LPCSTR name = list; *name; name += std::strlen(name) + 1) {
    const void* section = stored ? FormFindKeySection(stored, room, name) : nullptr;
    // The first name of an empty plan becomes the master, so the order of the list matters. No
    // blank pairs are made, as the links are expected separately.
    BOOL added = h->master ? LnkAddTable(window, h, 0, name, nullptr, FALSE, section)
                           : LnkAddTable(window, h, -1, name, nullptr, FALSE, section);
    // Stops at the first table that fails; those added before it stay in the plan.
    if (!added) return 0;
  }
  return 1;
}

LRESULT AddLinks(HWND window, LinkHeader* h, const FormLinkListHead* list) {
  if (!list) return 0;
  const FormLinkEntry* e = FormLinkEntries(const_cast<FormLinkListHead*>(list));
  for (WORD i = 0; i < list->count; ++i)
    if (!LnkAddLink(window, h, e[i].dependentTable, e[i].dependentColumn, e[i].masterColumn)) return 0;
  return 1;
}

void SetRowColumn(LinkHeader* h, int choice) {
  LinkMasterTable* m = h->master;
  // The hit fields were stored at the mouse press, so they are checked against the plan as it is
  // now.
  if (!m || h->hitTable < 0 || h->hitTable >= m->dependentCount) return;
  LinkDependentTable* t = LnkDependent(m, h->hitTable);
  if (h->hitRow < 0 || h->hitRow >= t->pairCount) return;
  LinkColumnPair* pair = LnkPair(t, h->hitRow);
  // The list position is used directly as the column position. That holds because OpenColumnList
  // adds the names in column order to a list without LBS_SORT.
  if (h->hitCode == LNKHIT_MASTERDROP) pair->master = static_cast<SHORT>(choice);
  else pair->dependent = static_cast<SHORT>(choice);
  // A chosen column changes the plan: a join column moved after the wizard is kept.
  h->planChanged = 1;
  // Repaints just the text field left of the button. With the box starting at 10 and the button at
  // 90, the area is 11 to 89.
  RECT r = h->buttonRect;
  r.right = r.left;
  r.left = h->hitCode == LNKHIT_MASTERDROP ? m->box.left : t->box.left;
  InflateRect(&r, -1, -1);
  InvalidateRect(h->window, &r, TRUE);
}

void ReleaseButton(LinkHeader* h) {
  h->buttonPressed = 0;
  InvalidateRect(h->window, &h->buttonRect, FALSE);
}

bool OpenColumnList(LinkHeader* h) {
  LinkMasterTable* m = h->master;
  LnkNotifyParent(h, LNKN_LISTOPENING);
  bool fromMaster = h->hitCode == LNKHIT_MASTERDROP;
  RECT r;
  LnkColumnListRect(h, h->hitTable, h->hitRow, fromMaster, &r);
  // The rectangle comes in the link window's coordinates, but the list is a child of the parent,
  // so both corners go through the screen to the parent's.
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ClientToScreen(h->window, &tl);
  ClientToScreen(h->window, &br);
  ScreenToClient(h->parent, &tl);
  ScreenToClient(h->parent, &br);
  // Paints the pressed button now, before the list is created.
  UpdateWindow(h->window);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | 0x1000, tl.x, tl.y,
                           br.x - tl.x, br.y - tl.y, h->parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(LNK_COLUMNLIST_ID)), formModule.instance, nullptr);
  // Nothing has been changed yet at this point: the parent keeps its procedure, and LnkMouseDown
  // lets the button come up again.
  if (!list) return false;
  h->columnList = list;
  h->listOpen = 1;
  if (h->font) SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(h->font), 0);
  // The parent's own procedure has to be saved before it is replaced, because DLGSUBPROC passes
  // messages on through this variable.
  g_parentProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h->parent, GWL_WNDPROC));
  SetWindowLongPtr(h->parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DLGSUBPROC));
  // The property carries the word stored in the link window, a local memory handle; DLGSUBPROC
  // locks it to get back to the header.
  SetProp(h->parent, "pLinkHeader", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetWindowWord(h->window, 0))));
  LinkDependentTable* t = LnkDependent(m, h->hitTable);
  HTBLCOLARRAY columns = fromMaster ? m->columns : t->columns;
  for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n; ++i)
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Name(columns, i)));
  LinkColumnPair* pair = LnkPair(t, h->hitRow);
  LPCSTR current = Name(columns, fromMaster ? pair->master : pair->dependent);
  LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
  if (at >= 0) {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessage(list, LB_SETCARETINDEX, static_cast<WPARAM>(at), 0);
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
  }
  SetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The list is created without WS_VISIBLE and shown only here, so it appears already filled and
  // scrolled to the current column.
  ShowWindow(list, SW_SHOW);
  return true;
}

// Drops the dragged box or row: on the palette list it is removed, on the master a
// dependent becomes the master.
void Drop(HWND window, LinkHeader* h, POINT screen, SHORT dragCode) {
  HWND list = h->palette ? GetDlgItem(h->palette, 70) : nullptr;
  HWND target = WindowFromPoint(screen);
  if (list && target == list) {
    // Dragging a row out removes that link; dragging a title removes the whole table.
    BOOL removed = dragCode == LNKHIT_DEPROW || dragCode == LNKHIT_MASTERROW ? LnkRemoveRow(window, h, TRUE)
                                                                            : LnkRemoveTable(window, h, TRUE);
    if (removed) {
      LnkRepaint(h);
      // Removing the master leaves no plan, and then there is nothing to select.
      if (h->master) LnkSelect(h, -1, -1);
    }
    return;
  }
  // Only something dragged from a dependent can replace the master, and it has to be let go over
  // the link window itself.
  if (target != window || (dragCode != LNKHIT_DEPTITLE && dragCode != LNKHIT_DEPROW)) return;
  POINT pt = screen;
  ScreenToClient(window, &pt);
  SHORT code;
  RECT r;
  LnkHitTest(h, pt, &r, &code, FALSE);
  if (code != LNKHIT_MASTERTITLE && code != LNKHIT_MASTERROW) return;
  char name[LNK_NAMESIZE];
  lstrcpyn(name, LnkDependent(h->master, h->selectedTable)->name, sizeof name);
  if (LnkAddTable(window, h, -2, name, nullptr, TRUE, nullptr)) {
    // After the swap the old index stands for the demoted master, so the selection goes to the new
    // one.
    h->selectedTable = -1;
    LnkCompleteLinks(window, h);
    LnkRepaint(h);
  }
}

void Drag(HWND window, LinkHeader* h, POINT start, const RECT& hit, SHORT code) {
  h->buttonRect = hit;
  h->hitTable = h->selectedTable;
  h->hitCode = code;
  SetCapture(window);
  RECT still{static_cast<SHORT>(start.x - 2 * GetSystemMetrics(SM_CXFRAME)),
             static_cast<SHORT>(start.y - 2 * GetSystemMetrics(SM_CYFRAME)),
             static_cast<SHORT>(start.x + 2 * GetSystemMetrics(SM_CXFRAME)),
             static_cast<SHORT>(start.y + 2 * GetSystemMetrics(SM_CYFRAME))};
  bool dragging = false;
  HCURSOR previous = nullptr;
  HCURSOR item = LoadCursor(formModule.instance, "DragItem");
  HCURSOR noDrop = LoadCursor(formModule.instance, "NoDropItem");
  assert(item && noDrop);
  POINT last = start;
  MSG msg{};
  while (LnkNextDragMessage(&msg)) {
    last = MakePoint(static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam)));
    if (msg.hwnd != window) {
      // Messages may belong to another window of the thread; their points are brought into this
      // window's coordinates first.
      ClientToScreen(msg.hwnd, &last);
      ScreenToClient(window, &last);
    }
    // The point is updated before this test, so the drop happens where the button was let go and
    // not at the last move.
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) continue;
    if (!dragging && !PtInRect(&still, last)) {
      dragging = true;
      previous = SetCursor(item);
    }
    if (dragging) {
      POINT screen = last;
      ClientToScreen(window, &screen);
      HWND over = WindowFromPoint(screen);
      HWND list = h->palette ? GetDlgItem(h->palette, 70) : nullptr;
      if (list && over == list) {
        SetCursor(item);
      } else if (over == window) {
        SHORT c;
        RECT r;
        LONG result = LnkHitTest(h, last, &r, &c, FALSE);
        if (result != 0 || c == LNKHIT_MASTERTITLE || c == LNKHIT_MASTERROW) SetCursor(item);
      } else {
        SetCursor(noDrop);
      }
    }
  }
  // Released before Drop, which may put a question on the screen that needs the mouse.
  ReleaseCapture();
  // A press without enough movement is a click: nothing is dropped and the cursor was never
  // changed.
  if (!dragging) return;
  SetCursor(previous);
  if (msg.message != WM_LBUTTONUP) return;  // the program is quitting
  POINT screen = last;
  ClientToScreen(window, &screen);
  Drop(window, h, screen, code);
}

}  // namespace

BOOL LnkNextDragMessage(MSG* msg) {
  for (;;) {
    // Mouse messages are taken ahead of all others. The rest is dispatched below, so windows go on
    // painting during a drag.
    if (PeekMessage(msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return TRUE;
    if (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      // A mouse message can arrive between the two peeks. It has to go to the drag loop as well;
      // dispatched, a button release would be lost and the drag would go on.
      if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) return TRUE;
      if (msg->message == WM_QUIT) {
        // The drag loop is not the program's main loop, so WM_QUIT is posted again with the same
        // exit code for the outer loop to find.
        PostQuitMessage(static_cast<int>(msg->wParam));
        return FALSE;
      }
      TranslateMessage(msg);
      DispatchMessage(msg);
      continue;
    }
    WaitMessage();
  }
}

void LnkCloseColumnList(LinkHeader* h) {
  if (!h->listOpen) return;
  // Cleared first: the messages sent below can make the list notify the parent, and ListCommand
  // and this function both turn back when the flag is off.
  h->listOpen = 0;
  HWND list = h->columnList;
  // Ends mouse tracking that the list may still have; -1 puts the release at (-1, -1), outside its
  // client area.
  SendMessage(list, WM_LBUTTONUP, 0, -1);
  // The parent gets its own procedure back before the property and the list go, so nothing looks
  // for them through DLGSUBPROC any more.
  if (g_parentProc) SetWindowLongPtr(h->parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
  g_parentProc = nullptr;
  RemoveProp(h->parent, "pLinkHeader");
  h->columnList = nullptr;
  DestroyWindow(list);
  // Its button comes up and the pointer is let go, however the list closed.
  if (h->capture) ReleaseCapture();
  h->capture = 0;
  ReleaseButton(h);
}

namespace {
// A choice (LBN_SELCHANGE) or a cancel (LBN_SELCANCEL) of the open column list.
void ListCommand(LinkHeader* h, WORD code) {
  if (!h || !h->listOpen || (code != LBN_SELCHANGE && code != LBN_SELCANCEL)) return;
  // Read before the list is closed, since closing destroys it. A cancel, or a list without a
  // selection, gives -1 and leaves the pair as it is, but the parent is still notified.
  int choice = code == LBN_SELCHANGE ? static_cast<int>(SendMessage(h->columnList, LB_GETCURSEL, 0, 0)) : -1;
  LnkCloseColumnList(h);
  if (choice >= 0) SetRowColumn(h, choice);
  LnkNotifyParent(h, LNKN_COLUMNCHOSEN);
}
}  // namespace

LRESULT CALLBACK DLGSUBPROC(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept in a local because ListCommand may close the list and clear g_parentProc; the message
  // being handled must still reach the parent's own procedure.
  WNDPROC replaced = g_parentProc;
  if (message == WM_COMMAND && LOWORD(wParam) == LNK_COLUMNLIST_ID) {
    auto word = static_cast<WORD>(reinterpret_cast<uintptr_t>(GetProp(parent, "pLinkHeader")));
    ListCommand(word ? static_cast<LinkHeader*>(LocalLock(WordToHandle<HLOCAL>(word))) : nullptr, HIWORD(lParam));
  }
  return replaced ? CallWindowProc(replaced, parent, message, wParam, lParam) : DefWindowProc(parent, message, wParam, lParam);
}

void LnkMouseDown(HWND window, LinkHeader* h, POINT pt) {
  if (!h->hasFocus) {
    SetFocus(window);
    // If the focus could not be taken, the press is ignored and the plan stays untouched.
    if (GetFocus() != window) return;
  }
  RECT hit;
  SHORT code;
  LONG result = LnkHitTest(h, pt, &hit, &code, TRUE);
  if (h->listOpen) {
    bool same = EqualRect(&hit, &h->buttonRect);
    LnkCloseColumnList(h);
    // A second press on the button whose list was open just closes it. Without this return the
    // list would open again at once.
    if (same) return;
  }
  switch (code) {
    case LNKHIT_DEPDROP:
    case LNKHIT_MASTERDROP:
      if (result < 0) return;
      h->buttonRect = hit;
      // The hit result packs the dependent in the low word and the pair in the high word.
      h->hitTable = static_cast<SHORT>(LOWORD(result));
      h->hitRow = static_cast<SHORT>(HIWORD(result));
      h->hitCode = code;
      h->buttonPressed = 1;
      InvalidateRect(window, &hit, FALSE);
      if (OpenColumnList(h)) {
        // The capture lets the user hold the button and slide into the list; WM_MOUSEMOVE in
        // LnkPlanMessage hands the mouse over there.
        SetCapture(window);
        h->capture = 1;
      } else {
        ReleaseButton(h);
      }
      break;
    case LNKHIT_MASTERBUTTON:
      h->master->expanded = !h->master->expanded;
      LnkRepaint(h);
      break;
    case LNKHIT_MASTERTITLE:
    case LNKHIT_MASTERROW:
    case LNKHIT_DEPTITLE:
    case LNKHIT_DEPROW: Drag(window, h, pt, hit, code); break;
    default: break;
  }
}

LRESULT LnkPlanMessage(HWND window, LinkHeader* h, UINT message, WPARAM wParam, LPARAM lParam) {
  LinkMasterTable* m = h->master;
  switch (message) {
    case LNKM_GETPALETTELIST: return reinterpret_cast<LRESULT>(h->palette ? GetDlgItem(h->palette, 70) : nullptr);
    case LNKM_SETCONNECTION:
      h->connection = static_cast<WORD>(wParam);
      // Cursor and user name come from the connection, and describing tables and filling the
      // palette use all three, so this message has to precede those that add tables.
      h->cursor = SqleOpenCursor(h->connection, h, 1);
      h->userName = SqleConnectionUser(h->connection);
      return 0;
    case LNKM_HASREADONLYTABLE:
      if (m && h->catalog) {
        if (SqleIsTableReadOnly(h->catalog, m->name)) return 1;
        for (int d = 0; d < m->dependentCount; ++d)
          if (SqleIsTableReadOnly(h->catalog, LnkDependent(m, d)->name)) return 1;
      }
      return h->missingKey;
    case LNKM_FILLPALETTE:
      if (HWND list = h->palette ? GetDlgItem(h->palette, 70) : nullptr) {
        // Filled again when the database's tables change: the old names go first.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        LISTLISTTABLESTYPE(list, h->cursor, h->userName, 0, 0);
        if (SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
          SendMessage(list, LB_SETCURSEL, 0, 0);
          // LB_SETCURSEL sends no notification, so the selection change is sent by hand to bring
          // the palette's column list and the parent up to date.
          SendMessage(h->palette, WM_COMMAND, 70, MAKELONG(HandleToWord(list), LBN_SELCHANGE));
        }
      }
      return 0;
    case LNKM_GETTABLES: return reinterpret_cast<LRESULT>(LnkBuildTableList(h));
    case LNKM_GETLINKCOUNT: return m ? LnkLinkCount(m, -1) : 0;
    case LNKM_GETLINKS: return reinterpret_cast<LRESULT>(LnkBuildLinkList(h));
    case LNKM_GETTABLELEVELS: return reinterpret_cast<LRESULT>(LnkBuildTableLevels(h));
    case LNKM_PLACEPALETTE:
      if (h->palette) {
        RECT parent, own;
        GetWindowRect(h->parent, &parent);
        GetWindowRect(h->palette, &own);
        // Places the palette in the parent's lower right corner, clear of the scroll bars: with a
        // right edge of 800, a bar of 17 and a width of 120, x is 663.
        int x = parent.right - GetSystemMetrics(SM_CXVSCROLL) - (own.right - own.left);
        int y = parent.bottom - GetSystemMetrics(SM_CYHSCROLL) - (own.bottom - own.top);
        SetWindowPos(h->palette, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case LNKM_SHOWPALETTE:
      if (h->palette) ShowWindow(h->palette, wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
      return 0;
    case LNKM_ADDTABLES: return AddTables(window, h, reinterpret_cast<LPCSTR>(lParam));
    case LNKM_ADDLINKS: return AddLinks(window, h, reinterpret_cast<const FormLinkListHead*>(lParam));
    case LNKM_COMPLETE:
      LnkCompleteLinks(window, h);
      LnkRepaint(h);
      return 0;
    case LNKM_SETUPDATEKEYS: return SetUpdateKeys(h, reinterpret_cast<const BYTE*>(lParam));
    case LNKM_GETUPDATEKEYS: return reinterpret_cast<LRESULT>(LnkBuildUpdateKeys(h));
    case LNKM_GETKEYCOUNT: return m ? m->keyCount : 0;
    case LNKM_DELETESELECTION: {
      // The open list belongs to a pair that may be about to go, so it is closed before the plan
      // changes.
      if (h->listOpen) LnkCloseColumnList(h);
      BOOL removed = LnkDeleteSelection(window, h);
      if (removed) {
        LnkRepaint(h);
        if (h->master) LnkSelect(h, -1, -1);
      }
      return removed;
    }
    case LNKM_GETPLANCHANGED: return h->planChanged;
    case LNKM_GETTABLESCHANGED: return h->tablesChanged;
    case LNKM_RESETCHANGED: h->planChanged = h->tablesChanged = 0; return 0;
    case LNKM_SETCATALOG: h->catalog = reinterpret_cast<FormCatalog*>(lParam); return 0;
    // Only the pointer is kept, so the block must stay valid as long as LNKM_ADDTABLES may read
    // it. The same goes for the catalog above.
    case LNKM_SETSTOREDKEYS: h->storedKeys = reinterpret_cast<const void*>(lParam); return 0;
    case WM_LBUTTONDOWN:
      LnkMouseDown(window, h, MakePoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
      return 0;
    case WM_MOUSEMOVE:
      if (h->capture && h->listOpen) {
        POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(window, &pt);
        RECT lr;
        GetWindowRect(h->columnList, &lr);
        if (PtInRect(&lr, pt)) {
          ReleaseCapture();
          h->capture = 0;
          ScreenToClient(h->columnList, &pt);
          // The pointer was dragged from the button into the list. A press in the list's own
          // coordinates starts its tracking, so the user can choose a column and let go in one
          // movement.
          SendMessage(h->columnList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(pt.x, pt.y));
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (h->capture) {
        ReleaseCapture();
        h->capture = 0;
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == LNK_COLUMNLIST_ID) {
        ListCommand(h, HIWORD(lParam));
        return 0;
      }
      if (LOWORD(wParam) == 4673 && m) return SendMessage(window, LNKM_DELETESELECTION, 0, 0);
      return 0;
    case WM_DROPFILES: {
      // This is the name that DragName sends from the palette, a plain string that is valid only
      // during the call.
      auto name = reinterpret_cast<LPCSTR>(lParam);
      if (name && LnkAddTable(window, h, m ? 0 : -1, name, nullptr, TRUE, nullptr)) {
        LnkCompleteLinks(window, h);
        LnkRepaint(h);
      }
      return 0;
    }
    case WM_MDIACTIVATE:
      if (h->palette) ShowWindow(h->palette, wParam ? SW_SHOWNOACTIVATE : SW_HIDE);
      return 1;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
