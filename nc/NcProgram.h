#pragma once
// NcProgram: the NC program in memory, an ordered list of NC lines
// ("N12 G1 X10.0 Y5.5 Z-1.0"). Lines are only appended (O(1)) and read in
// order; each line holds at most 255 characters.
//
// The lines are kept back to back in a few large blocks of memory rather
// than one allocation per line: a program of a million lines costs little
// more than its text. Blocks double in size from 4 KiB; from 2 MiB on they
// are mapped whole, aligned for huge pages and advised to use them, so that
// filling a long program costs one page fault per 2 MiB instead of one per
// 4 KiB.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessil {

class NcProgram {
 public:
  static constexpr size_t kLineMax = 255;  // characters of one NC line
  // Bytes of one stored line: 255 characters of UTF-8. Text that is not
  // UTF-8 may count fewer characters than it has bytes; the bytes bound it.
  static constexpr size_t kLineBytesMax = 4 * kLineMax;

  NcProgram() = default;
  NcProgram(NcProgram&&) noexcept = default;
  NcProgram& operator=(NcProgram&&) noexcept = default;
  NcProgram(const NcProgram&) = delete;
  NcProgram& operator=(const NcProgram&) = delete;

  // Appends a line (UTF-8); a longer one keeps its first 255 characters, and
  // at most kLineBytesMax bytes.
  void Append(std::string_view line);
  // Appends the pieces as one line.
  void Append(std::initializer_list<std::string_view> pieces);
  // Frees every line.
  void Clear();

  // Keeps the first `count` lines and drops the rest.
  void Truncate(size_t count);

  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }

  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    std::string_view operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.block_ == b.block_ && a.offset_ == b.offset_;
    }

   private:
    friend class NcProgram;
    Iterator(const NcProgram* program, size_t block, size_t offset)
        : program_(program), block_(block), offset_(offset) {}
    const NcProgram* program_ = nullptr;
    size_t block_ = 0;
    size_t offset_ = 0;
  };

  Iterator begin() const { return Iterator(this, 0, 0); }
  Iterator end() const { return Iterator(this, blocks_.size(), 0); }

 private:
  // Gives a block's memory back: a mapped block by its mapped length, a
  // smaller one (mappedBytes 0) to the heap.
  struct BlockRelease {
    BlockRelease() noexcept : mappedBytes(0) {}
    explicit BlockRelease(size_t mapped) noexcept : mappedBytes(mapped) {}
    size_t mappedBytes;
    void operator()(char* data) const;
  };
  // Each line is stored as its length in two bytes (little-endian) and its bytes.
  struct Block {
    std::unique_ptr<char, BlockRelease> data;
    size_t capacity = 0;
    size_t used = 0;
    size_t lines = 0;
  };

  char* Reserve(size_t bytes);

  std::vector<Block> blocks_;
  size_t count_ = 0;
};

}  // namespace tessil
