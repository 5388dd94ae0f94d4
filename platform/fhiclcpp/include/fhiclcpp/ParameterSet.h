#ifndef FHICLCPP_PARAMETERSET_H
#define FHICLCPP_PARAMETERSET_H

// A table of named configuration values. Keys may be paths into nested
// tables and sequences: "physics.producers.daq", "paths[1]".
//
// get<T> converts to bool, any integer type, float, double,
// std::complex<float|double>, std::string, ParameterSet and std::vector of
// those. An atom converts by its text: the string "32" reads as the integer
// 32, "true" as a boolean, any atom as a string (nil as "nil", a number as
// its canonical text). A value that does not convert exactly (wrong type,
// out of range, negative for an unsigned type, a fraction for an integer)
// throws fhicl::exception "type_mismatch", a missing key "cant_find"; both
// messages name the key.

#include "fhiclcpp/detail/Value.h"
#include "fhiclcpp/exception.h"

#include <complex>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace fhicl {

class ParameterSet;

namespace detail {

// Conversions from a value; `key` names it in error messages.
void decode(Value const& v, std::string const& key, bool& out);
void decode(Value const& v, std::string const& key, double& out);
void decode(Value const& v, std::string const& key, float& out);
void decode(Value const& v, std::string const& key, std::complex<double>& out);
void decode(Value const& v, std::string const& key, std::complex<float>& out);
void decode(Value const& v, std::string const& key, std::string& out);
void decode(Value const& v, std::string const& key, ParameterSet& out);

// An integer literal split into sign and magnitude, so that every value of
// every integer type is representable before its range is checked.
struct IntegerLiteral {
  bool negative;
  std::uint64_t magnitude;
};
IntegerLiteral integer_literal(Value const& v, std::string const& key);
[[noreturn]] void throw_out_of_range(Value const& v, std::string const& key, char const* why);

template <class T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>> decode(Value const& v,
                                                                            std::string const& key,
                                                                            T& out)
{
  IntegerLiteral const lit = integer_literal(v, key);
  using U = std::make_unsigned_t<T>;
  if constexpr (std::is_unsigned_v<T>) {
    if (lit.negative && lit.magnitude != 0)
      throw_out_of_range(v, key, "negative value for an unsigned type");
    if (lit.magnitude > std::numeric_limits<T>::max())
      throw_out_of_range(v, key, "value out of range");
    out = static_cast<T>(lit.magnitude);
  }
  else {
    std::uint64_t const max_magnitude =
      static_cast<U>(std::numeric_limits<T>::max()) + std::uint64_t{lit.negative ? 1u : 0u};
    if (lit.magnitude > max_magnitude)
      throw_out_of_range(v, key, "value out of range");
    // Two's complement negation in the unsigned type avoids overflowing T.
    U const bits = lit.negative ? static_cast<U>(U{0} - static_cast<U>(lit.magnitude))
                                : static_cast<U>(lit.magnitude);
    out = static_cast<T>(bits);
  }
}

Value const& sequence_items_check(Value const& v, std::string const& key);

template <class T>
void decode(Value const& v, std::string const& key, std::vector<T>& out)
{
  sequence_items_check(v, key);
  std::vector<T> result;
  result.reserve(v.items.size());
  for (std::size_t i = 0; i != v.items.size(); ++i) {
    T element{};
    decode(v.items[i], key + "[" + std::to_string(i) + "]", element);
    result.push_back(std::move(element));
  }
  out = std::move(result);
}

// Conversions to a value, for put.
Value encode(bool b);
Value encode(double d);
Value encode(std::complex<double> const& z);
inline Value encode(std::complex<float> const& z) { return encode(std::complex<double>{z}); }
Value encode(std::string const& s);
Value encode(char const* s);
Value encode(ParameterSet const& p);
Value encode_signed(long long n);
Value encode_unsigned(unsigned long long n);

template <class T>
std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, Value> encode(T n)
{
  if constexpr (std::is_signed_v<T>)
    return encode_signed(n);
  else
    return encode_unsigned(n);
}

inline Value encode(float f) { return encode(static_cast<double>(f)); }

template <class T>
Value encode(std::vector<T> const& seq)
{
  std::vector<Value> items;
  items.reserve(seq.size());
  for (auto const& element : seq)
    items.push_back(encode(static_cast<T const&>(element)));
  return Value{std::move(items)};
}

} // namespace detail

class ParameterSet {
public:
  template <class T>
  T get(std::string const& key) const
  {
    T result{};
    detail::decode(value_at(key), key, result);
    return result;
  }

  template <class T>
  T get(std::string const& key, T const& default_value) const
  {
    detail::Value const* v = find_value(key);
    if (v == nullptr)
      return default_value;
    T result{};
    detail::decode(*v, key, result);
    return result;
  }

  // True and `value` set when the key exists; a value that does not convert
  // still throws.
  template <class T>
  bool get_if_present(std::string const& key, T& value) const
  {
    detail::Value const* v = find_value(key);
    if (v == nullptr)
      return false;
    T result{};
    detail::decode(*v, key, result);
    value = std::move(result);
    return true;
  }

  bool has_key(std::string const& key) const { return find_value(key) != nullptr; }
  // What the key holds; false when it is missing.
  bool is_key_to_table(std::string const& key) const { return holds(key, detail::Value::Kind::Table); }
  bool is_key_to_sequence(std::string const& key) const { return holds(key, detail::Value::Kind::Sequence); }
  bool is_empty() const { return names_.empty(); }

  // The names of this table, in the order they were first defined.
  std::vector<std::string> get_names() const;

  // Sets the value at `key`, replacing one that is there and creating the
  // tables on a dotted path; an index one past the end of a sequence
  // appends the element.
  template <class T>
  void put(std::string const& key, T const& value)
  {
    put_value(key, detail::encode(value));
  }
  void put(std::string const& key, char const* value) { put_value(key, detail::encode(value)); }

  // The table in the job-file language; reading it back gives an equal set.
  std::string to_string() const;

  friend bool operator==(ParameterSet const& a, ParameterSet const& b);
  friend bool operator!=(ParameterSet const& a, ParameterSet const& b) { return !(a == b); }

  // Low-level access, used by the job-file reader.
  detail::Value const* find_value(std::string const& key) const;
  detail::Value* find_mutable(std::string const& key)
  {
    return const_cast<detail::Value*>(static_cast<ParameterSet const*>(this)->find_value(key));
  }
  void put_value(std::string const& key, detail::Value value);
  bool erase(std::string const& name);
  // Removes the table member at a path ("a.b", "s[1].c"); false when there
  // is none.
  bool erase_key(std::string const& key);

private:
  bool holds(std::string const& key, detail::Value::Kind kind) const
  {
    detail::Value const* v = find_value(key);
    return v != nullptr && v->kind == kind;
  }
  detail::Value const& value_at(std::string const& key) const;
  detail::Value* find_or_create(std::string const& key);

  // Each member with the place of its first definition, and the names by
  // that place: erasing a member costs no more than defining one, however
  // many the table holds.
  struct Member {
    detail::Value value;
    std::uint64_t place;
  };
  std::map<std::string, Member> values_;
  std::map<std::uint64_t, std::string> names_;
  std::uint64_t next_place_ = 0;
};

} // namespace fhicl

#endif
