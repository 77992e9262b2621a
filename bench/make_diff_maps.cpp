// Writes two maps for the diff benchmark, A and B, B being A after a few edits of each kind:
// tags removed, added (at the front, so that every later tag moves), renamed within their
// folder and to another, resized, their class or identifier changed, and with data their data
// changed at the same size.
//   quorvel-bench-diff-maps A B table TAGS       TAGS tags, their data a hole (sparse files)
//   quorvel-bench-diff-maps A B data TOTAL_MIB   tags of 4 KiB to 1 MiB of random data each
// The same arguments always give the same files.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/map_builder.hpp"

namespace {

using Quorvel::testing::BuiltMap;
using Quorvel::testing::MapBuilder;
using Quorvel::testing::TagEntry;

constexpr int kEdits = 5;  // of each kind

// A tag and the seed of its data, which follows it through every edit but a data change.
struct Planned {
  TagEntry Entry;
  std::uint64_t Seed;
};

const char* const kClasses[] = {"bitm", "snd!", "mod2", "scnr", "ustr", "effe", "jpt!", "proj",
                                "weap", "vehi", "bipd", "coll", "phys", "antr", "sbsp", "font"};

std::vector<Planned> Original(std::size_t count, bool data, std::mt19937& random) {
  std::vector<Planned> tags;
  tags.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto size =
        static_cast<std::int32_t>(data ? 4096 + random() % (1 << 20) : 64 + random() % 4096);
    std::string name = "levels\\area" + std::to_string(i % 97) + "\\part" + std::to_string(i % 13) +
                       "\\tag_" + std::to_string(i);
    tags.push_back({{kClasses[i % std::size(kClasses)], static_cast<std::int32_t>(0xE0000000u + i),
                     size, name},
                    i + 1});
  }
  return tags;
}

// A's tags edited: kEdits of each kind, spread over the table.
std::vector<Planned> Edited(std::vector<Planned> tags, bool data) {
  std::size_t step = tags.size() / (8 * kEdits + 1);
  std::size_t at = step / 2;
  auto next = [&]() -> Planned& {
    Planned& tag = tags[at];
    at += step;
    return tag;
  };
  for (int i = 0; i < kEdits; ++i) {
    Planned& renamed = next();
    renamed.Entry.Name += "_renamed";
    Planned& moved = next();
    moved.Entry.Name = "moved\\elsewhere\\tag_" + std::to_string(moved.Seed);
    next().Entry.Size += 512;
    next().Entry.Class = "zzzz";
    next().Entry.Identifier ^= 0x00100000;
    Planned& changed = next();
    if (data) changed.Seed += 1u << 31;  // other bytes at the same size
    next().Entry.Size = -1;              // removed, below
  }
  std::vector<Planned> edited;
  edited.reserve(tags.size() + kEdits);
  for (int i = 0; i < kEdits; ++i) {
    edited.push_back({{"newt", static_cast<std::int32_t>(0x70000000 + i), 4096,
                       "added\\tag_" + std::to_string(i)},
                      (1ull << 40) + static_cast<std::uint64_t>(i)});
  }
  for (Planned& tag : tags) {
    if (tag.Entry.Size >= 0) edited.push_back(std::move(tag));
  }
  return edited;
}

// Writes the map; with `data`, each tag's bytes from its seed (xorshift: mt19937 a byte would
// take longer than the benchmark), else the data is left a hole.
bool Write(const std::string& path, const std::vector<Planned>& tags, bool data) {
  MapBuilder builder;
  for (const Planned& tag : tags) builder.AddTag(tag.Entry);
  BuiltMap map = builder.Build();
  if (!data) {
    Quorvel::testing::WriteMapFile(path, map);
    return true;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(map.FileBytes.data()),
             static_cast<std::streamsize>(map.FileBytes.size()));
  std::vector<std::uint64_t> block;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // The builder lays the tags' data one after another in table order from the end of the
    // bytes it gives.
    std::int64_t offset = static_cast<std::uint32_t>(map.TagOffsets[i]) -
                          static_cast<std::uint32_t>(map.SecondaryMagic);
    file.seekp(offset);
    std::uint64_t state = 0x9E3779B97F4A7C15u ^ (tags[i].Seed * 0xBF58476D1CE4E5B9u);
    block.resize((static_cast<std::size_t>(tags[i].Entry.Size) + 7) / 8);
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    file.write(reinterpret_cast<const char*>(block.data()), tags[i].Entry.Size);
  }
  file.seekp(map.FileSize - 1);
  file.put('\0');
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind = argc == 5 ? argv[3] : "";
  if (kind != "table" && kind != "data") {
    std::cerr << "usage: quorvel-bench-diff-maps A B table TAGS | A B data TOTAL_MIB\n";
    return 2;
  }
  bool data = kind == "data";
  std::mt19937 random(42);
  std::vector<Planned> tags;
  if (data) {
    std::int64_t total = std::strtoll(argv[4], nullptr, 10) << 20;
    std::vector<Planned> all = Original(1 << 20, true, random);
    std::int64_t sum = 0;
    for (Planned& tag : all) {
      if (sum >= total) break;
      sum += tag.Entry.Size;
      tags.push_back(std::move(tag));
    }
  } else {
    tags = Original(std::strtoull(argv[4], nullptr, 10), false, random);
  }
  bool written = Write(argv[1], tags, data) && Write(argv[2], Edited(tags, data), data);
  return written ? 0 : 1;
}
