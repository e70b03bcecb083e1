// The selection of a design window: the object ids of the engine's report that the user
// has selected, with a counter per kind, and the operations that run over them.
//
// Invariants (checked in debug builds after every change):
//   - the instance's selection handle is 0 or a moveable global block of 16-bit ids; its
//     number of slots is GlobalSize / 2 and a slot holding 0 is free;
//   - the last slot of the block is always 0 (adding never fills it);
//   - the counters (blocks, boxes, pictures, fields, background texts, lines) count the
//     ids in the block by kind; background texts are fields and are counted twice;
//   - blocks and other objects are never selected together by a Shift-click.
// Clearing unmarks every selected object, frees the block and zeroes the counters.
//
// The per-selection operations work on snapshots (fresh global blocks freed after use),
// so that a callback may change the selection without disturbing the walk.
#pragma once

#include "platform/win/win.h"

struct DesignerInstance;

// Mode bits of RDXM_SELECTOBJECT (the mouse key flags).
#define RDXSELECT_TOGGLE 0x04      // MK_SHIFT: the object in or out of the selection
#define RDXSELECT_LINEFIELDS 0x08  // MK_CONTROL with a line: select the line's fields

// Alignment of RdxAlignSelection.
#define RDXALIGN_LEFT 0
#define RDXALIGN_CENTER 1
#define RDXALIGN_RIGHT 2

// A callback of the for-each operations: (design window, instance, object id, value 1,
// value 2, value 3) -> nonzero to go on.
typedef BOOL (*RdxSelectionCallback)(HWND design, DesignerInstance* inst, WORD id, LPARAM v1,
                                     LPARAM v2, LPARAM v3);

// ---- Changing the selection ----
// RDXM_SELECTOBJECT: id 0 clears; otherwise selects by mode. Always 1.
LRESULT RdxSelectObject(DesignerInstance* inst, WORD id, WORD mode);
// RDXM_SELECTBLOCKOBJECTS: every line, field, box and picture of the block.
LRESULT RdxSelectBlockObjects(DesignerInstance* inst, WORD block, BOOL keep);
void RdxClearSelection(DesignerInstance* inst);
// Select all (command 33): every box, line, field and picture. 0 without an engine.
BOOL RdxSelectAll(DesignerInstance* inst);
// The engine's creation and deletion notices: add (counted and marked) and remove.
BOOL RdxSelectionAdd(DesignerInstance* inst, WORD id);
void RdxSelectionRemove(DesignerInstance* inst, WORD id, WORD kind);
// Enumeration callback of select all (user word = the design window): adds with counting.
extern "C" BOOL CALLBACK RDXENUMOBJECTSELECTALL(HWND engine, WORD id, WORD kind, WORD userWord);

// ---- Looking at it ----
BOOL RdxIsSelected(HGLOBAL array, WORD id);
// RDXM_ISSELECTED.
BOOL RdxIsObjectSelected(DesignerInstance* inst, WORD id);
// The window that shows an object and its kind: a block's caption (8), an item window
// (64), a picture window (256), a box window (16); none: 0 and kind 32.
HWND RdxFindObjectWindow(DesignerInstance* inst, WORD id, WORD* kind);
WORD RdxFirstSelectedOfKind(DesignerInstance* inst, WORD kind);
// The kinds present as a mask (8, 16, 32, 64, 256); the answer is their number.
int RdxSelectionKindMask(DesignerInstance* inst, WORD* mask);
// 1 when exactly one object of the kind is selected (fields: at least one); 0 otherwise,
// with *moreThanOne set when there are several.
BOOL RdxExactlyOneSelected(DesignerInstance* inst, WORD kind, BOOL* moreThanOne);
BOOL RdxSelectionHasNonTextFields(DesignerInstance* inst);
BOOL RdxSelectionHasTexts(DesignerInstance* inst);
// Menu tests: align (fields on separate lines), link (fields sharing lines), unlink (a
// selected field that follows its predecessor).
BOOL RdxSelectionCanAlign(DesignerInstance* inst);
BOOL RdxSelectionCanLink(DesignerInstance* inst);
BOOL RdxSelectionCanUnlink(DesignerInstance* inst);
// RDXM_QUERYSELECTION.
LRESULT RdxQuerySelection(DesignerInstance* inst);
// RDXM_SENDTOSELECTEDFIELDS: the message to every selected item window.
LRESULT RdxSendToSelectedFields(DesignerInstance* inst, UINT message, WPARAM wParam, LPARAM lParam);
// The target of a paste or a new picture: the selected line, else the selected block.
WORD RdxSelectionTarget(DesignerInstance* inst);

// The place of a block from the top of the layout: report header 0, page header 1, group
// headers 1 to n, detail, group footers n to 1, page footer, report footer (2n + 4).
int RdxBlockOrderIndex(DesignerInstance* inst, WORD block);

// ---- Walks over snapshots ----
BOOL RdxForEachSelectedFieldByBlock(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                    LPARAM v2, LPARAM v3, BOOL batch);
BOOL RdxForEachSelectedItem(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1, LPARAM v2,
                            LPARAM v3, BOOL batch);
// Boxes and pictures, and each selected field as the run of fields linked with it.
BOOL RdxForEachSelectedExpanded(DesignerInstance* inst, RdxSelectionCallback callback, LPARAM v1,
                                LPARAM v2, LPARAM v3, BOOL batch);

// ---- Operations ----
BOOL RdxAlignSelection(DesignerInstance* inst, int how);
BOOL RdxAlignSelectionToGrid(DesignerInstance* inst);
BOOL RdxLinkSelectedFields(DesignerInstance* inst);
BOOL RdxUnlinkSelectedFields(DesignerInstance* inst);
// Command 18: a new line after the lowest selected line (or at the top of the lowest
// selected block); its objects come up selected.
BOOL RdxInsertLineAtSelection(DesignerInstance* inst);
// Marks or unmarks an object in its window.
void RdxMarkObject(DesignerInstance* inst, WORD id, WORD kind, BOOL on);
