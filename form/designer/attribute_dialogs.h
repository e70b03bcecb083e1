// What the designer's attribute, column and list dialogs share (attribute_dialogs.cpp,
// column_dialogs.cpp, list_dialogs.cpp): the document named by the word of their
// parameter, running a template, their set-up, help, and the editor of a list of texts
// that the format-list dialog and the value-list dialog both are.
//
// The text list editor works on edit 10, list box 70 and the buttons 100 "&Neu",
// 101 "&Ändern", 102 "&Löschen" and, where the dialog has them, 103 and 104 moving the
// selected text one place up or down. Its invariants between messages: "&Neu" is enabled
// exactly when the edit holds a text the list lacks (compared without case), "&Ändern"
// when the edit holds a text and the list has a selection, "&Löschen" and the arrows only
// while an item is selected (the arrows when it has a neighbour on their side).
#pragma once

#include "form/designer/fet_services.h"

struct FormDocument;

// The document whose record handle is the word, 0 when none; and back.
FormDocument* FetDialogDocument(WORD word);
WORD FetDocumentWord(const FormDocument* document);
// Runs the template modally with the parameter; the dialog's result. A dialog that cannot
// be made answers -1 after message 11 (caption 10). The owner is updated afterwards.
int FetRunDesignDialog(HWND owner, LPCSTR name, DLGPROC procedure, LPARAM parameter);
// WM_INITDIALOG of a dialog of the control library's controls: their set-up (4040 with 1),
// the dialog centred.
void FetSetUpDesignDialog(HWND dialog);
// Marks the document's form changed (a dialog stored something into it).
void FetMarkFormChanged(FormDocument* document);
// The object's name ("" without one).
void FetObjectName(const FormObject* object, LPSTR name, int size);

// The text list editor. `check` decides whether a text may be added or put in place of
// the selected one (it tells the user why not); 0 accepts every text.
typedef BOOL (*FETLISTCHECK)(HWND dialog, LPCSTR text);
struct FetTextListEditor {
  int maxText;      // characters of the edit's text taken
  BOOL arrows;      // the dialog has the buttons 103 and 104
  FETLISTCHECK check;
};
// Buttons 100 to 104 disabled.
void FetListEditorInit(HWND dialog, const FetTextListEditor* editor);
// Handles a WM_COMMAND of edit 10, list 70 or the buttons 100 to 104; TRUE when it was one.
BOOL FetListEditorCommand(HWND dialog, const FetTextListEditor* editor, WPARAM id, WORD code);
