#ifndef QUORVEL_IO_MEMORY_STREAM_HPP_
#define QUORVEL_IO_MEMORY_STREAM_HPP_

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel/export.hpp"
#include "quorvel/io/stream.hpp"

namespace Quorvel {

/// A Stream over bytes it owns, for a host that already holds a map in memory. `name`, if
/// given, stands for the path in error messages.
///
/// Threads: as every Stream, one thread at a time.
class QUORVEL_API MemoryStream final : public Stream {
 public:
  /// A stream over `bytes`, which it keeps. Throws nothing but std::bad_alloc.
  explicit MemoryStream(std::vector<std::uint8_t> bytes, std::string name = {});

  /// The number of bytes. Throws nothing.
  std::int64_t Length() override { return static_cast<std::int64_t>(bytes_.size()); }
  /// The bytes the stream reads.
  const std::vector<std::uint8_t>& Bytes() const noexcept { return bytes_; }

 protected:
  /// The bytes from `offset` on, all in memory already. Throws nothing.
  Window Load(std::int64_t offset) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

/// A Stream over bytes it does not own, which must outlive it: a host that holds a map in a
/// buffer of its own (a memory map, say) reads it in place, with no copy, and only the bytes
/// the reading needs are touched.
///
/// Threads: as every Stream, one thread at a time; several streams may view the same bytes.
class QUORVEL_API MemoryViewStream final : public Stream {
 public:
  /// A stream over the `size` bytes at `data`. Throws nothing but std::bad_alloc.
  MemoryViewStream(const std::uint8_t* data, std::size_t size, std::string name = {});

  /// The number of bytes. Throws nothing.
  std::int64_t Length() override { return static_cast<std::int64_t>(size_); }

 protected:
  /// The bytes from `offset` on, all in memory already. Throws nothing.
  Window Load(std::int64_t offset) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace Quorvel

#endif  // QUORVEL_IO_MEMORY_STREAM_HPP_
