// The kernel as a program: the frame window with its MDI client, menus and status line,
// the document modules it loads, and the message loop. The `orvek` program, scripted
// runs and the system tests start the kernel through these calls.
#pragma once

#include <string>
#include <vector>

#include "platform/appkrn/appkrn_protocol.h"

namespace appkrn {

// The document and filter modules a full installation has, in registration order.
const std::vector<std::string>& StandardDocumentModules();
const std::vector<std::string>& StandardFilterModules();

// Loads a document module, calls its LIBMAIN and its KRNREGISTERDOC; false (with a note
// in the log) when the module is missing or refuses to register.
bool LoadDocumentModule(const std::string& name);
// Registers the kernel's report document type (*.JRP, hosting the report designer,
// which is loaded by name); false (noted in the log) when the designer is missing.
bool RegisterReportDocument();
// A file type a filter module reads or writes: the format name its DFFINITIALIZE takes,
// the name and pattern the file dialogs show, DFF_IMPORT and/or DFF_EXPORT.
struct FilterFileType {
  std::string format, name, pattern;
  WORD flags;
};
// The file types of a standard filter module (none for another name).
std::vector<FilterFileType> StandardFilterTypes(const std::string& module);
// Loads a filter module with the file types it serves (its standard ones when none are
// given); false (noted in the log) when missing or when it has no DFFINITIALIZE.
bool LoadFilterModule(const std::string& name, std::vector<FilterFileType> types = {});
// Frees every module (WEP) and forgets the types.
void UnloadModules();

// The registered document types.
int DocTypeCount();
const DocTypeInfo* DocType(int typeIndex);
// The type index of a document window (KDM_GETTYPEINDEX, else its class), or -1.
int DocTypeOfWindow(HWND document);

// The kernel's window classes ("Orvek:DDEServer" and the frame's own); CreateFrame
// registers them, so documents find them from their first window on.
bool RegisterKernelClasses();
// The frame, created once; the MDI client and status line are its children.
HWND CreateFrame(int showCommand);
// The frame of a user's run: where the user left it last time (the kernel INI's
// [Frame] Placement), maximised the first time; its place is written back when it closes.
HWND CreateFrameAsLeft();
HWND FrameWindow();
HWND MdiClient();
HWND StatusLine();
HINSTANCE KernelInstance();
// The status line's text and which indicators show (for tests and scripts).
std::string StatusText();
WORD StatusIndicators();
std::string StatusIndicatorText(WORD bit);

// Runs the message loop until WM_QUIT: modeless windows, MDI keys, the active
// document's accelerators. Answers the exit code.
int RunMessageLoop();
// Offers one message to the modeless windows and accelerators as the loop does; true
// when it was consumed.
bool TranslateFrameMessage(MSG* msg);

// The active document window, or 0.
HWND ActiveDocument();
// Every open document window (MDI children that answer KDM_GETTYPE).
std::vector<HWND> Documents();

// The mode New creates a document of the type with: a type with no prompt of its own for
// a new document (the catalog, which browses what a database holds) is opened on the
// chosen database instead.
WORD NewDocumentMode(int typeIndex);
// Hands a command tail to the type's open-from-command-line entry (KRNPARSECMDLINE), as
// the program's command line does for the types that registered an open command.
bool ParseTypeCommandLine(int typeIndex, const char* tail);

// New and Open as the menu commands run them, without the dialogs: creates a document
// of the type on the database (mode 0) or opens a file (mode 1). Answers the window.
HWND CreateDocument(int typeIndex, WORD mode, const char* database, const char* user,
                    const char* password, const char* fileName);
// Asks every document (KDM_QUERYCLOSE) and then closes them all (KDM_CLOSE, lParam 1);
// false when one refused, leaving everything open.
bool CloseAllDocuments(bool applicationEnds);
// Closes every document without asking to save (the end of a scripted run).
void DiscardAllDocuments();
// Closes one document as the Close command does; false when it refused.
bool CloseDocument(HWND document);

// The kernel INI file; changing it tells every document (KDM_SETINIPATH).
std::string IniPath();
void SetIniPath(const std::string& path);
// Tells every document that the date or time format changed.
void DateFormatChanged();

// Writes a line to the kernel's log (stderr when $ORVEK_LOG is set, and kept for tests).
void LogNote(const std::string& text);
const std::vector<std::string>& LogNotes();

// The edit token holder of a database, or 0.
HWND EditTokenHolder(const char* database);

}  // namespace appkrn
