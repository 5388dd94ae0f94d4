/*
 * Implements typed reading, writing, rendering and comparison of nested configuration tables. A
 * read splits the key into steps, walks tables and sequences to a Value, and a decode overload
 * converts it or throws. A write encodes the C++ value first, then finds or creates the slot it
 * goes into. Numbers are held as canonical text, so comparison and rendering work on text rather
 * than on machine numbers. Each table keeps values_ by name and names_ by place of definition; the
 * two maps must change together, since listing, rendering and comparison follow names_.
 */
#include "fhiclcpp/ParameterSet.h"

#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace fhicl {

namespace {

using detail::Value;

// One step of a key path: a table member or a sequence element.
struct KeyStep {
  std::string name; // empty for an element
  // Has a meaning just for an element; a named step carries 0.
  std::size_t index;
};

// "a.b[2].c" -> a, b, [2], c. False for a malformed key.
bool split_key(std::string const& key, std::vector<KeyStep>& steps)
{
  // The outer loop reads one dotted part, the inner one its indices: "a[1][2].b" gives a, [1],
  // [2], b. The first step is a name in any key that passes, which the walks below rely on. On
  // false, steps may hold the parts read so far.
  std::size_t i = 0;
  while (true) {
    std::size_t const start = i;
    while (i != key.size() && key[i] != '.' && key[i] != '[' && key[i] != ']')
      ++i;
    // An empty name is malformed, which refuses "", ".a", "a..b", "a." and "[1]".
    if (i == start)
      return false;
    steps.push_back(KeyStep{key.substr(start, i - start), 0});
    while (i != key.size() && key[i] == '[') {
      std::size_t const close = key.find(']', i);
      if (close == std::string::npos || close == i + 1)
        return false;
      std::size_t index = 0;
      auto const [end, ec] = std::from_chars(key.data() + i + 1, key.data() + close, index);
      // The whole text between the brackets must be digits that fit size_t, so "[1x]" and "[-1]"
      // fail.
      if (ec != std::errc{} || end != key.data() + close)
        return false;
      steps.push_back(KeyStep{std::string{}, index});
      i = close + 1;
    }
    if (i == key.size())
      return true;
    // After a name and its indices just a dot may follow; "a[1]b" and "a]" end here.
    if (key[i] != '.')
      return false;
    ++i;
  }
}

// A key step that a put can create: a member named like the job-file
// language's names, so that to_string() reads back, or an element.
bool names_a_member_or_element(KeyStep const& step)
{
  auto const name_start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  // Lookups do not apply this test, find_or_create() does: "x_1" passes, "1x" and "a-b" do not.
  if (step.name.empty())
    return true;
  if (!name_start(step.name[0]))
    return false;
  return std::all_of(step.name.begin(), step.name.end(),
                     [&](char c) { return name_start(c) || (c >= '0' && c <= '9'); });
}

// Sequences and tables are named by kind alone, so a message stays short however much they hold.
std::string describe(Value const& v)
{
  switch (v.kind) {
    case Value::Kind::Nil: return "nil";
    case Value::Kind::Sequence: return "a sequence";
    case Value::Kind::Table: return "a table";
    case Value::Kind::String: return "the string \"" + v.atom + "\"";
    case Value::Kind::Id: return "the identifier @id::" + v.atom;
    default: return "the " + std::string{kind_name(v.kind)} + " " + v.atom;
  }
}

[[noreturn]] void throw_mismatch(Value const& v, std::string const& key, char const* expected)
{
  // For the string "abc" read as an integer under n this gives: key "n": expected an integer,
  // found the string "abc".
  throw fhicl::exception(type_mismatch) << "key \"" << key << "\": expected " << expected << ", found "
                                        << describe(v);
}

// Goes character by character, so an added backslash is not escaped again; characters outside the
// five cases are copied as they are.
void append_quoted(std::string& out, std::string const& text)
{
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
}

// Declared ahead because tables and values render each other recursively.
void append_table(std::string& out, ParameterSet const& table);

void append_value(std::string& out, Value const& v)
{
  switch (v.kind) {
    case Value::Kind::Nil: out += "nil"; break;
    case Value::Kind::Bool:
    case Value::Kind::Number:
    case Value::Kind::Complex: out += v.atom; break;
    case Value::Kind::Id: out += "@id::" + v.atom; break;
    case Value::Kind::String: append_quoted(out, v.atom); break;
    case Value::Kind::Sequence:
      out += '[';
      for (std::size_t i = 0; i != v.items.size(); ++i) {
        if (i != 0)
          out += ", ";
        append_value(out, v.items[i]);
      }
      out += ']';
      break;
    case Value::Kind::Table:
      // append_table() ends each definition with a blank, so the closing brace needs none: "{ b: 2
      // }" for one member, "{ }" for an empty table.
      out += "{ ";
      append_table(out, *v.table);
      out += '}';
      break;
  }
}

void append_table(std::string& out, ParameterSet const& table)
{
  for (auto const& name : table.get_names()) {
    out += name;
    out += ": ";
    append_value(out, *table.find_value(name));
    out += ' ';
  }
}

bool equal(Value const& a, Value const& b)
{
  // Atoms compare as text, so nan equals nan, while the number 5 and the string "5" differ by
  // kind. The size check lets the loop index both sequences.
  if (a.kind != b.kind || a.atom != b.atom || a.items.size() != b.items.size())
    return false;
  for (std::size_t i = 0; i != a.items.size(); ++i)
    if (!equal(a.items[i], b.items[i]))
      return false;
  if (a.kind == Value::Kind::Table)
    return *a.table == *b.table;
  return true;
}

// The text a number reads from: a number's own, or that of a string or
// identifier which is written like a number.
bool number_text_of(Value const& v, std::string& text)
{
  if (v.kind == Value::Kind::Number) {
    text = v.atom;
    return true;
  }
  // The canonical form serves just as a test; the caller gets the atom as written, so the parsers
  // that follow must accept spellings that are not canonical.
  std::string canonical;
  if ((v.kind == Value::Kind::String || v.kind == Value::Kind::Id) &&
      detail::canonical_number(v.atom, canonical) != detail::NumberText::not_number) {
    text = v.atom;
    return true;
  }
  return false;
}

// The shortest text that reads back as `d`, in canonical form.
std::string canonical_double(double d)
{
  // Infinities and nan are spelled out here because std::to_chars writes "inf", not the language's
  // "infinity". The sign of a nan is dropped.
  if (std::isnan(d))
    return "nan";
  if (std::isinf(d))
    return d < 0 ? "-infinity" : "infinity";
  // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308, so
  // the buffer cannot run out.
  char buffer[64];
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string canonical;
  detail::canonical_number(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), canonical);
  return canonical;
}

