/*
 * Builds and checks the text of controller lines: bytes as two hexadecimal digits and back, the
 * byte sum modulo 256, the framed command packet with or without its checksum, the test of an
 * answer's trailing checksum, and the Czech text for each result code. FramePacket only wraps
 * FramePacketInto, which refills a buffer the caller keeps. For the command "A?" with checksums,
 * the packet is "!A?," followed by "CD", because 0x21 + 0x41 + 0x3F + 0x2C = 0xCD.
 */
#include "link/Framing.h"

namespace tessil {

std::string ByteToHex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The high nibble gives the first digit and the low nibble the second, so 0xCD becomes "CD".
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

std::optional<uint8_t> HexByte(std::string_view twoDigits) {
  if (twoDigits.size() != 2) return std::nullopt;
  std::optional<int> high = HexDigit(twoDigits[0]);
  std::optional<int> low = HexDigit(twoDigits[1]);
  if (!high || !low) return std::nullopt;
  // For example, "cd" gives 12 * 16 + 13 = 205.
  return static_cast<uint8_t>(*high * 16 + *low);
}

uint8_t LineChecksum(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  // Narrowing to uint8_t keeps the sum modulo 256.
  return static_cast<uint8_t>(sum);
}

void FramePacketInto(std::string& packet, std::string_view command, bool withChecksum,
                     uint8_t* sum) {
  packet.clear();
  packet += kStartChar;
  packet += command;
  uint8_t value = 0;
  if (withChecksum) {
    packet += ',';
    // The sum is taken after the ',' is appended, so the comma counts, as the receiving side
    // expects.
    value = LineChecksum(packet);
    packet += ByteToHex(value);
  }
  if (sum != nullptr) *sum = value;
}

std::string FramePacket(std::string_view command, bool withChecksum, uint8_t* sum) {
  std::string packet;
  FramePacketInto(packet, command, withChecksum, sum);
  return packet;
}

bool CheckAnswerChecksum(std::string_view answer, std::string_view* stripped, uint8_t* computed) {
  // Zeroed first so that an answer too short to check still reports 0.
  if (computed != nullptr) *computed = 0;
  if (answer.size() < 3) return false;
  std::string_view body = answer.substr(0, answer.size() - 2);
  uint8_t sum = LineChecksum(body);
  if (computed != nullptr) *computed = sum;
  std::optional<uint8_t> given = HexByte(answer.substr(answer.size() - 2));
  if (!given || *given != sum) return false;
  // Drops the two digits and the separator before them.
  if (stripped != nullptr) *stripped = answer.substr(0, answer.size() - 3);
  return true;
}

const char* LinkErrorText(int code) {
  switch (code) {
    case LinkCode::Incomplete:
      return "Příkaz nepřišel celý.";
    case LinkCode::UnknownCommand:
      return "Neznámý příkaz.";
    case LinkCode::Syntax:
      return "Chyba syntaxe.";
    case LinkCode::OutOfRange:
      return "Parametr mimo rozsah.";
    case LinkCode::CannotStart:
      return "Nelze spustit.";
    case LinkCode::WhileRunning:
      return "Za chodu nelze provést.";
    case LinkCode::Nonsense:
      return "Přišla nesmyslná odpověď.";
    case LinkCode::NoAnswer:
      return "Nepřišla odpověď.";
    case LinkCode::ChecksumError:
      return "Chyba kontrolního součtu";
    case LinkCode::Flooded:
      return "Linka je zahlcena daty bez konce řádku.";
    // Done, Busy and any unlisted code have no text.
    default:
      return "";
  }
}

}  // namespace tessil
