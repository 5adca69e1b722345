// The calculator on arbitrary formulas: it must never crash, hang or grow
// without bound, whatever the text. Formulas separated by NUL bytes are
// evaluated one after another on one calculator, so that variables stored
// by one are read by the next.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "nc/uCalcul.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tessil::fuzz::StillClock clock;
  tessil::TCalcul calc(clock);
  calc.SetVariable("P1", "10");
  calc.SetVariable("S", "abc");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string result;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    calc.Evaluate(text.substr(start, end - start), result);
    start = end + 1;
  }
  return 0;
}
