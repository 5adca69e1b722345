#pragma once
// The operator of the tests: answers prompts from a script, in order, and
// fails the test on any prompt it was not told to expect.

#include <deque>
#include <string>
#include <vector>

#include "base/Operator.h"

namespace tessil::testing {

class ScriptedOperator final : public Operator {
 public:
  ~ScriptedOperator() override;

  // The next prompt must contain `textPart` in its text (or caption); it is
  // answered with the button labelled `button`.
  ScriptedOperator& Expect(std::string textPart, std::string button = kButtonOk);

  int Ask(const Prompt& prompt) override;

  // Every prompt shown so far, in order.
  const std::vector<Prompt>& Seen() const { return seen_; }
  bool AllAnswered() const { return script_.empty(); }

 private:
  struct Step {
    std::string textPart;
    std::string button;
  };
  std::deque<Step> script_;
  std::vector<Prompt> seen_;
};

}  // namespace tessil::testing
