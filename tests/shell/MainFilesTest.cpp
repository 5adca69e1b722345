/*
 * Tests the file-dialog helpers. ParseFilter splits a "description|patterns|..." filter into
 * entries, and Open3DFilter builds the 3D filter from the given patterns. Open2DName adds the
 * extension implied by the chosen filter, Open3DKind maps the filter index to an input kind, and
 * DialogFolder picks the starting folder.
 */
#include "shell/MainFiles.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(MainFilesTest, FiltersOfTheOpenDialogs) {
  const std::vector<FilterEntry> open2D = ParseFilter(kOpen2DFilter);
  // Patterns within an entry are split at ";".
  ASSERT_EQ(open2D.size(), 3u);  // the trailing "|" adds no entry
  EXPECT_EQ(open2D[0].Description, "Všechny použitelné soubory");
  EXPECT_EQ(open2D[0].Patterns, (std::vector<std::string>{"*.kdf", "*.plt"}));
  EXPECT_EQ(open2D[2].Patterns, (std::vector<std::string>{"*.plt"}));

  // The given patterns go into the first two entries; the third entry keeps its own pattern.
  EXPECT_EQ(Open3DFilter("*.nc;*.tap"),
            "ISO G-kódy (*.nc;*.tap)|*.nc;*.tap|ISO G-kódy FC16 (*.nc;*.tap)|*.nc;*.tap|"
            "Isy CAM      (*.NCP)|*.ncp");
  EXPECT_EQ(ParseFilter(Open3DFilter("*.nc")).size(), 3u);
}

// Filter indices start at 1. Indices 1 and 2 add .kdf and 3 adds .plt, but only when the name has
// no extension of its own; an empty name, meaning the dialog was cancelled, stays empty.
TEST(MainFilesTest, WhatTheChosenNameAndFilterMean) {
  struct Case {
    const char* chosen;
    int filter;
    const char* name;
  };
  const Case cases[] = {
      {"/data/Stitek", 1, "/data/Stitek.kdf"},  // all usable files: a drawing
      {"/data/Stitek", 2, "/data/Stitek.kdf"},
      {"/data/Znacka", 3, "/data/Znacka.plt"},  // the plot filter
      {"/data/Znacka.plt", 1, "/data/Znacka.plt"},  // an extension stays
      {"/data/v1.2/Stitek", 3, "/data/v1.2/Stitek.plt"},  // a dot in a folder is no extension
      {"", 1, ""},  // cancelled
  };
  for (const Case& c : cases) EXPECT_EQ(Open2DName(c.chosen, c.filter), c.name) << c.chosen;

  EXPECT_EQ(Open3DKind(1), NcInputKind::Gcode);
  EXPECT_EQ(Open3DKind(2), NcInputKind::Fc16);
  EXPECT_EQ(Open3DKind(3), NcInputKind::Ncp);
  // An empty folder falls back to the second argument.
  EXPECT_EQ(DialogFolder("", "/opt/tessil"), "/opt/tessil");
  EXPECT_EQ(DialogFolder("/home/op/data", "/opt/tessil"), "/home/op/data");
}

}  // namespace
}  // namespace tessil
