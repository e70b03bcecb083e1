// The display page: the one engine through which every display dialog moves the look of
// form objects (position and size, hiding, alignment, case, colours, line and frame
// style, display format, caption, options of a kind) into its controls and back, on one
// object or on all marked objects at once; and the owner-drawn lists of colours, line
// thicknesses, line styles and frame styles with the painters of their samples.
//
// A dialog describes its controls in a DisplayPageDesc (its display kind, the attributes
// it offers, the control of each) and calls FetFillDisplayPage while it initialises and
// FetApplyDisplayPage on OK. The engine keeps nothing between calls.
//
// Fill: a value every visited object shares is shown; one in which they differ is shown
// undetermined (empty edit, no combo selection, a check box in its third state, no radio
// button set). Apply: only attributes whose control holds a definite value are written,
// into every marked object; whatever is undetermined stays as each object has it. Every
// coordinate entry is checked before anything is written: an entry that does not convert
// ends the apply with its control's id negated and leaves every object as it was.
#pragma once

#include "form/core/frmobj.h"
#include "platform/win/win.h"

// ---- Display kinds: the layout of an object's display record (FOMP_DISPLAY) ----
#define DPK_TABLECOLUMN 0x0010  // 44 bytes: alignment, flags, format text (40)
#define DPK_LINE 0x0100         // 6 bytes: thickness, style (32 bits)
#define DPK_FIELD 0x0200        // 44 bytes as a column's; data, multi-line fields, group boxes
#define DPK_BUTTON 0x0400       // 2 bytes: flags
#define DPK_STATIC 0x0800       // 4 bytes: alignment, second alignment
#define DPK_LIST 0x1000         // 42 bytes: flags, format text (40)
#define DPK_TABLE 0x2000        // 2 bytes: flags
#define DPK_FRAME 0x4000        // 8 bytes: flags, thickness, style (32 bits)
#define DPK_PICTURE 0x8000      // 8 bytes as a frame's

// ---- Attributes (DisplayPageDesc::mask) ----
#define DPA_POSITION 0x00000001L
#define DPA_HIDDEN 0x00000002L
#define DPA_ALIGN 0x00000004L
#define DPA_THICKNESS 0x00000008L
#define DPA_FORECOLOR 0x00000010L
#define DPA_BACKCOLOR 0x00000020L
#define DPA_MASKED 0x00000040L
#define DPA_CASE 0x00000080L
#define DPA_FORMAT 0x00000100L
#define DPA_VSCROLL 0x00000200L
#define DPA_CAPTION 0x00000400L
#define DPA_LABELLEFT 0x00000800L
#define DPA_VALIGN 0x00001000L
#define DPA_SORTED 0x00002000L
#define DPA_SCALE 0x00004000L
#define DPA_ASOBJECT 0x00008000L
#define DPA_TABLEOPTION0 0x00010000L  // table options: flag bit n is DPA_TABLEOPTION0 << n
#define DPA_TABLEOPTIONS 0x007F0000L
#define DPA_BORDERSTYLE 0x00800000L
#define DPA_CORNERS 0x01000000L
#define DPA_OVERFLOW 0x02000000L
#define DPA_REPORTERRORS 0x80000000L  // on OK: an entry that does not convert gets the focus

// Flag bits of the display summary.
#define DPF_BIT0 0x0001  // masked, vertical scroll bar, label left, sorted, rounded corners, overflow
#define DPF_UPPER 0x0002
#define DPF_LOWER 0x0004

#define DP_FORMATSIZE 40

#pragma pack(push, 1)
// What a display dialog offers and which control shows each attribute (48 words); ids of
// attributes the mask does not name are not read.
struct DisplayPageDesc {
  WORD kind;  // one DPK_ value
  DWORD mask;
  // Top, left, width, height edits. Lines: Y1, X1, X2, Y2. Table columns: top and left
  // both the column-position edit, width and height both the width edit.
  WORD topEdit, leftEdit, widthEdit, heightEdit;
  WORD positionGroup, sizeGroup;
  WORD captionLabel;
  WORD topLabel, leftLabel, widthLabel, heightLabel;
  WORD topUnit, leftUnit, widthUnit, heightUnit;
  WORD hiddenCheck;
  WORD alignFirst, alignLast;
  WORD valignFirst, valignLast;
  WORD thicknessCombo, firstColorCombo, secondColorCombo;
  WORD maskedCheck, lowerCheck, upperCheck;
  WORD formatCombo, formatButton;  // a button id of 0: none
  WORD vscrollCheck, captionEdit, labelLeftCheck, sortedCheck, scaleCheck, asObjectCheck;
  WORD tableOptionChecks[7];  // the check boxes of flag bits 0, 3, 1, 2, 4, 5, 6, in this order
  WORD borderStyleCombo;
  WORD cornersRounded, cornersSquare;  // the radio buttons of value 1 and of value 0
  WORD overflowCheck;
};
static_assert(sizeof(DisplayPageDesc) == 96);

