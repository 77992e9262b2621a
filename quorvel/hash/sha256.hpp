#ifndef QUORVEL_HASH_SHA256_HPP_
#define QUORVEL_HASH_SHA256_HPP_

/// \file
/// \brief SHA-256 (FIPS 180-4), computed incrementally, and its digest as hex.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvel/export.hpp"

namespace Quorvel {

/// A SHA-256 digest: 32 bytes, in the order `sha256sum` prints them.
using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of a message handed over in parts of any size: Update() as often as wanted, then
/// Finish(). The digest does not depend on how the message was cut into parts.
///
/// Nothing throws. An object is not shared between threads; separate objects are independent.
class QUORVEL_API Sha256 {
 public:
  /// A hash of the empty message so far.
  Sha256() noexcept;

  /// Appends `size` bytes at `data` to the message (`data` may be null when `size` is 0).
  void Update(const std::uint8_t* data, std::size_t size) noexcept;
  /// Appends the bytes of `text`.
  void Update(std::string_view text) noexcept;

  /// The digest of the message appended since construction or the last Finish(); the object
  /// then starts over with the empty message.
  Sha256Digest Finish() noexcept;

 private:
  void Reset() noexcept;

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_;  // the bytes of a block not yet complete
  std::size_t used_;                    // how many of block_ hold message bytes
  std::uint64_t length_;                // message bytes so far
};

/// The SHA-256 of `size` bytes at `data` in one call. Throws nothing.
QUORVEL_API Sha256Digest Sha256Of(const std::uint8_t* data, std::size_t size) noexcept;

/// The digest as 64 lower-case hex digits, as `sha256sum` prints it. Throws std::bad_alloc
/// only.
QUORVEL_API std::string DigestHex(const Sha256Digest& digest);

}  // namespace Quorvel

#endif  // QUORVEL_HASH_SHA256_HPP_
