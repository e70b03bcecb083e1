// The designer's commands, their one header: the command executor and menu state, the
// file and edit commands, the data link and test data, the preview and its page
// navigation. They call the dialogs, the ribbon, the canvas and the base.
#pragma once

#include "platform/win/win.h"

// The designer's commands 1 to 112: one table that gives each command its handler, the
// rule that enables its menu item and the rule that checks it.
//
// The executor runs a command for RDXM_COMMAND, for the host's menus and accelerators
// (WM_COMMAND through the command map) and for the designer's own keyboard and mouse
// paths. The menu state runs at WM_INITMENU: it gathers the facts the rules read once
// (RdxGatherMenuFacts) and sets every mapped menu item from them.
//
// A command whose handler belongs to a part of the designer that is not there yet has
// no handler in the table: its item is grayed and the executor refuses it with a beep,
// so that nothing a user reaches does nothing in silence. The module that brings the
// handler fills in the entry's handler (one line in the table below the owner's name).

struct DesignerInstance;

// What the menu rules read, taken from the instance, the engine and the focus once.
struct RdxMenuFacts {
  bool report = false;   // R: a report exists
  bool preview = false;  // P
  bool design = false;   // D = R and not P
  bool selected = false;  // Sel: D and something selected
  WORD blocks = 0, boxes = 0, lines = 0, pictures = 0, fields = 0, texts = 0;
  bool editFocused = false;     // the focus is in an EDIT control
  bool editHasSelection = false;
  bool clipboardText = false;   // CF_TEXT
  bool clipboardItems = false;  // the engine's item format or an embeddable object
  bool canPasteFormat = false;
  bool printerUsable = false;
  bool expandedWithLines = false;   // some block with lines is shown expanded
  bool collapsedWithLines = false;  // some block with lines is collapsed
  bool ribbonShown = false;
  bool tallRuler = false;
  bool paletteOn = false;
  bool hasInputs = false;
  bool canAlign = false, canLink = false, canUnlink = false;
  bool objectClient = false;
  bool hasLinkedObjects = false;
  bool canPasteLinked = false;
  bool onePictureWithObject = false;  // exactly one picture, nothing else, with an object
  bool gridOn = false;
  bool linkTestData = false;  // link display switch and test data on
  bool autoSelect = false;
  WORD zoomMode = 36;
  WORD tool = 0;
};

typedef WORD (*RdxCommandHandler)(DesignerInstance* inst, WORD command, LPARAM argument);
typedef bool (*RdxMenuRule)(const RdxMenuFacts& facts, WORD command);

struct RdxCommand {
  WORD command;
  RdxCommandHandler handler;  // null: not available yet (grayed and refused)
  RdxMenuRule enabled;        // null: the item is left as the host made it
  RdxMenuRule checked;        // null: never checked
  UINT offFlags;              // MF_GRAYED | MF_DISABLED (command 58: MF_GRAYED alone)
};

// The entry of a command 1..112, null for other numbers.
const RdxCommand* RdxFindCommand(WORD command);

// Runs a command → its result (1 by default; the file, link, about and close commands
// answer their own). Commands outside 1 to 112 and commands without an action do
// nothing and answer 0.
WORD RdxExecuteCommand(DesignerInstance* inst, WORD command, LPARAM argument);

// WM_INITMENU: enables, grays and checks the host's items through the command map.
void RdxUpdateMenuState(DesignerInstance* inst, HMENU menu);
RdxMenuFacts RdxGatherMenuFacts(DesignerInstance* inst);
// Whether the item of a command is enabled / checked in a state (null rule: enabled /
// not checked; a command without handler: not enabled).
bool RdxCommandEnabled(const RdxMenuFacts& facts, WORD command);
bool RdxCommandChecked(const RdxMenuFacts& facts, WORD command);

// The output device after a device change (engine event 10).
void RdxRefreshOutputDevice(DesignerInstance* inst);
// Starts a run for printing or page export (opening the report's link first); shows
// the engine's reason when it cannot start. TRUE when the run is going.
BOOL RdxStartRun(DesignerInstance* inst);
// Ends a run started by RdxStartRun and closes the link again.
void RdxEndRun(DesignerInstance* inst);

// A new picture holding an object at the selection's line or block (Insert Object,
// Paste From, Paste Link): at (100, 100) sized 667 square, or at the given bounds in
// thousandths of an inch. TRUE when the picture took the object.
BOOL RdxPlaceNewPicture(DesignerInstance* inst, DWORD object, const RECT* bounds);

// The file and edit commands of the designer: new, open, save, save as, close and exit
// of the one report a design window holds; delete, copy, cut and paste of the selected
// objects through the engine's item clipboard; tab, border and colour settings over the
// selection; saving and copying formatted pages.
//
// A design window holds at most one report (report id 0 = none). New and Open close the
// current one only after the close prompt allowed it; Close leaves the window with no
// report, named "No Report". The report file is written by the engine through a
// temporary file renamed over the target, so a failed save leaves the old file as it was.

