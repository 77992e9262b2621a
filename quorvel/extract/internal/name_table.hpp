#ifndef QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_
#define QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Quorvel {
namespace internal {

// Names within scopes (a folder's number, say), each with a 32-bit value. Open addressing,
// filled up to three quarters, and the names' bytes kept in chunks that never move: a map of a
// million tags puts some 1.5 million names in, which as nodes of a standard container cost an
// allocation each and a lookup a chain of cache misses. The names come from the map: they are
// hashed with SipHash under a key drawn once a process, so no names chosen in advance crowd one run
// of slots, and a slot matches on the bytes themselves, the same key the hash is of. Not safe to
// share between threads while names are added.
class NameTable {
 public:
  explicit NameTable(std::size_t expected);

  // The value of `name` in `scope`, or nullptr.
  const std::uint32_t* Find(std::uint32_t scope, std::string_view name) const;
  // Puts `name` in `scope` with `value`; `name` must not be there yet.
  void Add(std::uint32_t scope, std::string_view name, std::uint32_t value);

 private:
  // 16 bytes: the scope and the name's length are kept before the name's bytes, where a
  // match is read anyway. The largest folder's tables are the peak of a report's memory.
  struct Slot {
    std::uint32_t Hash = 0;  // 0: empty
    std::uint32_t Value = 0;
    const char* Key = nullptr;  // the scope, the length and the name, in a chunk
  };
  static constexpr std::size_t kHead = 8;  // the scope's and the length's bytes

  static std::uint64_t HashOf(std::uint32_t scope, std::string_view name);
  std::size_t SlotOf(std::uint64_t hash, std::uint32_t scope, std::string_view name) const;
  bool Holds(const Slot& slot, std::uint32_t scope, std::string_view name) const;
  // Room for `size` bytes in the last chunk, or in a new one.
  char* Room(std::size_t size);
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  // Chunks grow from small to 64 KiB: a table of a few names costs little, and one of many
  // has no buffer to double (copying every name, with room for as many again).
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* at_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_ = 1024;
};

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_
