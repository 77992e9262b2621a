#ifndef QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_
#define QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel {
namespace internal {

// Names within scopes (a folder's number, say), each with a 32-bit value. Open addressing,
// and the names' bytes kept in one arena: a map of a million tags puts some 1.5 million names
// in, which as nodes of a standard container cost an allocation each and a lookup a chain of
// cache misses. The names come from the map: they are hashed with SipHash under a key drawn
// once a process, so no names chosen in advance crowd one run of slots, and a slot matches on
// the bytes themselves, the same key the hash is of. Not safe to share between threads while
// names are added.
class NameTable {
 public:
  explicit NameTable(std::size_t expected);

  // The value of `name` in `scope`, or nullptr.
  const std::uint32_t* Find(std::uint32_t scope, std::string_view name) const;
  // Puts `name` in `scope` with `value`; `name` must not be there yet.
  void Add(std::uint32_t scope, std::string_view name, std::uint32_t value);

 private:
  // 16 bytes: the scope and the name's length are kept in bytes_, before the name, where a
  // match is read anyway. The largest folder's tables are the peak of a report's memory.
  struct Slot {
    std::uint32_t Hash = 0;  // 0: empty
    std::uint32_t Value = 0;
    std::uint64_t Offset = 0;  // of the scope, the length and the name in bytes_
  };
  static constexpr std::size_t kHead = 8;  // the scope's and the length's bytes

  static std::uint64_t HashOf(std::uint32_t scope, std::string_view name);
  std::size_t SlotOf(std::uint64_t hash, std::uint32_t scope, std::string_view name) const;
  bool Holds(const Slot& slot, std::uint32_t scope, std::string_view name) const;
  void Grow();

  std::vector<Slot> slots_;
  std::string bytes_;
  std::size_t used_ = 0;
};

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_INTERNAL_NAME_TABLE_HPP_
