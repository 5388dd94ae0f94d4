#include "Compression/SymTable.h"

#include "CodeBook.h"
#include "cetlib_except/exception.h"

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace kt30 {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line at blanks.
std::vector<std::string> fieldsOf(std::string const& line)
{
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t const start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A decimal number of at most `max`; false if the text is anything else.
bool parseNumber(std::string const& text, std::uint64_t max, std::uint64_t& value)
{
  // Ten digits stay far below 2^64, so the sum cannot overflow before it is compared with max.
  // Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= max;
}

// A field in quotes for a message, with every byte that is not printable
// (a NUL above all, which would end the message) written as \xNN.
std::string quoted(std::string const& field)
{
  static char const hex[] = "0123456789abcdef";
  std::string q = "\"";
  for (char c : field) {
    // Unsigned, so that a byte from 0x80 up gives an index of 0 to 15 into hex. A tab comes out as
    // \x09; quotes and backslashes are escaped too, which keeps the result unambiguous.
    auto const b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      q += c;
    } else {
      q += "\\x";
      q += hex[b >> 4];
      q += hex[b & 15];
    }
  }
  return q + '"';
}

[[noreturn]] void refuse(std::string const& source, std::size_t line, std::string const& what)
{
  throw cet::exception("CodeTable") << source << " line " << line << ": " << what;
}

SymCode parseEntry(std::vector<std::string> const& f, std::string const& source, std::size_t line)
{
  if (f.size() != 3)
    refuse(source, line,
           "expected \"<symbol> <length> <bits>\" but found " + std::to_string(f.size()) +
             " fields");
  SymCode c;
  if (f[0] == "escape") {
    c.symbol = kEscapeSymbol;
  } else if (!parseNumber(f[0], 0xFFFF, c.symbol)) {
    refuse(source, line, "symbol " + quoted(f[0]) + " is neither a number from 0 to 65535 nor \"escape\"");
  }
  // The bound is far above kMaxCodeLength so that a length which is a number but too long gets the
  // more exact message below.
  if (!parseNumber(f[1], 1000000, c.length) || c.length == 0)
    refuse(source, line, "code length " + quoted(f[1]) + " is not a positive number");
  if (c.length > kMaxCodeLength)
    refuse(source, line,
           "code length " + f[1] + " is longer than the " + std::to_string(kMaxCodeLength) +
             " bits supported");
  if (f[2].size() != c.length)
    refuse(source, line,
           "code " + quoted(f[2]) + " has " + std::to_string(f[2].size()) + " bits, not " + f[1]);
  for (char b : f[2]) {
    if (b != '0' && b != '1') refuse(source, line, "code " + quoted(f[2]) + " is not made of 0 and 1");
    // The first character ends up as the highest of the length bits: 101 gives 5.
    c.code = c.code << 1 | static_cast<std::uint64_t>(b - '0');
  }
  return c;
}

// The most entries a table can hold: every 16-bit symbol once, and the escape.
constexpr std::size_t kMaxEntries = 0x10001;

// The most characters the reader keeps of a line, each run of blanks counted
// as one. An entry takes at most 55 (two numbers of 10 digits, 32 code bits,
// blanks), so a longer line is refused as soon as it is that long instead of
// being kept whole (a file of no newline, such as one full of zeros, would
// otherwise be held in memory at once); only a comment may go on, and the
// rest of it is skipped.
constexpr std::size_t kMaxLineChars = 4096;

enum class Line { read, too_long, end };

// Reads one line into `text` without its newline, each run of blanks kept as
// one blank (which changes no field).
Line readLine(std::istream& in, std::string& text)
{
  text.clear();
  bool any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return Line::read;
    if (isBlank(c)) {
      if (!text.empty() && text.back() == ' ') continue;
      c = ' ';
    }
    if (text.size() == kMaxLineChars) {
      std::size_t const first = text.find_first_not_of(' ');
      if (first == std::string::npos || text[first] != '#') return Line::too_long;
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return Line::read;
    }
    text.push_back(c);
  }
  return any ? Line::read : Line::end;
}

void parseTable(std::istream& in, SymTable& table, std::size_t size_hint, std::string const& source)
{
  SymTable read;
  read.reserve(std::min<std::size_t>(size_hint, kMaxEntries));
  std::vector<std::size_t> lines;
  // The line of each symbol's entry (the escape's last), 0 for none yet: a
  // duplicate is refused at its own line, so that reading stops there rather
  // than keeping a file of any length before it looks.
  std::vector<std::size_t> line_of(kEscapeSymbol + 1, 0);
  std::string text;
  std::size_t line = 0;
  for (Line got; (got = readLine(in, text)) != Line::end;) {
    ++line;
    if (got == Line::too_long)
      refuse(source, line,
             "a line longer than " + std::to_string(kMaxLineChars) +
               " characters (runs of blanks counted as one), which no entry is");
    std::vector<std::string> const f = fieldsOf(text);
    if (f.empty() || f[0][0] == '#') continue;
    if (read.size() == kMaxEntries)
      refuse(source, line,
             "one entry more than the " + std::to_string(kMaxEntries) +
               " a table can hold (every symbol from 0 to 65535 once, and the escape)");
    SymCode const entry = parseEntry(f, source, line);
    std::size_t& first = line_of[entry.symbol];
    if (first != 0)
      refuse(source, line,
             "symbol " + (entry.symbol == kEscapeSymbol ? std::string("escape") : std::to_string(entry.symbol)) +
               " appears twice (line " + std::to_string(first) + ")");
    first = line;
    read.push_back(entry);
    lines.push_back(line);
  }
  if (in.bad()) throw cet::exception("CodeTable") << source << ": read error after line " << line;
  if (auto fault = detail::findFault(read)) {
    std::string what = fault->what;
    if (fault->other) what += " (line " + std::to_string(lines[*fault->other]) + ")";
    refuse(source, lines[fault->entry], what);
  }
  table.swap(read);
}

}  // namespace

