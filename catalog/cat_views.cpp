// Creating and changing views from saved queries: the user chooses a query file, the
// query document reads it through the kernel (DOCEXECUTE with a StoredQueryBlock), and
// the query's SQL becomes the view's text under a column list made of the query's column
// titles. The catalog owns the block and every handle the query document puts into it.
//
// A change replaces the view in one transaction: in place (CREATE OR REPLACE VIEW)
// where the server has it and the new columns allow it, else by DROP VIEW and CREATE
// VIEW; when the new statement fails the transaction is rolled back, so the old view
// stays, and the dialog keeps the text with the erroneous word selected.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/document_window.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"

namespace {

struct ViewDialog {
  HWND window;
  CatalogInstanceInfo* info;
  HGLOBAL block;  // StoredQueryBlock
  int queryType;
  bool checkChanged = false;
  int nameField = 10;     // where the focus goes when the view's name is wrong
  int contentField = 11;  // the field that shows the view's content
  int shownView = -1;     // the modify dialog's view whose content field 12 shows
};
ViewDialog* g_view = nullptr;

int ServerType() { return g_view->info->serverType; }

std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  DWORD size = GlobalSize(block);
  const char* p = static_cast<const char*>(GlobalLock(block));
  for (DWORD at = 0; p && at < size && p[at];) {
    size_t n = strnlen(p + at, size - at);
    out.emplace_back(p + at, n);
    at += static_cast<DWORD>(n) + 1;
  }
  GlobalUnlock(block);
  return out;
}

std::string Text(HGLOBAL block) {
  if (!block) return "";
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s = p ? std::string(p, strnlen(p, GlobalSize(block))) : "";
  GlobalUnlock(block);
  return s;
}

StoredQueryBlock* Lock() { return static_cast<StoredQueryBlock*>(GlobalLock(g_view->block)); }
void Unlock() { GlobalUnlock(g_view->block); }

void FreeHandle(Handle16<HGLOBAL>& h) {
  if (HGLOBAL g = h) GlobalFree(g);
  h = nullptr;
}

void FreeParts() {
  StoredQueryBlock* b = Lock();
  if (!b) return;
  FreeHandle(b->selectText);
  FreeHandle(b->sortList);
  FreeHandle(b->columnTitles);
  FreeHandle(b->selectedColumns);
  FreeHandle(b->effectiveSelectList);
  Unlock();
}

// The user's choice of a query file, read into the block by the query document.
bool ChooseQuery(HWND owner) {
  FileDialogInfo fdi = {};
  fdi.mode = FDI_MODE_FILE;
  fdi.typeIndex = static_cast<WORD>(g_view->queryType);
  fdi.flags = 16418;
  CatLoadString(IDS_CAT_STOREDQUERYCAPTION, fdi.caption, sizeof fdi.caption);
  if (!OPENDODLGOPEN(owner, &fdi)) return false;
  FreeParts();
  StoredQueryBlock* b = Lock();
  if (!b) return false;
  std::memset(b, 0, sizeof *b);
  lstrcpyn(b->queryFile, fdi.fileName, sizeof b->queryFile);
  Unlock();
  return DOCEXECUTE(owner, g_view->queryType, 1, nullptr, 0, HandleToWord(g_view->block)) != 0;
}

// The query's SQL for the view: an ORDER BY cannot stay in a view.
std::string ViewText(HWND dialog) {
  StoredQueryBlock* b = Lock();
  if (!b) return "";
  std::string text = Text(b->selectText);
  FreeHandle(b->selectText);
  if (b->sortList) {
    std::string order = CatText(IDS_CAT_ORDERBYWORD);
    size_t at = text.find(order);
    if (at != std::string::npos) {
      Unlock();
      bool cut = CatMessage(dialog, IDS_CAT_SORTINVIEW, IDS_CAT_QUESTIONCAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
      b = Lock();
      text = cut ? text.substr(0, at) : "";
    }
    FreeHandle(b->sortList);
  }
  Unlock();
  return text;
}

void ShowQuery(HWND dialog) {
  SetDlgItemText(dialog, 11, ViewText(dialog).c_str());
  StoredQueryBlock* b = Lock();
  bool conditions = b && b->hasConditions;
  Unlock();
  EnableWindow(GetDlgItem(dialog, 50), conditions && SRVCAPQUERYSERVERBOOL(ServerType(), 20));
  if (!conditions) CheckDlgButton(dialog, 50, 0);
  g_view->checkChanged = false;
}

void UpdateOk(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDOK),
               GetWindowTextLength(GetDlgItem(dialog, 10)) > 0 && GetWindowTextLength(GetDlgItem(dialog, 11)) > 0);
}

}  // namespace

