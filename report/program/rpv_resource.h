// Resource ids of the report program.
#pragma once

#define IDS_RPV_TITLE 100  // the first window title

// The about box.
#define IDC_RPV_PRODUCT 109
#define IDC_RPV_SEPARATOR 105
#define IDC_RPV_COMPONENTS 300
