// DBAPI: the database client calls the documents make on the kernel's cursors
// (DBCNCONNECT's cursors are DBAPI's cursors). Exported by ordinal: 6 DbapiBindByNumber,
// 13 DbapiGetCommandType, 26 DbapiGetErrorText, 29 DbapiGetPlan, 41 DbapiGetBindCount.
#pragma once

#include "platform/appkrn/appkrn_db.h"

// Command types of a compiled statement.
#define DBCMD_SELECT 1
#define DBCMD_INSERT 2
#define DBCMD_DELETE 3
#define DBCMD_UPDATE 4
#define DBCMD_CREATE 5
#define DBCMD_DROP 6
#define DBCMD_ALTER 7
#define DBCMD_GRANT 8
#define DBCMD_COMMIT 9
#define DBCMD_ROLLBACK 10
#define DBCMD_OTHER 11
#define DBCMD_CATALOG 12

#define DBAPI_ERRORTEXT_SIZE 256
// The message of a code the system has no words of its own for (wsprintf with the code).
#define DBAPI_GENERALERRORTEXT "Datenbankfehler %d."

extern "C" {
// The compiled statement's command type; nonzero on failure (no statement).
int DbapiGetCommandType(DBCURSOR cursor, LPBYTE type);
int DbapiGetBindCount(DBCURSOR cursor, LPBYTE count);
// As DBSBINDBYNUMBER; 0 on success, else the error code.
int DbapiBindByNumber(DBCURSOR cursor, int number, LPCVOID data, int length, int reserved, int type);
// The plan of the compiled statement, lines separated by LF, cut to size - 1; 0 on
// success, else the error code.
int DbapiGetPlan(DBCURSOR cursor, LPSTR buffer, int size);
// The message of an error code (DBAPI_ERRORTEXT_SIZE bytes at most, Windows-1252).
int DbapiGetErrorText(int code, LPSTR buffer);
}
