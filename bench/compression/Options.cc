/*
 * Turns the argument strings into an Options struct. A reader walks the vector once from front to
 * back, and an option that takes a value consumes the next string, whatever that string looks
 * like. Numbers are checked against their range as they are read. Bad input throws
 * std::invalid_argument with a message that names the option, and the caller prints it above the
 * usage text.
 */
#include "Options.h"

#include <stdexcept>

namespace quarlen::bench {

// The defaults quoted here are plain text, so they have to be changed together with the
// initializers in Options.h and TimingPolicy.
char const kUsage[] =
    "usage: bench-compression [options]\n"
    "Codes digitizer samples with every codec, one record at a time on one core, and reports\n"
    "bits per sample, encode and decode MB/s of raw payload and whether each came back lossless.\n"
    "  --events N            simulated V1720 and V1724 events to code (default 100)\n"
    "  --training-events N   further simulated events to train the tables on (default 50)\n"
    "  --seed N              simulation seed (default 1)\n"
    "  --raw FILE --bits N   code FILE, raw little-endian 16-bit samples of an N-bit ADC,\n"
    "                        instead of simulated events\n"
    "  --record-samples N    samples per record of the raw file (default 8192)\n"
    "  --training-share F    share of the raw file's records that train the tables (default 0.2)\n"
    "  --max-length N        longest code of the trained tables, 1 to 32 (default 20)\n"
    "  --codec NAME          measure only this codec (repeatable), e.g. --codec 'zstd -1'\n"
    "  --min-time S          seconds each timing trial lasts at least (default 0.2)\n"
    "  --trials N            timing trials, the best counts (default 3)\n"
    "  --quick               a tiny data set and single short trials, for smoke tests\n"
    "  --json                print the results as JSON instead of tables\n"
    "Exit status: 0 when every codec came back lossless, 1 when one did not, 2 on bad usage.\n";

namespace {

// Cursor over the arguments. It keeps a reference, so the vector must outlive it, and the strings
// it hands out are references into that vector. take() does not check for the end: call more()
// first, as value() does.
class ArgReader {
public:
  explicit ArgReader(std::vector<std::string> const& args) : args_(args) {}
  bool more() const { return next_ < args_.size(); }
  std::string const& take() { return args_[next_++]; }
  std::string const& value(std::string const& option) {
    if (!more()) throw std::invalid_argument(option + " needs a value");
    return take();
  }
  // Reads a whole number in [min, max]. Failures of std::stoull are folded into used == 0, so that
  // empty, malformed and overflowing text all end in the same message.
  unsigned long long count(std::string const& option, unsigned long long min, unsigned long long max) {
    std::string const& text = value(option);
    std::size_t used = 0;
    unsigned long long n = 0;
    try {
      // std::stoull would accept "-1" and wrap it to a huge value, so a leading minus is refused
      // before the call.
      if (!text.empty() && text[0] != '-') n = std::stoull(text, &used);
    } catch (std::exception const&) {
      used = 0;
    }
    // used must reach the end of the text: "12abc" parses as 12 with used == 2 but has size 5, so
    // it is refused.
    if (used == 0 || used != text.size() || n < min || n > max)
      throw std::invalid_argument(option + " wants a whole number from " + std::to_string(min) + " to " +
                                  std::to_string(max) + ", not '" + text + "'");
    return n;
  }
  double real(std::string const& option, double min, double max) {
    std::string const& text = value(option);
    std::size_t used = 0;
    double x = 0;
    try {
      x = std::stod(text, &used);
    } catch (std::exception const&) {
      used = 0;
    }
    // The range test is written as a negated "inside" because std::stod accepts "nan", which
    // compares false with everything; x < min || x > max would let it through.
    if (used == 0 || used != text.size() || !(x >= min && x <= max))
      throw std::invalid_argument(option + " wants a number from " + std::to_string(min) + " to " +
                                  std::to_string(max) + ", not '" + text + "'");
    return x;
  }

private:
  std::vector<std::string> const& args_;
  std::size_t next_ = 0;
};

}  // namespace

Options parseOptions(std::vector<std::string> const& args) {
  Options o;
  // --quick only changes defaults: options given with it still count.
  for (std::string const& a : args)
    if (a == "--quick") {
      // This scan runs before the options are read, so "--events 10 --quick" and "--quick --events
      // 10" both give 10 events.
      o.events = 4;
      o.training_events = 2;
      // No minimum time, one trial and no budget: the timing loop then runs the pass exactly once.
      o.timing = TimingPolicy{0, 1, 0};
    }
  bool bits_given = false;
  ArgReader in(args);
  while (in.more()) {
    std::string const& a = in.take();
    if (a == "--events") o.events = in.count(a, 1, 1000000);
    else if (a == "--training-events") o.training_events = in.count(a, 1, 1000000);
    else if (a == "--seed") o.seed = in.count(a, 0, UINT64_MAX);
    else if (a == "--raw") o.raw_file = in.value(a);
    else if (a == "--bits") o.raw_bits = static_cast<unsigned>(in.count(a, 1, 16)), bits_given = true;
    else if (a == "--record-samples") o.record_samples = in.count(a, 1, 1u << 28);
    else if (a == "--training-share") o.training_share = in.real(a, 0, 1);
    else if (a == "--max-length") o.max_code_length = static_cast<unsigned>(in.count(a, 1, 32));
    else if (a == "--codec") o.codecs.push_back(in.value(a));
    else if (a == "--min-time") o.timing.min_seconds = in.real(a, 0, 60);
    else if (a == "--trials") o.timing.trials = static_cast<int>(in.count(a, 1, 100));
    else if (a == "--quick") continue;
    else if (a == "--json") o.json = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else throw std::invalid_argument("unknown option '" + a + "'");
  }
  // Checked after the loop so that the two options may come in either order.
  if (o.raw_file.has_value() != bits_given) throw std::invalid_argument("--raw and --bits go together");
  return o;
}

}  // namespace quarlen::bench
