// Module data of the form document and the services its files share: texts and messages
// of the module, the record of a document window, its caption, layout and freeing, and
// the searches among the module's windows.
#pragma once

#include <string>

#include "form/core/form_document.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// Capabilities of the form document type (serving data among them).
#define FORM_CAPABILITIES 0x2803L
// Window bytes of a document window: word 0 the form window, word 2 the record.
#define FORM_WNDEXTRA 4
#define FORMDOC_FORMWINDOWWORD 0

struct FormModuleData {
  HINSTANCE instance;  // 0 until the document window class is registered
  HINSTANCE kernelInstance;
  WORD typeIndex;
  char className[21];
  HBITMAP bitmap;
  HICON icon;
  HBRUSH faceBrush;
  HBITMAP alignBitmaps[7];  // loaded on the first design-mode activation
  WORD windowCounter;
  BOOL runOnly;  // set by the first use-only open; never cleared while loaded
  FormDocument* creating;  // the record handed from creation to the window's first message
  HWND mdiClient;
  WORD dateFormatType;
  char dateFormat[80];
  char timeFormat[40];
};
extern FormModuleData formModule;

LPSTR FormLoadString(UINT id, LPSTR buffer, int size);
int FormMessage(HWND window, UINT textId, UINT captionId, UINT style, LPCSTR insert = nullptr);
void FormStatus(HWND window, UINT textId);

// The record of a form document window, 0 for any other window.
FormDocument* FormDocumentOf(HWND window);
void FormSetCaption(HWND window);
void FormLayoutClient(HWND window, int width, int height, BOOL labelPage);
// Frees the record and all it holds; accepts 0 and a record whose fields are still 0.
void FormFreeDocument(HWND window, FormDocument* document);

// Another form window of the MDI client on the same file, database and user, 0 if none.
HWND FormOtherWindowOnFile(HWND window);
// The next free instance number among the windows on the file (1 when alone).
WORD FormNextInstanceNumber(HWND window);

// Whether the document window carries the form command out now (the menus gray the rest).
BOOL FormCommandHandled(WORD id, const FormDocument* document);
// The WM_COMMAND branch of the document window: menu commands (lParam 0) and the
// notifications of its ribbons.
void FormDocCommand(HWND window, FormDocument* document, WPARAM wParam, LPARAM lParam);
// Entry `index` of the form's report list (FOMP_REPORTLIST: pairs of title and file);
// FALSE when there is none. Opening it opens the file through the kernel's links.
BOOL FormReportEntry(const FormDocument* document, int index, std::string* title, std::string* file);
void FormOpenReport(HWND window, const FormDocument* document, int index);
// Installs the menu of the document's current mode, with its report entries.
void FormInstallModeMenu(HWND window, FormDocument* document);

// Creation of a document (form_document.cpp).
FormDocument* FormCreateDocument(HWND mdiClient, DocOpenInfo* open, BOOL newForm);
HWND FormCreateDocumentWindow(HWND mdiClient, FormDocument* document, MDICREATESTRUCT* create);
BOOL FormAskDesignPassword(HWND owner, FormDocument* document);
// The tables of a form another user saved (newUser) opened by oldUser: names qualified
// with oldUser lose the creator, unqualified names get newUser's.
void FormAdjustTableCreators(FormDocument* document, LPCSTR oldUser, LPCSTR newUser);
// The table `oldName` of the form qualified anew: "creator.table", or the bare table
// without a creator; in the form's table list, the objects' tables and their bindings.
// FALSE when the table list could not be stored.
BOOL FormRenameTable(FormObject* form, LPCSTR creator, LPCSTR oldName);
// Makes the form of the window's document its root's active form; the root's answer.
LRESULT FormActivateForm(HWND window);

extern "C" {
HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create);
LRESULT CALLBACK FORMDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGDESIGNLOCK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
int WEP(int exitCode);
BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex);
int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size);
}
