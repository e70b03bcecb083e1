// The SQL window: the editor above, the result table below and the bar between them
// that the user drags; the window's answers to the kernel-document protocol, its menu
// and its commands, the query-close check, saving and closing.
//
// Splitter drag (module-wide: the mouse is captured, so one window drags at a time):
//   idle      WM_LBUTTONDOWN on the bar -> dragging (capture, window DC, bar drawn at y);
//   dragging  WM_MOUSEMOVE redraws the inverted bar at the clamped y;
//             WM_LBUTTONUP erases it, releases capture and DC, moves editor and table
//             -> idle; the editor's WM_SIZE then stores the new split ratio.
#include <cstring>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sqlpad.h"

namespace {

int CaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }
int FrameHeight() { return GetSystemMetrics(SM_CYFRAME); }

HGLOBAL NativeData(HWND window) {
  return DocNativeData([window](LPCSTR temp) { return SqlWriteFile(window, temp) != FALSE; }, nullptr, 0, 65535);
}

// An embedded document goes to its OLE object and ignores the name, so callers may pass 0 for it.
// For any other document an empty name fails before anything is written.
BOOL SaveFile(HWND window, SqlDocument* doc, LPCSTR fileName) {
  if (doc->embedded) {
    JOLESAVEDOBJECT(doc->oleObject);
    return TRUE;
  }
  if (!fileName || !fileName[0]) return FALSE;
  // The old database, user, path and number are copied first: after the write, `doc->filePath` is
  // compared with the old path to see whether the document moved, and the windows left on the old
  // file can be found only by the old values.
  char database[65], user[65], path[129];
  lstrcpyn(database, doc->database, sizeof database);
  lstrcpyn(user, doc->user, sizeof user);
  lstrcpyn(path, doc->filePath, sizeof path);
  WORD number = doc->sameFileNumber;
  if (!SqlWriteFile(window, fileName)) return FALSE;
  bool moved = std::strcmp(path, doc->filePath) != 0;
  if (moved) {
    // A server this window already has is kept and given the new path as its topic.
    if (doc->ddeServer && IsWindow(doc->ddeServer))
      SendMessage(doc->ddeServer, DDSM_SETTOPIC, 0, reinterpret_cast<LPARAM>(doc->filePath));
    // SqlAssignSameFileNumber returns at once for a window that has a number, so the old one must
    // be cleared to get one counted among the windows of the new file.
    doc->sameFileNumber = 0;
    SqlAssignSameFileNumber(window);
    // A window that was number 2 on the old file had no server of its own and needs one if it is
    // now the first on the new file.
    if (doc->sameFileNumber == 1 && !doc->ddeServer) SqlCreateDdeServer(window, doc);
  }
  SqlUpdateCaption(window);
  // Closes the gap in the old group. If windows 1, 2 and 3 shared the file and number 2 was saved
  // elsewhere, `next` is 3. This window no longer matches the old path and so is not renumbered
  // with them.
  if (moved) SqlRenumberWindows(database, user, path, static_cast<WORD>(number + 1));
  return TRUE;
}

// The kernel's Save As dialog for the document; TRUE when it was saved.
BOOL SaveAs(HWND window, SqlDocument* doc) {
  FileDialogInfo info = {};
  info.mode = FDI_MODE_FILE;
  info.typeIndex = sqlModule.typeIndex;
  info.flags = 0;
  SqlLoadString(IDS_SQL_SAVEASCAPTION, info.caption, sizeof info.caption);
  SqlDocumentName(doc, info.fileName, sizeof info.fileName);
  DocCopyText(doc->description, info.description, sizeof info.description);
  // Cancelling the dialog leaves the description and the file as they were.
  if (!SVASDODLGSAVEAS(window, &info)) return FALSE;
  SqlSetDescription(doc, info.description);
  // Saving goes through the window's own message and so through SaveFile, which also renumbers the
  // windows and updates the server for the new name.
  return SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(info.fileName)) != 0;
}