// The place of an error at `position` of the statement, whose content (the field's text
// with each CR LF as one blank) begins at bodyStart: in the content, the erroneous word
// (begin, end) in the field's text; before it, nothing (-1, -1). A word is cut at a blank,
// a comma or a parenthesis.
std::pair<int, int> CatViewErrorPlace(const std::string& field, int bodyStart, int position) {
  if (position < bodyStart) return {-1, -1};
  int wanted = position - bodyStart, at = 0;
  size_t i = 0;
  for (; i < field.size() && at < wanted; ++at) i += field.compare(i, 2, "\r\n") == 0 ? 2 : 1;
  if (i >= field.size()) return {-1, -1};
  size_t end = i;
  while (end < field.size() && !std::strchr(" \t\r\n,()", field[end])) ++end;
  if (end == i) ++end;
  return {static_cast<int>(i), static_cast<int>(end)};
}

namespace {

// After a failed CREATE VIEW: a wrong name takes the focus to the name, a wrong word of
// the content is selected in the content field.
void ShowErrorPlace(HWND dialog, const std::string& statement, const std::string& field, int bodyStart) {
  int position = -1;
  if (!DBSERRORPOS(dialog, g_view->info->connection, &position) || position < 0 ||
      position > static_cast<int>(statement.size()))
    return;
  size_t end = static_cast<size_t>(position);
  while (end > 0 && statement[end - 1] == ' ') --end;
  size_t begin = end;
  while (begin > 0 && statement[begin - 1] != ' ') --begin;
  if (lstrcmpi(statement.substr(begin, end - begin).c_str(), "VIEW") == 0) {
    SetFocus(GetDlgItem(dialog, g_view->nameField));
    return;
  }
  HWND edit = GetDlgItem(dialog, g_view->contentField);
  SetFocus(edit);
  auto [from, to] = CatViewErrorPlace(field, bodyStart, position);
  if (from >= 0) SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(from, to));
}

// CREATE VIEW name (columns) AS text [WITH CHECK OPTION] with the head of template
// headId; the column names are the query's titles, made unique and checked as
// identifiers. A failed statement shows where it went wrong unless quiet.
bool CreateView(HWND dialog, const std::string& name, const std::string& text, bool check,
                UINT headId = IDS_CAT_CREATEVIEWSQL, bool quiet = false) {
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, name.c_str(), 0, IDS_CAT_CREATINGVIEW, 0);
  std::string qualified = SRVCAPQUERYSERVERBOOL(ServerType(), 34) ? std::string(g_view->info->database) + "." + name : name;
  std::string statement = CatText(headId);
  statement.replace(statement.find("%%"), 2, SrvQuotedPath(ServerType(), qualified));
  StoredQueryBlock* b = Lock();
  std::vector<std::string> titles = b ? Strings(b->columnTitles) : std::vector<std::string>();
  std::vector<std::string> effective = b ? Strings(b->effectiveSelectList) : std::vector<std::string>();
  std::vector<std::string> selected = b ? Strings(b->selectedColumns) : std::vector<std::string>();
  Unlock();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < titles.size(); i += 2) pairs.emplace_back(titles[i], titles[i + 1]);
  if (!effective.empty() && !selected.empty())
    for (const std::string& e : effective) {
      bool chosen = false;
      for (const std::string& s : selected) chosen = chosen || s == e;
      if (!chosen) pairs.emplace_back(e, e);
    }
  if (!pairs.empty()) {
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    std::string list = " ( ";
    bool ok = names != nullptr;
    for (size_t i = 0; ok && i < pairs.size(); ++i) {
      std::string title = pairs[i].second;
      if (size_t f = title.find("()"); f != std::string::npos) title = title.substr(0, f);
      // A column of one table keeps its bare name.
      if (size_t dot = title.rfind('.'); dot != std::string::npos) title = title.substr(dot + 1);
      char unique[130];
      lstrcpyn(unique, title.c_str(), sizeof unique);
      ZTTMAKEUNIQUECOLUMNNAME(names, unique, pairs[i].first == pairs[i].second,
                              SRVCAPQUERYSERVERINT(ServerType(), 1));
      if (!STRGISVALIDSQLIDENTIFIER(unique)) {
        CatMessage(dialog, IDS_CAT_BADVIEWCOLUMN, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND, title.c_str());
        ok = false;
        break;
      }
      // The names so far, for the next title's uniqueness.
      DWORD used = GlobalSize(names);
      std::vector<std::string> so = Strings(names);
      so.push_back(unique);
      std::string joined;
      for (const std::string& n : so) joined += n + '\0';
      joined += '\0';
      HGLOBAL grown = GlobalReAlloc(names, std::max<DWORD>(used, static_cast<DWORD>(joined.size())), GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!grown) {
        ok = false;
        break;
      }
      names = grown;
      std::memcpy(GlobalLock(names), joined.data(), joined.size());
      GlobalUnlock(names);
      list += SrvQuotedName(ServerType(), unique) + (i + 1 == pairs.size() ? " ) " : ", ");
    }
    if (names) GlobalFree(names);
    if (!ok) return false;
    statement += list;
  }
  std::string body;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      body += ' ';
      ++i;
    } else {
      body += text[i];
    }
  }
  statement += CatText(IDS_CAT_ASWORD);
  int bodyStart = static_cast<int>(statement.size());
  statement += body;
  if (check) statement += CatText(IDS_CAT_CHECKOPTION);
  if (DBSCOMPILEEXECUTE(dialog, g_view->info->connection, statement.c_str())) return true;
  if (!quiet) ShowErrorPlace(dialog, statement, text, bodyStart);
  return false;
}

