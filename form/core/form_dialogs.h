// Dialogs the form module's Parts share: the font dialog on a font record whose values
// may be mixed, and the form information (the document's description).
#pragma once

#include "form/core/form_document.h"
#include "form/core/frmobj.h"
#include "platform/win/win.h"

// What the font dialog may change of a font record: a mixed value (2, a point size of 0,
// an empty face name, a text colour with all bits set) is not offered, and is kept.
DWORD FormFontDialogFlags(const FomFontSummary& font);
// The dialog's LOGFONT built from the record (heights by `pixelsPerInch`).
void FormFontToLogFont(const FomFontSummary& font, int pixelsPerInch, LOGFONT* out);
// Takes back into the record only what the dialog offered (`flags`).
void FormFontFromDialog(const LOGFONT& chosen, COLORREF color, DWORD flags, int pixelsPerInch, FomFontSummary* font);
// The font dialog (template by kind: 1 "ObjectFont", 2 "LabelFont", else "FormFont") on
// the record; TRUE when OK changed it.
BOOL FormChooseFont(HWND owner, FormDocument* document, WORD kind, FomFontSummary* font);
// The font dialog (kind as above) on the common font of the marked objects (the current
// object when it is the only one marked); OK applies what was chosen to them and marks
// the document modified. TRUE when applied.
BOOL FormChooseMarkedFont(HWND owner, FormDocument* document, WORD kind);
// The font dialog on a default font of new objects (object or label font); OK stores it
// and its INI entry, and shows it in the design ribbon when the document's tool draws
// with it. TRUE when stored.
BOOL FormChooseDefaultObjectFont(HWND owner, FormDocument* document);
BOOL FormChooseDefaultLabelFont(HWND owner, FormDocument* document);
// The form information (mode 0) or file description (mode 1) of the document, stored
// when the user leaves it with OK (an empty text drops it); marks the document modified.
void FormEditDescription(HWND owner, FormDocument* document, WORD mode);
// The open-file dialog on report files, starting in the Windows directory; the chosen
// path, empty when cancelled, is kept for FormChosenFileName. 1, or 0 without memory.
BOOL FormAskOpenFileName(HWND owner, FormDocument* document);
LPCSTR FormChosenFileName();
// The colour dialog on the record the module keeps, its sixteen custom colours the
// owner's background when first built. TRUE with the colour in *color (the dialog opens
// on it) when the user chose one; FALSE when cancelled or without memory.
BOOL FormAskPageColor(HWND owner, FormDocument* document, COLORREF* color);
// Drops the kept colour record (a form document closes); the next use builds it anew.
void FormFreeColorRecord();
