/*
 * Gives document windows one shared window procedure and the helpers their own procedures call.
 * Messages arrive with the module's class record, whose callbacks supply the table, the kept
 * rectangle and the status text; a case either answers at once or goes on to DefMDIChildProc.
 * Closing takes two messages to the window itself, first the question and then the close. The
 * other helpers deal with text blocks, show states, menus, native data and the clipboard, and
 * those that allocate hand the block to the caller.
 */
#include "common/document_window.h"

#include <cstring>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/toolslib/toolslib.h"

namespace {

// KDM_SETTITLE: the module's prefix string followed by the name (may be null), cut to 299
// characters.
void DocSetTitle(HWND window, LPSTR (*load)(UINT, LPSTR, int), UINT prefixId, LPCSTR name) {
  char title[300];
  load(prefixId, title, sizeof title);
  size_t n = std::strlen(title);
  // The name gets what the prefix leaves: after a prefix of 10 characters, 290 bytes remain, so
  // 289 characters of the name and the ending NUL.
  lstrcpyn(title + n, name ? name : "", static_cast<int>(sizeof title - n));
  SetWindowText(window, title);
}

// The rectangle is kept before the window is minimized or maximized, for the placement
// stored later.
void DocKeepNormalRect(HWND window, WPARAM command, RECT* normal) {
  // The low four bits of a system command are used by Windows itself, so they are masked off
  // before comparing; otherwise a click on the caption's buttons or a double click could go
  // unrecognized.
  if ((command & 0xFFF0) == SC_MINIMIZE || (command & 0xFFF0) == SC_MAXIMIZE) GetWindowRect(window, normal);
}

// Both messages are sent to the window instead of being answered here, so a document's own
// procedure can handle either one before the shared code does.
void DocCloseIfAllowed(HWND window) {
  if (SendMessage(window, KDM_QUERYCLOSE, 0, 0)) SendMessage(window, KDM_CLOSE, 0, 0);
}

// Without a result table the window may close.
LRESULT DocTableAllowsClose(HWND table) { return table ? SendMessage(table, WM_QUERYENDSESSION, 0, 0) : 1; }

// A minimized window reports no useful client size, so the table keeps its old one until the
// window is restored.
void DocFitTable(HWND table, WPARAM sizeType, LPARAM size) {
  if (table && sizeType != SIZE_MINIMIZED) MoveWindow(table, 0, 0, LOWORD(size), HIWORD(size), TRUE);
}

}  // namespace

int DocFileDocumentName(bool embedded, LPCSTR file, LPCSTR untitled, int number, LPSTR buffer, int size) {
  if (embedded) {
    lstrcpyn(buffer, "EMBEDDED", size);
    return 0;
  }
  if (file && file[0]) {
    lstrcpyn(buffer, file, size);
    return 0;
  }
  char head[40], name[64];
  // Cutting the untitled text to 39 characters keeps the formatted name inside its 64 bytes: 39,
  // at most 11 for a signed 32-bit number, and the NUL make 51.
  lstrcpyn(head, untitled ? untitled : "", sizeof head);
  wsprintf(name, "%s%d", head, number);
  lstrcpyn(buffer, name, size);
  return 1;
}

void DocCopyText(HGLOBAL text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  // Emptied before the lock is tried, so a missing block and one that cannot be locked both leave
  // "".
  buffer[0] = '\0';
  if (const char* p = text ? static_cast<const char*>(GlobalLock(text)) : nullptr) {
    lstrcpyn(buffer, p, size);
    GlobalUnlock(text);
  }
}

HGLOBAL DocStoreText(HGLOBAL block, LPCSTR text) {
  size_t length = text ? std::strlen(text) : 0;
  // The block grows when needed but is not shrunk: "abc" needs 4 bytes, and a block already that
  // large is reused. Since reallocation may give a different handle, the caller must replace its
  // own with a non-null answer.
  if (!block || GlobalSize(block) < length + 1) {
    HGLOBAL grown = block ? GlobalReAlloc(block, length + 1, GMEM_MOVEABLE) : GlobalAlloc(GHND, length + 1);
    if (!grown) return nullptr;
    block = grown;
  }
  if (char* p = static_cast<char*>(GlobalLock(block))) {
    if (length) std::memcpy(p, text, length);
    p[length] = '\0';
    GlobalUnlock(block);
  }
  return block;
}

