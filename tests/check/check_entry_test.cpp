// The entry points that read a map once (ReadLayout, CheckMap and ExamineMap on a MapFile, a
// path or a stream): the same results each way, the default cap, check names refused by the
// library, analyses that belong to their layout, and one MapFile shared by ten threads (run
// under ThreadSanitizer by the tsan preset).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quorvel/check/map_check.hpp"
#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "quorvel/error.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/format.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using testing::BuiltMap;

// A map with something for every part of the layout to get wrong: a class code of five
// bytes (the entries after it move by one), an ill-formed name, two tags over one another,
// a repeated identifier.
BuiltMap UnevenMap() {
  // Tags 1 and 2 both take identifier 2, which is the repeat. The names' lengths matter too: the
  // patches below count bytes through them.
  testing::MapBuilder builder;
  builder.AddTag({"scnr", 1, 4096, "levels\\a"})
      .AddTag({"bitm", 2, 512, "caf\u00e9"})
      .AddTag({"bitm", 2, 0, "ab"})
      .AddTag({"snd!", 4, 100, "last"});
  BuiltMap map = builder.Build();
  // Brought to FileSize before the insertion, so the finished map is one byte longer than
  // map.FileSize.
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize));
  // Entries take 16 bytes, so this is where tag 1's begins. 0xc3 goes in front of its class code
  // and 0xa9 replaces the 'b' after it: the code becomes C3 A9 'i' 't' 'm', four characters in
  // five bytes, still well-formed UTF-8.
  auto entry1 = static_cast<std::size_t>(map.TagsOffset) + 16;
  map.FileBytes.insert(map.FileBytes.begin() + static_cast<std::ptrdiff_t>(entry1), 0xc3);
  map.FileBytes[entry1 + 1] = 0xa9;
  // The inserted byte lies before the names, so they start one later and the header has to say so.
  // Tag 2's name follows "levels\a" (8 bytes and its NUL, 9) and "café" (5 and its NUL, 6), hence
  // the 9 + 6 used below, and 1 more for its second letter.
  std::int32_t names = map.FileTableOffset + 1;
  testing::PutInt32(map.FileBytes, MapFormat::kFileTableOffsetOffset, names);
  // Tag 2's name "ab" becomes "a\xff"; tag 3's data over tag 0's.
  map.FileBytes[static_cast<std::size_t>(names) + 9 + 6 + 1] = 0xff;
  // Tag 3's entry starts at 16 + 17 + 16 = 49, and its data offset is 8 bytes into it. Ten bytes
  // past tag 0's start, its 100 bytes fall wholly inside tag 0's 4096.
  testing::PutInt32(map.FileBytes, static_cast<std::size_t>(map.TagsOffset) + 49 + 8,
                    map.TagOffsets[0] + 10);
  return map;
}

// Tags of 100 bytes all at one place: n(n-1)/2 pairs that share bytes.
BuiltMap Stacked(std::size_t tags) {
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < tags; ++i) {
    // Identifiers and names all differ, so the stacked tags repeat nothing and a test can count
    // their overlaps alone.
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), 100, "t" + std::to_string(i)});
  }
  BuiltMap map = builder.Build();
  for (std::size_t i = 0; i < tags; ++i) {
    // The data offset is the field 8 bytes into each 16-byte entry. Tag 0 is given the value it
    // already has.
    testing::PutInt32(map.FileBytes, static_cast<std::size_t>(map.TagsOffset) + 16 * i + 8,
                      map.TagOffsets[0]);
  }
  return map;
}

// The name stands in for a path: errors about the file report it, which the tests below compare
// with "built.map".
MapFile FileOf(const BuiltMap& map, const std::string& name = "built.map") {
  return MapFile::FromBytes(map.FileBytes.data(), map.FileBytes.size(), name);
}

// One form for every region, such as "name 2048+100" for 100 bytes from 2048, so that two
// descriptions differ when a region's name, place or length does.
std::string Shown(const Region& r) {
  return RegionName(r) + " " + std::to_string(r.Start) + "+" + std::to_string(r.Length);
}

// Everything a layout says, as text, to compare layouts made different ways.
std::string Described(const MapLayout& layout) {
  // The order of each list is part of the text: the same regions in another order compare as
  // different.
  std::string text = std::to_string(layout.FileLength) + "\n";
  for (const Region& r : layout.Structure) text += Shown(r) + "\n";
  for (std::size_t i = 0; i < layout.TagCount(); ++i) {
    text +=
        "entry " + std::to_string(layout.EntryOffsets[i]) + " " + Shown(layout.TagRegion(i)) + "\n";
  }
  text += "end " + std::to_string(layout.EntryOffsets.End()) + "\n";
  for (const BadText& bad : layout.BadTexts) {
    text += "bad " + std::to_string(bad.Number) + (bad.InName ? " name " : " class ") +
            std::to_string(bad.Offset) + (bad.IllFormed ? " ill-formed\n" : " control\n");
  }
  for (const auto& [number, bytes] : layout.IllFormedNames) {
    // A raw name goes in by its tag number and byte count, not by its bytes.
    text += "raw name " + std::to_string(number) + " " + std::to_string(bytes.size()) + "\n";
  }
  return text;
}

