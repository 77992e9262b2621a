// An Interruption's function is called from the long loops of the calls it is meant to stop,
// and what it throws leaves the call; nested ones hide and put back the outer one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorvel/check/map_check.hpp"
#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/filter/tag_filter.hpp"
#include "quorvel/interruption.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/layout_analysis.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/map.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

struct Stop {};

TEST(InterruptionTest, WhatItThrowsLeavesEachLongCall) {
  testing::BuiltMap built = testing::SyntheticMap(20000, 0).Build();
  MemoryStream stream(built.FileBytes, "built.map");
  BinaryReader br(stream);
  Map map("built.map", br);
  MapLayout layout = ReadLayout(stream, "built.map");
  LayoutAnalysis analysis = Analyse(layout);
  struct Case {
    const char* Call;
    std::function<void()> Run;
  };
  const std::vector<Case> kCases = {
      {"ReadLayout", [&] { ReadLayout(stream, "built.map"); }},
      {"Analyse", [&] { Analyse(layout); }},
      {"CheckMap", [&] { CheckMap(layout, analysis); }},
      {"SelectTags",
       [&] {
         SelectTags(map, TagFilter{{}, "*x*", std::nullopt});
       }},
      {"ExtractPaths", [&] { ExtractPaths paths(map.Objects); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Call);
    int polls = 0;
    {
      Interruption counting([&] { ++polls; });
      c.Run();
    }
    // A 20,000-tag table is a few thousand steps of more than one loop.
    EXPECT_GE(polls, 2);
    Interruption stopping([] { throw Stop{}; });
    EXPECT_THROW(c.Run(), Stop);
  }
  // None left: the calls run to their end.
  EXPECT_NO_THROW(CheckMap(layout, analysis));
}

TEST(InterruptionTest, ExtractPathsOnThreadsStopsWithTheCallingThread) {
  // Enough tags for the folders to be made on threads: the helpers stop with the calling
  // thread, and what it threw is raised once they have.
  testing::BuiltMap built = testing::SyntheticMap(60000, 0).Build();
  MemoryStream stream(built.FileBytes, "built.map");
  BinaryReader br(stream);
  Map map("built.map", br);
  Interruption stopping([] { throw Stop{}; });
  EXPECT_THROW(ExtractPaths(map.Objects, 4), Stop);
}

TEST(InterruptionTest, TheInnermostIsCalledAndTheOuterComesBack) {
  testing::BuiltMap built = testing::SyntheticMap(20000, 0).Build();
  MemoryStream stream(built.FileBytes, "built.map");
  MapLayout layout = ReadLayout(stream, "built.map");
  std::vector<std::string> called;
  Interruption outer([&] { called.push_back("outer"); });
  {
    Interruption inner([&] { called.push_back("inner"); });
    Analyse(layout);
    {
      Interruption hiding{std::function<void()>()};
      Analyse(layout);
    }
  }
  ASSERT_FALSE(called.empty());
  EXPECT_EQ(called.back(), "inner");
  std::size_t inner = called.size();
  Analyse(layout);
  ASSERT_GT(called.size(), inner);
  EXPECT_EQ(called.back(), "outer");
  for (std::size_t i = 0; i < inner; ++i) EXPECT_EQ(called[i], "inner");
}

}  // namespace
}  // namespace Quorvel
