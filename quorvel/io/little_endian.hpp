#ifndef QUORVEL_IO_LITTLE_ENDIAN_HPP_
#define QUORVEL_IO_LITTLE_ENDIAN_HPP_

#include <cstdint>
#include <cstring>

namespace Quorvel {

/// The four bytes at `bytes` as a little-endian two's-complement integer, on any host. Throws
/// nothing and holds no state: any thread may call it.
inline std::int32_t LittleEndianInt32(const std::uint8_t* bytes) noexcept {
  std::uint32_t bits =
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace Quorvel

#endif  // QUORVEL_IO_LITTLE_ENDIAN_HPP_
