// Automation: input as a user makes it, queued as raw events for the message loop.
#include <cctype>
#include <string>

#include "platform/win/automation.h"
#include "platform/win/src/user/user_internal.h"

namespace win::automation {

using win::detail::InputEvent;
using win::detail::QueueInput;

// Only queues the event; the program sees the key when its message loop next takes input. The key
// code is cut to one byte.
void KeyDown(UINT vk, BYTE ch) {
  InputEvent e{};
  e.kind = InputEvent::kKeyDown;
  e.vk = vk & 0xFF;
  e.ch = ch;
  QueueInput(e);
}

void KeyUp(UINT vk) {
  InputEvent e{};
  e.kind = InputEvent::kKeyUp;
  e.vk = vk & 0xFF;
  QueueInput(e);
}

void PressKey(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

// VkKeyScan gives the key in the low byte and the shift state in the high byte, or 0xFFFF when no
// key makes the character. 'A' gives 0x0141: Shift down, key 0x41 down and up, Shift up. Bit 0x200
// means Ctrl is needed, and such characters are queued as kChar events unless a plain key gives
// them.
void TypeChar(BYTE ch) {
  UINT scan = VkKeyScan(ch);
  // Letters, digits and punctuation of the US layout go through their keys; control
  // characters other than Tab, Enter, Backspace and Esc and the upper half of
  // Windows-1252 come as characters alone.
  bool viaKey = scan != 0xFFFF && !(scan & 0x200) && ch >= 0x08;
  if (!viaKey) {
    InputEvent e{};
    e.kind = InputEvent::kChar;
    e.ch = ch;
    QueueInput(e);
    return;
  }
  bool shift = scan & 0x100;
  // Shift has to surround the key's own events, because the character is worked out from the keys
  // held at that moment.
  if (shift) KeyDown(VK_SHIFT);
  KeyDown(scan & 0xFF);
  KeyUp(scan & 0xFF);
  if (shift) KeyUp(VK_SHIFT);
}

// A line break ("\n", "\r" or "\r\n") is the Enter key.
void TypeText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      PressKey(VK_RETURN);
      // The '\n' of a "\r\n" pair is skipped, so "a\r\nb" presses Enter once, while "\n\n" presses
      // it twice.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    TypeChar(static_cast<BYTE>(c));
  }
}