// The order matters: the server is told to close and the fetch is stopped while the record still
// exists, then the record is freed, the window destroyed, and last the remaining windows are
// renumbered.
LRESULT CloseDocument(HWND window, SqlDocument* doc, LPARAM lParam) {
  // These copies outlive the record, which is freed before the renumbering needs them.
  WORD number = doc->sameFileNumber;
  char database[65], user[65], path[129];
  lstrcpyn(database, doc->database, sizeof database);
  lstrcpyn(user, doc->user, sizeof user);
  lstrcpyn(path, doc->filePath, sizeof path);
  if (doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_CLOSE, 0, 0);
  DocNotifyFrameClosing(window, lParam);
  if (HWND table = SqlTableOf(window)) {
    SqlStopFetch(window, doc);
    SendMessage(table, WM_CLOSE, 0, 0);
  }
  if (doc->embedded) JOLEDELETINGOBJECT(doc->oleObject);
  // The pending transaction of the statement cursor ends with it (rolled back), as the
  // query-close check already asked.
  SqlFreeDocument(doc);
  // Cleared before the window is destroyed, because messages still arrive during DefMDIChildProc
  // and must not find the freed record or the closed table.
  SetWindowWord(window, SQL_WW_RECORD, 0);
  SetWindowWord(window, SQL_WW_TABLE, 0);
  LRESULT result = DefMDIChildProc(window, WM_CLOSE, 0, 0);
  // Runs once this window is gone. When number 1 of three closes, `next` is 2, and the window that
  // becomes the first gets number 1 and, if it has none, a DDE server.
  SqlRenumberWindows(database, user, path, static_cast<WORD>(number + 1));
  return result;
}

void Activate(HWND window, SqlDocument* doc, WPARAM activated, LPARAM lParam) {
  // Hiding the aid window on deactivation leaves `aidShown` alone, so activating the document
  // again brings the window back only if the user had it open.
  if (HWND aid = doc->aidWindow; aid && IsWindow(aid)) {
    if (activated) {
      DGTLSETDOCMODELESS(aid, sqlModule.typeIndex);
      ShowWindow(aid, doc->aidShown ? SW_SHOWNORMAL : SW_HIDE);
    } else {
      ShowWindow(aid, SW_HIDE);
    }
  }
  // The Fenster pop-up is the fifth of the menu.
  DocSwitchMenu(sqlModule.instance, "SqlMenu", sqlModule.typeIndex, 4, activated != 0, lParam, [doc](HMENU menu) {
    // An embedded document is saved into its object, not to a file, so its save item gets another
    // text and the item for saving under a name is removed.
    if (!doc->embedded) return;
    char text[64];
    SqlLoadString(IDS_SQL_UPDATE, text, sizeof text);
    ChangeMenu(menu, IDM_SQL_SAVE, text, IDM_SQL_SAVE, MF_CHANGE | MF_BYCOMMAND);
    ChangeMenu(menu, IDM_SQL_SAVEAS, nullptr, 0, MF_DELETE | MF_BYCOMMAND);
  });
}

// EM_GETSEL packs the start into the low word and the end into the high word; equal halves mean a
// bare caret.
bool SelectionEmpty(HWND control) {
  DWORD sel = static_cast<DWORD>(SendMessage(control, EM_GETSEL, 0, 0));
  return LOWORD(sel) == HIWORD(sel);
}