bool DocEditDescription(HWND window, HGLOBAL description, LPCSTR caption, LPCSTR label, LPCSTR database, LPCSTR user,
                        LPCSTR filePath, WORD helpContext, char (&text)[255]) {
  DocCopyText(description, text, sizeof text);
  char login[140];
  wsprintf(login, "%s/%s", database, user);
  FileDescriptionBlock block = {};
  block.owner = window;
  block.text = text;
  // The dialog is told of 254 bytes, and the last byte of the buffer is set to NUL after it
  // returns, so the text is ended however much of the buffer was filled.
  block.size = sizeof text - 1;
  block.caption = caption;
  block.filePath = filePath && filePath[0] ? filePath : nullptr;
  block.label = label;
  block.nameFormat = login;
  block.helpContext = helpContext;
  if (!DLLDOFILEDESCRIPTIONDLG(&block)) return false;
  text[sizeof text - 1] = '\0';
  return true;
}

WORD DocShowState(HWND window) { return IsZoomed(window) ? 2 : IsIconic(window) ? 1 : 0; }

void DocShowStored(HWND window, int showState) {
  if (showState == 1) {
    ShowWindow(window, SW_SHOWMINIMIZED);
  } else if (showState == 2) {
    SendMessage(GetParent(window), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window), 0);
    ShowWindow(window, SW_SHOWMAXIMIZED);
  } else {
    ShowWindow(window, SW_SHOWNORMAL);
  }
}

// The data goes through a temporary file because the document's writer knows only paths. The
// result is one block, `head` first and the file's bytes right behind it, which the caller owns.
HGLOBAL DocNativeData(bool (*write)(void* context, LPCSTR path), void* context, const void* head, UINT headSize,
                      LONG tooLarge) {
  char temp[144];
  if (!GetTempFileName(0, "JUT", 0, temp)) return nullptr;
  HGLOBAL block = nullptr;
  if (write(context, temp)) {
    OFSTRUCT of;
    HFILE file = OpenFile(temp, &of, OF_READ);
    if (file != HFILE_ERROR) {
      LONG size = _llseek(file, 0, 2);
      _llseek(file, 0, 0);
      // A failed seek gives -1 and is refused here along with files that are too large. With a
      // limit of 1000, a file of 999 bytes passes and one of 1000 does not.
      if (size >= 0 && size < tooLarge) {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, headSize + static_cast<DWORD>(size));
        if (auto* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr) {
          if (headSize) std::memcpy(p, head, headSize);
          bool complete = _lread(file, p + headSize, static_cast<UINT>(size)) == static_cast<UINT>(size);
          GlobalUnlock(block);
          // A short read discards the whole block, so a receiver does not take a truncated
          // document for a full one.
          if (!complete) {
            GlobalFree(block);
            block = nullptr;
          }
        }
      }
      _lclose(file);
    }
  }
  OFSTRUCT of;
  // GetTempFileName with a unique number of 0 creates the file at once, so it has to be deleted
  // even when the writer failed and nothing was read.
  OpenFile(temp, &of, OF_DELETE);
  return block;
}

