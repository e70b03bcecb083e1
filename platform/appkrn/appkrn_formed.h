// The kernel's form editor: the calls a form document makes to have its windows laid
// out, converted, decorated and marked, and the numbered hooks through which the editor
// calls the document back.
//
// Form coordinates are 16-bit words in thousandths of an inch as laid out on the
// reference screen, whose screen font has a character box of JFED_REFCHARCX x
// JFED_REFCHARCY pixels. A form converts with the character box of the screen it is
// shown on (its "scale", JFEDGETCHARBOXOFSCREENFONT): a screen with a larger font shows
// the same form proportionally larger, so that texts keep fitting their fields. A null
// or empty scale means the reference box. One pixel is more than one unit at any box
// below 70 pixels, so pixels -> units -> pixels gives back the same pixel.
//
// The text form of a coordinate is inches with up to three decimals ("1.25", "-0.005",
// "2"); JFEDCOORDOFSTR reads what JFEDSTROFCOORD writes back to the same value, and also
// takes ',' as the decimal sign, rounding more than three decimals to the nearest unit.
//
// Per-window data of the editor ("our" window longs and words, the font and colours the
// editor gave a window) lives beside the window, not in its class's extra bytes, so
// that any window the editor manages has it. It is tied to the window's life: a window
// handle that was destroyed and handed out again starts with empty data.
//
// Hooks are installed once per process (JFEDSETHOOK); a hook that is 0 gets the
// editor's own answer, listed beside each hook type below.
#pragma once

#include "platform/win/win.h"

// The reference character box (the screen font of the 96-dpi screen).
#define JFED_REFCHARCX 7
#define JFED_REFCHARCY 16

// Axes of the coordinate conversions.
#define JFED_AXIS_X 0
#define JFED_AXIS_Y 1

// Window kinds, numbered like the form's object types.
#define JFED_KIND_FORM 1
#define JFED_KIND_TABLE 3
#define JFED_KIND_FIELD 4
#define JFED_KIND_MULTILINE 5
#define JFED_KIND_OPTION 7
#define JFED_KIND_CHECKBOX 8
#define JFED_KIND_GROUP 9
#define JFED_KIND_STATIC 12
#define JFED_KIND_COLUMN 13
#define JFED_KIND_LIST 14
#define JFED_KIND_COMBO 15
#define JFED_KIND_FRAME 16
#define JFED_KIND_LINE 17
#define JFED_KIND_PICTURE 18
// What JFEDWINDOWTYPEFAST answers for a form window.
#define JFED_KIND_FORMFAST 66

// Form flags (JFEDSETFORMFLAGS); the value is a mask of bits set or cleared together.
#define JFED_FF_SNAPTOGRID 0x0004
#define JFED_FF_FORM 0x0100      // the window is the root of a form
#define JFED_FF_SHOWGRID 0x0202  // the grid is drawn (and kept when the form repaints)

// Global flags (JFEDSETGLOBALFLAGS).
#define JFED_GF_KEEPTOOL 0x0001  // the drawing tool stays selected after a child is drawn
#define JFED_GF_TABORDER 0x0002  // the tab-order dialog is open: clicks set the order

// A colour of JFEDSETWINDOWCOLORS that the window does not have of its own.
#define JFED_NOCOLOR 0x30000000L

// Font style bits of JFEDSETWINDOWFONT (the form's font record).
#define JFED_FONT_ITALIC 0x02
#define JFED_FONT_UNDERLINE 0x04
#define JFED_FONT_BOLD 0x08
#define JFED_FONT_STRIKEOUT 0x10

// Size of "our" per-window store: longs at 0 and 4, words at 0, 2, 4 and 6 (overlapping,
// as a window's extra bytes do).
#define JFED_OURBYTES 8

