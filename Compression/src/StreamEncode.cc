#include "StreamEncode.h"

namespace kt30::detail {

namespace {
thread_local std::vector<adc_type> symbol_buffer;
thread_local std::vector<unsigned char> scratch_buffer;
}  // namespace

adc_type const* differences(adc_type const* x, std::size_t n, bool zigzag)
{
  if (symbol_buffer.size() < n) symbol_buffer.resize(n);
  adc_type* d = symbol_buffer.data();
  if (n == 0) return d;
  auto const z = [](adc_type v) { return static_cast<adc_type>((v << 1) ^ (0u - (v >> 15))); };
  if (zigzag) {
    d[0] = z(x[0]);
    for (std::size_t i = 1; i < n; ++i) d[i] = z(static_cast<adc_type>(x[i] - x[i - 1]));
  } else {
    d[0] = x[0];
    for (std::size_t i = 1; i < n; ++i) d[i] = static_cast<adc_type>(x[i] - x[i - 1]);
  }
  return d;
}

unsigned char* scratchBytes(std::size_t bytes)
{
  if (scratch_buffer.size() < bytes) scratch_buffer.resize(bytes);
  return scratch_buffer.data();
}

}  // namespace kt30::detail
