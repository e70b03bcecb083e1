// The condition list of the conditions dialog: the working conditions shown as a row of
// pictures in the picture list (73) — a numbered picture per condition, the AND/OR
// connector between two conditions, red parentheses around groups — and, on request,
// as text lines (72, one per condition). These routines build both views from the
// working list and group set, keep them in step, and change the list's shape: append,
// delete, move and drag conditions, add and remove groups, switch the view.
//
// Items of the picture list, for each condition i: its connector (not before condition
// 0, the state of condition i-1's connector), one "(" per group that opens at i, the
// picture of i, one ")" per group that closes at i. The data word of an item is the
// condition index for a picture, -1 for "(", -2 for ")" and -3 for a connector. Line i
// of the text list is condition i's display text, with its connector unless it is last.
//
// The dialog owns one editing state (one conditions dialog at a time). The upper half of
// the dialog, which edits one condition, lends the list its exchange with the controls.
// The document's lists change only when the dialog hands the working copies over on OK.
#pragma once

#include <vector>

#include "platform/win/win.h"

struct QueryDocument;

// Data words of the picture list's items other than condition pictures.
#define QRY_CONDITEM_LPAREN -1
#define QRY_CONDITEM_RPAREN -2
#define QRY_CONDITEM_CONNECTOR -3

// What the upper half of the dialog does for the list. A missing routine is a no-op
// (store answers FALSE).
struct QryCondEditor {
  // Stores the controls into condition index of the working list; FALSE when nothing
  // was stored (no left operand chosen, or the operands do not fit).
  BOOL (*store)(HWND dialog, int index) = nullptr;
  // Loads condition index of the working list into the controls.
  void (*load)(HWND dialog, int index) = nullptr;
  // Announces both kind pickers, so that the controls show their default condition.
  void (*announceKinds)(HWND dialog) = nullptr;
};

struct QryCondDialogState {
  QueryDocument* doc = nullptr;
  HGLOBAL conditions = nullptr;  // working list; null when empty
  HGLOBAL groups = nullptr;      // working group set; null when empty
  int current = -1;              // current condition, -1 none
  int editingState = 0;          // 0 nothing shown yet, 1 a condition shown, 2 no working copy
  bool edited = false;           // the controls differ from the current condition
  bool quiet = false;            // checks stay silent
  bool textShown = false;
  int rightKind = 0;             // operand kind of the right side (the text view asks it)
  QryCondEditor editor;
  std::vector<HBITMAP> numbered;  // numbered picture of condition i + 1, made on first need
};

// The editing state of the open conditions dialog, or null.
QryCondDialogState* QryCondDialog();

extern "C" {
// Starts the editing state of a conditions dialog on the document (the mode's group set
// copied); null when memory is short. QryCondEndList frees what the state still holds
// (working copies, pictures) and forgets it: on OK the dialog hands `conditions` and
// `groups` to the document and clears them in the state first.
//
// The dialog calls, in its procedure: QryCondBeginList and QryCondLoadList at
// WM_INITDIALOG, QryCondListCommand before its own WM_COMMAND handling, QryCondEndList
// at WM_DESTROY; it keeps `rightKind`, `edited` and `quiet` of the state current.
QryCondDialogState* QryCondBeginList(HWND dialog, QueryDocument* doc, const QryCondEditor* editor);
void QryCondEndList(HWND dialog);
// The working list of the open conditions dialog, or 0: a formula it uses may not be
// deleted either.
HGLOBAL QryOpenConditionsWorkingList();

// Builds both views at dialog start; the editing state (2 when the working copy cannot
// be made: the dialog then ends with 0).
int QryCondLoadList(HWND dialog, QueryDocument* doc);
void QryCondRebuildList(HWND dialog);
// Appends the controls as a new condition, which becomes current; its index, or -1.
int QryCondAppend(HWND dialog, QueryDocument* doc);
void QryCondRefreshLine(HWND dialog, int index);
void QryCondDelete(HWND dialog, QueryDocument* doc);
void QryCondMoveBlock(HWND dialog, int step, QueryDocument* doc);
void QryCondDragDrop(HWND dialog, QueryDocument* doc);
void QryCondAddGroup(HWND dialog);
void QryCondRemoveGroup(HWND dialog);
BOOL QryCondConfirmDropGroups(HWND dialog);
void QryCondDropGroups(HWND dialog);
void QryCondSyncLinesFromList(HWND dialog);
void QryCondSyncListFromLines(HWND dialog);
void QryCondEnableGroupButtons(HWND dialog);
void QryCondEnableArrows(HWND dialog);
void QryCondToggleText(HWND dialog);
void QryCondResetView(HWND dialog);
// "&Neu", "&Anwenden", "&Löschen" by the editing state.
void QryCondUpdateButtons(HWND dialog);
// The condition index of a picture-list item, -1 for anything but a condition picture.
int QryCondItemCondition(HWND dialog, int item);
// The state (0 AND, 1 OR) of the connector that follows condition index in the picture
// list, after its closing parentheses; -1 for the last condition. What a condition
// stores as its connector.
int QryCondConnectorState(HWND dialog, int index);
// The list's commands and notifications (controls 72, 73, 101 to 108); TRUE when the
// command was the list's.
BOOL QryCondListCommand(HWND dialog, int id, int code);
}