// Parses text, which may be one half of a complex number; v and key are there for the error
// message, which shows the whole value. The two failing cases do not fall through, since both
// calls throw.
double float_part(Value const& v, std::string const& key, std::string_view text)
{
  double d = 0;
  switch (detail::parse_float_text(text, d)) {
    case detail::FloatParse::ok: break;
    case detail::FloatParse::not_number: throw_mismatch(v, key, "a number");
    case detail::FloatParse::out_of_range: detail::throw_out_of_range(v, key, "value out of range");
  }
  return d;
}

} // namespace

namespace detail {

void decode(Value const& v, std::string const& key, bool& out)
{
  // Numbers and nil are refused, so 1 does not read as true.
  bool const is_text = v.kind == Value::Kind::Bool || v.kind == Value::Kind::String || v.kind == Value::Kind::Id;
  if (!is_text || (v.atom != "true" && v.atom != "false"))
    throw_mismatch(v, key, "a boolean");
  out = v.atom == "true";
}

void decode(Value const& v, std::string const& key, double& out)
{
  std::string text;
  if (!number_text_of(v, text))
    throw_mismatch(v, key, "a number");
  out = float_part(v, key, text);
}

void decode(Value const& v, std::string const& key, float& out)
{
  double d;
  decode(v, key, d);
  // Infinity and nan pass through; a finite value such as 1e39 must be refused before the cast,
  // which is undefined for values beyond float's range. Lost precision is accepted.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    throw_out_of_range(v, key, "value out of range");
  out = static_cast<float>(d);
}

void decode(Value const& v, std::string const& key, std::complex<double>& out)
{
  // A plain number is a complex one with no imaginary part: 5 reads as (5, 0).
  std::string text;
  if (number_text_of(v, text)) {
    out = {float_part(v, key, text), 0.0};
    return;
  }
  // Stays empty for booleans, nil, sequences and tables, which leads to the mismatch below.
  std::optional<std::string> canonical;
  if (v.kind == Value::Kind::Complex)
    canonical = v.atom;
  else if (v.kind == Value::Kind::String || v.kind == Value::Kind::Id)
    canonical = canonical_complex(v.atom);
  // Both views point into canonical, which has to outlive the parsing of the two parts.
  std::string_view re, im;
  if (!canonical || !split_complex(*canonical, re, im))
    throw_mismatch(v, key, "a complex number");
  out = {float_part(v, key, re), float_part(v, key, im)};
}

void decode(Value const& v, std::string const& key, std::complex<float>& out)
{
  std::complex<double> z;
  decode(v, key, z);
  // The same limit as for a single float, applied to each part.
  auto const fits = [](double d) { return !std::isfinite(d) || std::fabs(d) <= std::numeric_limits<float>::max(); };
  if (!fits(z.real()) || !fits(z.imag()))
    throw_out_of_range(v, key, "value out of range");
  out = {static_cast<float>(z.real()), static_cast<float>(z.imag())};
}

void decode(Value const& v, std::string const& key, std::string& out)
{
  switch (v.kind) {
    case Value::Kind::Sequence: throw_mismatch(v, key, "a string");
    case Value::Kind::Table: throw_mismatch(v, key, "a string");
    // Nil is spelled out rather than taken from its atom.
    case Value::Kind::Nil: out = "nil"; return;
    default: out = v.atom;
  }
}

void decode(Value const& v, std::string const& key, ParameterSet& out)
{
  if (v.kind != Value::Kind::Table)
    throw_mismatch(v, key, "a table");
  // The caller gets a copy, so changing the result leaves this set alone.
  out = *v.table;
}

IntegerLiteral integer_literal(Value const& v, std::string const& key)
{
  std::string text;
  if (!number_text_of(v, text))
    throw_mismatch(v, key, "an integer");
  IntegerLiteral lit{};
  // Checks just that the magnitude fits 64 bits; the decode template then applies the target
  // type's range. Reading 300 as std::uint8_t passes here and throws there, as 300 exceeds 255.
  switch (parse_integer_text(text, lit)) {
    case IntegerParse::ok: break;
    case IntegerParse::not_integer: throw_mismatch(v, key, "an integer");
    case IntegerParse::out_of_range: throw_out_of_range(v, key, "value out of range");
  }
  return lit;
}

void throw_out_of_range(Value const& v, std::string const& key, char const* why)
{
  throw fhicl::exception(type_mismatch) << "key \"" << key << "\": " << why << " (" << describe(v) << ")";
}

Value const& sequence_items_check(Value const& v, std::string const& key)
{
  // The vector decode calls this before it touches items, so an atom or a table is refused instead
  // of reading as an empty vector.
  if (v.kind != Value::Kind::Sequence)
    throw_mismatch(v, key, "a sequence");
  return v;
}

Value encode(bool b) { return Value{Value::Kind::Bool, b ? "true" : "false"}; }

Value encode(double d)
{
  return Value{Value::Kind::Number, canonical_double(d)};
}

Value encode(std::complex<double> const& z)
{
  return Value{Value::Kind::Complex, "(" + canonical_double(z.real()) + "," + canonical_double(z.imag()) + ")"};
}

// The kind stays String even for text like "32"; reading it as an integer still works through
// number_text_of().
Value encode(std::string const& s) { return Value{Value::Kind::String, s}; }

Value encode(char const* s) { return Value{Value::Kind::String, s}; }

Value encode(ParameterSet const& p) { return Value{p}; }

// The decimal text is stored without passing through canonical_number(), so it has to be canonical
// already for equal() to match it with a number read from a file.
Value encode_signed(long long n) { return Value{Value::Kind::Number, std::to_string(n)}; }

Value encode_unsigned(unsigned long long n) { return Value{Value::Kind::Number, std::to_string(n)}; }

} // namespace detail

