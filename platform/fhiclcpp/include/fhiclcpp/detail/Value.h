#ifndef FHICLCPP_DETAIL_VALUE_H
#define FHICLCPP_DETAIL_VALUE_H

// One configuration value: an atom, a sequence or a table.

#include <memory>
#include <string>
#include <vector>

namespace fhicl {

class ParameterSet;

namespace detail {

struct Value {
  enum class Kind { Nil, Bool, Number, String, Sequence, Table };

  Value();
  Value(Kind kind, std::string atom);
  explicit Value(std::vector<Value> items);
  explicit Value(ParameterSet table);
  Value(Value const& other);
  Value(Value&& other) noexcept;
  Value& operator=(Value const& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Kind kind;
  std::string atom;                    // Bool, Number: literal text; String: contents
  std::vector<Value> items;            // Sequence
  std::unique_ptr<ParameterSet> table; // Table
};

char const* kind_name(Value::Kind kind);

} // namespace detail
} // namespace fhicl

#endif
