// The quorvel tool run as a process on maps the tests build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <sstream>

#include "quorvel/map/map.hpp"
#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::RunQuorvel;
using ::testing::StartsWith;

// Runs the quorvel tool as a child process on map files in a temporary directory and checks its
// exit status, standard output and standard error. The fixture writes ToolMap's four tags to a new
// file for each test, and expectations refer to those tags by number, so their order matters.
// Status 0 means success, 1 that some map could not be read, and 2 a usage error. This name holds
// a comma, quotes and a line break, so the JSON, CSV and text forms each have to treat it in their
// own way.
const std::string kAwkwardName = "wind, \"gusty\"\nsecond line";

// Four tags: an awkward name, an absent one, a class code holding a NUL, a non-ASCII name.
testing::BuiltMap ToolMap() {
  testing::MapBuilder builder;
  // Tag 2's identifier, -527433726, is 0xE0900002 as 32 bits: its top bit is set, so output and
  // the --id filter have to cope with a negative number.
  builder.AddTag({"snd!", 0x10, 4096, kAwkwardName})
      .AddTag({"bitm", 0x11, 512, ""})
      .AddTag({"bitm", -527433726, 64, "ui\\bitmaps\\x"})
      .AddTag({"shad", 0x13, 8, "shaders\\gr\xc3\xbcn"});
  testing::BuiltMap map = builder.Build();
  // Third entry's code: stored "\0mb" + "x" reads as "xbm\0".
  testing::PutBytes(map.FileBytes, static_cast<std::size_t>(map.TagsOffset) + 32,
                    std::string("\0mbx", 4));
  return map;
}

class QuorvelToolTest : public ::testing::Test {
 protected:
  QuorvelToolTest() : path_(dir_.File("tool.map")) { testing::WriteMapFile(path_, ToolMap()); }

  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // Windows ends the lines of its standard error with CRLF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // dir_ has to stay above path_: members are initialised in the order of declaration, and the
  // constructor asks dir_ for the path.
  testing::TempDir dir_;
  std::string path_;
};

