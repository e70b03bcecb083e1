// Ids shared by the dialog tests and their resource script.
#pragma once

#define IDC_NAME 101
#define IDC_NOTES 102
#define IDC_LIST 103
#define IDC_COMBO 104
#define IDC_DROPLIST 105
#define IDC_CHECK 106
#define IDC_THREE 107
#define IDC_RADIO1 108
#define IDC_RADIO2 109
#define IDC_RADIO3 110
#define IDC_SCROLL 111
#define IDC_LABEL 112
#define IDC_APPLY 113
#define IDC_GROUP 114
#define IDC_FRAME 115
#define IDC_ICONCTL 116
#define IDC_SIMPLE 117
