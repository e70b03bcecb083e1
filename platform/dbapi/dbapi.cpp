// DBAPI over the kernel's cursors.
#include "platform/dbapi/dbapi.h"

#include <cstdio>
#include <cstring>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"

using namespace appkrn::db;

namespace {

struct ErrorText {
  int code;
  const char* text;
};

// The system's own words for the codes the documents handle; other codes have a general text.
const ErrorText kTexts[] = {
    {kErrSyntax, "Die SQL-Anweisung ist fehlerhaft."},
    {kErrPastEnd, "Die angegebene Zeile liegt au\xdf" "erhalb der Ergebnismenge."},
    {kErrObjectNotFound, "Die Tabelle oder Ansicht wurde nicht gefunden."},
    {kErrDuplicateKey, "Der Wert ist nicht eindeutig: ein gleicher Schl\xfcssel ist schon vorhanden."},
    {kErrRowChanged, "Die Zeile wurde von einem anderen Benutzer ge\xe4ndert oder gel\xf6scht."},
    {kErrNotNull, "F\xfcr eine Spalte ohne NULL-Werte wurde kein Wert angegeben."},
    {kErrConstraint, "Eine Bedingung der Tabelle (Fremdschl\xfcssel oder Pr\xfc" "fung) ist verletzt."},
    {kErrLocked, "Die Daten sind durch einen anderen Benutzer gesperrt."},
    {kErrLockTimeout, "Die Wartezeit auf eine Sperre ist abgelaufen."},
    {kErrDeadlock, "Zwei Zugriffe sperren sich gegenseitig (Verklemmung)."},
    {kErrConnectionLost, "Die Verbindung zur Datenbank ist unterbrochen."},
    {kErrConnect, "Die Verbindung zur Datenbank konnte nicht hergestellt werden."},
    {kErrNoStatement, "Es ist keine passende Anweisung \xfc" "bersetzt."},
    {kErrNotInResultSet, "Der Cursor hat keine Ergebnismenge."},
    {kErrBadValue, "Ein Wert pa\xdft nicht zum Typ der Spalte oder Variablen."},
    {kErrBadArgument, "Ung\xfcltiger Aufruf der Datenbankschnittstelle."},
    {kErrNoLogin, "Die Datenbank ist nicht eingetragen."},
};

Statement* Compiled(Cursor* c) {
  for (EngineStmt& es : c->stmts)
    if (es.stmt) return es.stmt.get();
  return nullptr;
}

}  // namespace

extern "C" {

int DbapiGetCommandType(DBCURSOR cursor, LPBYTE type) {
  Cursor* c = FindCursor(cursor);
  if (!c || !type) return kErrBadArgument;
  if (!c->compiled) return kErrNoStatement;
  *type = static_cast<BYTE>(c->command);
  return 0;
}

int DbapiGetBindCount(DBCURSOR cursor, LPBYTE count) {
  Cursor* c = FindCursor(cursor);
  if (!c || !count) return kErrBadArgument;
  if (!c->compiled) return kErrNoStatement;
  *count = static_cast<BYTE>(c->bind_count > 255 ? 255 : c->bind_count);
  return 0;
}

int DbapiBindByNumber(DBCURSOR cursor, int number, LPCVOID data, int length, int, int type) {
  Cursor* c = FindCursor(cursor);
  if (!c) return kErrBadArgument;
  if (DBSBINDBYNUMBER(nullptr, cursor, number, data, length, type)) return 0;
  return c->error ? c->error : kErrBadArgument;
}

int DbapiGetPlan(DBCURSOR cursor, LPSTR buffer, int size) {
  Cursor* c = FindCursor(cursor);
  if (!c || !buffer || size <= 0) return kErrBadArgument;
  Statement* st = c->compiled ? Compiled(c) : nullptr;
  if (!st) return kErrNoStatement;
  std::string plan;
  DbError err;
  if (!st->Plan(plan, err)) {
    ReportEngineError(nullptr, c, err, nullptr);
    return c->error;
  }
  plan = AnsiFromUtf8(plan);
  size_t n = std::min(plan.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, plan.data(), n);
  buffer[n] = 0;
  return 0;
}

int DbapiGetErrorText(int code, LPSTR buffer) {
  if (!buffer) return kErrBadArgument;
  for (const ErrorText& t : kTexts) {
    if (t.code == code) {
      snprintf(buffer, DBAPI_ERRORTEXT_SIZE, "%s", t.text);
      return 0;
    }
  }
  snprintf(buffer, DBAPI_ERRORTEXT_SIZE, "Datenbankfehler %d.", code);
  return 0;
}

}  // extern "C"
