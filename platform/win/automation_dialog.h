// Automation of dialogs and message boxes for tests and scripted runs: answering a
// dialog field by field from its script (automation.h AnswerDialog), and reading back
// what the modal dialogs and message boxes showed.
//
// The field calls act as a user would: a text set into an edit sends its EN_UPDATE/
// EN_CHANGE, a check box is clicked until it shows the state asked for, a list row is
// selected with the notification a click gives (LBN_SELCHANGE, CBN_SELCHANGE), a button
// is clicked. They answer false when the dialog has no such control or row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/win_dialog.h"

namespace win::automation {

bool SetFieldText(HWND dialog, int id, std::string_view text);
std::string FieldText(HWND dialog, int id);
bool SetCheck(HWND dialog, int id, int state);  // 0, 1, or 2 for a 3-state box
bool PickRow(HWND dialog, int id, std::string_view text);  // whole text, without case
bool PickRowIndex(HWND dialog, int id, int index);
bool PressButton(HWND dialog, int id);
// The button whose text (without its '&') is `text`, compared without case.
bool PressButtonText(HWND dialog, std::string_view text);
// Clicks a point of a control's client area (controls that act on where they are
// clicked, such as a link drawn between two lists), and handles the queued input;
// false when the control is missing, disabled or hidden or the point is outside it or
// cut off by the dialog's edge.
bool ClickControl(HWND dialog, int id, int x, int y);
// Whether a dialog has been ended (EndDialog), or is no dialog any more.
bool DialogEnded(HWND dialog);

// What a modal dialog showed when it was offered to its script, and when it ended.
struct ControlState {
  WORD id = 0;
  std::string className;
  std::string text;
  int check = 0;                  // buttons
  std::vector<std::string> rows;  // list and combo boxes
  int selected = -1;              // list and combo boxes (single selection)
  bool enabled = true;
  bool visible = true;
};
struct ShownDialog {
  std::string name;  // the template's resource name ("#12" for an id)
  std::string caption;
  std::vector<ControlState> opened;
  std::vector<ControlState> closed;
  int result = 0;
  bool ended = false;
};
const std::vector<ShownDialog>& DialogsShown();
void ClearDialogs();
// The state of a dialog's controls now.
std::vector<ControlState> DescribeControls(HWND dialog);

}  // namespace win::automation