static std::string Upper(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char matters: toupper is undefined for negative values, which accented
  // letters have where char is signed.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Returns 0 for a name it does not know, which PressChord takes as failure.
UINT KeyFromName(std::string_view name) {
  std::string n = Upper(name);
  if (n.size() == 1) {
    unsigned char c = static_cast<unsigned char>(n[0]);
    // The virtual key codes of letters and digits are their ASCII codes, so the upper-cased
    // character is already the answer.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    UINT scan = VkKeyScan(c);
    // Only the key is returned and the shift state is dropped: "+" names the key that carries the
    // plus sign, without pressing Shift.
    return scan == 0xFFFF ? 0 : (scan & 0xFF);
  }
  // A single "F" was handled above as a letter. "F10" reads as k = 10 and gives VK_F1 + 9; "F0"
  // and "F17" give 0. No name in the table below starts with F, so returning early here hides none
  // of them.
  if (n.size() >= 2 && n[0] == 'F') {
    int k = 0;
    for (size_t i = 1; i < n.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
      k = k * 10 + (n[i] - '0');
    }
    return k >= 1 && k <= 16 ? static_cast<UINT>(VK_F1 + k - 1) : 0;
  }
  static const struct {
    const char* name;
    UINT vk;
  } names[] = {{"ENTER", VK_RETURN},    {"RETURN", VK_RETURN}, {"ESC", VK_ESCAPE},
               {"ESCAPE", VK_ESCAPE},   {"TAB", VK_TAB},       {"SPACE", VK_SPACE},
               {"BACKSPACE", VK_BACK},  {"BACK", VK_BACK},     {"DEL", VK_DELETE},
               {"DELETE", VK_DELETE},   {"INS", VK_INSERT},    {"INSERT", VK_INSERT},
               {"HOME", VK_HOME},       {"END", VK_END},       {"PGUP", VK_PRIOR},
               {"PAGEUP", VK_PRIOR},    {"PGDN", VK_NEXT},     {"PAGEDOWN", VK_NEXT},
               {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},   {"UP", VK_UP},
               {"DOWN", VK_DOWN},       {"SHIFT", VK_SHIFT},   {"CTRL", VK_CONTROL},
               {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU},      {"MENU", VK_MENU}};
  for (auto& k : names)
    if (n == k.name) return k.vk;
  return 0;
}

// Every name is resolved before anything is queued, so a chord with one bad name presses nothing
// and leaves no key held down.
bool PressChord(std::string_view chord) {
  std::vector<UINT> keys;
  size_t start = 0;
  // The test allows start to equal the length, so that "Ctrl+" goes round once more with an empty
  // part and fails instead of passing as plain Ctrl. An empty chord fails in the same way.
  while (start <= chord.size()) {
    size_t plus = chord.find('+', start);
    // "Ctrl++" ends in the plus key itself.
    if (plus == start && start < chord.size()) plus = chord.find('+', start + 1);
    // For "Ctrl++" the second round starts at 5, finds the plus there and searches on from 6;
    // nothing follows, so the part is "+".
    std::string_view part = chord.substr(start, plus == std::string_view::npos ? plus : plus - start);
    UINT vk = KeyFromName(part);
    if (!vk) return false;
    keys.push_back(vk);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (keys.empty()) return false;
  for (UINT vk : keys) KeyDown(vk);
  // Keys are released in reverse, so in "Ctrl+Shift+S" the S goes up while both modifiers are
  // still held.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) KeyUp(*it);
  return true;
}

static void Mouse(InputEvent::Kind kind, int x, int y, int button) {
  InputEvent e{};
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  QueueInput(e);
}

void MouseMove(int x, int y) { Mouse(InputEvent::kMouseMove, x, y, 0); }
void MouseDown(int x, int y, int button) { Mouse(InputEvent::kButtonDown, x, y, button); }
void MouseUp(int x, int y, int button) { Mouse(InputEvent::kButtonUp, x, y, button); }

// The move comes first so that the pointer is already over the target when the button goes down.
void Click(int x, int y, int button) {
  MouseMove(x, y);
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

// The second press comes at the same point with no move in between, since a double click depends
// on both presses being close together.
void DoubleClick(int x, int y, int button) {
  Click(x, y, button);
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}

void Drag(int fromX, int fromY, int toX, int toY, int button) {
  MouseMove(fromX, fromY);
  MouseDown(fromX, fromY, button);
  // A few steps on the way, as a hand would move.
  for (int i = 1; i <= 4; ++i) {
    InputEvent e{};
    e.kind = InputEvent::kMouseMove;
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 3 the
    // steps are 0, 1, 2, 3, and from 10 to 50 they are 20, 30, 40, 50.
    e.x = fromX + (toX - fromX) * i / 4;
    e.y = fromY + (toY - fromY) * i / 4;
    // Each step is its own event: a tracking loop sees them all.
    QueueInput(e, false);
  }
  MouseUp(toX, toY, button);
}

void Wheel(int x, int y, int delta) {
  InputEvent e{};
  e.kind = InputEvent::kWheel;
  e.x = x;
  e.y = y;
  e.wheel = delta;
  QueueInput(e);
}

// Client coordinates are narrowed to 16 bits here, so they must lie within -32768 to 32767.
static POINT OnScreen(HWND hwnd, int x, int y) {
  POINT pt{static_cast<SHORT>(x), static_cast<SHORT>(y)};
  ClientToScreen(hwnd, &pt);
  return pt;
}

// The screen position is fixed at the time of the call. If the window moves before the queue is
// handled, the click still goes to the old place.
void ClickWindow(HWND hwnd, int x, int y, int button) {
  POINT p = OnScreen(hwnd, x, y);
  Click(p.x, p.y, button);
}

void DoubleClickWindow(HWND hwnd, int x, int y, int button) {
  POINT p = OnScreen(hwnd, x, y);
  DoubleClick(p.x, p.y, button);
}

void DragWindow(HWND hwnd, int fromX, int fromY, int toX, int toY, int button) {
  // Both ends are converted before any event is queued, so a window that moves during the drag
  // does not bend the path.
  POINT a = OnScreen(hwnd, fromX, fromY), b = OnScreen(hwnd, toX, toY);
  Drag(a.x, a.y, b.x, b.y, button);
}

}  // namespace win::automation
