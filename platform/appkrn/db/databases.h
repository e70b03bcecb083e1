// Registered databases and stored logins.
//
// A database name resolves through section [Databases] of the kernel's INI file
// (ORVEK.INI in the user's configuration folder): NAME=sqlite:PATH or
// NAME=postgres:CONNINFO. DEMO is registered by default with the shipped sample file.
// Stored logins keep the user in the INI file and the password in the desktop keyring
// (libsecret) when a keyring service runs, else in "logins" in the configuration
// folder, a file only the user can read (mode 0600); never in the INI file.
#pragma once

#include <string>

#include "platform/appkrn/db/engine.h"

namespace appkrn::db {

struct DatabaseTarget {
  int server_type = 0;     // 0: not registered
  std::string where;       // SQLite: file path; PostgreSQL: connection string
};

DatabaseTarget ResolveDatabase(const std::string& name);
bool RegisterDatabase(const std::string& name, const std::string& definition);
// Parses "sqlite:PATH" / "postgres:CONNINFO".
DatabaseTarget ParseDefinition(const std::string& definition);
bool StoreLogin(const std::string& database, const std::string& user, const std::string& password);
bool LoadLogin(const std::string& database, std::string& user, std::string& password);
std::string ConfigFolder();
// [SQLite] of the kernel's INI file: JournalMode=WAL switches files to WAL mode (any
// other value keeps each file's own mode); BusyTimeout=ms waits for other users' locks
// (on PostgreSQL too, as its lock_timeout).
SqliteOptions SqliteSettings();
std::string SamplesFolder();

// Windows-1252 <-> UTF-8 at the edge to the engines.
std::string Utf8FromAnsi(std::string_view ansi);
std::string AnsiFromUtf8(std::string_view utf8);

}  // namespace appkrn::db
