#include "Reader.h"

#include "number_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace fhicl::detail {

namespace {

// Limits that keep hostile input from exhausting the stack or memory.
constexpr int kMaxNesting = 200;          // tables, sequences and key steps
constexpr std::size_t kMaxIncludeDepth = 32;
// 64 * 2^20 = 67108864 bytes. load_file applies it to one file, count_bytes to the sum of included
// text, values and referenced copies.
constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

// These tests take an int so that the -1 peek() gives at the end can be passed in; it matches none
// of them.
bool is_name_start(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(int c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_word_char(int c) { return is_name_char(c) || c == '.' || c == '+' || c == '-'; }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string directory_of(std::string const& path)
{
  // "cfg/job.fcl" gives "cfg", "/job.fcl" gives "/" and "job.fcl" gives ".".
  auto const slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_regular_file(std::string const& path)
{
  struct stat st;
  // stat follows symbolic links, so a link to a file counts; directories, pipes and devices do
  // not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One file (or string) being read, with its position.
struct Source {
  explicit Source(SourceText t) : text{std::move(t)} {}
  SourceText text;
  std::size_t pos = 0;
  int line = 1;
  int column = 1;
  bool line_blank = true; // nothing but white space so far on this line
};

// A value and how deeply it nests; `erase` for the value @erase.
struct Parsed {
  Value value;
  int depth;
  bool erase = false;
};

using Protection = Value::Protection;

// Where definitions go: the document itself (whose prolog definitions are
// dropped at the end) or a table being read.
struct Scope {
  ParameterSet& table;
  bool top;
  bool in_prolog;
};

// Clears the protection of a value and of everything inside it: a copy made
// by a reference or a splice is a new definition, free to be redefined.
void unprotect(Value& v)
{
  v.protection = Protection::none;
  for (auto& item : v.items)
    unprotect(item);
  if (v.table)
    for (auto const& name : v.table->get_names())
      unprotect(*v.table->find_mutable(name));
}

// The strongest protection on the way to `key`: of the value itself or of a
// table or sequence it lies in.
Protection protection_on_path(ParameterSet const& table, std::string const& key)
{
  Protection strongest = Protection::none;
  for (std::size_t end = 0; end <= key.size(); ++end) {
    if (end != key.size() && key[end] != '.' && key[end] != '[')
      continue;
    Value const* v = table.find_value(key.substr(0, end));
    if (v == nullptr)
      break;
    strongest = std::max(strongest, v->protection);
  }
  return strongest;
}

class Reader {
public:
  Reader(SourceText top, std::vector<std::string>* files_read) : files_read_{files_read}
  {
    if (files_read_ != nullptr)
      files_read_->push_back(top.name);
    sources_.push_back(std::make_unique<Source>(std::move(top)));
  }

  ParameterSet read()
  {
    bool in_prolog = false;
    while (true) {
      skip_space();
      if (peek() < 0)
        break;
      std::string const where = location();
      Scope const scope{doc_, true, in_prolog};
      if (peek() == '@') {
        body_started_ = body_started_ || !in_prolog;
        read_table_splice(scope, where);
        continue;
      }
      int steps = 0;
      std::string const path = read_key(steps);
      if (path == "BEGIN_PROLOG") {
        if (in_prolog)
          fail(where, "BEGIN_PROLOG inside a prolog");
        if (body_started_)
          fail(where, "BEGIN_PROLOG after the first definition outside a prolog; prologs must come first");
        in_prolog = true;
        continue;
      }
      if (path == "END_PROLOG") {
        if (!in_prolog)
          fail(where, "END_PROLOG without BEGIN_PROLOG");
        in_prolog = false;
        continue;
      }
      std::string const first = path.substr(0, path.find_first_of(".["));
      if (first == "BEGIN_PROLOG" || first == "END_PROLOG")
        fail(where, first + " is reserved and cannot start a key");
      body_started_ = body_started_ || !in_prolog;
      read_definition(scope, path, steps, where);
    }
    if (in_prolog)
      fail(location(), "missing END_PROLOG");
    for (auto const& name : prolog_names_)
      if (body_names_.count(name) == 0)
        doc_.erase(name);
    return std::move(doc_);
  }

private:
  Source& src() { return *sources_.back(); }

  // The next character of the current source, -1 at its end. Tokens never
  // run from one file into another.
  int peek(std::size_t ahead = 0)
  {
    Source& s = src();
    std::size_t const at = s.pos + ahead;
    // Going through unsigned char keeps bytes from 0x80 up from turning negative and looking like
    // the end.
    return at < s.text.text.size() ? static_cast<unsigned char>(s.text.text[at]) : -1;
  }

  void advance()
  {
    // Needs a character to be there; callers peek first. Columns count bytes, so a multi-byte
    // character takes up several.
    Source& s = src();
    char const c = s.text.text[s.pos++];
    if (c == '\n') {
      ++s.line;
      s.column = 1;
      s.line_blank = true;
    }
    else {
      ++s.column;
      if (!is_blank(static_cast<unsigned char>(c)))
        s.line_blank = false;
    }
  }

  bool looking_at(char const* word)
  {
    for (std::size_t i = 0; word[i] != '\0'; ++i)
      if (peek(i) != static_cast<unsigned char>(word[i]))
        return false;
    return true;
  }

  std::string location()
  {
    Source const& s = src();
    std::string where = s.text.name + ":" + std::to_string(s.line) + ":" + std::to_string(s.column);
    // Runs outward from the source that included the current one. Testing before the decrement
    // keeps the unsigned index from wrapping; with a single source the body is not entered.
    for (std::size_t i = sources_.size() - 1; i-- > 0;)
      where += " (included from " + sources_[i]->text.name + ":" + std::to_string(sources_[i]->line) + ")";
    return where;
  }

  [[noreturn]] void fail(std::string const& where, std::string const& what)
  {
    throw fhicl::exception(parse_error) << where << ": " << what;
  }

  std::string describe_next()
  {
    int const c = peek();
    if (c < 0)
      return "end of file";
    if (c < 0x20 || c >= 0x7f) {
      std::ostringstream os;
      os << "byte 0x" << std::hex << c;
      return os.str();
    }
    return std::string{"'"} + static_cast<char>(c) + "'";
  }

  void skip_line()
  {
    while (peek() >= 0 && peek() != '\n')
      advance();
  }

  // Skips white space and comments, follows includes and returns to the
  // including file at the end of an included one.
  void skip_space()
  {
    while (true) {
      int const c = peek();
      if (c < 0) {
        // The top source is never popped, so src() stays valid and the end of all input shows as a
        // negative peek().
        if (sources_.size() == 1)
          return;
        sources_.pop_back();
        continue;
      }
      // An include counts only as the first thing on its line; after "a: 1" the same text is a
      // comment. Its test must come before the comment test, which would match the '#' too.
      if (is_blank(c))
        advance();
      else if (c == '#' && src().line_blank && looking_at("#include"))
        include();
      else if (c == '#' || (c == '/' && peek(1) == '/'))
        skip_line();
      else
        return;
    }
  }

  void include()
  {
    std::string const where = location();
    for (int i = 0; i != 8; ++i) // "#include"
      advance();
    if (peek() != ' ' && peek() != '\t')
      fail(where, "expected a blank and a quoted file name after #include");
    while (peek() == ' ' || peek() == '\t')
      advance();
    if (peek() != '"')
      fail(location(), "expected a quoted file name after #include, found " + describe_next());
    std::string const name = read_quoted();
    while (peek() == ' ' || peek() == '\t' || peek() == '\r')
      advance();
    if (peek() >= 0 && peek() != '\n' && peek() != '#' && !(peek() == '/' && peek(1) == '/'))
      fail(location(), "unexpected " + describe_next() + " after #include \"" + name + "\"");

    if (sources_.size() > kMaxIncludeDepth)
      fail(where, "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    SourceText text;
    try {
      text = load_file(resolve_include(name, src().text.dir));
    }
    catch (fhicl::exception const& e) {
      fail(where, e.explain_self());
    }
    for (auto const& open : sources_)
      if (!open->text.canonical.empty() && open->text.canonical == text.canonical)
        fail(where, "include cycle: \"" + name + "\" is already being read");
    count_bytes(text.text.size(), where);
    if (files_read_ != nullptr)
      files_read_->push_back(text.name);
    sources_.push_back(std::make_unique<Source>(std::move(text)));
  }

  void count_bytes(std::size_t bytes, std::string const& where)
  {
    // The total never goes down, so overridden values still count.
    bytes_ += bytes;
    if (bytes_ > kMaxDocumentBytes)
      fail(where, "configuration larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB");
  }

  void check_depth(int depth, std::string const& where)
  {
    if (depth > kMaxNesting)
      fail(where, "values nested more than " + std::to_string(kMaxNesting) + " deep");
  }

  // A quoted string. In double quotes backslash escapes are read; in single
  // quotes every character up to the closing quote stands as it is.
  std::string read_quoted()
  {
    std::string const where = location();
    int const quote = peek();
    advance(); // the opening quote
    std::string out;
    while (true) {
      int const c = peek();
      if (c < 0 || c == '\n')
        fail(where, "unterminated string");
      advance();
      if (c == quote)
        return out;
      if (c != '\\' || quote == '\'') {
        out += static_cast<char>(c);
        continue;
      }
      switch (peek()) {
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: fail(location(), "unknown escape \\" + describe_next() + " in string");
      }
      advance();
    }
  }

  // '@', a name and the "::" after it if there is one: "@local::", "@nil".
  std::string read_at_word()
  {
    std::string tag = "@";
    advance();
    while (is_name_char(peek())) {
      tag += static_cast<char>(peek());
      advance();
    }
    if (peek() == ':' && peek(1) == ':') {
      tag += "::";
      advance();
      advance();
    }
    return tag;
  }

  // name ( '.' name | '[' digits ']' )*, with no blanks inside.
  std::string read_key(int& steps)
  {
    // Tested apart from the loop so that the message about a '.' appears only after one.
    if (!is_name_start(peek()))
      fail(location(), "expected a name, found " + describe_next());
    std::string key;
    // Counts names and indexes alike: "a.s[1]" has 3 steps.
    steps = 0;
    while (true) {
      if (!is_name_start(peek()))
        fail(location(), "expected a name after '.', found " + describe_next());
      while (is_name_char(peek())) {
        key += static_cast<char>(peek());
        advance();
      }
      ++steps;
      while (peek() == '[') {
        key += '[';
        advance();
        if (!(peek() >= '0' && peek() <= '9'))
          fail(location(), "expected an index, found " + describe_next());
        while (peek() >= '0' && peek() <= '9') {
          key += static_cast<char>(peek());
          advance();
        }
        if (peek() != ']')
          fail(location(), "expected ']', found " + describe_next());
        key += ']';
        advance();
        ++steps;
      }
      if (peek() != '.')
        return key;
      key += '.';
      advance();
    }
  }

  // After a key: an optional protection, ':' and the value, defined in
  // `scope`. Returns the depth of the value.
  int read_definition(Scope const& scope, std::string const& key, int steps, std::string const& where)
  {
    skip_space();
    Protection protection = Protection::none;
    if (peek() == '@') {
      std::string const at = location();
      std::string const tag = read_at_word();
      if (tag == "@protect_ignore")
        protection = Protection::ignore;
      else if (tag == "@protect_error")
        protection = Protection::error;
      else
        fail(at, "expected ':' or a protection after \"" + key + "\", found " + tag);
      skip_space();
    }
    if (peek() != ':')
      fail(location(), "expected ':' after \"" + key + "\", found " + describe_next());
    advance();
    Parsed parsed = read_value(true);
    check_depth(depth_ + steps + parsed.depth, where);
    int const depth = parsed.depth;
    if (parsed.erase && protection != Protection::none)
      fail(where, "\"" + key + "\" cannot be both protected and erased");
    define(scope, key, steps, std::move(parsed), protection, where);
    return depth;
  }

  // Stores a definition, or the erasure of one, unless a protection on its
  // way forbids it.
  void define(Scope const& scope, std::string const& key, int steps, Parsed parsed, Protection protection,
              std::string const& where)
  {
    ParameterSet& table = scope.table;
    switch (protection_on_path(table, key)) {
      case Protection::none: break;
      case Protection::ignore: return;
      case Protection::error:
        fail(where, "\"" + key + "\" is protected with @protect_error and cannot be " +
                      (parsed.erase ? "erased" : "redefined"));
    }
    std::string const first = key.substr(0, key.find_first_of(".["));
    bool const body = scope.top && !scope.in_prolog;
    if (body && steps > 1 && body_names_.count(first) == 0 && prolog_names_.count(first) != 0) {
      // A table of the prolog that the body has not defined: the body's
      // own starts empty, without the prolog's other entries.
      if (parsed.erase)
        return;
      table.erase(first);
    }
    if (parsed.erase) {
      if (key.back() == ']')
        fail(where, "@erase of a sequence element (\"" + key + "\") is not supported");
      table.erase_key(key);
      return;
    }
    parsed.value.protection = protection;
    try {
      table.put_value(key, std::move(parsed.value));
    }
    catch (fhicl::exception const& e) {
      fail(where, e.explain_self());
    }
    if (scope.top)
      (body ? body_names_ : prolog_names_).insert(first);
  }

  // The value a reference names, as it is defined at this point.
  Value const& referenced(std::string const& tag, std::string const& where, std::string& key)
  {
    int steps = 0;
    key = read_key(steps);
    Value const* target = doc_.find_value(key);
    if (target == nullptr)
      fail(where, tag + key + " names nothing defined before it");
    return *target;
  }

  // A copy of a referenced value; returns its depth.
  Parsed copy_of(Value const& target, std::string const& where)
  {
    Footprint const size = footprint(target);
    count_bytes(size.bytes, where);
    check_depth(depth_ + size.depth, where);
    Parsed copy{target, size.depth};
    unprotect(copy.value);
    return copy;
  }

  // "@table::name" among the entries of a table: defines each of the named
  // table's entries in `scope`. Returns the depth of the entries.
  int read_table_splice(Scope const& scope, std::string const& where)
  {
    std::string const tag = read_at_word();
    if (tag != "@table::")
      fail(where, "expected a name or @table::, found " + tag);
    std::string key;
    Value const& target = referenced(tag, where, key);
    if (target.kind != Value::Kind::Table)
      fail(where, tag + key + " is a " + kind_name(target.kind) + ", not a table");
    // A copy: defining an entry may replace the table being spliced.
    Parsed entries = copy_of(target, where);
    ParameterSet& table = *entries.value.table;
    for (auto const& name : table.get_names())
      define(scope, name, 1, Parsed{std::move(*table.find_mutable(name)), 0}, Protection::none, where);
    return std::max(0, entries.depth - 1);
  }

  // A value; `definition` when it is the value of a definition, where
  // @erase may stand.
  Parsed read_value(bool definition)
  {
    skip_space();
    std::string const where = location();
    count_bytes(sizeof(Value), where);
    int const c = peek();
    if (c == '{')
      return read_table();
    if (c == '[')
      return read_sequence();
    if (c == '(')
      return read_complex();
    if (c == '"' || c == '\'') {
      std::string text = read_quoted();
      count_bytes(text.size(), where);
      return Parsed{Value{Value::Kind::String, std::move(text)}, 0};
    }
    if (c == '@')
      return read_at_value(definition, where);
    if (is_word_char(c)) {
      std::string word = read_word();
      count_bytes(word.size(), where);
      std::string canonical;
      switch (canonical_number(word, canonical)) {
        case NumberText::ok: return Parsed{Value{Value::Kind::Number, std::move(canonical)}, 0};
        case NumberText::too_wide: fail_too_wide(where, word);
        case NumberText::not_number: break;
      }
      if (word == "true" || word == "false")
        return Parsed{Value{Value::Kind::Bool, std::move(word)}, 0};
      if (word == "nil")
        return Parsed{Value{}, 0};
      if (std::all_of(word.begin(), word.end(), [](char ch) { return is_name_char(static_cast<unsigned char>(ch)); }))
        return Parsed{Value{Value::Kind::String, std::move(word)}, 0};
      fail(where, "invalid value \"" + word + "\" (quote strings that are not plain names)");
    }
    fail(where, "expected a value, found " + describe_next());
  }

  [[noreturn]] void fail_too_wide(std::string const& where, std::string const& word)
  {
    fail(where, "number \"" + word + "\" is wider than " + std::to_string(kMaxRadixBits) +
                  " bits, which is not supported");
  }

  std::string read_word()
  {
    std::string word;
    while (is_word_char(peek())) {
      word += static_cast<char>(peek());
      advance();
    }
    return word;
  }

  Parsed read_at_value(bool definition, std::string const& where)
  {
    std::string const tag = read_at_word();
    if (tag == "@local::") {
      std::string key;
      return copy_of(referenced(tag, where, key), where);
    }
    if (tag == "@nil")
      return Parsed{Value{}, 0};
    if (tag == "@erase") {
      if (!definition)
        fail(where, "@erase can only be the value of a definition");
      return Parsed{Value{}, 0, true};
    }
    if (tag == "@id::") {
      std::string digits;
      while (is_name_char(peek())) {
        digits += static_cast<char>(peek());
        advance();
      }
      bool const hex = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
      });
      if (!hex)
        fail(where, "expected hex digits after @id::, found \"" + digits + "\"");
      count_bytes(digits.size(), where);
      return Parsed{Value{Value::Kind::Id, std::move(digits)}, 0};
    }
    if (tag == "@table::")
      fail(where, "@table:: can only stand among the entries of a table");
    if (tag == "@sequence::")
      fail(where, "@sequence:: can only stand among the elements of a sequence");
    if (tag == "@protect_ignore" || tag == "@protect_error")
      fail(where, tag + " can only stand between a name and its ':'");
    if (tag == "@db::")
      fail(where, "@db:: (a database reference) is not supported");
    fail(where, tag + " is not supported");
  }

  // "(re, im)": a complex number of two real ones.
  Parsed read_complex()
  {
    std::string const where = location();
    advance(); // '('
    std::string parts[2];
    for (int i = 0; i != 2; ++i) {
      skip_space();
      std::string const at = location();
      std::string const word = read_word();
      NumberText const number = canonical_number(word, parts[i]);
      if (number == NumberText::too_wide)
        fail_too_wide(at, word);
      if (number != NumberText::ok)
        fail(at, "expected a number in a complex number, found " +
                   (word.empty() ? describe_next() : "\"" + word + "\""));
      skip_space();
      char const expected = i == 0 ? ',' : ')';
      if (peek() != expected)
        fail(location(), std::string{"expected '"} + expected + "' in a complex number, found " + describe_next());
      advance();
    }
    count_bytes(parts[0].size() + parts[1].size(), where);
    return Parsed{Value{Value::Kind::Complex, "(" + parts[0] + "," + parts[1] + ")"}, 0};
  }

  Parsed read_table()
  {
    std::string const where = location();
    advance(); // '{'
    check_depth(++depth_, where);
    ParameterSet table;
    Scope const scope{table, false, false};
    // A member defined by a key of n steps nests n - 1 tables above its value.
    int depth = 0;
    while (true) {
      skip_space();
      if (peek() == '}')
        break;
      if (peek() < 0)
        fail(where, "missing '}' for this '{'");
      std::string const at = location();
      if (peek() == '@') {
        depth = std::max(depth, read_table_splice(scope, at));
        continue;
      }
      int steps = 0;
      std::string const key = read_key(steps);
      int const value_depth = read_definition(scope, key, steps, at);
      depth = std::max(depth, steps - 1 + value_depth);
    }
    advance(); // '}'
    --depth_;
    return Parsed{Value{std::move(table)}, 1 + depth};
  }

  Parsed read_sequence()
  {
    std::string const where = location();
    advance(); // '['
    check_depth(++depth_, where);
    std::vector<Value> items;
    int depth = 0;
    skip_space();
    if (peek() == ']') {
      advance();
      --depth_;
      return Parsed{Value{std::move(items)}, 1};
    }
    while (true) {
      skip_space();
      if (looking_at("@sequence::"))
        depth = std::max(depth, read_sequence_splice(items));
      else {
        Parsed element = read_value(false);
        check_depth(depth_ + element.depth, where);
        depth = std::max(depth, element.depth);
        items.push_back(std::move(element.value));
      }
      skip_space();
      if (peek() == ',') {
        advance();
        continue;
      }
      if (peek() == ']')
        break;
      if (peek() < 0)
        fail(where, "missing ']' for this '['");
      fail(location(), "expected ',' or ']' in sequence, found " + describe_next());
    }
    advance(); // ']'
    --depth_;
    return Parsed{Value{std::move(items)}, 1 + depth};
  }

  // "@sequence::name" among the elements of a sequence: appends the named
  // sequence's elements. Returns their depth.
  int read_sequence_splice(std::vector<Value>& items)
  {
    std::string const where = location();
    std::string const tag = read_at_word();
    std::string key;
    Value const& target = referenced(tag, where, key);
    if (target.kind != Value::Kind::Sequence)
      fail(where, tag + key + " is a " + kind_name(target.kind) + ", not a sequence");
    Parsed elements = copy_of(target, where);
    for (auto& element : elements.value.items)
      items.push_back(std::move(element));
    return std::max(0, elements.depth - 1);
  }

  struct Footprint {
    std::size_t bytes;
    int depth;
  };

  static Footprint footprint(Value const& v)
  {
    // Starts with the value itself and its text, then adds the children. For [[1]] the inner
    // sequence has depth 1 and the outer one 2, as read_sequence would count.
    Footprint total{sizeof(Value) + v.atom.size(), 0};
    auto add = [&total](Value const& child) {
      Footprint const f = footprint(child);
      total.bytes += f.bytes;
      total.depth = std::max(total.depth, 1 + f.depth);
    };
    for (auto const& item : v.items)
      add(item);
    if (v.table)
      for (auto const& name : v.table->get_names())
        add(*v.table->find_value(name));
    return total;
  }

  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<std::string>* files_read_;
  ParameterSet doc_;
  std::set<std::string> prolog_names_;
  std::set<std::string> body_names_;
  bool body_started_ = false;
  std::size_t bytes_ = 0;
  // Tables and sequences open around the current position.
  int depth_ = 0;
};

} // namespace

ParameterSet read_document(SourceText top, std::vector<std::string>* files_read)
{
  return Reader{std::move(top), files_read}.read();
}

SourceText load_file(std::string const& path)
{
  // Checked first because opening a directory for reading can succeed and fail only at the read.
  if (!is_regular_file(path))
    throw fhicl::exception(cant_find) << "cannot open configuration file \"" << path << "\"";
  std::ifstream in{path, std::ios::binary};
  if (!in)
    throw fhicl::exception(cant_find) << "cannot open configuration file \"" << path << "\"";
  // Read at most one byte past the limit: some files (under /proc) report no size.
  std::string text;
  char buffer[1 << 16];
  // The last read usually comes up short and sets the stream's fail state; gcount() still lets its
  // bytes in, and the next round gets none and stops.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxDocumentBytes)
      throw fhicl::exception(parse_error) << "configuration file \"" << path << "\" is larger than "
                                          << (kMaxDocumentBytes >> 20) << " MiB";
  }
  // Reaching the end also sets the fail state, so only bad() tells a real read error apart.
  if (in.bad())
    throw fhicl::exception(cant_find) << "cannot read configuration file \"" << path << "\"";
  char resolved[PATH_MAX];
  // If realpath fails, the path as given serves for the cycle check.
  std::string const canonical = ::realpath(path.c_str(), resolved) ? resolved : path;
  return SourceText{path, directory_of(path), canonical, std::move(text)};
}

std::string resolve_include(std::string const& name, std::string const& including_dir)
{
  if (!name.empty() && name.front() == '/')
    return name;
  char const* env = std::getenv("FHICL_FILE_PATH");
  // The including file's directory is searched only when the variable is not set; it is not a
  // fallback after it.
  std::string const search = env != nullptr ? env : including_dir;
  std::string::size_type start = 0;
  while (start <= search.size()) {
    // "a::b" tries a, skips the blank entry and tries b; start then passes the end of the string
    // and the loop stops. The first match wins.
    auto const colon = search.find(':', start);
    auto const end = colon == std::string::npos ? search.size() : colon;
    if (end > start) {
      std::string dir = search.substr(start, end - start);
      std::string const candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
      if (is_regular_file(candidate))
        return candidate;
    }
    start = end + 1;
  }
  throw fhicl::exception(cant_find) << "cannot find \"" << name << "\" along "
                                    << (env != nullptr ? "FHICL_FILE_PATH=" : "") << search;
}

} // namespace fhicl::detail
