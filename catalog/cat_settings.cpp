// A catalog window's entry in the catalog activity settings files (CATINFO.IDX/.DAT):
// rectangle and show state, browse command, one-table name, system-tables and form-view
// flags, column, display and sort settings. The file mechanics are the shared
// activity-settings code's.
#include <cstring>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/activity_settings.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"

namespace {

// Saves and restores what a catalog window looked like, one record for each database, user,
// identifier and browsed table. A record is the header followed by the column settings, the table
// settings and the sort order; CatRestoreWindowSettings must read these parts in the order in
// which CatSaveWindowSettings writes them. CatFindSettingsEntry and the save build the same
// four-part key, so a change to one needs the same change to the other.
ActivitySettings Files() {
  SettingsTexts t = {catModule.instance,         IDS_CAT_SETTINGSINDEX,      IDS_CAT_SETTINGSDATA,
                     IDS_CAT_READINGSETTINGS,    IDS_CAT_WRITINGSETTINGS,    IDS_CAT_READY,
                     IDS_CAT_CANNOTREADSETTINGS, IDS_CAT_CANNOTWRITESETTINGS, IDS_CAT_WRONGSIGNATURE,
                     IDS_CAT_ERRORCAPTION};
  return ActivitySettings(SETTINGS_CATALOG, t);
}

}  // namespace

DWORD CatFindSettingsEntry(HWND owner, const CatalogInstanceInfo* info, const CatalogBrowseRecord* b) {
  SettingsKey key = {info->database, info->user, b->identifier, b->browseTable};
  return Files().FindRecord(owner, key);
}

BOOL CatReadSettingsHeader(HWND owner, DWORD offset, void* header) {
  ActivitySettings files = Files();
  HFILE file = files.OpenRecord(owner, offset, header);
  if (file == HFILE_ERROR) return FALSE;
  _lclose(file);
  auto* h = static_cast<CatalogSettingsHeader*>(header);
  // The name comes from a file, so it is ended here whatever the bytes were; `header` must point
  // to a CatalogSettingsHeader.
  h->tableName[sizeof h->tableName - 1] = '\0';
  return TRUE;
}

BOOL CatRestoreWindowSettings(HWND window, HWND table, CatalogBrowseRecord* b, DWORD offset) {
  ActivitySettings files = Files();
  CatalogSettingsHeader header = {};
  HFILE file = files.OpenRecord(window, offset, &header);
  if (file == HFILE_ERROR) return FALSE;
  int fit = TBLREADCOLUMNSETTINGS(file, table, b->columns, catModule.current ? catModule.current->serverType : 0, 0, 1);
  // Read into a copy, so that a failed read leaves the style in `b` as it was.
  TableStyle style = b->tableStyle;
  bool ok = fit != 0 && TBLREADTABLESETTINGS(file, &style);
  if (ok) {
    b->tableStyle = style;
    if (!b->browseOnly) b->columnsReadOnly = (header.flags & 1) ? 1 : 0;
    // 0 is failure and 1 a full fit; with another value the user is warned and the stored sort
    // order is left unread, while style and position still apply.
    if (fit != 1) {
      CatMessage(window, IDS_CAT_COLUMNSCHANGED, IDS_CAT_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    } else {
      HGLOBAL sort = nullptr;
      ok = TBLREADORDERBY(file, &sort);
      if (ok && sort) {
        // `b` owns its sort block: the old one is freed before the new one takes its place. A
        // record without one keeps the present order.
        if (b->sortBlock) GlobalFree(b->sortBlock);
        b->sortBlock = sort;
      }
    }
  }
  if (ok) {
    RECT rc;
    SetRect(&rc, STRGPIXELOFCOORD(header.left, STRG_AXIS_X), STRGPIXELOFCOORD(header.top, STRG_AXIS_Y),
            STRGPIXELOFCOORD(header.right, STRG_AXIS_X), STRGPIXELOFCOORD(header.bottom, STRG_AXIS_Y));
    MoveWindow(window, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    DocShowStored(window, header.showState);
  }
  files.CloseRecord(window, file, ok);
  return ok;
}

BOOL CatSaveWindowSettings(HWND window, HWND table, CatalogBrowseRecord* b) {
  CatalogInstanceInfo* info = CatInfoOf(window);
  if (!info || !b->identifier[0]) return FALSE;
  CatalogSettingsHeader header = {};
  header.flags = b->columnsReadOnly ? 1 : 0;
  header.showState = DocShowState(window);
  RECT rc;
  GetWindowRect(window, &rc);
  POINT a = {rc.left, rc.top}, c = {rc.right, rc.bottom};
  // The restore's MoveWindow places a child relative to its parent's client area, so the screen
  // corners are converted: with that area starting at (100, 80), a corner at (130, 100) becomes
  // (30, 20).
  ScreenToClient(GetParent(window), &a);
  ScreenToClient(GetParent(window), &c);
  header.left = STRGCOORDOFPIXEL(a.x, STRG_AXIS_X);
  header.top = STRGCOORDOFPIXEL(a.y, STRG_AXIS_Y);
  header.right = STRGCOORDOFPIXEL(c.x, STRG_AXIS_X);
  header.bottom = STRGCOORDOFPIXEL(c.y, STRG_AXIS_Y);
  lstrcpyn(header.tableName, info->tableName, sizeof header.tableName);
  header.command = info->command;
  header.systemTables = info->showSystemTables;
  header.formView = b->formView;
  SettingsKey key = {info->database, info->user, b->identifier, b->browseTable};
  return Files().SaveRecord(window, key, &header, [&](HFILE file) {
    return TBLSAVECOLUMNSETTINGS(file, table, b->columns) && TBLSAVETABLESETTINGS(file, &b->tableStyle) &&
           TBLSAVEORDERBY(file, b->sortBlock);
  });
}
