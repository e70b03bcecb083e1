// Resource ids of the design window, the library start and the expression routines;
// each other module of the designer keeps its own ids in its rdx_<module>_resource.h.
#pragma once

// Strings.
#define IDS_RDX_UNTITLED 3        // "Unbenannt"
#define IDS_RDX_CURRENT 10        // "Aktuell", the second job text
#define IDS_RDX_RIBBONFACE 16
#define IDS_RDX_RIBBONPOINTS 17
#define IDS_RDX_NONE 27           // "** Kein **", the empty entry of expression lists
#define IDS_RDX_ONLYONEBLOCK 28
#define IDS_RDX_ONLYONEBOX 29
#define IDS_RDX_ONLYONELINE 30
#define IDS_RDX_ONLYONEPICTURE 35
#define IDS_RDX_CAPTIONFACE 69
#define IDS_RDX_CAPTIONPOINTS 71
#define IDS_RDX_PRODUCT 20200     // "Folioframe"
#define IDS_RDX_NOTBUILT 20210    // a command this build does not carry out

// Bitmaps and cursors by number.
#define IDB_RDX_PATTERN 1
#define IDB_RDX_TRUETYPE 2
#define IDB_RDX_PRINTERFONT 3
#define IDC_RDX_TEXT 1
#define IDC_RDX_LINE 2
#define IDC_RDX_FIELD 3
#define IDC_RDX_BOX 4
#define IDC_RDX_PICTURE 5
#define IDC_RDX_MOVE 10
#define IDC_RDX_NODROP 11
