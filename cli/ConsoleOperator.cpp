/*
 * Asks the operator a question on the terminal: the text, without carriage returns, goes to
 * standard error. Prompts with fewer than two buttons return 0 without reading. When standard
 * input is not a terminal the default button is returned. Otherwise the button list is shown again
 * until a number from 1 to the count is typed; end of input gives the cancel button, or 0 when
 * there is none.
 */
#include "cli/ConsoleOperator.h"

#include <unistd.h>

#include <iostream>
#include <string>

namespace tessil::cli {

int ConsoleOperator::Ask(const Prompt& prompt) {
  std::string text;
  for (char c : prompt.text) {
    if (c != '\r') text += c;
  }
  if (!prompt.caption.empty()) std::cerr << prompt.caption << ": ";
  std::cerr << text << '\n';
  if (prompt.buttons.size() < 2) return 0;
  if (!isatty(STDIN_FILENO)) return prompt.defaultButton;
  for (;;) {
    for (size_t i = 0; i < prompt.buttons.size(); ++i)
      std::cerr << "  [" << i + 1 << "] " << prompt.buttons[i] << '\n';
    std::cerr << "> " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return prompt.cancelButton >= 0 ? prompt.cancelButton : 0;
    try {
      size_t choice = std::stoul(answer);
      if (choice >= 1 && choice <= prompt.buttons.size()) return static_cast<int>(choice - 1);
    } catch (...) {
    }
  }
}

}  // namespace tessil::cli
