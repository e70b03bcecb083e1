// Creating views from saved queries: the user chooses a query file, the query document
// reads it through the kernel (DOCEXECUTE with a StoredQueryBlock), and the query's SQL
// becomes the view's text under a column list made of the query's column titles.
// The catalog owns the block and every handle the query document puts into it.
#include <cstring>
#include <string>
#include <vector>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_docs.h"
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

// CREATE VIEW name (columns) AS text [WITH CHECK OPTION]; the column names are the
// query's titles, made unique and checked as identifiers.
bool CreateView(HWND dialog, const std::string& name, std::string text, bool check) {
  STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, name.c_str(), 0, IDS_CAT_CREATINGVIEW, 0);
  std::string qualified = SRVCAPQUERYSERVERBOOL(ServerType(), 34) ? std::string(g_view->info->database) + "." + name : name;
  std::string statement = CatText(IDS_CAT_CREATEVIEWSQL);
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
  statement += CatText(IDS_CAT_ASWORD) + body;
  if (check) statement += CatText(IDS_CAT_CHECKOPTION);
  return DBSCOMPILEEXECUTE(dialog, g_view->info->connection, statement.c_str()) != FALSE;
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

}  // namespace

extern "C" BOOL CALLBACK DLGCREATENEWVIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SendDlgItemMessage(dialog, 10, EM_LIMITTEXT, static_cast<WPARAM>(SRVCAPQUERYSERVERINT(ServerType(), 0)), 0);
      HWND content = GetDlgItem(dialog, 11);
      // The content can be selected and scrolled, not changed.
      LONG_PTR old = SetWindowLongPtr(content, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&READONLYEDIT));
      SetProp(content, "CatEditProc", reinterpret_cast<HANDLE>(old));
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

BOOL CatCreateView(HWND window) {
  ViewDialog state = {window, CatInfoOf(window), nullptr, DLLQUERYCAPABILITIES(-1, 0, DOCCAP_STOREDQUERY)};
  if (!state.info || state.queryType < 0) return FALSE;
  state.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(StoredQueryBlock));
  if (!state.block) return FALSE;
  ViewDialog* outer = g_view;
  g_view = &state;
  int r = ChooseQuery(window) ? DialogBox(catModule.instance, "CreateNewView", window, DLGCREATENEWVIEW) : FALSE;
  if (r == -1) CatMessage(window, IDS_CAT_NOMEMORY, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
  FreeParts();
  GlobalFree(state.block);
  g_view = outer;
  return r == TRUE;
}
