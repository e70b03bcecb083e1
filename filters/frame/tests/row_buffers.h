// The filter tests' side of a transfer, as the kernel plays it: the folder of a test's
// files, a filter window of the expected class, a block built from column descriptions,
// a row buffer filled and read by the block's columns, the block's status word, an
// export's rows sent one by one, and an export into a folder the user may not write.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/support/plain_user.h"

namespace filtertest {

// $ORVEK_TEST_TMP, else `fallback`; made when missing.
inline std::string TestFolder(const char* fallback) {
  const char* t = std::getenv("ORVEK_TEST_TMP");
  std::string dir = t && *t ? t : fallback;
  (void)std::system(("mkdir -p '" + dir + "'").c_str());
  return dir;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
    closedir(dir);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A filter window of `init` for `format`, expected of the filter's class.
inline HWND NewFilter(DFFINITIALIZEPROC init, const char* format, const char* className) {
  HWND w = init(nullptr, format);
  EXPECT_NE(w, nullptr);
  char cls[32] = {};
  GetClassName(w, cls, sizeof cls);
  EXPECT_STREQ(cls, className);
  return w;
}

// One column of a test block; a sourceWidth of 0 stands for width - 1 (the text's NUL).
struct Column {
  std::string name;
  BYTE type;
  WORD width;  // the text's bytes in the row buffer, with the NUL
  BYTE sourceWidth = 0;
  WORD precision = 0;
  WORD scale = 0;
};

// A block as the kernel builds it for a document's rows: the columns' texts side by side
// in the row buffer, served by `server`.
inline HGLOBAL MakeBlock(const std::vector<Column>& cols, HWND server = nullptr, LONG rowCount = 0) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(static_cast<WORD>(cols.size())));
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  h->columnCount = static_cast<WORD>(cols.size());
  h->rowCount = rowCount;
  WORD offset = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    ZttColumn& z = h->columns[i];
    lstrcpyn(z.name, cols[i].name.c_str(), sizeof z.name);
    z.type = cols[i].type;
    z.textOffset = offset;
    z.textWidth = cols[i].width;
    z.sourceWidth = cols[i].sourceWidth ? cols[i].sourceWidth : static_cast<BYTE>(cols[i].width - 1);
    z.precision = cols[i].precision;
    z.scale = cols[i].scale;
    z.displayWidth = 1;
    offset = static_cast<WORD>(offset + cols[i].width);
  }
  h->rowWidth = offset;
  h->server = server;
  GlobalUnlock(block);
  return block;
}

// Each column's text at its offset, cut to its width; the rest of the buffer zero.
inline void SetRow(HGLOBAL block, HGLOBAL row, const std::vector<std::string>& texts) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  char* data = static_cast<char*>(GlobalLock(row));
  std::memset(data, 0, GlobalSize(row));
  for (WORD c = 0; c < h->columnCount; ++c)
    std::snprintf(data + h->columns[c].textOffset, h->columns[c].textWidth, "%s", texts[c].c_str());
  GlobalUnlock(row);
  GlobalUnlock(block);
}

inline std::vector<std::string> GetRow(HGLOBAL block, HGLOBAL row) {
  std::vector<std::string> out;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  const char* data = static_cast<const char*>(GlobalLock(row));
  for (WORD c = 0; c < h->columnCount; ++c) out.emplace_back(data + h->columns[c].textOffset);
  GlobalUnlock(row);
  GlobalUnlock(block);
  return out;
}

inline WORD Status(HGLOBAL block) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  WORD s = h->status;
  GlobalUnlock(block);
  return s;
}

// What an export answered: whether the target opened, then each write's answer up to the
// first that failed.
struct Exported {
  bool opened = false;
  std::vector<LRESULT> answers;
  // Opened and no write failed.
  bool ok() const { return opened && (answers.empty() || answers.back() != 0); }
};

// DFFM_OPENEXPORT on `target`, then each row through `row` with DFFM_WRITEFIRSTROW and
// DFFM_WRITENEXTROW, stopping at the first failed write.
inline Exported Export(HWND filter, HGLOBAL block, HGLOBAL row, const std::vector<std::vector<std::string>>& rows,
                       const std::string& target) {
  Exported out;
  out.opened =
      SendMessage(filter, DFFM_OPENEXPORT, reinterpret_cast<WPARAM>(block), reinterpret_cast<LPARAM>(target.c_str())) != 0;
  for (size_t i = 0; out.opened && i < rows.size(); ++i) {
    SetRow(block, row, rows[i]);
    out.answers.push_back(SendMessage(filter, i ? DFFM_WRITENEXTROW : DFFM_WRITEFIRSTROW, reinterpret_cast<WPARAM>(block),
                                      MAKELONG(0, HandleToWord(row))));
    if (!out.answers.back()) break;
  }
  return out;
}

// What a filter says when it exports one row into a folder the user may not write: the
// texts of the boxes it showed (each answered OK; `caption` is the filter's), one a line,
// after "opened" when the export opened. The
// export runs as a plain user when the test runs as root (the superuser writes anywhere).
inline std::string ExportIntoReadOnlyFolder(const std::function<HWND()>& newFilter, const std::vector<Column>& cols,
                                            const std::vector<std::string>& row, const std::string& target,
                                            const std::string& caption) {
  int said[2];
  if (pipe(said) != 0) return "no pipe";
  orvek_test::AsPlainUser([&] {
    win::automation::ClearMessageBoxes();
    win::automation::AnswerMessageBox(caption, IDOK, -1);
    HWND filter = newFilter();
    HGLOBAL block = MakeBlock(cols);
    HGLOBAL buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    std::string text = Export(filter, block, buffer, {row}, target).opened ? "opened\n" : "";
    DestroyWindow(filter);
    GlobalFree(buffer);
    GlobalFree(block);
    for (const auto& box : win::automation::MessageBoxesShown()) text += box.text + "\n";
    win::automation::ClearAnswers();
    return write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  });
  close(said[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(said[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(said[0]);
  return text;
}

}  // namespace filtertest
