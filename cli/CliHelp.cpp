/*
 * Keeps the help of each tessil-cli command in one static table and answers help and option
 * questions from it. FindCommandHelp finds an entry by name, PrintCommandHelp lays it out with
 * option spellings padded to one column, and AsksForHelp and CheckOptions scan the arguments up to
 * a "--". The entry's checkOptions flag decides which words beginning with "-" count as options.
 * CheckOptions returns the first fault as one line, which a caller can print in place of a bare
 * usage line.
 */
#include "cli/CliHelp.h"

#include <algorithm>
#include <ostream>

namespace tessil::cli {

namespace {

// Built on the first call and kept for the life of the program, so the pointers FindCommandHelp
// returns stay valid. Only "calc" sets checkOptions to false, since its formula may begin with
// "-"; every other entry keeps the default.
const std::vector<CommandHelp>& HelpTable() {
  static const std::vector<CommandHelp> table = {
      {"calc",
       "EXPR [VAR=VALUE...]",
       "evaluate a formula of the parametric NC programs' calculator",
       {},
       "tessil-cli calc 'R1*2+5' R1=10",
       false},
      {"config",
       "FILE [--check]",
       "print a machine parameter file as Tessil reads it",
       {{"--check", "",
         "list every ignored or refused line with its number and reason; "
         "exit status 1 when there is one"}},
       "tessil-cli config Default.cfg --check"},
      {"drawing",
       "FILE [--save OUT.kdf] [--bottom-left] [--check]",
       "read a KDF drawing or an HPGL plot (*.plt) and summarise what it holds",
       {{"--save", "OUT.kdf", "write the drawing as read to OUT.kdf"},
        {"--bottom-left", "", "move the drawing's lower-left corner to 0,0"},
        {"--check", "", "list every refused or ignored line with its number and reason"}},
       "tessil-cli drawing Stitek.kdf --check"},
      {"estimate",
       "FILE [--json] [--nc] [--tools FILE.set] [--layers N,...]",
       "the time estimate per tool of a drawing or an NC program, in minutes",
       {{"--json", "", "print the estimate as one JSON object"},
        {"--nc", "", "estimate a drawing through the NC program generated from it"},
        {"--tools", "FILE.set", "take the tools from a tool set instead of the drawing"},
        {"--layers", "N,...", "only these tool layers"}},
       "tessil-cli estimate Demo.nc"},
      {"generate",
       "FILE.kdf|FILE.plt [-o OUT.nc] [--tools FILE.set] [--layers N,...]",
       "the NC program of a drawing, as Tessil generates it after loading",
       {{"-o", "OUT.nc", "write the program to OUT.nc (default: Control.nc here)"},
        {"--tools", "FILE.set", "take the tools from a tool set instead of the drawing"},
        {"--layers", "N,...", "machine only these tool layers"}},
       "tessil-cli generate Stitek.kdf -o Stitek.nc"},
      {"run",
       "[--cfg FILE] [--reference] [--on-interrupt=WHAT] [--on-tool-change=WHAT] FILE",
       "run an NC or G-code program on the machine",
       {{"--cfg", "FILE", "the machine parameter file (default: the program folder's)"},
        {"--reference", "", "run the reference and park before the program"},
        {"--on-interrupt=",
         "WHAT",
         "answer an interrupt without asking",
         {"park", "stop", "reference", "continue"}},
        {"--on-tool-change=",
         "WHAT",
         "answer a manual tool change without asking (no terminal: end)",
         {"end", "continue"}}},
       "tessil-cli run --reference Demo.nc"},
      {"send",
       "[--cfg FILE] [--blocks] [--trace] CMD...",
       "send commands to the controller and print each result code and answer",
       {{"--cfg", "FILE", "the machine parameter file (default: the program folder's)"},
        {"--blocks", "", "collect motion commands into blocks"},
        {"--trace", "", "print the link's log of the exchange on standard error"}},
       "tessil-cli send 0? 1P4"},
      {"translate",
       "FILE [-o OUT] [--fc16]",
       "translate G-code into an NC program, as Tessil loads it",
       {{"-o", "OUT", "write the program to OUT (default: Control.nc here)"},
        {"--fc16", "", "read the parametric FC16 dialect (*.ncp files are read as NCP)"}},
       "tessil-cli translate part.gcode -o part.nc"},
  };
  return table;
}

// A lone "-" and any word not beginning with "-" are data. Where checkOptions is false, only words
// beginning with "--" count, so "-3+4" passes through as an argument.
bool IsOptionWord(const CommandHelp& help, const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  return help.checkOptions || arg.starts_with("--");
}

// Puts ", " between the choices and " or " before the last: {"end", "continue"} gives "end or
// continue", and a single choice stands alone.
std::string ChoiceList(const std::vector<std::string>& choices) {
  std::string text;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choices[i];
  }
  return text;
}

}  // namespace

