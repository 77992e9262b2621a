// Names of any length and depth through the extraction naming rule. The input is a list of
// names, one a line, and a line "*N NAME" stands for NAME repeated N times (N up to 65535), so
// that a few bytes of input make a name of hundreds of thousands of components. Every path
// must stay inside the folder: no component empty, "." or "..", none holding a separator, a
// byte Windows refuses or more than 255 bytes, and no two tags on one path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/map/map.hpp"

namespace {

std::vector<std::string> Names(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size() && names.size() < 4096) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() > 1 && line[0] == '*') {
      char* rest = nullptr;
      unsigned long count = std::strtoul(line.c_str() + 1, &rest, 10) % 65536;
      std::string unit = *rest == ' ' ? std::string(rest + 1) : std::string(rest);
      line.clear();
      if (unit.size() * count <= (8u << 20)) {
        for (unsigned long i = 0; i < count; ++i) line += unit;
      }
    }
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    names.push_back(std::move(line));
  }
  return names;
}

// The bytes of a map whose tags have these names, all of class "bitm".
std::vector<std::uint8_t> MapOf(const std::vector<std::string>& names) {
  constexpr std::int32_t kIndex = 724;
  constexpr std::int32_t kTags = kIndex + 28;
  auto count = static_cast<std::int32_t>(names.size());
  std::int32_t nameTable = kTags + 16 * std::max(count, 1);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(nameTable));
  auto put = [&](std::size_t at, std::int32_t value) { std::memcpy(&bytes[at], &value, 4); };
  put(0x10, kIndex);
  put(0x2C4, nameTable);
  put(kIndex, kIndex + 32);  // primary magic 0
  put(kIndex + 8, kTags);
  put(kIndex + 24, count);
  for (std::int32_t i = 0; i < count; ++i) std::memcpy(&bytes[kTags + 16 * i], "mtib", 4);
  for (const std::string& name : names) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Quorvel::MemoryStream stream(MapOf(Names(data, size)), "fuzz.map");
  Quorvel::BinaryReader br(stream);
  Quorvel::Map map("fuzz.map", br);
  Quorvel::ExtractPaths paths(map.Objects);
  if (paths.size() != map.Objects.Name.size()) Quorvel::fuzz::Fail("a tag has no path");
  std::set<std::string> taken;
  for (std::size_t tag = 0; tag < paths.size(); ++tag) {
    if (paths[tag].RefusedDepth != 0) {  // too deep: no place, and nothing made for it
      if (paths[tag].RefusedDepth <= Quorvel::kMaxFolderDepth || !paths[tag].File.empty()) {
        Quorvel::fuzz::Fail("a tag refused for its depth has a place");
      }
      continue;
    }
    for (const std::string& folder : paths.Components(paths[tag].Folder))
      Quorvel::fuzz::CheckPathComponent(folder);
    Quorvel::fuzz::CheckPathComponent(std::string(paths[tag].File));
    if (!taken.insert(paths.Joined(tag)).second) Quorvel::fuzz::Fail("two tags on one path");
  }
  return 0;
}