TEST_F(QuorvelToolTest, DumpJsonHoldsExactlyWhatTheLibraryReads) {
  testing::ProcessResult result = RunQuorvel({"dump", path_, "--format", "json"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  // The JSON for one map is a single line, even though tag 0's name holds a line break, which has
  // to be escaped.
  EXPECT_THAT(Lines(result.Out), ::testing::SizeIs(1));

  // The expected numbers come from the library reading the same file, so the test holds the tool
  // to the library instead of to constants copied from the builder.
  Map map(path_, FileMode::Open, FileAccess::Read);
  rapidjson::Document json;
  json.Parse(result.Out.c_str());
  ASSERT_FALSE(json.HasParseError());
  std::vector<std::string> keys;
  for (const auto& member : json.GetObject()) keys.emplace_back(member.name.GetString());
  EXPECT_THAT(keys, ElementsAre("FilePath", "PrimaryMagic", "SecondaryMagic", "Header", "Index",
                                "Objects"));
  EXPECT_EQ(json["FilePath"].GetString(), path_);
  EXPECT_EQ(json["PrimaryMagic"].GetInt(), map.PrimaryMagic);
  EXPECT_EQ(json["SecondaryMagic"].GetInt(), map.SecondaryMagic);
  EXPECT_EQ(json["Header"].MemberCount(), 17u);
  EXPECT_EQ(json["Header"]["FileTableOffset"].GetInt(), map.Header.FileTableOffset);
  EXPECT_EQ(json["Header"]["Signature"].GetInt(), map.Header.Signature);
  EXPECT_EQ(json["Index"].MemberCount(), 6u);
  EXPECT_EQ(json["Index"]["TagsOffset"].GetInt(), map.Index.TagsOffset);

  const auto& objects = json["Objects"];
  ASSERT_EQ(objects.Size(), 4u);
  for (rapidjson::SizeType i = 0; i < objects.Size(); ++i) {
    SCOPED_TRACE(i);
    const auto& tag = objects[i];
    std::vector<std::string> tagKeys;
    for (const auto& member : tag.GetObject()) tagKeys.emplace_back(member.name.GetString());
    EXPECT_THAT(tagKeys, ElementsAre("Identifier", "Offset", "Size", "Class", "Name"));
    EXPECT_EQ(tag["Identifier"].GetInt(), map.Objects.Identifier[i]);
    EXPECT_EQ(tag["Offset"].GetInt(), map.Objects.Offset[i]);
    EXPECT_EQ(tag["Size"].GetInt(), map.Objects.Size[i]);
    // The length is passed because tag 2's code ends in a NUL, which a plain C string would drop.
    EXPECT_EQ(std::string(tag["Class"].GetString(), tag["Class"].GetStringLength()),
              map.Objects.Class[i]);
  }
  EXPECT_EQ(objects[0]["Name"].GetString(), kAwkwardName);
  EXPECT_TRUE(objects[1]["Name"].IsNull());
  EXPECT_EQ(std::string(objects[2]["Class"].GetString(), 4), std::string("xbm\0", 4));
  EXPECT_THAT(result.Out, HasSubstr(R"("Class":"xbm\u0000")"));
  EXPECT_EQ(objects[3]["Name"].GetString(), std::string("shaders\\gr\xc3\xbcn"));
}

TEST_F(QuorvelToolTest, JsonStaysValidForAPathThatIsNotUtf8) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names are UTF-16: every one has a UTF-8 form";
#else
  std::string odd = dir_.File("odd\xff\xc3.map");
  testing::WriteMapFile(odd, ToolMap());
  testing::ProcessResult result = RunQuorvel({"info", odd, "--format", "json"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  rapidjson::Document json;
  // By default RapidJSON does not check the encoding. With this flag ill-formed UTF-8 in the
  // output becomes a parse error, so the assertion below covers the bytes as well as the syntax.
  json.Parse<rapidjson::kParseValidateEncodingFlag>(result.Out.c_str());
  ASSERT_FALSE(json.HasParseError());
  // 0xFF is never valid in UTF-8, and 0xC3 needs a continuation byte but is followed by a dot.
  // Each becomes one U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(json["FilePath"].GetString(), dir_.File("odd\xef\xbf\xbd\xef\xbf\xbd.map"));
#endif
}

TEST_F(QuorvelToolTest, InfoAndTagsJsonHaveTheirOwnKeys) {
  rapidjson::Document info;
  info.Parse(RunQuorvel({"info", path_, "--format", "json"}).Out.c_str());
  EXPECT_FALSE(info.HasMember("Objects"));
  EXPECT_TRUE(info.HasMember("Header") && info.HasMember("PrimaryMagic"));

  rapidjson::Document tags;
  tags.Parse(RunQuorvel({"tags", path_, "--format", "json", "--class", "shad"}).Out.c_str());
  EXPECT_FALSE(tags.HasMember("Header"));
  ASSERT_EQ(tags["Objects"].Size(), 1u);
  const auto& tag = tags["Objects"][0];
  EXPECT_EQ(tag["Number"].GetInt(), 3);
  // The subtraction is done unsigned, where wrapping is defined; as signed numbers it could
  // overflow.
  EXPECT_EQ(tag["FileOffset"].GetInt(),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(tag["Offset"].GetInt()) -
                                      static_cast<std::uint32_t>(tags["SecondaryMagic"].GetInt())));
}

TEST_F(QuorvelToolTest, CsvQuotesWhatNeedsQuoting) {
  testing::ProcessResult result = RunQuorvel({"tags", path_, "--format", "csv"});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  testing::BuiltMap built = ToolMap();
  auto hex = [](std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return std::string(text);
  };
  // Tag 0's name is put in quotes with its own quotes doubled, and its line break stays as it is,
  // so that record spans two lines. Tag 1 has no name, so its record ends right after the comma
  // that follows the size.
  std::string expected =
      "path,index,class,identifier,offset,file_offset,size,name\n" + path_ + ",0,snd!,0x00000010," +
      hex(built.TagOffsets[0]) + "," + hex(built.TagOffsets[0] - built.SecondaryMagic) +
      ",4096,\"wind, \"\"gusty\"\"\nsecond line\"\n" + path_ + ",1,bitm,0x00000011," +
      hex(built.TagOffsets[1]) + "," + hex(built.TagOffsets[1] - built.SecondaryMagic) + ",512,\n";
  EXPECT_THAT(result.Out, StartsWith(expected));
  EXPECT_THAT(result.Out, HasSubstr("," + std::string("\"xbm\0\"", 6) + ",0xE0900002,"));
}

TEST_F(QuorvelToolTest, TextShowsAlignedRowsAndAbsentNames) {
  testing::ProcessResult result = RunQuorvel({"dump", path_});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_THAT(result.Out, HasSubstr("    FileTableOffset"));
  // The class column widens to the escaped code "xbm\\u{0}".
  EXPECT_THAT(result.Out, HasSubstr("  1  bitm      0x00000011  "));
  EXPECT_THAT(result.Out, HasSubstr("512  (no name)\n"));
  // Control characters are shown, not sent to the terminal.
  EXPECT_THAT(result.Out, HasSubstr("xbm\\u{0}  0xE0900002"));
  EXPECT_THAT(result.Out, HasSubstr("wind, \"gusty\"\\u{a}second line\n"));
}

TEST_F(QuorvelToolTest, FiltersKeepTheTagNumbersOfTheWholeTable) {
  struct Case {
    std::vector<std::string> Filter;
    std::vector<int> Numbers;
  };
  // Repeating --class widens the choice, while different options must all match: identifier 17 is
  // tag 1, whose class is not shad, so the last case finds nothing. The class bitm misses tag 2,
  // whose patched code reads as xbm and a NUL. The question mark matches one character, here a
  // two-byte one.
  const Case kCases[] = {
      {{"--class", "bitm"}, {1}},    {{"--class", "bitm", "--class", "shad"}, {1, 3}},
      {{"--name", "*\\gr?n"}, {3}},  {{"--name", "wind*"}, {0}},
      {{"--id", "0x11"}, {1}},       {{"--id", "0xE0900002"}, {2}},
      {{"--id", "-527433726"}, {2}}, {{"--id", "17", "--class", "shad"}, {}},
  };
  for (const Case& c : kCases) {
    // Options before the map as well as after it: a --class value never swallows the map.
    for (bool filterFirst : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.Filter) + (filterFirst ? " first" : " last"));
      std::vector<std::string> args{"tags", "--format", "json"};
      // With the filter first the arguments become tags, filter, --format json, map; otherwise
      // tags, map, --format json, filter. The path goes in before the filter, and both positions
      // are taken afresh because an insert can invalidate iterators.
      args.insert(filterFirst ? args.end() : args.begin() + 1, path_);
      args.insert(filterFirst ? args.begin() + 1 : args.end(), c.Filter.begin(), c.Filter.end());
      testing::ProcessResult result = RunQuorvel(args);
      ASSERT_EQ(result.ExitStatus, 0) << result.Err;
      rapidjson::Document json;
      json.Parse(result.Out.c_str());
      std::vector<int> numbers;
      for (const auto& tag : json["Objects"].GetArray()) numbers.push_back(tag["Number"].GetInt());
      EXPECT_EQ(numbers, c.Numbers);
    }
  }
}

