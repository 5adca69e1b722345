#pragma once
// The interrupt dialog of the tests: answers from a script, in order, and
// fails the test when it opens once more than scripted. It keeps the
// dialog's contract with the inputs: it waits for a held stop button and
// ticks the input watch every 50 ms of the clock, so that an answer left open
// (nullopt) is given by the machine's start or stop input.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "machine/InterruptDialog.h"

namespace tessil::testing {

class ScriptedInterruptDialog final : public InterruptDialog {
 public:
  explicit ScriptedInterruptDialog(Clock& clock) : clock_(clock) {}
  ~ScriptedInterruptDialog() override {
    if (!answers.empty()) ADD_FAILURE() << answers.size() << " interrupt dialog(s) never came";
  }

  IntrChoice Show(const InterruptRequest& request, InterruptInputWatch& inputs) override {
    seen.push_back(request);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected interrupt dialog: " << request.Caption << " / " << request.Cause;
      return IntrChoice::EndNoMove;
    }
    const std::optional<IntrChoice> answer = answers.front();
    answers.pop_front();
    if (onShow) onShow(request);
    int ticks = 0;
    return RunInterruptDialog(
        request, inputs, [this](std::string_view text) { shown.emplace_back(text); },
        [&](int waitMs) -> std::optional<IntrChoice> {
          if (answer) return answer;
          clock_.SleepMs(waitMs);
          if (++ticks > 2000) {
            ADD_FAILURE() << "no input answered the dialog";
            return IntrChoice::EndNoMove;
          }
          return std::nullopt;
        });
  }

  // The answers, in order; nullopt leaves the answer to the inputs.
  std::deque<std::optional<IntrChoice>> answers;
  // Called when the dialog opens, before it takes any answer (the operator's
  // time in it: a test advances the clock here).
  std::function<void(const InterruptRequest&)> onShow;
  std::vector<InterruptRequest> seen;
  std::vector<std::string> shown;  // texts shown besides the request

 private:
  Clock& clock_;
};

}  // namespace tessil::testing
