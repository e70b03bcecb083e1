// What the frame's parts share: the menu commands that open dialogs, the status line,
// the help window and the information pop-up.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_docs.h"

namespace appkrn {

// File > New: the document types, then the login (the dialog's Open button opens an
// existing document of the chosen type instead); File > Open: the file dialog of the
// types' filters (of one type's, when given), then the document opens its file.
void RunNewCommand();
void RunOpenCommand(int typeIndex = -1);
void ShowAbout();
// A document's menu bar completed with the kernel's items it lacks (New, Open, Exit, the
// window and help menus); answers the window pop-up, the document's own at
// `windowPosition` or the kernel's put there.
HMENU CompleteDocumentMenu(HMENU menu, int windowPosition);
// File > Printer Setup without a document: true when a printer was chosen and stored as
// the default.
bool RunPrinterSetup(HWND owner);
// A Help menu command or a context id of the kernel's help file.
void ShowHelpTopic(DWORD context);
BOOL KernelHelpCallback(WORD command, WORD reserved, DWORD context);
bool RegisterHelpClass();
bool RegisterInfoWindowClass();
bool RegisterDdeServerClass();
void SetStatusText(const std::string& text, UINT clearAfterMs);

// A row display text of the kernel's resources, made ready once to be filled in with the
// row values a document reports (the status line forms one for every row fetched). A
// row text's conversions are %ld, %li, %d and %i (each a long: the first value, then the
// second) and %% for a per cent sign; any other conversion, or a third value, is not
// filled in: it stays in the text as written, and a note names the text.
struct RowText {
  std::string words;  // the text without its conversions (%% made %)
  struct Value {
    size_t at = 0;     // where in `words` it goes
    int which = 0;     // 0 the first value, 1 the second
  };
  Value values[2];
  int count = 0;
};
RowText MakeRowText(const char* text);
// The text with the values filled in, as long as the kernel's 80-byte buffer holds (79
// bytes).
void FormRowText(std::string& out, const RowText& text, long first, long second);

}  // namespace appkrn
