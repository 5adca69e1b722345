#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(CommandLineTest, Roles) {
  struct Case {
    std::vector<std::string> args;
    CommandLine expected;
  };
  const Case cases[] = {
      // No arguments: the default machine parameter file, nothing echoed.
      {{}, {"Default.cfg", "", "", ""}},
      // The extension is compared in lower case; a .txt is only echoed.
      {{"MACHINE.CFG", "part.nc", "notes.txt"},
       {"MACHINE.CFG", "", "part.nc", "  MACHINE.CFG  part.nc  notes.txt"}},
      // Two of a role: the second wins.
      {{"a.cfg", "b.cfg"}, {"b.cfg", "", "", "  a.cfg  b.cfg"}},
      {{"sada.set", "logo.plt"}, {"Default.cfg", "sada.set", "logo.plt", "  sada.set  logo.plt"}},
      {{"drawing.KDF"}, {"Default.cfg", "", "drawing.KDF", "  drawing.KDF"}},
  };
  for (const Case& c : cases) {
    CommandLine cmd = ParseCommandLine(c.args);
    EXPECT_EQ(cmd.CfgFileName, c.expected.CfgFileName);
    EXPECT_EQ(cmd.SetFileName, c.expected.SetFileName);
    EXPECT_EQ(cmd.DataFileName, c.expected.DataFileName);
    EXPECT_EQ(cmd.CmdLineEcho, c.expected.CmdLineEcho);
  }
}

}  // namespace
}  // namespace tessil
