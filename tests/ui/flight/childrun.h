// A run of the whole program in a child of the test's process: the child
// starts from the program's state at load, whatever ran before it, and sends
// its report back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/os.h"

// Runs `work` in a child of the test's process, from a fresh user directory
// (no settings of the last run), and gives back the report it returns. The
// child starts from the program's state at load, whatever ran before it.
// False when it could not run or ended abnormally (its status in `status`).
inline bool RunInChild(const std::function<std::string()>& work, std::string& report, int& status) {
  const std::string user = os::UserDataDir();
  if (user.find("skyduelhome") != std::string::npos) {
    std::error_code ec;
    std::filesystem::remove_all(user, ec);
  }
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    const std::string text = work();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    std::fflush(nullptr);
    _exit(0);
  }
  close(fds[1]);
  report.clear();
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
