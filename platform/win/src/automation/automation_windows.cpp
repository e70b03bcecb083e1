// Automation: reading window trees and finding windows.
#include <cstdio>

#include "platform/win/automation.h"
#include "platform/win/src/dialogs/dialog_internal.h"
#include "platform/win/src/user/user_internal.h"

namespace win::automation {

using namespace win::detail;

// Copies the state of windows into plain values, prints these as an indented tree, and searches
// the live windows by query. Describe takes one window and recurses into its children;
// TopLevelWindows runs it over the desktop's children, and DumpTree turns the results into text.
// FindAll reads the window objects themselves, without such copies.
WindowInfo Describe(HWND hwnd, bool withChildren) {
  WindowInfo info;
  Window* w = GetWindowPtr(hwnd);
  if (!w) return info;
  info.hwnd = hwnd;
  info.className = w->cls->name;
  info.text = w->text;
  // An edit control keeps its text itself (also one of a class built on it); a password's
  // is never shown.
  if (win::dlg::IsEditWindow(hwnd) && !(w->style & ES_PASSWORD)) {
    info.text.assign(static_cast<size_t>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    // The buffer had one byte more for the terminating NUL, which the returned count leaves out:
    // "abc" shrinks from 4 bytes to 3.
    info.text.resize(static_cast<size_t>(SendMessage(hwnd, WM_GETTEXT, info.text.size(), reinterpret_cast<LPARAM>(info.text.data()))));
  }
  info.id = (w->style & WS_CHILD) ? w->id : 0;
  info.style = w->style;
  info.exStyle = w->exStyle;
  info.rect = WindowOnScreen(w).ToRECT();
  info.visible = IsReallyVisible(hwnd);
  info.enabled = !(w->style & WS_DISABLED);
  if (withChildren)
    for (HWND c : w->children) info.children.push_back(Describe(c, true));
  return info;
}

std::vector<WindowInfo> TopLevelWindows(bool withChildren) {
  std::vector<WindowInfo> out;
  for (HWND h : GetWindowPtr(State().desktop)->children) out.push_back(Describe(h, withChildren));
  return out;
}

static void Dump(const WindowInfo& info, int depth, std::string* out) {
  char line[600];
  // The star takes depth * 2 as the width of an empty string, so depth 2 indents by four spaces.
  std::snprintf(line, sizeof line, "%*s%s \"%s\" id=%u style=%08X (%d,%d)-(%d,%d)%s%s\n",
                depth * 2, "", info.className.c_str(), info.text.c_str(), info.id,
                static_cast<unsigned>(info.style), info.rect.left, info.rect.top, info.rect.right,
                info.rect.bottom, info.visible ? "" : " [hidden]",
                info.enabled ? "" : " [disabled]");
  *out += line;
  for (auto& c : info.children) Dump(c, depth + 1, out);
}

std::string DumpTree(HWND root) {
  std::string out;
  // A null root means every top-level window, each printed at depth 0.
  if (root) {
    Dump(Describe(root), 0, &out);
  } else {
    for (auto& w : TopLevelWindows()) Dump(w, 0, &out);
  }
  return out;
}

std::vector<HWND> FindAll(const WindowQuery& q) {
  std::vector<HWND> tree, out;
  HWND root = q.within ? q.within : State().desktop;
  CollectTree(root, &tree);
  for (HWND h : tree) {
    if (h == root) continue;
    Window* w = GetWindowPtr(h);
    if (!w) continue;
    if (q.className && !EqualNoCase(w->cls->name, *q.className)) continue;
    // Case counts here, unlike in the class name. The text is the window object's own; an edit
    // control is not asked for its text as in Describe.
    if (q.text && w->text != *q.text) continue;
    // Only a child window has an id to match: a top-level window fails any id query, even one for
    // 0.
    if (q.id && (!(w->style & WS_CHILD) || w->id != *q.id)) continue;
    if (q.visibleOnly && !IsReallyVisible(h)) continue;
    out.push_back(h);
  }
  return out;
}

HWND FindFirst(const WindowQuery& q) {
  auto all = FindAll(q);
  return all.empty() ? nullptr : all.front();
}

}  // namespace win::automation
