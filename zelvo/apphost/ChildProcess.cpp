/*
 * Forks to run a function in isolation and turns the wait status into one int.
 */
#include "apphost/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int RunInChildProcess(const std::function<int()>& body) {
  // Output still buffered here would otherwise be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int status = body();
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
