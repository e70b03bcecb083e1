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
#pragma once

#include "platform/win/win.h"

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
