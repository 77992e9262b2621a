#include "quorvel/extract/internal/name_table.hpp"

#include <cstring>
#include <functional>

namespace Quorvel {
namespace internal {

namespace {

std::size_t PowerOfTwoAtLeast(std::size_t wanted) {
  std::size_t size = 16;
  while (size < wanted) size *= 2;
  return size;
}

// The stored hash: never 0, which marks an empty slot.
std::uint32_t Stored(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1u; }

}  // namespace

NameTable::NameTable(std::size_t expected) : slots_(PowerOfTwoAtLeast(expected * 2)) {}

std::uint64_t NameTable::HashOf(std::uint32_t scope, std::string_view name) {
  std::uint64_t hash = std::hash<std::string_view>()(name) ^ (scope * 0x9E3779B97F4A7C15ull);
  // Mixed, so that the low bits (the slot) depend on every bit.
  hash ^= hash >> 31;
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 29);
}

std::size_t NameTable::SlotOf(std::uint64_t hash, std::uint32_t scope,
                              std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t stored = Stored(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.Hash == 0) return at;
    if (slot.Hash == stored && slot.Scope == scope && slot.Length == name.size() &&
        std::memcmp(bytes_.data() + slot.Offset, name.data(), name.size()) == 0) {
      return at;
    }
  }
}

const std::uint32_t* NameTable::Find(std::uint32_t scope, std::string_view name) const {
  const Slot& slot = slots_[SlotOf(HashOf(scope, name), scope, name)];
  return slot.Hash == 0 ? nullptr : &slot.Value;
}

void NameTable::Add(std::uint32_t scope, std::string_view name, std::uint32_t value) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  std::uint64_t hash = HashOf(scope, name);
  Slot& slot = slots_[SlotOf(hash, scope, name)];
  slot = {Stored(hash), scope, value, static_cast<std::uint32_t>(name.size()), bytes_.size()};
  bytes_.append(name);
  ++used_;
}

void NameTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Hash == 0) continue;
    std::string_view name(bytes_.data() + slot.Offset, slot.Length);
    std::size_t at = HashOf(slot.Scope, name) & mask;
    while (slots_[at].Hash != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace internal
}  // namespace Quorvel
