/*
 * Builds the standard prompts on the Operator interface and turns the index of the chosen button
 * into the caller's answer.
 */
#include "base/Operator.h"

namespace tessil {

void ShowMessage(Operator& op, const std::string& text, PromptKind kind) {
  Prompt prompt;
  prompt.kind = kind;
  prompt.text = text;
  prompt.buttons = {kButtonOk};
  op.Ask(prompt);
}

bool AskYesNo(Operator& op, const std::string& text, int offsetX, int offsetY) {
  Prompt prompt;
  prompt.kind = PromptKind::Confirmation;
  prompt.text = text;
  prompt.buttons = {kButtonYes, kButtonNo};
  // "No" is also the cancel button, so Esc or closing the box answers no; only index 0 returns
  // true.
  prompt.cancelButton = 1;
  prompt.offsetX = offsetX;
  prompt.offsetY = offsetY;
  return op.Ask(prompt) == 0;
}

void ShowIoError(Operator& op, const IoError& error) {
  ShowMessage(op, error.Text(), PromptKind::Error);
}

}  // namespace tessil