// The kind-independent form of a display record.
struct DisplaySummary {
  WORD flags;
  WORD alignment;
  WORD secondAlignment;
  WORD thickness;
  DWORD style;
  char format[DP_FORMATSIZE + 1];
};
#pragma pack(pop)

// The engine's working record of one fill or apply. Flags are the attributes' DPA bits
// (DPA_POSITION standing for the width, DPS_HEIGHT for the height): during the fill the
// values every visited object shares (DPS_FIRST: none visited yet), during the apply the
// values the controls hold definitely.
#define DPS_HEIGHT 0x04000000L
#define DPS_FIRST 0x80000000L
#define DPS_VALUES 26  // one value per attribute bit below DPS_HEIGHT
struct DisplayPageState {
  WORD objectsLeft;
  DWORD mask;
  WORD kind;
  DWORD flags;
  // Form coordinates; a table column's top is its column position.
  SHORT top, left, width, height;
  // The width and height typed for several objects.
  LONG enteredWidth, enteredHeight;
  // Check-box and radio values by attribute bit: 0, 1 (or the radio index), 2 differing;
  // the thickness at DPA_THICKNESS's bit; DPA_CASE's bit holds the upper-case box.
  WORD values[DPS_VALUES];
  WORD lowerCase;
  COLORREF firstColor, secondColor;
  char format[DP_FORMATSIZE + 1];
  DWORD style;
  BOOL several;
};

// Fills the dialog's controls from the current object (marked count 0 or 1) or from every
// marked object; answers the marked count.
int FetFillDisplayPage(HWND dialog, FormObject* form, FormObject* current, int marked, const DisplayPageDesc* desc);
// Writes what the controls hold definitely into the current or every marked object: a
// value >= 0, or the negated id of the first entry that does not convert (nothing then
// written; with DPA_REPORTERRORS the entry has the focus).
int FetApplyDisplayPage(HWND dialog, FormObject* form, FormObject* current, int marked, const DisplayPageDesc* desc);
// Appends "[Unformatiert]" and the form's format pictures to a combo box and selects the
// entry that is exactly `selected` ("[Unformatiert]" when none is, nothing for null).
void FetFillFormatCombo(HWND combo, FormObject* form, LPCSTR selected);
// One object of the walk (p1 the state): 1 to go on, 0 to stop.
LRESULT FetCollectDisplayAttrs(FormObject* object, DisplayPageState* state);
LRESULT FetApplyDisplayAttrs(FormObject* object, DisplayPageState* state);

// Reads the object's record of the kind into the summary (all zero, empty text, when it
// has none); writes the record of the kind back: through FOMM_SETDISPLAY for columns,
// lines, buttons, table windows, frames and pictures, as property FOMP_DISPLAY for the
// others. Whether it was stored.
void FetReadDisplayRecord(const FormObject* object, WORD kind, DisplaySummary* summary);
BOOL FetWriteDisplayRecord(FormObject* object, WORD kind, const DisplaySummary* summary);

// ---- Owner-drawn lists ----
// Each appends its items with their item data to a combo box in a fixed order; option
// bit 0 selects the first item whose data equals `value` (none when no item has it).
// Answers the index selected, -1 when none.
#define FETLIST_SELECT 0x0001
#define FETLIST_GRAY 0x0002  // colours: "Grau", the button face at the time of filling
int FetFillColorList(HWND combo, DWORD value, WORD options);
int FetFillThicknessList(HWND combo, DWORD value, WORD options);
int FetFillLineStyleList(HWND combo, DWORD value, WORD options);
int FetFillFrameStyleList(HWND combo, DWORD value, WORD options);
// The painters of the lists' items (the item's sample, then its name), for the owner-draw
// message of the control library (CTLM_OWNERDRAW) of the combo box the item is in.
void FetDrawColorItem(const DRAWITEMSTRUCT* item);
void FetDrawThicknessItem(const DRAWITEMSTRUCT* item);
void FetDrawLineStyleItem(const DRAWITEMSTRUCT* item);
void FetDrawFrameStyleItem(const DRAWITEMSTRUCT* item);
