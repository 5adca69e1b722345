#include "nc/NcProgram.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/Strings.h"

namespace tessil {

namespace {

constexpr size_t kFirstBlock = 4096;
// From this size on a block is mapped on its own, aligned to and a multiple of
// a huge page.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargestBlock = size_t{32} << 20;

// `bytes` (a multiple of kHugePage) of fresh memory at an address aligned to
// kHugePage, advised for huge pages where the system has them.
char* MapHugeBlock(size_t bytes) {
  // Map a huge page more than asked and give back the ends outside the
  // aligned part.
  const size_t mapped = bytes + kHugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = start + mapped - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

void NcProgram::BlockRelease::operator()(char* data) const {
  if (mappedBytes > 0) {
    munmap(data, mappedBytes);
  } else {
    delete[] data;
  }
}

// Room for one stored line of `bytes` bytes, its length written in front.
char* NcProgram::Reserve(size_t bytes) {
  size_t need = bytes + 2;
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < need) {
    size_t capacity = blocks_.empty() ? kFirstBlock
                                      : std::min(blocks_.back().capacity * 2, kLargestBlock);
    capacity = std::max(capacity, need);
    Block block;
    if (capacity >= kHugePage) {
      block.data = std::unique_ptr<char, BlockRelease>(MapHugeBlock(capacity), BlockRelease(capacity));
    } else {
      block.data.reset(new char[capacity]);
    }
    block.capacity = capacity;
    blocks_.push_back(std::move(block));
  }
  Block& b = blocks_.back();
  char* at = b.data.get() + b.used;
  at[0] = static_cast<char>(bytes & 0xFF);
  at[1] = static_cast<char>(bytes >> 8);
  b.used += need;
  ++b.lines;
  ++count_;
  return at + 2;
}

void NcProgram::Append(std::string_view line) {
  // Byte length first: a line of at most 255 bytes has at most 255 characters.
  if (line.size() > kLineMax) line = Utf8Prefix(line, kLineMax);
  if (line.size() > kLineBytesMax) {
    // Not UTF-8: cut at the bound, before a character that would be split.
    size_t keep = kLineBytesMax;
    while (keep > kLineBytesMax - 3 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80)
      --keep;
    line = line.substr(0, keep);
  }
  char* at = Reserve(line.size());
  if (!line.empty()) std::memcpy(at, line.data(), line.size());
}

void NcProgram::Append(std::initializer_list<std::string_view> pieces) {
  size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  if (total > kLineMax) {
    std::string line;
    for (std::string_view piece : pieces) line += piece;
    Append(line);
    return;
  }
  char* at = Reserve(total);
  for (std::string_view piece : pieces) {
    // The pieces of an NC line are short; a library call costs more than the copy.
    if (piece.size() > 32) {
      std::memcpy(at, piece.data(), piece.size());
      at += piece.size();
    } else {
      for (char c : piece) *at++ = c;
    }
  }
}

void NcProgram::Truncate(size_t count) {
  // Whole blocks from the end, then the lines of the block that keeps some.
  while (!blocks_.empty() && count_ - blocks_.back().lines >= count) {
    count_ -= blocks_.back().lines;
    blocks_.pop_back();
  }
  if (count_ <= count) return;
  Block& b = blocks_.back();
  size_t keep = b.lines - (count_ - count);
  size_t offset = 0;
  for (size_t i = 0; i < keep; ++i) {
    const char* at = b.data.get() + offset;
    offset += 2 + (static_cast<unsigned char>(at[0]) |
                   (static_cast<size_t>(static_cast<unsigned char>(at[1])) << 8));
  }
  b.used = offset;
  b.lines = keep;
  count_ = count;
}

void NcProgram::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  count_ = 0;
}

std::string_view NcProgram::Iterator::operator*() const {
  const char* at = program_->blocks_[block_].data.get() + offset_;
  size_t length = static_cast<unsigned char>(at[0]) | (static_cast<size_t>(static_cast<unsigned char>(at[1])) << 8);
  return std::string_view(at + 2, length);
}

NcProgram::Iterator& NcProgram::Iterator::operator++() {
  const Block& b = program_->blocks_[block_];
  const char* at = b.data.get() + offset_;
  size_t length = static_cast<unsigned char>(at[0]) | (static_cast<size_t>(static_cast<unsigned char>(at[1])) << 8);
  offset_ += 2 + length;
  if (offset_ >= b.used) {
    ++block_;
    offset_ = 0;
  }
  return *this;
}

}  // namespace tessil