Value const* ParameterSet::find_value(std::string const& key) const
{
  // A malformed key counts as a missing one here, so value_at() reports both as "cant_find".
  std::vector<KeyStep> steps;
  if (!split_key(key, steps))
    return nullptr;
  ParameterSet const* table = this;
  Value const* current = nullptr;
  for (auto const& step : steps) {
    if (!step.name.empty()) {
      if (table == nullptr)
        return nullptr;
      auto const it = table->values_.find(step.name);
      if (it == table->values_.end())
        return nullptr;
      current = &it->second.value;
    }
    else {
      // current is set by now, because split_key() puts a name before any index.
      if (current->kind != Value::Kind::Sequence || step.index >= current->items.size())
        return nullptr;
      current = &current->items[step.index];
    }
    // Null for anything but a table, so a name step after an atom or a sequence ends the walk.
    table = current->kind == Value::Kind::Table ? current->table.get() : nullptr;
  }
  return current;
}

std::vector<std::string> ParameterSet::get_names() const
{
  std::vector<std::string> names;
  names.reserve(names_.size());
  // The map is ordered by place, which gives the order of definition. A replaced value keeps its
  // place; one erased and put again moves to the end.
  for (auto const& placed : names_)
    names.push_back(placed.second);
  return names;
}

Value const& ParameterSet::value_at(std::string const& key) const
{
  if (Value const* v = find_value(key))
    return *v;
  throw fhicl::exception(cant_find) << "can't find key \"" << key << "\"";
}

