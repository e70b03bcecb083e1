// Every resource script of the program (each one a module compiles; the scripts they
// include come with them) as the user meets it:
// - each dialog laid out by the dialog manager at the screen's resolution: every control
//   lies inside its dialog, and every text a control shows fits the room the control
//   gives it (a static text wrapped to its width, a button's caption inside its face, a
//   check box's or radio button's beside its mark, a group box's on its frame);
// - menus and texts say Shift as "Umsch", and keep no Markdown escape (a backslash
//   before "*" or "_").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/win/win.h"
#include "tools/rc/rc_compiler.h"
#include "platform/win/win_cp1252.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using orvek_test::Env;

struct Script {
  std::string path;  // from the source tree's root
  std::vector<rc::Resource> resources;
};

// The scripts the modules compile: every .rc outside the tests, the build trees and the
// resource compiler's own samples, but those another script includes.
const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = [] {
    const fs::path root = Env("ORVEK_SOURCE_DIR");
    std::vector<std::pair<std::string, rc::CompileResult>> compiled;
    std::set<std::string> included;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it->is_directory() && (name == "tests" || name.rfind("build", 0) == 0 || name[0] == '.')) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->path().extension() != ".rc") continue;
      try {
        rc::CompileResult r = rc::Compile(it->path().string(), {root.string()});
        for (const std::string& d : r.dependencies)
          if (fs::path(d) != it->path()) included.insert(fs::weakly_canonical(d).string());
        compiled.emplace_back(fs::weakly_canonical(it->path()).string(), std::move(r));
      } catch (const std::exception&) {
        // A script that compiles only inside another (its ids come from there).
      }
    }
    std::vector<Script> out;
    for (auto& [path, result] : compiled)
      if (!included.count(path)) out.push_back({fs::relative(path, root).string(), std::move(result.resources)});
    return out;
  }();
  return scripts;
}

std::string Name(const rc::Resource& r) { return r.name.Describe(); }

