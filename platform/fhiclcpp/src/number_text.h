#ifndef FHICLCPP_SRC_NUMBER_TEXT_H
#define FHICLCPP_SRC_NUMBER_TEXT_H

// The text of number literals: [+-] then decimal digits with an optional
// fraction and exponent, 0x and hex digits, "infinity" or "nan".

#include "fhiclcpp/ParameterSet.h"

#include <optional>
#include <string_view>

namespace fhicl::detail {

bool is_number_text(std::string_view text);

enum class IntegerParse { ok, not_integer, out_of_range };
// Reads an integer literal; a decimal literal with a fraction or exponent
// counts when its value is a whole number.
IntegerParse parse_integer_text(std::string_view text, IntegerLiteral& out);

enum class FloatParse { ok, not_number, out_of_range };
FloatParse parse_float_text(std::string_view text, double& out);

} // namespace fhicl::detail

#endif
