/*
 * Reduces a number literal to one canonical text and reads integers and doubles back out of that
 * text. canonical_number takes off the sign, settles infinity and nan, turns hex and binary into
 * decimal digits, and passes the result to canonical_decimal, which parses it and has
 * render_decimal write it. The integer, float and complex readers begin with canonical_number, so
 * they agree on what counts as a number. The functions share no state, and an out parameter is
 * written only on success.
 */
#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace fhicl::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, unsigned radix)
{
  int v = -1;
  if (is_digit(c))
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v >= 0 && static_cast<unsigned>(v) < radix ? v : -1;
}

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

// Larger exponents are held at this value: both ends are far outside what
// any number type reads, so no reading of a value changes.
constexpr long long kExponentLimit = 100000000000000000LL; // 1e17

// The canonical text of sign * digits * 10^exponent; `digits` has no leading
// zeros and is not empty.
std::string render_decimal(bool negative, std::string_view digits, long long exponent)
{
  // Trailing zeros move into the exponent first, so that 1000 and 1e3 both arrive at digit 1 with
  // exponent 3.
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
    ++exponent;
  }
  if (digits.empty())
    return "0";
  std::string out = negative ? "-" : "";
  long long const n = static_cast<long long>(digits.size());
  // For 0.00012 the digits are 12 and the exponent is -5, so point is -3: three zeros go between
  // the decimal point and the digits. For 1.5e-7 point is -6 and the scientific form at the end is
  // used.
  long long const point = n + exponent; // digits before the decimal point
  if (exponent >= 0 && exponent <= 20) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent), '0');
  }
  else if (exponent < 0 && point > 0) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  else if (exponent < 0 && point > -6) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  }
  else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    // The exponent written is held at the limit too, so that the text reads
    // back as itself.
    long long const written = std::clamp(n - 1 + exponent, -kExponentLimit, kExponentLimit);
    out += 'e';
    out += std::to_string(written);
  }
  return out;
}

NumberText canonical_decimal(bool negative, std::string_view body, std::string& out)
{
  std::size_t i = 0;
  while (i != body.size() && is_digit(body[i]))
    ++i;
  std::string_view const whole = body.substr(0, i);
  std::string_view fraction;
  if (i != body.size() && body[i] == '.') {
    std::size_t const start = ++i;
    while (i != body.size() && is_digit(body[i]))
      ++i;
    fraction = body.substr(start, i - start);
  }
  // One side of the point may be empty, as in .5 or 5., but not both.
  if (whole.empty() && fraction.empty())
    return NumberText::not_number;
  long long exponent = 0;
  if (i != body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i != body.size() && (body[i] == '+' || body[i] == '-'))
      exponent_negative = body[i++] == '-';
    std::size_t const start = i;
    while (i != body.size() && is_digit(body[i])) {
      // Growth stops once the limit is reached, but the digits are still consumed. The last step
      // starts below 1e17, so the value stays below 1e18 and cannot overflow.
      if (exponent < kExponentLimit)
        exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (i == start)
      return NumberText::not_number;
    if (exponent > kExponentLimit)
      exponent = kExponentLimit;
    if (exponent_negative)
      exponent = -exponent;
  }
  if (i != body.size())
    return NumberText::not_number;
  std::string digits;
  digits.reserve(whole.size() + fraction.size());
  digits.append(whole);
  digits.append(fraction);
  // Zero loses its sign and exponent here, so -0 and 0e5 both become 0. Skipping the leading zeros
  // is what render_decimal requires.
  std::size_t const first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out = "0";
    return NumberText::ok;
  }
  // The point is dropped by counting the fraction's digits off the exponent: 12.50 becomes 1250
  // with exponent -2, which is rendered as 12.5.
  out = render_decimal(negative, std::string_view{digits}.substr(first),
                       exponent - static_cast<long long>(fraction.size()));
  return NumberText::ok;
}

// The decimal digits of an unsigned number written in `radix` (2 or 16).
NumberText radix_to_decimal(std::string_view digits, unsigned radix, std::string& out)
{
  if (digits.empty())
    return NumberText::not_number;
  for (char c : digits)
    if (digit_value(c, radix) < 0)
      return NumberText::not_number;
  std::size_t const first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    out = "0";
    return NumberText::ok;
  }
  digits.remove_prefix(first);
  unsigned const bits_per_digit = radix == 16 ? 4 : 1;
  // Leading zeros are gone by now and do not count towards the width. Each hex digit counts as
  // four bits, so 1024 of them fit. The limit also bounds the conversion below, whose work grows
  // with the square of the length.
  if (digits.size() * bits_per_digit > kMaxRadixBits)
    return NumberText::too_wide;
  // Little-endian limbs of nine decimal digits each.
  constexpr std::uint32_t kLimb = 1000000000;
  std::vector<std::uint32_t> limbs{0};
  for (char c : digits) {
    // Multiplies the number so far by the radix and adds the digit: 0xff goes from 0 to 15 to 15 *
    // 16 + 15 = 255. The carry out of a limb is less than the radix, so one more limb at the top
    // is enough.
    std::uint64_t carry = static_cast<std::uint64_t>(digit_value(c, radix));
    for (auto& limb : limbs) {
      std::uint64_t const v = std::uint64_t{limb} * radix + carry;
      limb = static_cast<std::uint32_t>(v % kLimb);
      carry = v / kLimb;
    }
    if (carry != 0)
      limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  // Lower limbs need their leading zeros: 1000000001 is held as the limbs 1 and 1, and without
  // padding would print as 11.
  out = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string const part = std::to_string(limbs[i]);
    out.append(9 - part.size(), '0');
    out += part;
  }
  return NumberText::ok;
}

