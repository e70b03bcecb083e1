// The data record of a running modal dialog, kept once for every deliverable's dialogs.
//
// A launcher allocates the record zero-filled in the library's local heap, runs the
// dialog modally with the record's address as its parameter and frees the record on
// every path. The dialog procedure stores the address as a window property under the
// dialog's own name at WM_INITDIALOG, reads it on every later message and removes it at
// WM_DESTROY; a null parameter ends the start and leaves the dialog without data.
#pragma once

#include <new>
#include <optional>

#include "platform/win/win.h"

// Runs the dialog of a module's template with a zero-filled data record; `fill` fills it
// before the dialog and `after` sees it after (with the dialog's result). Answers
// `after`'s answer, or `failed` when the record cannot be had. Without a template only
// the record is made: `after` runs what the dialog is (a system dialog).
template <class Data, class Fill, class After>
LRESULT RunDialogWithRecord(HINSTANCE module, const char* templateName, HWND owner, DLGPROC proc, LRESULT failed,
                            Fill fill, After after) {
  HLOCAL block = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(Data));
  void* memory = block ? LocalLock(block) : nullptr;
  if (!memory) {
    if (block) LocalFree(block);
    return failed;
  }
  Data* data = new (memory) Data{};
  fill(data);
  int result = templateName ? DialogBoxParam(module, templateName, owner, proc, reinterpret_cast<LPARAM>(data)) : 0;
  LRESULT answer = after(data, result);
  data->~Data();
  LocalUnlock(block);
  LocalFree(block);
  return answer;
}

template <class Data>
Data* DialogRecord(HWND dialog, const char* property) {
  return static_cast<Data*>(GetProp(dialog, property));
}

// At WM_INITDIALOG: the record of the parameter, kept under the dialog's property; a null
// parameter ends the dialog with 0 and answers null.
template <class Data>
Data* AdoptDialogRecord(HWND dialog, const char* property, LPARAM parameter) {
  auto* data = reinterpret_cast<Data*>(parameter);
  if (!data) {
    EndDialog(dialog, 0);
    return nullptr;
  }
  SetProp(dialog, property, data);
  return data;
}

// The help message of the hosts (0x83FF, lParam a help procedure of (command, 0,
// context)): calls the procedure with (1, 0, context).
constexpr UINT kDialogHelpMessage = 0x83FF;
BOOL DialogHelp(LPARAM helpProc, WORD context);
// The two messages every dialog with a record answers alike: the help message calls the
// host's help with the dialog's context, WM_DESTROY removes the record's property (a
// dialog with more to undo does that first). The dialog procedure's answer for those;
// nothing for any other message.
std::optional<BOOL> DialogFrameMessage(HWND dialog, UINT message, LPARAM lParam, const char* property,
                                       WORD helpContext);
// Beeps and puts the focus on a control.
void RefuseField(HWND dialog, int id);
