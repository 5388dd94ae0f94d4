/*
 * Builds the tables for the exponential codes: books for decoding and arrays of ready codes for
 * encoding. They are made on first use and kept for the life of the program, so callers may hold
 * on to the references and pointers they get. Initialization is guarded, so threads may ask at the
 * same time.
 */
#include "ExpSymbols.h"
#include "Frame.h"

#include <array>
#include <memory>
#include <mutex>

namespace kt30::detail {

namespace {

// The exponential codes code the zig-zag forms of the differences; their
// books give the differences themselves (an escape's literal is mapped as
// it is read), so that rebuilding the samples is a plain running sum.
DecodeBook bookOf(SymTable const& table)
{
  // Only symbols are renamed below, not codes, so the entries stay in the code order that
  // makeDecodeBook expects.
  EffectiveCode code = makeEffectiveCode(table);
  for (SymCode& c : code.entries)
    if (c.symbol != kEscapeSymbol) c.symbol = fromZigzag(static_cast<adc_type>(c.symbol));
  DecodeBook book = makeDecodeBook(code);
  book.zigzag_literals = true;
  return book;
}

SymTable subexpTable(unsigned k)
{
  SymTable t;
  t.reserve(0x10000);
  for (std::uint64_t u = 0; u < 0x10000; ++u) {
    Code const c = k == 0 ? subexp<0>(u) : subexp<1>(u);
    t.push_back(SymCode{u, c.value_, c.length_});
  }
  return t;
}

SymTable podTable(unsigned p)
{
  SymTable t;
  std::uint64_t const coded = podCoded(p);
  t.reserve(coded + 1);
  for (std::uint64_t u = 0; u < coded; ++u) {
    std::uint64_t const c = podCode(static_cast<std::uint32_t>(u), p);
    t.push_back(SymCode{u, c >> 8, c & 255});
  }
  // Symbols from podCoded(p) on have no entry and go through this escape. As the table brings its
  // own, makeEffectiveCode does not choose another one.
  t.push_back(SymCode{kEscapeSymbol, 0xFFFF, kPodEscapeRun});
  return t;
}

}  // namespace

DecodeBook const& subexpBook(unsigned k)
{
  static DecodeBook const books[2] = {bookOf(subexpTable(0)), bookOf(subexpTable(1))};
  return books[k & 1];
}

DecodeBook const& podBook(unsigned p)
{
  static std::array<std::once_flag, kPodParameters> made;
  static std::array<std::unique_ptr<DecodeBook const>, kPodParameters> books;
  p %= kPodParameters;
  // Each parameter has its own flag, so only the books asked for are built. If building throws,
  // the flag stays unset and the next call tries again.
  std::call_once(made[p], [p] { books[p] = std::make_unique<DecodeBook const>(bookOf(podTable(p))); });
  return *books[p];
}

std::uint64_t const* subexpCodes(unsigned k)
{
  static std::vector<std::uint64_t> const codes[2] = {
    [] { std::vector<std::uint64_t> c(0x10000); for (std::uint32_t u = 0; u < 0x10000; ++u) c[u] = subexpCode<0>(u); return c; }(),
    [] { std::vector<std::uint64_t> c(0x10000); for (std::uint32_t u = 0; u < 0x10000; ++u) c[u] = subexpCode<1>(u); return c; }()};
  return codes[k & 1].data();
}

std::uint64_t const* podCodes(unsigned p)
{
  static std::array<std::once_flag, kPodParameters> made;
  static std::array<std::vector<std::uint64_t>, kPodParameters> codes;
  p %= kPodParameters;
  std::call_once(made[p], [p] {
    codes[p].resize(0x10000);
    for (std::uint32_t u = 0; u < 0x10000; ++u) codes[p][u] = podCode(u, p);
  });
  return codes[p].data();
}

std::uint8_t familyTag(ExpFamily f)
{
  switch (f) {
  case ExpFamily::Pod: return kFamilyPod;
  case ExpFamily::Subexp0: return kFamilySubexp0;
  case ExpFamily::Subexp1: return kFamilySubexp1;
  }
  return 0;
}

// The family sits in the low byte, so each family seeds its checksum differently. Encoder and
// decoder must both use this seed.
std::uint64_t expSeed(std::uint8_t family) { return 0xE4B0C0DE00000000ull | family; }

}  // namespace kt30::detail