// The regions, where each gap starts, both sides of each overlap with the bytes they share, and
// last the number of tag overlaps left out of the list.
std::string Described(const LayoutAnalysis& analysis) {
  std::string text;
  for (const Region& r : analysis.Regions) text += Shown(r) + "\n";
  for (const Gap& g : analysis.Gaps) text += "gap " + std::to_string(g.Start) + "\n";
  for (const Overlap& o : analysis.Overlaps) {
    text += Shown(o.First) + " x " + Shown(o.Second) + " " + std::to_string(o.Length) + "\n";
  }
  return text + std::to_string(analysis.OmittedTagOverlaps);
}

// The totals come first, because they also count findings a cap keeps off the list. A finding's
// Tags are not part of the text.
std::string Described(const CheckReport& report) {
  std::string text = std::to_string(report.Errors) + "/" + std::to_string(report.Warnings) + "\n";
  for (const Finding& f : report.Findings) {
    text += std::string(f.Check) + " " + std::to_string(f.Offset) + " " + f.Message + " " +
            std::to_string(f.Omitted) + "\n";
  }
  return text;
}

TEST(CheckEntryTest, AMapFileGivesWhatItsBytesGiveThroughAStream) {
  BuiltMap map = UnevenMap();
  MapFile file = FileOf(map);
  MemoryStream stream(map.FileBytes, "built.map");
  MapLayout fromStream = ReadLayout(stream, "built.map");
  MapLayout layout = ReadLayout(file);
  // The MapFile's own table, not a copy of it.
  EXPECT_EQ(&layout.Contents, &file.Contents());
  EXPECT_EQ(Described(layout), Described(fromStream));
  // Entry 0 takes 16 bytes and entry 1, with its five-byte class code, 17: entry 2 starts at 33,
  // not 32.
  EXPECT_EQ(layout.EntryOffsets[2], map.TagsOffset + 33);
  // Only tag 2's name is bad. Tag 1's longer class code is well-formed and holds no control, so it
  // must not be listed.
  ASSERT_EQ(layout.BadTexts.size(), 1u);
  EXPECT_EQ(layout.BadTexts[0].Number, 2u);

  CheckOptions options;
  // Zero lifts the cap, so the comparison covers every finding.
  options.MaxPerCheck = 0;
  CheckReport report = CheckMap(file, options);
  // ReadLayout has already been through this stream, so the call must not depend on the position
  // it was left at.
  EXPECT_EQ(Described(report), Described(CheckMap(stream, "built.map", options)));
  EXPECT_THAT(Described(report), ::testing::HasSubstr("duplicate-id"));
  EXPECT_THAT(Described(report), ::testing::HasSubstr("data-overlap"));

  // The one-call examination is held against the same steps made by hand, each part on its own, so
  // a failure shows which step differs.
  MapExamination examination = ExamineMap(file, options);
  LayoutAnalysis analysis = Analyse(layout);
  EXPECT_EQ(Described(examination.Layout), Described(layout));
  EXPECT_EQ(Described(examination.Analysis), Described(analysis));
  EXPECT_EQ(Described(examination.Report), Described(CheckMap(layout, analysis, options)));
  EXPECT_EQ(Described(examination.Report), Described(report));
}

