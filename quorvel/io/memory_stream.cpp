/*
 * Serves bytes already in memory as one window starting at offset 0, so the base class does all
 * the positioning and reading within it.
 */
#include "quorvel/io/memory_stream.hpp"

#include <utility>

namespace Quorvel {

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes, std::string name)
    : Stream(std::move(name), true), bytes_(std::move(bytes)) {}

Stream::Window MemoryStream::Load(std::int64_t /*offset*/) {
  // All of the bytes are one window.
  return {bytes_.data(), 0, bytes_.size(), true};
}

MemoryViewStream::MemoryViewStream(const std::uint8_t* data, std::size_t size, std::string name)
    : Stream(std::move(name), true), data_(data), size_(size) {}

// The offset is not needed: the base class works out its place from Start.
Stream::Window MemoryViewStream::Load(std::int64_t /*offset*/) { return {data_, 0, size_, true}; }

}  // namespace Quorvel
