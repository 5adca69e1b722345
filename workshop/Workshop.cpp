/*
 * Carries out each machine operation behind one guard. Every public operation first asks Refuse,
 * which logs a busy line and returns a reason while running_ is not None. Otherwise a Guard holds
 * running_ for the operation's scope and clears it on every return path. The work itself goes to
 * the controller link, the engine or the translator. The workshop is also the pump its stack waits
 * through, so window handlers that run during an operation meet the guard when they ask for
 * another.
 */
#include "workshop/Workshop.h"

#include "link/Async.h"
#include "link/UniLAN.h"
#include "link/UniUSB.h"
#include "machine/RefMove.h"

namespace tessil {

// Both the refusal text and the busy log line use these names; a value outside the enum gives "?".
std::string_view OperationName(Operation op) {
  switch (op) {
    case Operation::None: return "nic";
    case Operation::Connect: return "připojení";
    case Operation::Translate: return "překlad";
    case Operation::Run: return "obrábění";
    case Operation::Reference: return "nalezení počátku";
    case Operation::Park: return "parkování";
    case Operation::Send: return "povel";
    case Operation::Disconnect: return "odpojení";
  }
  return "?";
}

// Marks an operation in progress for as long as it lives.
class Workshop::Guard {
 public:
  // The destructor always writes None, not the previous value, so guards must not overlap; Refuse
  // at the head of each operation keeps a second one from being made.
  Guard(Workshop& shop, Operation op) : shop_(shop) { shop_.running_ = op; }
  ~Guard() { shop_.running_ = Operation::None; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  Workshop& shop_;
};

namespace {

// The transports of this computer; the network one waits between its
// connection attempts through the workshop, so that the window stays alive.
TransportFactory ShopTransports(Clock& clock, Operator& op, Workshop& shop) {
  // The lambda holds the clock, the operator and the workshop by reference, so the factory must
  // not outlive them; LinkKind::None gives no transport.
  return [&clock, &op, &shop](LinkKind kind) -> std::unique_ptr<LinkTransport> {
    switch (kind) {
      case LinkKind::Serial: return std::make_unique<SerialTransport>(clock);
      case LinkKind::Usb: return std::make_unique<UsbTransport>(clock, &op, MakeFtdiBridge());
      case LinkKind::Lan:
        // Each wait between connection attempts lets window messages run before sleeping.
        return std::make_unique<LanTransport>(clock, [&shop](int ms) { shop.Wait(ms); });
      default: return nullptr;
    }
  };
}

}  // namespace

Workshop::Workshop(WorkshopRecord record, TLog& log, const Paths& paths, Clock& clock,
                   Operator& op, Pump& pump, TransportFactory transports)
    : record_(record),
      log_(log),
      paths_(paths),
      clock_(clock),
      op_(op),
      pump_(pump),
      link_(record.Machine.Link, record.Machine.Line, log, paths, clock, &op, this,
            transports ? std::move(transports) : ShopTransports(clock, op, *this)),
      promptDialog_(op),
      interrupts_(std::in_place, promptDialog_),
      engine_(record.Machine, link_, log, paths, clock, op, *this,
              EngineSeams{.interrupts = &*interrupts_}) {
  // seams_ starts out pointing at the workshop's own handler, which SetInterruptDialog checks to
  // see whether the engine still uses it.
  seams_.interrupts = &*interrupts_;
}

Workshop::~Workshop() = default;

void Workshop::ProcessMessages() { pump_.ProcessMessages(); }

void Workshop::Wait(int ms) {
  pump_.ProcessMessages();
  clock_.SleepMs(ms);
}

void Workshop::SetSeams(EngineSeams seams) {
  // A caller that gives no handler keeps the workshop's own.
  if (seams.interrupts == nullptr) seams.interrupts = &*interrupts_;
  seams_ = seams;
  engine_.SetSeams(seams_);
}

void Workshop::SetInterruptDialog(InterruptDialog* dialog, GlobalZDialog* globalZ) {
  // This is checked before emplace; if the engine used the workshop's handler, its seams are
  // handed to the engine again after the handler is rebuilt with the new dialog.
  const bool ours = seams_.interrupts == &*interrupts_;
  interrupts_.emplace(dialog != nullptr ? *dialog : promptDialog_, globalZ);
  if (ours) engine_.SetSeams(seams_);
}

std::optional<std::string> Workshop::Refuse(Operation op) {
  if (running_ == Operation::None) return std::nullopt;
  log_.Event(std::string("Error:Busy ").append(OperationName(running_)));
  // For example, Park asked during a run gives "Nelze spustit parkování: probíhá obrábění." and
  // logs "Error:Busy obrábění".
  return std::string("Nelze spustit ")
      .append(OperationName(op))
      .append(": probíhá ")
      .append(OperationName(running_))
      .append(".");
}

std::string Workshop::ConnectingText() const {
  const LinkSettings& link = record_.Machine.Link;
  std::string address;
  switch (link.Kind) {
    case LinkKind::Lan:
      address = link.LanNameIP + ":" + std::to_string(link.LanPort);
      break;
    case LinkKind::Usb:
      address = link.UsbDescriptor.empty() ? "USB" : link.UsbDescriptor;
      break;
    case LinkKind::Serial:
      // When SerialDevice finds no device name, the port name itself is shown as the address.
      address = SerialDevice(link, link.ComPort);
      if (address.empty()) address = link.ComPort;
      break;
    case LinkKind::None:
      address = link.ComPort;
      break;
  }
  // ComPort is shown in parentheses whatever the kind, so a LAN link shows its own ComPort text
  // there.
  return "connecting to " + address + " (" + link.ComPort + ")";
}

OpResult<bool> Workshop::Connect(bool identify) {
  if (auto why = Refuse(Operation::Connect)) return OpResult<bool>::Refused(*why);
  Guard guard(*this, Operation::Connect);
  LinkState& line = record_.Machine.Line;
  // LinkOnline is true while ConnectController runs, then takes its result.
  line.LinkOnline = true;
  line.LinkOnline = link_.ConnectController();
  // Which speed scale the spindle unit has, from its identification.
  if (line.LinkOnline && identify) engine_.ReadSpindleUnitId();
  return line.LinkOnline;
}

OpResult<bool> Workshop::Disconnect() {
  if (auto why = Refuse(Operation::Disconnect)) return OpResult<bool>::Refused(*why);
  Guard guard(*this, Operation::Disconnect);
  record_.Machine.Line.LinkOnline = false;
  link_.DisconnectController();
  return true;
}

OpResult<TranslateResult> Workshop::Translate(const std::string& file, NcInputKind kind,
                                              const TranslateProgress& progress) {
  if (auto why = Refuse(Operation::Translate)) return OpResult<TranslateResult>::Refused(*why);
  Guard guard(*this, Operation::Translate);
  const MachineRecord& m = record_.Machine;
  TranslateResult result;
  // Into a program of its own: the loaded one stays until this one is read.
  NcProgram program;
  // The translator writes into these copies; the record gets them only on the replacing path
  // below.
  uint8_t plane = record_.WorkPlane;
  bool noAFeed = record_.GcodeNoAFeed;
  GcodeSettings settings;
  settings.Start = WorkOf(m, m.MachinePos);
  settings.InputFiltr = m.Setup.InputFiltr;
  settings.KrNaStupen = m.Params.KrNaStupen;
  settings.VzdalenostPriblizeni = m.Params.VzdalenostPriblizeni;
  GcodeJob job{m.GcodeCfg, settings, program, plane, noAFeed, result.Ignored};
  result.Outcome =
      TranslateNcInput(file, kind, job, result.Warnings, paths_, op_, log_, progress);
  // An unreadable file returns with Replaced false and leaves the program, plane and flag
  // untouched.
  if (result.Outcome.status == TranslateStatus::Missing) return result;
  if (result.Outcome.status == TranslateStatus::Cancelled) {
    result.Cancelled = true;
    log_.Event("Translate Cancelled");
    return result;
  }
  // A translation that stopped keeps the lines read so far, as the
  // translator leaves them.
  record_.Program = std::move(program);
  record_.WorkPlane = plane;
  record_.GcodeNoAFeed = noAFeed;
  result.Replaced = true;
  return result;
}

// Runs whatever program the record holds at call time.
OpResult<RunResult> Workshop::Run() { return Run(record_.Program); }

OpResult<RunResult> Workshop::Run(const NcProgram& program) {
  // A refused run carries RunResult::Refused as its value, so *result shows the refusal too.
  if (auto why = Refuse(Operation::Run)) return OpResult<RunResult>::Refused(*why, RunResult::Refused);
  Guard guard(*this, Operation::Run);
  return engine_.RunProgram(program);
}

OpResult<bool> Workshop::Reference() {
  if (auto why = Refuse(Operation::Reference)) return OpResult<bool>::Refused(*why);
  Guard guard(*this, Operation::Reference);
  // Returns whether the reference runs and the park succeeded.
  return ReferenceAndPark(engine_);
}

OpResult<bool> Workshop::Park() {
  if (auto why = Refuse(Operation::Park)) return OpResult<bool>::Refused(*why);
  Guard guard(*this, Operation::Park);
  return engine_.PositioningMove(record_.Machine.ParkPos);
}

OpResult<int> Workshop::SendCommand(std::string_view command) {
  // A refused command reports LinkCode::NoAnswer as its code, never LinkCode::Done.
  if (auto why = Refuse(Operation::Send)) return OpResult<int>::Refused(*why, LinkCode::NoAnswer);
  Guard guard(*this, Operation::Send);
  return link_.SendCommand(command);
}

}  // namespace tessil
