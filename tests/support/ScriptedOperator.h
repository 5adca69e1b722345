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
  // The next prompt must be a file dialog whose caption contains
  // `captionPart`; it is answered with `path` (empty: cancelled).
  ScriptedOperator& ExpectFile(std::string captionPart, std::string path);

  int Ask(const Prompt& prompt) override;
  std::string ChooseFile(const FileChoice& choice) override;
  // Every file dialog shown so far, in order.
  const std::vector<FileChoice>& FilesSeen() const { return filesSeen_; }

  // Every prompt shown so far, in order.
  const std::vector<Prompt>& Seen() const { return seen_; }
  bool AllAnswered() const { return script_.empty(); }

 private:
  struct Step {
    std::string textPart;
    std::string button;  // the path, for a file dialog
    bool file = false;
  };
  std::deque<Step> script_;
  std::vector<Prompt> seen_;
  std::vector<FileChoice> filesSeen_;
};

}  // namespace tessil::testing
