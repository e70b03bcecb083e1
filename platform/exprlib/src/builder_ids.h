// Control ids of the expression builder dialog "XEVBUILDER" (platform/exprlib/resources/exprlib.rc).
#pragma once

#define IDC_XEV_NAME 101
#define IDC_XEV_TEXT 102
#define IDC_XEV_ITEMS 103
#define IDC_XEV_FUNCTIONS 104
#define IDC_XEV_OPERATORS 105
#define IDC_XEV_VALUES 106
#define IDC_XEV_DELETE 107
