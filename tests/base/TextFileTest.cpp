#include "base/TextFile.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace tessil {
namespace {

using testing::TempDir;

TEST(TextFileTest, ReadsCrLfAndLfLinesAndConvertsCzechLetters) {
  TempDir dir;
  // "Špatné" in Windows-1250 is 8A 70 61 74 6E E9; the last line has no line end.
  dir.WriteBytes("in.txt", "MACHINE\r\n\x8Apatn\xE9\nlast");
  std::vector<std::string> lines;
  std::vector<TextIssue> issues;
  ASSERT_TRUE(ReadTextFile(dir / "in.txt", lines, &issues));
  EXPECT_EQ(lines, (std::vector<std::string>{"MACHINE", "Špatné", "last"}));
  EXPECT_TRUE(issues.empty());
}

TEST(TextFileTest, EmptyLinesAndTrailingLineEndsAreKept) {
  TempDir dir;
  dir.WriteBytes("in.txt", "a\r\n\r\nb\r\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextFile(dir / "in.txt", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));
}

TEST(TextFileTest, WritesCrLfInWindows1250AndReadsItBack) {
  TempDir dir;
  std::vector<std::string> lines = {"Nastavení   (stroje  Kovalt)", "Přerušení", ""};
  ASSERT_FALSE(WriteTextFile(dir / "out.txt", lines));
  EXPECT_EQ(dir.ReadBytes("out.txt"),
            "Nastaven\xED   (stroje  Kovalt)\r\nP\xF8\x65ru\x9A\x65n\xED\r\n\r\n");
  std::vector<std::string> back;
  ASSERT_TRUE(ReadTextFile(dir / "out.txt", back));
  EXPECT_EQ(back, lines);
}

TEST(TextFileTest, UnconvertibleBytesAndCharactersAreReportedWithTheirLine) {
  TempDir dir;
  // 0x81 has no character in Windows-1250.
  dir.WriteBytes("in.txt", "ok\r\nA\x81Z\r\n");
  std::vector<std::string> lines;
  std::vector<TextIssue> issues;
  ASSERT_TRUE(ReadTextFile(dir / "in.txt", lines, &issues));
  EXPECT_EQ(lines[1], "A\xEF\xBF\xBDZ");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].line, 2u);
  EXPECT_NE(issues[0].detail.find("0x81"), std::string::npos);

  // A CJK character has no byte in Windows-1250: written as "?" and reported.
  std::vector<TextIssue> writeIssues;
  ASSERT_FALSE(WriteTextFile(dir / "out.txt", {"x", "T\xE4\xB8\xADZ"}, TextFileWriter::Mode::Create,
                             &writeIssues));
  EXPECT_EQ(dir.ReadBytes("out.txt"), "x\r\nT?Z\r\n");
  ASSERT_EQ(writeIssues.size(), 1u);
  EXPECT_EQ(writeIssues[0].line, 2u);
}

// A broken byte sequence costs one "?" and never the valid characters after it.
TEST(TextFileTest, BrokenUtf8LosesNoCharacterAfterIt) {
  const struct {
    const char* utf8;
    const char* written;
  } cases[] = {
      {"\xC3\x41\x42", "?AB"},                // a lead byte without its continuation
      {"\xE4\xB8\x41", "?A"},                 // a three-byte lead with one of two
      {"\xC3\xA1\x80x", "\xE1?x"},            // "á", then a stray continuation byte
      {"\xF0\x9F\x98\x80\xC4\x8D", "?\xE8"},  // a character beyond the code page, then "č"
      {"ab\xC3", "ab?"},                      // cut at the end
  };
  for (const auto& c : cases) {
    std::vector<TextIssue> issues;
    EXPECT_EQ(Utf8ToCp1250(c.utf8, &issues), c.written) << c.utf8;
    EXPECT_FALSE(issues.empty());
  }
}

TEST(TextFileTest, MissingFileAndUnwritablePathAreErrors) {
  TempDir dir;
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadTextFile(dir / "missing.txt", lines));
  std::optional<IoError> error = WriteTextFile(dir / "no-such-folder" / "x.txt", {"x"});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->action, "open");
  EXPECT_NE(error->Text().find("x.txt"), std::string::npos);
}

TEST(TextFileTest, AppendAddsToTheEnd) {
  TempDir dir;
  ASSERT_FALSE(WriteTextFile(dir / "log.txt", {"one"}, TextFileWriter::Mode::Append));
  ASSERT_FALSE(WriteTextFile(dir / "log.txt", {"two"}, TextFileWriter::Mode::Append));
  EXPECT_EQ(dir.ReadBytes("log.txt"), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace tessil
