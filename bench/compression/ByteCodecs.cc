/*
 * Puts zstd, LZ4, zlib, xz and a plain memory copy behind the benchmark's Codec interface,
 * treating a record's 16-bit samples as plain bytes. ByteCodec runs each pass: encode() asks the
 * subclass for a bound, provides the buffer, calls compress() and notes the length in bits;
 * decode() hands that length to decompress() and checks the size that comes back. Subclasses
 * translate between these calls and their library's conventions, turning its error codes into
 * exceptions. Callers get the codecs from the two factory functions at the end.
 */
#include "GeneralCodecs.h"

#include <lz4.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <cstring>
#include <stdexcept>

namespace quarlen::bench {
namespace {

// Shared frame of the byte compressors: size the output to the library's
// bound, compress, keep what was written; decompression must give back
// exactly the record's bytes.
class ByteCodec : public Codec {
public:
  using Codec::Codec;

  // The buffer keeps the size of the bound, so repeated passes don't pay for
  // clearing it; code_bits says how much of it holds the code.
  void encode(SampleSpan in, Encoded& out) final {
    std::size_t const raw_bytes = in.size() * sizeof(std::uint16_t);
    std::size_t const cap = bound(raw_bytes);
    // Grows the buffer but does not shrink it, so after a larger record out.bytes.size() says
    // nothing about this one's code, and old bytes may follow it.
    if (out.bytes.size() < cap) out.bytes.resize(cap);
    std::size_t const n = compress(in.begin, raw_bytes, out.bytes.data(), cap);
    // A whole number of bytes, so the division by 8 in decode() loses nothing.
    out.stored_bits = out.code_bits = 8 * static_cast<std::uint64_t>(n);
  }

  void decode(Encoded const& in, std::uint16_t* out, std::uint16_t* out_end) final {
    std::size_t const raw_bytes = static_cast<std::size_t>(out_end - out) * sizeof(std::uint16_t);
    std::size_t const n = decompress(in.bytes.data(), static_cast<std::size_t>(in.code_bits / 8), out, raw_bytes);
    // A library can succeed and still give fewer bytes than the record has, which would leave the
    // end of `out` unwritten.
    if (n != raw_bytes)
      throw std::runtime_error(name() + ": decoded " + std::to_string(n) + " bytes, expected " +
                               std::to_string(raw_bytes));
  }

protected:
  // Must be no less than compress() can write for raw_bytes of input, as encode() passes it on as
  // the capacity and does not retry with a larger buffer.
  virtual std::size_t bound(std::size_t raw_bytes) const = 0;
  // Each returns the bytes written, or throws naming the library's error.
  virtual std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t cap) = 0;
  virtual std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) = 0;

  [[noreturn]] void fail(std::string const& what) const { throw std::runtime_error(name() + ": " + what); }
};

class ZstdCodec final : public ByteCodec {
public:
  explicit ZstdCodec(int level)
      : ByteCodec("zstd -" + std::to_string(level)), level_(level), cctx_(ZSTD_createCCtx()),
        dctx_(ZSTD_createDCtx()) {
    if (!cctx_ || !dctx_) fail("cannot create a context");
  }
  ~ZstdCodec() override {
    ZSTD_freeCCtx(cctx_);
    ZSTD_freeDCtx(dctx_);
  }

private:
  std::size_t bound(std::size_t raw_bytes) const override { return ZSTD_compressBound(raw_bytes); }
  std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t cap) override {
    std::size_t const r = ZSTD_compressCCtx(cctx_, dst, cap, src, n, level_);
    // zstd returns lengths and errors in the same size_t, so the value must pass ZSTD_isError
    // before it is used as a length.
    if (ZSTD_isError(r)) fail(ZSTD_getErrorName(r));
    return r;
  }
  std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) override {
    std::size_t const r = ZSTD_decompressDCtx(dctx_, dst, cap, src, n);
    if (ZSTD_isError(r)) fail(ZSTD_getErrorName(r));
    return r;
  }

  int level_;
  // Both contexts are owned by the codec and reused from record to record, which spares an
  // allocation per call; one codec must therefore not serve two threads at once.
  ZSTD_CCtx* cctx_;
  ZSTD_DCtx* dctx_;
};

