// A table window's entry in the table activity settings files (TBLINFO.IDX/.DAT): its
// rectangle and show state, column, display and sort settings and the key columns the
// user chose. The file mechanics are the shared activity-settings code's.
#include <cstring>
#include <vector>

#include "common/activity_settings.h"
#include "common/document_window.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// Moves a window's settings between its record and a settings file entry that is found by
// database, user, identifier and table. TdocSaveWindowSettings writes the header, column settings,
// table style, sort order and key block, and TdocRestoreWindowSettings must read them in that same
// order. If the table's columns have changed meanwhile, the restore drops the sort order and the
// chosen key but still restores the window's place and view. TdocApplyKeyBlock turns a stored key
// into column flags.
ActivitySettings Files() {
  SettingsTexts t = {tdocModule.instance,          IDS_TDOC_SETTINGSINDEX,     IDS_TDOC_SETTINGSDATA,
                     IDS_TDOC_READINGSETTINGS,     IDS_TDOC_WRITINGSETTINGS,   IDS_TDOC_READY,
                     IDS_TDOC_CANNOTREADSETTINGS,  IDS_TDOC_CANNOTWRITESETTINGS, IDS_TDOC_WRONGSIGNATURE,
                     IDS_TDOC_ERRORCAPTION};
  return ActivitySettings(SETTINGS_TABLE, t);
}

SettingsKey KeyOf(const TableWindowRecord* r) { return {r->database, r->user, r->identifier, r->table}; }

// Screen pixels of a rectangle corner in the MDI client <-> device-independent units.
void ToUnits(HWND client, const RECT& screen, LONG* out) {
  // The rectangle arrives in screen pixels but is stored relative to the MDI client, so it stays
  // valid when the frame window is moved.
  POINT a = {screen.left, screen.top}, b = {screen.right, screen.bottom};
  ScreenToClient(client, &a);
  ScreenToClient(client, &b);
  out[0] = STRGCOORDOFPIXEL(a.x, STRG_AXIS_X);
  out[1] = STRGCOORDOFPIXEL(a.y, STRG_AXIS_Y);
  out[2] = STRGCOORDOFPIXEL(b.x, STRG_AXIS_X);
  out[3] = STRGCOORDOFPIXEL(b.y, STRG_AXIS_Y);
}

}  // namespace

DWORD TdocFindSettingsEntry(HWND owner, const TableWindowRecord* r) { return Files().FindRecord(owner, KeyOf(r)); }

void TdocPurgeSettingsEntries(HWND owner, HWND list, const TableWindowRecord* r) {
  ActivitySettings files = Files();
  HCURSOR old = SetCursor(tdocModule.waitCursor);
  std::vector<BYTE> block;
  if (files.LoadIndex(owner, &block)) {
    // The entries of tables the database no longer has.
    int freed = SettingsFreeEntries(files.variant(), &block, r->database,
                                    [list](const char* table) { return LISTFINDLISTEDITEM(list, table) >= 0; });
    // The index is rewritten only when an entry was freed.
    if (freed) files.WriteIndex(owner, block);
  }
  SetCursor(old);
}

// The block holds column names, each ended by NUL, with an empty name at the end: "ID", "DAY" and
// the end stand at offsets 0, 3 and 7. A null or empty block, or one unknown name, returns FALSE
// and leaves the flags as they were.
BOOL TdocApplyKeyBlock(HTBLCOLARRAY columns, HGLOBAL keyBlock) {
  if (!keyBlock) return FALSE;
  const char* p = static_cast<const char*>(GlobalLock(keyBlock));
  DWORD size = GlobalSize(keyBlock);
  bool ok = p && size && p[0];
  // Every named column must exist before any flag changes.
  for (DWORD at = 0; ok && at < size && p[at]; at += static_cast<DWORD>(strnlen(p + at, size - at)) + 1)
    ok = DBTLFINDCOLUMN(columns, p + at) >= 0;
  if (ok) {
    int n = TBLCOLARRAYSIZE(columns);
    // Old key flags are removed first, so the key becomes exactly the named columns.
    for (int i = 0; i < n; ++i) TBLCOLARRAYDREF(columns, i)->flags &= ~TCF_KEY2;
    for (DWORD at = 0; at < size && p[at]; at += static_cast<DWORD>(strnlen(p + at, size - at)) + 1)
      TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, p + at))->flags |= TCF_KEY2;
  }
  GlobalUnlock(keyBlock);
  return ok;
}