TEST_F(QuorvelToolTest, BadMapsAreReportedAndTheOthersStillShown) {
  std::string cut = dir_.File("cut.map");
  testing::WriteFile(cut, testing::Bytes(723, 0));
  std::string missing = dir_.File("missing.map");
  // The good map comes first here and is added again at the end, so a bad map in between must not
  // stop the run. The errors below are in the order of these arguments.
  std::vector<std::string> args{"info", path_, cut, missing, dir_.Path(), testing::NullDevice()};
  std::vector<::testing::Matcher<std::string>> errors{
      "quorvel: " + cut + ": end of stream reading 4 bytes at offset 720 (the file is 723 bytes)",
      StartsWith("quorvel: " + missing + ": cannot open for reading: "),
      "quorvel: " + dir_.Path() + ": cannot open for reading: Is a directory",
      StartsWith("quorvel: " + testing::NullDevice() +
                 ": cannot read at offset 8: not a regular file")};
  std::string fifo = dir_.File("fifo");
  // Where no FIFO can be made, this part is left out. Opening one for reading normally waits for a
  // writer, and there is none here, so the tool must give its message without hanging.
  if (testing::MakeFifo(fifo)) {
    args.push_back(fifo);
    errors.push_back(
        StartsWith("quorvel: " + fifo + ": cannot read at offset 8: not a regular file"));
  }
#ifndef _WIN32  // making symbolic links on Windows needs a privilege tests do not have
  std::string dangling = dir_.File("dangling.map");
  std::filesystem::create_symlink(dir_.File("gone.map"), dangling);
  args.push_back(dangling);
  errors.push_back(StartsWith("quorvel: " + dangling + ": cannot open for reading: No such file"));
#endif
  args.insert(args.end(), {path_, "--format", "json"});

  testing::ProcessResult result = RunQuorvel(args);
  EXPECT_EQ(result.ExitStatus, 1);
  std::vector<std::string> out = Lines(result.Out);
  // One line of JSON for each of the two times the good map is named; the bad ones add nothing to
  // standard output.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_THAT(out[0], HasSubstr("tool.map"));
  EXPECT_THAT(out[1], HasSubstr("tool.map"));
  EXPECT_THAT(Lines(result.Err), ::testing::ElementsAreArray(errors));
  // Opening for reading must not create a file, neither at the missing path nor at the target of
  // the dangling link.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("gone.map")));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(QuorvelToolTest, ReadsAFileAnotherProgramHoldsOpenForWriting) {
#ifdef _WIN32
  // The other program lets others read but not write: the tool, which asks only to read, gets in.
  constexpr unsigned long kReadWrite = 0x80000000ul | 0x40000000ul;  // GENERIC_READ | WRITE
  constexpr unsigned long kShareRead = 1;                            // FILE_SHARE_READ
  testing::OtherOpener writer(path_, kReadWrite, kShareRead);
  // Without the other handle in place the tool would succeed for the wrong reason. The writer
  // lives until the end of the test, so the file is still held while the tool runs.
  ASSERT_TRUE(writer.Opened());
  testing::ProcessResult result = RunQuorvel({"info", path_});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
#else
  GTEST_SKIP() << "POSIX has no share modes: an opener can never keep others from reading";
#endif
}

