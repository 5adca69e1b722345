#pragma once
// The controller line, character by character: how a command line is framed,
// the checksum of a line, the status digit of an answer and the result codes.
// Shared by the protocol, the terminal and the simulated controller.
//
// A command line on the wire is "!" + address letter + command text, then,
// when checksums apply, "," and two upper-case hexadecimal digits, then a
// carriage return. The checksum is the byte sum, modulo 256, of every
// character from the "!" up to and including the ",". An answer is one line:
// a status digit, the unit's data, and with checksums "," + two digits summing
// every character before those digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessil {

inline constexpr char kStartChar = '!';
inline constexpr char kLineEnd = '\r';
inline constexpr size_t kMaxAnswer = 255;     // characters of LastAnswer and of a command
inline constexpr size_t kMaxBlockEntry = 64;  // characters of one block entry

// Result codes of a command. 0..7 are the answer's status digit with bit 3
// removed; 16..18 are found by the computer.
namespace LinkCode {
inline constexpr int Done = 0;
inline constexpr int Busy = 1;  // the unit did not take the command now; repeat later
inline constexpr int Incomplete = 2;
inline constexpr int UnknownCommand = 3;
inline constexpr int Syntax = 4;
inline constexpr int OutOfRange = 5;
inline constexpr int CannotStart = 6;
inline constexpr int WhileRunning = 7;
inline constexpr int Nonsense = 16;       // the first answer character is not a hexadecimal digit
inline constexpr int NoAnswer = 17;       // no complete line in time, an empty line, or not online
inline constexpr int ChecksumError = 18;  // answer checksum missing or wrong
// The far end sends without pause and without line ends: no answer can be
// told from the flood, so the command ends at once.
inline constexpr int Flooded = 19;
}  // namespace LinkCode

// Bit 3 of the status digit: the unit stands on an interrupt.
inline constexpr int kStatusInterruptBit = 0x08;

// Two upper-case hexadecimal digits.
std::string ByteToHex(uint8_t value);
// Value of one hexadecimal digit (either case); nullopt when it is none.
std::optional<int> HexDigit(char c);
// Two hexadecimal digits as a byte; nullopt when either is not one.
std::optional<uint8_t> HexByte(std::string_view twoDigits);

// Byte sum modulo 256.
uint8_t LineChecksum(std::string_view text);

// The packet of a command without its line end: "!" + command, plus "," and
// the checksum when `withChecksum`. `sum` receives the checksum (0 without).
std::string FramePacket(std::string_view command, bool withChecksum, uint8_t* sum = nullptr);
void FramePacketInto(std::string& packet, std::string_view command, bool withChecksum,
                     uint8_t* sum = nullptr);

// Tests the checksum at the end of an answer: the last two characters must be
// hexadecimal digits equal to the sum of all characters before them. On
// success `stripped` is the answer without its last three characters.
// `computed` receives the sum found (0 when the answer is too short).
bool CheckAnswerChecksum(std::string_view answer, std::string_view* stripped,
                         uint8_t* computed = nullptr);

// The Czech text shown after "Chyba komunikace: " for a code; empty when the
// code has none.
const char* LinkErrorText(int code);

}  // namespace tessil
