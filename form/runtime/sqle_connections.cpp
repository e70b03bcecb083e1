// The statement layer's connections: one entry per (database, user, password), known to
// the documents and statements only by a private id number, with the server facts read
// once when it was added and the cursors its statements share by sharing class.
//
// Invariants: ids are unique among the entries and never 0; an entry lives while its add
// count is above 0 (documents on one database share it); the password lives only in its
// entry and is wiped when the entry goes. A cursor entry's flags carry bit 4 exactly while
// its cursor is in scroll mode. The table outlives the module's statics: a program that
// ends inside a message box (exit from its modal loop) runs static destructors before the
// module's exit routine forgets the connections. A connect may show the kernel's error box,
// whose loop can close documents: no entry is held across it, it is found again by id.
//
// Sharing classes (bits of SqleOpenCursor's flags; a listed cursor is reused by the first
// entry that matches):
//   1     one cursor for all statements of the connection (compiling, describing, privilege
//         queries, view probes, DML; with 4 the result cursor of SQLEF_SHAREDSCROLL)
//   2     one cursor per owner statement, the owner non-null (SELECT result cursors)
//   4     scroll mode wanted
//   8     one cursor per owner, owners compared as they are, null included (long updates)
//   0x10  one cursor for the connection apart from class 1 (the document's own)
#include <cstring>
#include <memory>
#include <vector>

#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/srvcaps/srvcaps.h"

namespace {

constexpr int kNoRowIdCapability = 40;
constexpr WORD kScrollMode = 4;

struct CursorEntry {
  WORD flags;
  void* owner;
  DBCURSOR cursor;
};

struct Connection {
  SqleConnectionInfo login;
  WORD noRowId = 0, serverKind1 = 0, dbaAuthority = 0, serverKind = 0;
  WORD id = 0;
  int adds = 0;
  std::vector<CursorEntry> cursors;
};

// A plain pointer has no destructor: the table is freed by SqleForgetConnections alone.
std::vector<Connection>* g_connections = nullptr;

std::vector<Connection>& Connections() {
  if (!g_connections) g_connections = new std::vector<Connection>;
  return *g_connections;
}

Connection* Find(WORD id) {
  for (Connection& c : Connections())
    if (id && c.id == id) return &c;
  return nullptr;
}

WORD NewId() {
  static WORD last = 0;
  do {
    ++last;
  } while (!last || Find(last));
  return last;
}

bool Same(const SqleConnectionInfo& a, const SqleConnectionInfo& b) {
  return std::strcmp(a.database, b.database) == 0 && std::strcmp(a.user, b.user) == 0 &&
         std::strcmp(a.password, b.password) == 0;
}

void ReadServerFacts(Connection& c) {
  DBCURSOR cursor = 0;
  if (!DBCNCONNECT(GetActiveWindow(), &cursor, c.login.database, c.login.user, c.login.password) || !cursor) return;
  WORD kind = 0;
  DBSGETINFO(GetActiveWindow(), cursor, DBINFO_SERVERTYPE, &kind, 0, 0);
  c.serverKind = kind;
  c.serverKind1 = kind == 1;
  c.noRowId = !SRVCAPQUERYSERVERBOOL(kind, kNoRowIdCapability);
  c.dbaAuthority = DBCNHASDBAAUTHORITY(cursor) ? 1 : 0;
  DBSDISCONNECT(cursor);
}

// The first listed cursor of the sharing class (its handle may be 0 after a failed
// connect: then 0 again); false when none matches.
bool Reuse(std::vector<CursorEntry>& cursors, void* owner, WORD flags, DBCURSOR* out) {
  for (CursorEntry& e : cursors) {
    bool match = ((flags & 0x10) && (e.flags & 0x10)) || ((flags & 1) && (e.flags & 1)) ||
                 ((flags & 2) && (e.flags & 2) && e.owner && e.owner == owner) ||
                 ((flags & 8) && (e.flags & 8) && e.owner == owner);
    if (!match) continue;
    if (e.flags & kScrollMode) {
      DBSSETSCROLLOFF(GetActiveWindow(), e.cursor, "");
      e.flags &= ~kScrollMode;
    }
    if (flags & kScrollMode) {
      DBSSETSCROLLON(GetActiveWindow(), e.cursor);
      e.flags |= kScrollMode;
    }
    *out = e.cursor;
    return true;
  }
  return false;
}

}  // namespace

