/*
 * Runs libFLAC's stream encoder and decoder on memory buffers. encode shifts the samples to signed
 * values and lets a callback append the coded bytes to the Encoded; decode passes a state with two
 * cursors, one drained by the read callback and one advanced by the write callback. Both coder
 * objects live as long as the codec, and finish makes them ready for the next record. The
 * decoder's callbacks signal trouble through a status or a flag, which decode turns into an
 * exception.
 */
#include "GeneralCodecs.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quarlen::bench {
namespace {

// FLAC codes signed samples: the unsigned ADC values are shifted by half
// their range so that the baseline sits near zero, as audio does.
class FlacCodec final : public Codec {
public:
  // The width is checked while bits_ is initialised, before it is used as a shift count. 12 bits
  // give an offset of 2048.
  explicit FlacCodec(unsigned sample_bits)
      : Codec("flac -8"), bits_(checkedWidth(sample_bits)), offset_(1 << (bits_ - 1)),
        encoder_(FLAC__stream_encoder_new()), decoder_(FLAC__stream_decoder_new()) {
    if (!encoder_ || !decoder_) throw std::runtime_error("flac: cannot create a coder");
  }
  ~FlacCodec() override {
    FLAC__stream_encoder_delete(encoder_);
    FLAC__stream_decoder_delete(decoder_);
  }

  void encode(SampleSpan in, Encoded& out) override {
    std::uint32_t const limit = 1u << bits_;
    signed_.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in.begin[i] >= limit) throw std::runtime_error("flac: sample wider than " + std::to_string(bits_) + " bits");
      // At 12 bits a sample of 2100 becomes 52, and the range 0 to 4095 becomes -2048 to 2047,
      // just what a signed 12-bit channel holds.
      signed_[i] = static_cast<FLAC__int32>(in.begin[i]) - offset_;
    }
    // writeEncoded appends, so the previous code has to go first; clear keeps the capacity for
    // reuse.
    out.bytes.clear();
    // 12- and 14-bit streams lie outside FLAC's streamable subset.
    bool ok = FLAC__stream_encoder_set_streamable_subset(encoder_, false) &&
              FLAC__stream_encoder_set_channels(encoder_, 1) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder_, bits_) &&
              FLAC__stream_encoder_set_sample_rate(encoder_, 96000) &&
              FLAC__stream_encoder_set_compression_level(encoder_, 8) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder_, in.size());
    // The settings are made afresh for each record because finish puts the encoder back to its
    // defaults.
    if (!ok) throw std::runtime_error("flac: encoder refused its settings");
    // Without a seek callback libFLAC only writes forward, which is why writeEncoded can simply
    // append.
    FLAC__StreamEncoderInitStatus const init =
        FLAC__stream_encoder_init_stream(encoder_, &FlacCodec::writeEncoded, nullptr, nullptr, nullptr, &out);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
      throw std::runtime_error(std::string("flac: cannot start the encoder: ") + FLAC__StreamEncoderInitStatusString[init]);
    ok = in.size() == 0 ||
         FLAC__stream_encoder_process_interleaved(encoder_, signed_.data(), static_cast<std::uint32_t>(in.size()));
    // finish stands left of && so that it runs even after a failure: it flushes the last partial
    // block and releases the encoder for new settings.
    ok = FLAC__stream_encoder_finish(encoder_) && ok;
    if (!ok) throw std::runtime_error("flac: encoding failed");
    out.stored_bits = out.code_bits = 8 * static_cast<std::uint64_t>(out.bytes.size());
  }

  void decode(Encoded const& in, std::uint16_t* out, std::uint16_t* out_end) override {
    // The state may live on the stack, since decoding starts and finishes within this call.
    DecodeState state{in.bytes.data(), in.bytes.data() + in.code_bits / 8, out, out_end, offset_, false};
    if (FLAC__stream_decoder_init_stream(decoder_, &FlacCodec::readEncoded, nullptr, nullptr, nullptr, nullptr,
                                         &FlacCodec::writeDecoded, nullptr, &FlacCodec::onError,
                                         &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
      throw std::runtime_error("flac: cannot start the decoder");
    bool const ok = FLAC__stream_decoder_process_until_end_of_stream(decoder_);
    // Runs whatever the outcome was, because a decoder that has not been finished refuses the next
    // init.
    FLAC__stream_decoder_finish(decoder_);
    // ok alone is not enough: libFLAC can report an error, find the next frame and carry on, which
    // sets failed, and a stream that ends early leaves pos before out_end.
    if (!ok || state.failed || state.pos != out_end) throw std::runtime_error("flac: corrupt or short stream");
  }

private:
  static unsigned checkedWidth(unsigned bits) {
    if (bits < 4 || bits > 16) throw std::invalid_argument("flac: sample width must be 4 to 16 bits");
    return bits;
  }

  // The cursors of one decode call: `in` moves towards in_end as bytes are read, pos towards end
  // as samples are written.
  struct DecodeState {
    unsigned char const* in;
    unsigned char const* in_end;
    std::uint16_t* pos;
    std::uint16_t* end;
    FLAC__int32 offset;
    bool failed;
  };

  static FLAC__StreamEncoderWriteStatus writeEncoded(FLAC__StreamEncoder const*, FLAC__byte const buffer[],
                                                     std::size_t bytes, std::uint32_t, std::uint32_t, void* data) {
    auto& out = *static_cast<Encoded*>(data);
    out.bytes.insert(out.bytes.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  static FLAC__StreamDecoderReadStatus readEncoded(FLAC__StreamDecoder const*, FLAC__byte buffer[], std::size_t* bytes,
                                                   void* data) {
    auto& s = *static_cast<DecodeState*>(data);
    // *bytes comes in as the room in buffer and goes back as the count supplied. With 100 bytes
    // left and room for 8192 this call supplies 100, and the next finds none and ends the stream.
    std::size_t const n = std::min(*bytes, static_cast<std::size_t>(s.in_end - s.in));
    if (n == 0) {
      *bytes = 0;
      return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    std::memcpy(buffer, s.in, n);
    s.in += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }

  static FLAC__StreamDecoderWriteStatus writeDecoded(FLAC__StreamDecoder const*, FLAC__Frame const* frame,
                                                     FLAC__int32 const* const buffer[], void* data) {
    auto& s = *static_cast<DecodeState*>(data);
    std::uint32_t const n = frame->header.blocksize;
    // Tested before anything is written, so that a stream with more samples than the record stops
    // instead of running past end.
    if (frame->header.channels != 1 || n > static_cast<std::size_t>(s.end - s.pos)) {
      s.failed = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // Undoes the shift made in encode: 52 + 2048 gives 2100 again.
    for (std::uint32_t i = 0; i < n; ++i) s.pos[i] = static_cast<std::uint16_t>(buffer[0][i] + s.offset);
    s.pos += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  static void onError(FLAC__StreamDecoder const*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<DecodeState*>(data)->failed = true;
  }

  // Must stay declared before offset_, which is computed from it; members are initialised in
  // declaration order.
  unsigned bits_;
  FLAC__int32 offset_;
  FLAC__StreamEncoder* encoder_;
  FLAC__StreamDecoder* decoder_;
  // Scratch space for the shifted samples, kept between records to reuse its memory.
  std::vector<FLAC__int32> signed_;
};

}  // namespace

std::unique_ptr<Codec> makeFlacCodec(unsigned sample_bits) { return std::make_unique<FlacCodec>(sample_bits); }

}  // namespace quarlen::bench
