// The chart dialogs of the Grafik menu: chart type, labels and legend, the options of the
// chart type, and the background colour. Each works on copies of the graph's settings
// (one module-wide set: the dialogs are modal) and stores them on OK or when it leads into
// another dialog (end codes 330 to 333); only the labels dialog changes the column entries
// directly, and puts them back from their saved copies on Cancel.
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "graph/chartdoc.h"
#include "graph/grf_resource.h"
#include "platform/appkrn/appkrn_docs.h"

namespace {

struct Work {
  HWND window;
  GraphSettings* s;
  GraphColumnList* list;
  WORD type, options, statistics, series, colour;
  SHORT label, legend;
  bool selectionChanged, aliasesChanged, aliasEditing, ignoreEdit;
};
Work w;

void Take(HWND window) {
  w = Work{};
  w.window = window;
  w.s = GrfSettingsOf(window);
  w.list = GrfColumnListOf(window);
  if (!w.s) return;
  w.type = w.s->chartType;
  w.options = w.s->options;
  w.statistics = w.s->statistics;
  w.series = w.s->series;
  w.colour = w.s->background;
  w.label = w.s->labelColumn;
  w.legend = w.s->legendColumn;
}

template <class T>
void Store(T& field, T value) {
  if (field == value) return;
  field = value;
  w.s->changed = 1;
}

void Begin(HWND dialog, LPARAM window) {
  Take(reinterpret_cast<HWND>(window));
  DGTLCENTERDIALOG(dialog);
}

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? 1 : 0); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }
bool Has(WORD bit) { return (w.options & bit) != 0; }
void Toggle(WORD bit) { w.options ^= bit; }

// The dialog's own end codes, and the codes that lead into the others.
bool LeadsOn(WORD id, WORD own) { return id == IDOK || (id >= 330 && id <= 333 && id != own); }

// ---- Type ----

WORD TypeOfButton(WORD id) {
  switch (id) {
    case 201: return Has(GRF_OPT_3D) ? GRF_PIE3D : GRF_PIE;
    case 202: return Has(GRF_OPT_3D) ? GRF_BAR3D : GRF_BAR;
    case 203: return GRF_LINE;
    case 204: return GRF_LOGLINE;
    case 205: return GRF_AREA;
    case 206: return GRF_HIGHLOW;
    default: return 0;
  }
}

int ButtonOfType(WORD type) {
  switch (type) {
    case GRF_PIE: case GRF_PIE3D: return 201;
    case GRF_BAR: case GRF_BAR3D: return 202;
    case GRF_LINE: return 203;
    case GRF_LOGLINE: return 204;
    case GRF_AREA: return 205;
    case GRF_HIGHLOW: return 206;
    default: return 0;
  }
}

void StoreType() {
  if (w.type == w.s->chartType) return;
  WORD options = static_cast<WORD>(w.s->options & 0x00FF);
  if (w.type == GRF_HIGHLOW) options |= 0x1000;
  if (w.type == GRF_BAR || w.type == GRF_BAR3D) options |= 0x4000;
  if (w.type == GRF_LINE || w.type == GRF_LOGLINE) options |= 0x6000;
  Store(w.s->chartType, w.type);
  Store(w.s->options, options);
}

// ---- Labels and legend ----

std::vector<WORD> NumericEntries() {
  std::vector<WORD> out;
  if (w.list)
    for (WORD i = 0; i < w.list->count; ++i)
      if (w.list->entries[i].kind == GRF_KIND_NUMERIC) out.push_back(i);
  return out;
}

std::vector<WORD> SelectedEntries() {
  std::vector<WORD> out;
  for (WORD i : NumericEntries())
    if (w.list->entries[i].flags & GRF_COLUMN_SELECTED) out.push_back(i);
  return out;
}

std::string Trimmed(HWND dialog, int id) {
  char text[128] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  std::string s = text;
  if (s.find_first_not_of(' ') == std::string::npos) s.clear();
  return s;
}

bool LegendFromColumn() {
  return w.type == GRF_PIE || w.type == GRF_PIE3D || ((w.type == GRF_BAR || w.type == GRF_BAR3D) && w.series == 1);
}

void ShowLabelList(HWND dialog) {
  HWND list = GetDlgItem(dialog, 220);
  if (Has(GRF_OPT_NOLABELS)) {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(list, FALSE);
  } else {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(w.label + 1), 0);
    EnableWindow(list, TRUE);
  }
}

