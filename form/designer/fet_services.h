// The services of the form designer that the form core calls, each declared once with its
// contract, all of them built (form/core/form_placeholders.cpp, where a service not built
// would answer its failure value with a log note, lists none). The designer's form-editor
// hooks that it has no answer for are 0 in FetDesignHooks, so that the editor's own answer
// applies.
#pragma once

#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_formed.h"

struct FormDocument;

// ---- Classes and start ----
ATOM FetRegisterLinkClass(HINSTANCE instance);
ATOM FetRegisterPanelClass(HINSTANCE instance);
ATOM FetRegisterToolboxClass(HINSTANCE instance);
void FetRegisterClipboardFormats();
// Frees the undo buffer and its saved blocks.
void FetUndoTerm();

// ---- Tools, plan mode and palettes ----
// The layout protocol between a floating panel ("JFPanel") and its children: the child's
// preferred size (width low, height high; 0 takes no room), and its placement at a y
// position with the width available (wParam y, lParam width; the answer: height taken).
#define PNLM_GETSIZE 1225
#define PNLM_LAYOUT 1226
// "JFToolbox": a grid of bitmap cells, at most one selected; it owns its bitmaps. The
// parent hears of a selection change as WM_COMMAND (id, MAKELONG(window, 1)).
#define TBXM_ENABLE 1025     // (cell, flag) -> 0; 0xFFFD bad cell, 0xFFFE no state
#define TBXM_GETBITMAP 1026  // (cell) -> bitmap, 0 for a bad cell
#define TBXM_GETSEL 1027     // -> cell, 0xFFFF none
#define TBXM_GETGRID 1028    // -> MAKELONG(rows, columns)
#define TBXM_GETSIZE 1029    // (0, MAKELONG(cell width, height); -1, -1 square cells of the first bitmap's height) -> MAKELONG(width, height)
#define TBXM_SETBITMAP 1030  // (cell, bitmap) -> the old bitmap, 0 for a bad cell
#define TBXM_SELECT 1031     // (cell, MAKELONG(select, notify)) -> 0; 0xFFFE no bitmap or disabled, 0xFFFD bad cell
#define TBXM_SETGRID 1032    // (0, MAKELONG(rows, columns)) -> 0, 0xFFFE no memory
#define TBXN_SELCHANGE 1
#define TBXS_TOGGLE 0x0001L  // a click on the selected cell deselects it
#define TBXS_WHITE 0x0002L   // white background, black text
// Panel style bits (low word of a "JFPanel" template's style).
#define PNLS_CAPTIONMASK 0x000FL  // 0 none, 1 solid, 2 lines, 4 pattern
#define PNLS_SYSTEMBOX 0x0010L
#define PNLS_SHADOW 0x0020L
#define PNLS_NOCLOSE 0x0100L
// The tool palette's messages (sent to the palette window, FormDocument::toolPalette).
#define PALM_REFRESH 1227           // (0 current object, 1 selected object tool, 2 container in table-column mode)
#define PALM_HASCHOICE 1228         // (0 data tools only, else any tool; far WORD out: 1 a choice can be bound)
#define PALM_GETCHOICE 1229         // (0, far zero-filled buffer): table, column pairs, double-null ended
#define PALM_CHOICESIZE 1231        // (0, far WORD out): the buffer size PALM_GETCHOICE needs
#define PALM_REDRAWCATEGORIES 1232  // repaints the attribute list
#define PALM_RESETPOINTERTOOL 1233
#define PALM_RESETOBJECTTOOL 1234
#define PALM_SHOWOBJECT 1235  // (new column-choice-pending flag, far table window object)
// The palette's tool boxes: 150 the pointer tools, 151 the object tools.
#define PALC_POINTERTOOLS 150
#define PALC_OBJECTTOOLS 151
// MAKELONG(cell, box) of a tool command: box 1 the pointer tools, 0 the object tools;
// -1 in both words for other commands.
DWORD FetToolIndexOfCommand(WORD command);
// The default font (FORMFONT_OBJECT, FORMFONT_LABEL) the objects drawn with the tool get;
// 0 for the pointer tools and the tools drawing with neither.
WORD FetToolDefaultFont(WORD command);
// Moves the menu's check mark from the box's recorded tool to the command and records it.
void FetSetToolMenuCheck(FormDocument* document, HMENU menu, WORD command);
// A tool command selects the form editor's draw item and becomes the document's current
// tool, the only tool checked in the frame's menu; FALSE for other commands.
BOOL FetSelectToolCommand(FormDocument* document, WORD command);
// 0 cancelled, else the wizard's result (1 or 2).
int FetRunNewFormWizard(HWND mdiClient, FormDocument* document);
// Frees the wizard's templates, its slot blocks and the state.
void FetFreeWizardState(struct WizardState* state);
// A new form's start, once its document window exists: the wizard's plan blocks become the
// form's plan (the document owns them until then); after "&Design" the form is generated
// from the slots at once, after "&Plan" plan mode opens on the plan and leaving it
// generates the form; without wizard blocks plan mode opens on an empty plan.
void FetStartNewForm(HWND documentWindow, FormDocument* document);
// The master's slot as data fields with labels, each dependent's as a table window; the
// wizard state goes. FALSE (after saying so) when nothing could be generated.
BOOL FetGenerateWizardForm(HWND documentWindow, FormDocument* document);
// The form window made again from the form object (after plan mode or generation).
void FetShowFormWindow(HWND documentWindow, FormDocument* document);
// Plan mode (plan_mode.cpp): the link window in place of the form window, loaded with the
// form's plan; leaving applies it ("PlanConflict" for the objects a change strands) and
// brings the form window back. FetApplyPlan: FALSE when the plan has no master (the plan
// window stays); TRUE also when a conflict dialog was cancelled (the old plan stays).
BOOL FetCreatePlanWindow(HWND documentWindow, FormDocument* document);
void FetEnablePlanMenus(FormDocument* document);
void FetEnableDesignRibbon(FormDocument* document);
void FetDestroyPlanWindow(FormDocument* document);
BOOL FetApplyPlan(HWND documentWindow, FormDocument* document);
void FetLeavePlanMode(HWND documentWindow, FormDocument* document);
// In plan mode: the palette's table list read again (a table or view was made or dropped
// on the database); nothing outside plan mode.
void FetRefillPlanPalette(FormDocument* document);
// In plan mode with the plan changed: the form counts as changed.
BOOL FetPlanChanged(const FormDocument* document);
// Before a save: a changed plan is applied and plan mode left, as leaving it does. FALSE
// when the plan cannot be applied or a conflict dialog was cancelled (nothing is saved).
BOOL FetApplyPlanBeforeSave(HWND documentWindow, FormDocument* document);
// 1 OK or All, 0 Cancel, -1 the dialog could not be run (the memory message shown).
int FetAskPlanConflict(HWND documentWindow, FormDocument* document);
BOOL CALLBACK DLGPLANCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The height of an owner-drawn list item of the palettes: a line of the kernel's
// variable-pitch font, which their lists show.
int FetPaletteItemHeight();
// Creates the document's palette when it has none (first placed at the document window's
// bottom right, then where it was left), selects the current object tool (show 1) or the
// pointer tool (0) and shows it without activating it.
void FetShowToolPalette(HWND documentWindow, FormDocument* document, BOOL show);
// Remembers the palette's place and destroys it.
void FetHideToolPalette(HWND documentWindow, FormDocument* document);
// The palette's dialog procedure (parameter: the FormDocument), its attribute items and
// the subclasses of its line (90), table box (180) and lists (70, 71).
BOOL CALLBACK DLGTOOLPALETTE(HWND palette, UINT message, WPARAM wParam, LPARAM lParam);
void FetDrawAttributeItem(const DRAWITEMSTRUCT* item);
LRESULT CALLBACK PALLINESUBPROC(HWND line, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PALCOMBOSUBPROC(HWND combo, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PALLISTSUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// Dialogs "PREFERENCES", "ObjectInfo", "DisplayDefaults": the dialog result.
int FetShowPreferencesDialog(HWND owner, FormDocument* document);
int FetShowObjectInfoDialog(HWND owner, FormDocument* document);
int FetShowDisplayDefaultsDialog(HWND owner, FormDocument* document);

// ---- Clipboard and undo ----
void FetUndo(HWND documentWindow);
void FetCopyMarked(HWND documentWindow, FormDocument* document, BOOL cut);
void FetPaste(HWND documentWindow, FormDocument* document);
// Nonzero when deleting may go on.
BOOL FetSaveMarkedForUndo(HWND documentWindow, FormDocument* document);
void FetClearUndo(HWND documentWindow);
// Whether the window has undo entries.
BOOL FetCanUndo(HWND window);
// Replaces the object of an old identity by the object in every undo entry of the window.
void FetUndoRemapObject(HWND window, DWORD oldIdentity, FormObject* object);

// ---- Marking ----
// Unmarks every marked child (of the parent for a table window); 0.
LRESULT FETUNMARKALL(HWND window);
// The first marked child, 0 when none.
FormObject* FetFindMarkedChild(HWND window, BOOL intoTables);
// The conflict dialogs "TableConflict" and "ColumnConflict" (parameter: the document's
// record handle in the low word, two option bytes above).
BOOL CALLBACK DLGTABLECONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGCOLUMNCONFLICT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Their list items "name<Tab>column reference": the name in the first half of the item
// (cut from its end until it fits), the reference in the second.
void FetDrawTableConflictItem(const DRAWITEMSTRUCT* item);
void FetDrawColumnConflictItem(const DRAWITEMSTRUCT* item);
typedef void (*FETMARKEDPROC)(HWND child, FormObject* object);
// Calls the procedure for every marked child but the excluded one; 0.
int FetForEachMarked(HWND window, HWND excluded, BOOL intoTables, FETMARKEDPROC procedure);
// Whether the child may join the marking (all marked children share one parent).
BOOL FETCANSHIFTMARKCHILD(HWND window);
// Hook 6: toggles the child's mark, or that of every windowed member of its outermost
// group; 1, 0 when the window has no object.
LRESULT FETMARKHOOK(HWND window);
// Hook 12: the text a check box, option button, group box or label was given in place
// becomes its caption (the document modified); 1, 0 when it could not be stored.
BOOL FETCHANGEDESIGNTEXT(HWND window, LPCSTR text, WORD reserved);
// Hook 15: the rectangle of a moved or sized child is stored in its object (the document
// modified).
void FETSAVEFORMCHILDPOSITION(HWND window);
// Converts a pixel rectangle relative to the parent window into form coordinates and
// stores it as FOMP_RECT.
BOOL FomSetRectFromPixels(FormObject* object, HWND parentWindow, const RECT* pixels);
// Moves (move 1) or copies the marked children of the source form window into the target
// form window: the group's top left at the drop point (screen) less the press offset.
void FetMoveMarkedTo(BOOL move, int screenX, int screenY, int offsetX, int offsetY, HWND target, HWND source);
// Whether the clipboard holds design data with records (flag 0: FALSE).
BOOL FetCanPaste(HWND window, BOOL flag);
// Whether a child of the type may be drawn: a table window needs a table chosen in the
// palette that is not the form's own (else message 620 and FALSE).
BOOL FetCheckTableWindowPlace(HWND window, FormDocument* document, WORD type);

// ---- Menus and run-mode edit commands ----
// The menus before the frame shows them: every item enabled exactly when the window
// carries its command out, the check marks, the Undo text, the kernel's file items and
// the Edit menu's object item.
void FetUpdateRunMenu(HWND documentWindow, HMENU menu, FormDocument* document);
void FetUpdateDesignMenu(HWND documentWindow, HMENU menu, FormDocument* document);
// Enables or grays every form command of the menu and its pop-ups (FormCommandHandled).
void FetUpdateMenuItems(HMENU menu, const FormDocument* document);
// The state rules of the menus in the document's mode (FormCommandHandled asks them):
// 1 the item may be enabled, 0 it is grayed, -1 the command's own state test decides.
int FetMenuItemRule(WORD command, const FormDocument* document);
int FetRunMenuRule(WORD command, const FormDocument* document);
// The Edit pop-up's object item (command 7368, where the menu has it) offers the verbs of
// the current picture's object, grayed without one.
void FetSetObjectVerbs(HWND documentWindow, HMENU menu, const FormDocument* document);
// Whether the run-mode Edit commands can act now: in the focused field's edit, or on the
// rows of the current table window's row cache (paste also needs text on the clipboard).
BOOL FetRunCanCopy(HWND documentWindow, FormDocument* document);
BOOL FetRunCanCut(HWND documentWindow, FormDocument* document);
BOOL FetRunCanPaste(HWND documentWindow, FormDocument* document);
BOOL FetRunCanClear(HWND documentWindow, FormDocument* document);
// Undo in the focused field; with a menu its Undo item gets the matching text.
BOOL FetRunCanUndo(FormDocument* document, HMENU menu);
// The row-cache id of the table window editing a long value now, 0 when none.
WORD FetFindLongEditTable(HWND documentWindow, FormDocument* document);
// Whether the command is one of the Edit menu's that a long value's editor takes while it
// is open (it sets their items itself).
BOOL FetIsLongValueCommand(WORD command);
void FetForwardTableNotify(HWND documentWindow, FormDocument* document, WPARAM wParam, LPARAM lParam);
// The run-mode Edit commands: in the focused field's edit, or on the table window's rows
// (a row copy or cut keeps the block it gave as the document's render cache); Delete with
// a caret takes the character behind it (at the end the one before it), with a selection
// exactly the selection; a bound picture is emptied.
void FetRunCopy(HWND documentWindow, FormDocument* document);
void FetRunPaste(HWND documentWindow, FormDocument* document);
void FetRunCut(HWND documentWindow, FormDocument* document);
void FetRunClear(HWND documentWindow, FormDocument* document);
void FetRunUndo(HWND documentWindow, FormDocument* document);
// Hook of the form's common dialogs (form_dialogs.cpp): at WM_INITDIALOG it sends the
// dialog message 4040 with 1 and centres the dialog over its owner, answering 1; 0 else.
UINT CALLBACK BUTTONHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Form-editor notifications ----
// The editor's notification (hook 14) in design mode: kind 4 the focus back from the
// ribbon, 5 and 6 no memory (message 11), 8 a right press or double click on a child,
// 12 and 13 (flag 1 move, 2 size) begin and end an undo entry.
void FetNotifyChild(HWND window, WORD kind, WORD flag, WORD code, WORD c, WORD d);
void FetNotifyIgnore(HWND window, WORD a, WORD b);

// ---- The automatic label ----
// The size (0, 0, width, height) of a one-line label text in the default label font.
void FetMeasureLabelText(FormDocument* document, LPCSTR text, RECT* rect);
// The label's rectangle beside the child (in the form window): position 0 left, 1 right,
// 2 above, 3 below; with `centre` a label left or right is centred on the child's height.
void FetPlaceLabelRect(HWND child, RECT* rect, WORD position, BOOL centre);
// Visible descendants of the window whose rectangles meet `rect` (at most `maximum`,
// stored in `windows` when given); how many.
int FetFindOverlappingChildren(HWND window, const RECT* rect, int maximum, HWND* windows);
// The label of a new data object (marked with it; grouped with AutoGroup Labels); 0 when
// none was made or the user declined one over another child.
FormObject* FetCreateAutoLabel(HWND documentWindow, FormObject* object);

extern "C" {
// The design hooks of the form editor (installed from FetDesignHooks).
HWND FETCREATEFORMCHILD(HWND formWindow, WORD type, const RECT* pixels);
LRESULT FETDUPLICATEMARKEDCHILDREN(HWND window, int dx, int dy);
BOOL FETCLOSEEXTDESIGNEDIT();
BOOL FETCANEDITWINDOW(HWND window, WORD kind);
BOOL FETISWINDOWMARKED(HWND window);
LRESULT FETTABORDERHANDLER(HWND dialog, WORD kind, HWND window, void* entries, WORD reserved, WORD count);
BOOL CALLBACK FWIRCALLBACK(HWND window, LPARAM search);
}

// The designer's form-editor hooks by number (3, 5, 6, 7, 9, 12, 15, 24, 26, 37), the
// procedure 0 while it is not built; the list ends with hook -1.
struct FetHookEntry {
  int hook;
  const char* name;
  FARPROC procedure;
};
const FetHookEntry* FetDesignHooks();

// ---- Dialogs and display records ----
// Dialog "Column": binds the current object (property 52) or names the column of its pick
// list or value set (any other property); nonzero when the property changed.
int FetShowColumnDialog(HWND owner, FormDocument* document, WORD property);
// The display dialogs of the object classes (display_dialogs.cpp): 1 after OK (the form
// then modified), 0 after Cancel or when the dialog could not be made.
int FetShowEditDisplayDialog(HWND owner, FormDocument* document);
int FetShowMultiDisplayDialog(HWND owner, FormDocument* document);
int FetShowMutDisplayDialog(HWND owner, FormDocument* document);
int FetShowListDisplayDialog(HWND owner, FormDocument* document);
int FetShowLineDisplayDialog(HWND owner, FormDocument* document);
int FetShowStaticDisplayDialog(HWND owner, FormDocument* document);
int FetShowGroupDisplayDialog(HWND owner, FormDocument* document);
int FetShowFrameDisplayDialog(HWND owner, FormDocument* document);
int FetShowTableDisplayDialog(HWND owner, FormDocument* document);
int FetShowPictureDisplayDialog(HWND owner, FormDocument* document);
int FetShowEditPropDialog(HWND owner, FormDocument* document);
int FetShowMultiPropDialog(HWND owner, FormDocument* document);
int FetShowListPropDialog(HWND owner, FormDocument* document, WORD property);
int FetShowCheckPropDialog(HWND owner, FormDocument* document, WORD property);
int FetShowRadioPropDialog(HWND owner, FormDocument* document, WORD property);
int FetShowPicturePropDialog(HWND owner, FormDocument* document, WORD property);
// Dialog "VerifyData" for the current field: `first` the value-set property of its rule
// (55), `second` that of its first colour rule (56).
int FetShowVerifyDialog(HWND owner, FormDocument* document, WORD first, WORD second);
// Dialog "DefineLookup".
int FetShowLookupDialog(HWND owner, FormDocument* document);
// Dialog "FORMAT": the form's format pictures (property 53) or input masks (54); nonzero
// when the list was stored.
int FetShowFormatDialog(HWND owner, FormDocument* document, WORD property);
// Dialogs "DataSet" and "ValueList" for the current object's pick list (205) or value set
// (55 to 58): 1 OK, 0 Cancel, -1 not made.
int FetShowDataSetDialog(HWND owner, FormDocument* document, WORD property);
int FetShowValueListDialog(HWND owner, WORD property, FormDocument* document);
// Fills a list (0) or combo box (1) from a value-list property (the values of a column, or
// the values typed in); nonzero when filled, 0 for no control or object or without the
// property.
BOOL FetFillListFromProp(HWND control, FormDocument* document, FormObject* object, WORD property, WORD combo);
// The answers of the column, frame and picture classes to FOMM_SETDISPLAY: the record
// given (44 bytes for a column, 8 for the others) is stored, else the stored one kept,
// else the default stored; a frame or picture sends its window the style it draws with.
// TRUE when the object has its record (frames and pictures: or the window took the style).
BOOL FetSetColumnDisplay(FormObject* column, const void* display, BOOL redraw);
BOOL FetSetFrameDisplay(FormObject* object, const void* display, BOOL redraw);
BOOL FetSetPictureDisplay(FormObject* object, const void* display, BOOL redraw);
// Dialogs "ColDisplay" and the column's properties dialog for the document's current
// table column.
int FetShowColDisplayDialog(HWND owner, FormDocument* document);
int FetShowColumnPropDialog(HWND owner, FormDocument* document);
// The design attribute commands of a table column, then FOMDEFPROC (its answer).
LRESULT FetObjectCommandProc(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
