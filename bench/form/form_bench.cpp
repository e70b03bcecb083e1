// The form object model on a form of 500 objects with ten properties each: building the
// tree, walking it, copying it, writing it as object records, reading it back with the
// remap, and destroying it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/tests/stand_in_classes.h"

namespace {

// Times the life of one object tree, step by step. Build makes it with varied property values from
// Fill, Save streams its records to a temporary file, and Load turns such a stream back into a
// tree. Work that a benchmark does not measure happens outside its loop or with the clock paused,
// and a tree is released by destroying its root. Items per second count the 500 objects, not the
// root and form above them.
constexpr int kObjects = 500;
FormDocument g_document{};

// Sets values that mostly depend on i, so neighbouring objects differ. Lengths are in bytes and
// include the closing NUL of text: "Objekt 7" is stored with 9.
void Fill(FormObject* o, int i) {
  char caption[32];
  std::snprintf(caption, sizeof caption, "Objekt %d", i);
  FomSetProp(o, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
  FomFontRecord font{static_cast<WORD>(8 + i % 5), "Arial", 0};
  FomSetProp(o, FOMP_FONT, &font, sizeof font);
  FomColors colors{static_cast<COLORREF>(i), FOM_NOCOLOR};
  FomSetProp(o, FOMP_COLORS, &colors, sizeof colors);
  // sizeof also counts the literal's own NUL, so the two strings end in a double NUL: 13 + 5 + 1 =
  // 19 bytes.
  char binding[] = "SYSADM.KUNDE\0NAME\0";
  FomSetProp(o, FOMP_BINDING, binding, sizeof binding);
  BYTE format[FOM_FORMATSIZE - 1] = {0x00, 0x80};
  FomSetProp(o, FOMP_FORMAT, format, sizeof format);
  FomSetProp(o, FOMP_TABLE, "SYSADM.KUNDE", 13);
  // The first byte wraps at 256 (i = 300 gives 44) and the rest are zero; the same buffer serves
  // three properties at different lengths.
  BYTE display[44] = {BYTE(i)};
  FomSetProp(o, FOMP_DISPLAY, display, sizeof display);
  FomSetProp(o, FOMP_VALIDATION, display, 20);
  FomSetProp(o, FOMP_INITVALUE, display, 12);
  FomRect rect{SHORT(i), SHORT(2 * i), SHORT(i + 100), SHORT(2 * i + 20)};
  FomSetProp(o, FOMP_RECT, &rect, sizeof rect);
}

// A root, its form, 20 table windows of 4 columns and 400 fields and labels.
FormObject* Build() {
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = FomCreateObject("Form", root, FALSE);
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&g_document), 0);
  FormObject* table = nullptr;
  for (int i = 0; i < kObjects; ++i) {
    FormObject* o;
    // Each run of 25 is one table, its four columns and 20 other objects. i = 0 makes a table, so
    // table is set before the first column needs it; i = 25 makes the next one, and 26 to 29
    // become its columns.
    if (i % 25 == 0)
      o = table = FomCreateObject("Tabellenfenster", form, FALSE);
    else if (i % 25 <= 4)
      o = FomCreateObject("Tabellenspalte", table, FALSE);
    else
      o = FomCreateObject(i % 2 ? "Datenfeld" : "Beschriftung", form, FALSE);
    // No name is passed. BM_Walk looks for Tabellenspalte80, and the tree has 20 * 4 = 80 columns.
    FomSendMessage(o, FOMM_SETNAME, 0, 0);
    Fill(o, i);
  }
  return root;
}

// Owns a temporary file that vanishes when closed. h is taken from f, so f must stay declared
// first, and closing f also closes h.
struct File {
  FILE* f = std::tmpfile();
  HFILE h = fileno(f);
  ~File() { std::fclose(f); }
  void Reset() {
    // Truncating does not move the file position; without the seek the next save would start past
    // the end and leave a gap of zeros.
    _llseek(h, 0, 0);
    ftruncate(h, 0);
  }
};

void Save(FormObject* root, File& file) {
  file.Reset();
  // Starts at the form, so the root gets no record and Load has to make one.
  FomBroadcast(FomFirstChild(root, 0), FOMM_SAVE, 0, file.h, FOMB_STOPONZERO);
}

