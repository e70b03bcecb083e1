// Resource ids of the crosstab dialogs and the crosstab wizard: templates, strings,
// pictures and help contexts.
#pragma once

// Templates.
#define RDX_XTAB_DEFINITION_TEMPLATE "RDXDLGEX"
#define RDX_XTAB_LIST_TEMPLATE "RDXDLGXT"
#define RDX_XTAB_STATISTICS_TEMPLATE "RDXDLGXY"
#define RDX_XTAB_WIZARD_TEMPLATE_FORMAT "RDXDLGQX%d"  // pages 1 to 6

// Strings.
#define IDS_RDX_XTAB_BADNAME 44
#define IDS_RDX_XTAB_NOCOLUMNS 45
#define IDS_RDX_XTAB_NOROWS 46
#define IDS_RDX_XTAB_NOCELL 47
#define IDS_RDX_XTAB_CATEGORIES 48
#define IDS_RDX_XTAB_ROWCATEGORIES 49
#define IDS_RDX_XTAB_COLUMNCATEGORIES 50
#define IDS_RDX_XTAB_VALUES 51
#define IDS_RDX_XTAB_CELLVALUE 52
#define IDS_RDX_XTAB_BADNUMBERFORMAT 53
#define IDS_RDX_XTAB_DELETE 54
#define IDS_RDX_XTAB_BADDATEFORMAT 55
#define IDS_RDX_XTAB_PAGEHINT 56  // + page index 0 to 5

// Help contexts.
#define RDX_HELP_XTAB_LIST 810
#define RDX_HELP_XTAB_DEFINITION 812
#define RDX_HELP_XTAB_STATISTICS 814
#define RDX_HELP_XTAB_WIZARD_FIRST 838  // + 2 per page

// Controls of the definition dialog and the wizard's pages.
#define IDC_XTAB_SHOW 301
#define IDC_XTAB_COLSUMS 302
#define IDC_XTAB_MATRIX 303
#define IDC_XTAB_ROWSUMS 304
#define IDC_XTAB_FORMAT 305
#define IDC_XTAB_RECALC 306
#define IDC_XTAB_NAME 307
#define IDC_XTAB_FORMULAS 308
#define IDC_XTAB_CHOSEN 309
#define IDC_XTAB_ADD 310
#define IDC_XTAB_REMOVE 311
#define IDC_XTAB_DOWN 312
#define IDC_XTAB_EDITOR 313
#define IDC_XTAB_STATISTICS 314
#define IDC_XTAB_UP 315
#define IDC_XTAB_VIEWCELL 316
#define IDC_XTAB_VIEWCOLUMNS 317
#define IDC_XTAB_VIEWROWS 318
#define IDC_XTAB_CAPTION1 319
#define IDC_XTAB_CAPTION2 320
#define IDC_XTAB_SUPPRESS 321
#define IDC_XTAB_COLTITLE 322
#define IDC_XTAB_ROWTITLE 323
#define IDC_XTAB_ASCENDING 324  // definition dialog
#define IDC_XTAB_DESCENDING 325
#define IDC_XTAB_NOSORT 326
#define IDC_XTAB_WIZ_ASCENDING 328  // wizard pages (324 to 327 navigate there)
#define IDC_XTAB_WIZ_DESCENDING 329
#define IDC_XTAB_WIZ_NOSORT 330

// Wizard navigation and page parts.
#define IDC_XTAB_WIZ_FIRST 324
#define IDC_XTAB_WIZ_BACK 325
#define IDC_XTAB_WIZ_NEXT 326
#define IDC_XTAB_WIZ_LAST 327
#define IDC_XTAB_WIZ_PICTURE 441
#define IDC_XTAB_WIZ_HINT 442

// The statistics dialog, and the same controls on the wizard's statistics page.
#define IDC_XSTAT_LIST 301
#define IDC_XSTAT_CHOSEN 302
#define IDC_XSTAT_FORMAT 314
#define IDC_XSTAT_HEADING 327
#define IDC_XSTAT_STANDARD 340
#define IDC_XSTAT_ADD 341
#define IDC_XSTAT_REMOVE 342
#define IDC_XSTAT_UP 343
#define IDC_XSTAT_DOWN 344
#define IDC_XSTAT_WIZ_LIST 401
#define IDC_XSTAT_WIZ_FORMAT 414
#define IDC_XSTAT_WIZ_HEADING 427
#define IDC_XSTAT_WIZ_STANDARD 440

// The crosstab list dialog.
#define IDC_XLIST_LIST 301
#define IDC_XLIST_DELETE 302
#define IDC_XLIST_CHANGE 303
#define IDC_XLIST_CREATE 304
#define IDC_XLIST_WIZARD 305
#define IDC_XLIST_FULL 306

// The invisible formula stores, children of the dialog's owner.
#define IDC_XTAB_STORE_CELL 4608
#define IDC_XTAB_STORE_ROWS 4609
#define IDC_XTAB_STORE_COLUMNS 4610
