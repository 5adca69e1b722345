/*
 * Checks the framing helpers on their own, with no link: how a command becomes a packet with or
 * without a checksum, how a byte becomes two hex digits, when an answer's trailing checksum is
 * accepted and what is left once it is stripped, and which message text belongs to each link code.
 */
#include "link/Framing.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(FramingTest, PacketOfThePositionQueryCarriesChecksum01) {
  // "!", "0", "P", "4", "," sum to 257.
  uint8_t sum = 0;
  EXPECT_EQ(FramePacket("0P4", true, &sum), "!0P4,01");
  EXPECT_EQ(sum, 0x01);
  // Without checksums the packet is only the start sign and the command, with no comma and no
  // digits.
  EXPECT_EQ(FramePacket("0P4", false), "!0P4");
}

TEST(FramingTest, ByteToHexIsTwoUpperCaseDigits) {
  EXPECT_EQ(ByteToHex(0x00), "00");
  EXPECT_EQ(ByteToHex(0x0A), "0A");
  EXPECT_EQ(ByteToHex(0xEF), "EF");
  EXPECT_EQ(ByteToHex(0xFF), "FF");
}

TEST(FramingTest, AnswerChecksumAcceptedOnlyWhenTheLastTwoDigitsSumTheRest) {
  struct Case {
    const char* answer;
    bool good;
    const char* stripped;
  } cases[] = {
      {"0,5C", true, "0"},                 // "0," sums to 5C
      {"0:8000,8000,-800,0,9F", true, "0:8000,8000,-800,0"},
      {"0,5c", true, "0"},                 // digits of either case
      {"0,5D", false, ""},                 // wrong sum
      {"0,G1", false, ""},                 // not a digit
      {"0", false, ""},                    // too short to carry one
      {"1,5D", true, "1"},
  };
  for (const Case& c : cases) {
    std::string_view stripped;
    EXPECT_EQ(CheckAnswerChecksum(c.answer, &stripped), c.good) << c.answer;
    // The stripped text is checked only for accepted answers; after a refusal it is left
    // unchecked.
    if (c.good) {
      EXPECT_EQ(stripped, c.stripped) << c.answer;
    }
  }
}

TEST(FramingTest, EveryCodeHasItsMessageText) {
  EXPECT_STREQ(LinkErrorText(LinkCode::Incomplete), "Příkaz nepřišel celý.");
  EXPECT_STREQ(LinkErrorText(LinkCode::UnknownCommand), "Neznámý příkaz.");
  EXPECT_STREQ(LinkErrorText(LinkCode::Syntax), "Chyba syntaxe.");
  EXPECT_STREQ(LinkErrorText(LinkCode::OutOfRange), "Parametr mimo rozsah.");
  EXPECT_STREQ(LinkErrorText(LinkCode::CannotStart), "Nelze spustit.");
  EXPECT_STREQ(LinkErrorText(LinkCode::WhileRunning), "Za chodu nelze provést.");
  EXPECT_STREQ(LinkErrorText(LinkCode::Nonsense), "Přišla nesmyslná odpověď.");
  EXPECT_STREQ(LinkErrorText(LinkCode::NoAnswer), "Nepřišla odpověď.");
  EXPECT_STREQ(LinkErrorText(LinkCode::ChecksumError), "Chyba kontrolního součtu");
  // Done has no message, but its text must still be a real empty string, because EXPECT_STREQ
  // would fail on a null pointer.
  EXPECT_STREQ(LinkErrorText(LinkCode::Done), "");
}

}  // namespace
}  // namespace tessil
