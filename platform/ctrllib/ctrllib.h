// The control library: the "QZ" look-alike controls that dialog templates and ribbons
// name, the dialog classes "BorDlgQZDialog21" and "QZPanel", the picture list
// "PicList21", the operator picker "LinkCtl21", the tool grid "QZToolbox", owner-draw
// helpers and picture files (BMP and PNG) loaded into packed DIBs.
//
// The QZ controls are superclasses of the standard controls: they answer every standard
// message with the Windows 3.x numbers (check state read with 1024, set with 1025).
// A button whose text reads "name|0x00BBGGRR" shows the bitmap "name" of the instance
// it was created with, the given colour drawn as the button face.
//
// Owner-drawn QZ list and combo boxes send WM_DRAWITEM to their parent as usual; a
// dialog of the library's class, or a dialog procedure that hands unhandled messages to
// CtrlDefDlgProc, receives it again as CTLM_OWNERDRAW (1123) with the same
// DRAWITEMSTRUCT, and owner-drawn QZ buttons are drawn by CtrlOwnerDraw.
#pragma once

#include "platform/win/win.h"

// ---- Library-wide messages ----
#define CTLM_DIALOGSETUP 4040  // wParam 1: the dialog's set-up, sent by a dialog to itself
#define CTLM_OWNERDRAW 1123    // (WM_USER + 99) lParam far DRAWITEMSTRUCT; answers TRUE when drawn

// ---- Button styles of the QZ buttons ----
#define QZBS_TOGGLE 0x0400L  // an option button that toggles on each click

// ---- "PicList21": a row of pictures and AND/OR connectors ----
#define PLK_PICTURE 1
#define PLK_CONNECTOR 5
#define PLM_APPEND 1025        // (kind, picture or connector state) -> new item count
#define PLM_REMOVE 1026        // (index, 0) -> remaining count, -1 for a bad index
#define PLM_GETSEL 1027        // -> MAKELONG(first, last); first is -1 (0xFFFF) without a selection
#define PLM_SETSEL 1029        // (0, MAKELONG(first, last) or -1)
#define PLM_SELECTPICTURE 1031 // (picture number, 0): selects the picture item whose data word it is
#define PLM_GETCOUNT 1032
#define PLM_GETDATA 1033       // (index, 0) -> data word (as a signed short)
#define PLM_SETDATA 1034       // (index, data word)
#define PLM_INSERT 1035        // (kind, MAKELONG(picture or state, index)) -> new item count
#define PLM_GETPICTURE 1036    // (index, 0) -> picture handle
#define PLM_SETSTATE 1037      // (index, 0 AND / 1 OR)
#define PLM_GETSTATE 1038      // (index, 0) -> 0 / 1, -1 when the item is no connector
#define PLM_GETDRAG 1039       // -> MAKELONG(from, to) of the last drag and drop
#define PLM_RESET 1040
#define PLN_SELCHANGE 1
#define PLN_EDIT 2             // a connector was switched, or an item double-clicked
#define PLN_DRAGGED 3          // an item was dragged: PLM_GETDRAG tells from where to where

// ---- "LinkCtl21": an operator picker with a line to a row of a list on each side ----
#define LKS_NOOUTERMARKS 0x0001L
#define LKM_ADDOPERATOR 1027   // (0, far text) -> index
#define LKM_GETCURSEL 1031     // -> index, -1 for none
#define LKM_GETTEXT 1032       // (index, far buffer) -> length, -1 for a bad index
#define LKM_SELECTTEXT 1037    // (-1, far text) -> index, -1 when no operator has that text
#define LKM_SETCURSEL 1038     // (index, 0) -> index, -1 for a bad index
#define LKM_SETTEXTWIDTH 1124  // (0, MAKELONG(characters, 4))
#define LKM_SETLINE 1125       // (side, row from the side's first visible row; -1 none)
#define LKM_GETLINE 1126       // (side, 0) -> row, -1 none
#define LKM_SETROWLIMIT 1127   // (side, MAKELONG(0, last row the line may take))
#define LKM_GETOUTER 1128      // (side, 0) -> 0 / 1
#define LKM_SETOUTER 1129      // (side, 0 / 1)
#define LK_LEFT 1
#define LK_RIGHT 2
#define LKN_SELECTFIRSTLEFT 100
#define LKN_SELECTFIRSTRIGHT 101
#define LKN_OUTERCHANGED 102
#define LKN_LINEMOVEDLEFT 107
#define LKN_LINEMOVEDRIGHT 108
#define LKN_OPERATORCHANGED 111

