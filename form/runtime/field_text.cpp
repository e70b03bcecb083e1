// The text a field window holds as the user typed or chose it, whether the user changed
// it, and its focus. What counts as the text depends on the window's kind: an edit's
// text, the value of a check box or option button for its state, a list's or combo box's
// selected item, the current cell of a table column.
#include <cstring>
#include <string>

#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_table.h"

namespace {

constexpr WORD kWhole = 0xFFFF;

SHORT CurrentRow(HWND table) {
  LRESULT row = SendMessage(table, TBLM_GETCURROW, 0, 0);
  return row == TBL_NOROW ? 0 : static_cast<SHORT>(row);
}

// A cell is named by its table column's id, not by the column window's control id.
WORD ColumnId(HWND column) { return FetColumnControlId(column); }

}  // namespace

int FrtGetFieldTextLength(HWND window) {
  if (!window || !IsWindow(window)) return 0;
  switch (JFEDWINDOWTYPE(window)) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE:
      return GetWindowTextLength(window);
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX: {
      FormObject* o = FetGetWindowObject(window);
      return o ? static_cast<int>(FomSendMessage(o, FOMM_GETCHECKVALUELENGTH, 0, 0)) : 0;
    }
    case JFED_KIND_COLUMN: {
      HWND table = GetParent(window);
      return table ? static_cast<int>(SendMessage(table, TBLM_GETCELLTEXTLENGTH, ColumnId(window), 0)) : 0;
    }
    case JFED_KIND_LIST: {
      LRESULT i = SendMessage(window, LB_GETCURSEL, 0, 0);
      return i < 0 ? 0 : static_cast<int>(SendMessage(window, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    }
    case JFED_KIND_COMBO: {
      LRESULT i = SendMessage(window, CB_GETCURSEL, 0, 0);
      return i < 0 ? 0 : static_cast<int>(SendMessage(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
    }
    default:
      return 0;
  }
}

LPSTR FrtGetFieldText(HWND window, FormObject* object, WORD maximum) {
  if (!object || !window) return nullptr;
  int length = FrtGetFieldTextLength(window);
  int size = maximum == kWhole ? length : maximum;
  if (length == 0 || size <= 0) return nullptr;
  auto* text = static_cast<LPSTR>(FormHeapAllocZero(FomHeapOf(object), static_cast<WORD>(size + 1)));
  if (!text) return nullptr;
  WORD kind = JFEDWINDOWTYPE(window);
  switch (kind) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE:
      GetWindowText(window, text, size + 1);
      break;
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX:
      if (auto value = reinterpret_cast<LPCSTR>(FomSendMessage(object, FOMM_GETCHECKVALUE, 0, 0)))
        lstrcpyn(text, value, size + 1);
      break;
    case JFED_KIND_COLUMN: {
      CellAccess cell{CurrentRow(GetParent(window)), ColumnId(window), text, static_cast<WORD>(size + 1)};
      SendMessage(GetParent(window), TBLM_GETCELLTEXT, 0, reinterpret_cast<LPARAM>(&cell));
      break;
    }
    case JFED_KIND_LIST:
    case JFED_KIND_COMBO: {
      bool list = kind == JFED_KIND_LIST;
      LRESULT i = SendMessage(window, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
      // The item's text is copied whole first: a list writes no shorter than the item.
      LRESULT n = i < 0 ? -1 : SendMessage(window, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      if (n >= 0) {
        std::string item(static_cast<size_t>(n) + 1, '\0');
        SendMessage(window, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(item.data()));
        lstrcpyn(text, item.c_str(), size + 1);
      }
      break;
    }
    default:
      break;
  }
  return text;
}

BOOL FrtIsFieldModified(FormObject* object) {
  return object && object->window ? JFEDISWINDOWMODIFIED(object->window) : FALSE;
}

BOOL FrtSetFieldModified(FormObject* object, BOOL flag) {
  if (!object || !object->window) return FALSE;
  JFEDSETWINDOWMODIFIEDFLAG(object->window, flag, 0);
  return flag;
}

void FrtFocusField(FormObject* object, int first, int last) {
  if (!object || !object->window) return;
  // The form moves the focus, not the user: the field it leaves is not checked.
  struct CheckOff {
    BOOL was = FrtSetRequiredPrompt(FALSE);
    ~CheckOff() { FrtSetRequiredPrompt(was); }
  } off;
  switch (JFEDWINDOWTYPE(object->window)) {
    case JFED_KIND_FIELD:
    case JFED_KIND_MULTILINE:
    case JFED_KIND_COLUMN:
      SetFocus(object->window);
      SendMessage(object->window, EM_SETSEL, 0, MAKELPARAM(first, last));
      break;
    case JFED_KIND_OPTION:
    case JFED_KIND_CHECKBOX:
    case JFED_KIND_LIST:
    case JFED_KIND_COMBO:
      SetFocus(object->window);
      FomSendMessage(object, FOMM_SHOWVALUE, 0, 0);
      break;
    default:
      break;
  }
}
