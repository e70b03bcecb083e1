// The form module's preferences and the defaults of new objects, in section "Form" of
// the kernel's INI file. The display defaults and the default fonts are read once, on
// first use; a setter changes the value and the INI file together.
#pragma once

#include "form/core/form_document.h"
#include "form/core/frmobj.h"

#pragma pack(push, 1)
// A line or border: the first two values belong to the classes that draw them.
struct FormLineDefault {
  LONG style;
  SHORT thickness;
  LONG color;
};
static_assert(sizeof(FormLineDefault) == 10);
// A stroke: its colour is the default background of data objects, frames and pictures.
struct FormStrokeDefault {
  SHORT first;
  LONG color;
  SHORT last;
};
static_assert(sizeof(FormStrokeDefault) == 8);
#pragma pack(pop)

#define FORMFONT_OBJECT 1
#define FORMFONT_LABEL 2
#define FORMFONT_TABLE 3

// The kernel's INI file, as the module was told.
LPCSTR FormIniPath();
void FormSetIniPath(LPCSTR path);
// Forgets what was read, so the next getter reads the INI file again (module load).
void FormForgetPreferences();

void FormGetDefaultLine(FormLineDefault* out);
void FormGetDefaultBorder(FormLineDefault* out);
void FormGetDefaultStroke(FormStrokeDefault* out);
COLORREF FormGetDefaultPageColor();
SHORT FormGetDefaultPictureDisplay();
void FormSetDefaultLine(const FormLineDefault* line);
void FormSetDefaultBorder(const FormLineDefault* border);
void FormSetDefaultStroke(const FormStrokeDefault* stroke);
void FormSetDefaultPageColor(COLORREF color);
void FormSetDefaultPictureDisplay(SHORT display);

BOOL FormGetDefaultFont(WORD kind, FomFontSummary* out);
COLORREF FormGetTableStyleColor();
BOOL FormApplyDefaultFontToRibbon(HWND ribbon, WORD kind);
BOOL FormGetRibbonFont(HWND ribbon, FomFontRecord* font);
void FomSetLabelDefaultFont(FormObject* object);
void FomSetTableDefaultFont(FormObject* object);
// Writes a default font (object or label) to its key.
void FormStoreDefaultFont(WORD kind, const FomFontSummary* font);

// The keys a document reads when it is created: flags B of every document; for a new
// form its flags A, label placement and alignment too. `runOnly` forces data entry.
void FormReadDocumentPreferences(FormDocument* document, BOOL newForm, BOOL runOnly);

// The leading decimal number of a field cut at the first comma (spaces and a sign
// allowed, 0 without digits); *text moves behind the comma.
LONG FormParseField(char** text);
