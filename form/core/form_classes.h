// The object classes of fields, choices and static objects (cls_field.cpp, cls_choice.cpp,
// cls_static.cpp), and what their procedures share: the format record, the focus hint on
// the status line, the designer's attribute commands and the caption of an object.
#pragma once

#include "form/core/frmobj.h"

struct FormDocument;

extern "C" {
// "Datenfeld" and "Mehrzeiliges Textfeld".
LRESULT CALLBACK FormDataField(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormMultiLineField(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
// "Optionsfeld" and "Umschaltkästchen" (one procedure), "Auswahlliste", "Einzeilige
// Auswahlliste".
LRESULT CALLBACK FormRadioButton(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormCheckBox(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormListBox(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormComboBox(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
// "Beschriftung", "Gruppenrahmen", "Linie", "Rahmen" and the window-less object group.
LRESULT CALLBACK FormStaticText(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormGroupBox(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormLine(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormFrameBox(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT CALLBACK FormObjectGroup(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
}

#pragma pack(push, 1)
// FOMP_FORMAT: flags and the status-line hint of the field.
struct FomFormatRecord {
  WORD flags;
  char text[80];
};
static_assert(sizeof(FomFormatRecord) == 82);
// FOMP_DISPLAY of data and multi-line fields.
struct FomFieldDisplay {
  WORD alignment;  // 0 left, 1 centre, 2 right
  WORD flags;      // FOMFD_ bits
  char format[40];
};
static_assert(sizeof(FomFieldDisplay) == 44);
#pragma pack(pop)

#define FOMFMT_PICKLIST 0x1000  // the field has a pick list (FOMP_PICKLIST)
#define FOMFMT_QBE 0x8000       // the field takes a query-by-example condition
#define FOMFD_PASSWORD 0x0001   // data field; the multi-line field's vertical scroll bar
#define FOMFD_UPPER 0x0002
#define FOMFD_LOWER 0x0004

// Attribute commands of the design menu that the classes answer.
#define FOMCMD_FONT 7240
#define FOMCMD_DISPLAY 7242
#define FOMCMD_COLUMN 7246
#define FOMCMD_PROPERTIES 7248
#define FOMCMD_VALIDATION 7250
#define FOMCMD_LOOKUP 7252
#define FOMCMD_NEWFORMULA 7254
#define FOMCMD_FORMULAS 7256

// FOMM_GETFORMAT into an FOM_FORMATSIZE buffer: the stored record, else `defaultFlags`
// and an empty text; the last byte is always NUL. Answers 1.
LRESULT FomClsGetFormat(const FormObject* object, LPARAM buffer, WORD defaultFlags);
// FOMM_SETFORMAT: stores the 82-byte record; with `dropPickList`, a record without
// FOMFMT_PICKLIST deletes FOMP_PICKLIST. 0 for no record, else 1.
LRESULT FomClsSetFormat(FormObject* object, LPARAM record, BOOL dropPickList);
// The status-line hint: the format text, or an empty text without a format record.
void FomClsWriteHint(const FormObject* object);
// Whether the run time asked that the next focus hint be left out; clears the request.
BOOL FomClsTakeHintSuppression();
// The run time's request that the next focus hint be left out.
void FomClsSuppressNextHint();
// Ends a request no hint took: it covers a focus the command that made it moves itself,
// never the user's next one.
void FomClsEndHintSuppression();
// The window two levels above the object's window and the object's document, when the
// window, that window and the document all exist (what the designer's dialogs act on).
BOOL FomClsDesignTarget(FormObject* object, HWND* owner, FormDocument** document);
// The commands every bound class shares (column, validation, lookup, formulas); TRUE when
// the command was one of them.
BOOL FomClsBoundCommand(FormObject* object, WORD command, HWND owner, FormDocument* document);
// A font record's text colour as the default (FORMFONT_ kind), FOM_NOCOLOR when empty.
LRESULT FomClsDefaultFontColor(WORD kind);
// The default stroke colour: the default background of data objects and frames.
LRESULT FomClsDefaultStrokeColor();
// The caption of an object: FOMP_CAPTION, else the bound column's name, else FOMP_NAME,
// else "(Unbennant)"; at most size - 1 bytes; *stored tells whether it was FOMP_CAPTION.
void FomClsCaptionText(const FormObject* object, LPSTR buffer, int size, BOOL* stored);
// The frame menu's object pop-up tracked at a point of the window two levels above the
// object's window (the multi-line field's and the list box's context menu).
void FomClsTrackFrameMenu(FormObject* object, LPARAM point);
// The display format that starts `offset` bytes into FOMP_DISPLAY, 0 when the record is
// missing, the text empty or not ended inside the record.
LPCSTR FomClsDisplayFormat(const FormObject* object, WORD offset);
// FOMM_PREPAREMODE's first step: on a switch to run mode, the display format goes to the
// parent's statement for the object's column.
void FomClsSendColumnFormat(FormObject* object, LPARAM mode);
// The value text of the object (FOMM_GETVALUE), 0 when it has none.
LPCSTR FomClsValueText(FormObject* object);

// Whether the object is an object group of the form without members (an emptied group
// that asked to be destroyed, and still may be).
BOOL FormIsEmptyGroupOf(FormObject* object, FormObject* form);

// Whether a data field or table column of the document window's form shows a date, time
// or timestamp through a display format.
BOOL FormHasDateFormats(HWND documentWindow);
