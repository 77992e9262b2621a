// The layout's SVG: whatever a map's names hold, they are text in it, never markup; the only
// markup is the picture's own.
#include "quorvel/render/layout_svg.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace Quorvel
