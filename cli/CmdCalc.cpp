// tessil-cli calc EXPR [VAR=VALUE...]: evaluates a formula with the
// calculator of parametric NC programs and prints the result. Each VAR=VALUE
// sets a variable to the value as written (not evaluated). An error prints
// the calculator's message and where in the formula it was found, and exits
// with status 1.

#include <iostream>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "nc/uCalcul.h"

namespace tessil::cli {

namespace {

int RunCalc(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: tessil-cli calc EXPR [VAR=VALUE...]\n";
    return 2;
  }
  TCalcul calc;
  for (size_t i = 1; i < args.size(); ++i) {
    size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "usage: tessil-cli calc EXPR [VAR=VALUE...]\n";
      return 2;
    }
    calc.SetVariable(args[i].substr(0, eq), args[i].substr(eq + 1));
  }
  std::string result;
  if (!calc.Evaluate(args[0], result)) {
    std::cerr << "tessil-cli calc: " << calc.ErrorMessage();
    if (calc.ErrorPos() > 0) std::cerr << " (at character " << calc.ErrorPos() << ")";
    std::cerr << '\n';
    return 1;
  }
  std::cout << result << '\n';
  if (calc.DividedByZero()) std::cerr << "tessil-cli calc: warning: a division by zero gave 0\n";
  return std::cout ? 0 : 1;
}

const CliRegistrar kCalc({"calc",
                          "EXPR [VAR=VALUE...]  evaluate a formula of the parametric NC "
                          "programs' calculator",
                          RunCalc});

}  // namespace

}  // namespace tessil::cli