void readTable(std::istream& in, SymTable& table, std::size_t size_hint)
{
  parseTable(in, table, size_hint, "code table");
}

namespace {

// What a file is, for the refusal of anything but a regular file.
char const* kindOf(mode_t mode)
{
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "another kind of file";
}

}  // namespace

// Only a regular file is read: a named pipe would wait for a writer for ever
// and a device such as /dev/zero never ends. The file is opened without
// waiting (so that a pipe opens at once) and judged by the open descriptor,
// so nothing can be put in its place between the check and the reading.
void readTable(char const* path, SymTable& table, std::size_t size_hint)
{
  int const fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw cet::exception("CodeTable") << "cannot open code table file \"" << path << "\"";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw cet::exception("CodeTable") << "code table file \"" << path << "\" is not a regular file but "
                                      << kindOf(st.st_mode);
  }
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in);  // closes fd
  std::istream in(&file);
  parseTable(in, table, size_hint, std::string("code table \"") + path + "\"");
}

void readTable(std::string const& path, SymTable& table, std::size_t size_hint)
{
  readTable(path.c_str(), table, size_hint);
}

void writeTable(std::ostream& out, SymTable const& table)
{
  out << "# code table: symbol, code length, code bits (first bit sent first)\n";
  for (SymCode const& c : table) {
    if (c.symbol == kEscapeSymbol)
      out << "escape";
    else
      out << c.symbol;
    out << ' ' << c.length << ' ';
    // Highest bit first, the order parseEntry reads: code 5 with length 3 becomes 101. The test i
    // < 64 keeps the shift defined for longer lengths, whose extra leading places are written as
    // 0.
    for (std::uint64_t i = c.length; i-- > 0;) out << (i < 64 && ((c.code >> i) & 1) ? '1' : '0');
    out << '\n';
  }
}

void writeTable(char const* path, SymTable const& table)
{
  std::ofstream out(path, std::ios::trunc);
  if (!out) throw cet::exception("CodeTable") << "cannot open \"" << path << "\" for writing";
  writeTable(out, table);
  // Closing flushes what is still buffered, so a late write error shows in the test that follows.
  out.close();
  if (!out) throw cet::exception("CodeTable") << "cannot write \"" << path << "\"";
}

void writeTable(std::string const& path, SymTable const& table) { writeTable(path.c_str(), table); }

void generateTable(Func f, SymTable& table, std::size_t count)
{
  // Symbol 65536 would be the escape entry, and the codes of the library's
  // families grow past kMaxCodeLength from there on: no reader takes them.
  if (count > 0x10000)
    throw cet::exception("CodeTable") << "cannot generate a table of " << count
                                      << " symbols: symbols go from 0 to 65535";
  SymTable made;
  made.reserve(count);
  for (std::size_t s = 0; s < count; ++s) {
    Code const c = f(s);
    made.push_back(SymCode{s, c.value_, c.length_});
  }
  table.swap(made);
}

// Returns quietly if findFault finds nothing. Entries in the message are counted from 0, as
// indexes into the table.
void validateTable(SymTable const& table)
{
  if (auto fault = detail::findFault(table)) {
    std::string what = fault->what;
    if (fault->other) what += " (entry " + std::to_string(*fault->other) + ")";
    throw cet::exception("CodeTable") << "entry " << fault->entry << ": " << what;
  }
}

void addToHistogram(std::uint16_t const* begin, std::uint16_t const* end, bool use_diffs,
                    Histogram& histogram)
{
  // Existing counts are kept and added to, so several sample blocks can share one histogram; a
  // larger one is not cut down.
  if (histogram.size() < 0x10000) histogram.resize(0x10000, 0);
  std::uint16_t previous = 0;
  for (std::uint16_t const* p = begin; p < end; ++p) {
    // Differences wrap modulo 2^16 and are not in zig-zag form: 5 followed by 3 counts in bin
    // 65534. The first sample of each call is taken against 0.
    ++histogram[use_diffs ? static_cast<std::uint16_t>(*p - previous) : *p];
    previous = *p;
  }
}

}  // namespace kt30
