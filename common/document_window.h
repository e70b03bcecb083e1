// What the document modules answer the kernel alike on their windows: the caption made of
// the module's prefix and the document's name, a stored description copied out, a new
// table style taken over with the brush and font made from it, the menu handed to the
// frame and taken back as the window is activated and deactivated, the windows of one
// document numbered anew when one closes, the window made in the
// MDI client with the document's record at hand for its creation, closing on request,
// the result table fitted to the window, the document's file handed over as native data
// and the kernel's help called.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// KDM_SETTITLE: the window's text becomes the module's string `prefixId` (through its own
// `load`) followed by name (may be null), cut to 299 characters.
void DocSetTitle(HWND window, LPSTR (*load)(UINT, LPSTR, int), UINT prefixId, LPCSTR name);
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
// WM_SYSCOMMAND: the window's rectangle kept in *normal before it is minimized or
// maximized, for the placement stored later.
void DocKeepNormalRect(HWND window, WPARAM command, RECT* normal);

// KDM_CLOSE: true when the window's DDE server holds the close up for its clients; the
// server asks for the close again (DDSN_CLOSEDOCUMENT) once they let go.
bool DocDdeHoldsClose(HWND server);
// KDM_CLOSE: the frame learns that the document is closing and, for a plain close
// (parameter 0), that it is closed.
void DocNotifyFrameClosing(HWND window, LPARAM closeParameter);

// WM_CLOSE: the window closes when it agrees to (KDM_QUERYCLOSE, then KDM_CLOSE).
void DocCloseIfAllowed(HWND window);
// KDM_QUERYCLOSE of a window whose only say is its result table's (none: it may close).
LRESULT DocTableAllowsClose(HWND table);
// WM_SIZE of a window the result table fills: the table takes the new client size
// (not while minimized).
void DocFitTable(HWND table, WPARAM sizeType, LPARAM size);
// KDM_HELP: the kernel's help procedure (lParam, may be null) shows topic `context`.
void DocCallHelp(WPARAM context, LPARAM helpProc);
// KDM_SETINIPATH: the kernel's INI file for the module's settings (lParam, may be null).
template <std::size_t N>
void DocTakeIniPath(char (&iniPath)[N], LPARAM path) {
  if (path) lstrcpyn(iniPath, reinterpret_cast<LPCSTR>(path), static_cast<int>(N));
}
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