BOOL TdocRestoreWindowSettings(HWND window, HWND table, TableWindowRecord* r, DWORD offset) {
  ActivitySettings files = Files();
  TableSettingsHeader header = {};
  HFILE file = files.OpenRecord(window, offset, &header);
  if (file == HFILE_ERROR) return FALSE;
  r->formView = (header.flags & TSET_FORMVIEW) ? 1 : 0;
  SendMessage(table, TBLM_SETVIEW, r->formView ? TBLVIEW_FORM : TBLVIEW_TABLE, 0);
  // The result 0 means failure and 1 that the stored columns fit the table; another value means
  // the table has changed.
  int fit = TBLREADCOLUMNSETTINGS(file, table, r->columns, r->serverType, 0, 1);
  bool ok = fit != 0;
  if (ok && fit == 1) {
    HGLOBAL sort = nullptr, key = nullptr;
    // The style is read into a copy, so a failed read leaves the window's style untouched.
    TableStyle style = r->tableStyle;
    ok = TBLREADTABLESETTINGS(file, &style) && TBLREADORDERBY(file, &sort);
    if (ok) {
      r->tableStyle = style;
      // The record owns its sort block, so the old one is freed before the new one takes its
      // place.
      if (r->sortBlock) GlobalFree(r->sortBlock);
      r->sortBlock = sort;
    } else if (sort) {
      GlobalFree(sort);
    }
    // The key block comes last in the entry, so it can stay unread when the database supplies the
    // key.
    if (ok && r->noDatabaseKey) {
      ok = SettingsReadLengthBlock(file, &key);
      if (ok) {
        if (r->updateKeyBlock) GlobalFree(r->updateKeyBlock);
        r->updateKeyBlock = key;
      }
    }
  } else if (ok) {
    // The table changed since the record was written: what depends on its columns goes.
    if (r->sortBlock) {
      GlobalFree(r->sortBlock);
      r->sortBlock = nullptr;
      TdocMessage(window, IDS_TDOC_SORTDROPPED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    }
    if (r->updateKeyBlock && r->noDatabaseKey) {
      GlobalFree(r->updateKeyBlock);
      r->updateKeyBlock = nullptr;
      TdocMessage(window, IDS_TDOC_KEYDROPPED, IDS_TDOC_WARNCAPTION, MB_OK | MB_ICONEXCLAMATION);
    }
  }
  if (ok) {
    // A window bound to browsing keeps its mode whatever the entry says.
    if (!(r->sharedBrowse || r->browseOnly)) r->browseMode = (header.flags & TSET_BROWSE) ? 1 : 0;
    HWND client = GetParent(window);
    RECT rc;
    SetRect(&rc, STRGPIXELOFCOORD(header.left, STRG_AXIS_X), STRGPIXELOFCOORD(header.top, STRG_AXIS_Y),
            STRGPIXELOFCOORD(header.right, STRG_AXIS_X), STRGPIXELOFCOORD(header.bottom, STRG_AXIS_Y));
    // MoveWindow takes an MDI child's position in client coordinates, while normalRect is kept in
    // screen coordinates, hence the conversion of both corners.
    POINT a = {rc.left, rc.top}, b = {rc.right, rc.bottom};
    ClientToScreen(client, &a);
    ClientToScreen(client, &b);
    SetRect(&r->normalRect, a.x, a.y, b.x, b.y);
    MoveWindow(window, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    DocShowStored(window, header.showState);
    r->settingsChanged = 0;
  }
  files.CloseRecord(window, file, ok);
  return ok;
}

BOOL TdocSaveWindowSettings(HWND window, HWND table, TableWindowRecord* r) {
  // Without an identifier there is no key to store under, and nothing is written.
  if (!r->identifier[0]) return FALSE;
  TableSettingsHeader header = {};
  header.flags = static_cast<WORD>((r->browseMode ? TSET_BROWSE : 0) | (r->formView ? TSET_FORMVIEW : 0));
  header.showState = DocShowState(window);
  RECT rc = r->normalRect;
  // With a show state of 0 the present rectangle is stored; otherwise normalRect is, unless it is
  // empty.
  if (!header.showState || IsRectEmpty(&rc)) GetWindowRect(window, &rc);
  LONG units[4];
  ToUnits(GetParent(window), rc, units);
  header.left = units[0];
  header.top = units[1];
  header.right = units[2];
  header.bottom = units[3];
  // The key block is passed as null when the database has a key, but the call is still made, so
  // the entry keeps the same sequence of parts. settingsChanged is cleared only after the whole
  // entry was saved.
  bool ok = Files().SaveRecord(window, KeyOf(r), &header, [&](HFILE file) {
    return TBLSAVECOLUMNSETTINGS(file, table, r->columns) && TBLSAVETABLESETTINGS(file, &r->tableStyle) &&
           TBLSAVEORDERBY(file, r->sortBlock) &&
           SettingsWriteLengthBlock(file, r->noDatabaseKey ? r->updateKeyBlock : nullptr);
  });
  if (ok) r->settingsChanged = 0;
  return ok;
}
