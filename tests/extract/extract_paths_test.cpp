// Where each tag is extracted to: one rule for every name, whatever the name holds.
#include <gtest/gtest.h>

#include "quorvel/extract/extract_paths.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

Map MapOf(const testing::BuiltMap& built) {
  MemoryStream stream(built.FileBytes);
  BinaryReader br(stream);
  return Map("built.map", br);
}

TEST(ExtractPathsTest, OneRuleForEveryName) {
  const std::string a300(300, 'a');
  std::string e200;
  for (int i = 0; i < 200; ++i) e200 += "\xc3\xa9";  // 400 bytes of é
  struct Case {
    std::string Class;
    std::string Name;
    std::string Path;  // ~N and _unnamed/N stand for the tag's number
  };
  // One map in this order: later rows clash with earlier ones.
  const std::vector<Case> kCases = {
      {"scnr", "levels\\test\\sample\\sample", "levels/test/sample/sample.scnr"},
      {"bitm", "..\\..\\home\\user\\.profile", "home/user/.profile.bitm"},
      {"bitm", "\\x", "x.bitm"},
      {"bitm", "/etc//passwd", "etc/passwd.bitm"},
      {"bitm", "C:\\x", "C%3A/x.bitm"},
      {"bitm", "a:b", "a%3Ab.bitm"},
      {"bitm", "ctl\x01\x1f\x7f", "ctl%01%1F%7F.bitm"},
      {"bitm", "<>\"|?*%", "%3C%3E%22%7C%3F%2A%25.bitm"},
      {"bitm", "x.", "x%2E.bitm"},
      {"bitm", "dir \\y", "dir%20/y.bitm"},
      {"bitm", "CON", "_CON.bitm"},
      {"bitm", "aux.txt\\nul.txt\\Com1\\lpt9", "_aux.txt/_nul.txt/_Com1/_lpt9.bitm"},
      {"bitm", "COM0\\LPT10\\console", "COM0/LPT10/console.bitm"},
      {"bitm", "con .txt", "_con .txt.bitm"},
      {"bitm", "aux .x\\NUL  .txt", "_aux .x/_NUL  .txt.bitm"},
      {"bitm", "CONIN$\\conout$", "_CONIN$/_conout$.bitm"},
      {"bitm", "COM\u00b9\\lpt\u00b3\\COM\u00b2x", "_COM\u00b9/_lpt\u00b3/COM\u00b2x.bitm"},
      {"sky ", "sky\\clear", "sky/clear.sky"},
      {"    ", "noext", "noext"},
      {"a/b:", "weird", "weird.a%2Fb%3A"},
      {"ab. ", "dotted", "dotted.ab%2E"},
      {std::string("ab\0 ", 4), "zero", "zero.ab%00"},
      {"bitm", "", "_unnamed/N.bitm"},
      {"bitm", "\\..\\.\\", "_unnamed/N.bitm"},
      {"bitm", "Case\\a", "Case/a.bitm"},
      {"bitm", "case\\b", "Case/b.bitm"},
      {"bitm", "CASE\\A", "Case/A~N.bitm"},
      {"bitm", "x\\\u00e9", "x/\u00e9.bitm"},
      {"bitm", "X\\\u00c9", "x/\u00c9~N.bitm"},  // é and É are one name on NTFS
      {"bitm", "\u0394\u03c3\\\u212a", "\u0394\u03c3/\u212a.bitm"},
      {"bitm", "\u03b4\u03a3\\k", "\u0394\u03c3/k~N.bitm"},  // the Kelvin sign folds to k
      {"scnr", "levels\\test\\sample\\sample", "levels/test/sample/sample~N.scnr"},
      {"    ", "tree", "tree"},
      {"bitm", "tree\\leaf", "tree~N/leaf.bitm"},
      {"    ", "Levels", "Levels~N"},
      {"bitm", a300, std::string(250, 'a') + ".bitm"},
      {"bitm", a300 + "\\f", std::string(255, 'a') + "/f.bitm"},
      {"bitm", e200, e200.substr(0, 250) + ".bitm"},
      {"bitm", std::string(249, 'b') + ".b" + a300, std::string(249, 'b') + ".bitm"},
  };
  testing::MapBuilder builder;
  for (const Case& c : kCases) builder.AddTag({c.Class, 1, 0, c.Name});
  ExtractPaths paths(MapOf(builder.Build()).Objects);
  ASSERT_EQ(paths.size(), kCases.size());
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(kCases[i].Name.substr(0, 40));
    std::string expected = kCases[i].Path;
    for (const char* placeholder : {"~N", "_unnamed/N"}) {
      std::string text = placeholder;
      if (std::size_t at = expected.find(text); at != std::string::npos) {
        expected.replace(at + text.size() - 1, 1, std::to_string(i));
      }
    }
    EXPECT_EQ(paths.Joined(i), expected);
    for (const std::string& component : paths.Components(paths[i].Folder)) {
      EXPECT_LE(component.size(), 255u);
    }
    EXPECT_LE(paths[i].File.size(), 255u);
  }
}

