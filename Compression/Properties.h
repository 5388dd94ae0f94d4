// Basic types shared by the coders and their callers.
#ifndef COMPRESSION_PROPERTIES_H
#define COMPRESSION_PROPERTIES_H

#include <cstdint>
#include <vector>

namespace kt30 {

typedef std::uint16_t adc_type;   // one ADC sample
typedef std::uint64_t reg_type;   // one code word
typedef std::vector<reg_type> DataVec;  // the code words of one fragment

}  // namespace kt30

#endif
