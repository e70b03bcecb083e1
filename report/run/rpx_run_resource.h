// String ids of the report run's messages (in the engine's string table).
#pragma once

#define IDS_RPX_RUNACTIVE 328
#define IDS_RPX_NOREPORT 329
#define IDS_RPX_GROUPNOINPUT 331
#define IDS_RPX_NOTOPEN 334
#define IDS_RPX_NOPAGE 335
#define IDS_RPX_DEVNOTSUP 368
#define IDS_RPX_PAPERSIZE 768
#define IDS_RPX_MARGINS 769
#define IDS_RPX_PRINTFAILED 1542
#define IDS_RPX_XTABCUT 1554
#define IDS_RPX_XTABTOOLONG 2329
#define IDS_RPX_PRINTTOFILE 20200
