#ifndef QUORVEL_MAP_INTERNAL_WRAPPING_HPP_
#define QUORVEL_MAP_INTERNAL_WRAPPING_HPP_

#include <cstdint>
#include <cstring>

namespace Quorvel {
namespace internal {

// 32-bit two's-complement arithmetic that wraps around, as the format's values do, computed
// in unsigned arithmetic so that no signed overflow can occur.
inline std::int32_t FromBits(std::uint32_t bits) noexcept {
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) noexcept {
  return FromBits(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t WrappingSub(std::int32_t a, std::int32_t b) noexcept {
  return FromBits(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_MAP_INTERNAL_WRAPPING_HPP_
