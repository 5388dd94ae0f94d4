#include "StreamDecode.h"

#include "PrefixSum.h"

#include <algorithm>
#include <cstring>

namespace kt30::detail {

namespace {

// One symbol from the codes of all lengths, for codes the tables don't hold.
unsigned searchSymbol(char const* who, DecodeBook const& book, std::uint64_t bits, adc_type* symbol)
{
  auto it = std::upper_bound(book.all.begin(), book.all.end(), bits,
                             [](std::uint64_t v, LongCode const& c) { return v < c.start; });
  if (it == book.all.begin()) throwCorrupt(who, "a bit pattern that is no code of the table");
  --it;
  if (((bits - it->start) >> (64 - it->length)) != 0)
    throwCorrupt(who, "a bit pattern that is no code of the table");
  if (it->symbol == kEscapeSymbol) {
    *symbol = static_cast<adc_type>((bits << it->length) >> 48);
    return it->length + 16;
  }
  *symbol = static_cast<adc_type>(it->symbol);
  return it->length;
}

// One symbol whose first kFastBits bits (fast entry e) gave none: from the
// second-level table. bits holds at least 57 bits of the stream.
inline unsigned slowSymbol(char const* who, DecodeBook const& book, std::uint64_t e,
                           std::uint64_t bits, adc_type* symbol)
{
  unsigned const sub_bits = static_cast<unsigned>(e >> 32) & 15;
  std::size_t const index = sub_bits == 0 ? 0 : (bits << kFastBits) >> (64 - sub_bits);
  std::uint32_t const s = book.sub[static_cast<std::uint32_t>(e) + index];
  if ((s & kSubValid) == 0) {
    if (s & kSubDeeper) return searchSymbol(who, book, bits, symbol);
    throwCorrupt(who, "a bit pattern that is no code of the table");
  }
  unsigned const len = (s >> 16) & 63;
  if (s & kSubEscape) {
    *symbol = static_cast<adc_type>((bits << len) >> 48);
    return len + 16;
  }
  *symbol = static_cast<adc_type>(s);
  return len;
}

// One stream in the middle of decoding.
struct StreamState {
  std::uint64_t pos;  // next bit
  std::uint64_t end;  // bit after the stream
  adc_type* out;
  adc_type* out_end;
};

// A slow symbol out of line, so that the fast loop stays small.
__attribute__((noinline)) unsigned slowSymbolAt(char const* who, DecodeBook const& book,
                                                std::uint64_t e, std::uint64_t bits,
                                                adc_type* symbol)
{
  return slowSymbol(who, book, e, bits, symbol);
}

// At most this many bits and samples are taken by one fast step.
constexpr unsigned kStepBits = 4 * kFastBits > 49 ? 4 * kFastBits : 49;  // four lookups, or one escaped symbol
constexpr unsigned kStepSamples = 12 + 4;  // with the 8-byte stores' overhang

// Up to four lookups from one 64-bit load: each takes at most kFastBits of
// the at least 57 bits loaded. An entry's symbols are stored as one 8-byte
// word; the caller keeps kStepSamples of room and 8 bytes of code.
__attribute__((always_inline)) inline void fastStep(char const* who, DecodeBook const& book,
                                                    std::uint64_t const* fast,
                                                    unsigned char const* code, std::uint64_t& pos,
                                                    adc_type*& out)
{
  std::uint64_t bits = loadBE64(code + (pos >> 3)) << (pos & 7);
  std::uint64_t e = fast[bits >> (64 - kFastBits)];
  if (__builtin_expect(fastCount(e) == 0, 0)) {
    pos += slowSymbolAt(who, book, e, bits, out++);
    return;
  }
  // An entry without symbols takes no bits and writes nothing that counts,
  // so the lookups after the first need no test: once one finds no symbol,
  // the rest repeat it, and the next step begins there.
  unsigned used = 0;
  for (int k = 0; k < 4; ++k) {
    std::memcpy(out, &e, 8);
    out += fastCount(e);
    used += fastBits(e);
    bits <<= fastBits(e);
    e = fast[bits >> (64 - kFastBits)];
  }
  pos += used;
}

// Decodes one symbol at a time, reading nothing past the code's memory.
void carefulTail(char const* who, DecodeBook const& book, unsigned char const* code,
                 std::size_t code_bytes, StreamState& s)
{
  BitReader r(code, code_bytes, s.pos);
  std::uint64_t const* fast = book.fast.data();
  for (; s.out < s.out_end; ++s.out) {
    if (r.position() > s.end) throwCorrupt(who, "a stream ends in the middle of a code");
    std::uint64_t const bits = r.peek();
    std::uint64_t const e = fast[bits >> (64 - kFastBits)];
    if (fastCount(e) != 0) {
      *s.out = static_cast<adc_type>(e);
      r.skip(fastFirstBits(e));
    } else {
      r.skip(slowSymbol(who, book, e, bits, s.out));
    }
  }
  s.pos = r.position();
}

// How many fast steps a stream surely has room for.
inline std::uint64_t safeSteps(std::uint64_t pos, std::uint64_t end, adc_type const* out,
                               adc_type const* out_end, std::size_t code_bytes)
{
  std::uint64_t const out_room = static_cast<std::uint64_t>(out_end - out);
  std::uint64_t const bit_limit = code_bytes >= 8 ? (code_bytes - 8) * 8 : 0;
  if (out_room < kStepSamples || pos > bit_limit || pos > end) return 0;
  return std::min((out_room - kStepSamples) / kStepSamples + 1,
                  (bit_limit - pos) / kStepBits + 1);
}

// The fast steps of N streams interleaved, so that their lookups overlap,
// for as long as every stream has room. With one book for all streams
// (`shared`), one table pointer serves them, which keeps every stream's
// state in registers.
template <unsigned N, bool shared>
void interleavedSteps(char const* who, DecodeBook const* const* books, unsigned char const* code,
                      std::size_t code_bytes, StreamState* st)
{
  // The states in locals, which the output stores cannot alias.
  std::uint64_t const* fast[N];
  std::uint64_t pos[N];
  adc_type* out[N];
  for (unsigned k = 0; k < N; ++k) {
    fast[k] = books[shared ? 0 : k]->fast.data();
    pos[k] = st[k].pos;
    out[k] = st[k].out;
  }
  for (;;) {
    std::uint64_t steps = ~std::uint64_t{0};
    for (unsigned k = 0; k < N; ++k)
      steps = std::min(steps, safeSteps(pos[k], st[k].end, out[k], st[k].out_end, code_bytes));
    if (steps == 0) break;
    for (; steps != 0; --steps)
      for (unsigned k = 0; k < N; ++k)
        fastStep(who, *books[shared ? 0 : k], fast[shared ? 0 : k], code, pos[k], out[k]);
  }
  for (unsigned k = 0; k < N; ++k) {
    st[k].pos = pos[k];
    st[k].out = out[k];
  }
}

template <unsigned N>
void interleaved(char const* who, DecodeBook const* const* books, unsigned char const* code,
                 std::size_t code_bytes, StreamState* st)
{
  if (std::all_of(books, books + N, [&](DecodeBook const* b) { return b == books[0]; }))
    interleavedSteps<N, true>(who, books, code, code_bytes, st);
  else
    interleavedSteps<N, false>(who, books, code, code_bytes, st);
}

}  // namespace

void decodeStreams(char const* who, DecodeBook const* const* books, unsigned char const* code,
                   std::size_t code_bytes, StreamLayout const& l, adc_type* out, std::size_t n)
{
  StreamState st[kMaxStreams];
  for (unsigned s = 0; s < l.streams; ++s)
    st[s] = StreamState{l.start[s], l.end[s], out + segmentBegin(n, l.streams, s),
                        out + segmentBegin(n, l.streams, s + 1)};
  if (l.streams == 4) interleaved<4>(who, books, code, code_bytes, st);
  if (l.streams == 2) interleaved<2>(who, books, code, code_bytes, st);
  for (unsigned s = 0; s < l.streams; ++s) {
    DecodeBook const& book = *books[s];
    std::uint64_t const* fast = book.fast.data();
    std::uint64_t p = st[s].pos;
    adc_type* o = st[s].out;
    while (std::uint64_t steps = safeSteps(p, st[s].end, o, st[s].out_end, code_bytes))
      for (; steps != 0; --steps) fastStep(who, book, fast, code, p, o);
    st[s].pos = p;
    st[s].out = o;
    carefulTail(who, book, code, code_bytes, st[s]);
    if (st[s].pos != st[s].end)
      throwCorrupt(who, st[s].pos > st[s].end ? "a stream ends in the middle of a code"
                                              : "a stream holds more bits than its samples need");
  }
}

std::uint32_t restoreSamples(adc_type* x, std::size_t n, bool zigzag, std::uint64_t seed)
{
  return zigzag ? runningSumChecked<true>(x, n, seed) : runningSumChecked<false>(x, n, seed);
}

}  // namespace kt30::detail
