// The link dialog: shows a document's current link and lets the user choose a new
// source (an open document that serves data, or a file) and item, or ask for the link's
// columns to be matched, its source to be closed or its state to be shown. The caller
// carries out what the answer asks for.
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "resources/appkrn/appkrn_ids.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

struct LinkDialog {
  HWND owner = nullptr;
  GraphLinkBlock* block = nullptr;
  GraphLinkBlock* changed = nullptr;
  bool hasLink = false;
  std::vector<std::string> topics;  // per row of the document list
};

LinkDialog* g_dialog = nullptr;  // the dialog that runs (modal: one at a time)

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

void SetField(char* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The document a window belongs to: a graph's own window is no source for its link.
HWND DocumentOf(HWND window) {
  const auto docs = Documents();
  for (HWND w = window; w; w = GetParent(w))
    for (HWND d : docs)
      if (d == w) return d;
  return nullptr;
}

void FillDocuments(HWND dialog, LinkDialog& d) {
  HWND self = DocumentOf(d.owner);
  for (HWND doc : Documents()) {
    // One row per source: only the window that keeps the document's DDE server (link
    // state 1) serves it; further windows of the same document answer other numbers.
    if (doc == self || !(static_cast<DWORD>(SendKdm(doc, KDM_GETCAPS)) & DOCCAP_SERVESDATA) ||
        SendKdm(doc, KDM_GETLINKSTATE) != 1)
      continue;
    char name[260] = {}, caption[128] = {};
    SendKdm(doc, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
    name[sizeof name - 1] = 0;
    GetWindowText(doc, caption, sizeof caption);
    int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_ADDSTRING, 0,
                                                  reinterpret_cast<LPARAM>(caption)));
    SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_SETITEMDATA, row, static_cast<LPARAM>(d.topics.size()));
    d.topics.emplace_back(name);
  }
  if (!d.hasLink) return;
  std::string current = Field(d.block->topic, sizeof d.block->topic);
  int rows = static_cast<int>(SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    size_t index = static_cast<size_t>(SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_GETITEMDATA, row, 0));
    if (index < d.topics.size() && lstrcmpi(d.topics[index].c_str(), current.c_str()) == 0)
      SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_SETCURSEL, row, 0);
  }
}

void Tell(HWND dialog, const std::string& text) {
  MessageBox(dialog, text.c_str(), KrnText(IDS_LNK_CAPTION), MB_OK | MB_ICONEXCLAMATION);
}

// The chosen source: a typed file wins over the list. Empty when nothing valid was chosen
// (the user has been told).
std::string ChosenTopic(HWND dialog, LinkDialog& d) {
  char file[129] = {};
  GetDlgItemText(dialog, IDC_LINK_FILE, file, sizeof file);
  if (file[0]) {
    OFSTRUCT of{};
    if (OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) {
      Tell(dialog, KrnTextf(IDS_LNK_NOFILE, file));
      SetFocus(GetDlgItem(dialog, IDC_LINK_FILE));
      return {};
    }
    if (TypeOfFileName(of.szPathName) < 0) {
      Tell(dialog, KrnTextf(IDS_LNK_NOTYPEFILE, of.szPathName));
      SetFocus(GetDlgItem(dialog, IDC_LINK_FILE));
      return {};
    }
    return of.szPathName;
  }
  int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_GETCURSEL, 0, 0));
  if (row < 0) {
    MessageBeep(0);
    SetFocus(GetDlgItem(dialog, IDC_LINK_DOCUMENTS));
    return {};
  }
  size_t index = static_cast<size_t>(SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_GETITEMDATA, row, 0));
  return index < d.topics.size() ? d.topics[index] : std::string();
}

