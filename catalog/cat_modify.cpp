// Modifying and renaming a table: the table-description dialog (which table, its label
// and comment), the column dialog over the table's loaded column list, and the ALTER
// TABLE statements the differences become, issued in the order DROP, MODIFY, RENAME,
// ADD, then labels, comments and unique indexes, all in one transaction: committed when
// every statement ran, rolled back on the first failure. The server's MODIFY keeps
// every row (on SQLite the kernel rebuilds the table under a savepoint).
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cat_resource.h"
#include "catalog/cat_table_editor.h"
#include "catalog/catdoc.h"
#include "common/document_window.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/srvcaps/srvcaps.h"

using namespace cattbl;

namespace {

// Carries a table change from choice of table to finished statements. CatModifyTable places a
// CreateState on its stack and publishes it through g_create, which both dialogs and the helpers
// here read. DLGGETMODIFYINFO stores the chosen table name there, then DLGMODIFYTABLE has
// LoadTable fill the column list, and ApplyChanges turns the flags set on those columns into
// statements. The steps depend on that order: without g_create, a table name and loaded columns
// the later ones have nothing to work on.
void Split(const char* table, std::string* creator, std::string* name) {
  char c[81] = "", t[81] = "";
  // When no creator comes back, the instance's user takes its place, so an unqualified table is
  // looked up under the connected user.
  STRGEXTRACTUSERTABLE(table, c, t);
  *creator = c[0] ? c : g_create->info->user;
  *name = t;
}

// A CATALOG statement with names merged as the catalog language reads them.
std::string CatalogStatement(UINT id, std::initializer_list<std::string> names) {
  std::string text = CatText(id);
  // The search position moves past each inserted name, so a "%%" inside a quoted name is not
  // mistaken for the next mark. With marks at 10 and 20 and a six-character first name, the next
  // search starts at 16 and finds the second mark at 24.
  size_t at = 0;
  for (const std::string& n : names) {
    size_t p = text.find("%%", at);
    // Names beyond the number of marks are dropped silently, while marks beyond the number of
    // names stay in the text as they are.
    if (p == std::string::npos) break;
    std::string q = SrvQuotedName(ServerType(), n);
    text.replace(p, 2, q);
    at = p + q.size();
  }
  return text;
}

// Removes trailing blanks only, so "ID   " becomes "ID" and an all-blank field becomes empty.
// Names fetched from the catalogue go through this before they are compared or quoted.
std::string Trimmed(const char* s) {
  std::string out = s;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The table's columns as the catalogue describes them, with their unique flags.
bool LoadTable(HWND dialog) {
  CatStatus(dialog, IDS_CAT_READINGDESCRIPTION);
  CatalogInstanceInfo* info = g_create->info;
  std::string describe = CatText(IDS_CAT_DESCRIBEALL);
  // The resource text has to contain a "%%" mark, because replace() throws when find() returns
  // npos.
  describe.replace(describe.find("%%"), 2, Quoted(g_create->table));
  HTBLCOLARRAY described = DBTLSELECTDESCRIBE(dialog, info->connection, describe.c_str(), 1);
  // Nothing else has been acquired yet, so this exit needs no cleanup. Later failures run through
  // to the common end, which releases both the cursor and the described array.
  if (!described) return false;
  std::string creator, name;
  Split(g_create->table, &creator, &name);
  DBCURSOR cursor = LISTGETTEMPCURSOR(dialog, info->connection);
  bool ok = cursor != 0;
  char colName[129], colType[41], nulls[9];
  LONG colNo = 0, length = 0, scale = 0;
  g_create->columns.clear();
  if (ok) {
    std::string s = CatalogStatement(IDS_CAT_LOADCOLUMNS, {creator, name});
    // The bindings follow the select list of the statement by position, and each fetch overwrites
    // the same local buffers. A change to the column order in the resource text has to be matched
    // here.
    ok = DBSCOMPILEEXECUTE(dialog, cursor, s.c_str()) &&
         DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, colName, sizeof colName) &&
         DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, colType, sizeof colType) &&
         DBSSETSELECT(dialog, cursor, 3, DBBIND_INT32, &colNo, sizeof colNo) &&
         DBSSETSELECT(dialog, cursor, 4, DBBIND_INT32, &length, sizeof length) &&
         DBSSETSELECT(dialog, cursor, 5, DBBIND_TEXT, nulls, sizeof nulls) &&
         DBSSETSELECT(dialog, cursor, 6, DBBIND_INT32, &scale, sizeof scale);
    int r;
    // A fetch result of 0 means a row was delivered and 1 means the rows are finished; the test
    // after the loop treats other results as a failed load.
    while (ok && (r = DBSFETCH(dialog, cursor)) == 0) {
      ColumnDef c = {};
      std::string n = Trimmed(colName);
      lstrcpyn(c.name, n.c_str(), sizeof c.name);
      // The name is kept twice: name can be edited in the dialog, while loadName stays what the
      // server knows and is what DROP, MODIFY and RENAME refer to.
      lstrcpyn(c.loadName, n.c_str(), sizeof c.loadName);
      // Catalogue column numbers start at 1 and positions here at 0, so column 1 is stored as 0.
      c.position = static_cast<BYTE>(colNo - 1);
      // Only a leading 'Y' makes the column nullable; other text, including an empty string, makes
      // it required.
      c.required = nulls[0] != 'Y';
      c.length = static_cast<SHORT>(length);
      c.scale = static_cast<SHORT>(scale);
      // The type code comes from the described select rather than the catalogue row, and is 0 when
      // the name is not found there.
      int at = DBTLFINDCOLUMN(described, c.name);
      c.typeCode = at >= 0 ? TBLCOLARRAYDREF(described, at)->type : 0;
      int count = SRVCAPQUERYSERVERINT(ServerType(), 4);
      const SrvColTypeInfo* types = SRVCAPQUERYCOLTYPEINFO(ServerType());
      // typeIndex is one-based so that 0 can mean "no match yet", which also ends the loop after
      // the first hit: a match at i = 2 is stored as 3. The display name is tried first because it
      // is more specific than the type code.
      for (int i = 0; types && i < count && !c.typeIndex; ++i)
        if (lstrcmpi(types[i].displayName, Trimmed(colType).c_str()) == 0) c.typeIndex = static_cast<WORD>(i + 1);
      // Reached with typeIndex still 0 only when no display name matched; the first server type
      // with the same code is then taken.
      for (int i = 0; types && i < count && !c.typeIndex; ++i)
        if (types[i].typeCode == c.typeCode) c.typeIndex = static_cast<WORD>(i + 1);
      g_create->columns.push_back(c);
    }
    ok = ok && r == 1;
  }
  if (ok && !g_create->columns.empty()) {
    CatStatus(dialog, IDS_CAT_READINGUNIQUE);
    char ixCreator[129], ixName[129], keyName[129];
    LONG keys = 0;
    std::string s = CatalogStatement(IDS_CAT_UNIQUEINDEXES, {creator, name});
    // The index names are collected before their keys are read, since the key query runs on the
    // same cursor and would end the fetch in progress.
    std::vector<std::pair<std::string, std::string>> single;
    ok = DBSCOMPILEEXECUTE(dialog, cursor, s.c_str()) &&
         DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, ixCreator, sizeof ixCreator) &&
         DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, ixName, sizeof ixName) &&
         DBSSETSELECT(dialog, cursor, 3, DBBIND_INT32, &keys, sizeof keys);
    int r;
    while (ok && (r = DBSFETCH(dialog, cursor)) == 0)
      if (keys == 1) single.emplace_back(Trimmed(ixCreator), Trimmed(ixName));
    ok = ok && r == 1;
    for (const auto& ix : single) {
      // An index row with a blank creator is looked up under the creator of the table.
      std::string k = CatalogStatement(IDS_CAT_INDEXKEYS, {ix.first.empty() ? creator : ix.first, name, ix.second});
      if (!DBSCOMPILEEXECUTE(dialog, cursor, k.c_str()) ||
          !DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, keyName, sizeof keyName)) {
        ok = false;
        break;
      }
      // Only single-key indexes are in the list, so the key found is a column that is unique by
      // itself. Setting uniqueAtLoad along with unique lets ApplyChanges notice later that the
      // user has cleared the flag.
      while (DBSFETCH(dialog, cursor) == 0)
        for (ColumnDef& c : g_create->columns)
          if (lstrcmpi(c.loadName, Trimmed(keyName).c_str()) == 0) c.unique = c.uniqueAtLoad = 1;
    }
  }
  if (cursor) DBSDISCONNECT(cursor);
  DBTLDUMPCOLUMNARRAY(described);
  CatStatus(dialog, IDS_CAT_READY);
  // A partly read column list is discarded, so callers see either the full table or none. A table
  // without columns also counts as a failure, and DLGMODIFYTABLE then closes.
  if (!ok) g_create->columns.clear();
  return ok && !g_create->columns.empty();
}

