// String ids of the CSV filter.
#pragma once
#define IDS_CSV_CLASS 1
#define IDS_CSV_ERRORCAPTION 2
#define IDS_CSV_NOMEMORY 4