void SetAliasEdit(HWND dialog, const char* text) {
  w.ignoreEdit = true;
  SetDlgItemText(dialog, 216, text);
  w.ignoreEdit = false;
}

std::string SeriesText(WORD entry) {
  const GraphColumn& c = w.list->entries[entry];
  return c.flags & GRF_COLUMN_RESETALIAS ? c.name : c.alias;
}

void ShowLegendPart(HWND dialog) {
  char count[80], chosen[80];
  UINT id = w.series == 0 ? IDS_GRF_NOCOLUMN : w.series == 1 ? IDS_GRF_ONECOLUMN : IDS_GRF_COLUMNS;
  GrfLoadString(id, chosen, sizeof chosen);
  wsprintf(count, chosen, w.series);
  GrfLoadString(IDS_GRF_CHOSEN, chosen, sizeof chosen);
  std::strncat(count, chosen, sizeof count - std::strlen(count) - 1);
  SetDlgItemText(dialog, 223, count);
  HWND list = GetDlgItem(dialog, 215);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  bool off = Has(GRF_OPT_NOLEGEND);
  w.aliasEditing = false;
  if (LegendFromColumn()) {
    for (WORD i = 0; w.list && i < w.list->count; ++i)
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.list->entries[i].name));
    if (!off && w.legend < 0) w.legend = 0;
    SendMessage(list, LB_SETCURSEL, off ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(w.legend), 0);
    EnableWindow(list, !off);
    SetAliasEdit(dialog, "");
    Enable(dialog, 216, false);
    Enable(dialog, 226, false);
    return;
  }
  for (WORD entry : SelectedEntries())
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SeriesText(entry).c_str()));
  if (off || SelectedEntries().empty()) {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(list, FALSE);
    SetAliasEdit(dialog, "");
    Enable(dialog, 216, false);
    Enable(dialog, 226, false);
    return;
  }
  SendMessage(list, LB_SETCURSEL, 0, 0);
  EnableWindow(list, TRUE);
  SetAliasEdit(dialog, SeriesText(SelectedEntries()[0]).c_str());
  Enable(dialog, 216, true);
  SetFocus(GetDlgItem(dialog, 216));
  SendDlgItemMessage(dialog, 216, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  Enable(dialog, 226, true);
  w.aliasEditing = true;
}

void ShowDataSelection(HWND dialog) {
  std::vector<WORD> numeric = NumericEntries();
  for (size_t k = 0; k < numeric.size(); ++k)
    SendDlgItemMessage(dialog, 214, LB_SETSEL, (w.list->entries[numeric[k]].flags & GRF_COLUMN_SELECTED) ? 1 : 0,
                       static_cast<LPARAM>(k));
}

void SelectionTail(HWND dialog) {
  if (!w.series) {
    w.options |= GRF_OPT_NOLEGEND;
    Check(dialog, 221, true);
  }
  ShowLegendPart(dialog);
  w.selectionChanged = true;
}

void SetSelected(const std::vector<bool>& on) {
  std::vector<WORD> numeric = NumericEntries();
  w.series = 0;
  for (size_t k = 0; k < numeric.size(); ++k) {
    WORD& flags = w.list->entries[numeric[k]].flags;
    flags = static_cast<WORD>(on[k] ? flags | GRF_COLUMN_SELECTED : flags & ~GRF_COLUMN_SELECTED);
    if (on[k]) ++w.series;
  }
}

