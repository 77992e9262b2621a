// Writes the seed corpora of both fuzz targets, made with the map builder: valid maps of a few
// sizes and damaged ones (cut short at each region, negative and huge offsets and counts,
// wrap-around magic, non-ASCII and ill-formed text).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/map_builder.hpp"

namespace {

using Quorvel::testing::BuiltMap;
using Quorvel::testing::Bytes;
using Quorvel::testing::MapBuilder;
using Quorvel::testing::PutBytes;
using Quorvel::testing::PutInt32;
using Quorvel::testing::TagEntry;
using TagEntryOf = TagEntry(std::size_t);

struct Seed {
  std::string Name;
  BuiltMap Map;
};

BuiltMap Valid(std::size_t tags) { return Quorvel::testing::SyntheticMap(tags, 4096).Build(); }

// The record target reads its parameters from the input's last 28 bytes, last one first.
Bytes WithRecordParameters(const BuiltMap& map) {
  Bytes bytes = map.FileBytes;
  const std::int32_t parameters[] = {
      0 /* start position */, map.FileTableOffset,
      map.SecondaryMagic,     static_cast<std::int32_t>(map.TagOffsets.size()),
      map.TagsOffset,         map.MetaStart,
      map.IndexOffset};
  for (std::int32_t value : parameters) {
    // FuzzedDataProvider takes an integer's bytes off the end, most significant first, and
    // adds them to the type's minimum.
    auto bits = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return bytes;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
  Quorvel::testing::WriteFile(path.string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(
        stderr,
        "usage: quorvel-make-fuzz-seeds MAP_CORPUS_DIR RECORDS_CORPUS_DIR [PATHS_CORPUS_DIR]\n");
    return 2;
  }
  std::vector<Seed> seeds;
  for (std::size_t tags : {0, 1, 3, 40})
    seeds.push_back({"valid-" + std::to_string(tags), Valid(tags)});

  BuiltMap base = Valid(3);
  const auto index = static_cast<std::size_t>(base.IndexOffset);
  const auto tags = static_cast<std::size_t>(base.TagsOffset);
  const auto names = static_cast<std::size_t>(base.FileTableOffset);
  const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> damages = {
      {"cut-in-header", [](Bytes& b) { b.resize(400); }},
      {"cut-at-723", [](Bytes& b) { b.resize(723); }},
      {"cut-in-index", [&](Bytes& b) { b.resize(index + 10); }},
      {"cut-in-entries", [&](Bytes& b) { b.resize(tags + 20); }},
      {"cut-in-names", [&](Bytes& b) { b.resize(names + 5); }},
      {"negative-index-offset", [](Bytes& b) { PutInt32(b, 0x10, -1); }},
      {"huge-index-offset", [](Bytes& b) { PutInt32(b, 0x10, INT32_MAX); }},
      {"negative-name-table", [](Bytes& b) { PutInt32(b, 0x2C4, INT32_MIN); }},
      {"negative-count", [&](Bytes& b) { PutInt32(b, index + 24, -1); }},
      {"huge-count", [&](Bytes& b) { PutInt32(b, index + 24, INT32_MAX); }},
      {"wrapping-primary-magic", [&](Bytes& b) { PutInt32(b, index, INT32_MIN + 3); }},
      {"wrapping-tags-offset", [&](Bytes& b) { PutInt32(b, index + 8, INT32_MAX); }},
      {"wrapping-meta-start", [](Bytes& b) { PutInt32(b, 0x14, INT32_MAX); }},
      {"non-ascii-class", [&](Bytes& b) { PutBytes(b, tags, "\xc3\xa9\xe2\x82\xac"); }},
      {"ill-formed-class", [&](Bytes& b) { PutBytes(b, tags, "\xff\xc0\xed\xa0"); }},
      {"non-ascii-name", [&](Bytes& b) { PutBytes(b, names, "gr\xc3\xbcn\xf0\x9f\x98\x80"); }},
      {"ill-formed-name", [&](Bytes& b) { PutBytes(b, names, "\xe2\x82\xc3\xf4\x90\x80"); }},
      {"names-without-nul",
       [&](Bytes& b) {
         for (std::size_t i = names; i < b.size(); ++i) b[i] = 'n';
       }},
  };
  for (const auto& [name, damage] : damages) {
    Seed seed{name, base};
    damage(seed.Map.FileBytes);
    seeds.push_back(seed);
  }

  // Shapes that once made a check slow or its output huge: names of one text that differ in
  // their ill-formed bytes, identifiers that cluster under a multiplicative hash, long names,
  // controls that steer a terminal, every tag at one offset or past the end.
  auto shape = [](std::size_t count, const std::function<TagEntryOf>& tag) {
    MapBuilder builder;
    for (std::size_t i = 0; i < count; ++i) builder.AddTag(tag(i));
    return builder.Build();
  };
  seeds.push_back({"same-text-names", shape(64, [](std::size_t i) {
                     std::string name = "n";
                     for (int b = 0; b < 6; ++b) name += (i >> b & 1) ? '\xff' : '\xfe';
                     return TagEntry{i % 2 ? "\xff\xff\xff\xff" : "\xfe\xfe\xfe\xfe",
                                     static_cast<std::int32_t>(i), 16, name};
                   })});
  seeds.push_back(
      {"clustered-ids", shape(64, [](std::size_t i) {
         auto id = static_cast<std::uint32_t>(i % 32) * 0x9E3779B9u;  // then repeats
         return TagEntry{"bitm", static_cast<std::int32_t>(id), 16, "t" + std::to_string(i)};
       })});
  seeds.push_back(
      {"long-names", shape(3, [](std::size_t i) {
         return TagEntry{"bitm", 1, 16, std::string(8192, 'n') + (i == 2 ? "\x1b" : "")};
       })});
  seeds.push_back({"hidden-controls", shape(6, [](std::size_t i) {
                     const char* texts[] = {
                         "csi\xc2\x9b"
                         "2J",
                         "rtl\xe2\x80\xae"
                         "gnp.exe",
                         "\xe2\x81\xa6isolate",
                         "mark\xe2\x80\x8f",
                         "\xd8\x9c",
                         "del\x7f"};
                     return TagEntry{i == 0 ? "b\xc2\x9bm" : "bitm", static_cast<std::int32_t>(i),
                                     16, texts[i]};
                   })});
  for (const char* where : {"one-offset", "past-end"}) {
    BuiltMap map = shape(64, [](std::size_t i) {
      return TagEntry{"bitm", static_cast<std::int32_t>(i), 16, "t" + std::to_string(i)};
    });
    std::int32_t offset = map.TagOffsets[0] + (std::string(where) == "past-end" ? 0x10000000 : 0);
    for (std::size_t i = 1; i < 64; ++i) {
      PutInt32(map.FileBytes, static_cast<std::size_t>(map.TagsOffset) + 16 * i + 8, offset);
    }
    seeds.push_back({std::string("tags-") + where, map});
  }

  std::filesystem::path mapDir(argv[1]);
  std::filesystem::path recordsDir(argv[2]);
  std::filesystem::create_directories(mapDir);
  std::filesystem::create_directories(recordsDir);
  for (const Seed& seed : seeds) {
    Write(mapDir / seed.Name, seed.Map.FileBytes);
    Write(recordsDir / seed.Name, WithRecordParameters(seed.Map));
  }
  // The naming rule's target reads names, one a line ("*N NAME": NAME N times).
  if (argc > 3) {
    std::filesystem::path pathsDir(argv[3]);
    std::filesystem::create_directories(pathsDir);
    const std::vector<std::pair<std::string, std::string>> nameLists = {
        {"hostile", "..\\..\\etc\\passwd\nC:\\x\nCON\naux .txt\\a\nx.\n\\..\\\nCase\\a\ncase\\A\n"},
        {"deep", "*65535 a\\\n*3000 b\\\n*3000 B\\\n"},
        {"long", "*300 n\n*300 n\n*200 \xc3\xa9\n"},
    };
    for (const auto& [name, text] : nameLists) {
      Write(pathsDir / name, Bytes(text.begin(), text.end()));
    }
  }
  std::printf("wrote %zu seeds to each of %s and %s\n", seeds.size(), argv[1], argv[2]);
  return 0;
}
