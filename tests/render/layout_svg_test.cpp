// The layout's SVG: whatever a map's names hold, they are text in it, never markup; the only
// markup is the picture's own.
#include "quorvel/render/layout_svg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "quorvel/check/map_examination.hpp"
#include "quorvel/data/map_file.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

struct Collected final : BlockSink {
  std::string Text;
  void Take(Block block) override { Text.append(block.View()); }
};

TEST(LayoutSvgTest, NamesAreTextNeverMarkup) {
  struct Hostile {
    std::string Name;
    std::string AsText;  // how the picture holds it
  };
  const std::vector<Hostile> hostile = {
      {"</text><script>alert(1)</script>", "&lt;/text&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\" onmouseover=\"alert(1)", "&quot; onmouseover=&quot;alert(1)"},
      {"a & b", "a &amp; b"},
      {"<!-- ]]>", "&lt;!-- ]]&gt;"},
      {"bell\x07", "bell"},
  };
  // Few tags are drawn one by one with a table; many are bins with the largest labelled.
  for (std::size_t tagCount : {std::size_t{5}, std::size_t{400}}) {
    SCOPED_TRACE(tagCount);
    testing::MapBuilder builder;
    for (std::size_t i = 0; i < tagCount; ++i) {
      bool named = i < hostile.size();
      builder.AddTag({"bitm", static_cast<std::int32_t>(i), named ? 1 << 20 : 16,
                      named ? hostile[i].Name : "plain\\" + std::to_string(i)});
    }
    testing::BuiltMap built = builder.Build();
    MapFile file =
        MapFile::FromBytes(built.FileBytes.data(), built.FileBytes.size(), "<maps> & \"x\".map");
    MapExamination examination = ExamineMap(file);

    Collected sink;
    {
      Output out(sink);
      WriteLayoutSvg(out, examination.Layout, examination.Analysis);
      out.Flush();
    }
    const std::string& svg = sink.Text;
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    for (const Hostile& h : hostile) {
      SCOPED_TRACE(h.Name);
      EXPECT_EQ(svg.find(h.Name), std::string::npos);
      EXPECT_NE(svg.find(h.AsText), std::string::npos);
    }
    EXPECT_NE(svg.find("&lt;maps&gt; &amp; &quot;x&quot;.map"), std::string::npos);
    for (const char* markup : {"<script", "<!--", "\" on", "href", "url(", "\x07"}) {
      EXPECT_EQ(svg.find(markup), std::string::npos) << markup;
    }
  }
}

// Over 200 tags, each of the 20 largest carries its number, even where they lie side by side
// or far apart, and no two numbers cover each other: set apart, with a leader line.
TEST(LayoutSvgTest, TheTwentyLargestTagsAllCarryTheirNumbers) {
  struct Case {
    std::string What;
    std::size_t Every;  // a large tag every so many tags
  };
  const std::vector<Case> kCases = {{"side by side", 1}, {"spread out", 40}, {"in pairs", 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.What);
    testing::MapBuilder builder;
    std::vector<std::size_t> large;
    for (std::size_t i = 0; i < 900; ++i) {
      bool big = i % c.Every == 0 && large.size() < 20;
      if (big) large.push_back(i);
      builder.AddTag({"bitm", static_cast<std::int32_t>(i),
                      big ? static_cast<std::int32_t>(5000 + i) : 16, "t\\" + std::to_string(i)});
    }
    testing::BuiltMap built = builder.Build();
    MapFile file = MapFile::FromBytes(built.FileBytes.data(), built.FileBytes.size(), "many.map");
    MapExamination examination = ExamineMap(file);
    Collected sink;
    {
      Output out(sink);
      WriteLayoutSvg(out, examination.Layout, examination.Analysis);
      out.Flush();
    }
    struct Label {
      double X, Y;
      std::string Number;
    };
    std::vector<Label> labels;
    const std::regex kLabel(
        "<g[^>]*><title>[^<]*largest</title>[^\n]*?<text x=\"([0-9.]+)\" y=\"([0-9.]+)\"[^>]*>"
        "([0-9]+)</text></g>");
    for (auto it = std::sregex_iterator(sink.Text.begin(), sink.Text.end(), kLabel);
         it != std::sregex_iterator(); ++it) {
      labels.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
    std::vector<std::string> numbers;
    for (const Label& label : labels) numbers.push_back(label.Number);
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> expected;
    for (std::size_t tag : large) expected.push_back(std::to_string(tag));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(numbers, expected);
    // Numbers on one line are at least their own width apart (9-point digits are 5 wide).
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        if (labels[i].Y != labels[j].Y) continue;
        double room = 2.5 * static_cast<double>(labels[i].Number.size() + labels[j].Number.size());
        EXPECT_GE(std::abs(labels[i].X - labels[j].X), room)
            << labels[i].Number << " and " << labels[j].Number;
      }
    }
  }
}

}  // namespace
}  // namespace Quorvel
