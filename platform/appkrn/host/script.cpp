// Scripted runs: one action a line, carried out on the running kernel through the
// window layer's automation (input, modal answers, the queue). docs/scripting.md
// gives the grammar. A script stops at the first line that fails and reports it.
//
// Dialogs are modal, so their answers are given before the command that opens them:
// an "answer dialog NAME" block holds the field actions run once the dialog is up.
//
// The script file is UTF-8 and the system's texts are Windows-1252: each line is
// converted as it is read, so menu paths, typed text and the texts compared or set
// inside are the system's own; what the script writes out (files, their names,
// standard output, the failure) goes back to UTF-8.
//
// Input is pumped as the program's message loop pumps it (modeless dialogs, MDI keys,
// the active document's accelerators), so a key a script presses does what a user's does.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/system_text.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/automation_menu.h"

namespace appkrn {

namespace {

namespace au = win::automation;

// The queue handled as RunMessageLoop handles it, until nothing is pending. A quit
// message is left to the automation's pump, which records its code.
void PumpAsTheLoopDoes() {
  MSG msg;
  for (int n = 0; n < 100000; ++n) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (TranslateFrameMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  au::RunUntilIdle();
}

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

// A window named by the script: "frame", "active" (the active document), "focus",
// "class:NAME", "id:N" (a child of the active dialog or document) or a window text.
HWND FindWindowSpec(const std::string& spec) {
  if (spec == "frame") return FrameWindow();
  if (spec == "active") return ActiveDocument();
  if (spec == "focus") return GetFocus();
  if (spec.rfind("class:", 0) == 0) {
    au::WindowQuery q;
    q.className = spec.substr(6);
    return au::FindFirst(q);
  }
  au::WindowQuery q;
  q.text = spec;
  return au::FindFirst(q);
}

// The result table a script reads: the window itself when it is one, else the first
// "Orvek:Table" below it.
HWND FindResultTable(HWND where) {
  if (!where) return nullptr;
  char name[64] = {};
  GetClassName(where, name, sizeof name);
  if (lstrcmpi(name, TBL_CLASSNAME) == 0) return where;
  au::WindowQuery q;
  q.className = TBL_CLASSNAME;
  q.within = where;
  return au::FindFirst(q);
}

// A cell as one field of a line: tabs, line breaks and backslashes escaped.
std::string Field(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += *p;
    }
  }
  return out;
}

// The rows of a result table as the user sees them: the shown columns in their order
// under their headings, every row the table can fetch, tab-separated.
std::string TableRowsText(HWND table) {
  std::vector<int> shown;
  int count = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (int pos = 0; pos < count; ++pos) {
    int index = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNATPOS, pos, 0));
    if (index < 0) break;
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, index, 0));
    if (column && SendMessage(column, TBLM_GETCOLUMNSTATE, 0, TBLCOL_HIDDEN)) continue;
    shown.push_back(index);
  }
  std::string out;
  for (size_t i = 0; i < shown.size(); ++i) {
    char title[256] = {};
    if (HWND heading = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, shown[i] | 0x8000, 0)))
      GetWindowText(heading, title, sizeof title);
    out += (i ? "\t" : "") + Field(title);
  }
  out += "\n";
  for (LONG row = 0; row < TBL_NOROW && SendMessage(table, TBLM_FETCHTOROW, 0, row); ++row) {
    for (size_t i = 0; i < shown.size(); ++i) {
      char text[256] = {};
      CellAccess a{static_cast<SHORT>(row), static_cast<WORD>(shown[i] + 1), text, sizeof text};
      SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&a));
      out += (i ? "\t" : "") + Field(text);
    }
    out += "\n";
  }
  return out;
}

// Written beside the target and renamed, so that a reader never sees half a file.
bool WriteWhole(const std::string& path, const std::string& text) { return win::ReplaceFileContents(path, text); }

struct DialogAction {
  std::vector<std::string> words;
  int line;
};

class ScriptRun {
 public:
  ScriptRun(std::string folder) : folder_(std::move(folder)) {}

