// Scripted runs of a program (`PROGRAM --script FILE`, grammar in docs/scripting.md):
// one action a line, carried out through the window layer's automation (input, modal
// answers, the queue). A script stops at the first line that fails and reports it.
//
// The runner knows the lines every program shares (menus, keys, typing, clicks, dialog
// and message-box answers, waits, screenshots, window trees, window and message-box
// assertions). A program adds its own lines (documents, tables) and says which window is
// its main one, which is active, and how its message loop handles a message.
//
// The script file is UTF-8 and the system's texts are Windows-1252: each line is
// converted as it is read, so menu paths, typed text and the texts compared or set
// inside are the system's own; what the script writes out (files, their names,
// standard output, the failure) goes back to UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// Whether the text is well-formed UTF-8.
bool IsUtf8(const std::string& text);
// The text in the system's encoding; false when it is not UTF-8 or holds a character
// that Windows-1252 has not.
bool SystemTextFromUtf8(const std::string& utf8, std::string& out);

namespace script {

class Run;

struct Host {
  // "frame": the window whose menu `menu` chooses from, `write-text`'s default.
  std::function<HWND()> mainWindow;
  // "active": the program's active document or window (the main window when not given).
  std::function<HWND()> activeWindow;
  // "object:NAME": the window of the object of that name in the active document (none
  // when not given).
  std::function<HWND(const std::string& name)> objectWindow;
  // Takes one message as the program's loop does before TranslateMessage and
  // DispatchMessage (accelerators, modeless dialogs); true when it handled it.
  std::function<bool(MSG*)> preTranslate;
  // A line of the program's own: answers false when the verb is not one of its own;
  // else sets *passed (and error when it failed).
  std::function<bool(Run& run, const std::vector<std::string>& words, bool* passed, std::string& error)> step;
};

class Run {
 public:
  Run(const Host& host, std::string folder) : host_(host), folder_(std::move(folder)) {}
  int Lines(const std::vector<std::string>& lines, std::string& failure);

  // For a host's own lines.
  HWND Find(const std::string& name) const;  // a window named as docs/scripting.md says
  std::string Path(const std::string& p) const;        // a file the script writes (host path)
  std::string SystemPath(const std::string& p) const;  // a file a document opens (system path)
  bool Idle(std::string& error);                        // the queue handled; false once the program ended
  void Pump();                                          // the queue handled, whatever happens

 private:
  bool Step(const std::vector<std::string>& w, std::string& error);
  // While the program waits for input in a loop of its own (a paste that follows the
  // mouse until a click), the script's next line, when it is a click or a drag, is fed
  // to that loop; true when it was.
  bool FeedInput();
  bool Input(const std::vector<std::string>& w, std::string& error);
  const std::vector<std::string>* lines_ = nullptr;
  size_t next_ = 0;  // the line after the one running
  std::string inputError_;
  const Host& host_;
  std::string folder_;
  std::string dialogError_;
};

// Runs the text (or the file, whose folder the script's paths are relative to); 0 when
// every line passed, else 1 with the failing line's number and text in `failure`.
int RunText(const Host& host, const std::string& text, const std::string& folder, std::string& failure);
int RunFile(const Host& host, const std::string& path, std::string& failure);

// Shared helpers of the hosts' lines.
std::string Lower(std::string s);
bool ParseInt(const std::string& s, int& out);
// Written beside the target and renamed, so that a reader never sees half a file.
bool WriteWhole(const std::string& path, const std::string& text);

}  // namespace script
}  // namespace win
