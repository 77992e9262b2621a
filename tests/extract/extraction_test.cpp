// Extraction in-process: the files written and their bytes, what is refused and why, stopping,
// and links below the folder never followed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string_view>
#include <thread>

#include "quorvel/data/map_file.hpp"
#include "quorvel/extract/extraction.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What one run reported, split up for the assertions. Codes[i] belongs to Failed[i], but Kinds
// takes in the written tags too, so its indexes differ: in a first run over the fixture's map
// Failed[0] is tag 3, whose kind is Kinds[3].
struct Outcomes {
  ExtractEnd End;
  std::vector<std::string> Written;    // "N path"
  std::vector<std::string> Failed;     // "N message"
  std::vector<std::string> Kinds;      // "N kind", every outcome
  std::vector<std::error_code> Codes;  // of the failures
};

// Each test gets a folder of its own with a four-tag map: tag 0 is plain, tag 1's name climbs out
// with '..', tag 2 has no data, and tag 3 has a drive in its name and data out of reach. So an
// unhindered run writes three files and fails once.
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
      // TagOffsets holds addresses; taking SecondaryMagic away gives the position in the file. Tag
      // 2 gets a marker too, though its size of 0 means the marker must not turn up in its file.
      auto at = static_cast<std::size_t>(built_.TagOffsets[i] - built_.SecondaryMagic);
      testing::PutBytes(built_.FileBytes, at, "tag" + std::to_string(i));
    }
    // Tag 3's data runs past the end of the file.
    testing::PutInt32(built_.FileBytes, static_cast<std::size_t>(built_.TagsOffset) + 48 + 12,
                      1 << 30);
    testing::WriteFile(path_, built_.FileBytes);
  }

  // `after` is told of each outcome once it is reported, for a test that changes the world
  // between two files.
  Outcomes Extract(bool force, std::function<bool()> stop = {},
                   std::function<void(const ExtractOutcome&)> after = {}) {
    // Each call opens path_ afresh, so a test may put another map there first, and makes a new
    // OutputFolder, so what an earlier call wrote does not count as written by this run.
    MapFile file(path_);
    const Map& map = file.Contents();
    ExtractPaths places(file);
    OutputFolder folder(out_);
    Outcomes outcomes{};
    ExtractRequest request;
    request.Tags = SelectTags(map, {});
    request.Force = force;
    request.StopRequested = std::move(stop);
    // The outcome is recorded before `after` runs, and `after` runs inside ExtractTags, before the
    // next tag's file is written; that is what lets a test alter the folder or the map between two
    // files.
    request.Report = [&](const ExtractOutcome& o) {
      EXPECT_EQ(o.Written, o.Kind == ExtractOutcomeKind::Written);
      (o.Written ? outcomes.Written : outcomes.Failed)
          .push_back(std::to_string(o.Number) + " " + (o.Written ? o.Path : o.Message));
      outcomes.Kinds.push_back(std::to_string(o.Number) + " " + std::string(KindName(o.Kind)));
      if (!o.Written) outcomes.Codes.push_back(o.Code);
      if (after) after(o);
    };
    // An exception from here passes through and takes the collected outcomes with it, so a test
    // that expects one looks at the files on disk instead.
    outcomes.End = ExtractTags(file, places, folder, request);
    return outcomes;
  }

  std::string Content(const std::string& relative) {
    testing::Bytes bytes = testing::ReadFile(out_ + "/" + relative);
    return std::string(bytes.begin(), bytes.end());
  }

  // Declared before path_ and out_, which the constructor fills from dir_.File: members are
  // initialised in the order of their declaration.
  testing::TempDir dir_;
  testing::BuiltMap built_;
  std::string path_;
  std::string out_;
};