LRESULT CALLBACK READONLYEDIT(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetProp(edit, "CatEditProc"));
  if (message == WM_CHAR || message == WM_PASTE || message == WM_CUT || message == WM_CLEAR ||
      (message == WM_KEYDOWN && (wParam == VK_INSERT || wParam == VK_DELETE)))
    return 0;
  if (message == WM_DESTROY) {
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemoveProp(edit, "CatEditProc");
  }
  return old ? CallWindowProc(old, edit, message, wParam, lParam) : 0;
}

// The content can be selected and scrolled, not changed.
void MakeReadOnly(HWND edit) {
  LONG_PTR old = SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&READONLYEDIT));
  SetProp(edit, "CatEditProc", reinterpret_cast<HANDLE>(old));
}

// ---- The modify dialog ----

std::string FieldText(HWND dialog, int id) {
  int n = GetWindowTextLength(GetDlgItem(dialog, id));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

HWND ViewCombo(HWND dialog) { return GetDlgItem(dialog, 110); }
int ChosenView(HWND dialog) { return static_cast<int>(SendMessage(ViewCombo(dialog), CB_GETCURSEL, 0, 0)); }
std::string ViewName(HWND dialog, int at) { return ListItemText(ViewCombo(dialog), at, true); }
bool ViewInUse(HWND dialog, int at) { return at >= 0 && GetProp(ViewCombo(dialog), ViewName(dialog, at).c_str()); }

void UpdateModifyOk(HWND dialog) {
  int at = ChosenView(dialog);
  EnableWindow(GetDlgItem(dialog, IDOK),
               at >= 0 && !ViewInUse(dialog, at) && GetWindowTextLength(GetDlgItem(dialog, 12)) > 0);
}

// The check box follows the content: only a view with a WHERE can check its rows.
void UpdateCheckBox(HWND dialog) {
  bool where = FieldText(dialog, 12).find(CatText(IDS_CAT_WHEREWORD)) != std::string::npos;
  int at = ChosenView(dialog);
  EnableWindow(GetDlgItem(dialog, 50),
               where && at >= 0 && !ViewInUse(dialog, at) && SRVCAPQUERYSERVERBOOL(ServerType(), 20));
  if (!where) CheckDlgButton(dialog, 50, 0);
}

// The stored text of a view (creator.name, or the user's own by bare name) and its check
// flag, read from the catalogue with the names bound as values.
bool ReadViewText(HWND dialog, const std::string& view, std::string* text, bool* checked) {
  CatalogInstanceInfo* info = g_view->info;
  size_t dot = view.find('.');
  std::string creator = dot == std::string::npos ? info->user : view.substr(0, dot);
  std::string name = dot == std::string::npos ? view : view.substr(dot + 1);
  DBCURSOR cursor = LISTGETTEMPCURSOR(dialog, info->connection);
  if (!cursor) return false;
  char flag[8] = "", piece[256] = "";
  std::string sql = CatText(IDS_CAT_VIEWTEXT);
  bool ok = DBSCOMPILE(dialog, cursor, sql.c_str(), 0) &&
            DBSBINDBYNUMBER(dialog, cursor, 1, creator.c_str(), static_cast<int>(creator.size()), DBBIND_TEXT) &&
            DBSBINDBYNUMBER(dialog, cursor, 2, name.c_str(), static_cast<int>(name.size()), DBBIND_TEXT) &&
            DBSEXECUTE(dialog, cursor) && DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, flag, sizeof flag) &&
            DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, piece, sizeof piece);
  int r = 1;
  text->clear();
  *checked = false;
  while (ok && (r = DBSFETCH(dialog, cursor)) == 0) {
    // The pieces are kept in rows of 254 characters; a piece ending in blanks keeps them.
    text->append(piece);
    *checked = flag[0] == 'Y';
  }
  DBSDISCONNECT(cursor);
  return ok && r == 1;
}

