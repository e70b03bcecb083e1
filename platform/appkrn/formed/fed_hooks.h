// The form editor's calls of its hooks (inside the kernel only). Each caller calls the
// installed hook with its typed arguments, or gives the editor's own answer when the
// hook is 0 (appkrn_formed.h lists them beside the hook types). The editor calls its
// hooks only through these, so that every call can be traced in one place.
#pragma once

#include "platform/appkrn/appkrn_formed.h"

namespace fed {

BOOL CallMsgFilter(WORD hook, LRESULT* result, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
HWND CallCreateFormChild(HWND form, WORD type, const RECT* pixels);
BOOL CallValidateUserEdit(HWND window, WORD reserved, LONG row);
BOOL CallCloseExtDesignEdit();
// Hooks 6 and 7: false when the hook is 0 (the editor then marks or unmarks itself).
bool CallMark(HWND window, LRESULT* result);
bool CallUnmarkAll(HWND window, LRESULT* result);
BOOL CallCanShiftMarkChild(HWND window);
void CallGetFormPageLayout(HWND window, int* pages, int* width, int* height);
BOOL CallChangeDesignText(HWND window, LPCSTR text, WORD reserved);
void CallNotify(HWND window, WORD code, WORD a, WORD b, WORD c, WORD d);
void CallSaveFormChildPosition(HWND window);
void CallPrintWindow(HWND window);
BOOL CallWindowAttribute(HWND window, WORD attribute);
HICON CallWindowIcon(HWND window);
BOOL CallShowMarkedStatus(HWND window);
BOOL CallCanEditWindow(HWND window, WORD kind);
HCURSOR CallSetUserCursor(HWND window, int hitTest);
// False when the hook is 0 (nothing is duplicated).
bool CallDuplicateMarkedChildren(HWND window, int dx, int dy);
BOOL CallValidateTableRow(HWND table, LONG row);
void CallGetFormClientSize(HWND window, int* width, int* height);
void CallTruncateString(LPSTR text, int length);
LRESULT CallUserEvent(HWND window, WORD event, WPARAM wParam, LPARAM lParam);
void CallModifyDialogList(HWND window, BOOL open);
LONG CallQueryObxmClient(HWND window);
LRESULT CallTabOrder(HWND dialog, WORD kind, HWND window, void* entries, WORD reserved, WORD count);
BOOL CallGetInputMask(HWND window, LPSTR buffer, WORD* word);
LRESULT CallMoveTo(WORD code, int screenX, int screenY, int offsetX, HWND target, int offsetY, HWND source);

}  // namespace fed
