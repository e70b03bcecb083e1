// A private PostgreSQL cluster for tests: initdb in a fresh folder under /tmp, a unix
// socket in that folder, no TCP, stopped and removed when the test program ends (or, when it
// dies without stopping it, by a watcher soon after).
//
// The server refuses to run as root, so when the tests run as root the cluster is
// made and started as the "postgres" user through runuser. Start() fails with a
// message that says why; tests report that message instead of skipping.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvek_test {

class PgServer {
 public:
  // The cluster of this test program, started on first use.
  static PgServer& Shared() {
    static PgServer* server = [] {
      auto* s = new PgServer();
      s->Start();
      ::testing::AddGlobalTestEnvironment(new Stopper(s));
      return s;
    }();
    return *server;
  }

  // A cluster outside a test program (benchmarks); Stop() ends it.
  static PgServer* StartPrivate() {
    auto* s = new PgServer();
    s->Start();
    return s;
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& socket_dir() const { return dir_; }
  // A libpq connection string for a database of the cluster.
  std::string ConnInfo(const std::string& db = "postgres") const {
    return "host=" + dir_ + " port=" + std::to_string(port_) + " dbname=" + db + " user=postgres";
  }
  // Runs psql as the superuser; returns true on success.
  bool Psql(const std::string& sql, const std::string& db = "postgres") const {
    std::string f = dir_ + "/cmd.sql";
    FILE* fp = fopen(f.c_str(), "w");
    if (!fp) return false;
    fputs(sql.c_str(), fp);
    fclose(fp);
    return Run(bin_ + "/psql -q -v ON_ERROR_STOP=1 -h " + dir_ + " -p " + std::to_string(port_) +
               " -U postgres -d " + db + " -f " + f + " >" + dir_ + "/psql.log 2>&1") == 0;
  }

  // The rows psql prints for SQL as the superuser, unaligned without headers (a line per
  // row, columns split by '|'); empty when it fails.
  std::string Query(const std::string& sql, const std::string& db = "postgres") const {
    std::string f = dir_ + "/query.sql", out = dir_ + "/query.out";
    std::ofstream(f) << sql;
    if (Run(bin_ + "/psql -q -tA -v ON_ERROR_STOP=1 -h " + dir_ + " -p " + std::to_string(port_) +
            " -U postgres -d " + db + " -f " + f + " >" + out + " 2>" + dir_ + "/psql.log") != 0)
      return {};
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Restarts the cluster as a server restart does: every session ends, the server comes
  // back on the same socket. True once it accepts connections again.
  bool Restart() {
    return started_ && Run(AsOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -m fast -w restart") +
                               " >/dev/null 2>&1") == 0;
  }

  // The role logs in only with its password (SCRAM), the others stay trusted: the rule
  // goes first in the cluster's pg_hba.conf and the server restarts to read it.
  bool RequirePasswordOf(const std::string& role) {
    std::string hba = dir_ + "/data/pg_hba.conf";
    return started_ &&
           Run(AsOwner("sh -c \"{ echo 'local all " + role + " scram-sha-256'; cat " + hba + "; } >" + hba +
                       ".new && mv " + hba + ".new " + hba + "\"") + " >/dev/null 2>&1") == 0 &&
           Restart();
  }

  void Stop() {
    if (started_) Run(AsOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop") + " >/dev/null 2>&1");
    started_ = false;
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }

 private:
  struct Stopper : ::testing::Environment {
    explicit Stopper(PgServer* s) : s_(s) {}
    void TearDown() override { s_->Stop(); }
    PgServer* s_;
  };

  static int Run(const std::string& cmd) { return system(cmd.c_str()); }
  std::string AsOwner(const std::string& cmd) const {
    return getuid() == 0 ? "runuser -u postgres -- " + cmd : cmd;
  }

  // The server outlives a test program that crashes: it must not keep the descriptors
  // the program inherited (a lock its caller holds would stay taken).
  static void KeepInheritedDescriptorsFromServer() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return;
    int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      int fd = atoi(e->d_name);
      if (fd > 2 && fd != own) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    closedir(d);
  }

  void Start() {
    KeepInheritedDescriptorsFromServer();
    for (const char* v : {"17", "16", "15", "14", "13"}) {
      std::string b = std::string("/usr/lib/postgresql/") + v + "/bin";
      if (std::filesystem::exists(b + "/initdb")) {
        bin_ = b;
        break;
      }
    }
    if (bin_.empty()) {
      error_ = "PostgreSQL server binaries not found under /usr/lib/postgresql/*/bin (scripts/setup installs them)";
      return;
    }
    char tmpl[] = "/tmp/orvek-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error_ = "cannot create a folder for the test cluster";
      return;
    }
    dir_ = tmpl;
    port_ = 5432;
    if (getuid() == 0 && Run("chown postgres " + dir_) != 0) {
      error_ = "cannot give the test cluster folder to the postgres user";
      return;
    }
    std::string log = dir_ + "/init.log";
    if (Run(AsOwner(bin_ + "/initdb -D " + dir_ + "/data -U postgres -A trust -E UTF8 --locale=C.UTF-8") +
            " >" + log + " 2>&1") != 0 &&
        Run(AsOwner(bin_ + "/initdb -D " + dir_ + "/data -U postgres -A trust -E UTF8 --locale=C") + " >" + log +
            " 2>&1") != 0) {
      error_ = "initdb failed, see " + log;
      return;
    }
    std::string opts = "-c listen_addresses='' -k " + dir_ + " -p " + std::to_string(port_) +
                       " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    if (Run(AsOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -o \"" + opts + "\" start") +
            " >/dev/null 2>&1") != 0) {
      error_ = "the test PostgreSQL server did not start, see " + dir_ + "/server.log";
      return;
    }
    started_ = true;
    // A program that dies without Stop() (a crash, a timeout, a benchmark that never
    // stops it) leaves no server behind: a watcher stops it once the program is gone.
    std::string stop = AsOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
    Run("(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 2; done; " + stop + "; rm -rf " +
        dir_ + ") </dev/null >/dev/null 2>&1 &");
  }

  std::string bin_, dir_, error_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace orvek_test