void InitMenu(HWND window, SqlDocument* doc, HMENU menu) {
  HWND editor = SqlEditorOf(window);
  HWND table = SqlTableOf(window);
  HWND focus = GetFocus();
  bool editorFocused = editor && focus == editor;
  bool longActive = doc->longCells && TBLCANEDITLONG(doc->longCells);
  auto enable = [&](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  auto check = [&](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  enable(IDM_SQL_CUT, editorFocused && !SelectionEmpty(editor));
  enable(IDM_SQL_DELETE, editorFocused && !SelectionEmpty(editor));
  enable(IDM_SQL_PASTE, editorFocused && IsClipboardFormatAvailable(CF_TEXT));
  // Who decides about Copy, in this order: the editor if it has the focus, an active long cell,
  // the table if it has the focus. With a table but the focus elsewhere, the focused control is
  // asked for its selection as an edit control; without a table Copy is off.
  if (editorFocused)
    enable(IDM_SQL_COPY, !SelectionEmpty(editor));
  else if (longActive)
    TBLSETLONGMENUSTATE(table, doc->longCells, menu);
  else if (table && focus == table)
    enable(IDM_SQL_COPY, TBLCANDOCOPY(table));
  else if (!table)
    enable(IDM_SQL_COPY, false);
  else
    enable(IDM_SQL_COPY, focus && !SelectionEmpty(focus));
  enable(IDM_SQL_SELECTALL, table != nullptr);
  enable(IDM_SQL_COPYALL, table != nullptr);
  enable(IDM_SQL_PRINT, table != nullptr);
  // Copying to a file filter needs a filter, a result with rows and a table. With a long cell
  // active the item keeps the state it has.
  if (!longActive) enable(IDM_SQL_COPYTO, DFFCOUNTFILTERS(DFF_ALL) && doc->resultHasRows && table);
  enable(IDM_SQL_COLUMNATTRIBUTES, false);
  enable(IDM_SQL_FIND, doc->resultHasRows != 0);
  enable(IDM_SQL_FINDNEXT, doc->resultHasRows && TBLSEARCHCANREPEAT(doc->search));
  check(IDM_SQL_TABLEVIEW, doc->view == SQL_VIEW_TABLE);
  check(IDM_SQL_FORMVIEW, doc->view == SQL_VIEW_FORM);
  check(IDM_SQL_AID, doc->aidShown != 0);
  check(IDM_SQL_SKIPERRORS, doc->skipErrors != 0);
  bool empty = !editor || GetWindowTextLength(editor) == 0;
  enable(IDM_SQL_EXECUTE, !empty);
  enable(IDM_SQL_EXECUTEALL, !empty);
  if (doc->longCells) {
    // A maximized MDI child puts its system menu in front of the menu bar, which moves every
    // pop-up one position to the right.
    HMENU edit = GetSubMenu(menu, IsZoomed(window) ? 2 : 1);
    TBLSETOBJECTMENUSTATE(doc->longCells, edit);
    // Position 18 is the one SqlRegisterObjectClient passes on for the object item. If a pop-up
    // stands there, it is disabled by its own id, otherwise the plain item is.
    bool popup = edit && GetSubMenu(edit, 18) != nullptr;
    enable(popup ? IDM_SQL_OBJECTPOPUP : IDM_SQL_OBJECT, false);
  }
}

void Information(HWND window, SqlDocument* doc) {
  char text[255], caption[64], label[64];
  SqlLoadString(IDS_SQL_INFOCAPTION, caption, sizeof caption);
  SqlLoadString(IDS_SQL_INFOLABEL, label, sizeof label);
  if (!DocEditDescription(window, doc->description, caption, label, doc->database, doc->user, doc->filePath, 0x5001,
                          text))
    return;
  // Empty before and empty now is no change, so the document is not marked as modified.
  if (!text[0] && !doc->description) return;
  if (text[0]) {
    SqlSetDescription(doc, text);
  } else {
    // The document owns this block. The handle must be cleared with it, as KDM_GETDESCRIPTION and
    // the next call here read it again.
    GlobalFree(doc->description);
    doc->description = nullptr;
  }
  doc->modified = 1;
}

// TRUE means the command was handled; `result` then holds the value for the sender and is 0 unless
// a case sets it.
BOOL Command(HWND window, SqlDocument* doc, WORD id, LPARAM lParam, LRESULT* result) {
  *result = 0;
  // The table commands come first, so the switch sees only the ids that SqlTableCommand does not
  // take.
  if (SqlTableCommand(window, doc, id, lParam)) return TRUE;
  HWND editor = SqlEditorOf(window);
  switch (id) {
    case IDM_SQL_CLOSE:
      // The close can free the record and destroy the window before SendMessage returns, so
      // nothing after it may use `window` or `doc`.
      SendMessage(window, WM_CLOSE, 0, 0);
      return TRUE;
    case IDM_SQL_PRINTSETUP:
      DocPrinterSetup(window, nullptr);
      return TRUE;
    case IDM_SQL_CUT:
      *result = SendMessage(editor, WM_CUT, 0, 0);
      return TRUE;
    case IDM_SQL_PASTE:
      *result = SendMessage(editor, WM_PASTE, 0, 0);
      return TRUE;
    case IDM_SQL_DELETE:
      *result = SendMessage(editor, WM_CLEAR, 0, 0);
      return TRUE;
    case IDM_SQL_EXECUTE:
      SqlExecuteCurrent(window, doc);
      return TRUE;
    case IDM_SQL_AID:
      SqlShowAid(window, doc, !doc->aidShown);
      return TRUE;
    case IDM_SQL_SELECTROWS:
    case IDM_SQL_DESELECTROWS:
      SqlSelectRowsByDde(window, doc, id, lParam);
      return TRUE;
    case IDM_SQL_EXECUTEALL:
      SqlExecuteAll(window, doc);
      return TRUE;
    case IDM_SQL_CLEAR:
      SetWindowText(editor, "");
      return TRUE;
    case IDM_SQL_SKIPERRORS:
      // The setting counts as a change of the document, so closing the window asks about saving.
      doc->skipErrors = !doc->skipErrors;
      doc->modified = 1;
      return TRUE;
    case IDM_SQL_INFORMATION:
      Information(window, doc);
      return TRUE;
  }
  return FALSE;
}

void Create(HWND window, SqlDocument* doc) {
  // The number comes first: the caption shows it, and further down only number 1 creates the DDE
  // server.
  SqlAssignSameFileNumber(window);
  SqlUpdateCaption(window);
  RECT rc;
  GetClientRect(window, &rc);
  HWND editor = CreateWindow("EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, 0, 0,
                             rc.right, rc.bottom, window, reinterpret_cast<HMENU>(IDC_SQL_EDITOR), sqlModule.instance,
                             nullptr);
  if (editor) {
    // Read before the subclass is set, and only once for the module: edit controls of one class
    // start with the same procedure, and EDITSUBPROC calls it for each SQL window's editor.
    if (!sqlModule.editProc) sqlModule.editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(editor, GWLP_WNDPROC));
    if (!sqlModule.editSubclass)
      sqlModule.editSubclass = MakeProcInstance(win::AsFarProc(&EDITSUBPROC), sqlModule.instance);
    SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sqlModule.editSubclass));
  }
  // Client height divided by editor height: 3.0 gives the editor a third once there is a table.
  doc->splitRatio = 3.0;
  if (doc->sameFileNumber == 1) SqlCreateDdeServer(window, doc);
  SqlRegisterObjectClient(window, doc);
  doc->window = window;
  doc->aidWindow = nullptr;
  SetFocus(editor);
}

