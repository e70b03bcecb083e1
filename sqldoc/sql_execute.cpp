// Executing the statement at the caret or all statements of the text, the edit token
// and the transaction the statements leave open, and how a failing call is reported.
//
// A statement is compiled on the statement cursor as the user wrote it (the kernel
// translates its dialect); a SELECT becomes the result (sql_result.cpp), a statement
// with bind variables takes its rows from its data block (sql_data.cpp), any other
// statement needs the edit token. The kernel's own error boxes are off around every call:
// a failure puts status text 47 and, unless errors are skipped, shows the document's
// error box with the database's text, the place of the error selected in the editor.
// A change that ran names the rows it touched in the status line and that the
// transaction waits for its COMMIT.
#include <cstring>
#include <string>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/dbapi/dbapi.h"
#include "sqldoc/sql_resource.h"
#include "sqldoc/sql_statement.h"
#include "sqldoc/sqlpad.h"

namespace {

bool EndsTransaction(BYTE type) { return type == DBCMD_COMMIT || type == DBCMD_ROLLBACK; }

BOOL Compile(HWND window, SqlDocument* doc, LPCSTR text, const SqlErrorPlace& place) {
  SqlErrorsOff(doc);
  BOOL ok = DBSCOMPILE(window, doc->statementCursor, text, 0);
  SqlErrorsOn(window, doc, ok, &place);
  return ok;
}

// "1 Zeile geändert." and the like for the rows the change touched; "" for statements
// that touch no rows.
std::string RowsChangedText(HWND window, const SqlDocument* doc, BYTE type) {
  UINT one = 0, many = 0;
  switch (type) {
    case DBCMD_INSERT: one = IDS_SQL_ONEROWINSERTED, many = IDS_SQL_ROWSINSERTEDCOUNT; break;
    case DBCMD_UPDATE: one = IDS_SQL_ONEROWUPDATED, many = IDS_SQL_ROWSUPDATEDCOUNT; break;
    case DBCMD_DELETE: one = IDS_SQL_ONEROWDELETED, many = IDS_SQL_ROWSDELETEDCOUNT; break;
    default: return "";
  }
  LONG rows = 0;
  if (!DBSROWSCHANGED(window, doc->statementCursor, &rows)) return "";
  char text[120], count[16];
  SqlLoadString(rows == 1 ? one : many, text, sizeof text);
  wsprintf(count, "%ld", static_cast<long>(rows));
  STRGMERGETEXT(window, text, count, sizeof text);
  return text;
}

// A compiled statement that is neither a SELECT nor bound: executed with the edit token.
BOOL ExecuteChange(HWND window, SqlDocument* doc, BYTE type, const SqlErrorPlace& place, bool* executed) {
  *executed = false;
  if (!SqlGetEditToken(window, doc)) return FALSE;
  if (EndsTransaction(type)) DOCNOTIFYFRAME(window, KFN_BEGINDBCHANGE);
  SqlStatus(window, IDS_SQL_EXECUTING);
  SqlErrorsOff(doc);
  BOOL ok = DBSEXECUTE(window, doc->statementCursor);
  SqlErrorsOn(window, doc, ok, &place);
  *executed = true;
  if (!ok) return FALSE;
  if (EndsTransaction(type)) {
    SqlStatus(window, IDS_SQL_READY);
  } else {
    char ready[40];
    SqlLoadString(IDS_SQL_READY, ready, sizeof ready);
    std::string rows = RowsChangedText(window, doc, type);
    SqlStatusAwaitingCommit(window, rows.empty() ? ready : std::string(ready) + " " + rows);
  }
  return TRUE;
}

// The SELECT in `block` as the new result; the former result back when it cannot be
// shown. TRUE when a table shows the new one.
BOOL ShowSelect(HWND window, SqlDocument* doc, HGLOBAL block) {
  HGLOBAL former = doc->resultSelect;
  doc->resultSelect = block;
  SqlShowResult(window, doc);
  // A SELECT that compiled but failed to run is not shown: its error was.
  if (SqlTableOf(window) && (doc->resultFlags & SQL_RESULT_EXECUTED)) {
    SqlDataChanged(window, doc);
    if (former) GlobalFree(former);
    return TRUE;
  }
  // The former result again; without one, no table stays for a SELECT that did not run.
  doc->resultSelect = former;
  SqlShowResult(window, doc);
  if (former && SqlTableOf(window)) SqlDataChanged(window, doc);
  return FALSE;
}

void AfterStatement(HWND window, SqlDocument* doc) {
  if (EndsTransaction(doc->lastCommandType)) {
    doc->pendingChanges = 0;
    DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
    if (SqlTableOf(window)) SendMessage(window, KDM_REFRESH, 0, 0);
  } else if (doc->lastCommandType != DBCMD_SELECT) {
    doc->pendingChanges = 1;
  }
}

// The statement block's length as the editor holds it: the statement and, after the
// "\" line, its data part.
int BlockLength(HGLOBAL block, WORD hasData) {
  const char* p = static_cast<const char*>(GlobalLock(block));
  int length = static_cast<int>(std::strlen(p));
  if (hasData) length += 1 + static_cast<int>(std::strlen(p + length + 1));
  GlobalUnlock(block);
  return length;
}

bool BlockEmpty(HGLOBAL block) {
  const char* p = static_cast<const char*>(GlobalLock(block));
  bool empty = true;
  for (; *p; ++p)
    if (*p != ' ' && *p != '\t') {
      empty = false;
      break;
    }
  GlobalUnlock(block);
  return empty;
}

// The statement in a block, compiled; the bound, SELECT or other execution. Answers
// whether it counts as done; the block is kept when it became the result.
BOOL RunStatement(HWND window, SqlDocument* doc, HGLOBAL block, WORD hasData, int start, bool all) {
  const char* text = static_cast<const char*>(GlobalLock(block));
  std::string statement = text;
  GlobalUnlock(block);
  const SqlErrorPlace place{start, statement.c_str()};
  if (!Compile(window, doc, statement.c_str(), place)) {
    GlobalFree(block);
    return FALSE;
  }
  BYTE binds = 0, type = 0;
  DbapiGetBindCount(doc->statementCursor, &binds);
  if (binds > 0) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    const char* data = hasData ? p + std::strlen(p) + 1 : "";
    BOOL done = SqlExecuteWithData(window, doc, data, binds);
    GlobalUnlock(block);
    GlobalFree(block);
    return done;
  }
  DbapiGetCommandType(doc->statementCursor, &type);
  if (type == DBCMD_SELECT) {
    if (ShowSelect(window, doc, block)) {
      doc->lastCommandType = DBCMD_SELECT;
      if (doc->pendingChanges) {
        char ready[40];
        SqlStatusAwaitingCommit(window, SqlLoadString(IDS_SQL_READY, ready, sizeof ready));
      }
      return TRUE;
    }
    GlobalFree(block);
    return FALSE;
  }
  bool executed = false;
  BOOL ok = ExecuteChange(window, doc, type, place, &executed);
  GlobalFree(block);
  // Within "execute all" a statement that ran counts as done even when it failed.
  if (executed && (ok || all)) {
    doc->lastCommandType = type;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void SqlErrorsOff(const SqlDocument*) { DBSERRORTOGGLE(0); }

void SqlErrorsOn(HWND window, const SqlDocument* doc, BOOL ok, const SqlErrorPlace* place) {
  DBSERRORTOGGLE(1);
  if (!ok) SqlShowDatabaseError(window, doc, doc->statementCursor, place);
}

void SqlShowDatabaseError(HWND window, const SqlDocument* doc, DBCURSOR cursor, const SqlErrorPlace* place) {
  SqlStatus(window, IDS_SQL_DBERROR);
  if (doc->skipErrors) return;
  int code = 0, position = -1;
  DBSERROR(window, cursor, &code);
  DBSERRORPOS(window, cursor, &position);
  if (HWND editor = place ? SqlEditorOf(window) : nullptr) {
    // Selected before the box comes up, so that the user reads the message beside it.
    SqlStatementSpan span = SqlErrorSpan(place->statement, position);
    SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(place->start + span.start, place->start + span.end));
    SetFocus(editor);
  }
  // "Datenbankfehler.", what the code means where the system has its own words for it,
  // and the database's own text with its code.
  char buffer[DBAPI_ERRORTEXT_SIZE + 1] = {}, general[DBAPI_ERRORTEXT_SIZE + 1] = {};
  std::string text = SqlLoadString(IDS_SQL_DBERROR, buffer, sizeof buffer);
  DbapiGetErrorText(code, buffer);
  wsprintf(general, DBAPI_GENERALERRORTEXT, code);
  if (lstrcmp(buffer, general) != 0) text += std::string(" ") + buffer;
  char native[512] = {};
  DBSERRORTEXT(window, cursor, native, sizeof native);
  if (native[0]) text += std::string("\n\n") + native + " (" + std::to_string(code) + ")";
  SqlMessage(window, 0, IDS_SQL_ERRORCAPTION, MB_ICONHAND, text.c_str());
}

void SqlStatusAwaitingCommit(HWND window, const std::string& lead) {
  char note[120];
  SqlLoadString(IDS_SQL_AWAITSCOMMIT, note, sizeof note);
  std::string text = lead;
  if (!text.empty()) text += text.back() == '.' || text.back() == '!' ? " " : ". ";
  SqlStatus(window, 0, (text + note).c_str());
}

BOOL SqlGetEditToken(HWND window, SqlDocument* doc) {
  if (doc->editToken) return TRUE;
  DWORD answer = DOCGETEDITTOKEN(window, doc->database, sqlModule.typeIndex, DOCTYPE_SQL);
  if (LOWORD(answer) == EDITTOKEN_REFUSED && HIWORD(answer) == 0) {
    SqlReport(window, doc, IDS_SQL_NOEDITTOKEN);
    return FALSE;
  }
  doc->editToken = 1;
  return TRUE;
}

BOOL SqlSettlePendingChanges(HWND window, SqlDocument* doc) {
  char name[129];
  SqlDocumentName(doc, name, sizeof name);
  int answer = STRGWRITETEXT(window, sqlModule.instance, STRG_MESSAGEBOX5, name, IDS_SQL_WARNING,
                             IDS_SQL_PENDINGCHANGES, MB_YESNOCANCEL);
  if (answer == IDCANCEL) return FALSE;
  DOCNOTIFYFRAME(window, KFN_BEGINDBCHANGE);
  BOOL ok = answer == IDYES ? DBSCOMMIT(window, doc->statementCursor) : DBSROLLBACK(window, doc->statementCursor);
  if (!ok) return FALSE;
  doc->pendingChanges = 0;
  DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
  return TRUE;
}

BOOL SqlExecuteCurrent(HWND window, SqlDocument* doc) {
  HWND editor = SqlEditorOf(window);
  if (!editor || GetWindowTextLength(editor) == 0) return FALSE;
  int caret = LOWORD(SendMessage(editor, EM_GETSEL, 0, 0));
  BYTE formerType = doc->lastCommandType;
  int length = 0;
  HGLOBAL copy = SqlEditorText(window, &length);
  if (!copy) return FALSE;
  WORD hasData = 0;
  const char* text = static_cast<const char*>(GlobalLock(copy));
  SqlStatementSpan span;
  bool found = SqlScanStatement(text, caret, &span) == SqlScan::Found;
  HGLOBAL block = SqlFindStatement(window, text, caret, &hasData);
  GlobalUnlock(copy);
  GlobalFree(copy);
  if (!block) return FALSE;
  if (BlockEmpty(block)) {
    GlobalFree(block);
    return FALSE;
  }
  BOOL done = RunStatement(window, doc, block, hasData, found ? span.start : 0, false);
  if (!done) {
    doc->lastCommandType = formerType;
    return FALSE;
  }
  AfterStatement(window, doc);
  return TRUE;
}

void SqlExecuteAll(HWND window, SqlDocument* doc) {
  doc->executingAll = 1;
  bool ended = false;
  HWND editor = SqlEditorOf(window);
  int length = 0;
  HGLOBAL copy = editor && GetWindowTextLength(editor) ? SqlEditorText(window, &length) : nullptr;
  if (copy) {
    int position = 0, number = 0;
    for (;;) {
      BYTE formerType = doc->lastCommandType;
      const char* text = static_cast<const char*>(GlobalLock(copy));
      while (position < length && (text[position] == '\r' || text[position] == '\n')) ++position;
      if (position >= length) {
        GlobalUnlock(copy);
        break;
      }
      SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(position, position));
      WORD hasData = 0;
      SqlStatementSpan span;
      SqlScan scan = SqlScanStatement(text + position, 0, &span);
      HGLOBAL block = SqlFindStatement(window, text + position, 0, &hasData);
      GlobalUnlock(copy);
      if (!block || scan != SqlScan::Found) {
        if (block) GlobalFree(block);
        break;
      }
      ++number;
      int statementLength = BlockLength(block, hasData);
      int start = position + span.start;
      SendMessage(editor, EM_SETSEL, 0, MAKELPARAM(start, start + statementLength + 1));
      BOOL done = BlockEmpty(block) ? (GlobalFree(block), TRUE) : RunStatement(window, doc, block, hasData, start, true);
      if (!done && !doc->skipErrors) {
        doc->lastCommandType = formerType;
        // Says which statement stopped the run (the kernel's box said why).
        char text50[120], count[16];
        SqlLoadString(IDS_SQL_STOPPEDAT, text50, sizeof text50);
        wsprintf(count, "%d", number);
        STRGMERGETEXT(window, text50, count, sizeof text50);
        SqlStatus(window, 0, text50);
        break;
      }
      if (done) {
        if (EndsTransaction(doc->lastCommandType)) {
          ended = true;
          doc->pendingChanges = 0;
        } else if (doc->lastCommandType != DBCMD_SELECT) {
          doc->pendingChanges = 1;
        }
      } else {
        doc->lastCommandType = formerType;
      }
      position = start + statementLength + 1;
    }
    GlobalFree(copy);
  }
  if (ended) {
    DOCNOTIFYFRAME(window, KFN_ENDDBCHANGE);
    if (SqlTableOf(window)) SendMessage(window, KDM_REFRESH, 0, 0);
  }
  doc->executingAll = 0;
  if (doc->deferredNotify) SqlDataChanged(window, doc);
}

LRESULT SqlReleaseEditToken(HWND window, SqlDocument* doc) {
  if (!doc->editToken) return 0;
  LRESULT answer = 1;
  if (doc->pendingChanges) {
    SetTimer(window, 1, 500, nullptr);
    FlashWindow(window, TRUE);
    doc->flashState = 0;
    answer = SqlSettlePendingChanges(window, doc) ? 1 : 2;
    SqlStatus(window, IDS_SQL_READY);
    KillTimer(window, 1);
    if (doc->flashState == 0) FlashWindow(window, FALSE);
  }
  if (answer == 1) doc->editToken = 0;
  return answer;
}
