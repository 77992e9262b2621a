// Extraction in-process: the files written and their bytes, what is refused and why, stopping,
// and links below the folder never followed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "quorvel/data/map_file.hpp"
#include "quorvel/extract/extraction.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Outcomes {
  ExtractEnd End;
  std::vector<std::string> Written;  // "N path"
  std::vector<std::string> Failed;   // "N message"
};

class ExtractionTest : public ::testing::Test {
 protected:
  ExtractionTest() : path_(dir_.File("m.map")), out_(dir_.File("out")) {
    testing::MapBuilder builder;
    builder.AddTag({"scnr", 1, 3000, "levels\\a"})
        .AddTag({"bitm", 2, 70, "..\\..\\outside\\evil"})
        .AddTag({"bitm", 3, 0, "empty"})
        .AddTag({"snd!", 4, 100, "C:\\x"});
    built_ = builder.Build();
    built_.FileBytes.resize(static_cast<std::size_t>(built_.FileSize));
    for (std::size_t i = 0; i < 4; ++i) {
      auto at = static_cast<std::size_t>(built_.TagOffsets[i] - built_.SecondaryMagic);
      testing::PutBytes(built_.FileBytes, at, "tag" + std::to_string(i));
    }
    // Tag 3's data runs past the end of the file.
    testing::PutInt32(built_.FileBytes, static_cast<std::size_t>(built_.TagsOffset) + 48 + 12,
                      1 << 30);
    testing::WriteFile(path_, built_.FileBytes);
  }

  Outcomes Extract(bool force, std::function<bool()> stop = {}) {
    MapFile file(path_);
    const Map& map = file.Contents();
    std::vector<ExtractPath> places = ExtractPaths(map.Objects);
    OutputFolder folder(out_);
    Outcomes outcomes{};
    ExtractRequest request;
    request.Tags = {0, 1, 2, 3};
    request.Force = force;
    request.StopRequested = std::move(stop);
    request.Report = [&](const ExtractOutcome& o) {
      (o.Written ? outcomes.Written : outcomes.Failed)
          .push_back(std::to_string(o.Number) + " " + (o.Written ? o.Place.Joined() : o.Message));
    };
    outcomes.End = ExtractTags(file.Bytes(), map, places, folder, request);
    return outcomes;
  }

  std::string Content(const std::string& relative) {
    testing::Bytes bytes = testing::ReadFile(out_ + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
  }

  testing::TempDir dir_;
  testing::BuiltMap built_;
  std::string path_;
  std::string out_;
};

TEST_F(ExtractionTest, WritesEachTagAndReportsWhatItCannot) {
  Outcomes first = Extract(false);
  EXPECT_EQ(first.End, ExtractEnd::Completed);
  EXPECT_THAT(first.Written, ElementsAre("0 levels/a.scnr", "1 outside/evil.bitm", "2 empty.bitm"));
  ASSERT_EQ(first.Failed.size(), 1u);
  EXPECT_THAT(first.Failed[0], HasSubstr("3 tag 3 (C:\\x): data at 0x"));
  EXPECT_THAT(first.Failed[0], HasSubstr("is not within the file"));
  EXPECT_EQ(Content("levels/a.scnr").substr(0, 4), "tag0");
  EXPECT_EQ(Content("levels/a.scnr").size(), 3000u);
  EXPECT_EQ(Content("empty.bitm"), "");
  EXPECT_FALSE(fs::exists(dir_.File("outside")));

  // Again: every file there is kept, unless forced.
  Outcomes again = Extract(false);
  EXPECT_THAT(again.Written, IsEmpty());
  ASSERT_EQ(again.Failed.size(), 4u);
  EXPECT_THAT(again.Failed[0], HasSubstr("0 tag 0 (levels\\a): "));
  EXPECT_THAT(again.Failed[0], HasSubstr("levels/a.scnr: exists; not replaced"));
  EXPECT_EQ(Extract(true).Written.size(), 3u);
}

TEST_F(ExtractionTest, StopsWhenAskedAndLeavesNoTemporary) {
  int asked = 0;
  Outcomes outcomes = Extract(false, [&] { return ++asked > 1; });
  EXPECT_EQ(outcomes.End, ExtractEnd::Stopped);
  EXPECT_THAT(outcomes.Written, IsEmpty());
  for (const auto& entry : fs::recursive_directory_iterator(out_)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

#ifndef _WIN32
TEST_F(ExtractionTest, ALinkBelowTheFolderIsNeverFollowed) {
  fs::create_directories(out_);
  fs::create_directories(dir_.File("elsewhere"));
  fs::create_directory_symlink(dir_.File("elsewhere"), out_ + "/levels");
  Outcomes outcomes = Extract(false);
  EXPECT_THAT(outcomes.Failed[0], HasSubstr("levels: is a symbolic link; not followed"));
  EXPECT_TRUE(fs::is_empty(dir_.File("elsewhere")));
}
#endif

}  // namespace
}  // namespace Quorvel