struct DesignerInstance;

// The close prompt: 0 cancel, 1 may close, 2 the user wants to save (only with
// askOnly set; otherwise Yes saves here and the save's result is the answer).
WORD RdxClosePrompt(DesignerInstance* inst, BOOL askOnly);
// Closes the report of the window (no prompt).
void RdxCloseReport(DesignerInstance* inst);

WORD RdxCommandNew(DesignerInstance* inst, WORD command, LPARAM argument);       // 30
WORD RdxCommandOpen(DesignerInstance* inst, WORD command, LPARAM argument);      // 22
WORD RdxCommandSave(DesignerInstance* inst, WORD command, LPARAM argument);      // 31
WORD RdxCommandSaveAs(DesignerInstance* inst, WORD command, LPARAM argument);    // 32
WORD RdxCommandClose(DesignerInstance* inst, WORD command, LPARAM argument);     // 5
WORD RdxCommandExit(DesignerInstance* inst, WORD command, LPARAM argument);      // 16, 48
WORD RdxCommandClear(DesignerInstance* inst, WORD command, LPARAM argument);     // 4
WORD RdxCommandCopy(DesignerInstance* inst, WORD command, LPARAM argument);      // 7
WORD RdxCommandCut(DesignerInstance* inst, WORD command, LPARAM argument);       // 8
WORD RdxCommandPaste(DesignerInstance* inst, WORD command, LPARAM argument);     // 27
WORD RdxCommandPasteFormat(DesignerInstance* inst, WORD command, LPARAM argument);  // 100
WORD RdxCommandPasteFrom(DesignerInstance* inst, WORD command, LPARAM argument);    // 96
WORD RdxCommandTabs(DesignerInstance* inst, WORD command, LPARAM argument);      // 103
WORD RdxCommandBorders(DesignerInstance* inst, WORD command, LPARAM argument);   // 104
WORD RdxCommandColors(DesignerInstance* inst, WORD command, LPARAM argument);    // 112
WORD RdxCommandSavePages(DesignerInstance* inst, WORD command, LPARAM argument);  // 75, 76

// The focused window when it is an edit control (class "EDIT"), else null.
HWND RdxFocusedEdit();

// The data behind a report in the designer: a CSV file linked to the report, or
// generated test data. The designer's own record and field callbacks sit in the
// engine's fetch slots 5 and 6 and answer from a CSV reader over the linked file or
// from a pseudo-random generator.
//
// States of a design window's link (fields of its DesignerInstance):
//   test data      testData = 1; no link file open (linkFile = HFILE_ERROR / 0); no reader.
//   linked, idle   testData = 0; linkFile open at its start; no reader.
//   linked, run    testData = 0; linkFile open; linkReader made by RdxOpenLinkSource.
// Transitions: Link (56) and a successful restore go to "linked, idle"; Test Data (57),
// a failed restore and New go to "test data"; a run start (RdxOpenLinkSource) goes from
// "linked, idle" to "linked, run"; its end (RdxCloseLinkSource) frees the reader and
// opens the file again by name so that the next run reads from the start (a failed
// reopen leaves no link file, and the next run refuses to start).
// Invariant: a reader exists only while a link file is open.

struct DesignerInstance;

