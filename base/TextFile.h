#pragma once
// Line-oriented text files as the system keeps them: Windows-1250 on disk,
// UTF-8 in memory. Lines end with CR LF when written; reading accepts CR LF and
// LF. A byte or character that has no counterpart on the other side is never
// dropped silently: it is replaced (U+FFFD when reading, "?" when writing) and
// reported as a TextIssue with its line number.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/IoError.h"

namespace tessil {

struct TextIssue {
  size_t line = 0;      // 1-based
  std::string detail;   // "byte 0x81 has no character in Windows-1250"
};

class Cp1250Converter;

class TextLineReader {
 public:
  TextLineReader();
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // False when the file does not exist, cannot be opened or is a folder.
  bool Open(const std::filesystem::path& path);
  // The next line in UTF-8 without its line end; false at the end of the file.
  bool ReadLine(std::string& line);
  // The same line as a view, valid until the next read or Close: a line of
  // ASCII that lies whole in the read buffer is not copied.
  bool ReadLine(std::string_view& line);
  void Close();

  size_t LineNumber() const { return lineNumber_; }
  // The errno of a failed Open or of a read that failed (the lines then end
  // early); 0 when all went well.
  int Error() const { return error_; }
  const std::vector<TextIssue>& Issues() const { return issues_; }

 private:
  bool Fill();
  void FinishLine(std::string& line);

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  int error_ = 0;
  size_t lineNumber_ = 0;
  std::string raw_;
  std::string viewed_;  // the line a view shows when it had to be copied
  std::vector<TextIssue> issues_;
  std::unique_ptr<Cp1250Converter> converter_;
};

// Reads a whole file; false when it cannot be opened (lines left empty).
bool ReadTextFile(const std::filesystem::path& path, std::vector<std::string>& lines,
                  std::vector<TextIssue>* issues = nullptr);

class TextFileWriter {
 public:
  enum class Mode { Create, Append };

  TextFileWriter();
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  bool Open(const std::filesystem::path& path, Mode mode);
  // Converts and writes one line followed by CR LF. Errors are kept for Close.
  void WriteLine(std::string_view utf8);
  // Flushes and closes; false when any open, write or close failed.
  bool Close();

  const std::optional<IoError>& Error() const { return error_; }
  const std::vector<TextIssue>& Issues() const { return issues_; }

 private:
  void Fail(const char* action);

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  size_t lineNumber_ = 0;
  std::string encoded_;
  std::optional<IoError> error_;
  std::vector<TextIssue> issues_;
  std::unique_ptr<Cp1250Converter> converter_;
};

// Writes the lines to a new file (or appends them); the error when it fails.
std::optional<IoError> WriteTextFile(const std::filesystem::path& path,
                                     const std::vector<std::string>& lines,
                                     TextFileWriter::Mode mode = TextFileWriter::Mode::Create,
                                     std::vector<TextIssue>* issues = nullptr);

// Conversions of one piece of text, for callers that hold bytes already.
// Each replaced character is described in `issues` (line number 0).
std::string Cp1250ToUtf8(std::string_view bytes, std::vector<TextIssue>* issues = nullptr);
std::string Utf8ToCp1250(std::string_view utf8, std::vector<TextIssue>* issues = nullptr);

}  // namespace tessil