  int Run(const std::vector<std::string>& lines, std::string& failure) {
    // A modal dialog or message box that nothing answers would wait for ever.
    au::WhenStuck([this] {
      HWND modal = GetActiveWindow();
      if (!modal || modal == FrameWindow() || au::DialogEnded(modal)) return false;
      if (dialogError_.empty()) dialogError_ = "nothing answers " + ModalDescription(modal);
      CloseStuckDialog(modal);
      return true;
    });
    struct Unhook {
      ~Unhook() { au::WhenStuck({}); }
    } unhook;
    for (size_t n = 0; n < lines.size(); ++n) {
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
      if (!dialogError_.empty()) return Fail(failure, n, lines[n], "in a dialog answer, " + dialogError_);
      if (!done) return Fail(failure, n, lines[n], error);
    }
    return 0;
  }

 private:
  // The words of a script line (none for a blank line or a comment), in the system's
  // encoding.
  static bool ReadLine(std::string raw, std::vector<std::string>& words, std::string& error) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') return true;
    std::string line;
    if (!SystemTextFromUtf8(raw, line)) {
      error = "the line is not UTF-8 text, or has a character that Windows-1252 cannot hold";
      return false;
    }
    return SplitWords(line, words, error);
  }

  // The failure in UTF-8: the script's line as written (broken UTF-8 shown as '?') and
  // the reason, whose texts are the system's.
  static int Fail(std::string& failure, size_t n, std::string raw, const std::string& why) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (!IsUtf8(raw)) raw = win::Utf8FromAnsi(win::AnsiFromUtf8(raw));
    failure = "line " + std::to_string(n + 1) + ": " + raw + ": " + win::Utf8FromAnsi(why);
    return 1;
  }

  // "the dialog NAME" or "the message box "CAPTION: TEXT"".
  static std::string ModalDescription(HWND modal) {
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
  static void CloseStuckDialog(HWND dialog) {
    if (au::DialogEnded(dialog)) return;
    SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(HandleToWord(GetDlgItem(dialog, IDCANCEL)), BN_CLICKED));
    if (!au::DialogEnded(dialog)) EndDialog(dialog, IDCANCEL);
  }

  // Field actions, in a dialog answer or on a modeless dialog.
  static bool DialogStep(HWND dialog, const std::vector<std::string>& w, std::string& error) {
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

  // A file the script writes, as a host (UTF-8) path.
  std::string Path(const std::string& p) const {
    std::string name = win::Utf8FromAnsi(p);
    return name.empty() || name[0] == '/' ? name : folder_ + "/" + name;
  }
  // A file a document opens, as the system names it.
  std::string SystemPath(const std::string& p) const {
    return p.empty() || p[0] == '/' ? p : win::AnsiFromUtf8(folder_) + "/" + p;
  }

  bool Idle(std::string& error) {
    PumpAsTheLoopDoes();
    if (au::QuitCode()) {
      error = "the program ended";
      return false;
    }
    return true;
  }

  bool Step(const std::vector<std::string>& w, std::string& error) {
    std::string verb = Lower(w[0]);
    HWND frame = FrameWindow();
    if (!frame) {
      error = "the frame window is gone";
      return false;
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
    if (verb == "click" && w.size() == 4) {
      int x = 0, y = 0;
      HWND target = FindWindowSpec(w[1]);
      if (!target) return error = "no window " + w[1], false;
      if (!ParseInt(w[2], x) || !ParseInt(w[3], y)) return error = "bad point", false;
      au::ClickWindow(target, x, y);
      return Idle(error);
    }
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
      HWND target = FindWindowSpec(w[1]);
      if (!target) return error = "no window " + w[1], false;
      std::vector<std::string> rest(w.begin() + 2, w.end());
      if (!DialogStep(target, rest, error)) return false;
      return Idle(error);
    }
    if (verb == "new" && w.size() >= 3) {
      // new TYPE DATABASE [USER [PASSWORD]]: File > New without its dialogs.
      int type = -1;
      for (int i = 0; i < DocTypeCount(); ++i)
        if (lstrcmpi(DocType(i)->shortName, w[1].c_str()) == 0 || lstrcmpi(DocType(i)->className, w[1].c_str()) == 0)
          type = i;
      if (type < 0) return error = "no document type " + w[1], false;
      std::string user = w.size() > 3 ? w[3] : "", password = w.size() > 4 ? w[4] : "";
      HWND doc = CreateDocument(type, NewDocumentMode(type), w[2].c_str(), user.c_str(), password.c_str(), "");
      explicit_bzero(password.data(), password.size());
      if (!doc) return error = "the document was not created", false;
      return Idle(error);
    }
    if (verb == "command" && w.size() >= 3) {
      // command TYPE TAIL...: a document command line handed to the type.
      int type = -1;
      for (int i = 0; i < DocTypeCount(); ++i)
        if (lstrcmpi(DocType(i)->shortName, w[1].c_str()) == 0 || lstrcmpi(DocType(i)->className, w[1].c_str()) == 0)
          type = i;
      if (type < 0) return error = "no document type " + w[1], false;
      std::string tail;
      for (size_t i = 2; i < w.size(); ++i) tail += (i > 2 ? " " : "") + w[i];
      // A type may answer 0 and still open its document (the SQL activity does).
      size_t before = Documents().size();
      if (!ParseTypeCommandLine(type, tail.c_str()) && Documents().size() == before)
        return error = "the command line opened nothing", false;
      return Idle(error);
    }
    if (verb == "open" && w.size() == 2) {
      int type = TypeOfFileName(w[1].c_str());
      if (type < 0) return error = "no document type opens " + w[1], false;
      if (!CreateDocument(type, KRNCREATEDOC_OPEN, "", "", "", SystemPath(w[1]).c_str()))
        return error = "the document was not opened", false;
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
      if (w.size() == 3 && !(target = FindWindowSpec(w[2]))) return error = "no window " + w[2], false;
      PumpAsTheLoopDoes();
      if (!WinWriteScreenPng(target, Path(w[1]).c_str())) return error = "cannot write " + w[1], false;
      return true;
    }
    if (verb == "write-text" && (w.size() == 2 || w.size() == 3)) {
      HWND target = w.size() == 3 ? FindWindowSpec(w[2]) : FrameWindow();
      if (!target) return error = "no window " + w[2], false;
      if (!WriteWhole(Path(w[1]), win::Utf8FromAnsi(au::DumpTree(target))))
        return error = "cannot write " + w[1], false;
      return true;
    }
    if (verb == "write-rows" && (w.size() == 2 || w.size() == 3)) {
      HWND where = w.size() == 3 ? FindWindowSpec(w[2]) : ActiveDocument();
      if (!where) return error = w.size() == 3 ? "no window " + w[2] : "no active document", false;
      HWND table = FindResultTable(where);
      if (!table) return error = "no result table in the window", false;
      PumpAsTheLoopDoes();
      std::string text = win::Utf8FromAnsi(TableRowsText(table));
      if (w[1] == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
      }
      if (!WriteWhole(Path(w[1]), text)) return error = "cannot write " + w[1], false;
      return true;
    }
    if (verb == "assert-window" && w.size() == 2) {
      return FindWindowSpec(w[1]) != nullptr || (error = "no window " + w[1], false);
    }
    if (verb == "assert-text" && w.size() == 3) {
      HWND target = FindWindowSpec(w[1]);
      if (!target) return error = "no window " + w[1], false;
      char text[512] = {};
      GetWindowText(target, text, sizeof text);
      return w[2] == text || (error = "the window shows \"" + std::string(text) + "\"", false);
    }
    if (verb == "assert-status" && w.size() == 2) {
      return StatusText() == w[1] || (error = "the status line shows \"" + StatusText() + "\"", false);
    }
    if (verb == "assert-messagebox" && w.size() == 2) {
      for (const auto& m : au::MessageBoxesShown())
        if (m.text.find(w[1]) != std::string::npos || m.caption == w[1]) return true;
      return error = "no message box showed \"" + w[1] + "\"", false;
    }
    if (verb == "assert-documents" && w.size() == 2) {
      int n = 0;
      if (!ParseInt(w[1], n)) return error = "a number of documents", false;
      int have = static_cast<int>(Documents().size());
      return have == n || (error = std::to_string(have) + " documents are open", false);
    }
    error = "unknown action";
    return false;
  }

  std::string folder_;
  std::string dialogError_;
};

}  // namespace

int RunScriptText(const std::string& text, const std::string& folder, std::string& failure) {
  std::vector<std::string> lines;
  // Editors may begin a UTF-8 file with a byte order mark.
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ScriptRun run(folder);
  int r = run.Run(lines, failure);
  au::ClearAnswers();
  return r;
}

int RunScript(const std::string& path, std::string& failure) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    failure = "cannot read " + path;
    return 1;
  }
  std::stringstream all;
  all << in.rdbuf();
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return RunScriptText(all.str(), folder, failure);
}

}  // namespace appkrn
