// The runner of scripted runs (script_runner.h): the lines every program shares, and
// the modal answers, failure texts and queue handling around them.
#include "platform/win/script_runner.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/automation_menu.h"
#include "platform/win/win.h"
#include "platform/win/win_cp1252.h"

namespace win {

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();)
    if (!cp1252::DecodeUtf8(text, i)) return false;
  return true;
}

bool SystemTextFromUtf8(const std::string& utf8, std::string& out) {
  out = AnsiFromUtf8(utf8);
  return Utf8FromAnsi(out) == utf8;
}

namespace script {

namespace au = win::automation;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 0);
  if (*end) return false;
  out = static_cast<int>(v);
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) { return ReplaceFileContents(path, text); }

namespace {

HWND MainWindow(const Host& host) { return host.mainWindow ? host.mainWindow() : nullptr; }

// A menu path as the script gives it, "&" marks allowed in each item ("&&" is an
// ampersand), as the menu's plain item texts.
std::string WithoutMarks(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '&' && i + 1 < path.size() && path[i + 1] != '/') ++i;
    else if (path[i] == '&') continue;
    out += path[i];
  }
  return out;
}

// Splits a line into words; "quoted text" is one word ("" inside for a quote).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            w += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        w += line[i++];
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
      words.push_back(w);
    } else {
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      words.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return true;
}

struct DialogAction {
  std::vector<std::string> words;
  int line;
};

// The words of a script line (none for a blank line or a comment), in the system's
// encoding.
bool ReadLine(std::string raw, std::vector<std::string>& words, std::string& error) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  size_t first = raw.find_first_not_of(" \t");
  if (first == std::string::npos || raw[first] == '#') return true;
  std::string line;
  if (!::win::SystemTextFromUtf8(raw, line)) {
    error = "the line is not UTF-8 text, or has a character that Windows-1252 cannot hold";
    return false;
  }
  return SplitWords(line, words, error);
}

// The failure in UTF-8: the script's line as written (broken UTF-8 shown as '?') and
// the reason, whose texts are the system's.
int Fail(std::string& failure, size_t n, std::string raw, const std::string& why) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  if (!::win::IsUtf8(raw)) raw = win::Utf8FromAnsi(win::AnsiFromUtf8(raw));
  failure = "line " + std::to_string(n + 1) + ": " + raw + ": " + win::Utf8FromAnsi(why);
  return 1;
}

// "the dialog NAME" or "the message box "CAPTION: TEXT"".
std::string ModalDescription(HWND modal) {
  char caption[256] = {};
  GetWindowText(modal, caption, sizeof caption);
  std::string texts;
  for (HWND c = GetWindow(modal, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = {}, text[512] = {};
    GetClassName(c, cls, sizeof cls);
    if (lstrcmpi(cls, "STATIC") != 0) continue;
    GetWindowText(c, text, sizeof text);
    if (*text) texts += std::string(texts.empty() ? "" : " ") + text;
  }
  for (const auto& shown : au::DialogsShown())
    if (!shown.ended && shown.caption == caption && !shown.name.empty())
      return "the dialog " + shown.name;
  return "the message box \"" + std::string(caption) + (texts.empty() ? "" : ": " + texts) + "\"";
}

// Ends a dialog that a script cannot go on with as Cancel (or Esc) would, so that
// the program returns to the script, which then reports the failure.
void CloseStuckDialog(HWND dialog) {
  if (au::DialogEnded(dialog)) return;
  SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(GetDlgItem(dialog, IDCANCEL)), BN_CLICKED));
  if (!au::DialogEnded(dialog)) EndDialog(dialog, IDCANCEL);
}

// "click WINDOW X Y shift": the click with the Shift key held.
bool IsShiftClick(const std::vector<std::string>& w) {
  return w.size() == 5 && Lower(w[0]) == "click" && Lower(w[4]) == "shift";
}

// A click (plain or with Shift) or a drag on a window of the program.
bool IsInputLine(const std::vector<std::string>& w) {
  std::string verb = Lower(w[0]);
  return (verb == "click" && w.size() == 4) || IsShiftClick(w) || (verb == "drag" && w.size() == 6);
}