// The link record the engine keeps with the report (RPXM_GETLINK / RPXM_SETLINK).
#pragma pack(push, 1)
struct RdxLinkRecord {
  WORD noLink;     // 1: no linked file (test data); 0: path names the linked file
  char path[144];  // full path, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(RdxLinkRecord) == 146);

// Link (56): asks for a CSV file and links it. 1 when linked, 0 when cancelled.
WORD RdxLinkCommand(DesignerInstance* inst);
// Test Data (57): drops a link to a file and switches test data on. Always 1.
WORD RdxTestDataCommand(DesignerInstance* inst);
// Before every run: nonzero when the run may start (messages of its own on failure;
// none when the link file was lost between runs).
BOOL RdxOpenLinkSource(DesignerInstance* inst);
// After a run (and after a clipboard rendering): 1.
WORD RdxCloseLinkSource(DesignerInstance* inst);
// After creation, New and Open: registers the callbacks and opens the report's stored
// link. 1 linked or test data, 0 when the linked file cannot be opened (test data then,
// and the link is dropped without marking the report modified).
WORD RdxRestoreLink(DesignerInstance* inst);
// Design window's end: the reader is released and the file closed.
void RdxReleaseLink(DesignerInstance* inst);

// ---- Test data, as the callbacks produce it ----
// The library-wide generator: results 0 to 32767, the same sequence after every load.
WORD RdxTestRandom();
// Starts the sequence again, as a fresh load of the library does (for the tests).
void RdxTestRandomRestart();
// The test text of an input index in a record: its length without the NUL.
int RdxTestString(WORD inputIndex, DWORD recordCounter, char* out, int size);
// Bytes the test text of k (1 to 8) needs with its NUL.
int RdxTestStringSize(int k);

extern "C" {
LONG CALLBACK RDXLINKFETCHRECORD(HWND engine, WORD reportId, WORD mode, DWORD reportLong);
LONG CALLBACK RDXLINKFETCHINPUT(HWND engine, WORD reportId, WORD inputId, LPVOID cell, WORD inputIndex,
                                DWORD inputLong, DWORD reportLong);
}

// The preview of a design window: the window class "Orvek:Preview21" (child id 9000)
// with its button bar and scroll bars, the page navigation (the page runner and its
// two dialogs) and the page frame the design window paints around the engine's page.
//
// The preview window only reports: every button press, scroll and paint goes to its
// parent as WM_COMMAND (wParam 9000, lParam MAKELONG(preview, code)); button codes are
// posted, the others sent. The design window answers with its page commands and draws
// the page into the display context the preview hands over while it paints
// (RdxRoutePreviewNotification, RdxPaintPreviewPage).
//
// Page runner (previous, last, go to): page repaints are suppressed from its start to
// its end; the run-to-page dialog formats one page per posted step, dispatching the
// queue between steps so that Stop can be pressed, and the page reached is drawn once
// at the end.

struct DesignerInstance;

#define RDX_PREVIEW_CLASS "Orvek:Preview21"
#define RDX_PREVIEW_ID 9000
#define RDX_PREVIEW_BAR_ID 9010

// Buttons of the bar.
#define RDX_PREVIEW_PREVIOUS 9011
#define RDX_PREVIEW_FIRST 9012
#define RDX_PREVIEW_NEXT 9013
#define RDX_PREVIEW_LAST 9014
#define RDX_PREVIEW_PRINT 9015
#define RDX_PREVIEW_CLOSE 9016
#define RDX_PREVIEW_ZOOM 9017

// Creation option word (the creation parameter itself, not a pointer).
#define RDX_PREVIEWOPT_NOCLOSE 0x01
#define RDX_PREVIEWOPT_NOPRINT 0x02
#define RDX_PREVIEWOPT_NOBAR 0x04
// Record flag: the print button may be enabled.
#define RDX_PREVIEWFLAG_PRINTON 0x08

// Notification codes (high word of lParam).
#define RDXPN_PREVIOUS 8010
#define RDXPN_FIRST 8011
#define RDXPN_NEXT 8012
#define RDXPN_LAST 8013
#define RDXPN_PRINT 8014
#define RDXPN_CLOSE 8015
#define RDXPN_PAINT 8016
#define RDXPN_ZOOM 8017
#define RDXPN_VSCROLLBASE 8022  // 8018 to 8024
#define RDXPN_HSCROLLBASE 8029  // 8025 to 8031
#define RDXPN_FIRSTCODE 8010
#define RDXPN_LASTCODE 8031

// Private messages of the preview window.
#define PVM_NOTHING 1025
#define PVM_SETSPARE 1026
#define PVM_SETDC 1027
#define PVM_GETDC 1028
#define PVM_GETBARHEIGHT 1029
#define PVM_GETHSCROLL 1030  // -> MAKELONG(position, scroll bar)
#define PVM_GETVSCROLL 1031
#define PVM_SETPAGERECT 1032  // lParam far RECT
#define PVM_SETZOOMCHANGED 1033
#define PVM_GETPAGERECT 1035  // lParam far RECT out
#define PVM_ENABLEPRINT 1037  // wParam bit 0

// Page runner modes.
#define RDX_RUN_PREVIOUS 1
#define RDX_RUN_LAST 2
#define RDX_RUN_GOTO 3

// Library start: registers the class and takes the button size from the bitmap
// "printer". FALSE when the class cannot be registered.
BOOL RdxRegisterPreviewClass(HINSTANCE library);
// Button bar height of the first preview created (0 before, and without a bar).
int RdxPreviewBarHeight();
// The button size taken at library start.
SIZE RdxPreviewButtonSize();

// Page commands of a previewing design window.
// First page (23): scroll positions of the canvas and the preview back to 0, the first
// page formatted. Answers the engine's answer.
WORD RdxPreviewFirstPage(DesignerInstance* inst);
// Previous (1), last (2) and go to (3) page: the runner. Answers the dialog's result
// (0 when the go-to dialog was cancelled, 1 when nothing had to run).
WORD RdxPageRunner(DesignerInstance* inst, int mode);

// The design window's answers to the preview (rdx_preview_frame.cpp).
// WM_COMMAND from control 9000 with a code 8010..8031: 1; anything else: 0.
LRESULT RdxRoutePreviewNotification(DesignerInstance* inst, WORD code);
// Paints the current page with its frame, background and shadow on dc.
void RdxPaintPreviewPage(DesignerInstance* inst, HDC dc);

extern "C" {
LRESULT CALLBACK PREVIEWWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PREVIEWBTNSUBPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RDXGETGOTOPAGEDLGPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
}
