// Runs a piece of a test as a user without privileges: the superuser may write any file,
// so a test of what a read-only file or folder refuses needs someone it binds.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orvek_test {

// `body` runs in a child process as "nobody" when the test runs as root, else in place;
// its result comes back through the exit status.
inline bool AsPlainUser(const std::function<bool()>& body) {
  if (geteuid() != 0) return body();
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace orvek_test
