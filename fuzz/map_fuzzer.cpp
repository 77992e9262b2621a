// Reads arbitrary bytes as a whole map, as the Map constructor does from a file. Either a
// complete Map results or a Quorvel::Error is thrown; any other exception escapes and is a
// finding, as are crashes, leaks, undefined behaviour, hangs and running out of memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_checks.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/map/map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Quorvel::fuzz::HeapMeter heap;
  {
    Quorvel::MemoryStream stream(std::vector<std::uint8_t>(data, data + size), "fuzz.map");
    Quorvel::BinaryReader br(stream);
    try {
      Quorvel::Map map("fuzz.map", br);
      Quorvel::fuzz::CheckTagTable(map.Objects, map.Index.MetaCount);
    } catch (const Quorvel::Error&) {
    }
  }
  Quorvel::fuzz::CheckHeapBound(heap, size);
  return 0;
}
