/*
 * Parses number texts in three stages. ParseNumber normalises the text, Evaluate splits it at
 * operators into a left-to-right chain, and ConvertNumber checks each operand's shape before
 * std::from_chars converts it. Any refused piece refuses the whole text, and only ParseNumber
 * reports a refusal to the operator. ParseWholeInteger stands apart and takes neither operators
 * nor a decimal point.
 */
#include "base/NumberParser.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/Operator.h"

namespace tessil {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// One unsigned decimal number: digits with at most one ".", optionally an
// exponent "E" with digits. Anything else (also "inf", "nan", hexadecimal,
// an empty text) does not convert.
std::optional<Real> ConvertNumber(std::string_view text) {
  size_t i = 0;
  size_t mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  // A lone "." or a text that starts with "E" has no mantissa digit and is refused.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over refuses the operand, for example a second "." as in "1.2.3".
  if (i != text.size()) return std::nullopt;
  // from_chars ignores the locale: under a locale with a decimal comma (the
  // GUI takes the user's) strtold would stop at the point.
  Real value = 0;
  std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<Real> Evaluate(std::string_view text) {
  size_t first = text.find_first_of("+-*/");
  if (first == std::string_view::npos) return ConvertNumber(text);

  Real value = 0;
  size_t pos = first;
  // Only a minus may lead: "-5" is 0 - 5. A leading "+", "*" or "/" leaves an empty head, which
  // ConvertNumber refuses.
  if (first == 0 && text[0] == '-') {
    // A leading minus: the chain starts at 0 and subtracts.
    value = 0;
  } else {
    std::optional<Real> head = ConvertNumber(text.substr(0, first));
    if (!head) return std::nullopt;
    value = *head;
  }
  while (pos < text.size()) {
    char op = text[pos];
    size_t next = pos + 1;
    while (next < text.size() && !IsOperator(text[next])) ++next;
    // The operand runs up to the next operator, so two operators in a row give an empty operand.
    // For example, "2*-3" is refused.
    std::optional<Real> operand = ConvertNumber(text.substr(pos + 1, next - pos - 1));
    if (!operand) return std::nullopt;
    switch (op) {
      case '+': value += *operand; break;
      case '-': value -= *operand; break;
      case '*': value *= *operand; break;
      case '/':
        // Operands are never negative, so this refuses zero and any divisor below 1e-6;
        // "1/0.0000001" is refused.
        if (*operand < 1e-6L) return std::nullopt;
        value /= *operand;
        break;
    }
    pos = next;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Real> ParseNumber(std::string_view text, SignRule rule, Operator* report) {
  std::string work(text);
  for (char& c : work) {
    // A comma becomes the decimal point, so "1,000" reads as 1, not a thousand.
    if (c == ',') c = '.';
  }
  size_t blank = work.find(' ');
  // A text that starts with a blank is cut to nothing and refused.
  if (blank != std::string::npos) work.resize(blank);

  std::optional<Real> value = Evaluate(work);
  // The sign rule tests the result of the whole chain: "2-5" gives -3, which NonNegative refuses.
  if (value && rule == SignRule::NonNegative && *value < 0) value.reset();
  if (value && rule == SignRule::NonPositive && *value > 0) value.reset();
  if (!value && report != nullptr) {
    // The message quotes the text as given, before the comma is replaced and the text is cut.
    ShowMessage(*report, "Špatné číslo: " + std::string(text), PromptKind::Error);
  }
  return value;
}

bool ParseNumberInto(std::string_view text, Real& value, SignRule rule, Operator* report) {
  std::optional<Real> parsed = ParseNumber(text, rule, report);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

std::optional<long long> ParseWholeInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // An empty text or a lone sign is refused; a "+" is accepted and ignored.
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checking after every digit keeps the value far from long long overflow. A minus allows one
    // more, so "-2147483648" is accepted.
    if (value > (negative ? 2147483648LL : 2147483647LL)) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace tessil