// The stored text as the content field shows it: lines end in CR LF, no final ";".
std::string ShownViewText(const std::string& stored) {
  std::string shown;
  for (char c : stored) {
    if (c == '\r') continue;
    if (c == '\n') shown += '\r';
    shown += c;
  }
  size_t last = shown.find_last_not_of(" \r\n");
  shown.resize(last == std::string::npos ? 0 : last + 1);
  if (!shown.empty() && shown.back() == ';') shown.pop_back();
  size_t first = shown.find_first_not_of(" \r\n");
  return first == std::string::npos ? "" : shown.substr(first);
}

// Shows the chosen view: its stored text when views can be browsed, else nothing; a view
// in use by an open document cannot be changed.
void ShowView(HWND dialog) {
  int at = ChosenView(dialog);
  g_view->shownView = at;
  g_view->checkChanged = false;
  bool free = at >= 0 && !ViewInUse(dialog, at);
  for (int id : {12, 50, 100, 101, IDOK}) EnableWindow(GetDlgItem(dialog, id), free);
  std::string shown;
  bool checked = false;
  if (free && CatCanBrowseViews(g_view->info)) {
    CatStatus(dialog, IDS_CAT_READINGVIEW);
    std::string stored;
    if (ReadViewText(dialog, ViewName(dialog, at), &stored, &checked))
      shown = ShownViewText(stored);
    else
      CatMessage(dialog, IDS_CAT_VIEWSNOTCHANGEABLE, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    CatStatus(dialog, IDS_CAT_READY);
  }
  SetDlgItemText(dialog, 12, shown.c_str());
  CheckDlgButton(dialog, 50, checked && SRVCAPQUERYSERVERBOOL(ServerType(), 20) ? 1 : 0);
  if (free) UpdateCheckBox(dialog);
  UpdateModifyOk(dialog);
}

void FillViews(HWND dialog) {
  HWND combo = ViewCombo(dialog);
  DBSCACHETOGGLE(0);
  BOOL filled = LISTLISTTABLESTYPE(combo, g_view->info->connection, g_view->info->user, LISTTABLES_VIEWS, TRUE);
  DBSCACHETOGGLE(1);
  int n = filled ? static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < n; ++i) {
    std::string view = ViewName(dialog, i);
    SetProp(combo, view.c_str(),
            DOCISTABLEUSED(g_view->window, g_view->info->database, view.c_str()) ? reinterpret_cast<HANDLE>(1) : nullptr);
  }
  if (n == 0) {
    CatMessage(dialog, IDS_CAT_NOVIEWSTOCHANGE, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    EnableWindow(GetDlgItem(dialog, 50), FALSE);
  } else {
    SendMessage(combo, CB_SETCURSEL, 0, 0);
  }
  ShowView(dialog);
}

void ClearViewMarks(HWND dialog) {
  HWND combo = ViewCombo(dialog);
  int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) RemoveProp(combo, ViewName(dialog, i).c_str());
}

