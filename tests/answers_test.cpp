/*
 * Feeds tables of typed text to convert_int and convert_double, checking both the returned flag
 * and the number left in the variable. Each variable starts at 7, so a refused text must leave 7
 * behind, while a number followed by other text still converts.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include "control/answers.h"

namespace povvesk {
namespace {

TEST(Answers, IntegerConversion) {
  struct {
    std::string text;
    bool converted;
    std::int16_t value;  // what the setting holds afterwards (it starts at 7)
  } cases[] = {
      {"", false, 7},
      {"   ", false, 7},
      {"abc", false, 7},
      {"42", true, 42},
      {"  -3", true, -3},
      {"+5", true, 5},
      {"2.7", true, 2},
      {"2->", true, 2},
      {"2 and more", true, 2},
      {"-0", true, 0},
      {"0x10", true, 0},
      {"- 5", false, 7},
      {"32767", true, 32767},
      {"32768", true, 32767},
      {"99999999999", true, 32767},
      {"-32768", true, -32768},
      {"-99999999999", true, -32768},
      {"\t\v\f\r9", true, 9},
      {"\xc3\xa9", false, 7},
  };
  // Out-of-range integers count as converted and are clamped: "32768" returns true and leaves
  // 32767. Conversion stops at the first character that does not fit, so "0x10" leaves 0.
  for (const auto& t : cases) {
    std::int16_t value = 7;
    EXPECT_EQ(convert_int(t.text.c_str(), value), t.converted) << '"' << t.text << '"';
    EXPECT_EQ(value, t.value) << '"' << t.text << '"';
  }
}

TEST(Answers, DecimalConversion) {
  struct {
    std::string text;
    bool converted;
    double value;  // what the setting holds afterwards (it starts at 7)
  } cases[] = {
      {"", false, 7},      {"abc", false, 7},    {"100", true, 100},
      {"-5", true, -5},    {"0.5", true, 0.5},   {".5", true, 0.5},
      {"5.", true, 5},     {".", false, 7},      {"-.", false, 7},
      {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"1e", true, 1},
      {"1e+", true, 1},    {"2.5->", true, 2.5}, {"0x10", true, 0},
      {"inf", false, 7},   {"nan", false, 7},    {"-inf", false, 7},
      {"1e400", false, 7}, {"1e-400", true, 0},  {"  75.000000", true, 75},
  };
  // Unlike integers, a decimal too large is refused: "1e400" keeps 7, while "1e-400" underflows to
  // an accepted 0.
  for (const auto& t : cases) {
    double value = 7;
    EXPECT_EQ(convert_double(t.text.c_str(), value), t.converted) << '"' << t.text << '"';
    EXPECT_EQ(value, t.value) << '"' << t.text << '"';
  }
  // Negative zero compares equal to 0, so the table could not tell a lost sign; signbit can.
  double value = 7;
  EXPECT_TRUE(convert_double("-0", value));
  EXPECT_TRUE(value == 0 && std::signbit(value));
}

}  // namespace
}  // namespace povvesk
