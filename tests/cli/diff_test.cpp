// quorvel diff's wiring: its options reach the library, its exit status is diff(1)'s, its
// output is framed (DiffStart first, DiffSummary last; the verdict last in text), and --chain
// and --against are the separate diffs one after another, whatever the jobs. What the changes
// are is the library's, tested there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::MapBuilder;
using testing::ProcessResult;
using testing::RunQuorvel;
using ::testing::StartsWith;

// Runs quorvel diff on five small map files that the fixture writes, and checks exit status,
// messages and output. The maps are variations of v1, each differing in a known way, and the
// expected letters, counts and verdicts follow from those differences; changing one map therefore
// affects several tests. Lines, Count and Statuses reduce the output to what is compared. Status 0
// means nothing that counts as a difference, 1 a difference, and 2 a usage error or a map that
// cannot be read.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The search goes on one character after each match, so overlapping matches count: "aba" is found
// twice in "ababa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The letters of each change line of a diff's JSON, in order; its first and last lines checked
// to be DiffStart and DiffSummary.
std::vector<std::string> Statuses(const std::string& json) {
  std::vector<std::string> lines = Lines(json);
  std::vector<std::string> statuses;
  EXPECT_GE(lines.size(), 2u) << json;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    rapidjson::Document line;
    line.Parse(lines[i].c_str());
    EXPECT_FALSE(line.HasParseError()) << lines[i];
    // A line that did not parse has already failed the test; asking it for members would abort the
    // run.
    if (line.HasParseError()) continue;
    if (i == 0) {
      EXPECT_TRUE(line.HasMember("DiffVersion")) << lines[i];
    } else if (i + 1 == lines.size()) {
      EXPECT_TRUE(line.HasMember("Verdict")) << lines[i];
    } else {
      statuses.push_back(line["Status"].GetString());
    }
  }
  return statuses;
}

class DiffToolTest : public ::testing::Test {
 protected:
  static MapBuilder Base() {
    MapBuilder builder;
    builder.AddTag({"scnr", 1, 100, "levels\\a\\a"})
        .AddTag({"bitm", 2, 200, "ui\\old"})
        .AddTag({"snd!", 3, 300, "sound\\wind"})
        .AddTag({"bitm", 4, 50, "ui\\gone"});
    return builder;
  }

  // Writes a map whose tags' data is real bytes (zeros), after `patch`.
  std::string Write(const std::string& name, const MapBuilder& builder,
                    const std::function<void(testing::BuiltMap&)>& patch = {}) {
    testing::BuiltMap built = builder.Build();
    built.FileBytes.resize(static_cast<std::size_t>(built.FileSize));
    // The patch runs after the resize because it may write into tag data, which has to exist in
    // the vector by then. The default is an empty function, which must not be called.
    if (patch) patch(built);
    std::string path = dir_.File(name);
    testing::WriteFile(path, built.FileBytes);
    return path;
  }

  DiffToolTest()
      : v1_(Write("v1.map", Base())),
        // One tag added at the front (every other tag moves), one renamed, one resized.
        v2_(Write("v2.map", MapBuilder()
                                .AddTag({"newt", 9, 10, "added"})
                                .AddTag({"scnr", 1, 100, "levels\\a\\a"})
                                .AddTag({"bitm", 2, 200, "ui\\new"})
                                .AddTag({"snd!", 3, 333, "sound\\wind"})
                                .AddTag({"bitm", 4, 50, "ui\\gone"}))),
        // One removed.
        v3_(Write("v3.map", MapBuilder()
                                .AddTag({"newt", 9, 10, "added"})
                                .AddTag({"scnr", 1, 100, "levels\\a\\a"})
                                .AddTag({"bitm", 2, 200, "ui\\new"})
                                .AddTag({"snd!", 3, 333, "sound\\wind"}))),
        // The same tags and data, the first two in each other's place.
        moved_(Write("moved.map", MapBuilder()
                                      .AddTag({"bitm", 2, 200, "ui\\old"})
                                      .AddTag({"scnr", 1, 100, "levels\\a\\a"})
                                      .AddTag({"snd!", 3, 300, "sound\\wind"})
                                      .AddTag({"bitm", 4, 50, "ui\\gone"}))),
        // A byte of one tag's data changed.
        patched_(Write("patched.map", Base(), [](testing::BuiltMap& m) {
          // Turns tag 2's stored offset into a file offset, unsigned so that wrapping is defined.
          // Byte 7 lies within its 300 bytes and was zero, and no header or entry changes, so the
          // maps differ in data alone.
          auto at = static_cast<std::uint32_t>(m.TagOffsets[2]) -
                    static_cast<std::uint32_t>(m.SecondaryMagic);
          m.FileBytes[at + 7] = 0x5A;
        })) {}

