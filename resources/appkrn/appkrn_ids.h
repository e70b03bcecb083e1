// Control and string ids of the kernel's own dialogs (shared by the resource script and
// the code).
#pragma once

#define IDC_NEW_TYPES 100
#define IDC_NEW_PROMPT 101

#define IDC_LOGIN_DATABASE 100
#define IDC_LOGIN_USER 101
#define IDC_LOGIN_PASSWORD 102

#define IDC_FILE_NAME 100
#define IDC_FILE_LIST 101
#define IDC_FILE_TYPES 102
#define IDC_FILE_FOLDER 103
#define IDC_FILE_FOLDERS 104
#define IDC_FILE_DESCRIPTION 105
#define IDC_FILE_DESCLABEL 106

#define IDC_DESC_LABEL 100
#define IDC_DESC_TEXT 101
#define IDC_DESC_PATH 102

#define IDC_ABOUT_VERSIONS 100

#define IDS_KRN_OUTOFMEMORY 1
#define IDS_KRN_CAPTION 2
