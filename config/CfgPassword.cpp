#include "config/CfgPassword.h"

#include <sodium.h>

#include "base/Strings.h"

namespace tessil {

namespace {

bool SodiumReady() {
  return sodium_init() >= 0;
}

}  // namespace

std::string HashPassword(std::string_view clear, HashCost cost) {
  if (!SodiumReady()) return {};
  unsigned long long ops = cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                         : crypto_pwhash_OPSLIMIT_MIN;
  size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                             : crypto_pwhash_MEMLIMIT_MIN;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.data(), clear.size(), ops, mem) != 0) return {};
  return out;
}

bool IsPasswordHash(std::string_view text) {
  if (text.empty() || text.size() >= crypto_pwhash_STRBYTES || text[0] != '$') return false;
  if (!SodiumReady()) return false;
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
  std::string_view asWritten = value.substr(0, value.find(' '));
  if (asWritten.empty()) return std::string();
  std::string upper = UpperAscii(asWritten);
  if (upper == kNoLock) return upper;
  if (asWritten[0] == '$') {
    if (!IsPasswordHash(asWritten)) return std::nullopt;
    return std::string(asWritten);
  }
  return HashPassword(upper, cost);
}

bool IsNoLock(std::string_view stored) {
  return stored == kNoLock;
}

bool PasswordUnlocks(std::string_view stored, std::string_view entry) {
  if (IsNoLock(stored)) return true;
  if (!IsPasswordHash(stored)) return false;
  std::string hash(stored);
  std::string upper = UpperAscii(entry);
  return crypto_pwhash_str_verify(hash.c_str(), upper.data(), upper.size()) == 0;
}

}  // namespace tessil