void InitLabels(HWND dialog) {
  if (w.type == GRF_HIGHLOW || w.series == 0) w.options |= GRF_OPT_NOLEGEND;
  for (WORD i = 0; w.list && i < w.list->count; ++i) {
    GraphColumn& c = w.list->entries[i];
    std::memcpy(c.savedAlias, c.alias, sizeof c.savedAlias);
    c.savedFlags = c.flags;
  }
  for (int id : {211, 212, 213}) SendDlgItemMessage(dialog, id, EM_LIMITTEXT, 79, 0);
  SendDlgItemMessage(dialog, 216, EM_LIMITTEXT, 63, 0);
  SetDlgItemText(dialog, 211, w.s->title);
  SetDlgItemText(dialog, 212, w.s->xTitle);
  SetDlgItemText(dialog, 213, w.s->yTitle);
  Check(dialog, 219, Has(GRF_OPT_NOLABELS));
  char first[40];
  GrfLoadString(w.type == GRF_PIE || w.type == GRF_PIE3D ? IDS_GRF_NUMBER : IDS_GRF_ROWNUMBER, first, sizeof first);
  SendDlgItemMessage(dialog, 220, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(first));
  for (WORD i = 0; w.list && i < w.list->count; ++i)
    SendDlgItemMessage(dialog, 220, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.list->entries[i].name));
  ShowLabelList(dialog);
  std::vector<WORD> numeric = NumericEntries();
  int firstSelected = -1;
  for (size_t k = 0; k < numeric.size(); ++k) {
    SendDlgItemMessage(dialog, 214, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.list->entries[numeric[k]].name));
    if (firstSelected < 0 && (w.list->entries[numeric[k]].flags & GRF_COLUMN_SELECTED)) firstSelected = static_cast<int>(k);
  }
  ShowDataSelection(dialog);
  if (firstSelected >= 0) SendDlgItemMessage(dialog, 214, LB_SETTOPINDEX, static_cast<WPARAM>(firstSelected), 0);
  Check(dialog, 221, Has(GRF_OPT_NOLEGEND));
  ShowLegendPart(dialog);
}

void StoreLabels(HWND dialog) {
  auto title = [&](int id, char (&field)[80]) {
    std::string text = Trimmed(dialog, id);
    if (text == field) return;
    lstrcpyn(field, text.c_str(), sizeof field);
    w.s->changed = 1;
  };
  title(211, w.s->title);
  title(212, w.s->xTitle);
  title(213, w.s->yTitle);
  if (w.options != w.s->options) {
    Store(w.s->options, w.options);
    if (Has(GRF_OPT_NOLABELS)) w.label = -1;
    if (Has(GRF_OPT_NOLEGEND)) w.legend = -1;
  }
  Store(w.s->labelColumn, w.label);
  Store(w.s->legendColumn, w.legend);
  if (w.selectionChanged) {
    w.s->series = w.series;
    w.s->changed = 1;
  }
  if (w.aliasesChanged) {
    for (WORD i : NumericEntries()) {
      GraphColumn& c = w.list->entries[i];
      if (!(c.flags & GRF_COLUMN_RESETALIAS)) continue;
      lstrcpyn(c.alias, c.name, sizeof c.alias);
      c.flags &= static_cast<WORD>(~GRF_COLUMN_RESETALIAS);
    }
    w.s->changed = 1;
  }
}

void CancelLabels() {
  for (WORD i = 0; w.list && i < w.list->count; ++i) {
    GraphColumn& c = w.list->entries[i];
    std::memcpy(c.alias, c.savedAlias, sizeof c.alias);
    c.flags = c.savedFlags;
  }
}

