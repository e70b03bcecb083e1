// Deleting tables and views: one dialog in two variants lists the objects the user may
// drop, marks those an open document uses (they cannot be chosen), and drops the chosen
// ones one by one, each in its own commit. The in-use marks are window properties of
// the list named by each entry's text; owner-drawn lists of the other catalog dialogs
// draw them the same way (CatMeasureListItem, CatDrawListItem).
#include <string>
#include <vector>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/document_window.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

bool g_views = false;  // the variant of the open delete dialog
// Row height found by CatMeasureListItem, with 0 meaning not measured yet. It is shared by the
// dialogs that use that function.
int g_itemHeight = 0;

// The user's own tables or views, listed from the catalogue.
bool ListOwnObjects(HWND dialog, HWND list, CatalogInstanceInfo* info, bool views) {
  char statement[256];
  CatLoadString(IDS_CAT_OWNOBJECTS, statement, sizeof statement);
  // Where capability 34 is set, objects are looked up under the database name instead of the user
  // name; the index dialogs qualify names by the same test.
  const char* creator = SRVCAPQUERYSERVERBOOL(info->serverType, 34) ? info->database : info->user;
  // The creator is merged into the statement as plain text, so a value that is not a valid
  // identifier ends the listing before a cursor is taken.
  if (!STRGISVALIDSQLIDENTIFIER(creator)) return false;
  STRGMERGETEXT(dialog, statement, creator, sizeof statement);
  STRGMERGETEXT(dialog, statement, views ? "V" : "T", sizeof statement);
  DBCURSOR cursor = LISTGETTEMPCURSOR(dialog, info->connection);
  if (!cursor) return false;
  char name[129] = "", owner[129] = "";
  bool ok = DBSCOMPILEEXECUTE(dialog, cursor, statement) &&
            DBSSETSELECT(dialog, cursor, 1, DBBIND_TEXT, name, sizeof name) &&
            DBSSETSELECT(dialog, cursor, 2, DBBIND_TEXT, owner, sizeof owner);
  // DBSFETCH gives 0 for a row and 1 at the end of the rows; other values count as errors.
  int r = 1;
  while (ok && (r = DBSFETCH(dialog, cursor)) == 0) {
    // Names can arrive padded with blanks. They are cut off because the entry's text later serves
    // as property name, as key for the in-use test and as the name in the DROP statement.
    std::string n = name;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    if (!DBTLISSYSTABLE(n.c_str())) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  }
  DBSDISCONNECT(cursor);
  // The listing succeeds only if the rows were read to their end, not if a fetch broke off midway.
  return ok && r == 1;
}

void MarkInUse(HWND window, HWND list, const CatalogInstanceInfo* info) {
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string text = ListItemText(list, i);
    // The value is 1 for an object in use and 0 otherwise. GetProp also returns null for a
    // property that was not set, so InUse treats an unmarked entry like one that is free.
    SetProp(list, text.c_str(),
            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(DOCISTABLEUSED(window, info->database, text.c_str()) ? 1 : 0)));
  }
}

bool InUse(HWND list, const std::string& text) { return GetProp(list, text.c_str()) != nullptr; }

// The property names are taken from the entries, so this has to run while the list still holds its
// text, before EndDialog. Windows expects a window's properties to be removed before the window is
// destroyed.
void ClearMarks(HWND list) {
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) RemoveProp(list, ListItemText(list, i).c_str());
  LISTFREEDLGPROPS(list, 0);
}

// OK needs at least one selected entry and none that is in use: with three selected and one of
// them marked, it is disabled.
void UpdateOk(HWND dialog) {
  HWND list = GetDlgItem(dialog, 70);
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  bool any = false, blocked = false;
  for (int i = 0; i < n; ++i)
    if (SendMessage(list, LB_GETSEL, i, 0) > 0) {
      any = true;
      blocked = blocked || InUse(list, ListItemText(list, i));
    }
  EnableWindow(GetDlgItem(dialog, IDOK), any && !blocked);
}

// Returns true when every chosen object was dropped. If the third of five fails, the first two
// stay dropped, the third is rolled back and the last two are not tried.
bool DropChosen(HWND dialog, HWND window, CatalogInstanceInfo* info) {
  HWND list = GetDlgItem(dialog, 70);
  std::vector<std::string> chosen;
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendMessage(list, LB_GETSEL, i, 0) > 0) chosen.push_back(ListItemText(list, i));
  // Each way out of the loop sends the matching KFN_ENDDBCHANGE, and a new early return must do so
  // as well.
  DOCNOTIFYFRAME(window, KFN_BEGINDBCHANGE);
  for (const std::string& name : chosen) {
    STRGWRITETEXT(dialog, catModule.instance, STRG_STATUS, name.c_str(), 0,
                  g_views ? IDS_CAT_DROPPINGVIEW : IDS_CAT_DROPPINGTABLE, 0);
    // The names come from the catalogue; each part is written as the server reads it.
    std::string statement = CatText(g_views ? IDS_CAT_DROPVIEW : IDS_CAT_DROPTABLE);
    // The template has to contain %%; without it find returns npos and replace throws.
    statement.replace(statement.find("%%"), 2, SrvQuotedPath(info->serverType, name));
    if (!DBSCOMPILEEXECUTE(dialog, info->connection, statement.c_str())) {
      DBSROLLBACK(dialog, info->connection);
      CatStatus(dialog, IDS_CAT_READY);
      DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
      return false;
    }
    DBSCOMMIT(dialog, info->connection);
  }
  CatStatus(dialog, g_views ? IDS_CAT_VIEWSDROPPED : IDS_CAT_TABLESDROPPED);
  DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
  return true;
}

}  // namespace

