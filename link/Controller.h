#pragma once
// ControllerLink: the line protocol to the controller units. Every machine
// operation talks to the controller only through SendCommand, whose promise is
// that a motion command is never lost and never executed twice, whatever the
// line does: a damaged exchange is repeated when repeating is safe and
// otherwise settled by asking the interpolation unit what it last received
// (the recall query ">"); what cannot be settled ends in LinkFailed.
//
// One exchange is one line out and one line back, awaited in the transport
// with fixed time-outs; the fixed pauses between steps go through the clock.
//
// Repeated commands and the recall. The recall answer echoes the last command
// the interpolation unit received. When a command is textually equal to the
// one the unit last took (a repeated move, or two blocks of the same length),
// an echo could not tell the new one from the old one, and a command lost on
// the way would be taken as done. So before such a command the link sends the
// harmless identification query "?" to the interpolation unit: the unit's
// last command is then "?", and every echo is unambiguous. The link knows
// what the unit last took from every answer and every recall; after an
// exchange whose fate is unknown it sends the query before the next command
// that could be confused. Pure queries ("?", "SR6", "ER", "EFR") are exempt:
// an echo can at worst return the answer of the identical query just before.
//
// Late answers. An answer that comes after its command has timed out (and
// after the line read that throws away what follows an error) is still on
// the line when the next command goes. Two rules keep it from being taken for
// the answer of a later command:
// - An answer must fit the command it answers: a move's or a block's answer
//   is a status digit alone, a query's carries data after a good status, and
//   only the recall's answer carries an echo ("command=answer"). A good line
//   of another shape is the late answer of an earlier command: it is thrown
//   away (trace "; ===Zahozeno=== ") and the read goes on.
// - The link counts the answers still owed: every line written that the
//   unit answers owes one, every answer line read pays the oldest. Before a
//   move, a block or a setting goes, whose bare status no late answer could
//   be told from, the line is let settle: what arrives is thrown away until
//   nothing is owed, or until the owed answers are older than their time-out
//   plus LateAnswerMs and are taken as lost. Queries and the recall need no
//   such wait: their answers carry data or the echo of the command the unit
//   took.
//
// Without checksums an error answer to a move may be its "done" or "busy"
// damaged on the way; the move is repeated only once the recall has shown
// that the unit did not take it.
//
// What the line cannot guarantee: an answer later than its time-out plus
// LateAnswerMs is taken as lost; if it still comes and is read where a bare
// status is awaited, it is taken as that status. Without checksums a status
// digit damaged into another valid one (0 and 1: done and busy) cannot be
// seen at all: a busy move taken as done is lost, a done one taken as busy
// runs twice. Without checksums a damaged command may also be taken by the
// unit as another one.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Operator.h"
#include "base/Paths.h"
#include "base/Pump.h"
#include "link/Framing.h"
#include "link/LinkSettings.h"
#include "link/LinkState.h"
#include "link/LinkTransport.h"
#include "link/UniLog.h"

namespace tessil {

inline constexpr std::string_view kErrorLogName = "c:\\Error.log";

// Answer time-outs and fixed pauses of the protocol, in milliseconds.
namespace LinkTiming {
inline constexpr int AnswerMs = 300;    // any command but "H" and "X"
inline constexpr int AnswerXMs = 500;   // "X" commands
inline constexpr int AnswerHMs = 3000;  // "H" commands
inline constexpr int BlockAnswerMs = 1000;
inline constexpr int DrainMs = 200;         // the line read and thrown away after an error
inline constexpr int ChecksumModeMs = 200;  // each line of SetChecksumMode
inline constexpr int BeforePMs = 3;         // before reading the answer of a "P" command
inline constexpr int AroundDrainMs = 10;
inline constexpr int AfterFailedMs = 10;
inline constexpr int BeforeRecallMs = 40;
inline constexpr int AfterBlockErrorMs = 20;
inline constexpr int AfterBlockMs = 50;
inline constexpr int ConnectSettleMs = 500;
// An answer not come this long after its command's time-out is taken as lost.
inline constexpr int LateAnswerMs = 1500;
// The pump is served at least this often while the line settles.
inline constexpr int SettleStepMs = 100;
}  // namespace LinkTiming

// The transports of this computer: serial port, USB bridge, TCP. They wait
// on the clock; an application that keeps a window alive meanwhile makes its
// own factory with the network transport's wait.
TransportFactory SystemTransports(Clock& clock, Operator* op);

class ControllerLink {
 public:
  // `settings` and `state` are read and written in place (they live in the
  // global state). `op` shows the error boxes (may be null); `pump` serves the
  // window while PumpMessages is set (may be null). Without a factory the
  // transports of this computer are used.
  ControllerLink(const LinkSettings& settings, LinkState& state, TLog& log, const Paths& paths,
                 Clock& clock, Operator* op, Pump* pump, TransportFactory transports = {});
  ~ControllerLink();
  ControllerLink(const ControllerLink&) = delete;
  ControllerLink& operator=(const ControllerLink&) = delete;

  // Opens the transport of the configured kind and greets the controller.
  // Sets LinkOnline to the result.
  bool ConnectController();
  // Closes the transport; LinkOnline is cleared.
  void DisconnectController();
  // Sends "?" to the interpolation unit; true when the code is 0.
  bool PingController();

