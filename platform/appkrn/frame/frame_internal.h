// What the frame's parts share: the menu commands that open dialogs, the status line,
// the help window and the information pop-up.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_docs.h"

namespace appkrn {

// File > New: the document types, then the login; File > Open: the file dialog of the
// types' filters, then the document opens its file.
void RunNewCommand();
void RunOpenCommand();
void ShowAbout();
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

}  // namespace appkrn
