/*
 * Turns job-file text into a ParameterSet in one pass of recursive descent, working directly on
 * characters. Each top-level definition goes through read_key and read_definition_value, and
 * read_value branches on the next character into tables, sequences, references and atoms. Included
 * files sit on a stack of sources that skip_space grows and shrinks, so the other methods see one
 * running text. A top-level value enters the document as soon as it is read, which lets references
 * find earlier definitions and later ones override them. Running counts of bytes and depth end the
 * read with an exception when a limit is passed.
 */
#include "Reader.h"

#include "number_text.h"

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

bool is_name(std::string const& word)
{
  if (word.empty() || !is_name_start(static_cast<unsigned char>(word[0])))
    return false;
  for (char c : word)
    if (!is_name_char(static_cast<unsigned char>(c)))
      return false;
  return true;
}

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

// A value and how deeply it nests.
struct Parsed {
  Value value;
  // 0 for an atom; read_table and read_sequence return 1 plus the depth of their deepest member.
  int depth;
};

class Reader {
public:
  explicit Reader(SourceText top) { sources_.push_back(std::make_unique<Source>(std::move(top))); }

  ParameterSet read()
  {
    bool in_prolog = false;
    while (true) {
      skip_space();
      if (peek() < 0)
        break;
      // Taken before the key is read, so later errors about this definition point at its start.
      std::string const where = location();
      int steps = 0;
      std::string const path = read_key(steps);
      if (path == "BEGIN_PROLOG") {
        if (in_prolog)
          fail(where, "BEGIN_PROLOG inside a prolog");
        in_prolog = true;
        continue;
      }
      if (path == "END_PROLOG") {
        if (!in_prolog)
          fail(where, "END_PROLOG without BEGIN_PROLOG");
        in_prolog = false;
        continue;
      }
      // For "physics.producers.daq" this is physics, the name that the clean-up at the end can
      // erase. It also catches "BEGIN_PROLOG.x", which passes the two equality tests above.
      std::string const first = path.substr(0, path.find_first_of(".["));
      if (first == "BEGIN_PROLOG" || first == "END_PROLOG")
        fail(where, first + " is reserved and cannot start a key");
      (in_prolog ? prolog_names_ : body_names_).insert(first);
      // Prolog and body definitions share doc_, which is how a reference in the body finds a
      // prolog name.
      read_definition_value(doc_, path, steps, where);
    }
    if (in_prolog)
      fail(location(), "missing END_PROLOG");
    // Prolog names can go only now, since any definition up to the last may refer to them. A name
    // the body also defines stays whole: a: { x: 1 } in the prolog and a.y: 2 in the body leave
    // both members.
    for (auto const& name : prolog_names_)
      if (body_names_.count(name) == 0)
        doc_.erase(name);
    // Moves the document out, so a Reader is good for one read.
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
    // Only a comment may follow the name. It stays unread until the included file has ended and
    // skip_space resumes here.
    if (peek() >= 0 && peek() != '\n' && peek() != '#' && !(peek() == '/' && peek(1) == '/'))
      fail(location(), "unexpected " + describe_next() + " after #include \"" + name + "\"");

    // The stack also holds the top source: at 33 entries 32 includes are open, and one more is
    // refused.
    if (sources_.size() > kMaxIncludeDepth)
      fail(where, "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    SourceText text;
    try {
      text = load_file(resolve_include(name, src().text.dir));
    }
    catch (fhicl::exception const& e) {
      // Reports the failure as a parse_error at the include's place; explain_self() leaves out the
      // inner category.
      fail(where, e.explain_self());
    }
    // Canonical paths also catch a file reached by another spelling or a link. Only open sources
    // are compared, so including a file twice in a row is allowed.
    for (auto const& open : sources_)
      if (!open->text.canonical.empty() && open->text.canonical == text.canonical)
        fail(where, "include cycle: \"" + name + "\" is already being read");
    count_bytes(text.text.size(), where);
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

  std::string read_quoted()
  {
    std::string const where = location();
    advance(); // the opening quote
    std::string out;
    while (true) {
      int const c = peek();
      // A string cannot run over a line end; a newline inside one is written \n. The error points
      // at the opening quote.
      if (c < 0 || c == '\n')
        fail(where, "unterminated string");
      advance();
      if (c == '"')
        return out;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // The escaped character is only peeked at, so an error names its position; it is consumed
      // after the switch.
      int const e = peek();
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        default: fail(location(), "unknown escape \\" + describe_next() + " in string");
      }
      advance();
    }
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

  // After a key: ':' and the value, stored into `table`.
  // Returns the depth of the value.
  int read_definition_value(ParameterSet& table, std::string const& key, int steps, std::string const& where)
  {
    skip_space();
    if (peek() != ':')
      fail(location(), "expected ':' after \"" + key + "\", found " + describe_next());
    advance();
    Parsed parsed = read_value();
    // By now depth_ is back to what it was before the value. At the top level "a.b: [[1]]" gives 0
    // + 2 + 2 = 4.
    check_depth(depth_ + steps + parsed.depth, where);
    try {
      table.put_value(key, std::move(parsed.value));
    }
    catch (fhicl::exception const& e) {
      fail(where, e.explain_self());
    }
    return parsed.depth;
  }

  Parsed read_value()
  {
    skip_space();
    std::string const where = location();
    // Each value costs its in-memory size as well as its text, because a long run such as [0,0,0]
    // takes far more memory than its characters.
    count_bytes(sizeof(Value), where);
    int const c = peek();
    if (c == '{')
      return read_table();
    if (c == '[')
      return read_sequence();
    if (c == '"') {
      std::string text = read_quoted();
      count_bytes(text.size(), where);
      return Parsed{Value{Value::Kind::String, std::move(text)}, 0};
    }
    if (c == '@')
      return read_reference();
    if (is_word_char(c)) {
      std::string word;
      while (is_word_char(peek())) {
        word += static_cast<char>(peek());
        advance();
      }
      count_bytes(word.size(), where);
      if (is_number_text(word))
        return Parsed{Value{Value::Kind::Number, std::move(word)}, 0};
      if (word == "true" || word == "false")
        return Parsed{Value{Value::Kind::Bool, std::move(word)}, 0};
      if (word == "nil")
        return Parsed{Value{}, 0};
      // Must come after the tests for true, false and nil, which are names too and would turn into
      // strings.
      if (is_name(word))
        return Parsed{Value{Value::Kind::String, std::move(word)}, 0};
      fail(where, "invalid value \"" + word + "\" (quote strings that are not plain names)");
    }
    fail(where, "expected a value, found " + describe_next());
  }

  Parsed read_table()
  {
    std::string const where = location();
    advance(); // '{'
    // Raised before any member is read, so the limit stops the recursion itself. A failure need
    // not restore depth_, as the exception ends the read.
    check_depth(++depth_, where);
    ParameterSet table;
    // A member defined by a key of n steps nests n - 1 tables above its value.
    int depth = 0;
    while (true) {
      skip_space();
      if (peek() == '}')
        break;
      if (peek() < 0)
        fail(where, "missing '}' for this '{'");
      std::string const at = location();
      int steps = 0;
      std::string const key = read_key(steps);
      int const value_depth = read_definition_value(table, key, steps, at);
      // { a.b.c: 1 } has 3 steps and a value of depth 0, so depth is 2 and the table returns 3:
      // itself, a and b.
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
    // Only here may ']' come where a value could stand; after a comma a value is required, so [1,
    // ] is an error.
    if (peek() == ']') {
      advance();
      --depth_;
      return Parsed{Value{std::move(items)}, 1};
    }
    while (true) {
      Parsed element = read_value();
      check_depth(depth_ + element.depth, where);
      depth = std::max(depth, element.depth);
      items.push_back(std::move(element.value));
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

  Parsed read_reference()
  {
    std::string const where = location();
    if (!looking_at("@local::"))
      fail(where, "unknown reference; only @local::name is supported");
    for (int i = 0; i != 8; ++i) // "@local::"
      advance();
    int steps = 0;
    std::string const key = read_key(steps);
    // A table still being read is not in doc_ yet, so its members cannot be referred to from
    // inside it.
    Value const* target = doc_.find_value(key);
    if (target == nullptr)
      fail(where, "@local::" + key + " names nothing defined before it");
    // Measured before the copy is made, because references multiply: b: [@local::a, @local::a]
    // followed by c: [@local::b, @local::b] holds a four times after two short lines.
    Footprint const size = footprint(*target);
    count_bytes(size.bytes, where);
    check_depth(depth_ + size.depth, where);
    return Parsed{*target, size.depth};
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

  // The innermost open source is last; the first is the top text.
  std::vector<std::unique_ptr<Source>> sources_;
  ParameterSet doc_;
  std::set<std::string> prolog_names_;
  std::set<std::string> body_names_;
  std::size_t bytes_ = 0;
  // Tables and sequences open around the current position.
  int depth_ = 0;
};

} // namespace

ParameterSet read_document(SourceText top) { return Reader{std::move(top)}.read(); }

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