  // The command is the address letter followed by the command text, at most
  // 255 characters. Returns the result code (LinkCode) and updates LastAnswer,
  // LinkFailed and InterruptPending. An empty command sends a kept or open
  // block and nothing else.
  int SendCommand(std::string_view command);
  // Sends the open block now, unless none is open or one is kept for the
  // resume after an interrupt; with `kept`, the kept block goes again
  // instead. The code of the send (Done when nothing went); any code but Done
  // and Busy (the unit kept the block) leaves LinkFailed set.
  int FlushBlock(bool kept = false);
  // Forgets the open block and a kept one: nothing of them goes.
  void DropBlock();
  // One command through repetition and recall, past any open block, which it
  // leaves as it is: the position poll, which also runs while a block waits.
  int SendUnblocked(std::string_view command) { return SendWithRecovery(command); }

  // Switches the transmission checksums of the interpolation unit and the
  // counter on or off, whatever mode each is in now.
  void SetChecksumMode(bool on);
  // While ShowLinkErrors is set: "Chyba komunikace: " + the text of the code
  // the command met, then which command it was and, when recall queries
  // followed, what the last of them found.
  void ReportLinkError(int code, std::string_view command = {},
                       std::optional<int> recall = std::nullopt);

  // Reads a line the controller sends on its own (handwheel lines, what is
  // left at shut-down). False when no complete line came; `text` holds what did.
  bool ReadUnsolicited(int timeoutMs, std::string& text, size_t maxLength = kMaxAnswer);
  bool IsOpen() const;

  // The position poll run while a block is answered busy; returns its result
  // code. Without one, "P4" is sent to the counter.
  void SetPositionPoll(std::function<int()> poll) { positionPoll_ = std::move(poll); }

  LinkState& State() { return state_; }
  const LinkSettings& Settings() const { return settings_; }

 private:
  int ExchangeOnce(std::string_view command);
  int SendWithRecovery(std::string_view command);
  std::optional<int> RecallUntilConfirmed(std::string_view expected, int& attempt, int& code,
                                          bool quiet = false);
  // The status the unit answered `expected` with, when the recall answer
  // read shows it as the last command; logged and counted as a repair unless
  // `quiet`.
  std::optional<int> ConfirmByRecall(std::string_view expected, bool quiet = false);
  // The recall that follows every block, so that an answer to one of its lines
  // taken alone is never taken for the block's; nullopt when it settled nothing.
  std::optional<int> VerifyBlock(std::string_view endEntry, int code, int& attempt);
  // `callerInBlock`: the command of the caller closed the block as its last
  // entry (rather than waiting in `pending`).
  int SendBlock(std::optional<std::string> pending, bool callerInBlock = false);
  int TransmitBlock();
  void AppendBlockEntry(std::string_view entry);
  void CloseBlock();
  // The number of table entries ("*S" included) at which an open block is
  // full: the configured limit, one less where that keeps the block from
  // ending like the last one the unit took.
  int BlockLength() const;

  // What the recall before repeating a move found.
  enum class BeforeRepeat { Repeat, Settled, Failed };
  BeforeRepeat AskBeforeRepeat(std::string_view command, int& attempt, int& code);

  bool NeedsSeparator(std::string_view command) const;
  bool SendSeparator(int& code);
  // Sets LinkFailed and reports the code with the command and what the recall
  // found; returns the recall's code when there was one, else `code`.
  int Fail(int code, std::string_view command = {}, std::optional<int> recall = {});
  void NoteTaken(std::string_view command, int code);

  // The shape of the answer a command gets (see the top of this file).
  enum class AnswerShape { Status, Recall, Data, Other };
  AnswerShape ShapeOf(std::string_view command) const;
  bool HasEcho(std::string_view answer) const;
  bool Fits(AnswerShape shape, int code, std::string_view answer) const;
  // Reads until a line that fits `shape` or the time-out; the code of it.
  int ReadAnswer(AnswerShape shape, int timeoutMs, bool withChecksum, uint8_t& sum);
  // The answers still owed, each until its time-out plus LateAnswerMs.
  void Owe(int timeoutMs);
  void NoteAnswerLine(std::string_view line);
  void SettleLine();

  int Evaluate(bool complete, bool withChecksum, uint8_t& sum, int& status);
  bool UsesChecksum(std::string_view command) const;
  // False when the line could not be written; `flooded` is set when the far
  // end floods the line.
  bool Write(std::string& packet, bool* flooded = nullptr);
  // Writes the framed lines of a block (blockWire_) at once.
  bool WriteBlockLines(bool* flooded);
  bool Read(int timeoutMs, std::string& text);
  void Drain();
  void Trace(std::string_view line);
  void WriteErrorRecord(std::string_view command, std::string_view answer, int code, uint8_t sum,
                        const std::vector<std::string>* blockLines);
  std::string Address(char unit, std::string_view text) const;
  LinkTransport* TransportFor(LinkKind kind);

  const LinkSettings& settings_;
  LinkState& state_;
  TLog& log_;
  const Paths& paths_;
  Clock& clock_;
  Operator* op_;
  Pump* pump_;
  TransportFactory factory_;
  std::array<std::unique_ptr<LinkTransport>, 4> transports_;  // by LinkKind, made once
  LinkTransport* active_ = nullptr;
  std::function<int()> positionPoll_;

  // What the interpolation unit last took, as far as the answers tell.
  bool ipLastKnown_ = false;
  std::string ipLast_;
  int ipLastCode_ = -1;  // the code it was answered with; -1 unknown

  // Until when each answer still owed may come (clock ms); oldest first.
  std::vector<int64_t> owed_;

  bool errorLogFailing_ = false;  // one box until writing works again
  std::string packet_;            // scratch buffers reused by every exchange
  std::string raw_;
  std::string traceLine_;
  std::vector<std::string> blockLines_;
  std::string blockWire_;  // the block's lines, each with its line end, as written
};

}  // namespace tessil
