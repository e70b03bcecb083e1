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
#pragma once

#include "platform/win/win.h"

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
