// quorvel tags --hash and dump --hash: each tag's SHA256 is what sha256sum says of the file
// extract writes for it, in every format, whatever the jobs; a tag whose data is not within
// the file has none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <random>
#include <sstream>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunQuorvel;

#ifndef _WIN32
class HashToolTest : public ::testing::Test {
 protected:
  // Tags of random bytes, one empty, one larger than a read's chunk; the last one's data then
  // cut short by the file's end.
  HashToolTest() : path_(dir_.File("hashed.map")) {
    testing::MapBuilder builder;
    builder.AddTag({"scnr", 1, 3000, "levels\\a\\b"})
        .AddTag({"bitm", 2, 0, "empty"})
        .AddTag({"bitm", 3, (1 << 20) + 5, "levels\\big"})
        .AddTag({"snd!", 4, 65, "sound\\one"})
        .AddTag({"ustr", 5, 100, "cut"});
    testing::BuiltMap built = builder.Build();
    testing::Bytes bytes = built.FileBytes;
    bytes.resize(static_cast<std::size_t>(built.FileSize));
    std::mt19937 random(11);
    for (std::size_t i = built.FileBytes.size(); i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(random());
    }
    bytes.resize(bytes.size() - 1);
    testing::WriteFile(path_, bytes);
  }

  // Tag number -> sha256sum of the file extract wrote for it.
  std::map<std::size_t, std::string> ExtractedDigests() {
    std::string out = dir_.File("out");
    ProcessResult extracted = RunQuorvel({"extract", path_, "-o", out, "--format", "json"});
    EXPECT_THAT(extracted.Err, HasSubstr("cut"));  // the tag cut short is not written
    std::map<std::size_t, std::string> digests;
    std::istringstream lines(extracted.Out);
    for (std::string line; std::getline(lines, line);) {
      rapidjson::Document written;
      written.Parse(line.c_str());
      EXPECT_FALSE(written.HasParseError()) << line;
      if (written.HasParseError()) continue;
      ProcessResult summed = testing::RunShell("cd '" + out + "' && sha256sum -- '" +
                                               written["Path"].GetString() + "'");
      if (summed.ExitStatus != 0) continue;
      digests[written["Number"].GetUint()] = summed.Out.substr(0, 64);
    }
    return digests;
  }

  testing::TempDir dir_;
  std::string path_;
};

TEST_F(HashToolTest, EveryFormatGivesSha256sumOfTheExtractedFile) {
  if (testing::RunShell("command -v sha256sum").ExitStatus != 0) GTEST_SKIP() << "no sha256sum";
  std::map<std::size_t, std::string> expected = ExtractedDigests();
  ASSERT_EQ(expected.size(), 4u);
  const std::size_t kCut = 4;

  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    // JSON: tags with their numbers; dump without, in table order.
    for (const char* command : {"tags", "dump"}) {
      SCOPED_TRACE(command);
      ProcessResult result = RunQuorvel({command, path_, "--hash", "--format", "json", "-j", jobs});
      ASSERT_EQ(result.ExitStatus, 0) << result.Err;
      rapidjson::Document json;
      json.Parse(result.Out.c_str());
      ASSERT_FALSE(json.HasParseError());
      const auto& objects = json["Objects"];
      ASSERT_EQ(objects.Size(), 5u);
      for (rapidjson::SizeType i = 0; i < objects.Size(); ++i) {
        const auto& sha = objects[i]["SHA256"];
        if (i == kCut) {
          EXPECT_TRUE(sha.IsNull());
        } else {
          ASSERT_TRUE(sha.IsString()) << i;
          EXPECT_EQ(sha.GetString(), expected[i]) << i;
        }
      }
    }
    // CSV: the last column, empty for the cut tag; text: the column before the name.
    ProcessResult csv = RunQuorvel({"tags", path_, "--hash", "--format", "csv", "-j", jobs});
    ProcessResult text = RunQuorvel({"tags", path_, "--hash", "-j", jobs});
    std::istringstream csvLines(csv.Out);
    std::string line;
    std::getline(csvLines, line);
    EXPECT_EQ(line, "path,index,class,identifier,offset,file_offset,size,name,sha256");
    for (std::size_t i = 0; std::getline(csvLines, line); ++i) {
      std::string last = line.substr(line.rfind(',') + 1);
      EXPECT_EQ(last, i == kCut ? "" : expected[i]) << line;
    }
    for (const auto& [number, digest] : expected) {
      EXPECT_THAT(text.Out, HasSubstr("  " + digest + "  ")) << number;
    }
    EXPECT_THAT(text.Out, HasSubstr("(data not within the file)"));
  }
}

TEST_F(HashToolTest, FiltersAndManyMapsKeepEachRowsOwnDigest) {
  ProcessResult all = RunQuorvel({"tags", path_, "--hash", "--format", "csv"});
  ASSERT_EQ(all.ExitStatus, 0) << all.Err;
  std::vector<std::string> rows;
  std::istringstream lines(all.Out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 6u);

  // Only the bitmaps: rows 2 and 3 of the whole table, unchanged.
  ProcessResult bitmaps =
      RunQuorvel({"tags", path_, "--hash", "--format", "csv", "--class", "bitm"});
  EXPECT_EQ(bitmaps.Out, rows[0] + "\n" + rows[2] + "\n" + rows[3] + "\n");
  // The same map three times on threads: the same rows, three times, in order.
  ProcessResult three =
      RunQuorvel({"tags", path_, path_, path_, "--hash", "--format", "csv", "-j", "3"});
  std::string body = all.Out.substr(rows[0].size() + 1);
  EXPECT_EQ(three.Out, rows[0] + "\n" + body + body + body);
  // Without --hash, no column.
  EXPECT_THAT(RunQuorvel({"tags", path_, "--format", "csv"}).Out,
              ::testing::StartsWith("path,index,class,identifier,offset,file_offset,size,name\n"));
}
#endif

TEST(HashOptionTest, OnlyTagsAndDumpTakeIt) {
  for (const char* command : {"info", "layout", "check"}) {
    SCOPED_TRACE(command);
    ProcessResult result = RunQuorvel({command, "any.map", "--hash"});
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_THAT(result.Err, HasSubstr("--hash"));
  }
}

}  // namespace
}  // namespace Quorvel
