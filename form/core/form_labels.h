// Mailing-label layouts: the named layouts of section "Beschriftungen" (label size, labels
// across and down, page margins, in hundredths of an inch on an 8.5 x 11 inch page), the
// dialog that edits them with its page preview, and the label-page hooks, which give
// fixed answers (no label page is made).
//
// The store is loaded once per module load (at the first need) and freed at library exit;
// the dialog works on it directly and only its OK writes the INI file, the whole section
// in one replacement of the file.
#pragma once

#include <vector>

#include "form/core/form_heap.h"
#include "platform/win/win.h"

#pragma pack(push, 1)
struct FormLabelLayout {
  char name[40];
  BYTE unused[40];
  SHORT width, height;
  SHORT across, down;
  SHORT left, top, right, bottom;
};
#pragma pack(pop)
static_assert(sizeof(FormLabelLayout) == 96, "a label layout is 96 bytes");

#define FORM_LABELPAGE_WIDTH 850
#define FORM_LABELPAGE_HEIGHT 1100

// A length in hundredths as inch text: 5 ".05", 45 ".45", 400 "4.00".
void FormLabelInchText(int hundredths, LPSTR out, int size);
// Inch text read back: "4" 400, "4.5" 450, "4.50" 450; any other character, or more than
// two digits after the point, is -1.
int FormLabelReadInches(LPCSTR text);
// The labels of a page in page units (hundredths of an inch, y growing upwards): rows
// from the bottom margin, columns from the left, the gaps shared out between them; each
// rectangle's top is its upper edge.
std::vector<RECT> FormLabelRects(const FormLabelLayout& layout);
// A layout name the INI file can hold as a key: not empty, no "=", "[", "]", ";" or line
// break, and no blank at either end.
BOOL FormLabelNameIsValid(LPCSTR name);

void FormLoadLabelLayouts(HWND owner);
void FormFreeLabelLayouts();
// Writes the layouts as the list of the dialog names them; FALSE when the INI file could
// not be written.
BOOL FormSaveLabelLayouts(const FormLabelLayout* layouts, int count);
int FormLabelLayoutCount();
FormLabelLayout* FormLabelLayoutAt(int index);

// Runs "MailingLabels" over the window; 1 after OK.
int FormEditLabelLayouts(HWND owner);

// The hooks of the label page, which this build does not make.
BOOL FormLabelIsLabelPage(HWND window);
BOOL FormLabelIsLabelWindow(HWND window);
void FormLabelAddChild(WORD, WORD, WORD);
void FormLabelRemoveChild(WORD, WORD, WORD, WORD);
void FormLabelNotify(WORD, WORD, WORD, WORD, WORD, WORD, WORD);
BOOL FormLabelCanMove(WORD, WORD, WORD, WORD, WORD, WORD);
void FormLabelUpdateLayout(WORD, WORD);
void FormLabelPageRect(HWND window, RECT* rect);
void FormLabelAdjustClient(HWND window, int width, int height, RECT* rect);

extern "C" {
BOOL CALLBACK DLGMAILLABELS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LABELPAGEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LABELMAINWND(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LABELCLIENTWND(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