  // dir_ has to be declared first: the initialisers of the paths call Write, which already uses
  // it.
  testing::TempDir dir_;
  std::string v1_, v2_, v3_, moved_, patched_;
};

TEST_F(DiffToolTest, ExitStatusIsDiffsAndTheVerdictIsTheLastLine) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // after "diff"
    int Status;
    const char* Verdict;  // the last line of text, or "" for a usage error
  };
  // The two options work differently: --fail-on decides which letters lead to status 1, while
  // --diff-filter limits what is listed and leaves the status alone. The verdict ignores both, so
  // v1 against v3 with --fail-on C exits 0 and still says different. A changed data byte goes
  // unseen until --data is given, which the verdict admits in brackets.
  const std::vector<Case> cases = {
      {"identical", {v1_, v1_}, 0, "identical (data not compared)"},
      {"identical with data", {v1_, v1_, "--data"}, 0, "identical"},
      {"layout only", {v1_, moved_}, 1, "same tags and data, different layout (data not compared)"},
      {"layout only, O left out",
       {v1_, moved_, "--fail-on", "ADRKISCH"},
       0,
       "same tags and data, different layout (data not compared)"},
      {"tags changed", {v1_, v2_}, 1, "different (data not compared)"},
      {"tags changed, not in --fail-on",
       {v1_, v3_, "--fail-on", "C"},
       0,
       "different (data not compared)"},
      {"data unseen without --data", {v1_, patched_}, 0, "identical (data not compared)"},
      {"data changed", {v1_, patched_, "--data"}, 1, "different"},
      {"filtered out still differs",
       {v1_, v2_, "--diff-filter", "C"},
       1,
       "different (data not compared)"},
      {"one map", {v1_}, 2, ""},
      {"three maps", {v1_, v2_, v3_}, 2, ""},
      {"--chain of one", {"--chain", v1_}, 2, ""},
      {"--chain and --against", {"--chain", v1_, v2_, "--against", v3_}, 2, ""},
      {"a letter not of ADRKISCHO", {v1_, v2_, "--diff-filter", "AX"}, 2, ""},
      {"--fail-on without letters", {v1_, v2_, "--fail-on", ""}, 2, ""},
      {"--stat in csv", {v1_, v2_, "--stat", "--format", "csv"}, 2, ""},
      {"--key of another kind", {v1_, v2_, "--key", "size"}, 2, ""},
      {"a field that is none", {v1_, v2_, "--ignore-field", "Nonesuch"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args{"diff"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, c.Status) << result.Err;
    if (c.Status == 2) {
      EXPECT_THAT(result.Out, IsEmpty());
      EXPECT_THAT(result.Err, StartsWith("quorvel: "));
      EXPECT_THAT(result.Err, HasSubstr("usage: quorvel"));
      // One message and no more. The usage text does not add to the count, since its "quorvel" is
      // not followed by a colon.
      EXPECT_EQ(Count(result.Err, "quorvel: "), 1u) << result.Err;
    } else {
      EXPECT_THAT(result.Err, IsEmpty());
      std::vector<std::string> lines = Lines(result.Out);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.Verdict);
    }
  }
}

