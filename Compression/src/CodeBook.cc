/*
 * Checks a table of prefix codes and turns it into the lookups that encoding and decoding run on.
 * makeEffectiveCode validates the table, sorts it by code bits, sees to it that there is an escape
 * and hashes the result. makeEncodeBook and makeDecodeBook both start from that result, so the two
 * sides agree on the escape and the hash. The shifts need lengths and codes in range, which
 * findFault checks first, and the lookups need a code in which no entry begins another.
 */
#include "CodeBook.h"

#include <algorithm>
#include <numeric>

namespace kt30::detail {

namespace {

// The length must be at least 1, since a shift by 64 is undefined. Code 101 of 3 bits becomes 101
// followed by 61 zeros, so codes of different lengths compare like bit strings.
std::uint64_t topAligned(SymCode const& c) { return c.code << (64 - c.length); }

std::string symbolName(std::uint64_t symbol)
{
  return symbol == kEscapeSymbol ? std::string("escape") : std::to_string(symbol);
}

std::string bitsOf(SymCode const& c)
{
  std::string s;
  for (std::uint64_t i = c.length; i-- > 0;) s += ((c.code >> i) & 1) ? '1' : '0';
  return s;
}

// Entries sorted by their code bits aligned to the top; a prefix sorts
// before the codes it begins.
std::vector<std::size_t> codeOrder(std::vector<SymCode> const& t)
{
  std::vector<std::size_t> order(t.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    std::uint64_t const ta = topAligned(t[a]), tb = topAligned(t[b]);
    if (ta != tb) return ta < tb;
    if (t[a].length != t[b].length) return t[a].length < t[b].length;
    return a < b;
  });
  return order;
}

// Whether the code of a is a prefix of the code of b (or equal to it), given
// that a sorts before b.
bool isPrefix(SymCode const& a, SymCode const& b)
{
  // The sort order keeps the difference from wrapping, and it stays below one unit of a's last bit
  // just when b starts with a. For a = 10 and b = 101 it is 1 << 61, which shifted by 62 gives 0;
  // for b = 110 it is 1 << 62, which gives 1.
  return ((topAligned(b) - topAligned(a)) >> (64 - a.length)) == 0;
}

}  // namespace

std::optional<TableFault> findFault(SymTable const& t)
{
  // These checks return at once, before any clash is looked for, because the sorting and shifting
  // below need lengths and codes in range.
  for (std::size_t i = 0; i < t.size(); ++i) {
    SymCode const& c = t[i];
    if (c.symbol > 0xFFFF && c.symbol != kEscapeSymbol)
      return TableFault{i, std::nullopt,
                        "symbol " + std::to_string(c.symbol) + " is not a 16-bit value"};
    if (c.length == 0 || c.length > kMaxCodeLength)
      return TableFault{i, std::nullopt,
                        "code length " + std::to_string(c.length) + " of symbol " +
                          symbolName(c.symbol) + " is outside 1 to " +
                          std::to_string(kMaxCodeLength)};
    if (c.code >> c.length != 0)
      return TableFault{i, std::nullopt,
                        "code " + std::to_string(c.code) + " of symbol " + symbolName(c.symbol) +
                          " does not fit in its " + std::to_string(c.length) + " bits"};
  }
  std::optional<TableFault> fault;
  // On a tie the fault offered first stays, so an entry that both repeats a symbol and clashes by
  // its code is reported for the symbol.
  auto keepEarliest = [&](TableFault f) {
    if (!fault || f.entry < fault->entry) fault = std::move(f);
  };
  std::vector<std::size_t> by_symbol(t.size());
  std::iota(by_symbol.begin(), by_symbol.end(), std::size_t{0});
  std::stable_sort(by_symbol.begin(), by_symbol.end(),
                   [&](std::size_t a, std::size_t b) { return t[a].symbol < t[b].symbol; });
  for (std::size_t k = 1; k < by_symbol.size(); ++k) {
    std::size_t const a = by_symbol[k - 1], b = by_symbol[k];
    if (t[a].symbol == t[b].symbol)
      keepEarliest({b, a, "symbol " + symbolName(t[b].symbol) + " appears twice"});
  }
  std::vector<std::size_t> const by_code = codeOrder(t);
  // Comparing neighbours is enough to find a clash: the codes that begin with a given code follow
  // it directly in this order, so if it begins any code, it begins the next one.
  for (std::size_t k = 1; k < by_code.size(); ++k) {
    std::size_t const a = by_code[k - 1], b = by_code[k];
    if (isPrefix(t[a], t[b])) {
      std::size_t const later = std::max(a, b), earlier = std::min(a, b);
      keepEarliest({later, earlier,
                    "code " + bitsOf(t[later]) + " of symbol " + symbolName(t[later].symbol) +
                      (t[a].length == t[b].length ? " equals" : " and") + " code " +
                      bitsOf(t[earlier]) + " of symbol " + symbolName(t[earlier].symbol) +
                      (t[a].length == t[b].length ? "" : ": one begins the other") +
                      ", so the codes cannot be told apart"});
    }
  }
  return fault;
}

