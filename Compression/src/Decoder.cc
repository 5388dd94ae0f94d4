#include "Compression/Decoder.h"

#include "CodeBook.h"
#include "Frame.h"
#include "PrefixSum.h"
#include "cetlib_except/exception.h"

#include <algorithm>
#include <cstring>

namespace kt30 {

namespace detail {

std::uint64_t tableSeed(std::uint64_t hash, bool diffs);

namespace {

char const kWho[] = "Decoder";

// One symbol from the codes of all lengths, for codes the tables don't hold.
unsigned searchSymbol(DecodeBook const& book, std::uint64_t bits, adc_type* symbol)
{
  auto it = std::upper_bound(book.all.begin(), book.all.end(), bits,
                             [](std::uint64_t v, LongCode const& c) { return v < c.start; });
  if (it == book.all.begin()) throwCorrupt(kWho, "a bit pattern that is no code of the table");
  --it;
  if (((bits - it->start) >> (64 - it->length)) != 0)
    throwCorrupt(kWho, "a bit pattern that is no code of the table");
  if (it->symbol == kEscapeSymbol) {
    *symbol = static_cast<adc_type>((bits << it->length) >> 48);
    return it->length + 16;
  }
  *symbol = static_cast<adc_type>(it->symbol);
  return it->length;
}

// One symbol whose first kFastBits bits (fast entry e) gave none: from the
// second-level table. bits holds at least 57 bits of the stream.
inline unsigned slowSymbol(DecodeBook const& book, std::uint64_t e, std::uint64_t bits,
                           adc_type* symbol)
{
  unsigned const sub_bits = static_cast<unsigned>(e >> 32) & 15;
  std::size_t const index = sub_bits == 0 ? 0 : (bits << kFastBits) >> (64 - sub_bits);
  std::uint32_t const s = book.sub[static_cast<std::uint32_t>(e) + index];
  if ((s & kSubValid) == 0) {
    if (s & kSubDeeper) return searchSymbol(book, bits, symbol);
    throwCorrupt(kWho, "a bit pattern that is no code of the table");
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
__attribute__((noinline)) unsigned slowSymbolAt(DecodeBook const& book, std::uint64_t e,
                                                std::uint64_t bits, adc_type* symbol)
{
  return slowSymbol(book, e, bits, symbol);
}

// At most this many bits and samples are taken by one fast step.
constexpr unsigned kStepBits = 49;  // four lookups, or one escaped symbol
constexpr unsigned kStepSamples = 12 + 4;  // with the 8-byte stores' overhang

// Up to four lookups from one 64-bit load: each takes at most kFastBits of
// the at least 57 bits loaded. An entry's symbols are stored as one 8-byte
// word; the caller keeps kStepSamples of room and 8 bytes of code.
__attribute__((always_inline)) inline void fastStep(DecodeBook const& book,
                                                    std::uint64_t const* fast,
                                                    unsigned char const* code, std::uint64_t& pos,
                                                    adc_type*& out)
{
  std::uint64_t bits = loadBE64(code + (pos >> 3)) << (pos & 7);
  std::uint64_t e = fast[bits >> (64 - kFastBits)];
  if (__builtin_expect(fastCount(e) == 0, 0)) {
    pos += slowSymbolAt(book, e, bits, out++);
    return;
  }
  unsigned used = 0;
  auto emit = [&] {
    std::memcpy(out, &e, 8);
    out += fastCount(e);
    used += fastBits(e);
    bits <<= fastBits(e);
    e = fast[bits >> (64 - kFastBits)];
  };
  emit();
  if (fastCount(e) != 0) {
    emit();
    if (fastCount(e) != 0) {
      emit();
      if (fastCount(e) != 0) emit();
    }
  }
  pos += used;
}

// Decodes one symbol at a time, reading nothing past the code's memory.
void carefulTail(DecodeBook const& book, unsigned char const* code, std::size_t code_bytes,
                 StreamState& s)
{
  BitReader r(code, code_bytes, s.pos);
  std::uint64_t const* fast = book.fast.data();
  for (; s.out < s.out_end; ++s.out) {
    if (r.position() > s.end) throwCorrupt(kWho, "a stream ends in the middle of a code");
    std::uint64_t const bits = r.peek();
    std::uint64_t const e = fast[bits >> (64 - kFastBits)];
    if (fastCount(e) != 0) {
      *s.out = static_cast<adc_type>(e);
      r.skip(fastFirstBits(e));
    } else {
      r.skip(slowSymbol(book, e, bits, s.out));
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

// Decodes all streams: fast steps interleaved across the streams while each
// has room, then each stream's rest one symbol at a time. Each stream must
// end exactly at its last bit.
void decodeStreams(DecodeBook const& book, unsigned char const* code, std::size_t code_bytes,
                   StreamLayout const& l, adc_type* out, std::size_t n)
{
  StreamState st[4];
  for (unsigned s = 0; s < l.streams; ++s)
    st[s] = StreamState{l.start[s], l.end[s], out + segmentBegin(n, l.streams, s),
                        out + segmentBegin(n, l.streams, s + 1)};
  std::uint64_t const* fast = book.fast.data();
  if (l.streams == 4) {
    // The states in locals, which the output stores cannot alias.
    std::uint64_t p0 = st[0].pos, p1 = st[1].pos, p2 = st[2].pos, p3 = st[3].pos;
    adc_type *o0 = st[0].out, *o1 = st[1].out, *o2 = st[2].out, *o3 = st[3].out;
    for (;;) {
      std::uint64_t steps = std::min(
        std::min(safeSteps(p0, st[0].end, o0, st[0].out_end, code_bytes),
                 safeSteps(p1, st[1].end, o1, st[1].out_end, code_bytes)),
        std::min(safeSteps(p2, st[2].end, o2, st[2].out_end, code_bytes),
                 safeSteps(p3, st[3].end, o3, st[3].out_end, code_bytes)));
      if (steps == 0) break;
      for (; steps != 0; --steps) {
        fastStep(book, fast, code, p0, o0);
        fastStep(book, fast, code, p1, o1);
        fastStep(book, fast, code, p2, o2);
        fastStep(book, fast, code, p3, o3);
      }
    }
    st[0].pos = p0, st[1].pos = p1, st[2].pos = p2, st[3].pos = p3;
    st[0].out = o0, st[1].out = o1, st[2].out = o2, st[3].out = o3;
  }
  for (unsigned s = 0; s < l.streams; ++s) {
    std::uint64_t p = st[s].pos;
    adc_type* o = st[s].out;
    while (std::uint64_t steps = safeSteps(p, st[s].end, o, st[s].out_end, code_bytes))
      for (; steps != 0; --steps) fastStep(book, fast, code, p, o);
    st[s].pos = p;
    st[s].out = o;
    carefulTail(book, code, code_bytes, st[s]);
    if (st[s].pos != st[s].end)
      throwCorrupt(kWho, st[s].pos > st[s].end ? "a stream ends in the middle of a code"
                                               : "a stream holds more bits than its samples need");
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

Decoder::Decoder(SymTable const& table)
  : book_(std::make_unique<DecodeBook>(makeDecodeBook(makeEffectiveCode(table))))
{
}

Decoder::~Decoder() = default;
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;

std::size_t Decoder::operator()(reg_type bit_count, reg_type const* first_word, std::size_t words,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  FrameHeader const h = openFrame(kWho, bit_count, first_word, words, out_begin, out_end);
  if (h.family != kFamilyTable) throwCorrupt(kWho, "the code was not made by the table Encoder");
  if (h.diffs != use_diffs)
    throw cet::exception(kWho) << "cannot decode: the code was made "
                               << (h.diffs ? "with" : "without")
                               << " difference mode and is decoded "
                               << (use_diffs ? "with" : "without") << " it";
  if (h.fingerprint != book_->fingerprint)
    throw cet::exception(kWho) << "cannot decode: the code was made with another code table";
  std::size_t const n = static_cast<std::size_t>(out_end - out_begin);
  DecodeBook const& book = *book_;
  auto const* bytes = reinterpret_cast<unsigned char const*>(first_word);
  std::size_t const code_bytes = wordsFor(bit_count) * 8;
  if (h.mode == kModeStored) {
    readStored(h, bit_count, bytes, code_bytes, out_begin, n, kWho);
  } else {
    decodeStreams(book, bytes, code_bytes, readLayout(kWho, h, bit_count, bytes, code_bytes),
                  out_begin, n);
    if (use_diffs) runningSum<false>(out_begin, n);
  }
  if (checksum(out_begin, n, tableSeed(book_->hash, use_diffs)) != h.checksum)
    throwCorrupt(kWho, "the decoded samples fail the code's check (a corrupted code, or one made "
                       "for another number of samples)");
  return n;
}

std::size_t Decoder::operator()(reg_type bit_count, DataVec const& code, adc_type* out_begin,
                                adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, code.data(), code.size(), out_begin, out_end, use_diffs);
}

std::size_t Decoder::operator()(reg_type bit_count, reg_type const* first_word,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, first_word, wordsFor(bit_count), out_begin, out_end, use_diffs);
}

std::size_t Decoder::operator()(reg_type bit_count, DataVec::const_iterator first_word,
                                adc_type* out_begin, adc_type* out_end, bool use_diffs) const
{
  return (*this)(bit_count, bit_count == 0 ? nullptr : &*first_word, out_begin, out_end, use_diffs);
}

}  // namespace kt30