// Drops the indexes on a column (unique single-column ones only, or all that hold it).
bool DropIndexesOn(HWND dialog, const char* column, bool uniqueOnly) {
  std::string creator, name;
  Split(g_create->table, &creator, &name);
  DBCURSOR cursor = LISTGETTEMPCURSOR(dialog, g_create->info->connection);
  if (!cursor) return false;
  char tb[129], cr[129], ix[129], ixc[129], rule[9], key[129];
  LONG keys = 0;
  std::string s = CatalogStatement(IDS_CAT_TABLEINDEXES, {creator, name});
  bool ok = DBSCOMPILEEXECUTE(dialog, cursor, s.c_str()) && DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, tb, sizeof tb) &&
            DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, cr, sizeof cr) &&
            DBSSETSELECT(dialog, cursor, 3, DBBIND_TEXT, ix, sizeof ix) &&
            DBSSETSELECT(dialog, cursor, 4, DBBIND_TEXT, ixc, sizeof ixc) &&
            DBSSETSELECT(dialog, cursor, 5, DBBIND_INT32, &keys, sizeof keys) &&
            DBSSETSELECT(dialog, cursor, 6, DBBIND_TEXT, rule, sizeof rule);
  // All candidates are read first because the loop below compiles the key query on this same
  // cursor.
  std::vector<std::pair<std::string, std::string>> candidates;
  while (ok && DBSFETCH(dialog, cursor) == 0) {
    // With uniqueOnly, a unique index over two columns is passed over, since dropping it would
    // remove a rule that concerns more than this column.
    if (uniqueOnly && (rule[0] != 'U' || keys != 1)) continue;
    candidates.emplace_back(Trimmed(ixc), Trimmed(ix));
  }
  for (const auto& c : candidates) {
    if (!ok) break;
    std::string k = CatalogStatement(IDS_CAT_INDEXKEYS, {c.first.empty() ? creator : c.first, name, c.second});
    // Every key of the index is checked without regard to case, so a column in second or third
    // place counts as well.
    bool holds = false;
    ok = DBSCOMPILEEXECUTE(dialog, cursor, k.c_str()) && DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, key, sizeof key);
    while (ok && DBSFETCH(dialog, cursor) == 0) holds = holds || lstrcmpi(Trimmed(key).c_str(), column) == 0;
    if (ok && holds) {
      // The server capability decides how an index is qualified. For index IX1 created by BOB on
      // ANN's table ORDERS the result is "ORDERS.IX1" or "BOB.IX1"; with a blank index creator the
      // second form becomes "ANN.IX1".
      std::string qualified = SRVCAPQUERYSERVERBOOL(ServerType(), 26) ? name + "." + c.second
                              : !c.first.empty()                        ? c.first + "." + c.second
                                                                        : creator + "." + c.second;
      STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, qualified.c_str(), 0, IDS_CAT_DROPPINGINDEX, 0);
      // The drop is neither committed nor rolled back here; that is left to the caller, which ends
      // the whole change at once.
      ok = Execute(dialog, Merge(IDS_CAT_DROPINDEX, {Quoted(qualified.c_str())}));
      if (ok) CatStatus(dialog, IDS_CAT_INDEXDROPPED);
    }
  }
  DBSDISCONNECT(cursor);
  CatStatus(dialog, IDS_CAT_READY);
  return ok;
}

