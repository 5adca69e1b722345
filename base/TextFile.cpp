/*
 * Reads and writes line-oriented text files, converting between Windows-1250 on disk and UTF-8 in
 * memory. TextLineReader pulls 64 KiB blocks with fread, splits them at LF, strips one trailing CR
 * and decodes each line; TextFileWriter encodes each line and appends CR LF. Each creates a
 * Cp1250Converter only when the first non-ASCII line appears and keeps it afterwards. Every
 * replaced byte or character is recorded as a TextIssue tagged with its line number. The free
 * functions wrap one reader, one writer or one converter for a single call.
 */
#include "base/TextFile.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Strings.h"

namespace tessil {

namespace {

// The bytes at the start of `text` (`left` of them) that one replacement
// stands for when writing: a whole character that has no byte in
// Windows-1250, or the lead byte of a broken sequence with the continuation
// bytes it has; never a byte that begins the next character ("\xC3AB" is
// "?AB").
size_t UnwritableLength(const char* text, size_t left) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  // The lead byte sets how many bytes the character claims: F0–F7 four, E0–EF three, C0–DF two; a
  // stray continuation byte or F8–FF stands alone.
  const size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xC0 && lead < 0xE0 ? 2
                                                      : 1;
  // Taking stops at the claimed length, at the end of the input or at the first byte not of the
  // form 10xxxxxx; a truncated E2 82 at the very end gives 2.
  size_t taken = 1;
  while (taken < length && taken < left && (static_cast<unsigned char>(text[taken]) & 0xC0) == 0x80)
    ++taken;
  return taken;
}

std::string HexByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

// Both directions between Windows-1250 and UTF-8, through iconv. The ASCII
// fast path skips iconv for the lines that need no conversion (nearly all
// lines of a G-code program).
class Cp1250Converter {
 public:
  // Either descriptor may come back as (iconv_t)-1 when iconv_open fails; Run then falls back to
  // replacing every non-ASCII byte or character.
  Cp1250Converter()
      : toUtf8_(iconv_open("UTF-8", "CP1250")), fromUtf8_(iconv_open("CP1250", "UTF-8")) {}
  ~Cp1250Converter() {
    if (toUtf8_ != Invalid()) iconv_close(toUtf8_);
    if (fromUtf8_ != Invalid()) iconv_close(fromUtf8_);
  }
  Cp1250Converter(const Cp1250Converter&) = delete;
  Cp1250Converter& operator=(const Cp1250Converter&) = delete;

  void Decode(std::string_view bytes, std::string& out, std::vector<TextIssue>* issues,
              size_t line) {
    if (IsAscii(bytes)) {
      out.assign(bytes);
      return;
    }
    Run(toUtf8_, bytes, out, issues, line, /*decoding=*/true);
  }