TEST_F(DiffToolTest, OptionsReachTheLibrary) {
  // With --show-moved and the filter O, the nine lines are the seven layout fields plus the two
  // tags that only moved. A name filter keeps a pair when either side matches: ui\new exists in v2
  // alone, yet the rename is still reported as R and not as an added tag.
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // after "diff A B"
    // By position, v1's tags 0 to 3 meet v2's newt, scnr, bitm and snd!, one place off because of
    // the tag added in front. Name, class, identifier and size differ in each pair, giving RKIS
    // four times, and v2's fifth tag has no partner, giving A.
    std::vector<std::string> Statuses;
  };
  // v1 -> v2: tag 0 only moved, 1 renamed, 2 resized, 3 only moved; one added; a header field
  // changed (H, listed whatever the tag filters), and seven layout fields (O).
  const std::vector<Case> cases = {
      {"default: every letter but O", {}, {"H", "R", "S", "A"}},
      {"--diff-filter", {"--diff-filter=AD"}, {"A"}},
      {"--show-moved",
       {"--show-moved", "--diff-filter", "O"},
       {"O", "O", "O", "O", "O", "O", "O", "O", "O"}},
      {"--class on both sides", {"--class", "bitm"}, {"H", "R"}},
      {"--name on both sides", {"--name", "ui\\new"}, {"H", "R"}},
      {"--id", {"--id", "3"}, {"H", "S"}},
      {"--ignore-field", {"--ignore-field", "Name", "--ignore-field", "Size"}, {"H", "A"}},
      {"--key position", {"--key", "position"}, {"H", "RKIS", "RKIS", "RKIS", "RKIS", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args{"diff", v1_, v2_, "--format", "json"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 1) << result.Err;
    EXPECT_EQ(Statuses(result.Out), c.Statuses) << result.Out;
  }
}

TEST_F(DiffToolTest, TextShowsTheChangesThenTheSummary) {
  ProcessResult result = RunQuorvel({"diff", v1_, v2_, "--stat"});
  ASSERT_EQ(result.ExitStatus, 1) << result.Err;
  // The escaped bytes are a right arrow in UTF-8. The renamed tag goes from #1 to #2 because v2
  // has a new tag in front of it.
  EXPECT_THAT(result.Out,
              HasSubstr("R   #1 \xE2\x86\x92 #2  bitm  0x00000002  ui\\old \xE2\x86\x92 ui\\new"));
  EXPECT_THAT(result.Out, HasSubstr("size 300 \xE2\x86\x92 333"));
  EXPECT_THAT(result.Out, HasSubstr("  Class  Added  Removed  Changed\n"));
  // The two tags that only moved are counted here although they are not listed, and kinds with a
  // count of zero, such as removed tags, are left out.
  EXPECT_THAT(result.Out,
              EndsWith("\n1 added, 1 renamed, 1 resized, 1 header field changed, 2 only moved\n"
                       "different (data not compared)\n"));
}

TEST_F(DiffToolTest, ManyPairsAreTheSeparateDiffsInOrderWhateverTheJobs) {
  std::vector<std::string> versions = {v1_, v2_, v3_, moved_, v1_, patched_};
  for (const char* format : {"text", "json", "csv"}) {
    SCOPED_TRACE(format);
    // Gives what one pair should look like within a longer run: text gains a line naming the two
    // maps, and CSV loses its header line, which is put back once at the front.
    auto separate = [&](const std::string& a, const std::string& b) {
      std::string out = RunQuorvel({"diff", a, b, "--data", "--format", format}).Out;
      if (std::string(format) == "text") return "diff " + a + " " + b + "\n" + out;
      // One CSV header for the whole run.
      if (std::string(format) == "csv") out.erase(0, out.find('\n') + 1);
      return out;
    };
    std::string header =
        std::string(format) == "csv"
            ? Lines(RunQuorvel({"diff", v1_, v1_, "--format", "csv"}).Out)[0] + "\n"
            : "";
    std::string chain = header, against = header;
    for (std::size_t i = 1; i < versions.size(); ++i) {
      chain += separate(versions[i - 1], versions[i]);
      against += separate(v1_, versions[i]);
    }
    // The outputs are compared as whole strings, so with 8 jobs the pairs must still be written in
    // argument order without mixing, whichever finishes first.
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      std::vector<std::string> args{"diff",   "--data", "--format", format,
                                    "--jobs", jobs,     "--chain"};
      args.insert(args.end(), versions.begin(), versions.end());
      ProcessResult result = RunQuorvel(args);
      EXPECT_EQ(result.ExitStatus, 1) << result.Err;
      EXPECT_EQ(result.Out, chain);

      std::vector<std::string> others(versions.begin() + 1, versions.end());
      args = {"diff", "--data", "--format", format, "--jobs", jobs, "--against", v1_};
      args.insert(args.end(), others.begin(), others.end());
      result = RunQuorvel(args);
      EXPECT_EQ(result.ExitStatus, 1) << result.Err;
      EXPECT_EQ(result.Out, against);
    }
  }
  // Every pair identical: 0.
  ProcessResult same = RunQuorvel({"diff", "--chain", v1_, v1_, v1_});
  EXPECT_EQ(same.ExitStatus, 0) << same.Err;
  // Three maps make two pairs. The leading line break makes this match whole verdict lines, each
  // of which follows the line naming its pair.
  EXPECT_EQ(Count(same.Out, "\nidentical (data not compared)\n"), 2u) << same.Out;
}

