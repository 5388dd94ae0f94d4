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
  enum class Kind { Nil, Bool, Number, Complex, Id, String, Sequence, Table };
  // How the job-file reader treats later definitions of this value or of
  // anything inside it: as usual, silently ignored, or as an error.
  enum class Protection { none, ignore, error };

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
  // Bool: "true" or "false"; Number: canonical text; Complex: "(re,im)" of
  // canonical parts; Id: the identifier's digits; String: contents.
  std::string atom;
  std::vector<Value> items;            // Sequence
  std::unique_ptr<ParameterSet> table; // Table
  Protection protection = Protection::none; // not part of the value: ignored by ==
};

char const* kind_name(Value::Kind kind);

} // namespace detail
} // namespace fhicl

#endif