TEST_F(ExtractionTest, WritesEachTagAndReportsWhatItCannot) {
  Outcomes first = Extract(false);
  EXPECT_EQ(first.End, ExtractEnd::Completed);
  // Backslashes part the folders, the class becomes the extension, and the '..' parts are dropped:
  // ..\..\outside\evil lands at outside/evil.bitm under out_.
  EXPECT_THAT(first.Written, ElementsAre("0 levels/a.scnr", "1 outside/evil.bitm", "2 empty.bitm"));
  ASSERT_EQ(first.Failed.size(), 1u);
  EXPECT_THAT(first.Failed[0], HasSubstr("3 tag 3 (C:\\x): data at 0x"));
  EXPECT_THAT(first.Failed[0], HasSubstr("is not within the file"));
  EXPECT_EQ(Content("levels/a.scnr").substr(0, 4), "tag0");
  EXPECT_EQ(Content("levels/a.scnr").size(), 3000u);
  EXPECT_EQ(Content("empty.bitm"), "");
  EXPECT_FALSE(fs::exists(dir_.File("outside")));
  EXPECT_THAT(first.Kinds, ElementsAre("0 written", "1 written", "2 written", "3 not-within-file"));

  // Again: every file there is kept, unless forced; the message names no option of a tool.
  Outcomes again = Extract(false);
  EXPECT_THAT(again.Written, IsEmpty());
  ASSERT_EQ(again.Failed.size(), 4u);
  EXPECT_THAT(again.Failed[0], HasSubstr("0 tag 0 (levels\\a): "));
  EXPECT_THAT(again.Failed[0], EndsWith("levels/a.scnr: exists; not replaced"));
  EXPECT_THAT(again.Kinds, ElementsAre("0 exists", "1 exists", "2 exists", "3 not-within-file"));
  EXPECT_EQ(again.Codes[0], PlaceErrc::NameTaken);
  EXPECT_EQ(Extract(true).Written.size(), 3u);
}

TEST_F(ExtractionTest, StopsWhenAskedAndLeavesNoTemporary) {
  int asked = 0;
  // The first question gets false and the second true. The second comes before tag 0's file is in
  // place, so tag 0 is reported as stopped and the later tags are not reported at all.
  Outcomes outcomes = Extract(false, [&] { return ++asked > 1; });
  EXPECT_EQ(outcomes.End, ExtractEnd::Stopped);
  EXPECT_THAT(outcomes.Written, IsEmpty());
  EXPECT_THAT(outcomes.Kinds, ElementsAre("0 stopped"));
  for (const auto& entry : fs::recursive_directory_iterator(out_)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

// A map of `count` tags in `names(i)`, each with `size` bytes of data.
void WriteMapOf(const std::string& path, std::size_t count,
                const std::function<std::string(std::size_t)>& names, std::int32_t size = 4) {
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < count; ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), size, names(i)});
  }
  testing::BuiltMap built = builder.Build();
  built.FileBytes.resize(static_cast<std::size_t>(built.FileSize), 'd');
  testing::WriteFile(path, built.FileBytes);
}

// Tag 0 is too deep, tag 1 deep but allowed and tag 2 at the top, so one run shows that a refusal
// costs only the tag concerned.
TEST_F(ExtractionTest, NoNameHoweverDeepCrashesIt) {
  std::string deep;
  for (int i = 0; i < 250000; ++i) deep += "a\\";
  std::string deepButFine;
#ifdef _WIN32
  // Windows resolves each folder's whole path again: a few hundred levels are deep enough.
  constexpr int kFineDepth = 200;
#else
  constexpr int kFineDepth = 2000;
#endif
  for (int i = 0; i < kFineDepth; ++i) deepButFine += "b\\";
  WriteMapOf(path_, 3, [&](std::size_t i) {
    return i == 0 ? deep + "f" : i == 1 ? deepButFine + "f" : std::string("g");
  });
  MapFile file(path_);
  ExtractPaths places(file);
  // Refused by the rule: none of its folders is made, not even in memory.
  EXPECT_EQ(places[0].RefusedDepth, 250000u);
  // One for the top folder and one for each level of tag 1's name: 2001 at a depth of 2000. Tag 2
  // adds none.
  EXPECT_EQ(places.FolderCount(), 1u + kFineDepth);
  OutputFolder folder(out_);
  std::vector<std::string> failed;
  std::size_t written = 0;
  ExtractRequest request;
  request.Tags = {0, 1, 2};
  request.Report = [&](const ExtractOutcome& o) {
    if (o.Written) ++written;
    if (!o.Written) {
      // Keeps the end of the message, where the reason stands. The message must have at least 80
      // characters, or the subtraction wraps and substr throws.
      failed.push_back(o.Message.substr(o.Message.size() - 80));
      EXPECT_EQ(o.Kind, ExtractOutcomeKind::UnsafePlace);
      EXPECT_EQ(o.Code, PlaceErrc::TooDeep);
      EXPECT_LT(o.Message.size(), 1000u);  // no path of a quarter million folders
    }
  };
  ExtractTags(file, places, folder, request);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_THAT(failed[0], HasSubstr("is 250000 folders deep; more than 4096 are not made"));
  EXPECT_FALSE(fs::exists(out_ + "/a"));
}

