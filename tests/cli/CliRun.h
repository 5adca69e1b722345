#pragma once
// tessil-cli run as the user runs it: a shell command with the program folder
// in TESSIL_HOME, standard output read back, standard error kept in a file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace tessil::testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// "tessil-cli " + `args` (quoted for the shell by the caller) with the program
// folder `home`; standard error goes to "stderr.txt" there. The program is
// the one TESSIL_CLI names.
inline CliRun RunCli(const TempDir& home, const std::string& args) {
  CliRun run;
  const char* cli = std::getenv("TESSIL_CLI");
  if (cli == nullptr) {
    ADD_FAILURE() << "TESSIL_CLI is not set";
    return run;
  }
  std::string errFile = (home / "stderr.txt").string();
  std::string command =
      "TESSIL_HOME='" + home.Path().string() + "' '" + cli + "' " + args + " 2>'" + errFile + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << cli;
    return run;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = home.ReadBytes("stderr.txt");
  return run;
}

}  // namespace tessil::testing
