// The document window every document module builds on. DocWindowProc answers once what
// every document window answers the kernel alike (type, capabilities, INI path, title,
// help, closing on request, the result table fitted and focused, the status text of a
// menu item), from the module's DocWindowClass; DocYieldMessage answers once what every
// result table asks through its yield procedure (the close question, the clipboard from
// the render cache, undo, transfer), from its DocYieldClass. A document's own procedures
// handle only what differs and pass the rest on.
//
// Beside them, the helpers the documents use alike for the rest: the caption's name, a
// stored description, a new table style taken over with the brush and font made from it,
// the menu handed to the frame and taken back on activation, the windows of one document
// numbered anew when one closes, the window made in the MDI client with the document's
// record at hand for its creation, and the document's file handed over as native data.
//
// Render cache: a copy leaves one (DocKeepRenderCache); it lives until every format is
// rendered or the clipboard is emptied, and is freed exactly once then.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/win.h"

// The name a file document goes by: "EMBEDDED" for an embedded object, else its file,
// else `untitled` followed by the document's number. Answers 1 for an untitled document.
int DocFileDocumentName(bool embedded, LPCSTR file, LPCSTR untitled, int number, LPSTR buffer, int size);
// `text` (a global block holding a NUL-ended text, or 0) copied into buffer; "" for none.
void DocCopyText(HGLOBAL text, LPSTR buffer, int size);
// `text` (null: "") stored in `block` (0: a new one), grown as needed: answers the block
// that holds it, or 0 when it cannot be had (`block` then keeps its old text).
HGLOBAL DocStoreText(HGLOBAL block, LPCSTR text);

// The kernel's file description dialog on `description` (a text block or 0), its label
// naming database/user and the file when there is one: false when cancelled, else `text`
// holds the description the user left (at most 254 characters).
bool DocEditDescription(HWND window, HGLOBAL description, LPCSTR caption, LPCSTR label, LPCSTR database, LPCSTR user,
                        LPCSTR filePath, WORD helpContext, char (&text)[255]);

