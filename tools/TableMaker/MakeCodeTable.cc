/*
 * Turns a command line into a code table file: the arguments are parsed and checked, all event
 * files are counted into one histogram, the table is built from it and written, and a summary is
 * printed. The order matters, since the output path is touched only after counting and building
 * have succeeded. Errors travel as exceptions up to makeCodeTable, which alone turns them into
 * messages and exit statuses; UsageError marks those that also print the usage text.
 */
#include "tools/TableMaker/MakeCodeTable.h"

#include "tools/TableMaker/FragmentHistogram.h"

#include "Compression/SymTable.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

char const kUsage[] =
    "usage: make-code-table --instance NAME [--label LABEL] [--diffs] [--max-length N] -o TABLE FILE...\n"
    "Counts the samples (with --diffs, the 16-bit differences of successive samples) of every\n"
    "digitizer fragment stored as artdaq::Fragments under module label LABEL (default daq) and\n"
    "instance NAME (e.g. V1720) in the event files, builds the optimal code table with codes of\n"
    "at most N bits (1 to 32, default 20) and writes it to TABLE in the table text form.\n"
    "TABLE is replaced only when the whole table was made.\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Arguments {
  kt30::FragmentSelection selection;
  unsigned max_length = 20;  // the library's recommended limit
  std::string output;
  std::vector<std::string> files;
  bool help = false;
};

// Accepts the text only if the conversion consumed all of it: "12x" stops after 2 of 3 characters
// and is refused. A leading minus is caught first because std::stoul would wrap "-1" to a huge
// number instead of failing. Empty and overflowing texts end with used at 0 and get the same
// message.
unsigned parseLength(std::string const& text) {
  std::size_t used = 0;
  unsigned long n = 0;
  try {
    if (!text.empty() && text[0] != '-') n = std::stoul(text, &used);
  } catch (std::exception const&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || n < 1 || n > kt30::kMaxCodeLength)
    throw UsageError("--max-length wants a whole number from 1 to " + std::to_string(kt30::kMaxCodeLength) +
                     ", not '" + text + "'");
  return static_cast<unsigned>(n);
}

Arguments parseArguments(std::vector<std::string> const& args) {
  Arguments a;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string const& arg = args[i];
    // Takes the next argument and moves i past it, so the loop doesn't read it again. The value
    // may itself begin with a dash.
    auto value = [&]() -> std::string const& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    // Options and files may be mixed; after "--" everything is a file, even a name that starts
    // with a dash.
    if (options_end || arg.empty() || arg[0] != '-') a.files.push_back(arg);
    else if (arg == "--") options_end = true;
    else if (arg == "--instance") a.selection.instance = value();
    else if (arg == "--label") a.selection.label = value();
    else if (arg == "--diffs") a.selection.use_diffs = true;
    else if (arg == "--max-length") a.max_length = parseLength(value());
    else if (arg == "-o" || arg == "--output") a.output = value();
    else if (arg == "-h" || arg == "--help") a.help = true;
    else throw UsageError("unknown option '" + arg + "'");
  }
  // Help skips the checks for required options, but a bad option anywhere on the line has already
  // thrown.
  if (a.help) return a;
  if (a.selection.instance.empty()) throw UsageError("--instance is required");
  if (a.output.empty()) throw UsageError("-o TABLE is required");
  if (a.files.empty()) throw UsageError("no event files given");
  return a;
}

// Writes beside the target and renames, so a failure never leaves a
// half-written table in its place.
void writeTableFile(std::string const& path, kt30::SymTable const& table) {
  // The same directory keeps the rename within one file system, and the process id keeps
  // simultaneous runs from sharing a temporary file.
  std::string const temporary = path + ".tmp" + std::to_string(getpid());
  try {
    kt30::writeTable(temporary, table);
    std::filesystem::rename(temporary, path);
  } catch (...) {
    // The error code overload doesn't throw, so a failed removal can't replace the exception being
    // passed on.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
}

std::string counted(std::uint64_t n, char const* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

unsigned longestCode(kt30::SymTable const& table) {
  std::uint64_t longest = 0;
  for (SymCode const& c : table) longest = std::max(longest, c.length);
  return static_cast<unsigned>(longest);
}

void run(Arguments const& a, std::ostream& out) {
  kt30::FragmentHistogram counts(a.selection);
  for (std::string const& file : a.files) counts.addFile(file);
  std::string const product = a.selection.label + "/" + a.selection.instance;
  // Tested on fragments, not events: a matching product with an empty collection raises the event
  // count but leaves nothing to build from.
  if (counts.fragments() == 0) {
    std::string found;
    for (std::string const& p : counts.productsSeen()) found += (found.empty() ? "" : ", ") + p;
    // The selected name among the products seen, with no fragments counted, means that its
    // collections were all empty.
    std::string const why = counts.productsSeen().count(product) != 0 ? "; its collections are empty"
                            : found.empty()                         ? "; they hold no artdaq::Fragments"
                                                                    : "; they hold " + found;
    throw std::runtime_error("no fragments of " + product + " in the files" + why);
  }
  // A length limit too small for the symbols makes this throw, before any file is written.
  kt30::SymTable const table = kt30::buildTable(counts.histogram(), a.max_length);
  writeTableFile(a.output, table);

  char mean[32];
  std::snprintf(mean, sizeof mean, "%.3f", kt30::meanCodeLength(table, counts.histogram()));
  out << "make-code-table: " << counted(counts.fragments(), "fragment") << " of " << product << " ("
      << counted(counts.samples(), "sample") << ") from " << counted(counts.events(), "event") << " in "
      << counted(counts.files(), "file") << "\n"
      << "make-code-table: wrote " << a.output << ": " << table.size() << " codes, the longest "
      << longestCode(table) << " bits, " << mean << " bits per " << (a.selection.use_diffs ? "difference" : "sample")
      << " on these data\n";
}

}  // namespace

namespace kt30 {

int makeCodeTable(std::vector<std::string> const& args, std::ostream& out, std::ostream& err) {
  Arguments parsed;
  try {
    parsed = parseArguments(args);
  } catch (UsageError const& e) {
    err << "make-code-table: " << e.what() << "\n\n" << kUsage;
    return 2;
  }
  if (parsed.help) {
    out << kUsage;
    return 0;
  }
  // Kept apart from parsing, so that a failure in the work gives status 1 without the usage text.
  try {
    run(parsed, out);
    return 0;
  } catch (std::exception const& e) {
    err << "make-code-table: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace kt30