TEST(CheckEntryTest, EachEntryPointListsAHundredFindingsOfACheckByDefault) {
  // 150 * 149 / 2 pairs, far more than the default cap.
  BuiltMap map = Stacked(150);  // 11,175 pairs
  map.FileBytes.resize(static_cast<std::size_t>(map.FileSize));
  testing::TempDir dir;
  std::string path = dir.File("stacked.map");
  testing::WriteMapFile(path, map);
  MapFile file = FileOf(map);
  MemoryStream stream(map.FileBytes, "stacked.map");
  struct Case {
    const char* Name;
    std::function<CheckReport()> Check;
  };
  // No case passes any options, so each overload has to apply the default itself. The lambdas
  // refer to the locals above and run while those still live.
  const std::vector<Case> kCases = {
      {"path", [&] { return CheckMap(path); }},
      {"stream", [&] { return CheckMap(stream, "stacked.map"); }},
      {"MapFile", [&] { return CheckMap(file); }},
      {"ExamineMap", [&] { return ExamineMap(file).Report; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    CheckReport report = c.Check();
    // The pointers lead into report.Findings, so they are good only within this round.
    std::vector<const Finding*> overlaps;
    for (const Finding& f : report.Findings) {
      if (f.Check == "data-overlap") overlaps.push_back(&f);
    }
    // The listed findings and one more that stands for the rest. Asserted, not expected, because
    // back() on an empty vector is undefined.
    ASSERT_EQ(overlaps.size(), kDefaultMaxPerCheck + 1);
    EXPECT_EQ(overlaps.back()->Omitted, 11175u - kDefaultMaxPerCheck);
    // The total counts every pair, listed or not, and shows that no other check warns about this
    // map.
    EXPECT_EQ(report.Warnings, 11175u);
  }
}

TEST(CheckEntryTest, AnUnknownCheckNameIsRefusedWithTheValidNames) {
  BuiltMap map = UnevenMap();
  MapFile file = FileOf(map);
  MapLayout layout = ReadLayout(file);
  LayoutAnalysis analysis = Analyse(layout);
  // Ten bytes are too few for a map, so a call that read it before looking at the names would fail
  // on the map instead.
  MemoryStream unreadable(testing::Bytes(10, 0), "cut.map");
  struct Case {
    std::vector<std::string> Selected;
    std::vector<std::string> Ignored;
    std::string Shown;  // the name as the message quotes it
  };
  // In turn: an underscore for the hyphen, a wrong case after a valid name (so the first entry is
  // not the only one looked at), a bad name among the ignored ones, an empty name, and an escape
  // character that the message must show as text.
  const std::vector<Case> kCases = {
      {{"past_end"}, {}, "'past_end'"},
      {{"cut", "Cut"}, {}, "'Cut'"},
      {{}, {"data-overlaps"}, "'data-overlaps'"},
      {{}, {""}, "''"},
      {{"bad\x1b[2Jtext"}, {}, "'bad\\u{1b}[2Jtext'"},
  };
  const std::vector<std::pair<const char*, std::function<void(const CheckOptions&)>>> kCalls = {
      {"ValidateCheckOptions", [&](const CheckOptions& o) { ValidateCheckOptions(o); }},
      {"layout", [&](const CheckOptions& o) { CheckMap(layout, analysis, o); }},
      {"MapFile", [&](const CheckOptions& o) { CheckMap(file, o); }},
      {"ExamineMap", [&](const CheckOptions& o) { ExamineMap(file, o); }},
      // Before the map is read: the name is wrong whatever the map.
      {"stream", [&](const CheckOptions& o) { CheckMap(unreadable, "cut.map", o); }},
  };
  for (const Case& c : kCases) {
    for (const auto& [name, call] : kCalls) {
      SCOPED_TRACE(c.Shown + " " + name);
      CheckOptions options;
      options.Selected = c.Selected;
      options.Ignored = c.Ignored;
      try {
        call(options);
        // Reached only when the call returns. An exception of another type leaves the try block
        // and fails the test as well.
        ADD_FAILURE() << "accepted";
      } catch (const ArgumentError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown check " + c.Shown));
        // Pins the start of the list and its order; the loop below asks only that each name
        // appears somewhere.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("past-end, cut, bad-file-size"));
        for (std::string_view check : CheckNames()) {
          EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string(check)));
        }
      }
    }
  }
  // Selecting and ignoring the same check is allowed: only unknown names are refused.
  CheckOptions valid;
  valid.Selected = {"past-end", "bad-text"};
  valid.Ignored = {"bad-text"};
  EXPECT_NO_THROW(ValidateCheckOptions(valid));
}

TEST(CheckEntryTest, AFindingsCheckComparesByValue) {
  BuiltMap map = UnevenMap();
  // UnevenMap() left the bytes one over map.FileSize, so taking ten away leaves them nine short of
  // it.
  map.FileBytes.resize(map.FileBytes.size() - 10);
  MapFile file = FileOf(map);
  CheckReport report = CheckMap(file);
  // A name made at run time, not a literal the library could share.
  std::string cut = std::string("cu") + "t";
  std::size_t cuts = 0;
  for (const Finding& f : report.Findings) {
    EXPECT_THAT(CheckNames(), ::testing::Contains(f.Check));
    if (f.Check == cut) ++cuts;
  }
  EXPECT_EQ(cuts, 1u);
}