const CommandHelp* FindCommandHelp(std::string_view command) {
  for (const CommandHelp& help : HelpTable()) {
    if (help.name == command) return &help;
  }
  return nullptr;
}

void PrintCommandHelp(const CommandHelp& help, std::ostream& out) {
  out << "usage: tessil-cli " << help.name << ' ' << help.synopsis << "\n\n"
      << help.summary << '\n';
  if (!help.options.empty()) {
    out << "\noptions:\n";
    size_t width = 0;
    // A switch is shown as its name alone. "--on-interrupt=" with WHAT is shown as
    // "--on-interrupt=WHAT", and "-o" with OUT.nc as "-o OUT.nc".
    auto spelling = [](const CliOption& o) {
      if (o.value.empty()) return o.name;
      return o.name.ends_with('=') ? o.name + o.value : o.name + ' ' + o.value;
    };
    // The width is that of the longest spelling, so the help texts after the padded spellings
    // start in one column.
    for (const CliOption& o : help.options) width = std::max(width, spelling(o).size());
    for (const CliOption& o : help.options) {
      std::string left = spelling(o);
      left.resize(width, ' ');
      out << "  " << left << "  " << o.help;
      if (!o.choices.empty()) out << " (" << ChoiceList(o.choices) << ')';
      out << '\n';
    }
  }
  out << "\nexample:\n  " << help.example << '\n';
}

bool AsksForHelp(const CommandHelp& help, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Words after "--" are data, so a "--help" there does not ask for help.
    if (arg == "--") return false;
    if (arg == "--help" || (help.checkOptions && arg == "-h")) return true;
  }
  return false;
}

std::optional<std::string> CheckOptions(const CommandHelp& help,
                                        const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return std::nullopt;
    // A "--" has already ended the loop above, so it never reaches this check.
    if (!IsOptionWord(help, arg)) continue;
    const CliOption* found = nullptr;
    std::string value;
    for (const CliOption& o : help.options) {
      // An "=" option matches by prefix ("--on-interrupt=park") or by its bare name
      // ("--on-interrupt"). Any other option must match exactly.
      if (o.name.ends_with('=') ? arg.starts_with(o.name) || arg + '=' == o.name : arg == o.name) {
        found = &o;
        break;
      }
    }
    if (found == nullptr) {
      // The word is cut at its "=", so "--cfg=x" against "--cfg", which takes its value as the
      // next word, gets the hint. A name not in the table gets "unknown option".
      const std::string name = arg.substr(0, arg.find('='));
      for (const CliOption& o : help.options) {
        // "--cfg=FILE" for an option that takes its value as the next word.
        if (o.name == name && !o.value.empty()) {
          return "option " + name + " takes its value as the next word: " + name + ' ' + o.value;
        }
      }
      return "unknown option " + name;
    }
    const std::string name =
        found->name.ends_with('=') ? found->name.substr(0, found->name.size() - 1) : found->name;
    // A switch takes no value, so nothing more is checked for it.
    if (found->value.empty()) continue;
    if (found->name.ends_with('=')) {
      // Both "--on-interrupt=" with nothing after the "=" and the bare "--on-interrupt" reach this
      // branch without a value.
      if (arg.size() <= found->name.size()) {
        return "option " + name + " needs a value (" + found->value + ')';
      }
      value = arg.substr(found->name.size());
    } else {
      // The next word is taken as the value even when it begins with "-", and the index skips past
      // it, so it is never checked as an option itself.
      if (i + 1 >= args.size()) return "option " + name + " needs a value (" + found->value + ')';
      value = args[++i];
    }
    // The value is checked only for an option that lists its choices; any other option takes any
    // value.
    if (!found->choices.empty() &&
        std::find(found->choices.begin(), found->choices.end(), value) == found->choices.end()) {
      return "option " + name + " takes " + ChoiceList(found->choices) + ", not " + value;
    }
  }
  return std::nullopt;
}

}  // namespace tessil::cli
