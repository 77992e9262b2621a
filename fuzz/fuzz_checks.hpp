#ifndef QUORVEL_FUZZ_FUZZ_CHECKS_HPP_
#define QUORVEL_FUZZ_FUZZ_CHECKS_HPP_

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/heap_meter.hpp"
#include "quorvel/map/map_object_info.hpp"

namespace Quorvel {
namespace fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Well-formed UTF-8, checked byte by byte without the library's decoder.
inline bool IsWellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80                 ? 1
                         : b >= 0xC2 && b <= 0xDF ? 2
                         : b >= 0xE0 && b <= 0xEF ? 3
                         : b >= 0xF0 && b <= 0xF4 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    unsigned long value = length == 1 ? b : b & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      value = value << 6 | (c & 0x3Fu);
    }
    static const unsigned long kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// What every tag table that was read must satisfy.
// One component of an extraction path must stay inside its folder and be a name on every
// platform: not empty, "." or "..", no byte a file name may not hold, at most 255 bytes, no
// trailing dot or space, well-formed UTF-8.
inline void CheckPathComponent(const std::string& component) {
  if (component.empty() || component == "." || component == "..") {
    Fail("an extraction path component climbs or is empty");
  }
  if (component.size() > 255) Fail("an extraction path component is too long");
  for (char c : component) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::strchr("<>:\"|?*/\\", c) != nullptr) {
      Fail("an extraction path component holds a byte no file name may");
    }
  }
  char last = component.back();
  if (last == '.' || last == ' ') Fail("an extraction path ends in a dot or space");
  if (!IsWellFormedUtf8(component)) Fail("a path is not UTF-8");
}

inline void CheckTagTable(const MapObjectInfo& objects, std::int32_t metaCount) {
  auto count = static_cast<std::size_t>(metaCount);
  if (objects.Identifier.size() != count || objects.Offset.size() != count ||
      objects.Size.size() != count || objects.Class.size() != count ||
      objects.Name.size() != count) {
    Fail("the tag arrays do not all have MetaCount entries");
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsWellFormedUtf8(objects.Class[i]) || !IsWellFormedUtf8(objects.Name[i])) {
      Fail("a class code or name is not well-formed UTF-8");
    }
    if (objects.Name[i].find('\0') != std::string::npos) Fail("a name holds a NUL");
  }
}

// A read of L bytes may hold about 8 x L bytes of heap (the input's own copy among them), and
// a mebibyte whatever the input.
inline void CheckHeapBound(const HeapMeter& heap, std::size_t inputBytes) {
  constexpr std::size_t kHeapPerInputByte = 8;
  constexpr std::size_t kHeapAllowance = 1 << 20;
  if (heap.PeakBytes() > kHeapPerInputByte * inputBytes + kHeapAllowance) {
    Fail("the read held more heap than the input can back");
  }
}

}  // namespace fuzz
}  // namespace Quorvel

#endif  // QUORVEL_FUZZ_FUZZ_CHECKS_HPP_
