// quorvel report: the page's file, what the map's data becomes inside it, and what the command
// refuses. What the page does in a browser is tested in tests/browser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli/process.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunQuorvel;
using ::testing::StartsWith;

// Reads in binary, so line ends are not converted. A file that cannot be opened gives an empty
// string, which then fails the caller's comparison.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The map's data: the text of the one <script type="application/json"> element.
std::string DataOf(const std::string& page) {
  // Matched as a whole, attributes and their order included. If the page writes the element
  // otherwise, the result is empty and the caller's parse fails.
  const std::string open = "<script type=\"application/json\" id=\"map-data\">";
  std::size_t start = page.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  // Ends at the first closing tag, which is right only while the data itself has no raw "<"; the
  // first test below checks that.
  return page.substr(start, page.find("</script>", start) - start);
}

// A packed column, as its description words it: differences from the value before, zig-zag
// coded, in base-64 digits of five bits, lowest first, 32 set where another digit follows.
std::vector<std::int64_t> Unpacked(const rapidjson::Value& column) {
  // A digit's value is its position here. "gBpB" gives 16 and -5: g is 32, so low bits 0 and more
  // to come, and B adds 1 << 5, making 32, which is 16. Then p is 41, so 9 and more, and B makes
  // it 41, which is odd and means -21; 16 - 21 is -5.
  const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(column.GetString(), column.GetStringLength());
  std::vector<std::int64_t> values;
  std::int64_t value = 0;
  for (std::size_t at = 0; at < text.size();) {
    // 64 bits are needed although the columns hold 32-bit values: the step from 2147483647 to
    // -2147483648 is -4294967295, coded as 8589934589, which takes seven digits.
    std::uint64_t coded = 0;
    for (int shift = 0;; shift += 5) {
      std::size_t digit = kDigits.find(text[at++]);
      EXPECT_NE(digit, std::string::npos);
      coded |= static_cast<std::uint64_t>(digit & 31) << shift;
      // The end of the text also ends a number, so a column cut short cannot make text[at++] read
      // beyond it.
      if ((digit & 32) == 0 || at >= text.size()) break;
    }
    // Even codes are twice a value that is zero or more, odd ones are negative: 0, 1, 2, 3 mean 0,
    // -1, 1, -2.
    value += (coded & 1) != 0 ? -static_cast<std::int64_t>((coded + 1) / 2)
                              : static_cast<std::int64_t>(coded / 2);
    values.push_back(value);
  }
  return values;
}

// Rebuilds the full names from the page's folder tree and columns, so a test can compare them with
// the names it put in the map.
std::vector<std::string> NamesIn(const rapidjson::Document& data) {
  // Entry 0 is the root, with an empty path; the data's folders are numbered from 1.
  std::vector<std::string> folders(1);
  for (const auto& folder : data["Folders"].GetArray()) {
    // A folder gives its parent's index and its own name, and the parent must come earlier in the
    // list. With [0,"levels"] and [1,"a"], folder 2 is levels\a. The reference is used before
    // push_back can move the strings.
    const std::string& parent = folders[folder[0].GetUint()];
    folders.push_back((parent.empty() ? "" : parent + "\\") + folder[1].GetString());
  }
  std::vector<std::string> names;
  const auto& tags = data["Tags"];
  // InFolder tells a name without any folder from one placed in folder 0: the first is the rest
  // alone, the second has a backslash in front.
  const std::vector<std::int64_t> inFolder = Unpacked(tags["InFolder"]);
  const std::vector<std::int64_t> folder = Unpacked(tags["Folder"]);
  // at() is used on both columns, so one shorter than the list of names throws instead of reading
  // beyond its end.
  for (rapidjson::SizeType i = 0; i < tags["Name"].Size(); ++i) {
    std::string rest(tags["Name"][i].GetString(), tags["Name"][i].GetStringLength());
    names.push_back(
        inFolder.at(i) == 1 ? folders[static_cast<std::size_t>(folder.at(i))] + "\\" + rest : rest);
  }
  return names;
}