// Stores `in` as the document's style, makes its brush and font anew and hands the font to
// the table (when there is one) before the old font is deleted, so the table never draws
// with a deleted font. `in` is a copy: the style handed over may be the document's own.
template <class Brush, class Font>
void DocApplyTableStyle(HWND table, TableStyle& style, TableStyle in, Brush& brush, Font& font) {
  style = in;
  if (HBRUSH old = brush) DeleteObject(old);
  brush = CreateBrushIndirect(&style.brush);
  HFONT oldFont = font;
  font = CreateFontIndirect(&style.font);
  if (table) SendMessage(table, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
  if (oldFont) DeleteObject(oldFont);
}

// The window procedure every document window delegates to: what the documents answer
// alike is answered here from the document's class; a document's own procedure handles
// only what differs and passes every other message on (DocWindowProc ends in
// DefMDIChildProc).
struct DocWindowClass {
  WORD docType;          // KDM_GETTYPE
  LRESULT capabilities;  // KDM_GETCAPS
  const WORD* typeIndex;  // KDM_GETTYPEINDEX: the frame's index of the module's type
  char* iniPath;          // KDM_SETINIPATH: the module's INI path, iniPathSize bytes
  int iniPathSize;
  HWND (*tableOf)(HWND window);  // the result table, or null: WM_SIZE, WM_SETFOCUS, KDM_QUERYCLOSE
  // WM_SYSCOMMAND: where the window's normal rectangle is kept, or null (not kept).
  RECT* (*normalRectOf)(HWND window);
  void (*status)(HWND window, UINT item);  // WM_MENUSELECT: the item's text in the status line
  // KDM_SETTITLE: the caption's prefix string; a null loader leaves the message unanswered.
  LPSTR (*loadString)(UINT id, LPSTR buffer, int size);
  UINT titlePrefix;
  UINT answeredZero;  // the number of the documents' range this document answers 0 (KDM_ANSWEREDZERO...)
};

// Numbers in the documents' range that no caller gives a meaning: the documents answer
// them 0 instead of passing them on.
constexpr UINT KDM_ANSWEREDZERO_CATALOG = 1548;
constexpr UINT KDM_ANSWEREDZERO = 1560;

// Answers WM_SIZE (the table fitted, then default), WM_SETFOCUS (to the table), WM_CLOSE,
// WM_SYSCOMMAND (the normal rectangle kept, then default), WM_MENUSELECT (not for the
// system menu or 0x4000 items), KDM_GETTYPE, KDM_GETCAPS, KDM_GETTYPEINDEX,
// KDM_QUERYCLOSE (the table's say), KDM_SETINIPATH, KDM_SETTITLE, KDM_HELP and the
// class's zero-answered number; anything else goes to DefMDIChildProc.
LRESULT DocWindowProc(const DocWindowClass& cls, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a document's result table asks through the yield procedure, alike for every
// document: the close question, the clipboard rendered from the document's render cache,
// and (where the document has them) the table's undo messages and the transfer messages
// that go on to the window.
struct DocYieldClass {
  // WM_QUERYENDSESSION's answer on the document's record: 0 keeps the window.
  LRESULT (*askToClose)(HWND window, HWND table, void* record);
  void (*cannotTransfer)(HWND window);             // a rendering failed: the document says so
  bool undo;                                       // TBLM_UNDO and TBLM_CANUNDO go to TBLDOUNDOMESSAGE
  // DFFM_FETCHLONG, DFFM_FETCHNEXTROW and DFFM_FETCHFIRSTROW, or null (not handled).
  LRESULT (*transfer)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD of `table` on the render
// cache a copy left (`*cache`): not handled without one. The cache is freed once every
// format is rendered and when the clipboard is emptied; a rendering that fails calls
// `cannotTransfer`. Handled messages answer 0.
BOOL DocRenderClipboard(HWND window, HWND table, HGLOBAL* cache, UINT message, WPARAM wParam, LRESULT* result,
                        void (*cannotTransfer)(HWND window));
template <class Cache>
BOOL DocRenderClipboard(HWND window, HWND table, Cache& cache, UINT message, WPARAM wParam, LRESULT* result,
                        void (*cannotTransfer)(HWND window)) {
  HGLOBAL held = cache;
  BOOL handled = DocRenderClipboard(window, table, &held, message, wParam, result, cannotTransfer);
  if (held != static_cast<HGLOBAL>(cache)) cache = held;
  return handled;
}

// The shared part of a yield procedure of the table of `window`, whose document's record
// `record` holds `cache`: the messages of DocYieldClass handled (answers TRUE, `*result`
// set) or not.
template <class Record, class Cache>
BOOL DocYieldMessage(const DocYieldClass& cls, HWND window, HWND table, Record* record, Cache& cache, UINT message,
                     WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_QUERYENDSESSION:
      *result = cls.askToClose(window, table, record);
      return TRUE;
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
      return DocRenderClipboard(window, table, cache, message, wParam, result, cls.cannotTransfer);
    case TBLM_UNDO:
    case TBLM_CANUNDO:
      return cls.undo && TBLDOUNDOMESSAGE(table, message, wParam, lParam, result);
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      if (!cls.transfer) return FALSE;
      *result = cls.transfer(window, message, wParam, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}

// WM_QUERYENDSESSION of a document whose only question is the kernel's about its
// connection (DBCNSAVEDDECONNECTION): Yes keeps the window's settings (`keep`) and closes,
// No closes, Cancel keeps the window.
template <class Keep>
LRESULT DocAskToKeepConnection(HWND window, Keep keep) {
  int answer = DBCNSAVEDDECONNECTION(window);
  if (answer != IDYES) return answer != IDCANCEL;
  keep();
  return 1;
}

// WM_MDIACTIVATE's menu. Activated: the module's menu `menuName`, changed by `adjust` (an
// HMENU, loaded) first, handed to the frame with its window pop-up at `windowPopup`.
// Deactivated: the frame gets back the menu the message names (lParam).
template <class Adjust>
void DocSwitchMenu(HINSTANCE module, LPCSTR menuName, WORD typeIndex, int windowPopup, bool activated, LPARAM lParam,
                   Adjust adjust) {
  if (!activated) {
    MENUSETMENU(FALSE, typeIndex, lParam);
    return;
  }
  HMENU menu = LoadMenu(module, menuName);
  if (menu) adjust(menu);
  MENUSETMENU(TRUE, typeIndex, MAKELONG(HandleToWord(menu), windowPopup));
}
inline void DocSwitchMenu(HINSTANCE module, LPCSTR menuName, WORD typeIndex, int windowPopup, bool activated,
                          LPARAM lParam) {
  DocSwitchMenu(module, menuName, typeIndex, windowPopup, activated, lParam, [](HMENU) {});
}
// File menu's Printer Setup: the kernel's printer dialog on the default printer; the
// chosen printer's settings block it hands back is freed (the printer is the default now).
void DocPrinterSetup(HWND window, LPCSTR helpFile);
// Item `id` of the menu shows `text` instead (an embedded object's "Update" for "Save").
void DocRenameMenuItem(HMENU menu, UINT id, LPCSTR text);

// The show state a document stores with its placement: 0 normal, 1 minimized, 2 maximized.
WORD DocShowState(HWND window);
// The window shown in the stored show state (maximized through its MDI client).
void DocShowStored(HWND window, int showState);

// KDM_CLOSE: true when the window's DDE server holds the close up for its clients; the
// server asks for the close again (DDSN_CLOSEDOCUMENT) once they let go.
bool DocDdeHoldsClose(HWND server);
// KDM_CLOSE: the frame learns that the document is closing and, for a plain close
// (parameter 0), that it is closed.
void DocNotifyFrameClosing(HWND window, LPARAM closeParameter);

// KDM_HELP: the kernel's help procedure (lParam, may be null) shows topic `context`.
void DocCallHelp(WPARAM context, LPARAM helpProc);
// KDM_GETTABLESTYLE: the document's style copied to the caller's record (lParam, may be null).
inline void DocCopyTableStyle(const TableStyle& style, LPARAM out) {
  if (out) std::memcpy(reinterpret_cast<void*>(out), &style, sizeof(TableStyle));
}

// The document's MDI child of the module's class, made in `mdiClient`. While it is made,
// `creating` names `record` to the window's creation messages; it is null again after,
// whether or not the window was made. A null title keeps the kernel's (or none).
template <class Record>
HWND DocCreateMdiChild(HWND mdiClient, MDICREATESTRUCT* create, LPCSTR className, HINSTANCE module, LPCSTR title,
                       Record*& creating, Record* record) {
  create->szClass = className;
  create->hOwner = module;
  if (title)
    create->szTitle = title;
  else if (!create->szTitle)
    create->szTitle = "";
  creating = record;
  HWND window = reinterpret_cast<HWND>(SendMessage(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(create)));
  creating = nullptr;
  return window;
}

// KDM_GETNATIVEDATA of a file document: the file `write(path)` writes to a temporary file
// ("JUT"), read back into one shareable block after the `headSize` bytes of `head`; the
// file is deleted. Null when it cannot be written or read whole, or when it has `tooLarge`
// bytes or more.
HGLOBAL DocNativeData(bool (*write)(void* context, LPCSTR path), void* context, const void* head, UINT headSize,
                      LONG tooLarge);
template <class Write>
HGLOBAL DocNativeData(Write&& write, const void* head, UINT headSize, LONG tooLarge) {
  return DocNativeData(
      [](void* context, LPCSTR path) -> bool { return (*static_cast<std::remove_reference_t<Write>*>(context))(path); },
      &write, head, headSize, tooLarge);
}

// The document windows of type `docType` in the MDI client (none without one), front to
// back; windows owned by another (a dialog's) are left out.
std::vector<HWND> DocWindowsOfType(HWND mdiClient, WORD docType);

// After the window numbered `closedNumber` of a document closed, the windows `same` left
// on it: a single one becomes the first (`becomeFirst`); else each numbered above the
// closed one moves down by one, the one that reaches 1 becoming the first, the others
// retitled (`retitle`). `numberOf` answers a window's number (a reference to it).
template <class NumberOf, class BecomeFirst, class Retitle>
void DocRenumberWindows(const std::vector<HWND>& same, WORD closedNumber, NumberOf numberOf, BecomeFirst becomeFirst,
                        Retitle retitle) {
  if (same.size() == 1) {
    becomeFirst(same[0]);
    return;
  }
  for (WORD number = closedNumber;; ++number) {
    HWND next = nullptr;
    for (HWND w : same)
      if (numberOf(w) == number) next = w;
    if (!next) return;
    if (--numberOf(next) == 1)
      becomeFirst(next);
    else
      retitle(next);
  }
}
