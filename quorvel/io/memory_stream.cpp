#include "quorvel/io/memory_stream.hpp"

#include <utility>

namespace Quorvel {

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes, std::string name)
    : Stream(std::move(name), true), bytes_(std::move(bytes)) {}

Stream::Window MemoryStream::Load(std::int64_t /*offset*/) {
  // All of the bytes are one window.
  return {bytes_.data(), 0, bytes_.size(), true};
}

}  // namespace Quorvel
