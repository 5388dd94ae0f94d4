/*
 * Renders the results, as an aligned text table for one data set or as one JSON document for all
 * of them, and tells whether the codecs were lossless. Table rows, the heading included, go
 * through one helper so that their columns line up, with the entropy and prefix code bounds
 * printed above the codecs they are compared with. A codec that failed stays visible in both
 * forms: the text shows its error in place of numbers, and the JSON adds an error field.
 */
#include "Report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace quarlen::bench {
namespace {

// The pattern must hold exactly one conversion for a double, such as %.3f; text beyond 63
// characters is cut.
std::string format(char const* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

void row(std::ostream& out, std::string const& name, std::string const& bits, std::string const& ratio,
         std::string const& encode, std::string const& decode, std::string const& lossless) {
  char line[160];
  // The widths are minimums: a name longer than 20 characters isn't cut but pushes the later
  // columns to the right.
  std::snprintf(line, sizeof line, "  %-20s %11s %8s %12s %12s  ", name.c_str(), bits.c_str(), ratio.c_str(),
                encode.c_str(), decode.c_str());
  // Appended outside the fixed buffer, because this cell may carry an error message of any length.
  std::string text = line + lossless;
  // Removes the padding left by empty cells, as in the bound rows, which end at the ratio.
  text.erase(text.find_last_not_of(' ') + 1);
  out << text << '\n';
}

// Measured against 16-bit storage: 4 bits a sample give "4.00". A rate of 0, such as the entropy
// of a constant signal, has no finite ratio and shows a dash.
std::string ratio(double bits_per_sample) {
  return bits_per_sample > 0 ? format("%.2f", 16 / bits_per_sample) : "-";
}

// JSON has no NaN or infinity, so those are written as null.
nlohmann::ordered_json number(double value) { return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(); }

}  // namespace

void printTimingNote(std::ostream& out, TimingPolicy const& t) {
  out << "one thread, steady_clock; each speed is the best of up to " << t.trials << " trials of at least "
      << t.min_seconds << " s (no new trial after " << t.budget_seconds << " s)\n\n";
}

void printTable(std::ostream& out, DataSetReport const& r) {
  out << r.name << " (" << r.sample_bits << "-bit): " << r.coded_records << " records, " << r.coded_samples
      << " samples coded; tables trained on " << r.training_records << " other records\n";
  row(out, "codec", "bits/sample", "ratio", "encode MB/s", "decode MB/s", "lossless");
  row(out, "entropy samples", format("%.3f", r.entropy_samples), ratio(r.entropy_samples), "", "", "");
  row(out, "entropy diffs", format("%.3f", r.entropy_differences), ratio(r.entropy_differences), "", "", "");
  row(out, "huffman samples", format("%.3f", r.prefix_samples), ratio(r.prefix_samples), "", "", "");
  row(out, "huffman diffs", format("%.3f", r.prefix_differences), ratio(r.prefix_differences), "", "", "");
  for (CodecResult const& c : r.codecs) {
    if (!c.error.empty()) {
      row(out, c.codec, "-", "-", "-", "-", "FAILED: " + c.error);
      continue;
    }
    row(out, c.codec, format("%.3f", c.bits_per_sample), ratio(c.bits_per_sample), format("%.0f", c.encode_mb_per_s),
        format("%.0f", c.decode_mb_per_s), c.lossless ? "yes" : "NO");
  }
  if (r.targets.empty()) return;
  out << "  targets (ratio against 16-bit storage; MB = 10^6 bytes of raw payload, one core):\n";
  for (TargetCheck const& t : r.targets) {
    // Rates get three decimals and speeds none. The verdict is taken from `met`, not from these
    // rounded texts, so a speed of 499.6 prints as 500 and may still miss a goal of at least 500.
    std::string const limit = format(t.quantity == "bits/sample" ? "%.3f" : "%.0f", t.limit);
    std::string const measured = format(t.quantity == "bits/sample" ? "%.3f" : "%.0f", t.measured);
    std::string goal = t.quantity + " " + t.relation + " " + limit;
    if (!t.basis.empty()) goal += " (" + t.basis + ")";
    char line[200];
    std::snprintf(line, sizeof line, "    %-20s %-44s measured %9s  %s\n", t.codec.c_str(), goal.c_str(),
                  measured.c_str(), t.met ? "met" : "MISSED");
    out << line;
  }
}

void printJson(std::ostream& out, std::vector<DataSetReport> const& reports, TimingPolicy const& timing) {
  // ordered_json keeps the keys in the order they are written here, where the plain json type
  // would sort them.
  nlohmann::ordered_json sets = nlohmann::ordered_json::array();
  for (DataSetReport const& r : reports) {
    nlohmann::ordered_json codecs = nlohmann::ordered_json::array();
    for (CodecResult const& c : r.codecs) {
      // nlohmann makes a braced list an object when each element is a pair that starts with a
      // string; an element of another shape would turn the whole list into an array.
      nlohmann::ordered_json j = {{"name", c.codec},
                          {"bits_per_sample", number(c.bits_per_sample)},
                          {"encode_MBps", number(c.encode_mb_per_s)},
                          {"decode_MBps", number(c.decode_mb_per_s)},
                          {"lossless", c.lossless}};
      // The key is there only when there is a message, so a reader should test for its presence.
      if (!c.error.empty()) j["error"] = c.error;
      codecs.push_back(std::move(j));
    }
    nlohmann::ordered_json targets = nlohmann::ordered_json::array();
    for (TargetCheck const& t : r.targets)
      targets.push_back({{"codec", t.codec},
                         {"quantity", t.quantity},
                         {"relation", t.relation},
                         {"limit", number(t.limit)},
                         {"basis", t.basis},
                         {"measured", number(t.measured)},
                         {"met", t.met}});
    sets.push_back({{"name", r.name},
                    {"sample_bits", r.sample_bits},
                    {"coded_records", r.coded_records},
                    {"coded_samples", r.coded_samples},
                    {"training_records", r.training_records},
                    {"entropy_bits_per_sample", {{"samples", r.entropy_samples}, {"differences", r.entropy_differences}}},
                    {"optimal_table_code_bits_per_sample",
                     {{"samples", r.prefix_samples}, {"differences", r.prefix_differences}}},
                    {"codecs", std::move(codecs)},
                    {"targets", std::move(targets)}});
  }
  // The timing policy is written once because it holds for the whole run. The thread count and
  // clock are fixed text and must be changed by hand if the way of timing changes.
  nlohmann::ordered_json const j = {{"timing",
                                     {{"threads", 1},
                                      {"clock", "steady_clock"},
                                      {"trials", timing.trials},
                                      {"min_seconds_per_trial", timing.min_seconds},
                                      {"budget_seconds", timing.budget_seconds}}},
                                    {"data_sets", std::move(sets)}};
  out << j.dump(2) << '\n';
}

// Looks at the lossless flags alone, not at missed targets. With no reports, or none that holds a
// codec, the answer is true, as all_of gives for an empty range.
bool allLossless(std::vector<DataSetReport> const& reports) {
  return std::all_of(reports.begin(), reports.end(), [](DataSetReport const& r) {
    return std::all_of(r.codecs.begin(), r.codecs.end(), [](CodecResult const& c) { return c.lossless; });
  });
}

}  // namespace quarlen::bench