// Texts are limited to 511 characters. The result is a string of its own and outlives the local
// buffer.
std::string CatText(UINT id) {
  char buffer[512];
  return CatLoadString(id, buffer, sizeof buffer);
}

LRESULT CatMeasureListItem(HWND dialog, LPARAM lParam) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  // Measured once and then reused. A font 16 pixels high with no external leading gives rows of
  // 17.
  if (!g_itemHeight) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    // The old font goes back into the device context before it is released.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    g_itemHeight = tm.tmHeight + tm.tmExternalLeading + 1;
  }
  mis->itemHeight = static_cast<UINT>(g_itemHeight);
  return TRUE;
}

LRESULT CatDrawListItem(LPARAM lParam) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
  // An item id of -1 means that the list is empty and only the focus is concerned, so there is no
  // text to fetch.
  if (static_cast<int>(dis->itemID) < 0) return TRUE;
  std::string text = ListItemText(dis->hwndItem, static_cast<int>(dis->itemID), dis->CtlType == ODT_COMBOBOX);
  bool used = InUse(dis->hwndItem, text);
  BITMAP bm = {};
  if (catModule.notAvail) GetObject(catModule.notAvail, sizeof bm, &bm);
  // The last argument is the same for marked and unmarked entries, the bitmap's width plus 2. A
  // bitmap 12 pixels wide gives 14; without a bitmap bm stays zero and the value is 2.
  CtrlDrawListItem(dis, text.c_str(), used ? catModule.notAvail : nullptr, used ? catModule.notAvailMask : nullptr,
                   bm.bmWidth + 2);
  return TRUE;
}

extern "C" BOOL CALLBACK DLGDELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The catalog window is kept in the dialog's own data, because the IDOK branch needs it
      // again long after this message.
      SetWindowLong(dialog, DWL_USER, lParam);
      HWND window = reinterpret_cast<HWND>(lParam);
      CatalogInstanceInfo* info = CatInfoOf(window);
      SetWindowText(dialog, CatText(g_views ? IDS_CAT_DELETEVIEWSCAPTION : IDS_CAT_DELETETABLESCAPTION).c_str());
      SetDlgItemText(dialog, 91, CatText(g_views ? IDS_CAT_VIEWSLABEL : IDS_CAT_TABLESLABEL).c_str());
      HWND list = GetDlgItem(dialog, 70);
      ShowWindow(list, SW_HIDE);
      DBSCACHETOGGLE(0);
      // An administrator gets the objects from the general table list, other users only those
      // ListOwnObjects finds. Without an info record nothing is listed and the list stays
      // disabled.
      bool filled = info && (info->dba ? LISTLISTTABLESTYPE(list, info->connection, info->user,
                                                            g_views ? LISTTABLES_VIEWS : LISTTABLES_TABLES, FALSE) != 0
                                       : ListOwnObjects(dialog, list, info, g_views));
      DBSCACHETOGGLE(1);
      if (filled) MarkInUse(window, list, info);
      bool empty = SendMessage(list, LB_GETCOUNT, 0, 0) <= 0;
      EnableWindow(list, !empty);
      EnableWindow(GetDlgItem(dialog, 91), !empty);
      ShowWindow(list, SW_SHOW);
      // Returning TRUE lets the dialog manager set the focus to the first control. The posted
      // message is handled after that and moves the focus to the list.
      PostMessage(dialog, 3072, 0, 0);
      UpdateOk(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case 3072:
      SetFocus(GetDlgItem(dialog, 70));
      return TRUE;
    case WM_MEASUREITEM:
      return CatMeasureListItem(dialog, lParam);
    case WM_DRAWITEM:
      return CatDrawListItem(lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == 70 && HIWORD(lParam) == LBN_SELCHANGE) {
        UpdateOk(dialog);
        return TRUE;
      }
      if (wParam == IDOK) {
        HWND window = reinterpret_cast<HWND>(GetWindowLong(dialog, DWL_USER));
        CatalogInstanceInfo* info = CatInfoOf(window);
        if (!info) return TRUE;
        if (STRGWRITETEXT(dialog, catModule.instance, STRG_MESSAGEBOX, nullptr, IDS_CAT_QUESTIONCAPTION,
                          g_views ? IDS_CAT_CONFIRMVIEWS : IDS_CAT_CONFIRMTABLES, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
          return TRUE;
        // After a failed drop the dialog stays open, and the marks are kept because the list still
        // draws with them.
        if (DropChosen(dialog, window, info)) {
          ClearMarks(GetDlgItem(dialog, 70));
          EndDialog(dialog, TRUE);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        ClearMarks(GetDlgItem(dialog, 70));
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    case KDM_HELP:
      DocCallHelp(g_views ? HELP_CAT_DELETEVIEWS : HELP_CAT_DELETETABLES, lParam);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

// Both variables are set before the dialog is created, since WM_MEASUREITEM can arrive ahead of
// WM_INITDIALOG. FALSE does not mean that nothing was dropped: objects committed before a failure
// stay dropped even if the user then cancels.
BOOL CatDeleteObjects(HWND window, bool views) {
  g_views = views;
  g_itemHeight = 0;
  return DialogBoxParam(catModule.instance, "Delete", window, DLGDELETE, reinterpret_cast<LPARAM>(window)) == TRUE;
}