TEST(ReportTest, OnePageHoldsEverythingAndNamesStayData) {
  testing::TempDir dir;
  // The fourth name is split into several literals because a hex escape takes every hex digit that
  // follows, and b and c are such digits. Its bytes are the line and paragraph separators U+2028
  // and U+2029. Levels\A and levels\a differ only in case and must both come back as written.
  const std::vector<std::string> names = {"levels\\a\\b",
                                          "</script><script>window.x = 1</script>",
                                          "<!--<script>",
                                          "a\xe2\x80\xa8"
                                          "b\xe2\x80\xa9"
                                          "c & d > e",
                                          "Levels\\A\\c",
                                          "levels\\..\\CON",
                                          ""};
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < names.size(); ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), 16, names[i]});
  }
  std::string map = dir.File("hostile.map");
  testing::WriteMapFile(map, builder.Build());
  std::string out = dir.File("page.html");

  ProcessResult result = RunQuorvel({"report", map, "-o", out});
  ASSERT_EQ(result.ExitStatus, 0) << result.Err;
  // With a file as the target nothing goes to stdout, which is kept for "-".
  EXPECT_EQ(result.Out, "");
  std::string page = Slurp(out);
  EXPECT_THAT(page, StartsWith("<!DOCTYPE html>"));
  EXPECT_THAT(page, HasSubstr("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                              "'none'; script-src 'sha256-"));
  // Nothing is loaded from anywhere: no source or link to follow.
  for (const char* reference : {"src=", "href=\"http", "@import", "url("}) {
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  }
  std::string data = DataOf(page);
  // These characters must be escaped within the JSON; a raw "</script>" in a name would end the
  // element early. The comparison of names below shows that the escapes turn back into the same
  // text.
  for (const char* raw : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    EXPECT_EQ(data.find(raw), std::string::npos) << raw;
  }
  rapidjson::Document json;
  json.Parse(data.c_str(), data.size());
  ASSERT_FALSE(json.HasParseError());
  // Compares the number, order and exact text of the names, the empty last one included.
  EXPECT_EQ(NamesIn(json), names);
  EXPECT_EQ(Unpacked(json["Tags"]["Class"]).size(), names.size());

  ProcessResult toStdout = RunQuorvel({"report", map, "-o", "-"});
  EXPECT_EQ(toStdout.ExitStatus, 0);
  // The page on stdout has to be the same, byte for byte, as the one in the file.
  EXPECT_EQ(toStdout.Out, page);
}

TEST(ReportTest, APageIsWrittenWholeOrNotAtAllAndNeverOverTheMap) {
  testing::TempDir dir;
  std::string map = dir.File("sample.map");
  testing::WriteMapFile(map, testing::SampleMap().Build());
  std::string out = dir.File("page.html");
  testing::WriteFile(out, {'o', 'l', 'd'});
  // The iterator's order is unspecified, so the names are sorted before they are compared.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };

  // A map that cannot be opened: the old page stays, and nothing else is left beside it.
  ProcessResult none = RunQuorvel({"report", dir.File("none.map"), "-o", out});
  EXPECT_EQ(none.ExitStatus, 1);
  EXPECT_THAT(none.Err, HasSubstr(dir.File("none.map")));
  EXPECT_EQ(Slurp(out), "old");
  EXPECT_EQ(entries(), (std::vector<std::string>{"page.html", "sample.map"}));

  const std::string mapBytes = Slurp(map);
  // A hard link is a second name for the same file, so comparing the two paths as text would not
  // show that the target is the map.
  std::filesystem::create_hard_link(map, dir.File("same.map"));
  for (const std::string& target : {map, dir.File("same.map")}) {
    ProcessResult over = RunQuorvel({"report", map, "-o", target});
    EXPECT_EQ(over.ExitStatus, 1);
    EXPECT_THAT(over.Err, HasSubstr("is the map itself"));
  }
  // Both refusals must come before anything is written, and the map's bytes show it.
  EXPECT_EQ(Slurp(map), mapBytes);

  ProcessResult folder = RunQuorvel({"report", map, "-o", dir.Path()});
  EXPECT_EQ(folder.ExitStatus, 1);
  EXPECT_THAT(folder.Err, HasSubstr("not a file"));
  ProcessResult missing = RunQuorvel({"report", map, "-o", dir.File("no/such/page.html")});
  EXPECT_EQ(missing.ExitStatus, 1);
  EXPECT_THAT(missing.Err, HasSubstr("cannot create"));

  // The same target that survived the failed run is replaced once the map can be read.
  ProcessResult done = RunQuorvel({"report", map, "-o", out});
  EXPECT_EQ(done.ExitStatus, 0) << done.Err;
  EXPECT_THAT(Slurp(out), StartsWith("<!DOCTYPE html>"));
}

// The packed number columns give back every value the tag table holds, the extremes of 32 bits
// and negative sizes included, and the sums a FileOffset is made of.
TEST(ReportTest, PackedColumnsHoldTheTagTable) {
  testing::TempDir dir;
  testing::MapBuilder builder;
  // -2147483648 is written as a subtraction because 2147483648 does not fit an int. Neighbouring
  // identifiers lie far apart on purpose: the columns store differences, so the jump between the
  // extremes is the largest there can be.
  const std::vector<testing::TagEntry> kTags = {
      {"bitm", 0, 16, "a"},
      {"snd!", -1, 0, "b"},
      {"bitm", 2147483647, -5, "c"},
      {"sky ", -2147483647 - 1, -2147483647 - 1, "d"},
      {"bitm", static_cast<std::int32_t>(0xE1740000u), 31, "e"},
      {"x   ", 32, 1 << 20, "f"},
  };
  for (const testing::TagEntry& tag : kTags) builder.AddTag(tag);
  const std::string map = dir.File("extremes.map");
  testing::WriteMapFile(map, builder.Build());
  ProcessResult page = RunQuorvel({"report", map, "-o", "-"});
  ASSERT_EQ(page.ExitStatus, 0) << page.Err;
  rapidjson::Document data;
  data.Parse(DataOf(page.Out).c_str());
  ASSERT_TRUE(data.IsObject());
  // The tags command lists the same map and serves as the reference, so the test asks that the two
  // commands agree.
  ProcessResult listed = RunQuorvel({"tags", map, "--format", "json"});
  rapidjson::Document tags;
  tags.Parse(listed.Out.c_str());
  ASSERT_TRUE(tags.IsObject()) << listed.Out;
  const auto& objects = tags["Objects"];
  const auto& columns = data["Tags"];
  const std::vector<std::int64_t> classes = Unpacked(columns["Class"]);
  const std::vector<std::int64_t> identifiers = Unpacked(columns["Identifier"]);
  const std::vector<std::int64_t> offsets = Unpacked(columns["Offset"]);
  const std::vector<std::int64_t> sizes = Unpacked(columns["Size"]);
  // All four columns are checked for length first, as the loop indexes them without a bound of its
  // own.
  ASSERT_EQ(classes.size(), kTags.size());
  ASSERT_EQ(identifiers.size(), kTags.size());
  ASSERT_EQ(offsets.size(), kTags.size());
  ASSERT_EQ(sizes.size(), kTags.size());
  for (rapidjson::SizeType i = 0; i < objects.Size(); ++i) {
    SCOPED_TRACE(i);
    const auto& tag = objects[i];
    // The Class column holds indexes into the list Classes, not the class names themselves.
    EXPECT_STREQ(data["Classes"][static_cast<rapidjson::SizeType>(classes[i])].GetString(),
                 tag["Class"].GetString());
    EXPECT_EQ(identifiers[i], tag["Identifier"].GetInt64());
    EXPECT_EQ(offsets[i], tag["Offset"].GetInt64());
    EXPECT_EQ(sizes[i], tag["Size"].GetInt64());
    // The subtraction is done unsigned, where it wraps; signed, it could overflow, which is
    // undefined. An offset of -2147483648 with a magic of 1 gives 2147483647.
    const auto fileOffset =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(offsets[i]) -
                                  static_cast<std::uint32_t>(data["SecondaryMagic"].GetInt()));
    EXPECT_EQ(fileOffset, tag["FileOffset"].GetInt64());
  }
}

