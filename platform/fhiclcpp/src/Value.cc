/*
 * Construction, copying and naming of the value type a parameter set stores. Each constructor
 * fixes the kind and fills the member that goes with it; a table is held through an owning
 * pointer.
 */
#include "fhiclcpp/detail/Value.h"

#include "fhiclcpp/ParameterSet.h"

namespace fhicl::detail {

Value::Value() : kind{Kind::Nil} {}

Value::Value(Kind k, std::string a) : kind{k}, atom{std::move(a)} {}

Value::Value(std::vector<Value> elements) : kind{Kind::Sequence}, items{std::move(elements)} {}

Value::Value(ParameterSet t) : kind{Kind::Table}, table{std::make_unique<ParameterSet>(std::move(t))} {}

// Makes a new ParameterSet for a table, since a unique_ptr cannot be copied; a value without one
// keeps a null pointer.
Value::Value(Value const& other)
  : kind{other.kind}
  , atom{other.atom}
  , items{other.items}
  , table{other.table ? std::make_unique<ParameterSet>(*other.table) : nullptr}
  , protection{other.protection}
{}

Value::Value(Value&& other) noexcept = default;

Value& Value::operator=(Value const& other)
{
  if (this != &other) {
    // Copying first means that an exception while copying leaves this value as it was.
    Value copy{other};
    *this = std::move(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept = default;

Value::~Value() = default;

char const* kind_name(Value::Kind kind)
{
  switch (kind) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Bool: return "boolean";
    case Value::Kind::Number: return "number";
    case Value::Kind::Complex: return "complex number";
    case Value::Kind::Id: return "identifier";
    case Value::Kind::String: return "string";
    case Value::Kind::Sequence: return "sequence";
    case Value::Kind::Table: return "table";
  }
  return "value";
}

} // namespace fhicl::detail
