// Automation of the window layer for tests and scripted runs: input as a user makes it,
// pumping the queue, the clock, reading window trees, and answers for modal UI given in
// advance.
//
// Input is queued as raw events and becomes messages when the queue is pumped
// (RunUntilIdle or the program's own message loop), so a click followed by typing
// types into the window the click focused.
//
// Modal answers: a test registers how a dialog (by resource name or caption) or a
// message box (by caption or a piece of its text) is to be answered; the dialog manager
// and MessageBox take the answer when they are about to run their modal loop and record
// what they showed. Later pieces (menus, common dialogs) register their own kinds of
// answer with AddAnswer/TakeAnswer in their own files.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_user.h"

namespace win::automation {

// ---- The clock ----
// Switches to a virtual clock that only AdvanceClock moves (timers keep what they had
// left); UseRealClock goes back.
void UseVirtualClock(DWORD start = 0x10000);
void UseRealClock();
// Moves the virtual clock forward; at each moment a timer comes due on the way, the
// queue is pumped, so timers fire in order as WM_TIMER messages.
void AdvanceClock(DWORD ms);

// ---- Presents ----
// The headless backend shows the screen into memory as a display backend shows it in a
// window (the screen's damage alone, through the same present path): at most once per
// 16.7 ms of the clock while the program is busy, and before each wait (the program's,
// or RunUntilIdle's end), telling `log` of each (bytes 0 when nothing had changed). An
// empty function stops it.
struct PresentNote {
  DWORD clock = 0;   // when it was shown
  size_t bytes = 0;  // pixels written into the frame, 4 bytes each
  int rects = 0;
};
void RecordPresents(std::function<void(const PresentNote&)> log);

// ---- The queue ----
// Dispatches posted messages, input, paints and due timers (with TranslateMessage)
// until nothing is pending. Stops at WM_QUIT (see QuitCode) and after `limit`
// messages; answers true when the queue went idle.
bool RunUntilIdle(int limit = 100000);
// The exit code of a WM_QUIT that RunUntilIdle met, if any; cleared by ClearQuit.
std::optional<int> QuitCode();
void ClearQuit();
// An action run when a message loop would otherwise wait (GetMessage, WaitMessage):
// scripted runs feed input this way, one action each time the program goes idle.
void WhenIdle(std::function<void()> action);
// The handler of a wait that nothing can end (no input, timer or posted message to
// come): a scripted run ends the modal loop it is stuck in and fails. It answers true
// when it ended something; otherwise the program ends with status 3. A wait on timers
// alone is asked about too, once every live timer has ticked since the last posted
// message, input or idle action (ticks that post nothing cannot answer a modal window);
// answering false there waits on for the ticks. An empty function removes it.
void WhenStuck(std::function<bool()> handler);

// ---- Input ----
void KeyDown(UINT vk, BYTE ch = 0);
void KeyUp(UINT vk);
void PressKey(UINT vk);  // down and up
// A Windows-1252 character typed as a US keyboard gives it (Shift as needed); characters
// without a key arrive as WM_CHAR alone.
void TypeChar(BYTE ch);
// Each character with TypeChar; a line break ("\n", "\r" or "\r\n") is the Enter key.
void TypeText(std::string_view text);
// Key chords such as "Ctrl+S", "Alt+F4", "Shift+Tab", "Ctrl+Shift+F10", "Enter", "Del":
// modifiers down, key down and up, modifiers up. False for a name it does not know.
bool PressChord(std::string_view chord);
// The virtual key of a key name ("A", "F5", "Enter", "Esc", "Tab", "Space", "Left", ...),
// or 0.
UINT KeyFromName(std::string_view name);

void MouseMove(int x, int y);
void MouseDown(int x, int y, int button = 0);  // 0 left, 1 right, 2 middle
void MouseUp(int x, int y, int button = 0);
void Click(int x, int y, int button = 0);
void DoubleClick(int x, int y, int button = 0);
void Drag(int fromX, int fromY, int toX, int toY, int button = 0);
void Wheel(int x, int y, int delta);
// The same at a point of a window's client area.
void ClickWindow(HWND hwnd, int x, int y, int button = 0);
void DoubleClickWindow(HWND hwnd, int x, int y, int button = 0);
void DragWindow(HWND hwnd, int fromX, int fromY, int toX, int toY, int button = 0);

// ---- Window trees ----
struct WindowInfo {
  HWND hwnd = nullptr;
  std::string className;
  std::string text;
  WORD id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect = {};  // screen
  bool visible = false;
  bool enabled = false;
  std::vector<WindowInfo> children;  // z-order, topmost first
};
WindowInfo Describe(HWND hwnd, bool withChildren = true);
std::vector<WindowInfo> TopLevelWindows(bool withChildren = true);
// One line per window, indented by depth: class "text" id=… style=… (l,t)-(r,b) [hidden]
// [disabled]. NULL: every top-level window.
std::string DumpTree(HWND root = nullptr);

struct WindowQuery {
  std::optional<std::string> className;  // compared without case
  std::optional<std::string> text;       // exact
  std::optional<WORD> id;
  HWND within = nullptr;  // search below this window; NULL: everywhere
  bool visibleOnly = false;
};
HWND FindFirst(const WindowQuery& query);
std::vector<HWND> FindAll(const WindowQuery& query);

// ---- Modal answers ----
// The general registry: an answer of a kind ("dialog", "messagebox", ...) for the UI
// whose name matches; `uses` answers (-1: every time). Newer answers are taken first.
struct ScriptedAnswer {
  std::string kind;
  std::string match;
  std::any payload;
  int uses = 1;
};
void AddAnswer(ScriptedAnswer answer);
// Takes the newest answer of the kind whose match the predicate accepts.
std::optional<std::any> TakeAnswer(std::string_view kind,
                                   const std::function<bool(const std::string& match)>& matches);
void ClearAnswers();

// Dialogs: the script gets the dialog window once it is initialised and ends it (sets
// fields, presses buttons). `match` is the template's resource name or the caption,
// compared without case.
using DialogScript = std::function<void(HWND dialog)>;
// A control class of its own picks a row by text as a click would (`pick ID TEXT` on a
// control that is neither a list nor a combo box); registered by the control's library.
using PickHandler = bool (*)(HWND control, std::string_view text);
void RegisterPickHandler(const char* className, PickHandler handler);
void AnswerDialog(std::string match, DialogScript script, int uses = 1);
// Message boxes: answered with a button id. `match` is the caption or a piece of the
// text (compared as they stand).
void AnswerMessageBox(std::string match, int buttonId, int uses = 1);

// For the dialog manager and MessageBox.
std::optional<DialogScript> TakeDialogScript(std::string_view name, std::string_view caption);
bool TakeMessageBoxAnswer(std::string_view caption, std::string_view text, UINT style,
                          int* answer);
struct ShownMessageBox {
  std::string caption;
  std::string text;
  UINT style = 0;
  int answer = 0;
};
void RecordMessageBox(std::string_view caption, std::string_view text, UINT style, int answer);
// The MB_ style of a message box that is up; 0 for any other window.
UINT MessageBoxStyle(HWND box);
const std::vector<ShownMessageBox>& MessageBoxesShown();
void ClearMessageBoxes();

// ---- Beeps ----
const std::vector<UINT>& Beeps();  // MessageBeep types, in order
void ClearBeeps();

}  // namespace win::automation