Value* ParameterSet::find_or_create(std::string const& key)
{
  std::vector<KeyStep> steps;
  // Both tests come before the first change, so a bad key needs no undoing.
  if (!split_key(key, steps) || !std::all_of(steps.begin(), steps.end(), names_a_member_or_element))
    throw fhicl::exception(cant_find) << "malformed key \"" << key << "\"";
  // The first change a put makes holds all its later ones (a member it adds,
  // an element it appends, or a nil it turns into a table), so undoing it
  // undoes a put that fails half way and leaves the set as it was.
  ParameterSet* added_to = nullptr;
  std::string added_name;
  Value* appended_to = nullptr;
  Value* nil_made_table = nullptr;
  bool changed = false;
  try {
    ParameterSet* table = this;
    Value* current = nullptr;
    std::string path;
    for (std::size_t i = 0; i != steps.size(); ++i) {
      auto const& step = steps[i];
      if (!step.name.empty()) {
        if (table == nullptr)
          throw fhicl::exception(type_mismatch) << "cannot set key \"" << key << "\": \"" << path
                                                << "\" is not a table";
        auto it = table->values_.find(step.name);
        if (it == table->values_.end()) {
          // The member starts as a placeholder that a later step or put_value() fills, and it
          // takes the next place in both maps.
          it = table->values_.emplace(step.name, Member{Value{}, table->next_place_}).first;
          table->names_.emplace(table->next_place_++, step.name);
          if (!changed) {
            added_to = table;
            added_name = step.name;
            changed = true;
          }
        }
        current = &it->second.value;
        path += (path.empty() ? "" : ".") + step.name;
      }
      else {
        // Must be worked out before the append changes the size. With two elements, index 2
        // appends, while index 3 fails the check below.
        bool const appends = current->kind == Value::Kind::Sequence && step.index == current->items.size();
        if (appends) {
          current->items.emplace_back();
          if (!changed) {
            appended_to = current;
            changed = true;
          }
        }
        if (current->kind != Value::Kind::Sequence || step.index >= current->items.size())
          throw fhicl::exception(cant_find) << "cannot set key \"" << key << "\": \"" << path
                                            << "\" has no element " << step.index;
        current = &current->items[step.index];
        path += "[" + std::to_string(step.index) + "]";
      }
      bool const last = i + 1 == steps.size();
      // Just a nil followed by a name turns into a table. For "a.b" a missing a is created and
      // converted here, whereas an a holding 5 is kept and the next step throws.
      if (!last && !steps[i + 1].name.empty() && current->kind == Value::Kind::Nil) {
        *current = Value{ParameterSet{}}; // a new intermediate table
        if (!changed) {
          nil_made_table = current;
          changed = true;
        }
      }
      table = current->kind == Value::Kind::Table ? current->table.get() : nullptr;
    }
    return current;
  }
  catch (...) {
    // At most one of the pointers is set. Putting "a.b[0]" into an empty set adds a and b, then
    // fails because b is no sequence; erasing a removes both.
    if (added_to != nullptr)
      added_to->erase(added_name);
    else if (appended_to != nullptr)
      appended_to->items.pop_back();
    else if (nil_made_table != nullptr)
      *nil_made_table = Value{};
    throw;
  }
}