namespace {

// The result depends on the order of the values. Entries are fed in code order, so tables that
// list the same codes in a different order get the same hash.
std::uint64_t mixHash(std::uint64_t h, std::uint64_t v)
{
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 29);
}

// The shortest code of at most kMaxEffectiveLength bits that no code of the
// table begins or is begun by; length 0 when there is none.
SymCode freeCode(std::vector<SymCode> const& sorted)
{
  using u128 = unsigned __int128;
  SymCode best;
  // Looks for the shortest code whose whole range lies in [from, to). A code of len bits covers
  // 2^(64-len) values from a multiple of that size, hence the rounding up. With codes 00, 01 and
  // 10 the last quarter is free: a one-bit code would start at 2^64 and not fit, while two bits
  // give 11. The end 2^64 is why this takes 128-bit numbers.
  auto tryGap = [&](u128 from, u128 to) {
    for (unsigned len = 1; len <= kMaxEffectiveLength && (best.length == 0 || len < best.length);
         ++len) {
      u128 const size = u128{1} << (64 - len);
      u128 const start = (from + size - 1) / size * size;
      if (start + size <= to) {
        best.symbol = kEscapeSymbol;
        best.length = len;
        best.code = static_cast<std::uint64_t>(start >> (64 - len));
        return;
      }
    }
  };
  u128 cursor = 0;
  for (SymCode const& c : sorted) {
    u128 const start = topAligned(c);
    if (start > cursor) tryGap(cursor, start);
    cursor = start + (u128{1} << (64 - c.length));
  }
  tryGap(cursor, u128{1} << 64);
  return best;
}

}  // namespace

EffectiveCode makeEffectiveCode(SymTable const& table)
{
  validateTable(table);
  EffectiveCode ec;
  for (std::size_t i : codeOrder(table)) ec.entries.push_back(table[i]);
  auto escape = std::find_if(ec.entries.begin(), ec.entries.end(),
                             [](SymCode const& c) { return c.symbol == kEscapeSymbol; });
  if (escape != ec.entries.end()) {
    ec.escape = *escape;
  } else {
    ec.escape = freeCode(ec.entries);
    if (ec.escape.length == 0) {
      // A complete code: split the longest code, the last of them in order.
      auto longest = ec.entries.begin();
      for (auto it = ec.entries.begin(); it != ec.entries.end(); ++it)
        if (it->length >= longest->length) longest = it;
      // With codes 0, 10 and 11, the code 11 becomes 110 for its symbol and the escape gets 111.
      // The iterator must not be used after the push_back below, which may move the entries.
      longest->code <<= 1;
      longest->length += 1;
      ec.escape = SymCode{kEscapeSymbol, longest->code | 1, longest->length};
    }
    ec.entries.push_back(ec.escape);
    // A free code can fall anywhere among the others, so the entries are sorted again; the hash
    // and the decoder's list of all codes both count on this order.
    std::vector<SymCode> sorted;
    for (std::size_t i : codeOrder(ec.entries)) sorted.push_back(ec.entries[i]);
    ec.entries.swap(sorted);
  }
  std::uint64_t h = 0x51ED270B27A1D5C3ull;
  for (SymCode const& c : ec.entries) {
    h = mixHash(h, c.symbol);
    h = mixHash(h, c.code);
    h = mixHash(h, c.length);
  }
  ec.hash = h;
  ec.fingerprint = static_cast<std::uint8_t>(mixHash(h, 0xF1) >> 56);
  return ec;
}

EncodeBook makeEncodeBook(EffectiveCode const& ec)
{
  EncodeBook b;
  std::uint64_t const escaped_len = ec.escape.length + 16;
  b.code.assign(0x10000, 0);
  // Each symbol first gets its escaped form, and those with an entry are overwritten afterwards.
  // With escape 111, symbol 5 becomes 111 0000000000000101 with length 19. Escape, symbol and
  // length byte share 64 bits, which leaves at most 40 for the escape.
  for (std::uint64_t s = 0; s < 0x10000; ++s)
    b.code[s] = ((ec.escape.code << 16 | s) << 8) | escaped_len;
  for (SymCode const& c : ec.entries)
    if (c.symbol != kEscapeSymbol) b.code[c.symbol] = (c.code << 8) | c.length;
  b.hash = ec.hash;
  b.fingerprint = ec.fingerprint;
  return b;
}

