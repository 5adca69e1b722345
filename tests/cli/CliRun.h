#pragma once
// tessil-cli run as the user runs it: a program of its own with the program
// folder in TESSIL_HOME and as its working folder, standard input empty,
// standard output read back, standard error kept in a file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LinksimProcess.h"
#include "tests/support/TempDir.h"

namespace tessil::testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// In a child process: becomes "tessil-cli `args`..." with the program folder
// `home`. Returns only when the program cannot be started.
[[noreturn]] inline void ExecCli(const std::string& cli, const TempDir& home,
                                 const std::vector<std::string>& args) {
  setenv("TESSIL_HOME", home.Path().c_str(), 1);
  if (chdir(home.Path().c_str()) != 0) _exit(126);
  std::vector<std::string> all = {cli};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// "tessil-cli `args`..." (the program TESSIL_CLI names) with the program
// folder `home`; standard error goes to "stderr.txt" there. `during` runs in
// this process once the program has started.
inline CliRun RunCli(const TempDir& home, const std::vector<std::string>& args,
                     const std::function<void(pid_t)>& during = {}) {
  CliRun run;
  const std::string cli = BuiltProgram("TESSIL_CLI");
  if (cli.empty()) {
    ADD_FAILURE() << "TESSIL_CLI is not set";
    return run;
  }
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "no pipe for " << cli;
    return run;
  }
  const std::string errPath = (home / "stderr.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out[0]);
    ExecCli(cli, home, args);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot run " << cli;
    return run;
  }
  if (during) during(pid);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    run.out.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = home.ReadBytes("stderr.txt");
  return run;
}

// The demo machine parameter file (data/demo/Default.cfg) with the value of
// each key given replaced, everything else as it stands.
inline std::string DemoCfg(const std::vector<std::pair<std::string, std::string>>& values) {
  std::ifstream in(SourcePath("data/demo/Default.cfg"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << "no demo machine parameter file";
  for (const auto& [key, value] : values) {
    // "$01", not "$1": a value that begins with a digit would make "$1" a
    // reference to a group that is not there.
    text = std::regex_replace(text, std::regex("(\n[ \t]*" + key + "=)[^\r\n]*"), "$01" + value);
  }
  return text;
}

}  // namespace tessil::testing