TEST(QuorvelToolUsageTest, UsageErrorsExitTwoWithAShortUsage) {
  // No test here writes x.map, so status 2 instead of 1 shows that the arguments are refused
  // before the map is opened. 0x100000000 is one more than 32 bits can hold, and the range z-a
  // runs backwards.
  const std::vector<std::vector<std::string>> kCases = {{},
                                                        {"tags"},
                                                        {"frobnicate", "x.map"},
                                                        {"tags", "--bogus", "x.map"},
                                                        {"info", "--format", "csv", "x.map"},
                                                        {"tags", "--id", "0xZZ", "x.map"},
                                                        {"tags", "--id", "0x100000000", "x.map"},
                                                        {"tags", "--id", "", "x.map"},
                                                        {"tags", "--class", "", "x.map"},
                                                        {"tags", "--class", "bitmap", "x.map"},
                                                        {"tags", "--name", "[z-a]", "x.map"}};
  for (const auto& args : kCases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    testing::ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_THAT(result.Out, IsEmpty());
    EXPECT_THAT(result.Err, HasSubstr("usage: quorvel"));
  }
  EXPECT_THAT(RunQuorvel({"frob", "x.map"}).Err, StartsWith("quorvel: unknown command 'frob'"));
  // What the filter refuses is said in the library's words, before any map is read.
  EXPECT_THAT(RunQuorvel({"tags", "--name", "ui\\[z-a]*", "x.map"}).Err,
              StartsWith("quorvel: the wildcard 'ui\\[z-a]*' has the reversed range z-a"));
  EXPECT_THAT(RunQuorvel({"extract", "x.map", "-o", "out", "--class", "bitmap"}).Err,
              StartsWith("quorvel: the class code 'bitmap' has 6 characters"));
  EXPECT_THAT(RunQuorvel({"extract", "x.map", "-o", "out", "--tag", "5", "--tag", "6"}).Err,
              StartsWith("quorvel: --tag: given 2 times; it takes one value"));
  EXPECT_THAT(RunQuorvel({"--version"}).Out,
              AllOf(StartsWith("quorvel "), HasSubstr(" (library ")));
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"tags", "--help"}, {"--version"}}) {
    testing::ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_THAT(result.Out, HasSubstr("quorvel"));
  }
}

TEST_F(QuorvelToolTest, ReadsWithoutChangingOrCreatingAnything) {
  std::string readOnly = dir_.File("readonly.map");
  testing::UnwritableFile file(readOnly, ToolMap().FileBytes);
  // A time far in the past makes a later write show up as a newer one. It is read back below
  // instead of assumed, since a file system may store it differently.
  testing::SetModificationTime(path_, 1000000000);
  std::int64_t mtime = testing::ModificationTime(path_);
  testing::Bytes before = testing::ReadFile(path_);

  testing::ProcessResult result = RunQuorvel({"dump", path_, readOnly});
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  EXPECT_EQ(testing::ReadFile(path_), before);
  EXPECT_EQ(testing::ModificationTime(path_), mtime);
}

TEST_F(QuorvelToolTest, ClosedPipeEndsQuietly) {
#ifdef _WIN32
  GTEST_SKIP() << "runs a bash pipeline into head, as scripts on POSIX use the tool";
#else
  std::string big = dir_.File("big.map");
  // The listing of 50000 tags is far larger than a pipe's buffer, so the tool is still writing
  // when head has its two lines and leaves.
  testing::WriteMapFile(big, testing::SyntheticMap(50000, 1 << 20).Build(), false);
  // With pipefail the pipeline's status is the tool's when the tool fails; otherwise head's 0
  // would hide it. Bash reports a death by SIGPIPE as 141, so 0 means that the tool noticed the
  // closed pipe and ended normally.
  testing::ProcessResult result =
      testing::RunShell("set -o pipefail; \"$QUORVEL\" tags '" + big + "' | head -n 2");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_THAT(result.Err, IsEmpty());
  EXPECT_THAT(Lines(result.Out), ::testing::SizeIs(2));
#endif
}

}  // namespace
}  // namespace Quorvel