// Each finding names the tag it is about: the one whose entry or data its offset is in, which
// for a duplicate is the later tag, though Tags lists the earlier first.
TEST(ReportTest, FindingsNameTheTagTheyAreAbout) {
  testing::TempDir dir;
  testing::MapBuilder builder;
  // Tags 0 and 1 share the identifier 7, and tag 2 has a size below zero. The last tag has neither
  // trouble.
  builder.AddTag({"bitm", 7, 40, "a\\one"})
      .AddTag({"bitm", 7, 50, "a\\two"})
      .AddTag({"snd!", 9, -5, "b\\negative"})
      .AddTag({"snd!", 10, 8, "b\\last"});
  const std::string map = dir.File("findings.map");
  testing::WriteMapFile(map, builder.Build());
  ProcessResult page = RunQuorvel({"report", map, "-o", "-"});
  rapidjson::Document data;
  data.Parse(DataOf(page.Out).c_str());
  ASSERT_TRUE(data.IsObject()) << page.Err;
  struct Case {
    std::string Check;
    std::int64_t Subject;  // -1: null
  };
  // Subject is an index in the tag table: 1 is the later of the two tags with the same id, 2 the
  // tag of size -5.
  const std::vector<Case> kCases = {{"duplicate-id", 1}, {"negative-size", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Check);
    bool found = false;
    // Looks at every finding of the kind, so a second one with another subject fails too; found
    // makes sure there was at least one.
    for (const auto& finding : data["Findings"].GetArray()) {
      if (finding["Check"].GetString() != c.Check) continue;
      found = true;
      ASSERT_TRUE(finding["Subject"].IsInt64());
      EXPECT_EQ(finding["Subject"].GetInt64(), c.Subject);
    }
    EXPECT_TRUE(found);
  }
}