std::string Utf8(const std::string& text) { return win::cp1252::ToUtf8(text); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The extent DrawText gives `text` in `width` (0: one line) with the control's prefix rule.
SIZE TextExtent(HDC dc, const std::string& text, int width, UINT format) {
  RECT r{0, 0, static_cast<SHORT>(width > 0 ? width : 30000), 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  return {static_cast<SHORT>(Width(r)), static_cast<SHORT>(Height(r))};
}

// Why a control's text does not fit its box, or "".
std::string Misfit(HDC dc, const win::DialogLayoutItem& item) {
  if (item.text.empty()) return {};
  std::string cls = item.className;
  std::transform(cls.begin(), cls.end(), cls.begin(), ::toupper);
  const int w = Width(item.box), h = Height(item.box);
  const DWORD kind = item.style & 0x0F;
  auto tooSmall = [&](SIZE need, int roomX, int roomY) -> std::string {
    if (need.cx <= roomX && need.cy <= roomY) return {};
    return "needs " + std::to_string(need.cx) + "x" + std::to_string(need.cy) + " pixels, has " + std::to_string(roomX) +
           "x" + std::to_string(roomY);
  };
  // The designer's picture buttons name their bitmap ("name|colour") instead of a caption.
  if (cls.rfind("QZ", 0) == 0 && item.text.find('|') != std::string::npos) return {};
  bool button = cls == "BUTTON" || cls == "QZCOMMANDBUTTON21" || cls == "QZCHECKBOX21" || cls == "QZRADIOBUTTON21" ||
                cls == "QZOPTIONBUTTON21" || cls == "QZGROUPBOX21";
  if (button) {
    if (cls == "QZCHECKBOX21" || cls == "QZRADIOBUTTON21" || cls == "QZOPTIONBUTTON21" ||
        (cls == "BUTTON" && kind >= BS_CHECKBOX && kind <= BS_AUTORADIOBUTTON && kind != BS_GROUPBOX && kind != BS_USERBUTTON))
      return tooSmall(TextExtent(dc, item.text, 0, DT_SINGLELINE), w - 13 - 4, h);  // the mark and its gap
    if (cls == "QZGROUPBOX21" || kind == BS_GROUPBOX)
      return tooSmall(TextExtent(dc, item.text, 0, DT_SINGLELINE), w - 16, h);  // eight either side
    if (kind == BS_OWNERDRAW) return {};
    // A push button's caption stays off its frame and bevel.
    return tooSmall(TextExtent(dc, item.text, 0, DT_SINGLELINE), w - 6, h - 4);
  }
  if (cls == "STATIC" || cls == "QZSTATIC21") {
    DWORD ss = item.style & 0x1F;
    if (ss != SS_LEFT && ss != SS_CENTER && ss != SS_RIGHT && ss != SS_SIMPLE && ss != SS_LEFTNOWORDWRAP) return {};
    UINT format = DT_EXPANDTABS | ((item.style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    if (ss == SS_SIMPLE || ss == SS_LEFTNOWORDWRAP) return tooSmall(TextExtent(dc, item.text, 0, format | DT_SINGLELINE), w, h);
    return tooSmall(TextExtent(dc, item.text, w, format | DT_WORDBREAK), w, h);
  }
  return {};  // edits, lists and the like show their contents, not a caption
}

TEST(ResourceTexts, EveryScriptOfTheProgramIsFound) {
  std::vector<std::string> paths;
  for (const Script& s : Scripts()) paths.push_back(s.path);
  EXPECT_THAT(paths, ::testing::IsSupersetOf({"resources/appkrn/appkrn.rc", "resources/qrydoc/qrydoc.rc",
                                              "resources/catdoc/catdoc.rc", "resources/rptdsgn/rptdsgn.rc"}));
  EXPECT_THAT(paths, ::testing::Not(::testing::Contains("resources/qrydoc/statistics.rc"))) << "included by qrydoc.rc";
}

TEST(ResourceTexts, EveryDialogsControlsLieInsideItAndShowTheirWholeTexts) {
  HDC dc = CreateCompatibleDC(nullptr);
  int dialogs = 0;
  for (const Script& s : Scripts()) {
    for (const rc::Resource& r : s.resources) {
      if (r.type.isName || r.type.id != rc::kRtDialog) continue;
      ++dialogs;
      win::DialogLayout layout;
      ASSERT_TRUE(win::LayOutDialogTemplate(r.data.data(), r.data.size(), &layout)) << s.path << " " << Name(r);
      HGDIOBJ old = SelectObject(dc, layout.font ? layout.font : GetStockObject(SYSTEM_FONT));
      for (const win::DialogLayoutItem& item : layout.items) {
        std::string where = s.path + " " + Name(r) + " control " + std::to_string(item.id) + " \"" + Utf8(item.text) + "\"";
        RECT b = item.box;
        // A drop-down combo box's height is its list's; closed it is one line.
        std::string cls = item.className;
        std::transform(cls.begin(), cls.end(), cls.begin(), ::toupper);
        if (cls == "COMBOBOX" && (item.style & 0x03) != CBS_SIMPLE)
          b.bottom = static_cast<SHORT>(std::min<int>(b.bottom, b.top + MulDiv(14, layout.baseY, 8)));
        // A dialog of no size is sized by its owner at run time.
        const bool sized = layout.client.right > 0 && layout.client.bottom > 0;
        EXPECT_TRUE(!sized ||
                    (b.left >= 0 && b.top >= 0 && b.right <= layout.client.right && b.bottom <= layout.client.bottom))
            << where << " lies outside its dialog";
        std::string misfit = Misfit(dc, item);
        EXPECT_EQ(misfit, "") << where << ": its text does not fit";
      }
      SelectObject(dc, old);
    }
  }
  DeleteDC(dc);
  EXPECT_GT(dialogs, 0);
}

// Each text of a script's menus, string tables and dialogs, with where it is.
struct Text {
  std::string where, text;
};

void MenuTexts(HMENU menu, const std::string& where, std::vector<Text>& out) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out.push_back({where, text});
    if (HMENU sub = GetSubMenu(menu, i)) MenuTexts(sub, where + "/" + text, out);
  }
}

std::vector<Text> Texts() {
  std::vector<Text> out;
  for (const Script& s : Scripts()) {
    for (const rc::Resource& r : s.resources) {
      if (r.type.isName) continue;
      std::string where = s.path + " " + Name(r);
      if (r.type.id == rc::kRtMenu) {
        HMENU menu = LoadMenuIndirect(r.data.data());
        EXPECT_NE(menu, nullptr) << where;
        MenuTexts(menu, where, out);
        DestroyMenu(menu);
      } else if (r.type.id == rc::kRtString) {
        // Block n + 1 holds ids 16n to 16n + 15, each a count and its characters.
        size_t at = 0;
        for (int i = 0; i < 16 && at + 2 <= r.data.size(); ++i) {
          size_t n = r.data[at] | (r.data[at + 1] << 8);
          at += 2;
          out.push_back({where + " string " + std::to_string((r.name.id - 1) * 16 + i),
                         std::string(reinterpret_cast<const char*>(r.data.data()) + at, std::min(n, r.data.size() - at))});
          at += n;
        }
      } else if (r.type.id == rc::kRtDialog) {
        win::DialogLayout layout;
        if (!win::LayOutDialogTemplate(r.data.data(), r.data.size(), &layout)) continue;
        out.push_back({where + " caption", layout.caption});
        for (const auto& item : layout.items) out.push_back({where + " control " + std::to_string(item.id), item.text});
      }
    }
  }
  return out;
}

TEST(ResourceTexts, ShiftIsUmschAndNoTextKeepsAMarkdownEscape) {
  std::vector<Text> texts = Texts();
  EXPECT_FALSE(texts.empty());
  for (const Text& t : texts) {
    EXPECT_EQ(t.text.find("Umschalt+"), std::string::npos) << t.where << ": \"" << Utf8(t.text) << "\"";
    for (size_t at = t.text.find('\\'); at != std::string::npos; at = t.text.find('\\', at + 1))
      EXPECT_TRUE(at + 1 >= t.text.size() || (t.text[at + 1] != '*' && t.text[at + 1] != '_'))
          << t.where << ": \"" << Utf8(t.text) << "\"";
  }
}

}  // namespace