void EndChange(HWND dialog, bool commit) {
  DOCNOTIFYFRAME(g_view->window, KFN_BEGINDBCHANGE);
  if (commit)
    DBSCOMMIT(dialog, g_view->info->connection);
  else
    DBSROLLBACK(dialog, g_view->info->connection);
  DOCNOTIFYFRAME(g_view->window, KFN_ENDDBCHANGE);
}

// OK of the modify dialog: the view replaced by one made of field 12's text.
bool ReplaceView(HWND dialog) {
  SendDlgItemMessage(dialog, 12, EM_FMTLINES, FALSE, 0);
  std::string name = ViewName(dialog, ChosenView(dialog)), text = FieldText(dialog, 12);
  bool check = IsDlgButtonChecked(dialog, 50) != 0;
  // In place first, where the server has it: the view's dependants and rights stay. It
  // fails when the columns change other than by new ones at the end; then the view is
  // dropped and made again, in the same transaction.
  if (SRVCAPQUERYSERVERBOOL(ServerType(), 49)) {
    DBSERRORTOGGLE(0);
    bool replaced = CreateView(dialog, name, text, check, IDS_CAT_REPLACEVIEWSQL, true);
    DBSERRORTOGGLE(1);
    if (replaced) return true;
    EndChange(dialog, false);
  }
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, name.c_str(), 0, IDS_CAT_DROPPINGVIEW, 0);
  std::string drop = CatText(IDS_CAT_DROPVIEW);
  drop.replace(drop.find("%%"), 2, SrvQuotedPath(ServerType(), name));
  if (!DBSCOMPILEEXECUTE(dialog, g_view->info->connection, drop.c_str())) {
    EndChange(dialog, false);
    return false;
  }
  CatStatus(dialog, IDS_CAT_VIEWSDROPPED);
  if (CreateView(dialog, name, text, check)) return true;
  EndChange(dialog, false);
  return false;
}

}  // namespace