DecodeBook makeDecodeBook(EffectiveCode const& ec)
{
  DecodeBook b;
  b.hash = ec.hash;
  b.fingerprint = ec.fingerprint;
  b.shortest = kMaxEffectiveLength;
  for (SymCode const& c : ec.entries) {
    b.all.push_back(LongCode{topAligned(c), static_cast<std::uint32_t>(c.symbol),
                             static_cast<std::uint32_t>(c.length)});
    b.shortest = std::min(b.shortest, static_cast<unsigned>(c.length));
  }
  // The one-symbol lookup: symbol and length of the code that begins the
  // kFastBits bits, for codes that fit (the escape excluded).
  constexpr std::size_t kSize = std::size_t{1} << kFastBits;
  std::vector<std::uint32_t> single(kSize, 0);  // symbol << 8 | length, 0: none
  for (SymCode const& c : ec.entries) {
    if (c.symbol == kEscapeSymbol || c.length > kFastBits) continue;
    std::size_t const first = c.code << (kFastBits - c.length);
    std::size_t const count = std::size_t{1} << (kFastBits - c.length);
    for (std::size_t w = first; w < first + count; ++w)
      single[w] = static_cast<std::uint32_t>(c.symbol << 8 | c.length);
  }
  b.fast.assign(kSize + 1, 0);
  b.first_bits.assign(kSize, 0);
  for (std::size_t w = 0; w < kSize; ++w) {
    std::uint64_t e = 0;
    unsigned used = 0, count = 0, first_len = 0;
    while (count < 3 && used < kFastBits) {
      // Shifting out the used bits brings in zeros at the right, which can look like a code. The
      // length test below rejects a match that needs more bits than are really left.
      std::uint32_t const s = single[(w << used) & (kSize - 1)];
      unsigned const len = s & 0xFF;
      if (len == 0 || len > kFastBits - used) break;
      e |= std::uint64_t{s >> 8} << (16 + 16 * count);
      if (count == 0) first_len = len;
      used += len;
      ++count;
    }
    b.fast[w] = e | std::uint64_t{2 * count} << 8 | used;
    b.first_bits[w] = static_cast<std::uint8_t>(first_len);
  }
  // Second level: one table per kFastBits prefix that begins longer codes or
  // is begun by the escape, indexed by as many further bits as its longest
  // code needs (at most kSubBits). Entry 0 of `sub` is "no code" for the
  // prefixes that begin no code at all.
  b.sub.assign(1, 0);
  std::vector<unsigned> longest(kSize, 0);
  for (SymCode const& c : ec.entries) {
    if (c.length > kFastBits) {
      std::size_t const prefix = c.code >> (c.length - kFastBits);
      longest[prefix] = std::max<unsigned>(longest[prefix], static_cast<unsigned>(c.length));
    } else if (c.symbol == kEscapeSymbol) {
      // A length of kFastBits makes the table size below come out as 0 further bits, so each
      // prefix of a short escape gets a table of one entry.
      std::size_t const first = c.code << (kFastBits - c.length);
      for (std::size_t w = first; w < first + (std::size_t{1} << (kFastBits - c.length)); ++w)
        longest[w] = kFastBits;
    }
  }
  std::vector<std::size_t> offset(kSize, 0);
  for (std::size_t w = 0; w < kSize; ++w) {
    // A prefix that begins no code is skipped and keeps its zero entry, which leads to sub[0] with
    // no further bits.
    if (longest[w] == 0 || fastCount(b.fast[w]) != 0) continue;
    unsigned const bits = std::min(longest[w] - kFastBits, kSubBits);
    offset[w] = b.sub.size();
    b.sub.resize(b.sub.size() + (std::size_t{1} << bits), 0);
    b.fast[w] = std::uint64_t{offset[w]} << 16 | std::uint64_t{bits} << 48;
  }
  for (SymCode const& c : ec.entries) {
    std::size_t prefix;
    unsigned rest;  // code bits after the prefix
    if (c.length > kFastBits) {
      prefix = c.code >> (c.length - kFastBits);
      rest = static_cast<unsigned>(c.length) - kFastBits;
    } else if (c.symbol == kEscapeSymbol) {
      prefix = c.code << (kFastBits - c.length);
      rest = 0;
    } else {
      continue;
    }
    unsigned const bits = static_cast<unsigned>(b.fast[prefix] >> 48) & 15;
    std::uint64_t const tail = c.length > kFastBits ? c.code & ((std::uint64_t{1} << rest) - 1) : 0;
    std::uint32_t entry = static_cast<std::uint32_t>(c.symbol & 0xFFFF) |
                          static_cast<std::uint32_t>(c.length) << 16 | kSubValid |
                          (c.symbol == kEscapeSymbol ? kSubEscape : 0);
    std::size_t first, count;
    // A code shorter than the table's index fills every continuation: in a table of 3 bits, a code
    // with 2 bits left, 01, fills entries 2 and 3.
    if (rest <= bits) {
      first = tail << (bits - rest);
      count = std::size_t{1} << (bits - rest);
    } else {
      // The code is too long for the table, so only its first bits pick the entry; with 10 bits
      // left and 8 indexed, the last 2 are dropped. Codes that share those 8 bits write the same
      // marker.
      first = tail >> (rest - bits);
      count = 1;
      entry = kSubDeeper;
    }
    for (std::size_t i = first; i < first + count; ++i) b.sub[offset[prefix] + i] = entry;
    if (c.length <= kFastBits)  // an escape of few bits covers several prefixes
      for (std::size_t w = prefix; w < prefix + (std::size_t{1} << (kFastBits - c.length)); ++w)
        b.sub[offset[w]] = entry;
  }
  return b;
}

}  // namespace kt30::detail