// The bar as the drag shows it: inverted, a frame's height at y.
void DrawDragBar(HWND window, HDC dc, int y) {
  // Inverting twice restores the pixels, so a second call with the same y erases the bar. Mouse
  // depends on this and must pass exactly the y it drew at.
  RECT rc;
  GetClientRect(window, &rc);
  int height = GetSystemMetrics(SM_CXFRAME);
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  POINT origin = {0, static_cast<SHORT>(y)};
  ClientToScreen(window, &origin);
  SetBrushOrg(dc, origin.x, origin.y);
  // Four strips form a hollow frame. The upright ones leave out the rows of the horizontal ones,
  // because a corner inverted twice would vanish.
  PatBlt(dc, 0, y, rc.right, by, DSTINVERT);
  PatBlt(dc, 0, y + height - by, rc.right, by, DSTINVERT);
  PatBlt(dc, 0, y + by, bx, height - 2 * by, DSTINVERT);
  PatBlt(dc, rc.right - bx, y + by, bx, height - 2 * by, DSTINVERT);
}

// Leaves the editor at least one caption height and the table two. With caption 20, frame 4 and a
// client height of 300 the range is 20 to 256, and at 256 the table keeps 300 - 256 - 4 = 40.
int ClampBar(HWND window, int y) {
  RECT rc;
  GetClientRect(window, &rc);
  int low = CaptionHeight(), high = rc.bottom - FrameHeight() - 2 * CaptionHeight();
  // The lower limit is applied last, so in a window too small for both limits the editor's minimum
  // wins.
  if (y > high) y = high;
  if (y < low) y = low;
  return y;
}

