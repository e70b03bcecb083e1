// The condition list of the conditions dialog: the working conditions shown as a row of
// pictures in "PicList21" (73) with connectors and red parentheses around the groups,
// and as text lines in list 72; the commands that change the list's shape (append,
// delete, move, drag, groups).
//
// The conditions dialog owns the working state (QryCondListState) and attaches it to
// itself; the upper half of the dialog (the condition's controls) is reached through
// the state's two hooks.
#pragma once

#ifndef RC_INVOKED
#include <vector>

#include "platform/win/win.h"
#include "query/column_catalog.h"
#include "query/conditions.h"
#endif

#define QRY_IDC_CONDLINES 72
#define QRY_IDC_CONDPICTURES 73
#define QRY_IDC_CONDUP 107
#define QRY_IDC_CONDDOWN 108
#define QRY_IDC_CONDADDGROUP 105
#define QRY_IDC_CONDREMOVEGROUP 106
#define QRY_IDC_CONDAPPLY 103
#define QRY_IDC_CONDDELETE 104

#define IDS_QRY_DELETECONDITION 23
#define IDS_QRY_ADDCONDITION 24
#define IDS_QRY_DROPGROUPS 29
#define IDS_QRY_APPLYCHANGES 50
#define IDS_QRY_SHOWTEXT 27
#define IDS_QRY_HIDETEXT 28
#define QRY_IDC_CONDTEXTBUTTON 101

// Data words of the picture items that are not conditions.
#define QRY_CONDITEM_LPAREN (-1)
#define QRY_CONDITEM_RPAREN (-2)
#define QRY_CONDITEM_CONNECTOR (-3)

#ifndef RC_INVOKED
struct QueryDocument;

struct QryCondListState {
  HGLOBAL list = nullptr;    // working conditions (GlobalArray of QueryCondition)
  HGLOBAL groups = nullptr;  // working ConditionGroup set, null when empty
  bool having = false;       // the group conditions (HAVING) rather than the row conditions
  int current = -1;          // the condition shown in the controls
  int editing = 0;           // 1 once a condition is shown
  bool edited = false;       // the controls differ from the current condition
  QryQueryFields* fields = nullptr;  // for the display texts
  // The upper half of the dialog: its controls into a record (false when they do not
  // make a condition yet) and a record into its controls.
  bool (*storeControls)(HWND dialog, QueryCondition* into) = nullptr;
  void (*loadControls)(HWND dialog, int index) = nullptr;
  std::vector<HBITMAP> pictures;  // numbered pictures made, deleted with the state
};

// Attaches the state to the dialog; Detach deletes the pictures it made.
void QryCondListAttach(HWND dialog, QryCondListState* state);
void QryCondListDetach(HWND dialog);
QryCondListState* QryCondListOf(HWND dialog);

extern "C" {
// The condition index of a picture item (its data word), -1 for the other items.
int QryCondItemCondition(HWND dialog, int item);
void QryCondRebuildList(HWND dialog);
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
// Builds both views at dialog start from the document's list (copied into the working
// state); answers the editing state. A list that cannot be copied ends the dialog.
int QryCondLoadList(HWND dialog, QueryDocument* doc);
void QryCondResetView(HWND dialog);
// Switches between the pictures and the text lines.
void QryCondToggleText(HWND dialog);
// The notifications of the picture list (1 selection, 2 edit, 3 dragged).
void QryCondPictureNotify(HWND dialog, QueryDocument* doc, int code);
}
#endif
