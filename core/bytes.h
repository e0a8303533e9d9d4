// Reading bytes as words, the same on every machine whatever its byte order.
#pragma once

#include <cstdint>

// The eight bytes from p on as one word, the first byte lowest. Compilers
// make this a single load where the machine is little-endian.
inline std::uint64_t LoadLittleEndian64(const char* p) noexcept {
  const auto byte = [p](int i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  return byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5) | byte(6) | byte(7);
}
