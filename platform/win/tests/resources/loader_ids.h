// Ids shared by the loader tests and their resource script.
#pragma once

#define IDD_SORT 101
#define IDC_COLUMNS 1001
#define IDC_ASCENDING 1002
#define IDC_DESCENDING 1003
// The parentheses keep the sum, 1011, whole inside a larger expression.
#define IDC_FIELD (IDC_COLUMNS + 10)

#define CMD_SAVE 4353
#define CMD_PRINT 4417
#define CMD_SEARCH 4737
#define CMD_SEARCH_AGAIN 4753
#define CMD_SELECT_ALL 4705
#define CMD_APPLY 6424
#define CMD_TABLE_VIEW 4913
#define CMD_FORM_VIEW 4929
#define CMD_INSERT_ROW 6420

#define IDS_READY 7
#define IDS_NO_MEMORY 6
#define IDS_QUOTED 100
#define IDS_TABBED 101
// A multiple of sixteen, so IDS_LONG + 1 and + 2 fall in the same string block.
#define IDS_LONG 20000

#define SCANNER_TYPE 300