// The top of the bar in client coordinates, or 0 without an editor. Taken from the editor's real
// position, it stays right however the editor was last moved.
int EditorBottom(HWND window) {
  RECT rc;
  HWND editor = SqlEditorOf(window);
  if (!editor) return 0;
  GetWindowRect(editor, &rc);
  POINT p = {rc.left, rc.bottom};
  ScreenToClient(window, &p);
  return p.y;
}

LRESULT Mouse(HWND window, UINT message, LPARAM lParam) {
  SqlModuleData& m = sqlModule;
  // Signed, because with the mouse captured the pointer can be above the window and y negative.
  int y = static_cast<SHORT>(HIWORD(lParam));
  HWND table = SqlTableOf(window);
  switch (message) {
    case WM_MOUSEMOVE:
      if (!m.dragging) {
        if (!table) return 0;
        // The cursor belongs to the window class, which the SQL windows share, so it is set again
        // on each move for the window under the mouse.
        SetClassWord(window, GCW_HCURSOR,
                     HandleToWord(y > EditorBottom(window) + FrameHeight() ? LoadCursor(nullptr, IDC_ARROW)
                                                                             : m.splitCursor));
        return 1;
      }
      y = ClampBar(window, y);
      // The old bar is erased before the new one is drawn; `dragY` must then take the new y, or
      // the next move would erase at the wrong place.
      DrawDragBar(window, m.dragDC, m.dragY);
      DrawDragBar(window, m.dragDC, y);
      m.dragY = y;
      return 1;
    case WM_LBUTTONDOWN:
      // Without a table there is no bar to drag, and a press below the bar does not start a drag.
      if (!table || y > EditorBottom(window) + FrameHeight()) return 1;
      m.dragging = TRUE;
      m.dragY = y;
      SetClassWord(window, GCW_HCURSOR, HandleToWord(m.splitCursor));
      // With the capture the button release arrives even outside the window, so the drag state and
      // the DC are given back.
      SetCapture(window);
      m.dragDC = GetDC(window);
      DrawDragBar(window, m.dragDC, y);
      return 1;
    case WM_LBUTTONUP: {
      if (!m.dragging) return 1;
      m.dragging = FALSE;
      // The bar must be erased while the DC is still held, and at the last drawn y, not at that of
      // the release.
      DrawDragBar(window, m.dragDC, m.dragY);
      ReleaseCapture();
      ReleaseDC(window, m.dragDC);
      m.dragDC = nullptr;
      y = ClampBar(window, y);
      RECT rc;
      GetClientRect(window, &rc);
      HWND editor = SqlEditorOf(window);
      RECT er;
      GetClientRect(editor, &er);
      MoveWindow(editor, 0, 0, rc.right, y, FALSE);
      // The table starts one frame height below the editor; the strip between them is the bar that
      // Paint fills.
      if (table) MoveWindow(table, 0, FrameHeight() + y, rc.right, rc.bottom - y - FrameHeight(), FALSE);
      InvalidateRect(window, nullptr, TRUE);
      return 1;
    }
  }
  return 0;
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even without a bar to draw: they validate the window, which would
  // otherwise keep getting WM_PAINT.
  HDC dc = BeginPaint(window, &ps);
  if (SqlTableOf(window)) {
    RECT rc;
    GetClientRect(window, &rc);
    int top = EditorBottom(window);
    RECT bar;
    SetRect(&bar, 0, top, rc.right, top + FrameHeight());
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  EndPaint(window, &ps);
}

}  // namespace

HWND SqlEditorOf(HWND window) { return window ? GetDlgItem(window, IDC_SQL_EDITOR) : nullptr; }

// Returns a moveable block with the text and its NUL, which then belongs to the caller, or 0 after
// a message when memory runs out. Without an editor the text is empty and the length 0, not an
// error.
HGLOBAL SqlEditorText(HWND window, int* length) {
  HWND editor = SqlEditorOf(window);
  int n = editor ? GetWindowTextLength(editor) : 0;
  *length = n;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(n) + 1);
  char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    SqlMessage(window, IDS_SQL_NOMEMORY, IDS_SQL_ERRORCAPTION, MB_ICONHAND);
    return nullptr;
  }
  if (editor) GetWindowText(editor, p, n + 1);
  GlobalUnlock(block);
  return block;
}