// ---- "QZToolbox": a grid of bitmap buttons, one of them selected ----
#define TBXM_GETSEL 1027       // -> selected button, -1 for none
#define TBXM_SETCELLSIZE 1029  // (0, MAKELONG(width, height))
#define TBXM_SETBITMAP 1030    // (button, bitmap); the caller keeps the bitmap
#define TBXM_SELECT 1031       // (button or -1, 1)
#define TBXM_SETGRID 1032      // (0, MAKELONG(columns, rows))
#define TBXN_PICKED 1

// A loaded picture file. The first word is the handle of a global block holding a packed
// DIB (BITMAPINFOHEADER, colour table, bits); the rest tells its size and source.
#pragma pack(push, 1)
struct CtrlPicture {
  WORD hPicture;  // HGLOBAL; 0 when empty
  WORD width;
  WORD height;
  WORD kind;      // CTRLPIC_BMP or CTRLPIC_PNG
};
#pragma pack(pop)
static_assert(sizeof(CtrlPicture) == 8);
#define CTRLPIC_BMP 1
#define CTRLPIC_PNG 2

// ---- "Orvek:Picture21": a box or picture window made from a creation record ----
// The window draws its border and, for type 2, its loaded picture placed by the
// placement mode (bit 1: best size keeping proportions, bit 0: fitted to the window,
// neither: scaled by the two percentages at screen resolution), marks itself selected,
// and reports the mouse and its painting to the record's notification procedure.
// Picture windows (graphic type 2) run another window procedure than box windows, so
// that GetWindowLong(GWL_WNDPROC) tells the two kinds apart; box windows keep the
// class procedure.
#define PWM_SETSELECTED 1025  // (1 / 0, 0)
#define PWM_ISSELECTED 1026   // -> nonzero when marked
#define PWN_LOWMEMORY 512
#define PWN_LBUTTONDOWN 768   // (keys, point)
#define PWN_LBUTTONUP 769
#define PWN_MOUSEMOVE 770
#define PWN_DBLCLK 771
#define PWN_RBUTTONDOWN 772
#define PWN_PAINT 775         // (DC, 0): the owner paints the window's object
#define CTRLGRAPHIC_BOX 0
#define CTRLGRAPHIC_PICTURE 2
#define CTRLPLACE_FIT 0x0001
#define CTRLPLACE_BESTSIZE 0x0002
typedef LRESULT(CALLBACK* PICTURENOTIFYPROC)(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
// Fields and order of the 42-byte creation record, the far procedure held natively.
struct CtrlPictureRecord {
  PICTURENOTIFYPROC notify;  // may be null (a preview)
  BYTE zero4[10];
  WORD borderStyle;          // 0 none, 1 thin, 2 thick
  WORD frameWord;
  WORD drawingOptions[4];
  WORD graphicType;          // CTRLGRAPHIC_*
  CtrlPicture picture;
  WORD placementMode;        // CTRLPLACE_*
  WORD horizontalScale;      // percent
  WORD verticalScale;
};

// ---- "Orvek:Ruler21": the designer's horizontal ruler ----
// Values are thousandths of an inch; the ruler's left end shows the origin. The user
// adds a tab stop by clicking the ruler inside the span, moves one by dragging it,
// removes one by dragging it off the ruler (each: RULN_TABSCHANGED), and asks for the
// tab dialog by double-clicking (RULN_TABDIALOG). The mouse marks are thin lines
// across the ruler at pixel positions the designer gives (the mouse, or an object's
// edges while it is moved); they go when told -1 or when the canvas scrolls.
#define RULM_SETNOTIFY 1025   // (1, RULERNOTIFYPROC)
#define RULM_SETMOUSEMARKS 1026  // (0, MAKELONG(x1, x2)): client pixels, -1 in a word: no mark
#define RULM_SETZOOM 1027     // (0, MAKELONG(numerator, denominator))
#define RULM_SETORIGIN 1028   // (origin, 0)
#define RULM_SETMARGINS 1029  // (0, MAKELONG(left mark, right mark))
#define RULM_SETUNIT 1032     // (0 inch / 1 centimetre, 0): the scale's unit
#define RULM_SETTALL 1033     // (0 / 1, 0)
#define RULM_SETSPAN 1034     // (0, MAKELONG(start, width)); start from the left end
#define RULM_HSCROLLED 1035   // (old position - new position, 0): the canvas scrolled
#define RULM_SETTABS 1036     // (0, far ruler tab array or 0)
#define RULM_GETTABS 1037     // (0, far buffer of 4 + 8 x count bytes)
#define RULM_GETTABCOUNT 1038
#define RULN_TABSCHANGED 0x301
#define RULN_TABDIALOG 0x302
typedef LRESULT(CALLBACK* RULERNOTIFYPROC)(HWND ruler, UINT code);
#pragma pack(push, 1)
struct CtrlRulerCreate {  // the creation parameter
  WORD zoomNumerator;
  WORD zoomDenominator;
  SHORT leftMark;
  SHORT rightMark;
  BYTE zero[6];
  SHORT unit;  // 0 inch, 1 centimetre
  SHORT one;
};
struct CtrlRulerTab {
  WORD position;  // from the span's start
  WORD width;
  WORD kind;      // 0, 1 or 2
  WORD passed;    // kept as given
};
#pragma pack(pop)
static_assert(sizeof(CtrlRulerCreate) == 18 && sizeof(CtrlRulerTab) == 8);

extern "C" {

// Registers the classes; version 31 and flags -1 are what the hosts pass. Nonzero on success.
BOOL CtrlInit(int version, int flags);
void CtrlStartUp();
void CtrlTerminate();

// The default handling a dialog procedure hands its unhandled messages to (TRUE: handled).
BOOL CtrlDefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Draws an owner-drawn QZ button (bitmap caption or text) for its WM_DRAWITEM.
BOOL CtrlOwnerDraw(const DRAWITEMSTRUCT* dis);
// Draws a list or combo item: background and focus, an optional bitmap (with a mask:
// white = transparent) vertically centred at the left, and the text (the item's own when
// text is null) from rcItem.left + indent. The area left of the indent is touched only to
// draw the bitmap, so a caller may paint a swatch there.
void CtrlDrawListItem(const DRAWITEMSTRUCT* dis, LPCSTR text, HBITMAP bitmap, HBITMAP mask,
                      int indent);
// A raised (or sunken) frame `width` pixels wide inside rc.
void CtrlDraw3DRect(HDC hdc, const RECT* rc, BOOL raised, int width);
// An etched line or frame: horizontal/vertical separator when rc is 1 or 2 pixels thin.
void CtrlDraw3DRectEx(HDC hdc, const RECT* rc, BOOL raised, int width, int etched);
// Draws a bitmap at (x, y) with every pixel of colour `key` shown in the DC's background
// colour (a selected list item's highlight, for instance).
void CtrlDrawTransparentBitmap(HDC hdc, HBITMAP bitmap, int x, int y, COLORREF key);
// Gives a QZ static a bitmap to show instead of its text (0 removes it); answers the old one.
HBITMAP CtrlSetBitmap(HWND control, HBITMAP bitmap);

// Loads a BMP or PNG file into the slot (emptied first). Nonzero when the file is a usable
// picture; the slot stays empty otherwise.
BOOL CtrlLoadPicture(CtrlPicture* slot, LPCSTR fileName);
void CtrlFreePicture(WORD hPicture);
// Draws a loaded picture stretched into rc.
BOOL CtrlDrawPictureDib(HDC hdc, const RECT* rc, WORD hPicture);
// Draws a box frame (style 1 single, 2 double, each line `unit` device pixels wide) and,
// with a picture, the picture inside it placed by the page-entry flags: 4 and 8 both set,
// natural size scaled by the percentages, centred where it fits and anchored at the left
// or top where it does not; 1 and 2 both set, proportional and centred; else stretched.
BOOL CtrlDrawPicture(HDC hdc, const RECT* frame, WORD borderStyle, int unit, WORD hPicture,
                     WORD placement, WORD horizontalScale, WORD verticalScale);

}  // extern "C"