void LabelsCommand(HWND dialog, WORD id, WORD code) {
  std::vector<WORD> numeric = NumericEntries();
  switch (id) {
    case 220:
      if (code == LBN_SELCHANGE) {
        LRESULT k = SendDlgItemMessage(dialog, 220, LB_GETCURSEL, 0, 0);
        if (k >= 0) w.label = static_cast<SHORT>(k - 1);
      }
      break;
    case 214:
      if (code == LBN_SELCHANGE) {
        std::vector<bool> on(numeric.size());
        for (size_t k = 0; k < numeric.size(); ++k)
          on[k] = SendDlgItemMessage(dialog, 214, LB_GETSEL, static_cast<WPARAM>(k), 0) > 0;
        SetSelected(on);
        SelectionTail(dialog);
      }
      break;
    case 218:
      SetSelected(std::vector<bool>(numeric.size(), true));
      ShowDataSelection(dialog);
      SelectionTail(dialog);
      break;
    case 222: {
      std::vector<WORD> selected = SelectedEntries();
      size_t pick = 0;
      if (selected.size() == 1 && numeric.size() >= 2)
        for (size_t k = 0; k < numeric.size(); ++k)
          if (numeric[k] == selected[0]) pick = (k + 1) % numeric.size();
      std::vector<bool> on(numeric.size(), false);
      if (!numeric.empty()) on[pick] = true;
      SetSelected(on);
      ShowDataSelection(dialog);
      SelectionTail(dialog);
      break;
    }
    case 219:
      Toggle(GRF_OPT_NOLABELS);
      ShowLabelList(dialog);
      break;
    case 221:
      if (w.type != GRF_HIGHLOW && w.series != 0) {
        Toggle(GRF_OPT_NOLEGEND);
        if (Has(GRF_OPT_NOLEGEND)) w.options &= static_cast<WORD>(~GRF_OPT_LEGENDCOLOR);
        ShowLegendPart(dialog);
      }
      Check(dialog, 221, Has(GRF_OPT_NOLEGEND));
      break;
    case 215:
      if (code == LBN_SELCHANGE) {
        LRESULT k = SendDlgItemMessage(dialog, 215, LB_GETCURSEL, 0, 0);
        if (k < 0) break;
        if (LegendFromColumn()) w.legend = static_cast<SHORT>(k);
        std::vector<WORD> selected = SelectedEntries();
        if (w.aliasEditing && static_cast<size_t>(k) < selected.size())
          SetAliasEdit(dialog, SeriesText(selected[static_cast<size_t>(k)]).c_str());
      }
      break;
    case 216:
      if (code == EN_CHANGE && !w.ignoreEdit && w.aliasEditing) {
        LRESULT k = SendDlgItemMessage(dialog, 215, LB_GETCURSEL, 0, 0);
        std::vector<WORD> selected = SelectedEntries();
        if (k < 0 || static_cast<size_t>(k) >= selected.size()) break;
        std::string text = Trimmed(dialog, 216);
        GraphColumn& c = w.list->entries[selected[static_cast<size_t>(k)]];
        lstrcpyn(c.alias, text.c_str(), sizeof c.alias);
        c.flags &= static_cast<WORD>(~GRF_COLUMN_RESETALIAS);
        HWND list = GetDlgItem(dialog, 215);
        SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(k), 0);
        SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(c.alias));
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(k), 0);
        w.aliasesChanged = true;
      }
      break;
    case 226: {
      LRESULT k = SendDlgItemMessage(dialog, 215, LB_GETCURSEL, 0, 0);
      std::vector<WORD> selected = SelectedEntries();
      if (k < 0 || static_cast<size_t>(k) >= selected.size()) break;
      GraphColumn& c = w.list->entries[selected[static_cast<size_t>(k)]];
      c.flags ^= GRF_COLUMN_RESETALIAS;
      std::string text = SeriesText(selected[static_cast<size_t>(k)]);
      HWND list = GetDlgItem(dialog, 215);
      SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(k), 0);
      SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text.c_str()));
      SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(k), 0);
      SetAliasEdit(dialog, text.c_str());
      w.aliasesChanged = true;
      break;
    }
  }
}

// ---- Options of the chart types ----

struct OptionBox {
  WORD id;
  WORD bit;
  bool statistics;
};
const OptionBox kPieBoxes[] = {{232, 0x0002, false}, {234, 0x0080, false}, {235, 0x0400, false}, {240, 0x2000, false}};
const OptionBox kBarBoxes[] = {{252, 0x0002, false}, {254, 0x0008, false}, {253, 0x0004, false},
                               {259, 0x0800, false}, {261, 0x0080, false}};
const OptionBox kLineBoxes[] = {{278, 0x0002, false}, {272, 0x4000, false}, {273, 0x0010, false},
                                {274, 0x0800, false}, {275, 0x2000, false}, {277, 0x0008, false},
                                {276, 0x0004, false}, {280, 0x0001, true},  {281, 0x0002, true},
                                {282, 0x0004, true},  {283, 0x0008, true}};
const OptionBox kAreaBoxes[] = {{291, 0x0002, false}, {293, 0x0008, false}, {292, 0x0004, false}};
const OptionBox kHighLowBoxes[] = {{302, 0x0008, false}, {301, 0x0004, false}, {304, 0x2000, false},
                                   {303, 0x4000, false}, {305, 0x1000, false}};
const WORD kBarChoices[] = {0x4000, 0x0400, 0x2000, 0x1000};  // 255..258
const WORD kAreaChoices[] = {0x0000, 0x4000, 0x2000};          // 294..296

struct OptionsDialog {
  WORD resource;
  WORD help;
  const OptionBox* boxes;
  size_t count;
};

