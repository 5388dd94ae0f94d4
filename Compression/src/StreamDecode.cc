#include "StreamDecode.h"

#include "PrefixSum.h"

#include <algorithm>
#include <cstring>

namespace kt30::detail {

namespace {

// The symbol an escape's 16 bits give.
inline adc_type escapedSymbol(DecodeBook const& book, std::uint64_t literal)
{
  auto const u = static_cast<adc_type>(literal);
  return book.zigzag_literals ? fromZigzag(u) : u;
}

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
    *symbol = escapedSymbol(book, (bits << it->length) >> 48);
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
  unsigned const sub_bits = static_cast<unsigned>(e >> 48) & 15;
  std::size_t const index = sub_bits == 0 ? 0 : (bits << kFastBits) >> (64 - sub_bits);
  std::uint32_t const s = book.sub[static_cast<std::uint32_t>(e >> 16) + index];
  if ((s & kSubValid) == 0) {
    if (s & kSubDeeper) return searchSymbol(who, book, bits, symbol);
    throwCorrupt(who, "a bit pattern that is no code of the table");
  }
  unsigned const len = (s >> 16) & 63;
  if (s & kSubEscape) {
    *symbol = escapedSymbol(book, (bits << len) >> 48);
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

// The symbols of entry `index` of the lookup, as one 8-byte store: read from
// the table two bytes on, so that they need no shift (the two bytes after the
// last entry are the padding entry's).
__attribute__((always_inline)) inline void storeSymbols(std::uint64_t const* fast,
                                                        std::uint64_t index, adc_type* out)
{
  std::memcpy(out, reinterpret_cast<unsigned char const*>(fast + index) + 2, 8);
}

// The lookups of one fast step. Three, not the four that the loaded bits
// would allow: a step's instructions all wait on its lookups, and shorter
// steps let the machine keep more of the four streams' steps in flight
// (measured: three decode 1 to 2 % faster than four, two slower).
constexpr int kStepLookups = 3;

// At most this many bits and samples are taken by one fast step of so many
// lookups. A step makes at most three symbols a lookup, and its last store
// (four samples) begins at most three samples before that: one sample of
// overhang.
constexpr unsigned stepBits(int lookups)
{
  return lookups * kFastBits > 49 ? lookups * kFastBits : 49;  // or one escaped symbol
}
constexpr unsigned stepSamples(int lookups) { return 3 * lookups + 1; }

// Up to kLookups lookups from one 64-bit load: each takes at most kFastBits
// of the at least 57 bits loaded. An entry's symbols are stored as one 8-byte
// word; the caller keeps stepSamples(kLookups) of room and 8 bytes of code.
template <int kLookups = kStepLookups>
__attribute__((always_inline)) inline void fastStep(char const* who, DecodeBook const& book,
                                                    std::uint64_t const* fast,
                                                    unsigned char const* code, std::uint64_t& pos,
                                                    adc_type*& out)
{
  std::uint64_t bits = loadBE64(code + (pos >> 3)) << (pos & 7);
  std::uint64_t index = bits >> (64 - kFastBits);
  std::uint64_t e = fast[index];
  if (__builtin_expect(fastCount(e) == 0, 0)) {
    pos += slowSymbolAt(who, book, e, bits, out++);
    return;
  }
  // An entry without symbols takes no bits and writes nothing that counts,
  // so the lookups after the first need no test: once one finds no symbol,
  // the rest repeat it, and the next step begins there. The entries are
  // added up whole: byte 0 of the sum counts the bits, byte 1 the bytes of
  // output (a step's entries carry into neither), one addition a lookup.
  std::uint64_t sum = 0;
  auto* const base = reinterpret_cast<unsigned char*>(out);
  for (int k = 0; k < kLookups; ++k) {
    storeSymbols(fast, index, reinterpret_cast<adc_type*>(base + fastBytes(sum)));
    sum += e;
    bits <<= e & 63;  // the bits of the entry, as the shift takes them
    if (k + 1 < kLookups) {
      index = bits >> (64 - kFastBits);
      e = fast[index];
    }
  }
  pos += fastBits(sum);
  out = reinterpret_cast<adc_type*>(base + fastBytes(sum));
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
    std::uint64_t const index = bits >> (64 - kFastBits);
    std::uint64_t const e = fast[index];
    if (fastCount(e) != 0) {
      *s.out = fastFirstSymbol(e);
      r.skip(book.first_bits[index]);
    } else {
      r.skip(slowSymbol(who, book, e, bits, s.out));
    }
  }
  s.pos = r.position();
}

// How many fast steps a stream surely has room for.
template <int kLookups = kStepLookups>
inline std::uint64_t safeSteps(std::uint64_t pos, std::uint64_t end, adc_type const* out,
                               adc_type const* out_end, std::size_t code_bytes)
{
  std::uint64_t const out_room = static_cast<std::uint64_t>(out_end - out);
  std::uint64_t const bit_limit = code_bytes >= 8 ? (code_bytes - 8) * 8 : 0;
  constexpr std::uint64_t samples = stepSamples(kLookups), bits = stepBits(kLookups);
  if (out_room < samples || pos > bit_limit || pos > end) return 0;
  return std::min((out_room - samples) / samples + 1, (bit_limit - pos) / bits + 1);
}

// One stream's fast steps of kLookups lookups for as long as it has room.
template <int kLookups = kStepLookups>
void soloSteps(char const* who, DecodeBook const& book, unsigned char const* code,
               std::size_t code_bytes, StreamState& s)
{
  std::uint64_t const* const fast = book.fast.data();
  std::uint64_t p = s.pos;
  adc_type* o = s.out;
  while (std::uint64_t steps = safeSteps<kLookups>(p, s.end, o, s.out_end, code_bytes))
    for (; steps != 0; --steps) fastStep<kLookups>(who, book, fast, code, p, o);
  s.pos = p;
  s.out = o;
}

// The fast steps of N streams interleaved, so that their lookups overlap,
// for as long as every stream has room, each stream with its own book.
template <unsigned N>
void interleavedSteps(char const* who, DecodeBook const* const* books, unsigned char const* code,
                      std::size_t code_bytes, StreamState* st)
{
  // The states in locals, which the output stores cannot alias.
  std::uint64_t pos[N];
  adc_type* out[N];
  for (unsigned k = 0; k < N; ++k) {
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
        fastStep(who, *books[k], books[k]->fast.data(), code, pos[k], out[k]);
  }
  for (unsigned k = 0; k < N; ++k) {
    st[k].pos = pos[k];
    st[k].out = out[k];
  }
}

// The same for four streams of one book, the encoders' layout: every
// stream's position and output pointer a scalar of its own, so that all of
// them stay in registers through the loop.
__attribute__((always_inline)) inline void interleavedSteps4Body(char const* who,
                                                                 DecodeBook const& book,
                                                                 unsigned char const* code,
                                                                 std::size_t code_bytes,
                                                                 StreamState* st)
{
  std::uint64_t const* const fast = book.fast.data();
  std::uint64_t p0 = st[0].pos, p1 = st[1].pos, p2 = st[2].pos, p3 = st[3].pos;
  adc_type *o0 = st[0].out, *o1 = st[1].out, *o2 = st[2].out, *o3 = st[3].out;
  for (;;) {
    std::uint64_t const steps =
      std::min(std::min(safeSteps(p0, st[0].end, o0, st[0].out_end, code_bytes),
                        safeSteps(p1, st[1].end, o1, st[1].out_end, code_bytes)),
               std::min(safeSteps(p2, st[2].end, o2, st[2].out_end, code_bytes),
                        safeSteps(p3, st[3].end, o3, st[3].out_end, code_bytes)));
    if (steps == 0) break;
    for (std::uint64_t k = steps; k != 0; --k) {
      fastStep(who, book, fast, code, p0, o0);
      fastStep(who, book, fast, code, p1, o1);
      fastStep(who, book, fast, code, p2, o2);
      fastStep(who, book, fast, code, p3, o3);
    }
  }
  st[0].pos = p0, st[1].pos = p1, st[2].pos = p2, st[3].pos = p3;
  st[0].out = o0, st[1].out = o1, st[2].out = o2, st[3].out = o3;
}

// The loop built twice: for any x86-64, and with BMI2's shifts by a register
// other than CL, which leave that register free for a stream's state. The
// machine picks one; both decode the same.
void interleavedSteps4Plain(char const* who, DecodeBook const& book, unsigned char const* code,
                            std::size_t code_bytes, StreamState* st)
{
  interleavedSteps4Body(who, book, code, code_bytes, st);
}

#if defined(__x86_64__) && !defined(__BMI2__)
__attribute__((target("bmi2"))) void interleavedSteps4Bmi2(char const* who, DecodeBook const& book,
                                                           unsigned char const* code,
                                                           std::size_t code_bytes, StreamState* st)
{
  interleavedSteps4Body(who, book, code, code_bytes, st);
}

bool const kHaveBmi2 = __builtin_cpu_supports("bmi2");
#endif

thread_local DecodeLoop t_decode_loop = DecodeLoop::Best;

void interleavedSteps4(char const* who, DecodeBook const& book, unsigned char const* code,
                       std::size_t code_bytes, StreamState* st)
{
#if defined(__x86_64__) && !defined(__BMI2__)
  if (kHaveBmi2 && t_decode_loop == DecodeLoop::Best)
    return interleavedSteps4Bmi2(who, book, code, code_bytes, st);
#endif
  interleavedSteps4Plain(who, book, code, code_bytes, st);
}

// Four streams interleaved: with the loop of one book where they share one.
void interleavedFour(char const* who, DecodeBook const* const* books, unsigned char const* code,
                     std::size_t code_bytes, StreamState* st)
{
  if (std::all_of(books, books + 4, [&](DecodeBook const* b) { return b == books[0]; }))
    interleavedSteps4(who, *books[0], code, code_bytes, st);
  else
    interleavedSteps<4>(who, books, code, code_bytes, st);
}

// The fast steps of those of streams st[0, count) that still have room,
// three or two of them interleaved, until at most one is left with room.
void interleavedRest(char const* who, DecodeBook const* const* books, unsigned char const* code,
                     std::size_t code_bytes, StreamState* st, unsigned count)
{
  for (;;) {
    unsigned with_room[kMaxStreams];
    unsigned m = 0;
    for (unsigned s = 0; s < count; ++s)
      if (safeSteps(st[s].pos, st[s].end, st[s].out, st[s].out_end, code_bytes) != 0)
        with_room[m++] = s;
    if (m < 2) return;
    unsigned const k = std::min(m, 3u);
    StreamState some[3];
    DecodeBook const* some_books[3];
    for (unsigned j = 0; j < k; ++j) {
      some[j] = st[with_room[j]];
      some_books[j] = books[with_room[j]];
    }
    if (k == 3)
      interleavedSteps<3>(who, some_books, code, code_bytes, some);
    else
      interleavedSteps<2>(who, some_books, code, code_bytes, some);
    for (unsigned j = 0; j < k; ++j) st[with_room[j]] = some[j];
  }
}

}  // namespace

ScopedDecodeLoop::ScopedDecodeLoop(DecodeLoop loop) : previous_(t_decode_loop) { t_decode_loop = loop; }

ScopedDecodeLoop::~ScopedDecodeLoop() { t_decode_loop = previous_; }

void decodeStreams(char const* who, DecodeBook const* const* books, unsigned char const* code,
                   std::size_t code_bytes, StreamLayout const& l, adc_type* out, std::size_t n)
{
  StreamState st[kMaxStreams];
  for (unsigned s = 0; s < l.streams; ++s)
    st[s] = StreamState{l.start[s], l.end[s], out + segmentBegin(n, l.streams, s),
                        out + segmentBegin(n, l.streams, s + 1)};
  if (l.streams == 4) interleavedFour(who, books, code, code_bytes, st);
  // The streams that the first to run out of room left with more to do (or
  // the two of a two-stream layout), three or two at a time.
  interleavedRest(who, books, code, code_bytes, st, l.streams);
  for (unsigned s = 0; s < l.streams; ++s) {
    DecodeBook const& book = *books[s];
    soloSteps(who, book, code, code_bytes, st[s]);
    // Single lookups as far as they have room: fewer symbols are left to
    // the careful tail.
    soloSteps<1>(who, book, code, code_bytes, st[s]);
    carefulTail(who, book, code, code_bytes, st[s]);
    if (st[s].pos != st[s].end)
      throwCorrupt(who, st[s].pos > st[s].end ? "a stream ends in the middle of a code"
                                              : "a stream holds more bits than its samples need");
  }
}

#if defined(__x86_64__)
bool const kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

std::uint32_t restoreSamples(adc_type* x, std::size_t n, std::uint64_t seed)
{
#if defined(__x86_64__)
  if (kHaveAvx2 && t_decode_loop == DecodeLoop::Best) return runningSumCheckedAvx2(x, n, seed);
#endif
  return runningSumChecked(x, n, seed);
}

}  // namespace kt30::detail