void ParameterSet::put_value(std::string const& key, Value value)
{
  // If this throws, no value has been assigned yet.
  Value* slot = find_or_create(key);
  *slot = std::move(value);
}

bool ParameterSet::erase(std::string const& name)
{
  auto const it = values_.find(name);
  if (it == values_.end())
    return false;
  // The place is read through the iterator, so the name has to go before values_.erase()
  // invalidates it. Gaps left among the places do no harm, as just their order counts.
  names_.erase(it->second.place);
  values_.erase(it);
  return true;
}

bool ParameterSet::erase_key(std::string const& key)
{
  std::vector<KeyStep> steps;
  // Elements cannot be erased: a key that ends in an index gives false.
  if (!split_key(key, steps) || steps.back().name.empty())
    return false;
  // For "s[1].c" the name is c; cutting it and its dot off the key leaves "s[1]" for the parent
  // lookup below.
  std::string const& name = steps.back().name;
  if (steps.size() == 1)
    return erase(name);
  // The member's table; found through the const lookup, which walks this set.
  Value const* parent = find_value(key.substr(0, key.size() - name.size() - 1));
  if (parent == nullptr || parent->kind != Value::Kind::Table)
    return false;
  return parent->table->erase(name);
}

std::string ParameterSet::to_string() const
{
  std::string out;
  append_table(out, *this);
  // An empty set renders as empty text, and pop_back() on that would be undefined.
  if (!out.empty())
    out.pop_back(); // the blank after the last definition
  return out;
}

bool operator==(ParameterSet const& a, ParameterSet const& b)
{
  if (a.names_.size() != b.names_.size())
    return false;
  // Walks both sets in order of definition, so equal members in a different order make the sets
  // unequal. The place numbers are not compared, so earlier erasures do not matter.
  for (auto ia = a.names_.begin(), ib = b.names_.begin(); ia != a.names_.end(); ++ia, ++ib)
    if (ia->second != ib->second || !equal(a.values_.at(ia->second).value, b.values_.at(ib->second).value))
      return false;
  return true;
}

} // namespace fhicl