// Hook numbers.
#define JFEDHOOK_MSGFILTERTOP 0
#define JFEDHOOK_MSGFILTERBOTTOM 1
#define JFEDHOOK_CREATEFORMCHILD 3
#define JFEDHOOK_VALIDATEUSEREDIT 4
#define JFEDHOOK_CLOSEEXTDESIGNEDIT 5
#define JFEDHOOK_MARK 6
#define JFEDHOOK_UNMARKALL 7
#define JFEDHOOK_CANSHIFTMARKCHILD 9
#define JFEDHOOK_GETFORMPAGELAYOUT 11
#define JFEDHOOK_CHANGEDESIGNTEXT 12
#define JFEDHOOK_NOTIFY 14
#define JFEDHOOK_SAVEFORMCHILDPOSITION 15
#define JFEDHOOK_PRINTWINDOW 16
#define JFEDHOOK_WINDOWATTRIBUTE 21
#define JFEDHOOK_WINDOWICON 22
#define JFEDHOOK_SHOWMARKEDSTATUS 23
#define JFEDHOOK_CANEDITWINDOW 24
#define JFEDHOOK_SETUSERCURSOR 25
#define JFEDHOOK_DUPLICATEMARKEDCHILDREN 26
#define JFEDHOOK_VALIDATETABLEROW 27
#define JFEDHOOK_GETFORMCLIENTSIZE 28
#define JFEDHOOK_TRUNCATESTRING 30
#define JFEDHOOK_USEREVENT 32
#define JFEDHOOK_MODIFYDIALOGLIST 34
#define JFEDHOOK_QUERYOBXMCLIENT 36
#define JFEDHOOK_TABORDER 37
#define JFEDHOOK_GETINPUTMASK 40
#define JFEDHOOK_MOVETO 46
// Hook numbers run from 0 to JFEDHOOK_COUNT - 1; the numbers not named above hold no
// call of the editor and are kept only so that installing 0 there is accepted.
#define JFEDHOOK_COUNT 48

// Attributes asked of hook 21.
#define JFED_ATTR_EDITABLE 2
#define JFED_ATTR_4 4

// Edit commands of JFEDEDITCANDOCOMMAND / JFEDEDITDOCOMMAND.
#define JFED_EDIT_CUT 768
#define JFED_EDIT_COPY 769
#define JFED_EDIT_PASTE 770
#define JFED_EDIT_CLEAR 771
#define JFED_EDIT_UNDO 772

// The design password field of a form file.
#define CYPH_PASSWORDFIELD 9

// User events of hook 32.
#define JFED_EVENT_TABLENOTIFY 2
#define JFED_EVENT_EDITBEGUN 3
#define JFED_EVENT_FOCUSLOST 5
#define JFED_EVENT_FOCUSGAINED 6
#define JFED_EVENT_RUNINIT 100

// Edit action kinds asked of hook 24 before the editor acts on a child: a move (a drag
// or the arrow keys), a size (a handle or shift+arrows) and the in-place text edit. The
// kinds 1, 8 and 9 stand for what the form window does itself and are never asked about
// a child; 4, 5 and 7 are not asked by the editor.
#define JFED_ACTION_MOVE 2
#define JFED_ACTION_SIZE 3
#define JFED_ACTION_EDITTEXT 6

