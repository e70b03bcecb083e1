// MessageBox: a modal box with an icon, the text and the buttons of its MB_ style.
//
// A box answered in advance through the automation registry is recorded and never
// shown. Otherwise the box is a dialog of the system font, laid out around the text
// (word-wrapped to at most five eighths of the screen), centred on the screen, with
// its default button from MB_DEFBUTTONn; its modal loop runs the message-filter hook
// with MSGF_MESSAGEBOX. Escape answers IDCANCEL when the box has a Cancel button and
// IDOK for a box with OK alone; boxes without either ignore it. A task- or
// system-modal box without an owner disables every other top-level window while it
// runs. The answer is recorded with what the box showed.
#include <algorithm>
#include <cstring>

#include "platform/win/automation.h"
#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/kernel/resource_internal.h"
#include "resources/win/win_ids.h"

namespace win::dlg {

namespace {
constexpr WORD kIconId = 0xFFF0;
constexpr WORD kTextId = 0xFFFF;

struct BoxButton {
  int id;
  const char* text;
};

std::vector<BoxButton> ButtonsOf(UINT style) {
  using win::detail::OwnText;
  const char* ok = OwnText(IDS_BOX_OK);
  const char* cancel = OwnText(IDS_BOX_CANCEL);
  const char* yes = OwnText(IDS_BOX_YES);
  const char* no = OwnText(IDS_BOX_NO);
  const char* retry = OwnText(IDS_BOX_RETRY);
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, ok}, {IDCANCEL, cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, OwnText(IDS_BOX_ABORT)}, {IDRETRY, retry}, {IDIGNORE, OwnText(IDS_BOX_IGNORE)}};
    case MB_YESNOCANCEL: return {{IDYES, yes}, {IDNO, no}, {IDCANCEL, cancel}};
    case MB_YESNO: return {{IDYES, yes}, {IDNO, no}};
    case MB_RETRYCANCEL: return {{IDRETRY, retry}, {IDCANCEL, cancel}};
  }
  return {{IDOK, ok}};
}

WORD IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;
    case MB_ICONQUESTION: return 32514;
    case MB_ICONEXCLAMATION: return 32515;
    case MB_ICONASTERISK: return 32516;
  }
  return 0;
}

struct BoxState {
  UINT style = 0;
};
std::map<HWND, BoxState>& Boxes() {
  static auto* m = new std::map<HWND, BoxState>;
  return *m;
}

BOOL CALLBACK BoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      UINT style = static_cast<UINT>(lParam);
      if (DialogInfo* d = GetDialogInfo(h)) d->messageBox = true;
      Boxes()[h].style = style;
      std::vector<BoxButton> buttons = ButtonsOf(style);
      size_t def = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
      HWND focus = GetDlgItem(h, buttons[def].id);
      SendMessage(h, DM_SETDEFID, static_cast<WPARAM>(buttons[def].id), 0);
      if (focus) SendMessage(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), 1);
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      UINT style = Boxes()[h].style;
      std::vector<BoxButton> buttons = ButtonsOf(style);
      auto has = [&](int want) {
        return std::any_of(buttons.begin(), buttons.end(), [&](const BoxButton& b) { return b.id == want; });
      };
      if (id == IDCANCEL && !has(IDCANCEL)) {
        if ((style & MB_TYPEMASK) == MB_OK) EndDialog(h, IDOK);
        return TRUE;
      }
      if (has(id)) EndDialog(h, id);
      return TRUE;
    }
    case WM_CTLCOLOR:
      return FALSE;
    case WM_DESTROY:
      Boxes().erase(h);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

}  // namespace win::dlg

using namespace win::dlg;

UINT win::automation::MessageBoxStyle(HWND box) {
  auto it = Boxes().find(box);
  return it == Boxes().end() ? 0 : it->second.style;
}

extern "C" int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : win::detail::OwnText(IDS_BOX_ERROR);
  int answer = 0;
  if (win::automation::TakeMessageBoxAnswer(title, body, style, &answer)) {
    win::automation::RecordMessageBox(title, body, style, answer);
    return answer;
  }
  if (owner && !IsWindow(owner)) owner = nullptr;
  HWND top = owner;
  while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);

  // Layout in pixels of the system font.
  int bx, by;
  FontBaseUnits(nullptr, &bx, &by);
  RECT textRect{0, 0, static_cast<SHORT>(GetSystemMetrics(SM_CXSCREEN) * 5 / 8), 0};
  {
    MeasureDc dc(nullptr);
    DrawText(dc.get(), body.c_str(), static_cast<int>(body.size()), &textRect,
             DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  }
  WORD icon = IconOf(style);
  int margin = bx * 2, iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
  int textW = textRect.right - textRect.left, textH = std::max<int>(textRect.bottom - textRect.top, by);
  std::vector<BoxButton> buttons = ButtonsOf(style);
  int buttonW = bx * 10, buttonH = by * 7 / 4 + 2, gap = bx * 2;
  int buttonsW = static_cast<int>(buttons.size()) * buttonW + static_cast<int>(buttons.size() - 1) * gap;
  int contentW = (icon ? iconSize + margin : 0) + textW;
  int clientW = std::max(contentW, buttonsW) + 2 * margin;
  int topH = std::max(iconSize, textH);
  int clientH = margin + topH + margin + buttonH + margin;

  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN | DS_NOIDLEMSG;
  t.caption = title;
  t.cx = clientW;
  t.cy = clientH;
  RECT frame{0, 0, static_cast<SHORT>(clientW), static_cast<SHORT>(clientH)};
  AdjustWindowRectEx(&frame, t.style, FALSE, WS_EX_DLGMODALFRAME);
  t.x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2 - frame.left;
  t.y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2 - frame.top;
  int left = margin;
  if (icon) {
    ItemTemplate it;
    it.className = "STATIC";
    it.style = WS_VISIBLE | SS_ICON;
    it.x = margin;
    it.y = margin;
    it.cx = it.cy = iconSize;
    it.id = kIconId;
    it.textIsId = true;
    it.textId = icon;
    t.items.push_back(it);
    left += iconSize + margin;
  }
  ItemTemplate txt;
  txt.className = "STATIC";
  txt.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
  txt.x = left;
  txt.y = margin + (topH - textH) / 2;
  txt.cx = textW + 2;
  txt.cy = textH;
  txt.id = kTextId;
  txt.text = body;
  t.items.push_back(txt);
  int bxPos = (clientW - buttonsW) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    ItemTemplate b;
    b.className = "BUTTON";
    b.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | BS_PUSHBUTTON;
    b.x = bxPos + static_cast<int>(i) * (buttonW + gap);
    b.y = margin + topH + margin;
    b.cx = buttonW;
    b.cy = buttonH;
    b.id = static_cast<WORD>(buttons[i].id);
    b.text = buttons[i].text;
    t.items.push_back(b);
  }

  MessageBeep(style & MB_ICONMASK);
  HWND box = CreateFromTemplate(nullptr, t, top, BoxProc, static_cast<LPARAM>(style), {}, true);
  if (!box) return 0;
  std::vector<HWND> disabled;
  if (!top && (style & MB_MODEMASK)) DisableTask(&disabled, box);
  int result = RunModal(box, top, MSGF_MESSAGEBOX, false);
  EnableAgain(&disabled);
  if (result < 0) result = 0;  // the loop ended without an answer (WM_QUIT)
  win::automation::RecordMessageBox(title, body, style, result);
  return result;
}