TEST_F(DiffToolTest, AnUnreadableMapIsToldOnceAndExitsTwo) {
  std::string missing = dir_.File("missing.map");
  std::string cut = dir_.File("cut.map");
  testing::Bytes bytes = testing::ReadFile(v1_);
  bytes.resize(1000);
  testing::WriteFile(cut, bytes);
  struct Case {
    const char* Name;
    std::vector<std::string> Args;  // after "diff"
    std::string Bad;                // the path the one message names
    std::size_t Shown;              // pairs shown (JSON DiffStart lines)
  };
  // A bad map spoils the pairs it belongs to and the others are still shown. In the chain v1, cut,
  // v2, v3 the first two pairs need cut, so v2 to v3 is the one shown; against the base v1, v2 and
  // v3 remain, which makes two. With a bad base there is nothing left to show.
  const std::vector<Case> cases = {
      {"A missing", {missing, v1_}, missing, 0},
      {"B cut short", {v1_, cut}, cut, 0},
      {"in the middle of a chain", {"--chain", v1_, cut, v2_, v3_}, cut, 1},
      {"first of a chain", {"--chain", missing, v1_, v2_}, missing, 1},
      {"one of those against the base", {"--against", v1_, v2_, missing, v3_}, missing, 2},
      {"the base", {"--against", missing, v1_, v2_}, missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* jobs : {"1", "4"}) {
      std::vector<std::string> args{"diff", "--format", "json", "--jobs", jobs};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      ProcessResult result = RunQuorvel(args);
      EXPECT_EQ(result.ExitStatus, 2);
      // In the middle of a chain the bad map belongs to two pairs, and with 4 jobs both may meet
      // it at once; it must still be reported a single time.
      EXPECT_EQ(Count(result.Err, "quorvel: "), 1u) << result.Err;
      EXPECT_THAT(result.Err, StartsWith("quorvel: " + c.Bad + ": "));
      EXPECT_EQ(Count(result.Out, "\"DiffVersion\":1"), c.Shown) << result.Out;
    }
  }
  // The failure's offset, as the tool names it elsewhere.
  EXPECT_EQ(RunQuorvel({"diff", v1_, cut}).Err, RunQuorvel({"info", cut}).Err);
}

}  // namespace
}  // namespace Quorvel
