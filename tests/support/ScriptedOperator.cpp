/*
 * Answers Operator prompts and file dialogs from a queue of expected steps, taking the front step
 * for each call and recording every prompt or file dialog it is shown. A mismatch adds a gtest
 * failure, and the call then gives the cancel answer (or an empty path). Steps still queued when
 * the object is destroyed each add a failure.
 */
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

namespace tessil::testing {

ScriptedOperator::~ScriptedOperator() {
  // Each step left here stands for a prompt the code under test never showed.
  for (const Step& step : script_) ADD_FAILURE() << "expected prompt never came: " << step.textPart;
}

ScriptedOperator& ScriptedOperator::Expect(std::string textPart, std::string button) {
  script_.push_back({std::move(textPart), std::move(button)});
  return *this;
}

ScriptedOperator& ScriptedOperator::ExpectFile(std::string captionPart, std::string path) {
  script_.push_back({std::move(captionPart), std::move(path), true});
  return *this;
}

std::string ScriptedOperator::ChooseFile(const FileChoice& choice) {
  filesSeen_.push_back(choice);
  // With an empty script, or a prompt step at the front, the step is not consumed.
  if (script_.empty() || !script_.front().file) {
    ADD_FAILURE() << "unexpected file dialog: " << choice.caption;
    return {};
  }
  Step step = script_.front();
  script_.pop_front();
  if (choice.caption.find(step.textPart) == std::string::npos) {
    ADD_FAILURE() << "file dialog \"" << choice.caption << "\" does not contain \"" << step.textPart
                  << "\"";
    return {};
  }
  return step.button;
}

int ScriptedOperator::Ask(const Prompt& prompt) {
  seen_.push_back(prompt);
  std::vector<std::string> buttons = prompt.buttons;
  // A prompt without buttons counts as having one OK button, which is index 0.
  if (buttons.empty()) buttons.push_back(kButtonOk);
  // Without a cancelButton, the last button is the cancel answer; three buttons give 2.
  int cancel = prompt.cancelButton >= 0 ? prompt.cancelButton : static_cast<int>(buttons.size()) - 1;
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected prompt: " << prompt.caption << " / " << prompt.text;
    return cancel;
  }
  Step step = script_.front();
  script_.pop_front();
  if (step.file) {
    ADD_FAILURE() << "a file dialog was expected (" << step.textPart << "), not \"" << prompt.text
                  << "\"";
    return cancel;
  }
  // The expected part may be found in either the text or the caption.
  if (prompt.text.find(step.textPart) == std::string::npos &&
      prompt.caption.find(step.textPart) == std::string::npos) {
    ADD_FAILURE() << "prompt \"" << prompt.text << "\" does not contain \"" << step.textPart
                  << "\"";
    return cancel;
  }
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == step.button) return static_cast<int>(i);
  }
  ADD_FAILURE() << "prompt \"" << prompt.text << "\" has no button \"" << step.button << "\"";
  return cancel;
}

}  // namespace tessil::testing