WORD SqleAddConnection(SqleConnectionInfo* info) {
  if (!info) return 0;
  for (Connection& c : Connections()) {
    if (Same(c.login, *info)) {
      ++c.adds;
      return c.id;
    }
  }
  Connection c;
  std::memcpy(&c.login, info, sizeof c.login);
  c.login.database[64] = c.login.user[64] = c.login.password[64] = 0;
  c.id = NewId();
  c.adds = 1;
  ReadServerFacts(c);
  Connections().push_back(std::move(c));
  return Connections().back().id;
}

BOOL SqleRemoveConnection(WORD id) {
  std::vector<Connection>& list = Connections();
  for (size_t i = 0; i < list.size(); ++i) {
    Connection& c = list[i];
    if (c.id != id || !id) continue;
    if (--c.adds > 0) return TRUE;
    // Out of the table before any cursor goes, so that nothing finds it half removed.
    Connection gone = std::move(c);
    explicit_bzero(c.login.password, sizeof c.login.password);
    list.erase(list.begin() + static_cast<long>(i));
    for (CursorEntry& e : gone.cursors)
      if (e.cursor) DBSDISCONNECT(e.cursor);
    explicit_bzero(gone.login.password, sizeof gone.login.password);
    return TRUE;
  }
  return FALSE;
}

LONG SqleGetConnectionInfo(WORD id, WORD property) {
  Connection* c = Find(id);
  if (!c) return 0;
  switch (property) {
    case 0: return c->noRowId;
    case 1: return c->serverKind;
    case 2: return c->dbaAuthority;
    case 6: return c->serverKind1;
    default: return 0;  // the texts are not handed out
  }
}

DBCURSOR SqleOpenCursor(WORD id, void* owner, WORD flags) {
  Connection* c = Find(id);
  if (!c) return 0;
  DBCURSOR reused = 0;
  if (Reuse(c->cursors, owner, flags, &reused)) return reused;
  CursorEntry e{static_cast<WORD>(flags & ~kScrollMode), owner, 0};
  SqleConnectionInfo login = c->login;
  BOOL connected = DBCNCONNECT(GetActiveWindow(), &e.cursor, login.database, login.user, login.password);
  explicit_bzero(login.password, sizeof login.password);
  c = Find(id);
  if (!c) {  // removed while the connect's error box was up
    if (e.cursor) DBSDISCONNECT(e.cursor);
    return 0;
  }
  if (connected && e.cursor && (flags & kScrollMode)) {
    DBSSETSCROLLON(GetActiveWindow(), e.cursor);
    e.flags |= kScrollMode;
  }
  c->cursors.push_back(e);
  return e.cursor;
}

DBCURSOR SqleCloseCursor(WORD id, DBCURSOR cursor) {
  if (!id || !cursor) return 0;
  Connection* c = Find(id);
  if (!c) return cursor;
  for (size_t i = 0; i < c->cursors.size(); ++i) {
    CursorEntry& e = c->cursors[i];
    if (e.cursor != cursor) continue;
    if (e.flags & kScrollMode) {
      DBSSETSCROLLOFF(GetActiveWindow(), e.cursor, "");
      e.flags &= ~kScrollMode;
    }
    if (!DBSDISCONNECT(cursor)) return cursor;
    c->cursors.erase(c->cursors.begin() + static_cast<long>(i));
    return 0;
  }
  return cursor;  // not ours: left open
}

LONG SqleStatementConnectionInfo(SqleStatement* statement, WORD what) {
  return statement ? SqleGetConnectionInfo(statement->connection, what) : 0;
}

DBCURSOR SqleOpenStatementCursor(SqleStatement* statement, WORD sharing) {
  return statement ? SqleOpenCursor(statement->connection, statement, sharing) : 0;
}

DBCURSOR SqleCloseStatementCursor(SqleStatement* statement, DBCURSOR cursor) {
  return statement ? SqleCloseCursor(statement->connection, cursor) : cursor;
}

LPCSTR SqleConnectionDatabase(WORD id) {
  Connection* c = Find(id);
  return c ? c->login.database : "";
}

LPCSTR SqleConnectionUser(WORD id) {
  Connection* c = Find(id);
  return c ? c->login.user : "";
}

void SqleForgetConnections() {
  std::unique_ptr<std::vector<Connection>> gone(g_connections);
  g_connections = nullptr;
  if (!gone) return;
  for (Connection& c : *gone) {
    for (CursorEntry& e : c.cursors)
      if (e.cursor) DBSDISCONNECT(e.cursor);
    explicit_bzero(c.login.password, sizeof c.login.password);
  }
}
