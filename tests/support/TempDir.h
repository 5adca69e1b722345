#pragma once
// A scratch folder for one test, removed afterwards; optionally made the
// working directory for the test's duration.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

  // Makes this folder the working directory until the object is destroyed.
  void Enter();

  // Writes raw bytes (no conversion) and reads them back.
  void WriteBytes(std::string_view name, std::string_view bytes) const;
  std::string ReadBytes(std::string_view name) const;
  // Lines of a Windows-1250 text file, converted to UTF-8.
  std::vector<std::string> ReadLines(std::string_view name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previousCwd_;
};

// Data files shipped with the sources (tests/data/..., data/...).
std::filesystem::path SourcePath(std::string_view relative);

}  // namespace tessil::testing
