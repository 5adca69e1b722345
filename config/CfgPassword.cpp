/*
 * Turns the settings-lock password into libsodium crypto_pwhash strings and checks entries against
 * them. Every clear form is upper-cased before it is hashed or verified, so a hash made here opens
 * with an entry typed in any case, while "NOLK" passes through each step unhashed.
 * PasswordFromFile turns one file value into its stored form, HideClearPasswords rewrites the
 * password lines of a whole file's bytes, and PasswordUnlocks checks an entry. Each path that
 * hashes or checks calls SodiumReady first.
 */
#include "config/CfgPassword.h"

#include <sodium.h>

#include <algorithm>

#include "base/Strings.h"
#include "base/TextFile.h"

namespace tessil {

namespace {

// sodium_init gives 0 on first success and 1 when already initialised, so repeated calls stay
// true; only a failure is negative.
bool SodiumReady() {
  return sodium_init() >= 0;
}

// Upper case, because every comparison is made against upper-cased text.
constexpr std::string_view kPasswordKey = "CFGHESLO";

// Where the key of a line starts: after its leading blanks.
size_t KeyStart(std::string_view line) {
  // For "  CfgHeslo=X" this gives 2.
  return line.size() - TrimLeft(line).size();
}

}  // namespace

std::string HashPassword(std::string_view clear, HashCost cost) {
  if (!SodiumReady()) return {};
  // The chosen limits are written into the resulting string, so verifying later needs no cost
  // argument.
  unsigned long long ops = cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                         : crypto_pwhash_OPSLIMIT_MIN;
  size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                             : crypto_pwhash_MEMLIMIT_MIN;
  // STRBYTES includes the terminating NUL, and returning `out` copies up to that NUL.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.data(), clear.size(), ops, mem) != 0) return {};
  return out;
}

bool IsPasswordHash(std::string_view text) {
  // A cheap refusal before libsodium: the text must start with '$' and fit a STRBYTES buffer
  // together with its terminator.
  if (text.empty() || text.size() >= crypto_pwhash_STRBYTES || text[0] != '$') return false;
  if (!SodiumReady()) return false;
  // The libsodium call needs a NUL-terminated string, which a string_view need not be.
  std::string copy(text);
  // -1 means "not a hash string"; 0 and 1 are valid hashes (1: weaker than
  // the current defaults, still a hash).
  return crypto_pwhash_str_needs_rehash(copy.c_str(), crypto_pwhash_OPSLIMIT_MIN,
                                        crypto_pwhash_MEMLIMIT_MIN) != -1;
}

std::string StoredPassword(std::string_view clear, HashCost cost) {
  std::string upper = UpperAscii(clear);
  if (upper == kNoLock) return upper;
  return HashPassword(upper, cost);
}

std::optional<std::string> PasswordFromFile(std::string_view value, HashCost cost) {
  // Only the first word counts: "abc def" gives "abc".
  std::string_view asWritten = value.substr(0, value.find(' '));
  if (asWritten.empty()) return std::string();
  std::string upper = UpperAscii(asWritten);
  if (upper == kNoLock) return upper;
  // A '$' value is kept verbatim, not upper-cased, because the hash text is case-sensitive; a
  // malformed one is refused rather than hashed as a clear password.
  if (asWritten[0] == '$') {
    if (!IsPasswordHash(asWritten)) return std::nullopt;
    return std::string(asWritten);
  }
  return HashPassword(upper, cost);
}

bool IsNoLock(std::string_view stored) {
  return stored == kNoLock;
}

// Only a prefix test, so "cfgheslo:abc" and "CfgHeslo =X" count too, and their text stays hidden.
bool IsPasswordLine(std::string_view line) {
  std::string_view rest = TrimLeft(line);
  return rest.size() >= kPasswordKey.size() &&
         EqualsNoCase(rest.substr(0, kPasswordKey.size()), kPasswordKey);
}

// Only blanks before the key are trimmed, so "CfgHeslo =X" has the key "CfgHeslo " and fails.
bool IsWellFormedPasswordLine(std::string_view line) {
  size_t eq = line.find('=');
  return eq != std::string_view::npos && UpperAscii(TrimLeft(line.substr(0, eq))) == kPasswordKey;
}

// Keeps the leading blanks and the key's own spelling: "  cfgheslo:abc" gives "  cfgheslo
// (hidden)".
std::string HiddenPasswordLine(std::string_view line) {
  size_t start = KeyStart(line);
  return std::string(line.substr(0, std::min(line.size(), start + kPasswordKey.size()))) +
         (IsWellFormedPasswordLine(line) ? "=(hidden)" : " (hidden)");
}

std::optional<std::string> HideClearPasswords(std::string_view bytes, HashCost cost) {
  std::string out;
  bool changed = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // Each piece keeps its own '\n'; a last line without one gets the ending "".
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string_view whole = bytes.substr(start, end - start);
    start = end;
    std::string_view ending = whole.ends_with("\r\n") ? "\r\n" : whole.ends_with('\n') ? "\n" : "";
    std::string_view line = whole.substr(0, whole.size() - ending.size());
    if (!IsPasswordLine(line)) {
      out += whole;
      continue;
    }
    // The key, the separators as written, then the value up to its first
    // blank: the word the readers take as the password.
    size_t value = KeyStart(line) + kPasswordKey.size();
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t' ||
                                   line[value] == '=' || line[value] == ':')) {
      ++value;
    }
    std::string_view word = line.substr(value);
    word = word.substr(0, word.find(' '));
    // The file is Windows-1250, so the hash is made of the UTF-8 form of the word.
    std::string clear = Cp1250ToUtf8(word);
    // Lines left byte for byte: an empty value, "NOLK" in any case, or a value that is already a
    // hash.
    if (word.empty() || UpperAscii(clear) == kNoLock || IsPasswordHash(word)) {
      out += whole;
      continue;
    }
    // The line up to the value is kept, the text after the word is dropped and the original line
    // ending is restored.
    out += line.substr(0, value);
    out += StoredPassword(clear, cost);
    out += ending;
    changed = true;
  }
  // Nothing when no line changed, so a caller can leave the file as it is.
  if (!changed) return std::nullopt;
  return out;
}

// "NOLK" opens with any entry; an empty or malformed stored value never opens. Verification reads
// the cost from the hash itself.
bool PasswordUnlocks(std::string_view stored, std::string_view entry) {
  if (IsNoLock(stored)) return true;
  if (!IsPasswordHash(stored)) return false;
  std::string hash(stored);
  std::string upper = UpperAscii(entry);
  return crypto_pwhash_str_verify(hash.c_str(), upper.data(), upper.size()) == 0;
}

}  // namespace tessil
