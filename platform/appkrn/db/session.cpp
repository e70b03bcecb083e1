// Cursors, the physical connections they share, transactions and errors; the DBCN*
// calls. The connection model is described in cursor.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string.h>

#include "platform/appkrn/db/cursor.h"
#include "platform/appkrn/db/databases.h"
#include "platform/appkrn/host/kernel_texts.h"
#include "platform/win/invariant.h"
#include "platform/win/win_dialog.h"

namespace appkrn::db {

namespace {
// Another user's lock ends in a lock error after the same wait on PostgreSQL as on SQLite
// (the busy timeout), never in a hang: the server itself would wait for ever.
void LimitLockWait(Connection& conn) {
  DbError ignored;
  conn.Exec("SET lock_timeout = " + std::to_string(SqliteSettings().busyTimeoutMs), ignored);
}

std::vector<Cursor*> g_cursors(1, nullptr);  // index = handle; 0 unused
std::vector<DBCURSOR> g_free;
std::map<std::string, Group*> g_groups;
DBERRORPROC g_handler = nullptr;
bool g_boxes = true;
void DefaultErrorBox(HWND owner, const char* message);
void (*g_box)(HWND, const char*) = DefaultErrorBox;
BOOL (*g_install_dialog)(HWND, LPSTR, LPSTR, LPSTR) = nullptr;

void CopyOut(LPSTR dst, const std::string& s, size_t size) {
  if (!dst) return;
  size_t n = std::min(s.size(), size - 1);
  memcpy(dst, s.data(), n);
  dst[n] = 0;
}

std::string Text(LPCSTR s) { return s ? std::string(s) : std::string(); }

// The kernel's own error box, until the frame installs its hook: the user sees every
// error even where no frame runs.
void DefaultErrorBox(HWND owner, const char* message) {
  MessageBox(owner, message, "Datenbankfehler", MB_OK | MB_ICONHAND);
}

void ShowBox(HWND window, const std::string& message) { g_box(window, message.c_str()); }

Group* OpenGroup(const std::string& database, const std::string& user, const std::string& password, DbError& err) {
  std::string key = Upper(database) + "\n" + Upper(user);
  auto it = g_groups.find(key);
  if (it != g_groups.end()) {
    if (it->second->conn->Alive()) return it->second;
    // A lost connection stays with the cursors that used it (they report the loss);
    // new cursors get a new one.
    g_groups.erase(it);
  }
  DatabaseTarget t = ResolveDatabase(database);
  if (!t.server_type) {
    err.code = kErrNoLogin;
    err.message = "database " + database + " is not registered";
    return nullptr;
  }
  std::unique_ptr<Connection> conn;
  if (t.server_type == kServerSqlite) {
    // The SQLite file has one owner, SYSADM; any other user name is refused, so that a
    // login is never silently ignored. The password is not checked: the file's own
    // permissions protect it.
    if (!user.empty() && Upper(user) != "SYSADM") {
      err.code = kErrConnect;
      err.message = "user " + user + " has no access to database " + database;
      return nullptr;
    }
    conn = OpenSqlite(t.where, false, err, SqliteSettings());
  } else {
    std::string secret = Utf8FromAnsi(password);
    conn = OpenPostgres(t.where, Utf8FromAnsi(user), secret, err);
    WipeSecret(secret);
    if (conn) LimitLockWait(*conn);
  }
  if (!conn) return nullptr;
  auto* g = new Group;
  g->key = key;
  g->database = database;
  g->user = user.empty() ? "SYSADM" : user;
  g->server_type = t.server_type;
  g->local = t.server_type == kServerSqlite;
  g->owner = "SYSADM";
  g->conn = std::move(conn);
  if (t.server_type == kServerPostgres) {
    g->pg_where = t.where;
    g->pg_user = Utf8FromAnsi(user);
    g->pg_password = Utf8FromAnsi(password);
  }
  if (!PrepareCatalog(g, err)) {
    delete g;
    return nullptr;
  }
  g_groups[key] = g;
  return g;
}

void CloseGroupIfUnused(Group* g) {
  if (!g->cursors.empty()) return;
  DbError err;
  if (g->conn->Alive() && g->conn->InTransaction()) g->conn->Exec("ROLLBACK", err);
  auto it = g_groups.find(g->key);
  if (it != g_groups.end() && it->second == g) g_groups.erase(it);
  delete g;
}

// The login dialog for a group whose server refused its password: the password the
// dialog tried replaces the kept one, which is wiped. False on Cancel, or when another
// database or user was chosen (the group's cursors belong to theirs).
bool AskNewPassword(HWND window, Group* g) {
  if (!g_install_dialog) return false;
  char database[65] = {}, user[65] = {}, password[65] = {};
  CopyOut(database, g->database, sizeof database);
  CopyOut(user, g->user, sizeof user);
  bool ok = g_install_dialog(window, database, user, password) && Upper(database) == Upper(g->database) &&
            Upper(user) == Upper(g->user);
  if (ok) {
    WipeSecret(g->pg_password);
    g->pg_password = Utf8FromAnsi(password);
  }
  explicit_bzero(password, sizeof password);
  return ok;
}

}  // namespace

bool Reconnect(Group* g, DbError& err, bool* changes_lost) {
  *changes_lost = false;
  if (g->conn->Alive()) return true;
  if (g->server_type != kServerPostgres) {
    err.code = kErrConnectionLost;
    return false;
  }
  auto conn = OpenPostgres(g->pg_where, g->pg_user, g->pg_password, err);
  if (!conn) return false;
  LimitLockWait(*conn);
  // Everything prepared on the lost connection went with it: the cursors compile again
  // (their column arrays and binds stay), and the transaction it held is gone. A keyed
  // result set keeps its rows' keys, so that a window's rows are read again where they
  // are; its statements still refer to the old connections, which stay, closed.
  for (Cursor* c : g->cursors) {
    if (c->rs && c->rs->keyed) {
      KeepKeyedRows(c);
    } else {
      c->run_again = c->rs && c->compiled;
      DropStatement(c);
    }
    if (c->reader) g->lost.push_back(std::move(c->reader));
  }
  *changes_lost = !g->dirty.empty();
  g->dirty.clear();
  g->wrote = false;
  ++g->txn_serial;
  ++g->write_gen;  // no row read before is current
  g->lost.push_back(std::move(g->conn));
  g->conn = std::move(conn);
  g->strip_sysadm = false;
  ++g->session_views;
  return PrepareCatalog(g, err);
}

bool EnsureConnection(HWND window, Cursor* c) {
  Group* g = c->group;
  if (g->conn->Alive()) return true;
  DbError err;
  bool changes_lost = false;
  bool made = Reconnect(g, err, &changes_lost);
  // A server that refuses the kept password (it was changed meanwhile) gets the login
  // dialog, the group's database and user offered, until one it takes or Cancel.
  while (!made && err.native == kPasswordRefused && AskNewPassword(window, g)) {
    err.Clear();
    made = Reconnect(g, err, &changes_lost);
  }
  if (made && !g_groups.count(g->key)) g_groups[g->key] = g;  // the dialog's trial dropped it
  if (!made) {
    ReportError(window, c, kErrConnectionLost,
                KrnTextf(IDS_DB_CONNECTIONLOST, g->database.c_str(), AnsiFromUtf8(err.message).c_str()), -1);
    return false;
  }
  // The user hears of it once: as this statement's error where work was lost (so that
  // nothing runs on without it), otherwise as a notice before the statement runs.
  if (changes_lost) {
    g->loss_told = false;
    ReportError(window, c, kErrConnectionLost, KrnTextf(IDS_DB_RECONNECTEDUNDONE, g->database.c_str()), -1);
    return false;
  }
  if (!g->loss_told) ShowBox(window, KrnTextf(IDS_DB_RECONNECTED, g->database.c_str()));
  g->loss_told = false;
  return true;
}

void WipeSecret(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

Group::~Group() { WipeSecret(pg_password); }

void SetErrorBoxHook(void (*box)(HWND, const char*)) { g_box = box ? box : DefaultErrorBox; }
void SetInstallDialogHook(BOOL (*dialog)(HWND, LPSTR, LPSTR, LPSTR)) { g_install_dialog = dialog; }

Cursor* FindCursor(DBCURSOR c) { return c && c < g_cursors.size() ? g_cursors[c] : nullptr; }

void ReportError(HWND window, Cursor* c, int code, const std::string& message, int position) {
  if (c) {
    c->error = code;
    c->error_pos = position;
    c->error_msg = message;
  }
  if (g_handler && g_handler(window, c ? c->handle : 0, code)) return;
  if (!g_boxes) return;
  ShowBox(window, message + " (" + std::to_string(code) + ")");
  if (code == kErrConnectionLost && c) c->group->loss_told = true;
}

void ReportEngineError(HWND window, Cursor* c, const DbError& err, const MappedText* text) {
  int pos = -1;
  if (err.position >= 0 && text) {
    // Engine positions count UTF-8 bytes of the engine text; the map counts its
    // Windows-1252 bytes, one per character.
    std::string u = Utf8FromAnsi(text->text());
    int chars = 0;
    for (int i = 0; i < err.position && i < static_cast<int>(u.size()); ++i)
      if ((static_cast<unsigned char>(u[i]) & 0xC0) != 0x80) ++chars;
    pos = text->SourceOffset(chars);
  }
  std::string m = AnsiFromUtf8(err.message);
  if (err.code == kErrConnectionLost) m = KrnTextf(IDS_DB_LOST, c ? c->group->database.c_str() : "", m.c_str());
  ReportError(window, c, err.code ? err.code : kErrEngine, m, pos);
}

namespace {

bool GroupHolds(const Group* g) {
  for (const Cursor* c : g->cursors)
    if (c->group != g) return false;
  for (const Cursor* d : g->dirty)
    if (std::count(g->cursors.begin(), g->cursors.end(), d) != 1 || std::count(g->dirty.begin(), g->dirty.end(), d) != 1)
      return false;
  return true;
}

}  // namespace

bool BeginChange(Cursor* c, DbError& err) {
  Group* g = c->group;
  for (Cursor* d : g->dirty)
    if (d == c) return true;
  if (g->server_type == kServerSqlite && !FinishGroupReads(g, err)) return false;
  if (!g->conn->InTransaction() && !g->conn->Exec("BEGIN", err)) return false;
  // The first cursor with changes rolls back the whole transaction (RollbackCursor), so
  // only a cursor joining others' changes needs a savepoint: on SQLite every page written
  // under one is copied into a sub-journal, a temporary file once it outgrows memory.
  if (!g->dirty.empty() && !g->conn->Exec("SAVEPOINT orvek_c" + std::to_string(c->handle), err)) return false;
  g->dirty.push_back(c);
  ORVEK_INVARIANT(g->conn->InTransaction(), "a group with changes pending is in a transaction");
  ORVEK_INVARIANT(GroupHolds(g), "a group's dirty cursors are its own, each once");
  return true;
}

bool CommitCursor(Cursor* c, DbError& err) {
  Group* g = c->group;
  bool mine = false;
  for (Cursor* d : g->dirty) mine |= d == c;
  if (!mine) return true;
  bool ok = g->conn->Exec("COMMIT", err);
  // SQLite keeps a transaction whose commit failed (busy, a deferred constraint) open:
  // it is rolled back, as PostgreSQL does, so that nothing of it is committed later by
  // chance and its locks go.
  if (!ok && g->conn->InTransaction()) {
    DbError ignored;
    g->conn->Exec("ROLLBACK", ignored);
  }
  ++WritesOfAllGroups();  // other groups' files change now
  g->dirty.clear();
  g->wrote = false;
  g->row_savepoint = SIZE_MAX;
  ++g->txn_serial;
  ORVEK_INVARIANT(GroupHolds(g), "a group's cursors point back at it");
  return ok;
}

bool RollbackCursor(Cursor* c, DbError& err) {
  Group* g = c->group;
  size_t at = g->dirty.size();
  for (size_t i = 0; i < g->dirty.size(); ++i)
    if (g->dirty[i] == c) at = i;
  if (at == g->dirty.size()) return true;
  // A cursor that joined before the row savepoint takes it with its own.
  if (g->row_savepoint != SIZE_MAX && at < g->row_savepoint) g->row_savepoint = SIZE_MAX;
  g->dirty.resize(at);
  ++g->write_gen;
  ++g->txn_serial;
  ++WritesOfAllGroups();
  ORVEK_INVARIANT(GroupHolds(g), "a group's dirty cursors are its own, each once");
  if (g->dirty.empty()) {
    g->wrote = false;
    return g->conn->Exec("ROLLBACK", err);
  }
  std::string sp = "orvek_c" + std::to_string(c->handle);
  return g->conn->Exec("ROLLBACK TO SAVEPOINT " + sp, err) && g->conn->Exec("RELEASE SAVEPOINT " + sp, err);
}

namespace {

constexpr const char* kRowSavepoint = "orvek_row";

// The open row savepoint of the group, forgotten when its transaction ended meanwhile
// (a lost connection takes it along).
bool RowSavepointOpen(Group* g) {
  if (g->row_savepoint != SIZE_MAX && (!g->conn->InTransaction() || g->dirty.size() < g->row_savepoint))
    g->row_savepoint = SIZE_MAX;
  return g->row_savepoint != SIZE_MAX;
}

// Cursors that joined the transaction after the savepoint lose their own savepoints with
// it: they no longer have changes.
void EndRowSavepoint(Group* g, bool rolledBack) {
  if (rolledBack) {
    g->dirty.resize(g->row_savepoint);
    g->wrote = g->row_savepoint_wrote;
    ++g->write_gen;  // rows read since are read again
    ++g->txn_serial;  // rows held for the change are held no longer
    ++WritesOfAllGroups();
  }
  g->row_savepoint = SIZE_MAX;
  ORVEK_INVARIANT(GroupHolds(g), "a group's dirty cursors are its own, each once");
}

bool RowSavepointStep(HWND window, DBCURSOR cursor, bool set, bool rollback) {
  Cursor* c = FindCursor(cursor);
  if (!c) return false;
  ClearError(c);
  Group* g = c->group;
  DbError err;
  bool open = RowSavepointOpen(g);
  if (set == open) {
    ReportError(window, c, kErrBadArgument, set ? "a row savepoint is open already" : "no row savepoint is open", -1);
    return false;
  }
  bool ok;
  if (set) {
    ok = BeginChange(c, err) && g->conn->Exec(std::string("SAVEPOINT ") + kRowSavepoint, err);
    if (ok) {
      g->row_savepoint = g->dirty.size();
      g->row_savepoint_wrote = g->wrote;
    }
  } else if (rollback) {
    ok = g->conn->Exec(std::string("ROLLBACK TO SAVEPOINT ") + kRowSavepoint, err) &&
         g->conn->Exec(std::string("RELEASE SAVEPOINT ") + kRowSavepoint, err);
    EndRowSavepoint(g, true);
  } else {
    ok = g->conn->Exec(std::string("RELEASE SAVEPOINT ") + kRowSavepoint, err);
    EndRowSavepoint(g, false);
  }
  if (!ok) ReportEngineError(window, c, err, nullptr);
  return ok;
}

}  // namespace

bool SetRowSavepoint(HWND window, DBCURSOR cursor) { return RowSavepointStep(window, cursor, true, false); }
bool ReleaseRowSavepoint(HWND window, DBCURSOR cursor) { return RowSavepointStep(window, cursor, false, false); }
bool RollbackToRowSavepoint(HWND window, DBCURSOR cursor) { return RowSavepointStep(window, cursor, false, true); }

}  // namespace appkrn::db

using namespace appkrn::db;

extern "C" {

BOOL DBCNCONNECT(HWND window, LPDBCURSOR out, LPCSTR database, LPCSTR user, LPCSTR password) {
  if (!out || !database || !*database) return FALSE;
  *out = 0;
  DbError err;
  std::string secret = Text(password);
  Group* g = OpenGroup(Text(database), Text(user), secret, err);
  WipeSecret(secret);
  if (!g) {
    ReportError(window, nullptr, err.code ? err.code : kErrConnect, AnsiFromUtf8(err.message), -1);
    return FALSE;
  }
  DBCURSOR h;
  if (!g_free.empty()) {
    h = g_free.front();
    g_free.erase(g_free.begin());
  } else if (g_cursors.size() < 0xFFFF) {
    h = static_cast<DBCURSOR>(g_cursors.size());
    g_cursors.push_back(nullptr);
  } else {
    CloseGroupIfUnused(g);
    ReportError(window, nullptr, kErrEngine, "too many database cursors", -1);
    return FALSE;
  }
  auto* c = new Cursor;
  c->handle = h;
  c->group = g;
  g->cursors.push_back(c);
  g_cursors[h] = c;
  ORVEK_INVARIANT(GroupHolds(g), "a group's cursors point back at it");
  *out = h;
  return TRUE;
}

BOOL DBSDISCONNECT(DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (!c) return FALSE;
  Group* g = c->group;
  DbError err;
  // A cursor's uncommitted changes end with it, as a server does on disconnect.
  if (g->conn->Alive()) RollbackCursor(c, err);
  // A lost connection took the changes with it; the cursor must not stay listed.
  std::erase(g->dirty, c);
  c->rs.reset();
  c->stmts.clear();
  c->reader.reset();
  g->cursors.erase(std::find(g->cursors.begin(), g->cursors.end(), c));
  ORVEK_INVARIANT(GroupHolds(g), "a group's dirty cursors are its own, each once");
  g_cursors[cursor] = nullptr;
  g_free.push_back(cursor);
  delete c;
  CloseGroupIfUnused(g);
  return TRUE;
}

BOOL DBCNISDATABASEINSTALLED(LPCSTR database) {
  return database && ResolveDatabase(database).server_type != 0;
}

int DBCNINSTALLDATABASE(HWND window, LPSTR database, LPSTR user, LPSTR password, int show) {
  if (!database) return 0;
  std::string u, p;
  bool installed = DBCNISDATABASEINSTALLED(database);
  bool known = installed && (LoadLogin(database, u, p) || ResolveDatabase(database).server_type == kServerSqlite);
  if (show && g_install_dialog && user && password && !known) {
    // The login dialog: another database may be chosen; it tries the login and keeps it
    // only where the user asks it to.
    if (!g_install_dialog(window, database, user, password)) return 0;
    return DBCNISDATABASEINSTALLED(database) ? 1 : 0;
  }
  if (!installed) return 0;
  if (!u.empty() || !p.empty()) {
    CopyOut(user, u, 65);
    CopyOut(password, p, 65);
    WipeSecret(p);
  } else if (ResolveDatabase(database).server_type == kServerSqlite) {
    CopyOut(user, "SYSADM", 65);
    CopyOut(password, "", 65);
  }
  return 1;
}

int DBCNGETUSERANDPASSWORD(LPCSTR database, LPSTR user, LPSTR password) {
  if (!database) return 0;
  std::string u, p;
  if (!LoadLogin(database, u, p)) {
    // The DEMO database and every SQLite file belong to SYSADM.
    if (ResolveDatabase(database).server_type != kServerSqlite) return 0;
    u = "SYSADM";
  }
  CopyOut(user, u, 65);
  CopyOut(password, p, 65);
  WipeSecret(p);
  return 1;
}

int DBCNGETLOGIN(HWND owner, LPSTR database, LPSTR user, LPSTR password) {
  if (!database || !user || !password) return 0;
  if (DBCNISDATABASEINSTALLED(database) && DBCNGETUSERANDPASSWORD(database, user, password)) return 1;
  // Not installed, or a server database whose login is not stored: the login dialog,
  // with the user the document named.
  password[0] = 0;
  return DBCNINSTALLDATABASE(owner, database, user, password, 1);
}

int DBCNGETCONNECTUSERANDPASSWORD(LPCSTR database, LPSTR user, LPSTR password) {
  // The login of an open connection to the database: its user; the password comes from
  // the stored login (connections keep none).
  if (!database) return 0;
  for (auto& [k, g] : g_groups) {
    if (Upper(g->database) != Upper(database)) continue;
    std::string u, p;
    LoadLogin(database, u, p);
    CopyOut(user, g->user, 65);
    CopyOut(password, Upper(u) == Upper(g->user) ? p : "", 65);
    return 1;
  }
  return DBCNGETUSERANDPASSWORD(database, user, password);
}

BOOL DBSADDDATABASE(HWND owner, LPCSTR database, LPCSTR name, LPCSTR rest) {
  if (!database || !*database) return FALSE;
  std::string r = Text(rest);
  if (ParseDefinition(r).server_type) {
    // (database, alias name, definition): the alias (or the database itself) names it.
    return RegisterDatabase(name && *name ? name : database, r);
  }
  if (!DBCNISDATABASEINSTALLED(database)) return FALSE;
  // (database, user, password): the login to keep.
  if (!name || !*name) return FALSE;
  return StoreLogin(database, name, r);
}

BOOL DBCNISLOCALDATABASE(LPCSTR database) {
  return database && ResolveDatabase(database).server_type == kServerSqlite;
}

// The kernel keeps no catalog cache: catalog reads always go to the database.
BOOL DBCNISDATABASECACHED(LPCSTR) { return FALSE; }
void DBSCACHETOGGLE(int) {}

BOOL DBCNHASDBAAUTHORITY(DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  return c && c->group->dba;
}

int DBCNSERVERTYPEFROMCURSOR(DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  return c ? c->group->server_type : 0;
}

BOOL DBSGETINFO(HWND, DBCURSOR cursor, int code, LPWORD out, int, int) {
  Cursor* c = FindCursor(cursor);
  if (!c || !out) return FALSE;
  switch (code) {
    case DBINFO_SERVERTYPE: *out = static_cast<WORD>(c->group->server_type); return TRUE;
    case DBINFO_LOCALDATABASE: *out = c->group->local ? 1 : 0; return TRUE;
    case DBINFO_LOCKFETCH: *out = c->lock_fetch ? 1 : 0; return TRUE;
    default: return FALSE;
  }
}

BOOL DBSSETINFO(DBCURSOR cursor, int code, int value) {
  Cursor* c = FindCursor(cursor);
  if (!c || code != DBINFO_LOCKFETCH) return FALSE;
  c->lock_fetch = value != 0;
  return TRUE;
}

BOOL DBCNCOMMITTODROPLOCKS(HWND window, LPCSTR, int, DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (!c) return FALSE;
  DbError err;
  if (!CommitCursor(c, err)) {
    ReportEngineError(window, c, err, nullptr);
    return FALSE;
  }
  return TRUE;
}

// Asked before a document closes while a database call runs: calls never outlast
// their entry point here, so closing may always go on.
int DBCNSAVEDDECONNECTION(HWND) { return 6; }
BOOL DBSISYIELDING() { return FALSE; }

BOOL DBSCOMMIT(HWND window, DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (!c) return FALSE;
  DbError err;
  if (!CommitCursor(c, err)) {
    ReportEngineError(window, c, err, nullptr);
    return FALSE;
  }
  return TRUE;
}

BOOL DBSROLLBACK(HWND window, DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (!c) return FALSE;
  DbError err;
  if (!RollbackCursor(c, err)) {
    ReportEngineError(window, c, err, nullptr);
    return FALSE;
  }
  return TRUE;
}

void DBSSETERRORHANDLER(HWND, DBERRORPROC handler) { g_handler = handler; }
void DBSERRORTOGGLE(int on) { g_boxes = on != 0; }

BOOL DBSERROR(HWND, DBCURSOR cursor, LPINT code) {
  Cursor* c = FindCursor(cursor);
  if (!c || !code) return FALSE;
  *code = c->error;
  return TRUE;
}

BOOL DBSERRORPOS(HWND, DBCURSOR cursor, LPINT position) {
  Cursor* c = FindCursor(cursor);
  if (!c || !position) return FALSE;
  *position = c->error_pos;
  return TRUE;
}

BOOL DBSERRORTEXT(HWND, DBCURSOR cursor, LPSTR buffer, int size) {
  Cursor* c = FindCursor(cursor);
  if (!c || !buffer || size <= 0) return FALSE;
  CopyOut(buffer, c->error_msg, static_cast<size_t>(size));
  return TRUE;
}

void DBSERRORMSG(HWND window, DBCURSOR cursor) {
  Cursor* c = FindCursor(cursor);
  if (c && c->error) ShowBox(window, c->error_msg + " (" + std::to_string(c->error) + ")");
}

}  // extern "C"
