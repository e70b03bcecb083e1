// DBAPI over the kernel's cursors.
#include "platform/dbapi/dbapi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win/exports.h"

namespace {

// Answers questions about a kernel cursor's compiled statement, binds values to it and turns error
// codes into German messages. The calls keep no state here: each checks its output pointer, passes
// the cursor on to the kernel's database functions and copies the answer into the caller's buffer.
// They return 0 on success and an error code otherwise, so a statement must have been compiled on
// the cursor before its type, bind count or plan can be had.
struct ErrorText {
  int code;
  const char* text;
};

// The system's own words for the codes the documents handle; other codes have a general text.
const ErrorText kTexts[] = {
    {DBERR_SYNTAX, "Die SQL-Anweisung ist fehlerhaft."},
    {DBERR_PASTEND, "Die angegebene Zeile liegt au\xdf" "erhalb der Ergebnismenge."},
    {DBERR_NOTFOUND, "Die Tabelle oder Ansicht wurde nicht gefunden."},
    {DBERR_DUPLICATE, "Der Wert ist nicht eindeutig: ein gleicher Schl\xfcssel ist schon vorhanden."},
    {DBERR_ROWCHANGED, "Die Zeile wurde von einem anderen Benutzer ge\xe4ndert oder gel\xf6scht."},
    {DBERR_NOTNULL, "F\xfcr eine Spalte ohne NULL-Werte wurde kein Wert angegeben."},
    {DBERR_CONSTRAINT, "Eine Bedingung der Tabelle (Fremdschl\xfcssel oder Pr\xfc" "fung) ist verletzt."},
    {DBERR_LOCKED, "Die Daten sind durch einen anderen Benutzer gesperrt."},
    {DBERR_LOCKTIMEOUT, "Die Wartezeit auf eine Sperre ist abgelaufen."},
    {DBERR_DEADLOCK, "Zwei Zugriffe sperren sich gegenseitig (Verklemmung)."},
    {DBERR_CONNECTIONLOST, "Die Verbindung zur Datenbank ist unterbrochen."},
    {DBERR_CONNECT, "Die Verbindung zur Datenbank konnte nicht hergestellt werden."},
    {DBERR_NOSTATEMENT, "Es ist keine passende Anweisung \xfc" "bersetzt."},
    {DBERR_NOTINRESULTSET, "Der Cursor hat keine Ergebnismenge."},
    {DBERR_BADVALUE, "Ein Wert pa\xdft nicht zum Typ der Spalte oder Variablen."},
    {DBERR_BADARGUMENT, "Ung\xfcltiger Aufruf der Datenbankschnittstelle."},
    {DBERR_NOLOGIN, "Die Datenbank ist nicht eingetragen."},
};

}  // namespace

extern "C" {

// On failure the kernel's code is passed on and the caller's byte stays as it was.
int DbapiGetCommandType(DBCURSOR cursor, LPBYTE type) {
  if (!type) return DBERR_BADARGUMENT;
  int command = 0;
  if (int err = appkrn::db::CompiledCommand(cursor, &command, nullptr)) return err;
  *type = static_cast<BYTE>(command);
  return 0;
}

// The result is one byte, so a count above 255 is reported as 255 and does not wrap round.
int DbapiGetBindCount(DBCURSOR cursor, LPBYTE count) {
  if (!count) return DBERR_BADARGUMENT;
  int binds = 0;
  if (int err = appkrn::db::CompiledCommand(cursor, nullptr, &binds)) return err;
  *count = static_cast<BYTE>(binds > 255 ? 255 : binds);
  return 0;
}

// Turns the kernel's true or false into an error code, fetched from the same cursor. The unnamed
// fifth parameter is ignored.
int DbapiBindByNumber(DBCURSOR cursor, int number, LPCVOID data, int length, int, int type) {
  if (DBSBINDBYNUMBER(nullptr, cursor, number, data, length, type)) return 0;
  int code = 0;
  DBSERROR(nullptr, cursor, &code);
  // A failed bind must not look like success, so a cursor that reports code 0 still yields an
  // error.
  return code ? code : DBERR_BADARGUMENT;
}

int DbapiGetPlan(DBCURSOR cursor, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return DBERR_BADARGUMENT;
  std::string plan;
  if (int err = appkrn::db::CompiledPlan(cursor, &plan)) return err;
  // One byte stays free for the terminator: a size of 8 takes at most 7 bytes of the plan. The
  // check above keeps size - 1 from going negative.
  size_t n = std::min(plan.size(), static_cast<size_t>(size - 1));
  memcpy(buffer, plan.data(), n);
  buffer[n] = 0;
  return 0;
}

// The buffer must hold DBAPI_ERRORTEXT_SIZE bytes, as no size is passed in.
int DbapiGetErrorText(int code, LPSTR buffer) {
  if (!buffer) return DBERR_BADARGUMENT;
  for (const ErrorText& t : kTexts) {
    if (t.code == code) {
      snprintf(buffer, DBAPI_ERRORTEXT_SIZE, "%s", t.text);
      return 0;
    }
  }
  // A code without an entry still succeeds: 12345 gives "Datenbankfehler 12345."
  snprintf(buffer, DBAPI_ERRORTEXT_SIZE, DBAPI_GENERALERRORTEXT, code);
  return 0;
}

}  // extern "C"

// The documents find these by ordinal.
ORVEK_EXPORTS(
  ORVEK_EXPORT_ORDINAL(DbapiBindByNumber, 6)
  ORVEK_EXPORT_ORDINAL(DbapiGetCommandType, 13)
  ORVEK_EXPORT_ORDINAL(DbapiGetErrorText, 26)
  ORVEK_EXPORT_ORDINAL(DbapiGetPlan, 29)
  ORVEK_EXPORT_ORDINAL(DbapiGetBindCount, 41))