// Hook procedure types, with the editor's answer when the hook is 0.
// 0, 1: TRUE = consumed (the editor answers *result); 0 hook: not consumed.
typedef BOOL (*JFEDMSGFILTERPROC)(LRESULT* result, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// 3: the new child of a rectangle drawn with draw item `type`; 0 hook: nothing created.
typedef HWND (*JFEDCREATECHILDPROC)(HWND form, WORD type, const RECT* pixels);
// 4: TRUE accepted, FALSE refused (the field keeps the focus); 0 hook: accepted.
typedef BOOL (*JFEDVALIDATEPROC)(HWND window, WORD reserved, LONG row);
// 5: 0 hook: TRUE.
typedef BOOL (*JFEDCLOSEEXTEDITPROC)(void);
// 6 mark, 7 unmark all: 0 hook: the editor marks or unmarks the window itself.
typedef LRESULT (*JFEDWINDOWPROC)(HWND window);
// 9, 23: 0 hook: TRUE.
typedef BOOL (*JFEDWINDOWTESTPROC)(HWND window);
// 11: 0 hook: one page of the form's client size in form coordinates.
typedef void (*JFEDPAGELAYOUTPROC)(HWND window, int* pages, int* width, int* height);
// 12: after an in-place text edit; 0 hook: the window takes the text (TRUE).
typedef BOOL (*JFEDCHANGETEXTPROC)(HWND window, LPCSTR text, WORD reserved);
// 14: what the editor reports (0 hook: nothing): code 5 no memory for what the user
// asked of a child (its in-place edit); code 8 a press on a child or the form
// that the editor leaves to the form (a 0, b WM_RBUTTONDOWN or WM_LBUTTONDBLCLK);
// codes 12 and 13 (a 1 move, 2 size) bracket every design move or size.
typedef void (*JFEDNOTIFYPROC)(HWND window, WORD code, WORD a, WORD b, WORD c, WORD d);
// 15 (after a move or size), 16 (print window): 0 hook: nothing.
typedef void (*JFEDWINDOWNOTIFYPROC)(HWND window);
// 21: 0 hook: editable (2) TRUE, 4 FALSE, others TRUE.
typedef BOOL (*JFEDATTRIBUTEPROC)(HWND window, WORD attribute);
// 22: 0 hook: the system's application icon.
typedef HICON (*JFEDICONPROC)(HWND window);
// 24: may the window be edited in design action `kind` (JFED_ACTION_*); 0 hook: TRUE.
typedef BOOL (*JFEDCANEDITPROC)(HWND window, WORD kind);
// 25: a cursor of the form's own, 0 = the editor's cursor; 0 hook: 0.
typedef HCURSOR (*JFEDCURSORPROC)(HWND window, int hitTest);
// 26: 0 hook: nothing duplicated.
typedef LRESULT (*JFEDDUPLICATEPROC)(HWND window, int dx, int dy);
// 27: 0 hook: TRUE.
typedef BOOL (*JFEDTABLEROWPROC)(HWND table, LONG row);
// 28: 0 hook: the client size.
typedef void (*JFEDCLIENTSIZEPROC)(HWND window, int* width, int* height);
// 30: 0 hook: byte length - 1 becomes NUL.
typedef void (*JFEDTRUNCATEPROC)(LPSTR text, int length);
// 32: 0 hook: 0.
typedef LRESULT (*JFEDUSEREVENTPROC)(HWND window, WORD event, WPARAM wParam, LPARAM lParam);
// 34: a modeless dialog of the form opens (TRUE) or closes; 0 hook: nothing.
typedef void (*JFEDDIALOGLISTPROC)(HWND window, BOOL open);
// 36: 0 hook: 0.
typedef LONG (*JFEDOBXMCLIENTPROC)(HWND window);
// 37: the tab-order dialog's protocol (kinds below, `entries` a JFEDTABORDERENTRY
// array); 0 hook: 0.
typedef LRESULT (*JFEDTABORDERPROC)(HWND dialog, WORD kind, HWND window, void* entries, WORD reserved, WORD count);
// 40: 0 hook: no mask (FALSE, *word = 0).
typedef BOOL (*JFEDINPUTMASKPROC)(HWND window, LPSTR buffer, WORD* word);
// 46: marked children dragged out of their form and released over another window
// (code 1 asks, then 2 move or, with Ctrl, 3 copy): the drop point on the screen, the
// press point's offset from the marked children's top left, the target (the form
// window the point lies in, else the window there), the source form. The children
// are back where the drag began by then; moving them there is the form's.
// 0 hook: code 1 TRUE, others FALSE.
typedef LRESULT (*JFEDMOVETOPROC)(WORD code, int screenX, int screenY, int offsetX, HWND target,
                                  int offsetY, HWND source);

// The tab-order dialog asks hook 37, with the window it was opened for:
//   4 how many children take part (the answer), 5 fill `count` entries (answer: how
//   many were written), 2 the user accepted (the form answers with
//   JFEDSAVETABORDERCHANGES), 3 apply the positions in the entries, 1 the dialog closes.
#define JFED_TABORDER_CLOSED 1
#define JFED_TABORDER_ACCEPTED 2
#define JFED_TABORDER_APPLY 3
#define JFED_TABORDER_COUNT 4
#define JFED_TABORDER_FILL 5
#pragma pack(push, 1)
struct JFEDTABORDERENTRY {
  WORD window;    // HWND
  WORD position;  // from 1: the form writes the present one, the dialog the new one
  WORD changed;   // the form's
  DWORD reserved;
};
#pragma pack(pop)
static_assert(sizeof(JFEDTABORDERENTRY) == 10);

// Create parameters of the editor's windows (all kinds but the table window).
#define JFED_CP_RUNMODE 0x0001
#define JFED_CP_MARKED 0x0002
struct JFEDCREATEPARAMS {
  WORD kind;
  WORD flags;
  LPVOID object;
};

// Messages of picture windows (kind 18).
#define JFEDPM_RESET 1081       // shows nothing (no object, no icon)
#define JFEDPM_SETOBJECT 1574   // lParam: JFEDPICTUREOBJECT*, or with JFED_PICTURE_ICON the icon's name
#define JFEDPM_SETDISPLAY 1575  // wParam JFED_PICTURE_FIT / _OWNSIZE, lParam MAKELONG(x, y) zoom percent or 0
#define JFEDPM_SETSCALE 1579    // lParam: the scale flags below in the high word
#define JFEDPM_GETOBJECT 1583   // answers the object shown, 0 for none
#define JFED_PICTURE_ICON 5
#define JFED_PICTURE_BOUND 0x0820    // object modes of JFEDPICTUREOBJECT
#define JFED_PICTURE_UNBOUND 0x0920
#define JFED_PICTURE_NONE 0x0010
#define JFED_PICTURE_FIT 2       // stretched over the window
#define JFED_PICTURE_OWNSIZE 4   // at its own size (times the zoom)
#define JFED_PICTURE_KEEPASPECT 0x4000  // fitting keeps the picture's proportions
#define JFED_PICTURE_CENTRE 0x2000      // centred in the window
struct JFEDPICTUREOBJECT {
  WORD mode;
  DWORD object;  // the object manager's handle
};

// Line and frame styles of JFEDLINEPAINT / JFEDFRAMEPAINT: the low three bits are the
// width in pixels (0 draws 1), the rest the kind; a frame of kind 0 draws nothing, and
// JFED_STYLE_ROUNDED gives a frame corners with a radius. Line, frame and picture windows
// draw with their window style until message JFEDM_SETDRAWSTYLE (wParam: redraw; lParam
// the style) gives them one; they answer it nonzero.
#define JFEDM_SETDRAWSTYLE 1025
#define JFED_STYLE_WIDTH 0x00007
#define JFED_STYLE_ROUNDED 0x00010
#define JFED_STYLE_SOLID 0x00200
#define JFED_STYLE_DROPSHADOW 0x00400
#define JFED_STYLE_ETCHED 0x10000
#define JFED_STYLE_RAISEDSHADOW 0x20000

// The form's background-window search (the form's FETGETBKGDWINDOW): code 5 answers the
// first background window among the children of `object`, code 2 the next one after
// `window` among its siblings; 0 when there is none.
#define JFED_BKGD_NEXT 2
#define JFED_BKGD_FIRST 5
typedef HWND (*JFEDBKGDWINDOWPROC)(WORD unused, HWND window, WORD code, LPVOID object);

// A form's scale: the character box of the screen font in pixels.
struct JFEDCHARBOX {
  SHORT cx;
  SHORT cy;
};

extern "C" {

// ---- Coordinates ----
// The character box of the font of `window`'s screen (0: the screen).
void JFEDGETCHARBOXOFSCREENFONT(HWND window, JFEDCHARBOX* box);
// Pixels of a form coordinate on an axis at a scale, and back (rounded to the nearest;
// coordinates beyond a word are held at its limits).
int JFEDPIXELOFCOORD(int coord, WORD axis, const JFEDCHARBOX* scale);
int JFEDCOORDOFPIXEL(int pixels, WORD axis, const JFEDCHARBOX* scale);
// The text of a coordinate in a buffer of `size` bytes (at least 8 always suffice);
// answers its length, 0 when it does not fit (the buffer then holds "").
int JFEDSTROFCOORD(int coord, LPSTR buffer, int size);
// TRUE with *coord set when the text is a coordinate; FALSE (and *coord untouched) when
// it is not a number of inches or lies beyond what a form coordinate holds.
BOOL JFEDCOORDOFSTR(LPCSTR text, int* coord);
// How many device pixels a screen pixel of a bitmap takes on `dc` (1 on the screen).
int JFEDGETBITMAPMULTIPLIER(HDC dc);

// ---- Form and global flags ----
// Sets (on) or clears the bits of `flags` for a form window; FALSE for no window.
BOOL JFEDSETFORMFLAGS(HWND form, WORD flags, BOOL on);
WORD JFEDGETFORMFLAGS(HWND form);
BOOL JFEDSETGLOBALFLAGS(WORD flags, BOOL on);
WORD JFEDGETGLOBALFLAGS(void);

// ---- Our window longs and words ----
// Get answers 0 and Set does nothing (answering 0) for a window that does not exist or
// an offset outside the store; Set answers the previous value.
LONG JFEDGETOURWINDOWLONG(HWND window, int offset);
LONG JFEDSETOURWINDOWLONG(HWND window, int offset, LONG value);
WORD JFEDGETOURWINDOWWORD(HWND window, int offset);
WORD JFEDSETOURWINDOWWORD(HWND window, int offset, WORD value);

// ---- Fonts and colours ----
// Gives the window a font of the face, point size (at the screen's vertical dpi) and
// style bits; the editor owns the font and deletes the one it gave before. `asDefault`:
// the font is also the one children drawn later in this window start with. FALSE
// when the window does not exist or no font could be made (the window keeps its font).
BOOL JFEDSETWINDOWFONT(HWND window, LPCSTR face, int pointSize, BYTE style, BOOL redraw, BOOL asDefault);
// The font the editor gave the window (0: none); the default font for new children.
HFONT JFEDGETWINDOWFONT(HWND window);
HFONT JFEDGETDEFAULTFONT(HWND window);
// The colours the window paints with; FALSE for no window. JFED_NOCOLOR stands for a
// colour the window has none of its own: its text is then in the system's window text
// colour and its background is its parent's (a hollow window shows what lies behind).
BOOL JFEDSETWINDOWCOLORS(HWND window, COLORREF text, COLORREF background, BOOL redraw);
// FALSE (and the system's window colours) when the editor gave the window none; a
// JFED_NOCOLOR is answered as what it stands for.
BOOL JFEDGETWINDOWCOLORS(HWND window, COLORREF* text, COLORREF* background);
// The brush of the window's background colour (owned by the editor): for JFED_NOCOLOR
// its parent's; 0 when there is none.
HBRUSH JFEDGETWINDOWBRUSH(HWND window);
// The system colours changed: brushes are made again and the editor's windows redrawn.
void JFEDSYSCOLORCHANGE(void);

// ---- Child windows ----
// The window class of a kind's windows into `buffer` (at least 32 bytes); FALSE for a
// kind the editor does not draw. The middle arguments are kept for callers and unused.
BOOL JFEDGETDRAWITEMCLASS(WORD kind, WORD variant, WORD version, LPSTR buffer);
// The default style of a kind's windows (0 for an unknown kind).
DWORD JFEDGETDRAWITEMDWORD(WORD kind, WORD variant, WORD version);
// Takes a window of the kernel's table control into the form: it becomes a table
// window (kind 3) whose messages pass the filter hooks, run mode after JFED_CP_RUNMODE
// in `flags`, marked or not, and its column windows become table columns (kind 13).
// FALSE for a window of another class.
BOOL JFEDINITTABLE(HWND table, WORD flags, BOOL marked, WORD reserved);
// The kind of one of the editor's windows (a form answers 1), 0 for other windows.
WORD JFEDWINDOWTYPE(HWND window);
// The kind as created, without normalising (a form created as kind 66 answers 66).
WORD JFEDWINDOWTYPEFAST(HWND window);
BOOL JFEDISFEDWINDOW(HWND window);
// One of the editor's field windows that edits text (kinds 4 and 5).
BOOL JFEDISEDITWINDOW(HWND window);
// The outermost form window that holds the window (the window itself for a form), 0
// when it lies in none.
HWND JFEDGETTOPLEVELFEDWINDOW(HWND window);
// Lines, frames and group boxes lie behind the other children (background kinds) and,
// being outlines, are not brought to the top when marked (hollow kinds).
BOOL JFEDISBKGDWINDOWTYPE(WORD kind);
BOOL JFEDISHOLLOWWINDOWTYPE(WORD kind);
// Puts the background windows of the form's object (found through `search`) behind
// every other child, the first found in front of the later ones.
BOOL JFEDORDERBKGDWINDOWS(HWND form, JFEDBKGDWINDOWPROC search, LPVOID object);
// The same after one background child was added to `parent`.
BOOL JFEDORDERONEBKGDWINDOW(HWND parent, HWND child, JFEDBKGDWINDOWPROC search, LPVOID object);
// The origin of the form's coordinates in the window's client area (the form's scroll
// position turned negative; `which` 1 is the only one used).
POINT JFEDGETFORMPOINT(HWND window, WORD which);
// The window's rectangle in its parent's client coordinates.
BOOL JFEDGETWINDOWRECTINPARENT(HWND window, RECT* rect);
// Draw a line from (left, top) to (right, bottom), or a frame on the rectangle, in the
// DC's text colour with a style above.
void JFEDLINEPAINT(HDC dc, const RECT* rect, DWORD style);
void JFEDFRAMEPAINT(HDC dc, const RECT* rect, DWORD style);

// ---- Design mode ----
// Marks or unmarks one child (its handles drawn or erased); FALSE for no editor window.
BOOL JFEDMARKWINDOW(HWND window, BOOL mark);
BOOL JFEDISWINDOWMARKED(HWND window);
// Commits the in-place text edit of a child when one is open (a double click on a text
// child opens it); the edit window while it is open, else 0.
BOOL JFEDCLOSEDESIGNEDIT(void);
HWND JFEDGETDESIGNEDIT(void);
// Ends a mark rectangle being drawn on the form without marking; FALSE when none is.
BOOL JFEDSETMARKRECTEMPTY(HWND form);
// Moves and sizes a child in design mode, its handles following.
BOOL JFEDMOVECHILDWINDOWDESIGN(HWND window, int x, int y, int width, int height, BOOL repaint);
// Selects the tool a click on the form draws with: a child kind 3-18, 24 the duplicator
// (dragging marked children asks hook 26 for copies at the offset), or 0, 23 and 25 for
// the pointer; FALSE (nothing changed) for other numbers. A tool that drew or
// duplicated goes back to the pointer unless the keep-tool global flag is set.
BOOL JFEDSELECTDRAWITEM(WORD item, BOOL reserved);
WORD JFEDGETDRAWITEM(void);
// Alignment of the marked children of a form: 1 left, 2 centre, 3 right, 4 top,
// 6 bottom edges (two marked at least), 7 horizontal and 8 vertical even spacing (three
// at least). Moving them is bracketed by hook 14 codes 12 and 13 and reported to hook 15.
BOOL JFEDCANALIGNWINDOWS(HWND form, WORD kind);
BOOL JFEDALIGNWINDOWS(HWND form, WORD kind);
// Scrolls the form that holds `window` until the rectangle around its marked children
// (a marked table column counts as its table) is in view, the nearest edge first;
// FALSE when nothing is marked there.
BOOL JFEDAUTOSCROLLMARKRECT(HWND window);
// The page lines of the form that holds `window` are wiped and drawn again from a fresh
// page layout (hook 11), the scroll ranges with them; the form calls it after children
// went, so that no line stays where no page ends any more. Forms scroll over their
// layout (the pages stacked downwards) by WM_HSCROLL and WM_VSCROLL; the layout is asked
// again when the form is sized and when a design move, size, drawing or duplication ends.
BOOL JFEDERASEPAGELINES(HWND window);
// Repaints one of the editor's windows with its handles.
BOOL JFEDINVALIDATEWINDOW(HWND window);

// ---- Tab order ----
// Opens the modeless tab-order dialog over `owner` for the children of `window` (one
// dialog at a time: an open one is closed first); 0 when it could not be made. The
// list's buttons move the selected child up or down; while the form has set the
// tab-order global flag, clicking the form's children one after the other gives them
// the places 1, 2, ... OK reports kind 2; Cancel, WM_CLOSE or destroying it kind 1.
HWND JFEDCREATETABORDERDLG(HWND owner, HWND window, WORD reserved1, WORD reserved2);
// Writes the dialog's order into the entries and has the form apply it (kind 3); FALSE
// for a window that is not the open tab-order dialog.
BOOL JFEDSAVETABORDERCHANGES(HWND dialog);

// ---- Run mode ----
// Asks the validation hook about the field that holds `focus`, or hook 27 about the
// current row of the run-mode table window that holds it (TRUE when it is neither).
BOOL JFEDVALIDATEUSEREDIT(HWND focus);
// The form passes on what its table windows notify (TBLN_*, with the notification's
// argument). In run mode a table column is a field whose value is the current cell: an
// edit begun in it (or a cell pasted) is its first change (modified flag, user event 3
// once), an edited cell its focus loss (hook 4 with the cell's row; accepted: user
// event 5); every notification then reaches the form as user event 2 (wParam the
// table's control id, lParam MAKELONG(table, code)). FALSE for no table window.
BOOL JFEDPASSTABLENOTIFICATION(HWND table, WORD code, LPARAM argument);
// The field's modified flag: set by the user's first change (user event 3 then), kept
// until the form clears it.
BOOL JFEDISWINDOWMODIFIED(HWND window);
BOOL JFEDSETWINDOWMODIFIEDFLAG(HWND window, BOOL flag, WORD reserved);
// The first visible, enabled tab stop among the window's children. In run mode Tab in a
// field moves the focus to the next tab stop among the form's children in their order
// (Shift+Tab to the one before), round the end.
HWND JFEDGETFIRSTTAB(HWND window);
// The edit commands on the field edit that has the focus: whether one can act now
// (cut and clear need a selection and a writable field, paste text on the clipboard,
// undo something to undo), and doing it (FALSE when it could not act).
BOOL JFEDEDITCANDOCOMMAND(WORD command);
BOOL JFEDEDITDOCOMMAND(WORD command);

// ---- Pictures and the object manager's objects ----
// Whether a picture window shows anything (an object or its placeholder icon).
BOOL JFEDWINDOWHASPICTURE(HWND window);
// Ties an object to the window that shows it (0: unties it); FALSE for no object or a
// window that does not exist.
BOOL JFEDSETWINDOWOFOBJECT(HWND window, DWORD object);
// The form's flags of an object (set, cleared, any of `flags` set), kept beside the tie.
BOOL JFEDQUERYOBJECTFLAGS(DWORD object, WORD flags);
BOOL JFEDSETOBJECTFLAGS(DWORD object, WORD flags, BOOL on);
// The object manager's report about an object (OBXMNOTIFYPROC's arguments) that the
// form does not handle itself: the window tied to the object is repainted, and a release
// (OBXN_RELEASE) unties it. Answers 1.
LONG JFEDOBXMNOTIFY(DWORD value, DWORD object, WORD code, LPVOID instance);

// ---- Design password and the text scrambler ----
// A form's design password goes into its CYPH_PASSWORDFIELD-byte field as a salted slow
// hash (all zero for none) and is only ever checked against a guess, never read back.
BOOL CYPHHASHPASSWORD(LPCSTR password, BYTE* field, int size);
BOOL CYPHCHECKPASSWORD(LPCSTR password, const BYTE* field, int size);
BOOL CYPHHASPASSWORD(const BYTE* field, int size);
// Scrambles the first `length` bytes of a text in place (up to its NUL); the same call
// with the same key restores it, and an empty text stays empty. It hides nothing from
// anyone who has the program: never use it for a password or any other secret.
void CYPHENCODEDECODE(LPSTR text, LPCSTR key, int length);

// ---- Hooks ----
// Installs a hook (0 removes it); answers the one it replaces. Numbers outside
// 0..JFEDHOOK_COUNT-1 are refused (0, nothing changed).
FARPROC JFEDSETHOOK(WORD hook, FARPROC proc);
FARPROC JFEDGETHOOK(WORD hook);
// Installs a slot of a table window's control (the slot numbers of TBLM_SETPROC); FALSE
// for no table window or a slot the control does not have.
BOOL JFEDSETTABLEHOOK(HWND table, WORD slot, FARPROC proc);

}  // extern "C"
