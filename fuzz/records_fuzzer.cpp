// Drives the three record constructors directly, with offsets, counts, magic values and a
// starting position taken from the input and the rest of it as the stream's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_checks.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/map/map_header_info.hpp"
#include "quorvel/map/map_index_header_info.hpp"
#include "quorvel/map/map_object_info.hpp"

namespace {
// Larger inputs add nothing the fuzzer can use and slow every run.
constexpr std::size_t kMaxInput = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  Quorvel::fuzz::HeapMeter heap;
  FuzzedDataProvider input(data, size);
  // Integers come from the end of the input, so a map with these words appended is a seed.
  auto indexOffset = input.ConsumeIntegral<std::int32_t>();
  auto metaStart = input.ConsumeIntegral<std::int32_t>();
  auto tagsOffset = input.ConsumeIntegral<std::int32_t>();
  auto metaCount = input.ConsumeIntegral<std::int32_t>();
  auto secondaryMagic = input.ConsumeIntegral<std::int32_t>();
  auto fileTableOffset = input.ConsumeIntegral<std::int32_t>();
  auto startPosition = input.ConsumeIntegral<std::int32_t>();
  std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

  Quorvel::MemoryStream stream(std::move(bytes));
  Quorvel::BinaryReader br(stream);
  try {
    stream.SetPosition(startPosition < 0 ? 0 : startPosition);
    Quorvel::MapHeaderInfo header(br);
  } catch (const Quorvel::Error&) {
  }
  try {
    std::int32_t primary = 0;
    std::int32_t secondary = 0;
    Quorvel::MapIndexHeaderInfo index(br, primary, secondary, indexOffset, metaStart);
  } catch (const Quorvel::Error&) {
  }
  try {
    Quorvel::MapObjectInfo objects(br, tagsOffset, metaCount, secondaryMagic, fileTableOffset);
    Quorvel::fuzz::CheckTagTable(objects, metaCount);
  } catch (const Quorvel::Error&) {
  }
  Quorvel::fuzz::CheckHeapBound(heap, size);
  return 0;
}
