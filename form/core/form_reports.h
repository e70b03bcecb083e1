// Reports from forms: the report list dialog, the tabular report ("Summary") and the
// report from the form, each built in a hidden engine window and opened by the kernel
// as a temporary report document.
#pragma once

#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "platform/win/win.h"

// What the Summary dialog's OK chose: the fields in their order, the sort fields in the
// sort list's order, and the two check boxes.
struct SummaryChoice {
  std::vector<std::string> fields;
  std::vector<std::string> sortFields;
  bool pageBreak = false;
  bool blankLine = false;
};

extern "C" {
BOOL CALLBACK DLGREPORTLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGSUMMARY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Adds a line to every group footer block: a page break (user word 0) or a plain line.
BOOL CALLBACK ENUMRPXOBJECTS(HWND engine, WORD id, WORD kind, WORD userWord);
}

// The report list dialog; OK stores the list and installs the menu of the current mode
// with its report entries. The dialog's result (-1 told the user memory was short).
int FormShowReportListDialog(HWND owner, FormDocument* document);
// The Summary dialog and, on OK, the tabular report opened as a temporary document.
int FormRunSummary(HWND documentWindow, FormDocument* document);
// Builds the tabular report into `fileName` and opens it; FALSE when the engine window,
// the report, the layout or the save failed (the file is then the caller's to delete).
BOOL FormBuildSummaryReport(HWND documentWindow, FormDocument* document, const SummaryChoice& choice,
                            LPCSTR fileName);
// The two reports saved into `fileName` without opening them; FALSE when the engine
// window, the report, the layout or the save failed.
BOOL FormSaveSummaryReport(HWND documentWindow, FormDocument* document, const SummaryChoice& choice,
                           LPCSTR fileName);
BOOL FormSaveReportFromForm(HWND documentWindow, FormDocument* document, HGLOBAL names, LPCSTR fileName);
// An empty report with one input per name (a StrBlock) in the designer; FALSE on failure.
BOOL FormBuildReportFromForm(HWND documentWindow, FormDocument* document, HGLOBAL names);
// A new private temporary report file's name into `buffer` (OFS_MAXPATHNAME bytes).
BOOL FormMakeTempReportName(LPSTR buffer);
// Opens the file as a temporary report document and deletes it, whether it opened or not.
HWND FormOpenGeneratedReport(LPCSTR fileName);