FormObject* Load(File& file) {
  _llseek(file.h, 0, 0);
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject *form = nullptr, *table = nullptr;
  FomRecordHead head;
  while (_lread(file.h, &head, sizeof head) == sizeof head) {
    // The parent follows from the order of the records: the form must come first, a column belongs
    // to the last table read, and the rest hang on the form.
    FormObject* parent = head.type == FOMT_FORM ? root : head.type == FOMT_COLUMN ? table : form;
    FormObject* o = FomCreateObject(FOMCLASS_TYPE(head.type), parent, FALSE);
    // The head is already consumed and is handed over; the object must read exactly the rest of
    // its record, or the next head is taken from the wrong place.
    if (!FomSendMessage(o, FOMM_LOAD, reinterpret_cast<LPARAM>(&head), file.h)) std::abort();
    if (head.type == FOMT_FORM) {
      form = o;
      FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(&g_document), 0);
    }
    if (head.type == FOMT_TABLE) table = o;
  }
  FomRemapRecreated(form, 1);
  return root;
}

void BM_Build(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  for (auto _ : state) {
    FormObject* root = Build();
    state.PauseTiming();
    FomDestroyObject(root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);

void BM_Walk(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  FormObject* root = Build();
  FormObject* form = FomFirstChild(root, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FomEnumObjects(form, nullptr, TRUE, nullptr, 0, 0, 0x3040 | 1));
    benchmark::DoNotOptimize(FomFindChildByName(form, "Tabellenspalte80"));
    benchmark::DoNotOptimize(FomBroadcast(form, FOMM_PREPAREMODE, 2308, 0, FOMB_STOPONZERO));
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  FomDestroyObject(root);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMicrosecond);

void BM_Copy(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  FormObject* root = Build();
  FormObject* form = FomFirstChild(root, 0);
  for (auto _ : state) {
    FormObject* copy = FomCopyObject(root, form);
    state.PauseTiming();
    FomDestroyObject(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  FomDestroyObject(root);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  FormObject* root = Build();
  File file;
  for (auto _ : state) Save(root, file);
  state.SetItemsProcessed(state.iterations() * kObjects);
  FomDestroyObject(root);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_ReloadAndRemap(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  FormObject* root = Build();
  File file;
  // Saved once, after which the source tree can go: each pass rewinds the file and reads the same
  // records.
  Save(root, file);
  FomDestroyObject(root);
  for (auto _ : state) {
    FormObject* loaded = Load(file);
    state.PauseTiming();
    FomDestroyObject(loaded);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReloadAndRemap)->Unit(benchmark::kMicrosecond);

void BM_Destroy(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  for (auto _ : state) {
    state.PauseTiming();
    FormObject* root = Build();
    state.ResumeTiming();
    FomDestroyObject(root);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_Destroy)->Unit(benchmark::kMicrosecond)->Iterations(50);  // each pass builds untimed first

// The whole form file: the 500-object form written through the form file writer (header,
// records, replaced file) and read back by its reader (checks, tree, remap).
void BM_FormFileWriteAndRead(benchmark::State& state) {
  formtest::RegisterStandInClasses();
  FormObject* root = Build();
  FormDocument document{};
  document.form = FomFirstChild(root, 0);
  lstrcpyn(document.database, "DEMO", sizeof document.database);
  char folder[] = "/tmp/form_bench.XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so folder must be a writable array.
  if (!mkdtemp(folder)) std::abort();
  std::string path = win::WindowsPath(folder) + "\\BENCH.JFM";
  for (auto _ : state) {
    if (!FormWriteFile(nullptr, &document, path.c_str())) std::abort();
    FormDocument read{};
    if (FormReadFile(nullptr, &read, path.c_str()) < 0) std::abort();
    state.PauseTiming();
    // The reader hands back the form; its parent is the root of the new tree, so the destruction
    // starts there.
    FomDestroyObject(read.form->parent);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  FomSendMessage(document.form, FOMM_SETDOCUMENT, 0, 0);
  FomDestroyObject(root);
  unlink((std::string(folder) + "/BENCH.JFM").c_str());
  rmdir(folder);
}
BENCHMARK(BM_FormFileWriteAndRead)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
