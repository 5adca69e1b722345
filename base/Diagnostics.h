#pragma once
// What a reader refused or ignored, for tools that want to show it
// ("tessil-cli config --check"). The program itself passes no sink: a bad
// value silently keeps the old one, as the readers always did.

#include <cstddef>
#include <string>
#include <vector>

namespace tessil {

struct Diagnostic {
  std::string file;
  size_t line = 0;     // 1-based
  std::string text;    // the line as read (secrets replaced)
  std::string reason;  // English, short: "unknown key", "not a whole number"
  // Only for information: a line the program writes itself and does not
  // read back (UnitVer=), no fault of the file.
  bool note = false;
};

class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void Report(Diagnostic diagnostic) = 0;
};

// Keeps every diagnostic, in order.
class DiagnosticList final : public DiagnosticSink {
 public:
  void Report(Diagnostic diagnostic) override { items.push_back(std::move(diagnostic)); }
  std::vector<Diagnostic> items;
};

}  // namespace tessil