// The verb is appended directly, so it has to bring its own trailing blank, as in "DROP ".
std::string Alter(const char* verb) { return Merge(IDS_CAT_ALTERTABLE, {Quoted(g_create->table)}) + verb; }

// DROP, MODIFY, RENAME, ADD, labels and unique indexes; TRUE when the table was changed
// (or nothing had to be).
BOOL ApplyChanges(HWND dialog) {
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, g_create->table, 0, IDS_CAT_CHANGING, 0);
  bool changed = false, failed = false;
  // After the first failure this does nothing, so the loops below can keep calling it without a
  // test of their own. The flag changed records that at least one statement ran, which decides how
  // the work is ended.
  auto run = [&](const std::string& statement) {
    if (failed) return;
    if (Execute(dialog, statement))
      changed = true;
    else
      failed = true;
  };
  std::vector<ColumnDef>& cols = g_create->columns;
  bool paren = Cap(27);
  // Each group of statements is built only if the server has the matching capability; otherwise
  // the flags on the columns are passed over.
  if (Cap(8)) {
    std::string text = Alter("DROP ") + (paren ? "( " : "");
    // named counts the columns accepted so far: it puts the comma before the second and later
    // ones, and a count of 0 keeps an empty DROP from being sent.
    int named = 0;
    bool stop = false;
    for (ColumnDef& c : cols) {
      // A column both added and deleted in this session never reached the server, so there is
      // nothing to drop.
      if (stop || !(c.flags & CDF_DELETED) || (c.flags & CDF_NEW)) continue;
      // Answering anything but Yes leaves this column in the table and goes on with the next one.
      if (CatMessage(dialog, IDS_CAT_DROPCOLUMN, IDS_CAT_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION, c.loadName) != IDYES)
        continue;
      // Indexes that contain the column have to go before the column itself, including those that
      // span several columns.
      if (!DropIndexesOn(dialog, c.loadName, false)) {
        stop = true;
        continue;
      }
      text += std::string(named++ ? " , " : "") + Quoted(c.loadName) + " ";
    }
    if (paren) text += " )";
    if (named && !stop) run(text);
  }
  if (Cap(9) && !failed) {
    std::string text = Alter("MODIFY ");
    int named = 0;
    for (const ColumnDef& c : cols) {
      if ((c.flags & (CDF_DELETED | CDF_NEW)) || !(c.flags & (CDF_TYPECHANGED | CDF_LENGTHCHANGED))) continue;
      // The old name is used because renaming comes later; after a RENAME the server would no
      // longer know loadName.
      text += std::string(named++ ? " , " : "") + Quoted(c.loadName) + " ";
      // The type is written when the length changed or the server wants it in each MODIFY;
      // otherwise only the null rule follows the name.
      if ((c.flags & CDF_LENGTHCHANGED) || Cap(35)) text += TypeText(c);
      if (c.required)
        text += CatText(IDS_CAT_NOTNULL);
      else if (Cap(36))
        text += CatText(IDS_CAT_NULL);
    }
    if (named) run(text);
  }
  if (Cap(10) && !failed)
    // One pair per statement: the kernel renames a column at a time.
    for (const ColumnDef& c : cols)
      if (!(c.flags & (CDF_DELETED | CDF_NEW)) && (c.flags & CDF_NAMECHANGED))
        run(Alter("RENAME ") + Quoted(c.loadName) + " " + Quoted(c.name) + " ");
  // New columns come after drops and renames, so one of them can take a name that those statements
  // have just freed. Each column gets a statement of its own.
  if (Cap(7) && !failed)
    for (const ColumnDef& c : cols)
      if ((c.flags & CDF_NEW) && !(c.flags & CDF_DELETED))
        run(Alter("ADD ") + (paren ? "( " : "") + Quoted(c.name) + " " + TypeText(c) + NullText(c) + (paren ? " )" : ""));
  if (!failed) {
    // The result has three meanings: 0 is a failure, 1 means something was changed, and other
    // values mean there was nothing to do. UniqueColumns below is read the same way.
    int labels = ColumnLabels(dialog);
    if (labels == 0) failed = true;
    if (labels == 1) changed = true;
  }
  if (!failed) {
    int made = UniqueColumns(dialog, true);
    if (made == 0) failed = true;
    if (made == 1) changed = true;
    for (ColumnDef& c : cols) {
      // Selects surviving columns that were unique when loaded and are not now; the opposite case
      // has been handled by UniqueColumns.
      if (failed || (c.flags & CDF_DELETED) || c.unique || !c.uniqueAtLoad) continue;
      if (CatMessage(dialog, IDS_CAT_DROPUNIQUE, IDS_CAT_WARNCAPTION, MB_YESNO | MB_ICONEXCLAMATION, c.name) != IDYES)
        continue;
      if (!DropIndexesOn(dialog, c.loadName, true))
        failed = true;
      else
        changed = true;
    }
  }
  // Having nothing to do counts as success, so the OK button still closes the dialog.
  if (!failed && !changed) {
    CatStatus(dialog, IDS_CAT_NOCHANGE);
    return TRUE;
  }
  if (!failed) {
    CatStatus(dialog, IDS_CAT_CHANGED);
    EndChange(dialog, true);
    return TRUE;
  }
  // FALSE leaves the dialog open with the user's edits, unless a table rename was committed
  // earlier.
  if (changed) EndChange(dialog, false);
  if (!changed) DBSROLLBACK(dialog, g_create->info->connection);
  return FALSE;
}

