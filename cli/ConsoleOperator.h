#pragma once
// The operator seam on a terminal: prompts go to standard error; a question
// with several buttons is answered from standard input when it is a terminal,
// otherwise with the prompt's default button.

#include "base/Operator.h"

namespace tessil::cli {

class ConsoleOperator final : public Operator {
 public:
  int Ask(const Prompt& prompt) override;
};

}  // namespace tessil::cli
