#pragma once
// TCalcul: the expression calculator of parametric NC programs. A formula
// is text with numbers, strings, dates, variables, operators and about sixty
// functions; every value, the result included, is a string, and arithmetic
// reads its operands as numbers and writes the result back as text.
//
// Priorities, from low to high:
//   ","  ";"            argument separator / sequence (the value is the last one)
//   "+"  "-"            between terms; a leading sign negates the whole term,
//                       so -2*3 is -(2*3) and -2^2 is -(2^2)
//   "*" "/" div mod || and or = <> < <= > >= like wildcard
//                       all of one priority, left to right (1+2=3 is 1+(2=3))
//   "^"                 power, followed by a single number, string, name or
//                       a parenthesised formula
// A "-" directly before a digit belongs to the number after an operator that
// cannot start a term ("2^-1", "P1<-2"); at the start of a term it is the
// term's sign.
//
// Numbers are extended reals written with up to 15 significant digits; a
// number is read after trimming, with "," taken as ".". Angles are degrees.
// True is a value >= 1; comparisons and logic give "1" or "0". A division by
// a divisor below 1e-8 gives 0 and is remembered (DividedByZero), so that a
// caller can warn about a value that came from it.
//
// Dates are time stamps: days since 30.12.1899 with the time of day as the
// fraction; as text "5.3.2026 7:04:09" (the short formats of base/Clock.h).
// The variables "date", "time" and "now" hold the current date and time as
// text and are set before each evaluation.
//
// "name := text" stores the text up to the next ";" as a formula that is
// evaluated where the name is read.
//
// Errors keep the first message and where in the formula it was found;
// nesting (parentheses, stored formulas, eval) is bounded, so no formula can
// exhaust the stack.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"

namespace tessil {

class TCalcul {
 public:
  // Levels of parentheses, calls, stored formulas and eval() in one evaluation.
  static constexpr int kMaxDepth = 200;

  TCalcul();  // the system clock
  explicit TCalcul(Clock& clock);
  TCalcul(const TCalcul&) = delete;
  TCalcul& operator=(const TCalcul&) = delete;

  // Evaluates `formula` (trailing blanks and ";" removed). True on success,
  // with the value in `result`; a string result of a formula that held a
  // double quote comes back in double quotes. False on an error (Error*).
  bool Evaluate(std::string_view formula, std::string& result);

  // Variables live as long as the object. Names compare without regard to
  // case. `fromZeroDivision` marks a value that came from a division by zero:
  // a formula that reads it counts as one (DividedByZero).
  void SetVariable(std::string_view name, std::string_view value, bool fromZeroDivision = false);
  bool GetVariable(std::string_view name, std::string& value) const;
  bool DeleteVariable(std::string_view name);
  void ClearVariables();
  // "name=value" for every variable, by name.
  std::vector<std::string> Variables() const;

  // The state of the last evaluation.
  bool Error() const { return error_; }
  const std::string& ErrorMessage() const { return errorMessage_; }
  size_t ErrorPos() const { return errorPos_; }  // 1-based byte of the formula; 0: none
  bool DividedByZero() const { return divZero_; }

  // Text <-> value conversions of the calculator, for its callers.
  // A number as the calculator reads it (trimmed, "," as "."); false when not one.
  static bool ReadNumber(std::string_view text, long double& value);
  // A number as the calculator writes it: up to 15 significant digits, at
  // most `maxLength` characters (fewer digits when needed); "" when the value
  // is not finite or cannot be written that short.
  static std::string FormatNumber(long double value, size_t maxLength = 64);

 private:
  friend class CalculParser;
  struct Variable {
    std::string name;
    std::string value;
    bool fromZeroDivision = false;
  };

  void SetError(const std::string& message, size_t pos);
  const Variable* Find(std::string_view name) const;

  Clock* clock_;
  bool clockTexts_ = false;  // date_ and time_ are those of clockTime_
  LocalTime clockTime_;
  std::string date_;
  std::string time_;
  std::map<std::string, Variable> variables_;  // by lower-case name
  bool error_ = false;
  std::string errorMessage_;
  size_t errorPos_ = 0;
  bool divZero_ = false;
};

}  // namespace tessil