void SqlLayout(HWND window, int cx, int cy) {
  HWND editor = SqlEditorOf(window);
  HWND table = SqlTableOf(window);
  SqlDocument* doc = SqlDocumentOf(window);
  if (!editor || !doc) return;
  // Without a table the editor fills the window and the split ratio keeps its value for the next
  // result.
  if (!table) {
    MoveWindow(editor, 0, 0, cx, cy, TRUE);
    return;
  }
  // At ratio 3.0 a height of 300 gives the editor 100. A ratio of zero or less falls back to 3.0,
  // which also avoids a division by zero.
  int h = static_cast<int>(cy / (doc->splitRatio > 0 ? doc->splitRatio : 3.0));
  if (h < CaptionHeight())
    h = CaptionHeight();
  else if (h > cy - FrameHeight() - 2 * CaptionHeight())
    h = cy - FrameHeight() - 2 * CaptionHeight();
  // If this changes the editor's size, EDITSUBPROC stores the ratio anew, so a limited height
  // becomes the new split: at height 50 and caption 20 the editor gets 20 instead of 16, and the
  // ratio turns from 3.0 to 2.5.
  MoveWindow(editor, 0, 0, cx, h, TRUE);
  MoveWindow(table, 0, FrameHeight() + h, cx, cy - FrameHeight() - h, TRUE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// TRUE lets the window close. Pending row changes are settled first, then come the questions about
// saving.
BOOL SqlQueryClose(HWND window, SqlDocument* doc) {
  if (doc->pendingChanges && !SqlSettlePendingChanges(window, doc)) return FALSE;
  HWND editor = SqlEditorOf(window);
  bool modified = doc->modified || (editor && SendMessage(editor, EM_GETMODIFY, 0, 0));
  if (!modified) return TRUE;
  int a = DBCNSAVEDDECONNECTION(window);
  // Only "yes" goes on to the save question; "no" closes without saving and "cancel" keeps the
  // window open. The second question treats its answers the same way.
  if (a != IDYES) return a != IDCANCEL;
  char name[129], file[129], text[200];
  SqlDocumentName(doc, name, sizeof name);
  FLTLSEPARATEPATHFILE(name, file);
  // The lead-in ends in its colon: a blank parts it from the name.
  SqlLoadString(IDS_SQL_SAVECHANGESTO, text, sizeof text);
  std::strncat(text, " ", sizeof text - std::strlen(text) - 1);
  std::strncat(text, file, sizeof text - std::strlen(text) - 1);
  int b = STRGWRITETEXT(window, sqlModule.instance, STRG_MESSAGEBOX, text, IDS_SQL_SAVING, 0,
                        MB_YESNOCANCEL | MB_ICONQUESTION);
  if (b != IDYES) return b != IDCANCEL;
  // A document with a file is saved in place, an embedded one needs no name, and one without a
  // file goes through the Save As dialog.
  if (doc->filePath[0] && !doc->embedded)
    SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(doc->filePath));
  else if (doc->embedded)
    SendMessage(window, KDM_SAVEFILE, 0, 0);
  else
    SaveAs(window, doc);
  // Looked up again, because the record may have gone while the save ran.
  doc = SqlDocumentOf(window);
  if (!doc) return TRUE;
  // A save that failed or was cancelled leaves a modified mark set, and the window then stays
  // open.
  return !(doc->modified || (editor && SendMessage(editor, EM_GETMODIFY, 0, 0)));
}

extern "C" LRESULT CALLBACK EDITSUBPROC(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    HWND window = GetParent(editor);
    SqlDocument* doc = SqlDocumentOf(window);
    // Without a table the editor fills the window and would store a ratio of 1. A height of 0 is
    // left out because it is the divisor.
    if (doc && SqlTableOf(window) && HIWORD(lParam)) {
      RECT rc;
      GetClientRect(window, &rc);
      doc->splitRatio = static_cast<double>(rc.bottom) / HIWORD(lParam);
    }
  }
  return CallWindowProc(sqlModule.editProc, editor, message, wParam, lParam);
}