class Lz4Codec final : public ByteCodec {
public:
  Lz4Codec() : ByteCodec("lz4") {}

private:
  // LZ4 takes its lengths as int. An oversized record is stopped here, in encode() as early as
  // bound(), before the buffer is touched.
  static int asInt(std::size_t n) {
    if (n > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) throw std::length_error("lz4: record too large");
    return static_cast<int>(n);
  }
  std::size_t bound(std::size_t raw_bytes) const override {
    return static_cast<std::size_t>(LZ4_compressBound(asInt(raw_bytes)));
  }
  std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t cap) override {
    // `cap` is cast without asInt() because the bound exceeds the input by n / 255 + 16 and may
    // pass LZ4_MAX_INPUT_SIZE. It still fits an int: at the limit, 2113929216 + 8289918 + 16 =
    // 2122219150.
    int const r = LZ4_compress_default(static_cast<char const*>(src), reinterpret_cast<char*>(dst), asInt(n),
                                       static_cast<int>(cap));
    if (r <= 0 && n > 0) fail("compression failed");
    return static_cast<std::size_t>(r);
  }
  std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) override {
    int const r = LZ4_decompress_safe(reinterpret_cast<char const*>(src), static_cast<char*>(dst), asInt(n),
                                      asInt(cap));
    // Zero is a valid length here, that of an empty record; LZ4 reports errors as negative values.
    if (r < 0) fail("corrupt input");
    return static_cast<std::size_t>(r);
  }
};

class ZlibCodec final : public ByteCodec {
public:
  explicit ZlibCodec(int level) : ByteCodec("zlib -" + std::to_string(level)), level_(level) {}

private:
  std::size_t bound(std::size_t raw_bytes) const override { return compressBound(static_cast<uLong>(raw_bytes)); }
  std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t cap) override {
    // zlib reads the capacity from `written` and replaces it with the length produced, so it must
    // be set before each call.
    uLongf written = static_cast<uLongf>(cap);
    int const r = compress2(dst, &written, static_cast<Bytef const*>(src), static_cast<uLong>(n), level_);
    if (r != Z_OK) fail(zError(r));
    return written;
  }
  std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) override {
    uLongf written = static_cast<uLongf>(cap);
    int const r = uncompress(static_cast<Bytef*>(dst), &written, src, static_cast<uLong>(n));
    if (r != Z_OK) fail(zError(r));
    return written;
  }

  int level_;
};

class XzCodec final : public ByteCodec {
public:
  explicit XzCodec(std::uint32_t preset) : ByteCodec("xz -" + std::to_string(preset)), preset_(preset) {}

private:
  std::size_t bound(std::size_t raw_bytes) const override { return lzma_stream_buffer_bound(raw_bytes); }
  std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t cap) override {
    std::size_t written = 0;
    // LZMA_CHECK_NONE leaves the integrity check out of the stream, so neither its bytes nor its
    // time are counted. `written` is a position in dst and has to start at 0.
    lzma_ret const r = lzma_easy_buffer_encode(preset_, LZMA_CHECK_NONE, nullptr, static_cast<uint8_t const*>(src),
                                               n, dst, &written, cap);
    if (r != LZMA_OK) fail("encoder error " + std::to_string(r));
    return written;
  }
  std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) override {
    // The largest value lifts the decoder's memory limit. It is a variable because liblzma takes
    // it by pointer and may write the amount needed into it.
    std::uint64_t memlimit = UINT64_MAX;
    std::size_t in_pos = 0, out_pos = 0;
    lzma_ret const r = lzma_stream_buffer_decode(&memlimit, 0, nullptr, src, &in_pos, n, static_cast<uint8_t*>(dst),
                                                 &out_pos, cap);
    if (r != LZMA_OK) fail("decoder error " + std::to_string(r));
    return out_pos;
  }

  std::uint32_t preset_;
};

class MemcpyCodec final : public ByteCodec {
public:
  MemcpyCodec() : ByteCodec("memcpy") {}

private:
  std::size_t bound(std::size_t raw_bytes) const override { return raw_bytes; }
  std::size_t compress(void const* src, std::size_t n, unsigned char* dst, std::size_t) override {
    std::memcpy(dst, src, n);
    return n;
  }
  std::size_t decompress(unsigned char const* src, std::size_t n, void* dst, std::size_t cap) override {
    // memcpy knows no capacity, so a code longer than the record must be stopped before the copy;
    // a shorter one is caught by the size check in decode().
    if (n > cap) fail("the copy is longer than the record");
    std::memcpy(dst, src, n);
    return n;
  }
};

}  // namespace

// The numbers are the libraries' own levels or presets. The memory copy is not in this list and
// has its own factory.
std::vector<std::unique_ptr<Codec>> makeByteCodecs() {
  std::vector<std::unique_ptr<Codec>> codecs;
  for (int level : {1, 3, 19}) codecs.push_back(std::make_unique<ZstdCodec>(level));
  codecs.push_back(std::make_unique<Lz4Codec>());
  codecs.push_back(std::make_unique<ZlibCodec>(6));
  codecs.push_back(std::make_unique<XzCodec>(6));
  return codecs;
}

std::unique_ptr<Codec> makeMemcpyCodec() { return std::make_unique<MemcpyCodec>(); }

}  // namespace quarlen::bench