#ifndef _WIN32
// Folder a is renamed once tag 0 is reported. A run that went on using the folder it first opened
// would keep writing into away/a; one that only remembered having made out/a would fail for lack
// of it.
TEST_F(ExtractionTest, AFolderMovedAwayMidRunReceivesNothingMore) {
  WriteMapOf(path_, 50, [](std::size_t i) { return "a\\f" + std::to_string(i); });
  fs::create_directories(dir_.File("away"));
  Outcomes outcomes = Extract(false, {}, [&](const ExtractOutcome& o) {
    if (o.Number == 0) fs::rename(out_ + "/a", dir_.File("away/a"));
  });
  EXPECT_EQ(outcomes.Written.size(), 50u);
  // Tag 0's file went with the folder; every later one is in a new DIR/a.
  std::size_t moved = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.File("away/a"))) ++moved;
  EXPECT_EQ(moved, 1u);
  std::size_t inside = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out_ + "/a")) ++inside;
  EXPECT_EQ(inside, 49u);
}

TEST_F(ExtractionTest, TheMapSwappedForAFifoStopsTheRunAndIsNeverOpened) {
  // A FIFO put at the map's path after the first file is never waited on: the run ends with
  // the change, the first file written.
  EXPECT_THROW(Extract(false, {},
                       [&](const ExtractOutcome& o) {
                         if (o.Number == 0) {
                           // Removing the name first leaves the path free for the FIFO. Opening a
                           // FIFO to read normally blocks until a writer comes, so a run that
                           // reopened the path would hang here instead of failing.
                           fs::remove(path_);
                           ASSERT_TRUE(testing::MakeFifo(path_));
                         }
                       }),
               MapChangedError);
  EXPECT_EQ(Content("levels/a.scnr").substr(0, 4), "tag0");
  EXPECT_FALSE(fs::exists(out_ + "/outside/evil.bitm"));
}

TEST_F(ExtractionTest, ForceNeverReplacesAFileThisRunWrote) {
  // A second name for tag 0's file at tag 1's place, as a file system that merges two names
  // (by case, by normalisation, by a short alias) would make it.
  Outcomes outcomes = Extract(true, {}, [&](const ExtractOutcome& o) {
    if (o.Number == 0) {
      fs::create_directories(out_ + "/outside");
      // Both names now lead to one file. The paths differ, so only the file itself can tell the
      // run that replacing outside/evil.bitm touches what it wrote for tag 0.
      fs::create_hard_link(out_ + "/levels/a.scnr", out_ + "/outside/evil.bitm");
    }
  });
  ASSERT_FALSE(outcomes.Failed.empty());
  EXPECT_THAT(outcomes.Failed[0], HasSubstr("1 tag 1 (..\\..\\outside\\evil): "));
  EXPECT_THAT(outcomes.Failed[0], HasSubstr("outside/evil.bitm: would replace tag 0's file"));
  EXPECT_THAT(outcomes.Kinds, ::testing::Contains("1 replaces-file-written-this-run"));
  EXPECT_EQ(outcomes.Codes[0], PlaceErrc::WrittenThisRun);
  EXPECT_EQ(Content("levels/a.scnr").substr(0, 4), "tag0");
}

