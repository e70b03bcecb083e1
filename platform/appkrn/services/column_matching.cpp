// The column-matching dialog: which source column feeds each column of the caller's
// current transfer block when a link moves to a new source. The answer is a column map
// (the count of target columns, then per target a source column number or ZTT_NOCOLUMN).
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "resources/appkrn/appkrn_ids.h"

namespace appkrn {

namespace {

// map runs parallel to targets: map[t] is an index into sources or ZTT_NOCOLUMN. TargetLine
// indexes sources with it unchecked, so whatever writes map must keep it in range.
struct MatchDialog {
  const GraphMatchBlock* block = nullptr;
  std::vector<std::string> targets, sources;
  std::vector<WORD> map;
};

MatchDialog* g_match = nullptr;  // the dialog that runs (modal: one at a time)

// The column names of a transfer block; false when the block is missing or too short
// for the columns it claims.
bool ColumnNames(HGLOBAL handle, std::vector<std::string>& names) {
  if (!handle) return false;
  DWORD size = GlobalSize(handle);
  const auto* head = static_cast<const ZttBlock*>(GlobalLock(handle));
  if (!head) return false;
  // The block is checked against its real size before columnCount is used to walk the columns.
  bool ok = ZttBlockIntact(head, size);
  // A name that fills its whole field has no terminator, hence the bounded length.
  if (ok)
    for (WORD c = 0; c < head->columnCount; ++c)
      names.emplace_back(head->columns[c].name, strnlen(head->columns[c].name, sizeof head->columns[c].name));
  GlobalUnlock(handle);
  return ok;
}

// Overwrites the whole map, including choices made by hand. Case is ignored, the first matching
// source wins, and one source may feed several targets: targets NAME, CITY with sources city,
// name, NAME give 1, 0.
void MatchByName(MatchDialog& m) {
  for (size_t t = 0; t < m.targets.size(); ++t) {
    m.map[t] = ZTT_NOCOLUMN;
    for (size_t s = 0; s < m.sources.size(); ++s)
      if (lstrcmpi(m.targets[t].c_str(), m.sources[s].c_str()) == 0) {
        m.map[t] = static_cast<WORD>(s);
        break;
      }
  }
}

// The caller's map where it fits the blocks, else the sources of the same name.
void ProposeMap(MatchDialog& m) {
  m.map.assign(m.targets.size(), ZTT_NOCOLUMN);
  HGLOBAL given = m.block->map;
  // The map needs one word for the count and one per target, so three targets take 8 bytes.
  if (given && GlobalSize(given) >= 2 * (m.targets.size() + 1)) {
    if (const auto* words = static_cast<const WORD*>(GlobalLock(given))) {
      // Only the count decides whether the map fits. A source number out of range merely loses its
      // own entry: with two sources, the words 3, 1, 5, 0 become 1, none, 0.
      bool fits = words[0] == m.targets.size();
      for (size_t t = 0; fits && t < m.targets.size(); ++t)
        m.map[t] = words[t + 1] < m.sources.size() ? words[t + 1] : ZTT_NOCOLUMN;
      GlobalUnlock(given);
      if (fits) return;
    }
  }
  MatchByName(m);
}

std::string TargetLine(const MatchDialog& m, size_t t) {
  return m.targets[t] + " = " + (m.map[t] == ZTT_NOCOLUMN ? std::string(KrnText(IDS_LNK_NONE)) : m.sources[m.map[t]]);
}

// Emptying the list drops its selection, so the caller says which row to select afterwards; -1
// selects none.
void FillTargets(HWND dialog, const MatchDialog& m, int select) {
  SendDlgItemMessage(dialog, IDC_MATCH_TARGETS, LB_RESETCONTENT, 0, 0);
  for (size_t t = 0; t < m.targets.size(); ++t)
    SendDlgItemMessage(dialog, IDC_MATCH_TARGETS, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(TargetLine(m, t).c_str()));
  SendDlgItemMessage(dialog, IDC_MATCH_TARGETS, LB_SETCURSEL, select, 0);
}

// Row 0 of the source list is the "none" entry, so source 2 stands in row 3. This holds only while
// the list keeps the order in which it was filled.
void ShowSourceOf(HWND dialog, const MatchDialog& m, int target) {
  int row = target < 0 || m.map[target] == ZTT_NOCOLUMN ? 0 : m.map[target] + 1;
  SendDlgItemMessage(dialog, IDC_MATCH_SOURCES, LB_SETCURSEL, row, 0);
}

// Gives -1 when no target is selected, which ShowSourceOf and FillTargets both accept.
int SelectedTarget(HWND dialog) {
  return static_cast<int>(SendDlgItemMessage(dialog, IDC_MATCH_TARGETS, LB_GETCURSEL, 0, 0));
}

// Edits go straight into the running dialog's map. Cancelling needs no undo, because
// ZTTDOMATCHCOLUMNS then drops that map.
BOOL CALLBACK MatchDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  MatchDialog* m = g_match;
  if (!m) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      const char* const* texts = m->block->texts;
      // The caller's texts count only when all three are there, yet each may still be null and
      // then leaves the dialog's own text in place.
      bool named = m->block->textCount >= 3;
      if (named && texts[0]) SetWindowText(dialog, texts[0]);
      if (named && texts[1]) SetDlgItemText(dialog, IDC_MATCH_TARGETLABEL, texts[1]);
      if (named && texts[2]) SetDlgItemText(dialog, IDC_MATCH_SOURCELABEL, texts[2]);
      SendDlgItemMessage(dialog, IDC_MATCH_SOURCES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(KrnText(IDS_LNK_NONE)));
      for (const auto& s : m->sources)
        SendDlgItemMessage(dialog, IDC_MATCH_SOURCES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
      FillTargets(dialog, *m, 0);
      ShowSourceOf(dialog, *m, 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        case IDC_MATCH_BYNAME: {
          int t = SelectedTarget(dialog);
          MatchByName(*m);
          FillTargets(dialog, *m, t);
          ShowSourceOf(dialog, *m, t);
          return TRUE;
        }
        case IDC_MATCH_TARGETS:
          if (HIWORD(lParam) == LBN_SELCHANGE) ShowSourceOf(dialog, *m, SelectedTarget(dialog));
          return TRUE;
        case IDC_MATCH_SOURCES:
          if (HIWORD(lParam) == LBN_SELCHANGE) {
            int t = SelectedTarget(dialog);
            int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_MATCH_SOURCES, LB_GETCURSEL, 0, 0));
            // Without a selection on both sides there is no pair to record.
            if (t < 0 || row < 0) return TRUE;
            // The reverse of ShowSourceOf: row 0 is no column, row 3 is source 2.
            m->map[t] = row == 0 ? ZTT_NOCOLUMN : static_cast<WORD>(row - 1);
            FillTargets(dialog, *m, t);
          }
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

// Returns a new block that the caller has to free, or null when the dialog is cancelled, a block
// is unusable or either side has no columns.
HGLOBAL ZTTDOMATCHCOLUMNS(HWND owner, const GraphMatchBlock* block) {
  if (!block) return nullptr;
  MatchDialog m;
  m.block = block;
  if (!ColumnNames(block->target, m.targets) || !ColumnNames(block->source, m.sources)) return nullptr;
  if (m.targets.empty() || m.sources.empty()) return nullptr;
  ProposeMap(m);
  // The previous pointer is put back afterwards. The state can live on the stack because DialogBox
  // returns only once the dialog has ended.
  MatchDialog* outer = g_match;
  g_match = &m;
  int answer = DialogBox(KernelInstance(), "MATCHCOLUMNS", owner ? owner : K().frame, MatchDialogProc);
  g_match = outer;
  if (answer != IDOK) return nullptr;
  // Same layout as ProposeMap reads, so the answer can be handed in again as the proposal for a
  // later call.
  HGLOBAL map = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 2 * (m.map.size() + 1));
  if (!map) return nullptr;
  auto* words = static_cast<WORD*>(GlobalLock(map));
  words[0] = static_cast<WORD>(m.map.size());
  memcpy(words + 1, m.map.data(), 2 * m.map.size());
  GlobalUnlock(map);
  return map;
}

}  // extern "C"
