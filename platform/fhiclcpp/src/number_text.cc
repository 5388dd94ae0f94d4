/*
 * Checks the text of number literals and turns it into a sign with a 64-bit magnitude or into a
 * double. Both parsers split off the sign and match the whole body against the literal forms
 * before std::from_chars runs, since from_chars stops quietly at the first character it cannot
 * use. They also call each other: 1e6 read as an integer goes through the double parser, and 0xff
 * read as a double goes through the integer parser.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace fhicl::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Splits off a leading sign.
std::string_view unsigned_part(std::string_view text, bool& negative)
{
  negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return text;
}

bool is_hex_text(std::string_view body)
{
  // The size check comes first, so body[1] exists and a bare "0x" without digits is refused.
  if (body.size() < 3 || body[0] != '0' || (body[1] != 'x' && body[1] != 'X'))
    return false;
  for (std::size_t i = 2; i != body.size(); ++i)
    if (!is_hex_digit(body[i]))
      return false;
  return true;
}

bool is_decimal_text(std::string_view body)
{
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i != body.size() && is_digit(body[i]))
    ++i, ++mantissa_digits;
  if (i != body.size() && body[i] == '.') {
    ++i;
    while (i != body.size() && is_digit(body[i]))
      ++i, ++mantissa_digits;
  }
  // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
  if (mantissa_digits == 0)
    return false;
  if (i != body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i != body.size() && (body[i] == '+' || body[i] == '-'))
      ++i;
    std::size_t exponent_digits = 0;
    while (i != body.size() && is_digit(body[i]))
      ++i, ++exponent_digits;
    if (exponent_digits == 0)
      return false;
  }
  return i == body.size();
}

bool is_special_text(std::string_view body) { return body == "infinity" || body == "nan"; }

} // namespace

bool is_number_text(std::string_view text)
{
  bool negative;
  std::string_view const body = unsigned_part(text, negative);
  return is_hex_text(body) || is_decimal_text(body) || is_special_text(body);
}

IntegerParse parse_integer_text(std::string_view text, IntegerLiteral& out)
{
  bool negative;
  std::string_view const body = unsigned_part(text, negative);
  // The sign stays apart from the magnitude, so -9223372036854775808 is kept as negative with
  // 2^63; whether that fits a signed type is not checked here.
  out.negative = negative;
  std::uint64_t magnitude = 0;
  if (is_hex_text(body)) {
    auto const [end, ec] = std::from_chars(body.data() + 2, body.data() + body.size(), magnitude, 16);
    if (ec == std::errc::result_out_of_range)
      return IntegerParse::out_of_range;
    out.magnitude = magnitude;
    return end == body.data() + body.size() ? IntegerParse::ok : IntegerParse::not_integer;
  }
  if (!is_decimal_text(body))
    return IntegerParse::not_integer;
  auto const [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude, 10);
  // from_chars stops at '.' or 'e', so reaching the end means plain digits. It consumes the full
  // run even on overflow, which is why the range test sits inside this branch.
  if (end == body.data() + body.size()) {
    if (ec == std::errc::result_out_of_range)
      return IntegerParse::out_of_range;
    out.magnitude = magnitude;
    return IntegerParse::ok;
  }
  // A fraction or exponent: accept whole numbers such as 1e6 or 2.0.
  double value;
  if (parse_float_text(text, value) != FloatParse::ok)
    return IntegerParse::out_of_range;
  double const abs_value = std::fabs(value);
  if (abs_value != std::floor(abs_value))
    return IntegerParse::not_integer;
  // Tested before the cast, as converting a double of 2^64 or more to uint64_t is undefined.
  if (abs_value >= 18446744073709551616.0) // 2^64
    return IntegerParse::out_of_range;
  out.magnitude = static_cast<std::uint64_t>(abs_value);
  return IntegerParse::ok;
}

FloatParse parse_float_text(std::string_view text, double& out)
{
  bool negative;
  std::string_view const body = unsigned_part(text, negative);
  double const sign = negative ? -1.0 : 1.0;
  if (body == "infinity") {
    out = sign * std::numeric_limits<double>::infinity();
    return FloatParse::ok;
  }
  if (body == "nan") {
    out = std::numeric_limits<double>::quiet_NaN();
    return FloatParse::ok;
  }
  if (is_hex_text(body)) {
    IntegerLiteral lit;
    if (parse_integer_text(text, lit) != IntegerParse::ok)
      return FloatParse::out_of_range;
    // The magnitude came from the integer parser, so hex is held to 64 bits here as well.
    out = sign * static_cast<double>(lit.magnitude);
    return FloatParse::ok;
  }
  if (!is_decimal_text(body))
    return FloatParse::not_number;
  double magnitude = 0;
  auto const [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
  // Overflow and underflow alike: the literal's value is not representable.
  if (ec == std::errc::result_out_of_range)
    return FloatParse::out_of_range;
  if (ec != std::errc{} || end != body.data() + body.size())
    return FloatParse::not_number;
  // Multiplying keeps the sign of zero: "-0" gives -0.0.
  out = sign * magnitude;
  return FloatParse::ok;
}

} // namespace fhicl::detail
