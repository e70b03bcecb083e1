// Reading the Windows 3.x DLGTEMPLATE that tools/rc writes: a header (style, item count,
// position and size in dialog units, menu, class, caption, and with DS_SETFONT the point
// size and face), then each item unaligned (position, size, id, style, class as a
// predefined byte or a name, text or an icon id, and a count of creation bytes).
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"

namespace win::dlg {

namespace {
struct Reader {
  const BYTE* p;
  const BYTE* end;
  bool ok = true;
  bool Need(size_t n) {
    if (static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return *p++;
  }
  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  std::string Text() {
    const BYTE* z = p;
    while (z < end && *z) ++z;
    if (z == end) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(z - p));
    p = z + 1;
    return s;
  }
};

const char* PredefinedClass(BYTE b) {
  switch (b) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
  }
  return nullptr;
}
}  // namespace

bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out) {
  if (!data || !out) return false;
  Reader r{data, data + size};
  DialogTemplate t;
  t.style = r.Dword();
  int count = r.Byte();
  t.x = static_cast<SHORT>(r.Word());
  t.y = static_cast<SHORT>(r.Word());
  t.cx = static_cast<SHORT>(r.Word());
  t.cy = static_cast<SHORT>(r.Word());
  if (!r.Need(1)) return false;
  if (*r.p == 0xFF) {
    r.p++;
    t.menuId = r.Word();
    t.hasMenu = true;
  } else {
    t.menuName = r.Text();
    t.hasMenu = !t.menuName.empty();
  }
  t.className = r.Text();
  t.caption = r.Text();
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    t.faceName = r.Text();
  }
  for (int i = 0; i < count && r.ok; ++i) {
    ItemTemplate it;
    it.x = static_cast<SHORT>(r.Word());
    it.y = static_cast<SHORT>(r.Word());
    it.cx = static_cast<SHORT>(r.Word());
    it.cy = static_cast<SHORT>(r.Word());
    it.id = r.Word();
    it.style = r.Dword();
    if (!r.Need(1)) break;
    if (*r.p & 0x80) {
      const char* name = PredefinedClass(*r.p);
      if (!name) return false;
      it.className = name;
      r.p++;
    } else {
      it.className = r.Text();
    }
    if (!r.Need(1)) break;
    if (*r.p == 0xFF) {
      r.p++;
      it.textIsId = true;
      it.textId = r.Word();
    } else {
      it.text = r.Text();
    }
    BYTE extra = r.Byte();
    if (r.Need(extra)) r.p += extra;
    t.items.push_back(std::move(it));
  }
  if (!r.ok) return false;
  *out = std::move(t);
  return true;
}

}  // namespace win::dlg
