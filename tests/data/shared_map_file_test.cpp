// One MapFile shared by many threads: every read the library offers on it at once, each
// thread checking the bytes it gets. Run under ThreadSanitizer (the tsan preset), this is
// where a shared window or position would show.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/data/tags.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

constexpr std::size_t kThreads = 10;

// A map of tags of assorted sizes, each tag's bytes numbered from its number, so that bytes
// read from the wrong place or another tag do not compare equal.
testing::BuiltMap NumberedMap() {
  testing::MapBuilder builder;
  for (int i = 0; i < 40; ++i) {
    std::int32_t size = i % 5 == 0 ? 0 : (i * 7919) % 300000 + 1;
    builder.AddTag({i % 2 == 0 ? "bitm" : "snd!", 100 + i, size, "tags\\" + std::to_string(i)});
  }
  testing::BuiltMap built = builder.Build();
  built.FileBytes.resize(static_cast<std::size_t>(built.FileSize));
  return built;
}

testing::Bytes ExpectedData(const Map& map, const testing::Bytes& file, std::size_t number) {
  Tag tag = TagsOf(map)[number];
  auto begin = file.begin() + tag.FileOffset;
  return testing::Bytes(begin, begin + tag.Size);
}

void FillData(testing::BuiltMap& built) {
  for (std::size_t i = 0; i < built.TagOffsets.size(); ++i) {
    std::int64_t start = built.TagOffsets[i] - built.SecondaryMagic;
    std::int64_t end = i + 1 < built.TagOffsets.size()
                           ? built.TagOffsets[i + 1] - built.SecondaryMagic
                           : static_cast<std::int64_t>(built.FileBytes.size());
    for (std::int64_t at = start; at < end; ++at) {
      built.FileBytes[static_cast<std::size_t>(at)] =
          static_cast<std::uint8_t>((at - start) * 31 + static_cast<std::int64_t>(i) * 7 + 1);
    }
  }
}

// Each thread reads every tag four ways, in an order of its own; returns the mismatches.
std::size_t ReadEverythingAtOnce(const MapFile& file, const testing::Bytes& bytes) {
  const Map& map = file.Contents();
  std::vector<testing::Bytes> expected;
  for (std::size_t i = 0; i < file.TagCount(); ++i) expected.push_back(ExpectedData(map, bytes, i));

  std::atomic<std::size_t> wrong{0};
  std::atomic<std::size_t> failed{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        std::unique_ptr<Stream> stream = file.OpenStream();
        for (std::size_t round = 0; round < 3; ++round) {
          for (std::size_t k = 0; k < file.TagCount(); ++k) {
            std::size_t n = (k + t * 7) % file.TagCount();
            const testing::Bytes& want = expected[n];
            if (ReadTagData(file, n) != want) ++wrong;

            testing::Bytes chunked;
            ReadTagData(file, n, [&](const std::uint8_t* data, std::size_t count) {
              chunked.insert(chunked.end(), data, data + count);
            });
            if (chunked != want) ++wrong;

            // The second half of the tag, into a buffer of the thread's own.
            auto half = static_cast<std::int64_t>(want.size() / 2);
            testing::Bytes part(want.size() + 1);
            std::size_t copied = ReadTagDataInto(file, n, half, part.data(), part.size());
            part.resize(copied);
            if (part != testing::Bytes(want.begin() + half, want.end())) ++wrong;

            // The thread's own stream, read at a position and then through a reader.
            Tag tag = TagsOf(map)[n];
            testing::Bytes streamed(want.size());
            if (!streamed.empty()) stream->ReadAt(tag.FileOffset, streamed.data(), streamed.size());
            if (streamed != want) ++wrong;
          }
          // The whole table again through the thread's own stream.
          stream->SetPosition(0);
          BinaryReader br(*stream);
          Map again(file.Path(), br);
          if (again.Objects.Name != map.Objects.Name ||
              again.Objects.Offset != map.Objects.Offset) {
            ++wrong;
          }
        }
      } catch (const std::exception&) {
        ++failed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0u);
  return wrong.load();
}

TEST(SharedMapFileTest, TenThreadsReadOneMapFileFromAPath) {
  testing::BuiltMap built = NumberedMap();
  FillData(built);
  testing::TempDir dir;
  std::string path = dir.File("shared.map");
  testing::WriteFile(path, built.FileBytes);
  MapFile file(path);
  EXPECT_EQ(ReadEverythingAtOnce(file, built.FileBytes), 0u);
}

TEST(SharedMapFileTest, TenThreadsReadOneMapFileFromBytes) {
  testing::BuiltMap built = NumberedMap();
  FillData(built);
  MapFile file = MapFile::FromBytes(built.FileBytes.data(), built.FileBytes.size(), "shared.map");
  EXPECT_EQ(ReadEverythingAtOnce(file, built.FileBytes), 0u);
}

}  // namespace
}  // namespace Quorvel
