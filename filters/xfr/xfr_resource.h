// String ids of the spreadsheet filter.
#pragma once
#define IDS_XFR_CLASS 1
#define IDS_XFR_ERRORCAPTION 2
#define IDS_XFR_TOOMANYROWS 7
#define IDS_XFR_NOFILTER 8
#define IDS_XFR_NOMEMORY 9
#define IDS_XFR_PROTECTED 10
#define IDS_XFR_LIBRARYTEXT 11