// Field actions, in a dialog answer or on a modeless dialog.
bool DialogStep(HWND dialog, const std::vector<std::string>& w, std::string& error) {
  std::string verb = Lower(w[0]);
  int id = 0;
  if (verb == "press" && w.size() == 2) {
    std::string name = Lower(w[1]);
    if (name == "ok") return au::PressButton(dialog, IDOK) || (error = "no OK button", false);
    if (name == "cancel") return au::PressButton(dialog, IDCANCEL) || (error = "no Cancel button", false);
    if (ParseInt(w[1], id)) return au::PressButton(dialog, id) || (error = "no button " + w[1], false);
    return au::PressButtonText(dialog, w[1]) || (error = "no button \"" + w[1] + "\"", false);
  }
  if (verb == "click" && w.size() == 4) {
    int x = 0, y = 0;
    if (!ParseInt(w[1], id) || !ParseInt(w[2], x) || !ParseInt(w[3], y)) return error = "click ID X Y", false;
    return au::ClickControl(dialog, id, x, y) || (error = "no enabled control " + w[1] + " with that point inside", false);
  }
  if (w.size() < 3 || !ParseInt(w[1], id)) {
    error = "expected: set|check|pick ID VALUE, click ID X Y, press BUTTON, expect ID TEXT";
    return false;
  }
  if (verb == "set") return au::SetFieldText(dialog, id, w[2]) || (error = "no field " + w[1], false);
  if (verb == "pick") return au::PickRow(dialog, id, w[2]) || (error = "no row \"" + w[2] + "\" in " + w[1], false);
  if (verb == "check") {
    int state = 0;
    if (!ParseInt(w[2], state)) return error = "check state is 0, 1 or 2", false;
    return au::SetCheck(dialog, id, state) || (error = "no check box " + w[1], false);
  }
  if (verb == "expect") {
    std::string have = au::FieldText(dialog, id);
    return have == w[2] || (error = "field " + w[1] + " shows \"" + have + "\"", false);
  }
  error = "unknown dialog action " + w[0];
  return false;
}

}  // namespace

HWND Run::Find(const std::string& name) const {
  if (name == "frame") return MainWindow(host_);
  if (name == "active") return host_.activeWindow ? host_.activeWindow() : MainWindow(host_);
  if (name == "focus") return GetFocus();
  if (name.rfind("object:", 0) == 0) return host_.objectWindow ? host_.objectWindow(name.substr(7)) : nullptr;
  if (name.rfind("class:", 0) == 0) {
    au::WindowQuery q;
    q.className = name.substr(6);
    return au::FindFirst(q);
  }
  au::WindowQuery q;
  q.text = name;
  return au::FindFirst(q);
}

std::string Run::Path(const std::string& p) const {
  std::string name = Utf8FromAnsi(p);
  return name.empty() || name[0] == '/' ? name : folder_ + "/" + name;
}

std::string Run::SystemPath(const std::string& p) const {
  return p.empty() || p[0] == '/' ? p : AnsiFromUtf8(folder_) + "/" + p;
}

