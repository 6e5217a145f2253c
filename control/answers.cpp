/*
 * Scans an answer by hand, stopping at the first character that does not fit, the terminating zero
 * included. The integer is built up digit by digit; the decimal is only delimited here, then
 * handed to strtod. Both converters store a result only on success, so a caller can pass a live
 * setting.
 */
#include "control/answers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace povvesk {

namespace {

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

const char* skip_space(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

const char* skip_digits(const char* p) {
  while (is_digit(*p)) ++p;
  return p;
}

}  // namespace

bool convert_int(const char* text, std::int16_t& value) {
  const char* p = skip_space(text);
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!is_digit(*p)) return false;
  constexpr long limit = 32768;  // beyond every 16-bit value on either side
  long magnitude = 0;
  for (; is_digit(*p); ++p) {
    // Digits after magnitude reaches 32768 are skipped, so it cannot overflow: 999999 stops at
    // 99999 and is stored as 32767.
    if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
  }
  const long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > std::numeric_limits<std::int16_t>::max()) {
    value = std::numeric_limits<std::int16_t>::max();
  } else if (signed_value < std::numeric_limits<std::int16_t>::min()) {
    value = std::numeric_limits<std::int16_t>::min();
  } else {
    value = static_cast<std::int16_t>(signed_value);
  }
  return true;
}

bool convert_double(const char* text, double& value) {
  const char* start = skip_space(text);
  const char* p = start;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  p = skip_digits(p);
  bool mantissa = p != digits;
  if (*p == '.') {
    const char* fraction = p + 1;
    const char* after = skip_digits(fraction);
    // A point needs a digit on at least one side: "5." and ".5" pass, "." does not.
    if (mantissa || after != fraction) {
      mantissa = true;
      p = after;
    }
  }
  if (!mantissa) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '-' || *q == '+') ++q;
    // An exponent without digits is left out, so "2e+" reads as 2.
    if (is_digit(*q)) p = skip_digits(q);
  }
  // strtod sees only the decimal number, so it cannot read on into hexadecimal digits.
  const std::string number(start, p);
  const double converted = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(converted)) return false;
  value = converted;
  return true;
}

}  // namespace povvesk