template <size_t N>
constexpr OptionsDialog Options(WORD resource, WORD help, const OptionBox (&boxes)[N]) {
  return {resource, help, boxes, N};
}
const OptionsDialog kOptions[] = {Options(230, 0x5806, kPieBoxes), Options(250, 0x5808, kBarBoxes),
                                  Options(270, 0x580A, kLineBoxes), Options(290, 0x580C, kAreaBoxes),
                                  Options(300, 0x580E, kHighLowBoxes)};

const OptionsDialog* OptionsOf(WORD resource) {
  for (const OptionsDialog& d : kOptions)
    if (d.resource == resource) return &d;
  return nullptr;
}

bool IsLegendColour(WORD id) { return id == 232 || id == 252 || id == 278 || id == 291; }

// Every box of the dialog as the working values say.
void ShowOptions(HWND dialog, const OptionsDialog& d) {
  for (size_t i = 0; i < d.count; ++i) {
    const OptionBox& b = d.boxes[i];
    bool on = b.statistics ? (w.statistics & b.bit) != 0 : Has(b.bit);
    bool enabled = true;
    if (IsLegendColour(b.id) && Has(GRF_OPT_NOLEGEND)) enabled = on = false;
    if (b.id == 235) enabled = Has(GRF_OPT_3D);
    if (b.id == 240 && Has(GRF_OPT_NOLABELS)) enabled = on = false;
    Check(dialog, b.id, on);
    Enable(dialog, b.id, enabled);
  }
  if (d.resource == 230) {
    bool labels = !Has(GRF_OPT_NOLABELS);
    bool percent = labels && w.label < 0;
    Check(dialog, 238, percent && Has(0x1000));
    Enable(dialog, 238, percent);
    Check(dialog, 239, labels && !Has(0x4000));
    Enable(dialog, 239, labels);
  }
  if (d.resource == 250) {
    int marked = w.series < 2 ? 255 : Has(0x1000) ? 258 : Has(0x2000) ? 257 : Has(0x0400) ? 256 : 255;
    for (int id = 255; id <= 258; ++id) {
      Check(dialog, id, id == marked);
      Enable(dialog, id, w.series >= 2);
    }
  }
  if (d.resource == 290) {
    int marked = Has(0x4000) ? 295 : Has(0x2000) ? 296 : 294;
    for (int id = 294; id <= 296; ++id) Check(dialog, id, id == marked);
  }
}

void OptionsCommand(HWND dialog, const OptionsDialog& d, WORD id) {
  for (size_t i = 0; i < d.count; ++i) {
    const OptionBox& b = d.boxes[i];
    if (b.id != id) continue;
    if (b.statistics)
      w.statistics ^= b.bit;
    else
      Toggle(b.bit);
    if (id == 234) w.type = Has(GRF_OPT_3D) ? GRF_PIE3D : GRF_PIE;
    if (id == 261) w.type = Has(GRF_OPT_3D) ? GRF_BAR3D : GRF_BAR;
  }
  if (id == 238) Toggle(0x1000 | 0x0800);
  if (id == 239) Toggle(0x4000);
  if (id >= 255 && id <= 258) {
    w.options &= static_cast<WORD>(~(0x4000 | 0x0400 | 0x2000 | 0x1000));
    w.options |= kBarChoices[id - 255];
  }
  if (d.resource == 290 && id >= 294 && id <= 296) {
    w.options &= static_cast<WORD>(~(0x4000 | 0x2000));
    w.options |= kAreaChoices[id - 294];
  }
  ShowOptions(dialog, d);
}

void StoreOptions(WORD resource) {
  if (resource == 230 || resource == 250) {
    Store(w.s->chartType, w.type);
    Store(w.s->options, w.options);
  } else if (resource == 270) {
    Store(w.s->options, w.options);
    Store(w.s->statistics, w.statistics);
  } else {
    Store(w.s->options, w.options);
  }
}

// The common frame of every dialog: storing and ending, help.
template <class Init, class Command, class StoreValues, class Cancel>
BOOL DialogFrame(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, WORD own, WORD help, Init init,
                    Command command, StoreValues store, Cancel cancel) {
  switch (message) {
    case WM_INITDIALOG:
      Begin(dialog, lParam);
      if (!w.s) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      init(dialog);
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam);
      if (LeadsOn(id, own)) {
        store(dialog);
        EndDialog(dialog, id);
      } else if (id == IDCANCEL) {
        cancel();
        EndDialog(dialog, IDCANCEL);
      } else {
        command(dialog, id, HIWORD(lParam));
      }
      return TRUE;
    }
    case KDM_HELP:
      DocCallHelp(help, lParam);
      return TRUE;
  }
  return FALSE;
}