// A big map's paths are made a top folder at a time, on several threads: a tag's path must
// still depend only on the tags before it, as when the paths are made in one go. So the first
// tags of a map above the size for threads get the paths they get in a map of those alone,
// clashes (case twins, a file where a folder is wanted) and all.
TEST(ExtractPathsTest, ABigMapGivesTheFirstTagsThePathsASmallOneDoes) {
  const char* const kParts[] = {"a",        "A",        "b",      "con", "x.y",
                                "\xc3\xa9", "\xc3\x89", "c.bitm", ".."};
  std::uint32_t state = 7;
  auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
  testing::MapBuilder big;
  testing::MapBuilder small;
  constexpr std::size_t kSmall = 2000;
  for (std::size_t i = 0; i < 60000; ++i) {
    std::string name;
    for (std::size_t depth = next() % 5; depth > 0; --depth) {
      name += std::string(name.empty() ? "" : "\\") + kParts[next() % std::size(kParts)];
    }
    testing::TagEntry tag{i % 3 == 0 ? "bitm" : "snd!", static_cast<std::int32_t>(i), 1, name};
    big.AddTag(tag);
    if (i < kSmall) small.AddTag(tag);
  }
  ExtractPaths bigPaths(MapOf(big.Build()).Objects, 4);
  ExtractPaths smallPaths(MapOf(small.Build()).Objects);
  for (std::size_t i = 0; i < kSmall; ++i) {
    ASSERT_EQ(bigPaths.Joined(i), smallPaths.Joined(i)) << "tag " << i;
  }
  for (std::size_t folder = 1; folder < bigPaths.FolderCount(); ++folder) {
    ASSERT_LT(bigPaths.FolderAt(folder).Parent, folder);
  }
}

// A name is refused by its depth before any of its folders is made: at the limit it has its
// place, one folder more and it has none, and it takes no name from the tags after it.
TEST(ExtractPathsTest, ANameTooDeepIsRefusedBeforeItsFoldersAreMade) {
  auto deep = [](std::size_t folders, const std::string& part) {
    std::string name;
    for (std::size_t i = 0; i < folders; ++i) name += part + "\\";
    return name + "f";
  };
  struct Case {
    const char* What;
    std::string Name;
    std::size_t RefusedDepth;
  };
  const Case cases[] = {
      {"at the limit", deep(kMaxFolderDepth, "a"), 0},
      {"one folder more", deep(kMaxFolderDepth + 1, "b"), kMaxFolderDepth + 1},
      {"dropped parts are not folders", deep(kMaxFolderDepth, "c") + "\\.\\..\\\\", 0},
      {"far too deep", deep(300000, "d"), 300000},
  };
  testing::MapBuilder builder;
  for (const Case& c : cases) builder.AddTag({"bitm", 1, 0, c.Name});
  builder.AddTag({"bitm", 2, 0, "b"});  // the refused name's first folder is free
  ExtractPaths paths(MapOf(builder.Build()).Objects);
  std::size_t folders = 1;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].What);
    EXPECT_EQ(paths[i].RefusedDepth, cases[i].RefusedDepth);
    if (cases[i].RefusedDepth == 0) {
      EXPECT_EQ(paths.FolderAt(paths[i].Folder).Depth, kMaxFolderDepth);
      folders += kMaxFolderDepth;
    } else {
      EXPECT_EQ(paths.Joined(i), "");
    }
  }
  EXPECT_EQ(paths.FolderCount(), folders);
  EXPECT_EQ(paths.Joined(std::size(cases)), "b.bitm");
}

// The threads asked for change nothing but the time: the same paths for 1, 3 and 6.
TEST(ExtractPathsTest, TheNumberOfThreadsChangesNoPath) {
  testing::MapBuilder builder;
  for (std::size_t i = 0; i < 60000; ++i) {
    builder.AddTag({"bitm", static_cast<std::int32_t>(i), 1,
                    "top" + std::to_string(i % 37) + "\\" + (i % 2 ? "Sub\\" : "sub\\") +
                        std::to_string(i % 1000)});
  }
  Map map = MapOf(builder.Build());
  ExtractPaths one(map.Objects, 1);
  for (std::size_t threads : {3u, 6u}) {
    SCOPED_TRACE(threads);
    ExtractPaths more(map.Objects, threads);
    ASSERT_EQ(more.FolderCount(), one.FolderCount());
    for (std::size_t i = 0; i < map.Objects.Name.size(); i += 7) {
      ASSERT_EQ(more.Joined(i), one.Joined(i)) << "tag " << i;
    }
  }
}

}  // namespace
}  // namespace Quorvel