// A map whose table cannot be read still gets its page: the error once on stderr, exit status
// 1, and in the data the error, where it stopped, and the records read before it.
TEST(ReportTest, AnUnreadableMapGetsAPageOfWhatWasRead) {
  testing::TempDir dir;
  testing::MapBuilder builder;
  builder.AddTag({"bitm", 1, 64, "a\\one"}).AddTag({"snd!", 2, 32, "a\\two"});
  const testing::BuiltMap built = builder.Build();
  auto cut = [&](std::size_t length) {
    return testing::Bytes(built.FileBytes.begin(), built.FileBytes.begin() + length);
  };
  testing::Bytes hugeCount = built.FileBytes;
  const std::size_t countAt = static_cast<std::size_t>(built.IndexOffset) + 24;
  // The count's highest byte, lowest byte first, so 0x10 here adds 0x10000000. At 16 bytes an
  // entry such a table would take 4 GiB, far more than the file holds.
  hugeCount[countAt + 3] = 0x10;  // 2^28 tags
  struct Case {
    std::string Name;
    testing::Bytes Bytes;
    bool HeaderRead, IndexRead;
  };
  // From the latest stop to the earliest. TagsOffset + 20 leaves one whole entry of 16 bytes and 4
  // of the next; the last case ends inside the header, so neither record is read.
  const std::vector<Case> kCases = {
      {"cut-in-table", cut(static_cast<std::size_t>(built.TagsOffset) + 20), true, true},
      {"huge-count", hugeCount, true, true},
      {"cut-in-index", cut(static_cast<std::size_t>(built.IndexOffset) + 10), true, false},
      {"cut-in-header", cut(100), false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string map = dir.File(c.Name + ".map");
    testing::WriteFile(map, c.Bytes);
    // check reads the same file first, and its finding gives the message and offset that the page
    // must repeat.
    ProcessResult check = RunQuorvel({"check", map, "--format", "json"});
    rapidjson::Document finding;
    finding.Parse(check.Out.substr(0, check.Out.find('\n')).c_str());
    ASSERT_TRUE(finding.IsObject()) << check.Out;
    const std::string message = finding["Message"].GetString();

    // The page is made for a file and for stdout alike, although the exit status is 1 both times.
    for (const std::string& out : {dir.File(c.Name + ".html"), std::string("-")}) {
      ProcessResult result = RunQuorvel({"report", map, "-o", out});
      EXPECT_EQ(result.ExitStatus, 1);
      std::string err = result.Err;
      err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());  // Windows ends lines CRLF
      // An exact comparison, so the message stands alone and is not repeated.
      EXPECT_EQ(err, "quorvel: " + message + "\n");
      rapidjson::Document data;
      data.Parse(DataOf(out == "-" ? result.Out : Slurp(out)).c_str());
      ASSERT_TRUE(data.IsObject());
      ASSERT_TRUE(data["Unreadable"].IsObject());
      EXPECT_EQ(data["Unreadable"]["Message"].GetString(), message);
      EXPECT_EQ(data["Unreadable"]["Offset"].GetInt64(), finding["Offset"].GetInt64());
      EXPECT_EQ(data["Header"].IsObject(), c.HeaderRead);
      EXPECT_EQ(data["Index"].IsObject(), c.IndexRead);
      if (c.IndexRead) {
        EXPECT_EQ(data["Index"]["TagsOffset"].GetInt(), built.TagsOffset);
      }
      // One entry for each record that was read: 2 for the first two cases, then 1, then 0.
      EXPECT_EQ(data["Structure"].Size(), (c.HeaderRead ? 1u : 0u) + (c.IndexRead ? 1u : 0u));
      ASSERT_EQ(data["Findings"].Size(), 1u);
      EXPECT_STREQ(data["Findings"][0]["Check"].GetString(), "unreadable");
      // No tag is listed, even for the case where the first entry is whole: a table that cannot be
      // read to its end gives none.
      EXPECT_EQ(data["Tags"]["Name"].Size(), 0u);
    }
  }
}

TEST(ReportTest, TakesOneMapAndAFile) {
  // No output file, two maps, and an option that report does not take. a.map does not exist here,
  // yet the status is 2, not 1, so the arguments are refused before the map is opened.
  const std::vector<std::vector<std::string>> kCases = {
      {"report", "a.map"},
      {"report", "a.map", "b.map", "-o", "x.html"},
      {"report", "a.map", "-o", "x.html", "--jobs", "2"}};
  for (const auto& args : kCases) {
    ProcessResult result = RunQuorvel(args);
    // The sizes 2, 5 and 6 all differ, so the number printed tells which case failed.
    EXPECT_EQ(result.ExitStatus, 2) << args.size();
    EXPECT_THAT(result.Err, HasSubstr("quorvel report MAP -o FILE.html"));
  }
}

}  // namespace
}  // namespace Quorvel
