// Resource ids of the Paradox filter.
#pragma once
#define IDS_PDX_CLASS 1
#define IDS_PDX_ERRORCAPTION 2
#define IDS_PDX_COPYCAPTION 3
#define IDS_PDX_NODIALOG 7
#define IDS_PDX_TOOMANYFIELDS 8
#define IDS_PDX_TOOWIDE 9
#define IDS_PDX_BADTYPE 10
#define IDS_PDX_NOMEMORY 11
#define IDS_PDX_TOOLONG 12
// The password dialog "GetPassword".
#define IDC_PDX_PASSWORD 10
#define IDC_PDX_PASSWORDLABEL 90