TEST(CheckEntryTest, AnAnalysisMustBeOfTheLayoutItIsHandedWith) {
  BuiltMap map = UnevenMap();
  MapFile file = FileOf(map);
  MapFile other = FileOf(Stacked(3), "other.map");
  MapLayout layout = ReadLayout(file);
  MapLayout copy = layout;
  // A copy counts as the layout it was copied from, so an analysis of either goes with both.
  EXPECT_NO_THROW(CheckMap(copy, Analyse(layout)));
  struct Case {
    const char* Name;
    LayoutAnalysis Analysis;
  };
  // The first case has equal contents and is still refused: what ties an analysis to a layout is
  // the reading it came from, not what the map holds.
  const std::vector<Case> kCases = {
      {"another reading of the same map", Analyse(ReadLayout(file))},
      {"another map", Analyse(ReadLayout(other))},
      {"none made", LayoutAnalysis{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    try {
      CheckMap(layout, c.Analysis);
      ADD_FAILURE() << "accepted";
    } catch (const MismatchError& e) {
      // The error names the layout's map, even when the analysis was made from other.map.
      EXPECT_EQ(e.Path(), "built.map");
      EXPECT_THAT(e.what(), ::testing::StartsWith("built.map: "));
    }
  }
}

TEST(CheckEntryTest, ATagNumberPastTheTableIsRefused) {
  BuiltMap map = UnevenMap();
  MapFile file = FileOf(map);
  MapLayout layout = ReadLayout(file);
  // Four tags are numbered 0 to 3, so 4 is the first number past them. It does not give the
  // table's end either: End() does that.
  const std::vector<std::pair<const char*, std::function<void()>>> kCalls = {
      {"EntryOffsets", [&] { (void)layout.EntryOffsets[4]; }},
      {"TagRegion", [&] { (void)layout.TagRegion(4); }},
  };
  for (const auto& [name, call] : kCalls) {
    SCOPED_TRACE(name);
    try {
      call();
      ADD_FAILURE() << "accepted";
    } catch (const TagNumberError& e) {
      EXPECT_EQ(e.Number(), 4u);
      EXPECT_EQ(e.Count(), 4u);
      EXPECT_EQ(e.Path(), "built.map");
    }
  }
}

TEST(CheckEntryTest, AMapRewrittenUnderItsMapFileIsNotLaidOutOrChecked) {
  BuiltMap map = UnevenMap();
  testing::TempDir dir;
  std::string path = dir.File("rewritten.map");
  testing::WriteFile(path, map.FileBytes);
  // Opened between the two writes, so the MapFile knows the shorter file while the path holds one
  // a byte longer.
  MapFile file(path);
  testing::Bytes longer = map.FileBytes;
  longer.push_back(0);
  testing::WriteFile(path, longer);
  const std::vector<std::pair<const char*, std::function<void()>>> kCalls = {
      {"ReadLayout", [&] { ReadLayout(file); }},
      {"CheckMap", [&] { CheckMap(file); }},
      {"ExamineMap", [&] { ExamineMap(file); }},
  };
  for (const auto& [name, call] : kCalls) {
    SCOPED_TRACE(name);
    EXPECT_THROW(call(), MapChangedError);
  }
}

// Each thread's results, made at the same time as the others', against one thread's alone.
std::size_t WrongResultsOfTenThreads(const MapFile& file) {
  CheckOptions options;
  // A low cap makes the threads also go through the choice of which findings to list.
  options.MaxPerCheck = 2;
  // The expected texts are made before any thread starts, from the same MapFile the threads will
  // share.
  const std::string layout = Described(ReadLayout(file));
  const std::string report = Described(CheckMap(file, options));
  MapExamination alone = ExamineMap(file, options);
  const std::string examination =
      Described(alone.Layout) + Described(alone.Analysis) + Described(alone.Report);

  // Atomic because all ten threads add to it. Each makes 5 rounds of 3 comparisons, so at most 150
  // can be wrong.
  std::atomic<std::size_t> wrong{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 10; ++t) {
    threads.emplace_back([&] {
      try {
        for (int round = 0; round < 5; ++round) {
          if (Described(ReadLayout(file)) != layout) ++wrong;
          if (Described(CheckMap(file, options)) != report) ++wrong;
          MapExamination mine = ExamineMap(file, options);
          if (Described(mine.Layout) + Described(mine.Analysis) + Described(mine.Report) !=
              examination) {
            ++wrong;
          }
        }
      } catch (...) {
        // An exception that left the thread's function would end the whole program. Here it counts
        // as one wrong result, and the thread skips its remaining rounds.
        ++wrong;
      }
    });
  }
  // Every thread must be joined before the return: they use this function's locals by reference,
  // and destroying a joinable thread terminates the program.
  for (std::thread& thread : threads) thread.join();
  return wrong;
}

TEST(SharedExaminationTest, TenThreadsReadLayoutsAndCheckOneMapFile) {
  BuiltMap map = UnevenMap();
  testing::TempDir dir;
  std::string path = dir.File("uneven.map");
  testing::WriteFile(path, map.FileBytes);
  // Both kinds of MapFile are tried, one over bytes in memory and one over a file on disk. Each
  // temporary lives until its call returns, by which time the threads are joined.
  EXPECT_EQ(WrongResultsOfTenThreads(FileOf(map)), 0u) << "from bytes";
  EXPECT_EQ(WrongResultsOfTenThreads(MapFile(path)), 0u) << "from a path";
}

}  // namespace
}  // namespace Quorvel