namespace {

// What DocWindowProc needs to know about this kind of window. The type index is given by address,
// so a value set later in the module is seen too.
const DocWindowClass kWindowClass = {
    .docType = DOCTYPE_SQL,
    .capabilities = SQL_CAPABILITIES,
    .typeIndex = &sqlModule.typeIndex,
    .iniPath = sqlModule.iniPath,
    .iniPathSize = sizeof sqlModule.iniPath,
    .tableOf = SqlTableOf,
    .normalRectOf = [](HWND window) -> RECT* {
      SqlDocument* doc = SqlDocumentOf(window);
      return doc ? &doc->normalRect : nullptr;
    },
    .status = [](HWND window, UINT item) { SqlStatus(window, item); },
    .loadString = SqlLoadString,
    .titlePrefix = IDS_SQL_TITLEPREFIX,
    .answeredZero = KDM_ANSWEREDZERO,
};

}  // namespace

// Handles what is particular to SQL windows; a case that breaks and any message not listed go on
// to DocWindowProc. The record can be missing, so the cases test `doc` before using it.
extern "C" LRESULT CALLBACK SQLDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SqlDocument* doc = message == WM_NCCREATE ? nullptr : SqlDocumentOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowWord(window, SQL_WW_TABLE, 0);
      // The creator leaves the new record in `sqlModule.creating`; its handle is stored here,
      // early enough for WM_CREATE to find it. Without a record the word is 0 and WM_CREATE sets
      // up nothing.
      SetWindowWord(window, SQL_WW_RECORD, sqlModule.creating ? HandleToWord(LocalHandle(sqlModule.creating)) : 0);
      break;
    case WM_CREATE:
      if (doc) Create(window, doc);
      return 0;
    case WM_SIZE:
      // The editor and the table share the window: the layout places both.
      if (wParam != SIZE_MINIMIZED && wParam != SIZE_MAXHIDE) SqlLayout(window, LOWORD(lParam), HIWORD(lParam));
      // An MDI child must pass WM_SIZE on, even when minimized, because DefMDIChildProc keeps
      // track of the maximized state with it.
      return DefMDIChildProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
      if (HWND editor = SqlEditorOf(window)) SetFocus(editor);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_GETMINMAXINFO: {
      // The default handling fills in the limits first; only then can the minimum height be
      // raised.
      LRESULT r = DefMDIChildProc(window, message, wParam, lParam);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // With a table this is room for the title, one caption height of editor, two of table, the
      // bar and both frames, which fits the limits of ClampBar: caption 20 and frame 4 give 4 * 20
      // + 3 * 4 = 92.
      int least = (SqlTableOf(window) ? 4 : 2) * CaptionHeight() + 3 * FrameHeight();
      if (info && info->ptMinTrackSize.y < least) info->ptMinTrackSize.y = least;
      return r;
    }
    case WM_COMMAND: {
      // The low word of lParam is the sending child, or 0 for a menu command; the high word is its
      // notification code or, from the DDE server, the handle of the executed text.
      HWND from = WordToHandle<HWND>(LOWORD(lParam));
      WORD id = static_cast<WORD>(wParam);
      LRESULT result = 0;
      if (!doc) return 0;
      if (!from) return Command(window, doc, id, lParam, &result) ? result : 0;
      if (from == SqlTableOf(window)) {
        SqlTableNotify(window, doc, id, HIWORD(lParam), from);
      } else if (from == doc->ddeServer && id) {
        // An execute item: only the row selections read the executed text.
        bool rows = id == IDM_SQL_SELECTROWS || id == IDM_SQL_DESELECTROWS;
        if (id == IDM_SQL_CLOSE)
          PostMessage(window, WM_CLOSE, 0, 0);  // not while the server is answering
        else
          Command(window, doc, id, rows ? lParam : 0, &result);
      }
      return result;
    }
    case WM_TIMER:
      if (doc) {
        FlashWindow(window, doc->flashState);
        doc->flashState = !doc->flashState;
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return Mouse(window, message, lParam);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return 0;
    case WM_MDIACTIVATE:
      if (doc) Activate(window, doc, wParam, lParam);
      return 0;
    case WM_DDE_INITIATE:
      // When the server accepts the conversation and there is no result table yet, all statements
      // are run. The lParam of 0 makes this count as a menu command.
      if (doc && doc->ddeServer && IsWindow(doc->ddeServer) && SendMessage(doc->ddeServer, message, wParam, lParam) &&
          !SqlTableOf(window))
        SendMessage(window, WM_COMMAND, IDM_SQL_EXECUTEALL, 0);
      return 0;
    case DFFM_OPENSOURCE:
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      return SqlServeTransfer(window, message, wParam, lParam);
    case KDM_GETDATABASE:
      if (!doc || !lParam) return 0;
      // Copies up to the size of the record's field, so the caller's buffer must be at least that
      // large.
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), doc->database, sizeof doc->database);
      return 1;
    case KDM_SAVEFILE:
      return doc ? SaveFile(window, doc, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case KDM_SAVEAS:
      return doc ? SaveAs(window, doc) : 0;
    case KDM_INITMENU:
      if (doc) InitMenu(window, doc, reinterpret_cast<HMENU>(wParam));
      return 0;
    case KDM_QUERYCLOSE: {
      if (!doc) return 1;
      HWND table = SqlTableOf(window);
      // With a table its answer decides; SqlQueryClose is called directly only without one.
      return table ? SendMessage(table, WM_QUERYENDSESSION, 0, 0) : SqlQueryClose(window, doc);
    }
    case KDM_CLOSE:
      return doc ? CloseDocument(window, doc, lParam) : 0;
    case KDM_GETFILENAME:
      if (!doc || !lParam) return 0;
      // The caller's buffer must hold 129 bytes.
      return SqlDocumentName(doc, reinterpret_cast<LPSTR>(lParam), 129);
    case KDM_REFRESH:
      if (doc && SqlTableOf(window) && doc->resultSelect) {
        SqlShowResult(window, doc);
        SqlDataChanged(window, doc);
      }
      return 0;
    case KDM_DATEFORMATCHANGED:
      // Only a result with a date column in the default format depends on this setting, so others
      // are not rebuilt.
      if (doc && doc->resultSelect && SqlHasDefaultDateColumn(doc)) {
        SqlShowResult(window, doc);
        SqlDataChanged(window, doc);
      }
      return 0;
    case KDM_USESTABLE:
      return doc ? SqlUsesTable(window, doc, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case KDM_GETMETAFILE:
      return static_cast<LRESULT>(HandleToWord(SqlMetafile(window)));
    case KDM_RELEASEEDITTOKEN:
      return doc ? SqlReleaseEditToken(window, doc) : 0;
    case KDM_GETLINKSTATE:
      // Answers the same-file number: 1 for the first window on the file, 0 without a record.
      return doc ? doc->sameFileNumber : 0;
    case KDM_GETCURSOR:
      return doc ? doc->resultCursor : 0;
    case KDM_GETNATIVEDATA:
      return doc ? static_cast<LRESULT>(HandleToWord(NativeData(window))) : 0;
    case KDM_DOVERB:
      return 0;
    case KDM_GETDESCRIPTION: {
      // wParam is the size of the caller's buffer. A window without a record is treated like one
      // without a description.
      DocCopyText(doc ? static_cast<HGLOBAL>(doc->description) : nullptr, reinterpret_cast<LPSTR>(lParam),
                  static_cast<int>(wParam));
      return 0;
    }
    case KDM_SETDESCRIPTION:
      if (doc) SqlSetDescription(doc, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case KDM_GETTABLESTYLE:
      if (doc && SqlTableOf(window)) DocCopyTableStyle(doc->tableStyle, lParam);
      return 0;
    case KDM_SETTABLESTYLE:
      if (doc && SqlTableOf(window) && lParam)
        SqlSetTableStyle(window, doc, reinterpret_cast<const TableStyle*>(lParam));
      return 0;
    case KDM_SETMODIFIED:
      if (doc) doc->modified = 1;
      return 0;
    default:
      break;
  }
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}