void OnLink(HWND dialog, LinkDialog& d) {
  std::string topic = ChosenTopic(dialog, d);
  if (topic.empty()) return;
  char item[128] = {};
  GetDlgItemText(dialog, IDC_LINK_ITEM, item, sizeof item);
  GraphLinkBlock* out = d.hasLink && d.changed ? d.changed : d.block;
  SetField(out->topic, sizeof out->topic, topic);
  SetField(out->item, sizeof out->item, item[0] ? item : LINKGETDDETEXT(LINKTEXT_ITEM));
  SetField(out->application, sizeof out->application, LINKGETDDETEXT(LINKTEXT_SERVICE));
  EndDialog(dialog, out == d.block ? LINKDLG_ESTABLISH : LINKDLG_CHANGE);
}

void OnBrowse(HWND dialog) {
  FileDialogInfo fdi{};
  fdi.mode = FDI_MODE_FILE;
  fdi.typeIndex = 0xFFFF;
  strcpy(fdi.caption, KrnText(IDS_LNK_TOFILE));
  if (OPENDODLGOPEN(dialog, &fdi)) SetDlgItemText(dialog, IDC_LINK_FILE, fdi.fileName);
}

BOOL CALLBACK LinkDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  LinkDialog* d = g_dialog;
  if (!d) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      std::string topic = Field(d->block->topic, sizeof d->block->topic);
      std::string item = Field(d->block->item, sizeof d->block->item);
      if (d->hasLink) {
        char text[160];
        LINKTEXTFROMDESCRIPTOR(topic.c_str(), text, sizeof text);
        SetDlgItemText(dialog, IDC_LINK_CURRENT, (std::string(text) + " (" + item + ")").c_str());
      } else {
        SetDlgItemText(dialog, IDC_LINK_CURRENT, KrnText(IDS_LNK_NONE));
      }
      SendDlgItemMessage(dialog, IDC_LINK_FILE, EM_LIMITTEXT, 127, 0);
      SendDlgItemMessage(dialog, IDC_LINK_ITEM, EM_LIMITTEXT, 127, 0);
      SetDlgItemText(dialog, IDC_LINK_ITEM, item.empty() ? LINKGETDDETEXT(LINKTEXT_ITEM) : item.c_str());
      FillDocuments(dialog, *d);
      for (int id : {IDC_LINK_MATCH, IDC_LINK_CLOSESOURCE, IDC_LINK_STATUS})
        EnableWindow(GetDlgItem(dialog, id), d->hasLink);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          OnLink(dialog, *d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, LINKDLG_CANCEL);
          return TRUE;
        case IDC_LINK_MATCH:
          EndDialog(dialog, LINKDLG_MATCH);
          return TRUE;
        case IDC_LINK_CLOSESOURCE:
          EndDialog(dialog, LINKDLG_CLOSESOURCE);
          return TRUE;
        case IDC_LINK_STATUS:
          EndDialog(dialog, LINKDLG_STATUS);
          return TRUE;
        case IDC_LINK_BROWSE:
          OnBrowse(dialog);
          return TRUE;
        case IDC_LINK_DOCUMENTS:
          // A document chosen from the list replaces a typed file.
          if (HIWORD(lParam) == LBN_SELCHANGE) SetDlgItemText(dialog, IDC_LINK_FILE, "");
          if (HIWORD(lParam) == LBN_DBLCLK) OnLink(dialog, *d);
          return TRUE;
        case IDC_LINK_FILE:
          if (HIWORD(lParam) == EN_CHANGE && GetWindowTextLength(GetDlgItem(dialog, IDC_LINK_FILE)) > 0)
            SendDlgItemMessage(dialog, IDC_LINK_DOCUMENTS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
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

WORD LINKDOLINKDIALOG(HWND owner, GraphLinkBlock* block, WORD, WORD, GraphLinkBlock* changed, WORD) {
  if (!block) return LINKDLG_CANCEL;
  LinkDialog d;
  d.owner = owner;
  d.block = block;
  d.changed = changed;
  d.hasLink = block->topic[0] != 0;
  LinkDialog* outer = g_dialog;
  g_dialog = &d;
  int answer = DialogBox(KernelInstance(), "LINKDIALOG", owner ? owner : K().frame, LinkDialogProc);
  g_dialog = outer;
  return answer < 0 ? LINKDLG_CANCEL : static_cast<WORD>(answer);
}

}  // extern "C"
