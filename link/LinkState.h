#pragma once
// The state of the controller line that the protocol keeps and every machine
// operation reads: the last answer, the failure and interrupt flags, the open
// block, the output byte of the main unit and the statistics. Plain data, so
// that the global state record can hold it; ControllerLink maintains it.

#include <cstdint>
#include <string>
#include <vector>

namespace tessil {

// Statistics of the line. ConnectController zeroes them.
struct LinkCounters {
  uint64_t Errors = 0;           // one per error record
  uint64_t Repaired = 0;         // exchanges repaired by a recall query
  uint64_t BlocksConfirmed = 0;
  uint64_t Packets = 0;          // counted only while Counting is on
  uint64_t Chars = 0;            // packet length + 1 for the line end; only while Counting
  bool Counting = false;         // switched by the statistics window
};

// Requests that keys set while a move runs and the move loop serves once each.
struct MoveRequests {
  bool SpindleUp = false;
  bool SpindleDown = false;
  bool FeedUp = false;
  bool FeedDown = false;
  bool Hold = false;  // send "H"
};

struct LinkState {
  // The answer of the last exchange without its line end and, when checksums
  // applied, without "," and the two checksum digits. At most 255 characters.
  std::string LastAnswer;
  // Set when a command was not completed after all repetitions and recall
  // queries; cleared at the start of every SendCommand.
  bool LinkFailed = false;
  // Bit 3 of the status digit of the last good answer: the controller has
  // stopped on an interrupt.
  bool InterruptPending = false;
  // Long machine operations set it so that the window's stop buttons are
  // served once at the start of each exchange.
  bool PumpMessages = false;
  // A command that failed for good shows its message box.
  bool ShowLinkErrors = false;
  // The link was opened and the controller answered. While clear, every
  // command returns 17 without traffic.
  bool LinkOnline = false;

  // Motion commands to the interpolation unit are collected into blocks
  // (only while a program runs).
  bool BlockEnabled = false;
  // A block answered busy while an interrupt was pending is kept; an empty
  // command sends it again.
  bool BlockPending = false;
  // Entries 1..BlockCount of the open block ("*S", commands, "*E"n), each at
  // most 64 characters; index 0 holds entry 1.
  std::vector<std::string> BlockTable;
  uint8_t BlockCount = 0;  // 0: no block open

  // Output port 0 of the interpolation unit, active low: bit 0 spindle, 1 laser,
  // 2 coolant, 3 air, 4 cover lock, 5 spindle stop pulse. FF: everything off.
  uint8_t OutputByte = 0xFF;

  MoveRequests Requests;
  LinkCounters Counters;
};

}  // namespace tessil
