/*
 * Turns one data set's measured results into a list of goals with a verdict on each. checkTargets
 * looks codecs up by name, skips the absent ones and hands the rest to helpers that all end in
 * check, where the verdict is reached and the row appended. Limits come from fixed floors, from
 * the entropies passed in, or from other rows of the same results. Relative goals therefore appear
 * only when the row they compare with is there too.
 */
#include "Targets.h"

#include "ModuleRows.h"

#include <algorithm>
#include <sstream>

namespace quarlen::bench {
namespace {

constexpr double kTableSpeedMBps = 2000;
constexpr double kPodSpeedMBps = 1500;
constexpr double kTableEntropyFactor = 1.01;
constexpr double kPodEntropyMarginBits = 0.5;
// Coding speed against the reference compressor's, as multiples of it.
constexpr double kTableDiffsEncodeTimes = 10, kTableDiffsDecodeTimes = 4;
constexpr double kExpEncodeTimes = 9, kExpDecodeTimes = 3.5;
// A module's producer call against its bare coder.
constexpr double kModuleShare = 0.95;

CodecResult const* find(std::vector<CodecResult> const& results, std::string const& name) {
  auto it = std::find_if(results.begin(), results.end(), [&](CodecResult const& r) { return r.codec == name; });
  // The pointer leads into the caller's vector, so it holds only while that vector is left
  // unchanged. With duplicate names the first row wins.
  return it == results.end() ? nullptr : &*it;
}

bool holds(double measured, std::string const& relation, double limit) {
  if (relation == "<=") return measured <= limit;
  if (relation == ">=") return measured >= limit;
  // Any relation other than the two above is taken as a strict ">", so a tie fails.
  return measured > limit;
}

void check(std::vector<TargetCheck>& out, CodecResult const& r, std::string quantity, double measured,
           std::string relation, double limit, std::string basis = {}) {
  // A failed or lossy codec still gets its row, with the figure and the limit, but can't meet the
  // goal however fast it was.
  bool const usable = r.error.empty() && r.lossless;
  bool const met = usable && holds(measured, relation, limit);
  out.push_back({r.codec, std::move(quantity), std::move(relation), limit, std::move(basis), measured, met});
}

void checkSpeeds(std::vector<TargetCheck>& out, CodecResult const& r, double floor_mb_per_s,
                 CodecResult const* rival) {
  check(out, r, "encode MB/s", r.encode_mb_per_s, ">=", floor_mb_per_s);
  check(out, r, "decode MB/s", r.decode_mb_per_s, ">=", floor_mb_per_s);
  // Without a rival only the two floor checks are made; with one, each speed must also beat the
  // rival's.
  if (!rival) return;
  check(out, r, "encode MB/s", r.encode_mb_per_s, ">", rival->encode_mb_per_s, rival->codec);
  check(out, r, "decode MB/s", r.decode_mb_per_s, ">", rival->decode_mb_per_s, rival->codec);
}

std::string times(double factor, std::string const& basis) {
  std::ostringstream text;
  text << factor << " x " << basis;
  return text.str();
}

// Speeds of r at least `factor` times those of `base`.
void checkMultiples(std::vector<TargetCheck>& out, CodecResult const& r, CodecResult const& base,
                    double encode_factor, double decode_factor) {
  // If the base encodes at 400 MB/s and the factor is 10, the limit is 4000 MB/s and the basis
  // reads "10 x" and the base's name.
  check(out, r, "encode MB/s", r.encode_mb_per_s, ">=", encode_factor * base.encode_mb_per_s,
        times(encode_factor, base.codec));
  check(out, r, "decode MB/s", r.decode_mb_per_s, ">=", decode_factor * base.decode_mb_per_s,
        times(decode_factor, base.codec));
}

}  // namespace

std::vector<TargetCheck> checkTargets(std::vector<CodecResult> const& results, double entropy_samples,
                                      double entropy_differences) {
  std::vector<TargetCheck> checks;
  CodecResult const* reference = find(results, kReferenceCodec);

  if (CodecResult const* r = find(results, kTableCodec)) {
    // An entropy of 5 bits per sample allows up to 5.05.
    check(checks, *r, "bits/sample", r->bits_per_sample, "<=", kTableEntropyFactor * entropy_samples,
          "1.01 x H(samples)");
    checkSpeeds(checks, *r, kTableSpeedMBps, reference);
  }
  if (CodecResult const* r = find(results, kTableDiffsCodec)) {
    check(checks, *r, "bits/sample", r->bits_per_sample, "<=", kTableEntropyFactor * entropy_differences,
          "1.01 x H(diffs)");
    checkSpeeds(checks, *r, kTableSpeedMBps, reference);
  }
  if (CodecResult const* r = find(results, kPodCodec)) {
    check(checks, *r, "bits/sample", r->bits_per_sample, "<=", entropy_differences + kPodEntropyMarginBits,
          "H(diffs) + 0.5");
    checkSpeeds(checks, *r, kPodSpeedMBps, nullptr);
  }
  if (reference) {
    if (CodecResult const* r = find(results, kTableDiffsCodec))
      checkMultiples(checks, *r, *reference, kTableDiffsEncodeTimes, kTableDiffsDecodeTimes);
    for (char const* family : {kPodCodec, "subexp0", "subexp1"})
      if (CodecResult const* r = find(results, family))
        checkMultiples(checks, *r, *reference, kExpEncodeTimes, kExpDecodeTimes);
  }
  // Pairs each bare row with its module row, if there is one: a coder at 2000 MB/s asks 1900 of
  // its module.
  for (CodecResult const& bare : results)
    if (CodecResult const* module = find(results, moduleRowName(bare.codec)))
      checkMultiples(checks, *module, bare, kModuleShare, kModuleShare);
  return checks;
}

}  // namespace quarlen::bench