// Shows the table name and whether it has rows, so table and holdsRows must be set first. It is
// called again after a rename because the caption contains the name.
void SetTitle(HWND dialog) {
  std::string title = CatText(IDS_CAT_MODIFYTITLE);
  title.replace(title.find("%%"), 2, g_create->table);
  title += CatText(g_create->holdsRows ? IDS_CAT_HOLDSROWS : IDS_CAT_HOLDSNOROWS);
  SetWindowText(dialog, title.c_str());
}

// Carries the qualified new name from the rename dialog to its caller; it is meaningful only after
// that dialog ended with TRUE.
std::string g_newName;

}  // namespace

extern "C" {

// Only asks for and checks the new name. The caller issues the statement, so cancelling here
// leaves the table untouched.
BOOL CALLBACK DLGRENAMETABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      std::string creator, name;
      Split(g_create->table, &creator, &name);
      CaseField(dialog, 10, 0);
      SetDlgItemText(dialog, 10, name.c_str());
      // The range 0 to -1 selects the whole name, so typing replaces it.
      SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELPARAM(0, -1));
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 10 && HIWORD(lParam) == EN_CHANGE) {
        EnableWindow(GetDlgItem(dialog, IDOK), !FieldText(dialog, 10).empty());
        return TRUE;
      }
      if (wParam == IDOK) {
        std::string name = CaseName(FieldText(dialog, 10));
        if (!STRGISVALIDSQLIDENTIFIER(name.c_str())) {
          Message(dialog, IDS_CAT_BADNAME, 10);
          return TRUE;
        }
        char creator[81] = "", old[81] = "";
        STRGEXTRACTUSERTABLE(g_create->table, creator, old);
        char full[130];
        // The creator is taken from the old name, so only the table part changes and the existence
        // test looks at the same owner.
        STRGCONCATUSERTABLE(creator, name.c_str(), full);
        if (DBTLTABLEEXISTS(dialog, g_create->info->connection, full)) {
          Message(dialog, IDS_CAT_TABLEEXISTS, 10);
          return TRUE;
        }
        g_newName = full;
        EndDialog(dialog, TRUE);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    case KDM_HELP:
      DocCallHelp(HELP_CAT_RENAMETABLE, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

BOOL CALLBACK DLGMODIFYTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      FillTypeList(dialog);
      if (!LoadTable(dialog)) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      SetTitle(dialog);
      ShowColumn(dialog, 0);
      DGTLCENTERDIALOG(dialog);
      // FALSE tells Windows not to move the focus to the default control.
      return FALSE;
    case WM_COMMAND:
      // A table rename runs at once and is committed by itself, apart from the column changes.
      // Cancel in this dialog therefore cannot take it back.
      if (wParam == 104) {
        if (DialogBox(catModule.instance, "RenameTable", dialog, DLGRENAMETABLE) != TRUE) return TRUE;
        char creator[81] = "", name[81] = "";
        STRGEXTRACTUSERTABLE(g_newName.c_str(), creator, name);
        STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, g_create->table, 0, IDS_CAT_RENAMING, 0);
        std::string statement = Alter("RENAME ") + CatText(IDS_CAT_TABLEKEYWORD) + " " + Quoted(name);
        if (Execute(dialog, statement)) {
          CatStatus(dialog, IDS_CAT_RENAMED);
          EndChange(dialog, true);
          // The stored name changes only after the statement has run, since Alter() builds the
          // statement from the old one.
          lstrcpyn(g_create->table, g_newName.c_str(), sizeof g_create->table);
          g_create->renamed = true;
          SetTitle(dialog);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        // Cancel still reports TRUE after a rename, because the table did change.
        EndDialog(dialog, g_create->renamed ? TRUE : FALSE);
        return TRUE;
      }
      if (wParam == IDOK) {
        if (!Apply(dialog)) return TRUE;
        // After a failed change the dialog normally stays open, but an earlier rename closes it so
        // that the caller learns of it.
        if (ApplyChanges(dialog) || g_create->renamed) EndDialog(dialog, TRUE);
        return TRUE;
      }
      // Other commands go to the shared column editor, which receives ApplyChanges as the function
      // for carrying out the changes.
      return ColumnEditorMessage(dialog, message, wParam, lParam, ApplyChanges);
    case KDM_HELP:
      DocCallHelp(HELP_CAT_MODIFYTABLE, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

BOOL CALLBACK DLGGETMODIFYINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetDlgItem(dialog, 70);
  switch (message) {
    case WM_INITDIALOG: {
      CatalogInstanceInfo* info = g_create->info;
      DBSCACHETOGGLE(0);
      BOOL filled = LISTLISTTABLESTYPE(list, info->connection, info->user, LISTTABLES_TABLES, FALSE);
      // Switched back before the result is tested, so the early exit does not leave the setting at
      // 0.
      DBSCACHETOGGLE(1);
      if (!filled) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        std::string t = ListItemText(list, i);
        // A window property named after the table marks it as in use: 1 for in use, null for free.
        // The selection code below reads it back by the same text.
        SetProp(list, t.c_str(), DOCISTABLEUSED(g_create->window, info->database, t.c_str()) ? reinterpret_cast<HANDLE>(1) : nullptr);
      }
      SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, 30, 0);
      SendDlgItemMessage(dialog, 11, EM_LIMITTEXT, 254, 0);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_MEASUREITEM:
      return CatMeasureListItem(dialog, lParam);
    case WM_DRAWITEM:
      return CatDrawListItem(lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == 70 && (HIWORD(lParam) == LBN_SELCHANGE || HIWORD(lParam) == LBN_DBLCLK)) {
        LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
        std::string t = at >= 0 ? ListItemText(list, static_cast<int>(at)) : "";
        // A table that another document uses can be selected but not opened: OK and both text
        // fields stay disabled.
        bool free = at >= 0 && !GetProp(list, t.c_str());
        EnableWindow(GetDlgItem(dialog, IDOK), free);
        EnableWindow(GetDlgItem(dialog, 10), free && Cap(3));
        EnableWindow(GetDlgItem(dialog, 11), free && Cap(5));
        // Posted rather than handled here, so a double click goes through the same checks as the
        // OK button.
        if (free && HIWORD(lParam) == LBN_DBLCLK) PostMessage(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      if (wParam == IDOK) {
        LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (at < 0) return TRUE;
        std::string t = ListItemText(list, static_cast<int>(at));
        if (GetProp(list, t.c_str())) return TRUE;
        lstrcpyn(g_create->table, t.c_str(), sizeof g_create->table);
        std::string label = FieldText(dialog, 10), comment = FieldText(dialog, 11);
        if (!label.empty() || !comment.empty()) {
          lstrcpyn(g_create->label, label.c_str(), sizeof g_create->label);
          lstrcpyn(g_create->comment, comment.c_str(), sizeof g_create->comment);
          // Label and comment are finished in a transaction of their own before the column dialog
          // opens, so cancelling that dialog does not undo them. Both values must be in g_create
          // before TableLabels runs.
          EndChange(dialog, TableLabels(dialog));
        }
        g_create->holdsRows = DBTLROWSINTABLE(dialog, g_create->info->connection, g_create->table) > 0;
        CatStatus(dialog, IDS_CAT_CHECKINGPRIVILEGES);
        g_create->indexPrivilege = true;
        CatStatus(dialog, IDS_CAT_READY);
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        // The properties are found by item text, so they have to be removed while the list still
        // has its entries; Cancel does the same.
        for (int i = 0; i < n; ++i) RemoveProp(list, ListItemText(list, i).c_str());
        EndDialog(dialog, TRUE);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) RemoveProp(list, ListItemText(list, i).c_str());
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    case KDM_HELP:
      DocCallHelp(HELP_CAT_MODIFYINFO, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // extern "C"

BOOL CatModifyTable(HWND window) {
  CreateState state;
  state.window = window;
  state.info = CatInfoOf(window);
  if (!state.info) return FALSE;
  state.modify = true;
  // The previous state is remembered and put back at the end, which allows nested use and keeps
  // g_create from pointing at this stack object after the return.
  CreateState* outer = g_create;
  g_create = &state;
  int r = DialogBox(catModule.instance, "GetModifyInfo", window, DLGGETMODIFYINFO);
  // The column dialog runs only if a table was chosen. DialogBox returns -1 when a dialog cannot
  // be created, and the test below catches that for either one.
  if (r == TRUE) r = DialogBox(catModule.instance, "ModifyTable", window, DLGMODIFYTABLE);
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  g_create = outer;
  return r == TRUE;
}
