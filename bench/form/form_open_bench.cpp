// A form file of 500 objects opened in the program's kernel to its painted design window:
// the file read, the tree built, a window made for every object by the form editor, and
// every window painted. The form is written once, by the form module itself, before the
// runs; each run opens it on DEMO, lets the queue empty (the paint), and closes it untimed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"

namespace {

namespace au = win::automation;

// Measures a form from its file to its painted window. main starts the kernel with a configuration
// folder of its own and has WriteForm lay out a grid of objects and save it to g_file; the
// benchmark then opens that file through the kernel, once per pass. A pass also counts the windows
// made, so a form that left objects without one is reported as an error.
constexpr int kObjects = 500;
std::string g_file;

// Returns null if the object cannot be made, which ends the caller's loop. The rectangle is stored
// as edges: i = 12 at x 2900, y 600, sized 1200 by 200, becomes 2900, 600, 4100, 800.
FormObject* Add(FormObject* form, LPCSTR cls, int i, SHORT x, SHORT y, SHORT w, SHORT h) {
  FormObject* o = FomCreateObject(cls, form, TRUE);
  if (!o) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "O%d", i);
  FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
  FomRect r{x, y, static_cast<SHORT>(x + w), static_cast<SHORT>(y + h)};
  FomSetProp(o, FOMP_RECT, &r, sizeof r);
  return o;
}

// 500 objects in rows of ten: labels and data fields, every tenth row check boxes, lines
// and frames; about 14 by 25 inches.
bool WriteForm(const std::string& path) {
  FormDocument document{};
  lstrcpyn(document.database, "DEMO", sizeof document.database);
  lstrcpyn(document.user, "SYSADM", sizeof document.user);
  document.flagsA = FORMA_DESIGN | FORMA_GRID | FORMA_SNAP;
  document.windowRect[2] = 800;
  document.windowRect[3] = 600;
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = root ? FomCreateObject("Form", root, TRUE) : nullptr;
  if (!form) return false;
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&document), 0);
  document.form = form;
  FomFontRecord font{8, "MS Sans Serif", 0, 0};
  FomSetProp(form, FOMP_FONT, &font, sizeof font);
  bool ok = true;
  for (int i = 0; i < kObjects && ok; ++i) {
    int row = i / 10, column = i % 10;
    // The last column and row give 100 + 9 * 1400 = 12700 and 100 + 49 * 500 = 24600; with the
    // object sizes added, both stay below the SHORT limit of 32767.
    auto x = static_cast<SHORT>(100 + column * 1400), y = static_cast<SHORT>(100 + row * 500);
    FormObject* o = nullptr;
    // Holds for rows 9, 19, 29, 39 and 49. In these, columns 0, 3, 6, 9 get check boxes, 1, 4, 7
    // lines and 2, 5, 8 frames.
    if (row % 10 == 9) {
      o = column % 3 == 0   ? Add(form, "Umschaltk\xE4stchen", i, x, y, 1200, 200)
          : column % 3 == 1 ? Add(form, "Linie", i, x, y, 1200, 10)
                            : Add(form, "Rahmen", i, x, y, 1200, 400);
    } else if (column % 2 == 0) {
      o = Add(form, "Beschriftung", i, x, y, 1200, 200);
      if (o) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "Feld %d:", i);
        FomSetProp(o, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
      }
    } else {
      o = Add(form, "Datenfeld", i, x, y, 1200, 250);
    }
    ok = o != nullptr;
  }
  ok = ok && FormWriteFile(nullptr, &document, win::WindowsPath(path).c_str());
  // document is a local, so the form is detached from it before the tree is destroyed. This is
  // also reached when an object could not be made.
  FomSendMessage(form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(root);
  return ok;
}

void BM_OpenToPaintedDesignWindow(benchmark::State& state) {
  for (auto _ : state) {
    HWND w = appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", win::WindowsPath(g_file).c_str());
    // Stays inside the timed part, because the painting happens while the queue is emptied.
    au::RunUntilIdle();
    if (!w) {
      state.SkipWithError("the form did not open");
      break;
    }
    state.PauseTiming();
    FormDocument* d = FormDocumentOf(w);
    int windows = 0;
    // Counts direct children of the form window only; a missing document or form window gives 0
    // and so an error.
    for (HWND c = d && d->formWindow ? GetWindow(d->formWindow, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
      ++windows;
    state.counters["windows"] = windows;
    if (windows != kObjects) state.SkipWithError("not every object has its window");
    // Cleared so that the close request meets a form marked unchanged.
    if (d) d->flagsA &= ~FORMA_MODIFIED;
    SendMessage(w, KDM_CLOSE, 0, 0);
    au::RunUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToPaintedDesignWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string folder = std::filesystem::temp_directory_path() / ("form_open_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(folder + "/config");
  setenv("ORVEK_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("ORVEK_NO_KEYRING", "1", 1);
  g_file = folder + "/BIG.JFM";
  if (!appkrn::LoadDocumentModule("FRMDOC") || !appkrn::CreateFrame(SW_SHOWNORMAL)) {
    std::fprintf(stderr, "form_open_bench: the kernel did not start\n");
    return 1;
  }
  au::RunUntilIdle();
  if (!WriteForm(g_file)) {
    std::fprintf(stderr, "form_open_bench: the form could not be written\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The frame goes first, then its remaining messages, then the modules, so that these are still
  // loaded while the messages are handled.
  if (appkrn::FrameWindow()) DestroyWindow(appkrn::FrameWindow());
  au::RunUntilIdle();
  appkrn::UnloadModules();
  std::filesystem::remove_all(folder);
  return 0;
}
