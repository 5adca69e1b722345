#pragma once
// The engine against the simulated controller in the same process, on a fake
// clock, with a face, PLC events and a pump that record what they are told.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/Engine.h"
#include "machine/RefMove.h"
#include "sim/ControllerSim.h"
#include "sim/LoopbackTransport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TempDir.h"
#include "shell/MachineState.h"

namespace tessil::testing {

struct Recorder final : MachineFace, TViewPos, PlcEvents {
  void Event(PlcEvent event) override { events.push_back(PlcEventName(event)); }
  void Show(const Vec4& p) override { shown = p; }
  void ShowTool(std::string_view text, std::string_view) override { tools.emplace_back(text); }
  void ShowFeed(std::string_view value, std::string_view unit, int percent) override {
    feed = std::string(value) + " " + std::string(unit) + " " + std::to_string(percent) + "%";
  }
  void ShowSpindle(long long rpm, int percent) override {
    spindle = std::to_string(rpm) + " " + std::to_string(percent) + "%";
  }
  void SetRefStatus(int axis, std::string_view text, LabelColour colour) override {
    const char* tint = colour == LabelColour::Red ? " (red)" : colour == LabelColour::Green ? " (green)" : "";
    refStatus[axis].push_back(std::string(text) + tint);
  }
  void SetRefDist(int axis, std::string_view text) override { refDist[axis] = text; }
  void ShowInterruptText(std::string_view text) override { interrupts.emplace_back(text); }

  std::vector<std::string> events, tools, interrupts;
  std::vector<std::string> refStatus[4];
  std::string refDist[4];
  std::string feed, spindle;
  Vec4 shown;
};

// The simulated line with a hook that may rewrite an answer: a unit that
// answers nonsense.
class RewritingTransport final : public LinkTransport {
 public:
  using Rewrite = std::function<void(std::string_view command, std::string& answer)>;
  RewritingTransport(std::unique_ptr<LinkTransport> inner, const Rewrite& rewrite)
      : inner_(std::move(inner)), rewrite_(rewrite) {}
  bool Open(const LinkSettings& settings) override { return inner_->Open(settings); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool WriteLine(std::string_view line) override {
    last_.assign(line.substr(line.starts_with("!") ? 1 : 0));
    while (!last_.empty() && last_.back() == '\r') last_.pop_back();
    return inner_->WriteLine(line);
  }
  bool ReadLine(int timeoutMs, size_t maxLength, std::string& text) override {
    bool complete = inner_->ReadLine(timeoutMs, maxLength, text);
    if (complete && rewrite_) rewrite_(last_, text);
    return complete;
  }

 private:
  std::unique_ptr<LinkTransport> inner_;
  const Rewrite& rewrite_;
  std::string last_;
};

// The window's message loop as a test scripts it.
struct ScriptPump final : Pump {
  void ProcessMessages() override {
    ++calls;
    if (onPump) onPump();
  }
  std::function<void()> onPump;
  int calls = 0;
};

class EngineRig : public ::testing::Test {
 protected:
  EngineRig() : paths_(dir_.Path()), log_(paths_, clock_, &op_) {
    state_.Link.Kind = LinkKind::Lan;
    state_.Link.ComPort = "LAN";
    state_.Params.DefaultPosuv = 10;
    state_.Params.DefaultRychloposuv = 20;
    state_.Engine.RunContinuous = true;
  }

  // Connects to a fresh simulated line; simulated time runs `timeFactor`
  // times as fast as the fake clock.
  void Connect(double timeFactor = 1) {
    sim_ = std::make_unique<sim::ControllerSim>(config_);
    link_ = std::make_unique<ControllerLink>(
        state_.Link, state_.Line, log_, paths_, clock_, &op_, &pump_,
        [this, timeFactor](LinkKind) -> std::unique_ptr<LinkTransport> {
          auto loop = std::make_unique<sim::LoopbackTransport>(*sim_, clock_, timeFactor);
          loop_ = loop.get();
          return std::make_unique<RewritingTransport>(std::move(loop), rewrite_);
        });
    state_.Line.LinkOnline = true;
    ASSERT_TRUE(link_->ConnectController());
    EngineSeams seams;
    seams.face = &record_;
    seams.view = &record_;
    seams.plc = &record_;
    engine_ = std::make_unique<Engine>(state_, *link_, log_, paths_, clock_, op_, pump_, seams);
    engine_->RefreshParams();
    state_.Engine.RapidSpeed = state_.Params.DefaultRychloposuv;
    loop_->ClearWritten();
  }

  // The commands written since the last ClearWritten, without "!", the
  // position polls, the polls of the motion's state and the separating
  // queries of the link.
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const std::string& line : loop_->Written()) {
      std::string command = line.substr(1);
      if (command == "1P4" || command == "0?" || command == "0SR6") continue;
      sent.push_back(command);
    }
    return sent;
  }

  // Every move the interpolation unit took, summed.
  sim::Axes TakenSum() const {
    sim::Axes sum{};
    for (const sim::Axes& move : sim_->Machine().Taken()) {
      for (int i = 0; i < 4; ++i) sum[i] += move[i];
    }
    return sum;
  }

  // Lets the simulated motion run to its end.
  void SettleMotion() {
    clock_.Advance(1'000'000);
    sim_->Machine().AdvanceTo(static_cast<double>(clock_.NowMs()) * 1e3);
  }

  NcProgram Program(std::initializer_list<const char*> lines) {
    NcProgram program;
    for (const char* line : lines) program.Append(line);
    return program;
  }

  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& line : dir_.ReadLines("Tessil.log")) {
      size_t blank = line.find(' ');
      if (blank != std::string::npos) events.push_back(line.substr(blank + 1));
    }
    return events;
  }

  TempDir dir_;
  Paths paths_;
  FakeClock clock_;
  ScriptedOperator op_;
  ScriptPump pump_;
  MachineState state_;
  TLog log_;
  sim::SimConfig config_;
  std::unique_ptr<sim::ControllerSim> sim_;
  sim::LoopbackTransport* loop_ = nullptr;
  std::unique_ptr<ControllerLink> link_;
  Recorder record_;
  std::unique_ptr<Engine> engine_;
  // Rewrites the answer to a command (without "!") before the link reads it.
  RewritingTransport::Rewrite rewrite_;
};

}  // namespace tessil::testing
