// Scripted runs of `orvek`: the window layer's script runner (platform/win/script_runner.h)
// with the kernel's own lines (new, command, open, write-rows, assert-status,
// assert-documents), its frame as the main window and its active document as "active".
// docs/scripting.md gives the grammar.
//
// Input is pumped as the program's message loop pumps it (modeless dialogs, MDI keys,
// the active document's accelerators), so a key a script presses does what a user's does.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/appkrn/appkrn_host.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/win/automation.h"
#include "platform/win/script_runner.h"

namespace appkrn {

namespace {

namespace au = win::automation;
using win::script::Lower;
using win::script::ParseInt;
using win::script::WriteWhole;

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

int TypeByName(const std::string& name) {
  int type = -1;
  for (int i = 0; i < DocTypeCount(); ++i)
    if (lstrcmpi(DocType(i)->shortName, name.c_str()) == 0 || lstrcmpi(DocType(i)->className, name.c_str()) == 0)
      type = i;
  return type;
}

// The kernel's own lines; false for a verb that is not one of them.
bool KernelStep(win::script::Run& run, const std::vector<std::string>& w, bool* passed, std::string& error) {
  std::string verb = Lower(w[0]);
  auto fail = [&](const std::string& why) {
    error = why;
    *passed = false;
    return true;
  };
  auto idle = [&] {
    *passed = run.Idle(error);
    return true;
  };
  if (verb == "new" && w.size() >= 3) {
    // new TYPE DATABASE [USER [PASSWORD]]: File > New without its dialogs.
    int type = TypeByName(w[1]);
    if (type < 0) return fail("no document type " + w[1]);
    std::string user = w.size() > 3 ? w[3] : "", password = w.size() > 4 ? w[4] : "";
    HWND doc = CreateDocument(type, NewDocumentMode(type), w[2].c_str(), user.c_str(), password.c_str(), "");
    explicit_bzero(password.data(), password.size());
    if (!doc) return fail("the document was not created");
    return idle();
  }
  if (verb == "command" && w.size() >= 3) {
    // command TYPE TAIL...: a document command line handed to the type.
    int type = TypeByName(w[1]);
    if (type < 0) return fail("no document type " + w[1]);
    std::string tail;
    for (size_t i = 2; i < w.size(); ++i) tail += (i > 2 ? " " : "") + w[i];
    // A type may answer 0 and still open its document (the SQL activity does).
    size_t before = Documents().size();
    if (!ParseTypeCommandLine(type, tail.c_str()) && Documents().size() == before)
      return fail("the command line opened nothing");
    return idle();
  }
  if (verb == "open" && w.size() == 2) {
    int type = TypeOfFileName(w[1].c_str());
    if (type < 0) return fail("no document type opens " + w[1]);
    if (!CreateDocument(type, KRNCREATEDOC_OPEN, "", "", "", run.SystemPath(w[1]).c_str()))
      return fail("the document was not opened");
    return idle();
  }
  if (verb == "write-rows" && (w.size() == 2 || w.size() == 3)) {
    HWND where = w.size() == 3 ? run.Find(w[2]) : ActiveDocument();
    if (!where) return fail(w.size() == 3 ? "no window " + w[2] : "no active document");
    HWND table = FindResultTable(where);
    if (!table) return fail("no result table in the window");
    run.Pump();
    std::string text = win::Utf8FromAnsi(TableRowsText(table));
    *passed = true;
    if (w[1] == "-") {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      return true;
    }
    if (!WriteWhole(run.Path(w[1]), text)) return fail("cannot write " + w[1]);
    return true;
  }
  if (verb == "assert-status" && w.size() == 2) {
    *passed = StatusText() == w[1] || (error = "the status line shows \"" + StatusText() + "\"", false);
    return true;
  }
  if (verb == "assert-documents" && w.size() == 2) {
    int n = 0;
    if (!ParseInt(w[1], n)) return fail("a number of documents");
    int have = static_cast<int>(Documents().size());
    *passed = have == n || (error = std::to_string(have) + " documents are open", false);
    return true;
  }
  return false;
}

win::script::Host KernelHost() {
  win::script::Host host;
  host.mainWindow = [] { return FrameWindow(); };
  host.activeWindow = [] { return ActiveDocument(); };
  host.objectWindow = [](const std::string& name) -> HWND {
    HWND active = ActiveDocument();
    return active ? reinterpret_cast<HWND>(SendMessage(active, KDM_GETNAMEDWINDOW, 0, reinterpret_cast<LPARAM>(name.c_str())))
                  : nullptr;
  };
  host.preTranslate = [](MSG* msg) { return TranslateFrameMessage(msg) != FALSE; };
  host.step = KernelStep;
  return host;
}

}  // namespace

int RunScriptText(const std::string& text, const std::string& folder, std::string& failure) {
  return win::script::RunText(KernelHost(), text, folder, failure);
}

int RunScript(const std::string& path, std::string& failure) {
  return win::script::RunFile(KernelHost(), path, failure);
}

}  // namespace appkrn