TEST_F(ExtractionTest, AReplacedFileKeepsItsPermissionBits) {
  fs::create_directories(out_ + "/levels");
  testing::WriteFile(out_ + "/levels/a.scnr", {'o', 'l', 'd'});
  // Owner read and write only (0600), narrower than the usual mode of a new file, so bits that
  // were not carried over would show.
  fs::permissions(out_ + "/levels/a.scnr", fs::perms::owner_read | fs::perms::owner_write);
  Extract(true);
  EXPECT_EQ(Content("levels/a.scnr").substr(0, 4), "tag0");
  EXPECT_EQ(fs::status(out_ + "/levels/a.scnr").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}
#endif

// On Windows (and under Wine, where a link made here is a Unix symbolic link) where the
// system lets the test make one.
TEST_F(ExtractionTest, ALinkBelowTheFolderIsNeverFollowed) {
  fs::create_directories(out_);
  fs::create_directories(dir_.File("elsewhere"));
  // The link takes the place of the folder tag 0 needs. Were it followed, a.scnr would turn up in
  // elsewhere, which has to stay empty.
  if (!testing::MakeFolderLink(out_ + "/levels", dir_.File("elsewhere"))) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  Outcomes outcomes = Extract(false);
  ASSERT_FALSE(outcomes.Failed.empty());
  EXPECT_THAT(outcomes.Failed[0], HasSubstr("levels: is a symbolic link; not followed"));
  EXPECT_EQ(outcomes.Codes[0], PlaceErrc::LinkInTheWay);
  EXPECT_TRUE(fs::is_empty(dir_.File("elsewhere")));
}

// What stands in tag 0's way (levels/a.scnr) gives its outcome a kind and a code to act on.
TEST_F(ExtractionTest, WhatIsInTheWayHasAKindAndACode) {
  // Prepare puts the obstacle in place. Kind is coarse and Code fine: a folder and a file at the
  // name are both `exists`, and IsAFolder or NameTaken tells them apart.
  struct Case {
    const char* What;
    std::function<void()> Prepare;
    const char* Kind;
    std::error_code Code;
  };
  const Case cases[] = {
      {"a file where a folder goes", [&] { testing::WriteFile(out_ + "/levels", {'x'}); },
       "0 unsafe-place", PlaceErrc::NotAFolder},
      {"a folder at the file's name", [&] { fs::create_directories(out_ + "/levels/a.scnr"); },
       "0 exists", PlaceErrc::IsAFolder},
      {"a file at the file's name",
       [&] {
         fs::create_directories(out_ + "/levels");
         testing::WriteFile(out_ + "/levels/a.scnr", {'x'});
       },
       "0 exists", PlaceErrc::NameTaken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from an empty folder, as an obstacle left by the case before would decide
    // this one. The folder must exist by then, because the first Prepare writes straight into it.
    fs::remove_all(out_);
    fs::create_directories(out_);
    c.Prepare();
    Outcomes outcomes = Extract(false);
    ASSERT_FALSE(outcomes.Kinds.empty());
    EXPECT_EQ(outcomes.Kinds[0], c.Kind);
    ASSERT_FALSE(outcomes.Codes.empty());
    EXPECT_EQ(outcomes.Codes[0], c.Code);
    EXPECT_EQ(outcomes.Written.size(), 2u);  // the others still are
  }
}

TEST_F(ExtractionTest, TheRequestIsCheckedBeforeAnythingIsWritten) {
  MapFile file(path_);
  // The same file opened a second time: equal contents, yet its places are refused, since they
  // belong to another MapFile.
  MapFile again(path_);
  std::string threeTags = dir_.File("three.map");
  WriteMapOf(threeTags, 3, [](std::size_t i) { return "t" + std::to_string(i); });
  MapFile other(threeTags);
  struct Case {
    const char* What;
    std::vector<std::size_t> Tags;
    ExtractPaths Places;
    const char* Thrown;  // nullptr: none
  };
  // The table holds four tags, 0 to 3, so 4 is the first number past it. Places made from the bare
  // table are tied to no opened map, and its four entries match, so they are accepted.
  Case cases[] = {
      {"a tag past the table", {0, 4}, ExtractPaths(file), "TagNumberError"},
      {"the places of another opened map", {0}, ExtractPaths(again), "MismatchError"},
      {"the places of a table of another count", {0}, ExtractPaths(other), "MismatchError"},
      {"the places of the table alone", {0}, ExtractPaths(file.Contents().Objects), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(out_);
    OutputFolder folder(out_);
    ExtractRequest request;
    request.Tags = c.Tags;
    std::string thrown;
    try {
      ExtractTags(file, c.Places, folder, request);
    } catch (const TagNumberError& e) {
      thrown = "TagNumberError";
      EXPECT_EQ(e.Number(), 4u);
      EXPECT_EQ(e.Count(), 4u);
    } catch (const MismatchError&) {
      thrown = "MismatchError";
    }
    EXPECT_EQ(thrown, c.Thrown ? c.Thrown : "");
    // In the first case tag 0 is good and comes before the bad number, yet has no file: the whole
    // list is checked before the first write.
    EXPECT_EQ(fs::exists(out_ + "/levels/a.scnr"), c.Thrown == nullptr);
  }
}

TEST(ExtractOutcomeKindTest, EveryKindHasItsOwnName) {
  // Written out by hand, so a kind added to the enum has to be added here to be tested.
  const ExtractOutcomeKind kinds[] = {
      ExtractOutcomeKind::Written,
      ExtractOutcomeKind::Exists,
      ExtractOutcomeKind::ReplacesFileWrittenThisRun,
      ExtractOutcomeKind::NotWithinFile,
      ExtractOutcomeKind::UnsafePlace,
      ExtractOutcomeKind::WriteFailed,
      ExtractOutcomeKind::Stopped,
  };
  std::set<std::string_view> names;
  for (ExtractOutcomeKind kind : kinds) names.insert(KindName(kind));
  EXPECT_EQ(names.size(), std::size(kinds));
  EXPECT_EQ(names.count("unknown"), 0u);
}

// One MapFile and its places shared by ten threads, each extracting every tag into a folder of
// its own: every file has its own tag's bytes (run under ThreadSanitizer too).
TEST(ExtractionThreadsTest, TenThreadsShareOneMapFile) {
  testing::TempDir dir;
  constexpr std::size_t kTags = 40;
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < kTags; ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), 4096 + static_cast<std::int32_t>(i),
                    "f\\" + std::to_string(i % 5) + "\\t" + std::to_string(i)});
  }
  testing::BuiltMap built = builder.Build();
  built.FileBytes.resize(static_cast<std::size_t>(built.FileSize));
  auto byteOf = [](std::size_t tag, std::size_t at) {
    // Each tag starts seven letters on from the one before: tag 0 at a, tag 1 at h. Tags 26 apart
    // get the same letters, but their sizes differ.
    return static_cast<char>('a' + (tag * 7 + at) % 26);
  };
  for (std::size_t i = 0; i < kTags; ++i) {
    auto start = static_cast<std::size_t>(built.TagOffsets[i] - built.SecondaryMagic);
    for (std::size_t at = 0; at < 4096 + i; ++at)
      built.FileBytes[start + at] = static_cast<std::uint8_t>(byteOf(i, at));
  }
  std::string path = dir.File("m.map");
  testing::WriteFile(path, built.FileBytes);

  const MapFile file(path);
  const ExtractPaths places(file);
  constexpr std::size_t kThreads = 10;
  // Sized before the threads start and not resized after, so that each thread adds to an element
  // of its own without a lock.
  std::vector<std::size_t> written(kThreads, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OutputFolder folder(dir.File("out" + std::to_string(t)));
      ExtractRequest request;
      request.Tags = SelectTags(file.Contents(), {});
      request.Report = [&](const ExtractOutcome& o) { written[t] += o.Written ? 1 : 0; };
      ExtractTags(file, places, folder, request);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(written[t], kTags);
    // Samples tags 0, 13, 26 and 39, and in them each 511th byte. 511 leaves 17 when divided by
    // 26, so successive samples expect different letters.
    for (std::size_t i = 0; i < kTags; i += 13) {
      testing::Bytes bytes =
          testing::ReadFile(dir.File("out" + std::to_string(t)) + "/" + places.Joined(i));
      ASSERT_EQ(bytes.size(), 4096 + i);
      for (std::size_t at = 0; at < bytes.size(); at += 511) {
        ASSERT_EQ(static_cast<char>(bytes[at]), byteOf(i, at)) << "tag " << i << " byte " << at;
      }
    }
  }
}

}  // namespace
}  // namespace Quorvel
