// A program run as a process with its three standard streams on files, and its exit status and
// peak memory. Header-only, POSIX.
#ifndef QZC_TESTS_SUPPORT_SPAWN_PROGRAM_H
#define QZC_TESTS_SUPPORT_SPAWN_PROGRAM_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qzctest {

struct Spawned {
  int status = -1;     // exit status; 128 + signal number when killed; -1 when it did not start
  long maxRssKiB = 0;  // the peak resident memory of the program and of what it waited for
};

// Runs `args` (args[0] the program, looked up in PATH when it has no slash) with the
// environment `env` ("NAME=VALUE" each) and standard input, output and error on the files
// `in`, `out` (created or emptied) and `err`, and waits for it.
inline Spawned SpawnProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& in,
                            const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText = env;
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  Spawned r;
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int wstatus = 0;
    rusage usage{};
    while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.maxRssKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

}  // namespace qzctest

#endif
