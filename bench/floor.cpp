/*
 * Reads a map's tag table with plain `pread` calls at offsets worked out from the header. The
 * header leads to the index header, whose addresses become file offsets once the primary magic is
 * subtracted; these lead to the entries, and the header also gives the start of the names. Entry i
 * and the i-th name describe the same tag, so the arrays stay parallel by being filled in file
 * order.
 */
#include "bench/floor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace Quorvel {
namespace bench {

namespace {

std::int32_t Word(const std::uint8_t* p) {
  std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                       static_cast<std::uint32_t>(p[2]) << 16 |
                       static_cast<std::uint32_t>(p[3]) << 24;
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Repeats after short reads; a result below `size` means the file ended or a read failed.
std::size_t ReadAt(int fd, std::uint8_t* out, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n =
        ::pread(fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Subtracts as unsigned so that addresses wrap modulo 2^32 instead of overflowing a signed
// integer.
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

FloorTable ReadFloor(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::uint8_t header[724];
  ReadAt(fd, header, sizeof header, 0);
  std::int32_t indexOffset = Word(header + 0x10);
  std::int32_t metaStart = Word(header + 0x14);
  std::int32_t fileTableOffset = Word(header + 0x2C4);

  std::uint8_t index[28];
  ReadAt(fd, index, sizeof index, indexOffset);
  // The first word is the address of the byte 32 past the index header's start. With `indexOffset`
  // 1000 and that word 5032, `primary` is 4000, and a word of 5132 at +8 puts the entries at 1132.
  std::int32_t primary = Sub(Word(index), indexOffset + 32);
  std::int32_t tagsOffset = Sub(Word(index + 8), primary);
  auto count = static_cast<std::size_t>(Word(index + 24));

  FloorTable table;
  // The spare 16 bytes keep the read of the first entry's offset word below inside the buffer when
  // `count` is 0.
  std::vector<std::uint8_t> entries(count * 16 + 16);
  ReadAt(fd, entries.data(), entries.size(), tagsOffset);
  table.SecondaryMagic = Sub(Word(entries.data() + 8), indexOffset + metaStart);
  table.Identifier.reserve(count);
  table.Offset.reserve(count);
  table.Size.reserve(count);
  table.Class.reserve(count);
  table.Name.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = entries.data() + i * 16;
    // The class code is stored backwards: bytes "mtib" give "bitm".
    const char code[4] = {static_cast<char>(e[3]), static_cast<char>(e[2]), static_cast<char>(e[1]),
                          static_cast<char>(e[0])};
    table.Class.emplace_back(code, 4);
    table.Identifier.push_back(Word(e + 4));
    table.Offset.push_back(Word(e + 8));
    table.Size.push_back(Word(e + 12));
  }

  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::uint8_t> chunk(kChunk);
  std::int64_t chunkOffset = fileTableOffset;
  std::size_t filled = ReadAt(fd, chunk.data(), kChunk, chunkOffset);
  std::size_t at = 0;
  std::string carried;
  while (table.Name.size() < count && filled > 0) {
    const void* nul = std::memchr(chunk.data() + at, 0, filled - at);
    if (nul == nullptr) {
      // The name runs past this chunk, so its start is kept: "lev" here and "els" in the next
      // chunk join to "levels". When a chunk ends right after a terminator, nothing is appended
      // and this only refills.
      carried.append(reinterpret_cast<const char*>(chunk.data() + at), filled - at);
      chunkOffset += static_cast<std::int64_t>(filled);
      filled = ReadAt(fd, chunk.data(), kChunk, chunkOffset);
      at = 0;
      continue;
    }
    auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - chunk.data());
    if (carried.empty()) {
      table.Name.emplace_back(reinterpret_cast<const char*>(chunk.data() + at), end - at);
    } else {
      carried.append(reinterpret_cast<const char*>(chunk.data() + at), end - at);
      table.Name.push_back(std::move(carried));
      carried.clear();
    }
    at = end + 1;
  }
  ::close(fd);
  return table;
}

}  // namespace bench
}  // namespace Quorvel
