// Turning an answer line into a number, as the dialogue's "%d" and "%lf" do: after
// optional white space, the longest decimal number at the start of the text; what
// follows it is ignored. Without one, the value is left as it was.
#pragma once

#include <cstdint>

namespace povvesk {

// An optionally signed decimal integer. Beyond 16 bits it saturates at -32768 or
// 32767, so an answer far out of range is still out of range on the same side.
bool convert_int(const char* text, std::int16_t& value);
// An optionally signed decimal number: digits with an optional point and fraction (or
// a point and digits), with an optional exponent. Hexadecimal numbers, "inf" and
// "nan" are not decimal numbers; a number too large for a double is unusable.
bool convert_double(const char* text, double& value);

}  // namespace povvesk