bool has_radix_prefix(std::string_view body, char lower)
{
  return body.size() >= 2 && body[0] == '0' && (body[1] == lower || body[1] == lower - ('a' - 'A'));
}

} // namespace

NumberText canonical_number(std::string_view text, std::string& out)
{
  bool negative;
  std::string_view const body = unsigned_part(text, negative);
  if (body == "infinity") {
    out = negative ? "-infinity" : "infinity";
    return NumberText::ok;
  }
  if (body == "nan") {
    out = "nan";
    return NumberText::ok;
  }
  bool const hex = has_radix_prefix(body, 'x');
  if (hex || has_radix_prefix(body, 'b')) {
    std::string decimal;
    NumberText const r = radix_to_decimal(body.substr(2), hex ? 16 : 2, decimal);
    if (r != NumberText::ok)
      return r;
    // The decimal digits go through canonical_decimal as well, which restores the sign and moves
    // long runs of trailing zeros into an exponent.
    return canonical_decimal(negative, decimal, out);
  }
  return canonical_decimal(negative, body, out);
}

bool is_number_text(std::string_view text)
{
  std::string ignored;
  return canonical_number(text, ignored) == NumberText::ok;
}

std::optional<std::string> canonical_complex(std::string_view text)
{
  auto const trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
      s.remove_suffix(1);
    return s;
  };
  text = trim(text);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return std::nullopt;
  text = text.substr(1, text.size() - 2);
  // The split is at the first comma; a second one ends up in the imaginary part, which is then no
  // number.
  auto const comma = text.find(',');
  if (comma == std::string_view::npos)
    return std::nullopt;
  std::string re, im;
  if (canonical_number(trim(text.substr(0, comma)), re) != NumberText::ok ||
      canonical_number(trim(text.substr(comma + 1)), im) != NumberText::ok)
    return std::nullopt;
  return "(" + re + "," + im + ")";
}

bool split_complex(std::string_view text, std::string_view& re, std::string_view& im)
{
  auto const comma = text.find(',');
  // Five characters are the shortest complex text, as in (1,0). The views returned point into
  // text, which must outlive them.
  if (text.size() < 5 || text.front() != '(' || text.back() != ')' || comma == std::string_view::npos)
    return false;
  re = text.substr(1, comma - 1);
  im = text.substr(comma + 1, text.size() - comma - 2);
  return true;
}

IntegerParse parse_integer_text(std::string_view text, IntegerLiteral& out)
{
  std::string canonical;
  switch (canonical_number(text, canonical)) {
    case NumberText::ok: break;
    case NumberText::not_number: return IntegerParse::not_integer;
    case NumberText::too_wide: return IntegerParse::out_of_range;
  }
  bool negative;
  std::string_view const body = unsigned_part(canonical, negative);
  if (body == "infinity" || body == "nan")
    return IntegerParse::not_integer;
  // Canonical text has a point only for a fraction, and an exponent only
  // beyond 20 trailing zeros or below 1e-5.
  if (body.find('.') != std::string_view::npos || body.find("e-") != std::string_view::npos)
    return IntegerParse::not_integer;
  if (body.find('e') != std::string_view::npos)
    return IntegerParse::out_of_range;
  std::uint64_t magnitude = 0;
  // The sign is kept apart from the magnitude, so -9223372036854775808 and 18446744073709551615
  // can both be read; whether a narrower type can hold the value is not checked here.
  auto const [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude, 10);
  if (ec == std::errc::result_out_of_range)
    return IntegerParse::out_of_range;
  if (ec != std::errc{} || end != body.data() + body.size())
    return IntegerParse::not_integer;
  out.negative = negative;
  out.magnitude = magnitude;
  return IntegerParse::ok;
}

FloatParse parse_float_text(std::string_view text, double& out)
{
  std::string canonical;
  switch (canonical_number(text, canonical)) {
    case NumberText::ok: break;
    case NumberText::not_number: return FloatParse::not_number;
    case NumberText::too_wide: return FloatParse::out_of_range;
  }
  bool negative;
  std::string_view const body = unsigned_part(canonical, negative);
  // The sign is applied at the end because the magnitude is read without it. A literal -0 has
  // already become 0 and gives positive zero.
  double const sign = negative ? -1.0 : 1.0;
  if (body == "infinity") {
    out = sign * std::numeric_limits<double>::infinity();
    return FloatParse::ok;
  }
  if (body == "nan") {
    out = std::numeric_limits<double>::quiet_NaN();
    return FloatParse::ok;
  }
  double magnitude = 0;
  auto const [end, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
  // Overflow and underflow alike: the literal's value is not representable.
  if (ec == std::errc::result_out_of_range)
    return FloatParse::out_of_range;
  if (ec != std::errc{} || end != body.data() + body.size())
    return FloatParse::not_number;
  out = sign * magnitude;
  return FloatParse::ok;
}

} // namespace fhicl::detail