extern "C" BOOL CALLBACK DLGMODIFYVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      MakeReadOnly(GetDlgItem(dialog, 11));
      MakeReadOnly(GetDlgItem(dialog, 12));
      SetDlgItemText(dialog, 11, ViewText(dialog).c_str());
      FillViews(dialog);
      EnableWindow(GetDlgItem(dialog, 100), g_view->queryType >= 0 && ChosenView(dialog) >= 0 &&
                                                !ViewInUse(dialog, ChosenView(dialog)));
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_MEASUREITEM:
      return CatMeasureListItem(dialog, lParam);
    case WM_DRAWITEM:
      return CatDrawListItem(lParam);
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if (id == 110 && code == CBN_SELCHANGE) {
        if (ChosenView(dialog) == g_view->shownView) return TRUE;
        if (g_view->checkChanged &&
            CatMessage(dialog, IDS_CAT_LEAVEVIEW, IDS_CAT_QUESTIONCAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) {
          SendMessage(ViewCombo(dialog), CB_SETCURSEL, static_cast<WPARAM>(g_view->shownView), 0);
          return TRUE;
        }
        ShowView(dialog);
        return TRUE;
      }
      if (id == 12 && code == EN_CHANGE) {
        UpdateCheckBox(dialog);
        UpdateModifyOk(dialog);
        return TRUE;
      }
      if (id == 50 && code == BN_CLICKED) {
        g_view->checkChanged = true;
        return TRUE;
      }
      if (id == 101) {
        SetDlgItemText(dialog, 12, FieldText(dialog, 11).c_str());
        return TRUE;
      }
      if (id == 100) {
        if (GetWindowTextLength(GetDlgItem(dialog, 11)) > 0 && g_view->checkChanged &&
            CatMessage(dialog, IDS_CAT_LEAVEVIEW, IDS_CAT_QUESTIONCAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
          return TRUE;
        if (ChooseQuery(dialog)) SetDlgItemText(dialog, 11, ViewText(dialog).c_str());
        return TRUE;
      }
      if (id == IDOK) {
        if (ChosenView(dialog) < 0 || ViewInUse(dialog, ChosenView(dialog))) return TRUE;
        if (ReplaceView(dialog)) {
          CatStatus(dialog, IDS_CAT_VIEWCHANGED);
          EndChange(dialog, true);
          ClearViewMarks(dialog);
          EndDialog(dialog, TRUE);
        } else {
          CatStatus(dialog, IDS_CAT_READY);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        ClearViewMarks(dialog);
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    }
    case KDM_HELP:
      DocCallHelp(HELP_CAT_MODIFYVIEW, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

extern "C" BOOL CALLBACK DLGCREATENEWVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, static_cast<WPARAM>(SRVCAPQUERYSERVERINT(ServerType(), 0)), 0);
      MakeReadOnly(GetDlgItem(dialog, 11));
      ShowQuery(dialog);
      EnableWindow(GetDlgItem(dialog, 100), g_view->queryType >= 0);
      UpdateOk(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(lParam);
      if ((id == 10 || id == 11) && code == EN_CHANGE) {
        if (id == 10) {
          char typed[129] = "", cased[129];
          GetDlgItemText(dialog, 10, typed, sizeof typed);
          lstrcpyn(cased, typed, sizeof cased);
          int rule = SRVCAPQUERYSERVERINT(ServerType(), 5);
          if (rule == 0) ToolsUpperCase(cased);
          if (rule == 1) ToolsLowerCase(cased);
          if (lstrcmp(cased, typed) != 0) {
            SetDlgItemText(dialog, 10, cased);
            SendDlgItemMessage(dialog, 10, EM_SETSEL, 0, MAKELPARAM(lstrlen(cased), lstrlen(cased)));
          }
        }
        UpdateOk(dialog);
        return TRUE;
      }
      if (id == 50 && code == BN_CLICKED) {
        g_view->checkChanged = true;
        return TRUE;
      }
      if (id == 100) {
        if (g_view->checkChanged &&
            CatMessage(dialog, IDS_CAT_LEAVEVIEW, IDS_CAT_QUESTIONCAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
          return TRUE;
        if (ChooseQuery(dialog)) ShowQuery(dialog);
        UpdateOk(dialog);
        return TRUE;
      }
      if (id == IDOK) {
        char name[129] = "";
        GetDlgItemText(dialog, 10, name, sizeof name);
        SendDlgItemMessage(dialog, 11, EM_FMTLINES, FALSE, 0);
        int n = GetWindowTextLength(GetDlgItem(dialog, 11));
        std::string text(static_cast<size_t>(n) + 1, '\0');
        GetDlgItemText(dialog, 11, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        if (!STRGISVALIDSQLIDENTIFIER(name)) {
          CatMessage(dialog, IDS_CAT_BADNAME, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
          SetFocus(GetDlgItem(dialog, 10));
          return TRUE;
        }
        if (CreateView(dialog, name, text, IsDlgButtonChecked(dialog, 50) != 0)) {
          CatStatus(dialog, IDS_CAT_VIEWCREATED);
          DOCNOTIFYFRAME(g_view->window, KFN_BEGINDBCHANGE);
          DBSCOMMIT(dialog, g_view->info->connection);
          DOCNOTIFYFRAME(g_view->window, KFN_ENDDBCHANGE);
          EndDialog(dialog, TRUE);
        } else {
          DBSROLLBACK(dialog, g_view->info->connection);
          CatStatus(dialog, IDS_CAT_READY);
        }
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    }
    case KDM_HELP:
      DocCallHelp(HELP_CAT_CREATEVIEW, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

namespace {

// A view command: a query chosen first, then its dialog over the block of that query.
BOOL RunViewDialog(HWND window, const char* templateName, DLGPROC procedure, bool modify) {
  ViewDialog state = {window, CatInfoOf(window), nullptr, DLLQUERYCAPABILITIES(-1, 0, DOCCAP_STOREDQUERY)};
  if (!state.info || state.queryType < 0) return FALSE;
  if (modify) {
    state.nameField = 110;
    state.contentField = 12;
  }
  state.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(StoredQueryBlock));
  if (!state.block) return FALSE;
  ViewDialog* outer = g_view;
  g_view = &state;
  int r = ChooseQuery(window) ? DialogBox(catModule.instance, templateName, window, procedure) : FALSE;
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  FreeParts();
  GlobalFree(state.block);
  g_view = outer;
  return r == TRUE;
}

}  // namespace

BOOL CatCreateView(HWND window) { return RunViewDialog(window, "CreateNewView", DLGCREATENEWVIEW, false); }
BOOL CatModifyView(HWND window) { return RunViewDialog(window, "ModifyView", DLGMODIFYVIEW, true); }
