#ifndef FHICLCPP_SRC_NUMBER_TEXT_H
#define FHICLCPP_SRC_NUMBER_TEXT_H

// The text of number literals: [+-] then decimal digits with an optional
// fraction and exponent, 0x and hex digits, 0b and binary digits, "infinity"
// or "nan"; and complex numbers "(re,im)" of two such literals.
//
// Every number is kept in one canonical text, so that two literals of the
// same value ("005" and "5", "0x10" and "16", "1e3" and "1000") are the same
// value: no leading or trailing zeros, no '+', hex and binary as decimal,
// whole numbers with up to 20 trailing zeros written out, fractions with up
// to 5 leading zeros after the point in fixed notation, everything else as
// d.ddd e N. The canonical text denotes exactly the literal's value.

#include "fhiclcpp/ParameterSet.h"

#include <optional>
#include <string>
#include <string_view>

namespace fhicl::detail {

// Hex and binary literals wider than this are refused.
constexpr std::size_t kMaxRadixBits = 4096;

enum class NumberText { ok, not_number, too_wide };
// The canonical text of a number literal.
NumberText canonical_number(std::string_view text, std::string& out);
bool is_number_text(std::string_view text);

// The canonical text "(re,im)" of a complex literal "( re , im )", blanks
// allowed around the parts.
std::optional<std::string> canonical_complex(std::string_view text);
// Splits a canonical complex text into its two canonical parts.
bool split_complex(std::string_view text, std::string_view& re, std::string_view& im);

enum class IntegerParse { ok, not_integer, out_of_range };
// Reads an integer literal; a decimal literal with a fraction or exponent
// counts when its value is a whole number.
IntegerParse parse_integer_text(std::string_view text, IntegerLiteral& out);

enum class FloatParse { ok, not_number, out_of_range };
FloatParse parse_float_text(std::string_view text, double& out);

} // namespace fhicl::detail

#endif