// The queue handled as the program's message loop handles it, until nothing is pending.
// A quit message is left to the automation's pump, which records its code.
void Run::Pump() {
  MSG msg;
  for (int n = 0; n < 100000; ++n) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (host_.preTranslate && host_.preTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  au::RunUntilIdle();
}

bool Run::Idle(std::string& error) {
  Pump();
  if (au::QuitCode()) {
    error = "the program ended";
    return false;
  }
  return true;
}

int Run::Lines(const std::vector<std::string>& lines, std::string& failure) {
  // A modal dialog or message box that nothing answers would wait for ever.
  au::WhenStuck([this] {
    HWND modal = GetActiveWindow();
    if (!modal || modal == MainWindow(host_)) return FeedInput();
    if (au::DialogEnded(modal)) return false;
    if (dialogError_.empty()) dialogError_ = "nothing answers " + ModalDescription(modal);
    CloseStuckDialog(modal);
    return true;
  });
  struct Unhook {
    ~Unhook() { au::WhenStuck({}); }
  } unhook;
  lines_ = &lines;
  struct Forget {
    const std::vector<std::string>** lines;
    ~Forget() { *lines = nullptr; }
  } forget{&lines_};
  for (size_t n = 0; n < lines.size(); n = next_) {
    next_ = n + 1;
    std::vector<std::string> words;
    std::string error;
    if (!ReadLine(lines[n], words, error)) return Fail(failure, n, lines[n], error);
    if (words.empty()) continue;
    if (Lower(words[0]) == "answer" && words.size() >= 3 && Lower(words[1]) == "dialog") {
      // Collect the block up to "end".
      auto actions = std::make_shared<std::vector<DialogAction>>();
      size_t start = n;
      bool closed = false;
      for (++n; n < lines.size(); ++n) {
        std::vector<std::string> w;
        std::string e;
        if (!ReadLine(lines[n], w, e)) return Fail(failure, n, lines[n], e);
        if (w.empty()) continue;
        if (Lower(w[0]) == "end") {
          closed = true;
          break;
        }
        actions->push_back({w, static_cast<int>(n + 1)});
      }
      if (!closed) return Fail(failure, start, lines[start], "answer block without end");
      next_ = n + 1;
      int uses = 1;
      if (words.size() >= 4 && !ParseInt(words[3], uses)) return Fail(failure, start, lines[start], "bad use count");
      std::string* firstError = &dialogError_;
      std::string name = words[2];
      au::AnswerDialog(words[2], [actions, firstError, name](HWND dialog) {
        for (const auto& a : *actions) {
          std::string e;
          if (DialogStep(dialog, a.words, e)) continue;
          // The rest of the block would act on a dialog in an unknown state.
          if (firstError->empty()) *firstError = "line " + std::to_string(a.line) + ": " + e;
          CloseStuckDialog(dialog);
          return;
        }
        // A dialog its answer left open would wait for input that never comes: once
        // the program has nothing else to do, the script has failed.
        if (!au::DialogEnded(dialog))
          au::WhenIdle([dialog, firstError, name] {
            if (au::DialogEnded(dialog)) return;
            if (firstError->empty()) *firstError = "the dialog " + name + " stayed open after its answer";
            CloseStuckDialog(dialog);
          });
      }, uses);
      continue;
    }
    bool done = Step(words, error);
    if (!inputError_.empty()) return Fail(failure, next_ - 1, lines[next_ - 1], inputError_);
    if (!dialogError_.empty()) return Fail(failure, n, lines[n], "in a dialog answer, " + dialogError_);
    if (!done) return Fail(failure, n, lines[n], error);
  }
  return 0;
}


// The mouse input of a click or drag line, queued as a user's.
bool Run::Input(const std::vector<std::string>& w, std::string& error) {
  HWND target = Find(w[1]);
  if (!target) return error = "no window " + w[1], false;
  bool shift = IsShiftClick(w);
  int p[4] = {};
  for (size_t i = 2; i < w.size() - (shift ? 1 : 0); ++i)
    if (!ParseInt(w[i], p[i - 2])) return error = "bad point", false;
  if (w.size() == 6) {
    au::DragWindow(target, p[0], p[1], p[2], p[3]);
    return true;
  }
  // The key is down for the whole click, so the press carries MK_SHIFT and GetKeyState
  // says so while it is handled.
  if (shift) au::KeyDown(VK_SHIFT);
  au::ClickWindow(target, p[0], p[1]);
  if (shift) au::KeyUp(VK_SHIFT);
  return true;
}

bool Run::FeedInput() {
  if (!lines_) return false;
  while (next_ < lines_->size()) {
    std::vector<std::string> words;
    std::string error;
    if (!ReadLine((*lines_)[next_], words, error)) return false;
    if (!words.empty()) break;
    ++next_;
  }
  if (next_ >= lines_->size()) return false;
  std::vector<std::string> words;
  std::string error;
  ReadLine((*lines_)[next_], words, error);
  if (!IsInputLine(words)) return false;
  ++next_;
  if (!Input(words, error)) {
    inputError_ = error;
    return false;
  }
  return true;
}

bool Run::Step(const std::vector<std::string>& w, std::string& error) {
  std::string verb = Lower(w[0]);
  HWND frame = MainWindow(host_);
  if (!frame) {
    error = "the main window is gone";
    return false;
  }
  if (host_.step) {
    bool passed = false;
    if (host_.step(*this, w, &passed, error)) return passed;
  }
  if (verb == "menu" && w.size() == 2) {
    int id = 0;
    bool chosen = ParseInt(w[1], id) ? au::ChooseMenuCommand(frame, id)
                                     : au::ChooseMenuPath(frame, WithoutMarks(w[1]));
    if (!chosen) return error = "no enabled menu item " + w[1], false;
    return Idle(error);
  }
  if (verb == "key" && w.size() == 2) {
    if (!au::PressChord(w[1])) return error = "unknown key " + w[1], false;
    return Idle(error);
  }
  if (verb == "type" && w.size() == 2) {
    au::TypeText(w[1]);
    return Idle(error);
  }
  if (IsInputLine(w)) return Input(w, error) && Idle(error);
  if (verb == "answer" && w.size() >= 4 && Lower(w[1]) == "messagebox") {
    static const std::pair<const char*, int> buttons[] = {
        {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
        {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO}};
    int id = 0;
    for (const auto& b : buttons)
      if (Lower(w[3]) == b.first) id = b.second;
    if (!id && !ParseInt(w[3], id)) return error = "unknown button " + w[3], false;
    int uses = 1;
    if (w.size() >= 5 && !ParseInt(w[4], uses)) return error = "bad use count", false;
    au::AnswerMessageBox(w[2], id, uses);
    return true;
  }
  if (verb == "dialog" && w.size() >= 3) {
    // A field action on a modeless dialog or window that is up now.
    HWND target = Find(w[1]);
    if (!target) return error = "no window " + w[1], false;
    std::vector<std::string> rest(w.begin() + 2, w.end());
    if (!DialogStep(target, rest, error)) return false;
    return Idle(error);
  }
  if (verb == "wait" && w.size() == 2 && Lower(w[1]) == "idle") return Idle(error);
  if (verb == "wait" && w.size() == 2) {
    int ms = 0;
    if (!ParseInt(w[1], ms) || ms < 0) return error = "wait idle or wait MILLISECONDS", false;
    au::AdvanceClock(static_cast<DWORD>(ms));
    return Idle(error);
  }
  if (verb == "screenshot" && (w.size() == 2 || w.size() == 3)) {
    HWND target = nullptr;
    if (w.size() == 3 && !(target = Find(w[2]))) return error = "no window " + w[2], false;
    Pump();
    if (!WinWriteScreenPng(target, Path(w[1]).c_str())) return error = "cannot write " + w[1], false;
    return true;
  }
  if (verb == "write-text" && (w.size() == 2 || w.size() == 3)) {
    HWND target = w.size() == 3 ? Find(w[2]) : frame;
    if (!target) return error = "no window " + w[2], false;
    if (!WriteWhole(Path(w[1]), Utf8FromAnsi(au::DumpTree(target))))
      return error = "cannot write " + w[1], false;
    return true;
  }
  if (verb == "assert-window" && w.size() == 2) {
    return Find(w[1]) != nullptr || (error = "no window " + w[1], false);
  }
  if (verb == "assert-text" && w.size() == 3) {
    HWND target = Find(w[1]);
    if (!target) return error = "no window " + w[1], false;
    // The whole text, however long (a long value in a multi-line field).
    std::string text(static_cast<size_t>(GetWindowTextLength(target)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(target, text.data(), static_cast<int>(text.size()))));
    return w[2] == text || (error = "the window shows \"" + text + "\"", false);
  }
  if (verb == "assert-messagebox" && w.size() == 2) {
    for (const auto& m : au::MessageBoxesShown())
      if (m.text.find(w[1]) != std::string::npos || m.caption == w[1]) return true;
    return error = "no message box showed \"" + w[1] + "\"", false;
  }
  error = "unknown action";
  return false;
}


int RunText(const Host& host, const std::string& text, const std::string& folder, std::string& failure) {
  std::vector<std::string> lines;
  // Editors may begin a UTF-8 file with a byte order mark.
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  Run run(host, folder);
  int r = run.Lines(lines, failure);
  au::ClearAnswers();
  return r;
}

int RunFile(const Host& host, const std::string& path, std::string& failure) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    failure = "cannot read " + path;
    return 1;
  }
  std::stringstream all;
  all << in.rdbuf();
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return RunText(host, all.str(), folder, failure);
}

}  // namespace script
}  // namespace win
