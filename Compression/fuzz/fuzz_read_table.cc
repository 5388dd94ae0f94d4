// readTable on arbitrary text. A table it accepts must write back to the same
// table and give coders that round-trip samples.
#include "Compression/Decoder.h"
#include "Compression/Encoder.h"
#include "Compression/SymTable.h"
#include "FuzzInput.h"
#include "cetlib_except/exception.h"

#include <cstdlib>
#include <sstream>

using namespace kt30;

void kt30::fuzz::writeSeeds(char const* dir)
{
  auto text = [](SymTable const& t) {
    std::ostringstream os;
    writeTable(os, t);
    std::string const s = os.str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  Histogram h(0x10000, 0);
  // Counts fall off around 2000: 1001 for 2000 itself, 501 for its neighbours, 3 at a distance of
  // 20.
  for (int d = -20; d <= 20; ++d) h[static_cast<std::uint16_t>(2000 + d)] = 1 + 1000 / (1 + d * d);
  writeSeed(dir, "trained", text(buildTable(h, 12)));
  SymTable pod_table;
  generateTable(pod, pod_table, 50);
  writeSeed(dir, "pod", text(pod_table));
  // A comment line and a complete code: 0, 10 and 11 leave no bit pattern unused.
  std::string const hand = "# hand-made\n7 2 10\n8 2 11\nescape 1 0\n";
  writeSeed(dir, "hand", std::vector<std::uint8_t>(hand.begin(), hand.end()));
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  // The explicit size keeps zero bytes in the text instead of ending it at the first one.
  std::istringstream text(std::string(reinterpret_cast<char const*>(data), size));
  SymTable table;
  try {
    readTable(text, table, 4096);
  } catch (cet::exception const&) {
    return 0;
  }
  std::stringstream written;
  writeTable(written, table);
  SymTable back;
  // Outside the try block, so a refusal of writeTable's own output fails the run. The comparison
  // after it also covers the order of the entries.
  readTable(written, back, 0);
  if (back != table) std::abort();
  std::vector<adc_type> x;
  // The factor 257 repeats the input byte in both halves of the sample (0xAB gives 0xABAB); past
  // the input, multiples of 7919 wrap around 16 bits.
  for (std::size_t i = 0; i < 300; ++i)
    x.push_back(static_cast<adc_type>(i < size ? data[i] * 257u : i * 7919u));
  // Adds the table's own symbols, so that their codes are used when samples are coded directly.
  // The escape is no 16-bit value and is left out.
  for (SymCode const& c : table)
    if (c.symbol < 0x10000) x.push_back(static_cast<adc_type>(c.symbol));
  for (bool diffs : {false, true}) {
    DataVec code(maxCodeWords(x.size()));
    reg_type const bits = Encoder(table, diffs)(x.data(), x.data() + x.size(), code);
    std::vector<adc_type> out(x.size());
    Decoder{table}(bits, code, out.data(), out.data() + out.size(), diffs);
    if (out != x) std::abort();
  }
  return 0;
}
