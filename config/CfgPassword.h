#pragma once
// The password of the settings lock (CfgHeslo), kept only as a salted slow
// hash: in memory, in the machine parameter file and in the host settings.
// Entries are compared in upper case, as they always were. "NOLK" stays a
// plain word: it means "no password", and is no secret.
//
// Stored forms: "NOLK"; a hash "$argon2id$..."; empty for "no password set",
// which no entry opens.

#include <optional>
#include <string>
#include <string_view>

namespace tessil {

inline constexpr std::string_view kNoLock = "NOLK";

// Work factor of the hash. The program uses Interactive (about 0.1 s and
// 64 MB per hash); Minimal is for tests. Checking an entry takes the factor
// written in the hash itself.
enum class HashCost { Interactive, Minimal };

// The hash of `clear` as stored, or empty when hashing failed (out of memory).
std::string HashPassword(std::string_view clear, HashCost cost = HashCost::Interactive);
// Whether `text` is a hash in the stored form.
bool IsPasswordHash(std::string_view text);

// The stored form of a password met in clear (an entry, or an older file):
// upper case; "NOLK" as it is, anything else hashed.
std::string StoredPassword(std::string_view clear, HashCost cost = HashCost::Interactive);

// The stored form of a CfgHeslo value as a file holds it (up to the first
// blank): "NOLK" in any case, a hash, empty for none, or an older password in
// clear, which is hashed now. Nothing when the value looks like a hash but
// is not one.
std::optional<std::string> PasswordFromFile(std::string_view value,
                                            HashCost cost = HashCost::Interactive);

bool IsNoLock(std::string_view stored);

// A line meant to give the password: after its leading blanks it begins with
// "CfgHeslo" in any case. The readers take it only in the form
// "CfgHeslo=" + value (IsWellFormedPasswordLine); any other form ("CfgHeslo
// =X", "CfgHeslo X", "CfgHeslo:X") is refused, and its text is never shown.
bool IsPasswordLine(std::string_view line);
bool IsWellFormedPasswordLine(std::string_view line);
// What a diagnostic shows of a password line: the key as written, no value.
std::string HiddenPasswordLine(std::string_view line);

// The bytes of a settings file (Windows-1250, any line ends) with the value of
// every password line that holds a password in clear replaced by its stored
// form; the rest of each such line after the value is dropped, everything
// else is kept byte for byte. Nothing when no line holds a clear password.
// For the backup of a file that is rewritten: the password leaves no copy in
// clear behind.
std::optional<std::string> HideClearPasswords(std::string_view bytes,
                                              HashCost cost = HashCost::Interactive);

// The check of the password form: whether `entry`, in upper case, opens the
// lock guarded by `stored`.
bool PasswordUnlocks(std::string_view stored, std::string_view entry);

}  // namespace tessil
