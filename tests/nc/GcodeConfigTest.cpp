#include "nc/GcodeConfig.h"

#include <gtest/gtest.h>

#include "base/Paths.h"
#include "link/UniLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::FakeClock;
using testing::ScriptedOperator;
using testing::TempDir;

TEST(GcodeConfigTest, ReadsQuotedValuesAndKeepsDefaultsForWhatItCannotTake) {
  TempDir dir;
  dir.WriteBytes("Gcode.cfg",
                 "NasobitelSouradnic='2.5'\r\n"
                 "NasobitelRychlosti='-60'\r\n"        // negative: refused
                 "NasobitelOtacek='abc'\r\n"           // not a number
                 "NasobitelProdlev='0,5'\r\n"          // comma as separator
                 "nasobitelsouradnic='9'\r\n"          // keys compare exactly, case included
                 "  LaserOn='M50'\r\n"                 // a leading blank is part of the key
                 "Neznamy='1'\r\n"                     // unknown key
                 "Extenze='*.ngc;*.nc'\r\n"
                 "LaserOff='M51' ;note\r\n"            // the value ends at its apostrophe
                 "OfukOn=M60\r\n"                      // no apostrophes: the rest of the line
                 "OfukOff='M61\r\n"                    // no closing apostrophe: the rest
                 "no equals sign\r\n");
  Paths paths(dir.Path());
  FakeClock clock;
  ScriptedOperator op;
  TLog log(paths, clock, &op);
  GcodeConfig config;
  config.NasobitelOtacek = 7;  // reset to the defaults before reading
  LoadGcodeCfg(config, paths, op, log);
  EXPECT_EQ(config.NasobitelSouradnic, 2.5L);
  EXPECT_EQ(config.NasobitelRychlosti, 1);
  EXPECT_EQ(config.NasobitelOtacek, 1);
  EXPECT_EQ(config.NasobitelProdlev, 0.5L);
  EXPECT_EQ(config.LaserOn, "M11");
  EXPECT_EQ(config.Extenze, "*.ngc;*.nc");
  EXPECT_EQ(config.LaserOff, "M51");
  EXPECT_EQ(config.OfukOn, "M60");
  EXPECT_EQ(config.OfukOff, "M61");
}

TEST(GcodeConfigTest, MissingFileIsReportedAndLeavesTheDefaults) {
  TempDir dir;
  Paths paths(dir.Path());
  FakeClock clock;
  ScriptedOperator op;
  TLog log(paths, clock, &op);
  GcodeConfig config;
  config.Extenze = "*.txt";
  op.Expect("Gcode.cfg nenalezen, pouzity def. hodnoty");
  LoadGcodeCfg(config, paths, op, log);
  EXPECT_EQ(config.Extenze, "*.nc");
  EXPECT_EQ(config.NasobitelSouradnic, 1);
  std::vector<std::string> lines = dir.ReadLines("Tessil.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Error:GcodeCfg"), std::string::npos);
}

}  // namespace
}  // namespace tessil