  void Encode(std::string_view utf8, std::string& out, std::vector<TextIssue>* issues,
              size_t line) {
    if (IsAscii(utf8)) {
      out.assign(utf8);
      return;
    }
    Run(fromUtf8_, utf8, out, issues, line, /*decoding=*/false);
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

  static void Run(iconv_t cd, std::string_view input, std::string& out,
                  std::vector<TextIssue>* issues, size_t line, bool decoding) {
    out.clear();
    if (cd == Invalid()) {
      // Without the converter every non-ASCII character is a replacement.
      for (size_t i = 0; i < input.size();) {
        unsigned char c = static_cast<unsigned char>(input[i]);
        // Decoding replaces byte by byte; encoding replaces a whole UTF-8 sequence with one "?",
        // so "é" (C3 A9) gives one "?" and one issue.
        size_t len =
            (c < 0x80 || decoding) ? 1 : UnwritableLength(input.data() + i, input.size() - i);
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else {
          out += decoding ? "\xEF\xBF\xBD" : "?";
          if (issues) issues->push_back({line, "no Windows-1250 converter for " + HexByte(c)});
        }
        i += len;
      }
      return;
    }
    // Resets the descriptor's conversion state so nothing left from an earlier call on the same
    // converter carries into this input.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char chunk[1024];
    while (inLeft > 0) {
      char* outPtr = chunk;
      size_t outLeft = sizeof chunk;
      size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
      // Whatever iconv wrote into the 1 KiB chunk is appended before the return code is looked at,
      // so text converted ahead of a failure is kept.
      out.append(chunk, outPtr - chunk);
      if (rc != static_cast<size_t>(-1)) continue;
      // E2BIG only means the chunk filled; the loop empties it and calls again from where iconv
      // stopped.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: one unconvertible byte or character.
      unsigned char c = static_cast<unsigned char>(*in);
      // `in` points at the input iconv could not take. Decoding skips that single byte; encoding
      // skips the whole UTF-8 character, so one character gives one "?".
      size_t skip = decoding ? 1 : UnwritableLength(in, inLeft);
      if (issues) {
        std::string what = decoding ? "byte " + HexByte(c) + " has no character in Windows-1250"
                                    : "character \"" + std::string(in, skip) +
                                          "\" has no byte in Windows-1250";
        issues->push_back({line, what});
      }
      out += decoding ? "\xEF\xBF\xBD" : "?";
      in += skip;
      inLeft -= skip;
      // The state is cleared again so conversion resumes after the skipped bytes from a clean
      // start.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }

  iconv_t toUtf8_;
  iconv_t fromUtf8_;
};

// --- reading ---------------------------------------------------------------

TextLineReader::TextLineReader() : buffer_(1 << 16) {}

TextLineReader::~TextLineReader() {
  Close();
}

bool TextLineReader::Open(const std::filesystem::path& path) {
  // Reopening resets position, end of file, error, line count and issues; a converter made for an
  // earlier file is kept.
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  pos_ = end_ = 0;
  eof_ = false;
  error_ = file_ == nullptr ? errno : 0;
  lineNumber_ = 0;
  issues_.clear();
  // A folder opens, and reads as an empty file: it is no file to read.
  struct stat st {};
  // Open then returns false and Error() reports EISDIR rather than an errno from fopen.
  if (file_ != nullptr && fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    error_ = EISDIR;
  }
  return file_ != nullptr;
}

void TextLineReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool TextLineReader::Fill() {
  if (file_ == nullptr || eof_) return false;
  // eof_ is set only by a read that returns no bytes; a read error ends up there too and keeps its
  // errno, or EIO when errno is 0.
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  if (end_ == 0) {
    eof_ = true;
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  }
  return end_ > 0;
}

bool TextLineReader::ReadLine(std::string& line) {
  raw_.clear();
  bool partial = false;  // bytes of a last line that has no line end
  for (;;) {
    if (pos_ >= end_ && !Fill()) break;
    const char* start = buffer_.data() + pos_;
    const void* nl = std::memchr(start, '\n', end_ - pos_);
    if (nl != nullptr) {
      size_t len = static_cast<const char*>(nl) - start;
      raw_.append(start, len);
      pos_ += len + 1;
      FinishLine(line);
      return true;
    }
    // A line may span several blocks: bytes without an LF collect in raw_ and the next Fill
    // continues the search.
    raw_.append(start, end_ - pos_);
    pos_ = end_;
    partial = true;
  }
  // Nothing collected after the last LF means no further line: "a\nb" gives two lines, "a\n" one,
  // an empty file none.
  if (!partial) return false;
  FinishLine(line);
  return true;
}

bool TextLineReader::ReadLine(std::string_view& line) {
  // The fast path needs the whole line, LF included, inside the current block and no byte above
  // 0x7F; the view then points into buffer_, which the next Fill overwrites.
  if (pos_ < end_) {
    const char* start = buffer_.data() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    if (nl != nullptr) {
      std::string_view raw(start, static_cast<size_t>(nl - start));
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      // ASCII reads the same whatever the converter would do.
      if (IsAscii(raw)) {
        pos_ += static_cast<size_t>(nl - start) + 1;
        ++lineNumber_;
        line = raw;
        return true;
      }
    }
  }
  // Any other line goes the copying way into viewed_; pos_ was not moved, so the same line is read
  // again from its start.
  if (!ReadLine(viewed_)) return false;
  line = viewed_;
  return true;
}

void TextLineReader::FinishLine(std::string& line) {
  // Only one CR right before the LF is dropped, so CR CR LF leaves one CR in the line.
  if (!raw_.empty() && raw_.back() == '\r') raw_.pop_back();
  ++lineNumber_;
  // Once a non-ASCII line has made the converter, every later line passes through Decode, whose
  // ASCII check copies such lines unchanged.
  if (converter_ == nullptr && !IsAscii(raw_)) converter_ = std::make_unique<Cp1250Converter>();
  if (converter_ != nullptr) {
    converter_->Decode(raw_, line, &issues_, lineNumber_);
  } else {
    // swap hands raw_'s buffer to the caller without copying; raw_ is cleared at the start of the
    // next read.
    line.swap(raw_);
  }
}

bool ReadTextFile(const std::filesystem::path& path, std::vector<std::string>& lines,
                  std::vector<TextIssue>* issues) {
  // Cleared first, so the lines are empty when Open fails; issues are copied out only after a
  // successful open.
  lines.clear();
  TextLineReader reader;
  if (!reader.Open(path)) return false;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  if (issues) *issues = reader.Issues();
  return true;
}

// --- writing ---------------------------------------------------------------

TextFileWriter::TextFileWriter() = default;

TextFileWriter::~TextFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFileWriter::Fail(const char* action) {
  // Only the first failure is kept, with the errno of that moment; later failures leave it
  // unchanged.
  if (!error_) error_ = IoError{path_.string(), errno, action};
}

bool TextFileWriter::Open(const std::filesystem::path& path, Mode mode) {
  if (file_ != nullptr) std::fclose(file_);
  path_ = path;
  error_.reset();
  issues_.clear();
  lineNumber_ = 0;
  // Create truncates an existing file, Append adds at its end; the earlier error, issues and line
  // count are already forgotten.
  file_ = std::fopen(path.c_str(), mode == Mode::Create ? "wb" : "ab");
  if (file_ == nullptr) {
    Fail("open");
    return false;
  }
  return true;
}

void TextFileWriter::WriteLine(std::string_view utf8) {
  // Counted before the early return, so issue line numbers stay 1-based positions in the caller's
  // sequence even after a failure stops the writing.
  ++lineNumber_;
  if (file_ == nullptr || error_) return;
  const std::string_view* bytes = &utf8;
  std::string_view encodedView;
  // ASCII is written straight from the caller's text; otherwise Encode fills encoded_, which is
  // reused from line to line.
  if (!IsAscii(utf8)) {
    if (converter_ == nullptr) converter_ = std::make_unique<Cp1250Converter>();
    converter_->Encode(utf8, encoded_, &issues_, lineNumber_);
    encodedView = encoded_;
    bytes = &encodedView;
  }
  if (std::fwrite(bytes->data(), 1, bytes->size(), file_) != bytes->size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2) {
    Fail("write");
  }
}

bool TextFileWriter::Close() {
  if (file_ != nullptr) {
    // fflush runs first so a buffered write that fails counts as a write failure; the result is
    // also false when an earlier open or write failed.
    if (std::fflush(file_) != 0) Fail("write");
    if (std::fclose(file_) != 0) Fail("close");
    file_ = nullptr;
  }
  return !error_;
}

std::optional<IoError> WriteTextFile(const std::filesystem::path& path,
                                     const std::vector<std::string>& lines,
                                     TextFileWriter::Mode mode, std::vector<TextIssue>* issues) {
  TextFileWriter writer;
  if (writer.Open(path, mode)) {
    for (const std::string& line : lines) writer.WriteLine(line);
  }
  // Close runs even when Open failed; it then does nothing and the open error is what comes back.
  writer.Close();
  if (issues) *issues = writer.Issues();
  return writer.Error();
}

std::string Cp1250ToUtf8(std::string_view bytes, std::vector<TextIssue>* issues) {
  Cp1250Converter converter;
  std::string out;
  converter.Decode(bytes, out, issues, 0);
  return out;
}

std::string Utf8ToCp1250(std::string_view utf8, std::vector<TextIssue>* issues) {
  Cp1250Converter converter;
  std::string out;
  converter.Encode(utf8, out, issues, 0);
  return out;
}

}  // namespace tessil