void Nothing() {}

BOOL OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, WORD resource) {
  const OptionsDialog& d = *OptionsOf(resource);
  return DialogFrame(
      dialog, message, wParam, lParam, 332, d.help, [&](HWND h) { ShowOptions(h, d); },
      [&](HWND h, WORD id, WORD) { OptionsCommand(h, d, id); }, [&](HWND) { StoreOptions(resource); }, Nothing);
}

}  // namespace

extern "C" {

BOOL CALLBACK GALLERYDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogFrame(
      dialog, message, wParam, lParam, 330, 0x5800,
      [](HWND h) {
        if (int id = ButtonOfType(w.type)) CheckRadioButton(h, 201, 206, id);
      },
      [](HWND h, WORD id, WORD) {
        if (WORD type = TypeOfButton(id)) {
          CheckRadioButton(h, 201, 206, id);
          w.type = type;
        }
      },
      [](HWND) { StoreType(); }, Nothing);
}

BOOL CALLBACK CONTEXTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogFrame(dialog, message, wParam, lParam, 331, 0x5802, InitLabels, LabelsCommand, StoreLabels,
                     CancelLabels);
}

BOOL CALLBACK BGDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogFrame(
      dialog, message, wParam, lParam, 333, 0x5804,
      [](HWND h) {
        if (w.colour <= 15) CheckRadioButton(h, 311, 326, 311 + w.colour);
      },
      [](HWND h, WORD id, WORD) {
        if (id >= 311 && id <= 326) {
          CheckRadioButton(h, 311, 326, id);
          w.colour = static_cast<WORD>(id - 311);
        }
      },
      [](HWND) { Store(w.s->background, w.colour); }, Nothing);
}

BOOL CALLBACK PIEDLGPROC(HWND d, UINT m, WPARAM wp, LPARAM lp) { return OptionsProc(d, m, wp, lp, 230); }
BOOL CALLBACK BARDLGPROC(HWND d, UINT m, WPARAM wp, LPARAM lp) { return OptionsProc(d, m, wp, lp, 250); }
BOOL CALLBACK LINEDLGPROC(HWND d, UINT m, WPARAM wp, LPARAM lp) { return OptionsProc(d, m, wp, lp, 270); }
BOOL CALLBACK AREADLGPROC(HWND d, UINT m, WPARAM wp, LPARAM lp) { return OptionsProc(d, m, wp, lp, 290); }
BOOL CALLBACK HLCDLGPROC(HWND d, UINT m, WPARAM wp, LPARAM lp) { return OptionsProc(d, m, wp, lp, 300); }

}  // extern "C"

void GrfRunChartDialogs(HWND window, UINT command) {
  for (UINT next = command;;) {
    GraphSettings* s = GrfSettingsOf(window);
    if (!s) return;
    WORD resource = 0;
    DLGPROC proc = nullptr;
    if (next == 330 || next == IDM_GRF_TYPE) {
      resource = 200;
      proc = GALLERYDLGPROC;
    } else if (next == 331 || next == IDM_GRF_LABELS) {
      resource = 210;
      proc = CONTEXTDLGPROC;
    } else if (next == 333 || next == IDM_GRF_COLOUR) {
      resource = 310;
      proc = BGDLGPROC;
    } else if (next == 332 || next == IDM_GRF_OPTIONS) {
      switch (s->chartType) {
        case GRF_PIE: case GRF_PIE3D: resource = 230; proc = PIEDLGPROC; break;
        case GRF_BAR: case GRF_BAR3D: resource = 250; proc = BARDLGPROC; break;
        case GRF_LINE: case GRF_LOGLINE: resource = 270; proc = LINEDLGPROC; break;
        case GRF_AREA: resource = 290; proc = AREADLGPROC; break;
        case GRF_HIGHLOW: resource = 300; proc = HLCDLGPROC; break;
        default: break;
      }
    }
    if (!proc) return;
    int result = DialogBoxParam(grfModule.instance, MAKEINTRESOURCE(resource), window, proc,
                                    reinterpret_cast<LPARAM>(window));
    if (result < 330 || result > 333) return;
    next = static_cast<UINT>(result);
  }
}
