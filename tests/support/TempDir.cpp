/*
 * Makes a unique folder under the system temp directory with mkdtemp and, on destruction, removes
 * it with all its content. Before removing it, the destructor returns to the working directory
 * that Enter saved. Files are named relative to the folder.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/TextFile.h"

namespace tessil::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the real folder name.
  std::string pattern = (fs::temp_directory_path() / "tessil-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code forms keep the destructor from throwing when a step fails.
  std::error_code ec;
  if (!previousCwd_.empty()) fs::current_path(previousCwd_, ec);
  fs::remove_all(path_, ec);
}

void TempDir::Enter() {
  previousCwd_ = fs::current_path();
  fs::current_path(path_);
}

void TempDir::WriteBytes(std::string_view name, std::string_view bytes) const {
  fs::path target = path_ / std::string(name);
  // Folders named in `name` are made first, so "a/b.txt" works in an empty folder.
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadBytes(std::string_view name) const {
  std::ifstream in(path_ / std::string(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TempDir::ReadLines(std::string_view name) const {
  std::vector<std::string> lines;
  ReadTextFile(path_ / std::string(name), lines);
  return lines;
}

fs::path SourcePath(std::string_view relative) {
  const char* root = std::getenv("TESSIL_SOURCE_DIR");
  // Without TESSIL_SOURCE_DIR, paths are taken relative to the working directory.
  return fs::path(root != nullptr ? root : ".") / std::string(relative);
}

}  // namespace tessil::testing
