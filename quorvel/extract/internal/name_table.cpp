/*
 * Maps a pair of scope and name to a 32-bit value, in an open-addressed hash table with linear
 * probing. Find and Add both hash the pair with a key drawn once a process and walk from the slot
 * its low bits pick. A slot holds part of the hash, the value and a pointer to the key's bytes,
 * which lie in chunks that never move. Growing therefore moves only slots, and at least a quarter
 * of them stay empty, which is what ends a search.
 */
#include "quorvel/extract/internal/name_table.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace Quorvel {
namespace internal {

namespace {

// The size must be a power of two because positions are taken with a mask. For 100 expected names
// the constructor asks for 100 + 33 + 1 = 134 and gets 256.
std::size_t PowerOfTwoAtLeast(std::size_t wanted) {
  std::size_t size = 16;
  while (size < wanted) size *= 2;
  return size;
}

// `bits` must be from 1 to 63: with 0, the right shift by 64 would be undefined.
std::uint64_t RotateLeft(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t LoadLittleEndian64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  // Built from the highest byte down, so the result is the same whatever the host's byte order.
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

struct SipKey {
  std::uint64_t K0;
  std::uint64_t K1;
};

// A key drawn once a process: the names come from the map, and with a hash they could not
// compute, no names can be chosen to fall in one run of slots.
SipKey TheKey() {
  // A static local is initialised once even when several threads arrive together, so hashes agree
  // for the life of the process.
  static const SipKey key = [] {
    std::uint64_t words[2] = {0, 0};
    try {
      std::random_device device;
      for (std::uint64_t& word : words) {
        word = (static_cast<std::uint64_t>(device()) << 32) ^ device();
      }
    } catch (...) {
      // No source of randomness: the clock and an address are still unknown to the map.
    }
    std::uint64_t stir = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    stir ^= reinterpret_cast<std::uintptr_t>(&words);
    return SipKey{words[0] ^ stir, words[1] ^ RotateLeft(stir, 29)};
  }();
  return key;
}

// SipHash-1-3 of the scope's four bytes and then the name, under the process's key.
std::uint64_t SipHash(std::uint32_t scope, std::string_view name) {
  const SipKey key = TheKey();
  std::uint64_t v0 = key.K0 ^ 0x736f6d6570736575ull;
  std::uint64_t v1 = key.K1 ^ 0x646f72616e646f6dull;
  std::uint64_t v2 = key.K0 ^ 0x6c7967656e657261ull;
  std::uint64_t v3 = key.K1 ^ 0x7465646279746573ull;
  auto round = [&] {
    v0 += v1;
    v1 = RotateLeft(v1, 13);
    v1 ^= v0;
    v0 = RotateLeft(v0, 32);
    v2 += v3;
    v3 = RotateLeft(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = RotateLeft(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = RotateLeft(v1, 17);
    v1 ^= v2;
    v2 = RotateLeft(v2, 32);
  };
  auto compress = [&](std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  };
  // The four scope bytes count as part of the message. For a 10-byte name the length is 14: the
  // first word takes the scope and 4 bytes, the last takes the other 6, with 14 in its top byte.
  const std::size_t length = name.size() + 4;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  // The first word: the scope, then the name's first four bytes.
  unsigned char first[8] = {
      static_cast<unsigned char>(scope), static_cast<unsigned char>(scope >> 8),
      static_cast<unsigned char>(scope >> 16), static_cast<unsigned char>(scope >> 24)};
  std::size_t taken = std::min<std::size_t>(name.size(), 4);
  std::memcpy(first + 4, bytes, taken);
  if (length >= 8) {
    compress(LoadLittleEndian64(first));
    std::size_t at = 4;
    for (; at + 8 <= name.size(); at += 8) compress(LoadLittleEndian64(bytes + at));
    // At most 7 bytes remain here, so byte 7 is free for the length, of which the low 8 bits are
    // kept.
    unsigned char last[8] = {};
    std::memcpy(last, bytes + at, name.size() - at);
    last[7] = static_cast<unsigned char>(length);
    compress(LoadLittleEndian64(last));
  } else {
    // The name has at most 3 bytes here, so scope and name end before byte 7.
    first[7] = static_cast<unsigned char>(length);
    compress(LoadLittleEndian64(first));
  }
  v2 ^= 0xFF;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// The stored hash: never 0, which marks an empty slot.
std::uint32_t Stored(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1u; }

}  // namespace

NameTable::NameTable(std::size_t expected)
    : slots_(PowerOfTwoAtLeast(expected + expected / 3 + 1)) {}

std::uint64_t NameTable::HashOf(std::uint32_t scope, std::string_view name) {
  return SipHash(scope, name);
}

std::size_t NameTable::SlotOf(std::uint64_t hash, std::uint32_t scope,
                              std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  // Taken from the hash's upper half, while the position comes from its low bits, so names crowded
  // into neighbouring slots still mostly differ here and skip the full comparison.
  const std::uint32_t stored = Stored(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    // An empty slot ends the search: the name is not held, and this is where Add puts it.
    if (slot.Hash == 0) return at;
    if (slot.Hash == stored && Holds(slot, scope, name)) return at;
  }
}

bool NameTable::Holds(const Slot& slot, std::uint32_t scope, std::string_view name) const {
  const char* kept = slot.Key;
  std::uint32_t head[2];
  // Copied out because keys are packed without alignment. The length is compared before the bytes,
  // so memcmp never runs past the kept name.
  std::memcpy(head, kept, kHead);
  return head[0] == scope && head[1] == name.size() &&
         std::memcmp(kept + kHead, name.data(), name.size()) == 0;
}

const std::uint32_t* NameTable::Find(std::uint32_t scope, std::string_view name) const {
  const Slot& slot = slots_[SlotOf(HashOf(scope, name), scope, name)];
  // The pointer is into the slot array, so an Add that grows the table makes it dangle.
  return slot.Hash == 0 ? nullptr : &slot.Value;
}

void NameTable::Add(std::uint32_t scope, std::string_view name, std::uint32_t value) {
  // Done before a slot is chosen, since growing replaces the array. With 16 slots the 12th name
  // fits (48 is not over 48) and the 13th doubles the table.
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  std::uint64_t hash = HashOf(scope, name);
  Slot& slot = slots_[SlotOf(hash, scope, name)];
  const std::uint32_t head[2] = {scope, static_cast<std::uint32_t>(name.size())};
  char* key = Room(kHead + name.size());
  std::memcpy(key, head, kHead);
  if (!name.empty()) std::memcpy(key + kHead, name.data(), name.size());
  // Filled in last, so if Room throws the slot is still as it was.
  slot = {Stored(hash), value, key};
  ++used_;
}

char* NameTable::Room(std::size_t size) {
  if (size > left_) {
    // What was left of the previous chunk is given up; a key larger than the usual chunk gets one
    // of its own size.
    std::size_t chunk = std::max(next_, size);
    chunks_.push_back(std::make_unique<char[]>(chunk));
    at_ = chunks_.back().get();
    left_ = chunk;
    next_ = std::min<std::size_t>(next_ * 2, std::size_t{1} << 16);
  }
  char* room = at_;
  at_ += size;
  left_ -= size;
  return room;
}

void NameTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Hash == 0) continue;
    const char* kept = slot.Key;
    std::uint32_t head[2];
    std::memcpy(head, kept, kHead);
    // Hashed again from the kept key, because the slot lacks the low bits that give the position.
    // The kept names are distinct, so the first empty slot will do without comparing.
    std::size_t at = HashOf(head[0], std::string_view(kept + kHead, head[1])) & mask;
    while (slots_[at].Hash != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace internal
}  // namespace Quorvel