std::vector<HWND> DocWindowsOfType(HWND mdiClient, WORD docType) {
  std::vector<HWND> windows;
  if (!mdiClient || !IsWindow(mdiClient)) return windows;
  // Siblings are walked in z-order. The owner test comes first, so owned windows are not sent
  // KDM_GETTYPE.
  for (HWND w = GetWindow(mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (!GetWindow(w, GW_OWNER) && SendMessage(w, KDM_GETTYPE, 0, 0) == docType) windows.push_back(w);
  return windows;
}

void DocPrinterSetup(HWND window, LPCSTR helpFile) {
  char device[40] = "", driver[40] = "", port[40] = "";
  ToolsGetDefaultPrinter(device, driver, port);
  WORD result = 0;
  ToolsPrinterSetupDlg(window, &result, device, driver, port, helpFile);
  if (result) GlobalFree(WordToHandle<HGLOBAL>(result));
}

void DocRenameMenuItem(HMENU menu, UINT id, LPCSTR text) {
  // The same id is passed as the replacement's id, so the item's command still arrives under its
  // old number. With no state flags given, the item comes back enabled and unchecked.
  ModifyMenu(menu, id, MF_BYCOMMAND | MF_STRING, id, text);
}

// The handle may outlive the server's window, hence the IsWindow test; a server already gone does
// not hold up the close.
bool DocDdeHoldsClose(HWND server) { return server && IsWindow(server) && SendMessage(server, DDSM_CLOSE, 0, 0); }

void DocNotifyFrameClosing(HWND window, LPARAM closeParameter) {
  DOCNOTIFYFRAME(window, KFN_DOCCLOSING);
  if (closeParameter == 0) DOCNOTIFYFRAME(window, KFN_DOCCLOSED);
}

void DocCallHelp(WPARAM context, LPARAM helpProc) {
  if (helpProc) reinterpret_cast<KRNHELPPROC>(helpProc)(1, 0, static_cast<DWORD>(context));
}

// A case that breaks still reaches DefMDIChildProc, which MDI needs for sizing and system
// commands; a case that returns ends the message. `normalRectOf` and `loadString` may be null, but
// `tableOf`, `status`, `typeIndex` and `iniPath` are used unchecked.
LRESULT DocWindowProc(const DocWindowClass& cls, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      DocFitTable(cls.tableOf(window), wParam, lParam);
      break;
    case WM_SETFOCUS:
      if (HWND table = cls.tableOf(window)) SetFocus(table);
      return 0;
    case WM_CLOSE:
      DocCloseIfAllowed(window);
      return 0;
    case WM_SYSCOMMAND:
      if (RECT* normal = cls.normalRectOf ? cls.normalRectOf(window) : nullptr) DocKeepNormalRect(window, wParam, normal);
      break;
    case WM_MENUSELECT:
      // Win16 packing: wParam the item, LOWORD(lParam) its flags.
      if (!(LOWORD(lParam) & (MF_SYSMENU | 0x4000))) cls.status(window, static_cast<UINT>(wParam));
      return 0;
    case KDM_GETTYPE:
      return cls.docType;
    case KDM_GETCAPS:
      return cls.capabilities;
    case KDM_GETTYPEINDEX:
      // Read through the pointer at each request, so the answer follows an index the frame assigns
      // after the class record was filled.
      return MAKELRESULT(1, *cls.typeIndex);
    case KDM_QUERYCLOSE:
      return DocTableAllowsClose(cls.tableOf(window));
    case KDM_SETINIPATH:
      // A path that does not fit is dropped, not cut: a cut path names another file.
      if (lParam) {
        LPCSTR path = reinterpret_cast<LPCSTR>(lParam);
        // The NUL needs a byte too: with a size of 128, a path of 127 characters is kept and one
        // of 128 leaves the INI path empty.
        lstrcpyn(cls.iniPath, strlen(path) < static_cast<size_t>(cls.iniPathSize) ? path : "",
                 cls.iniPathSize);
      }
      return 0;
    case KDM_SETTITLE:
      if (!cls.loadString) break;
      DocSetTitle(window, cls.loadString, cls.titlePrefix, reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case KDM_HELP:
      DocCallHelp(wParam, lParam);
      return 0;
    default:
      // Tested at run time since the number differs by class; a message with a case above is
      // settled there first.
      if (message == cls.answeredZero) return 0;
      break;
  }
  return DefMDIChildProc(window, message, wParam, lParam);
}

BOOL DocRenderClipboard(HWND window, HWND table, HGLOBAL* cache, UINT message, WPARAM wParam, LRESULT* result,
                        void (*cannotTransfer)(HWND window)) {
  // Without a cache nothing is touched, `*result` included, and the caller must treat the message
  // as not handled.
  if (!*cache) return FALSE;
  if (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS) {
    BOOL rendered = message == WM_RENDERFORMAT ? TBLDORENDERFORMAT(table, *cache, static_cast<UINT>(wParam))
                                               : TBLDORENDERALLFORMATS(table, *cache);
    // A failure is reported but the message still counts as handled. After WM_RENDERFORMAT the
    // cache stays, as another format may be asked for; after WM_RENDERALLFORMATS it is freed even
    // if rendering failed.
    if (!rendered) cannotTransfer(window);
  }
  // Once every format is on the clipboard, or the clipboard is emptied, no rendering
  // can ask for the cache again.
  if (message != WM_RENDERFORMAT) {
    CBSFREERENDERCACHE(HandleToWord(*cache));
    *cache = nullptr;
  }
  *result = 0;
  return TRUE;
}
