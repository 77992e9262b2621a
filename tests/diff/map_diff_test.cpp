// Two versions of a map built in the test, the second made from the first by an edit script:
// the diff names what the script did, no more (an insertion moves every later tag, and that
// is no change), pairs duplicates as it says, and refuses what a caller got wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/diff/map_diff.hpp"
#include "quorvel/error.hpp"
#include "tests/support/map_builder.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A map as the test edits it: its tags, each one's data, and words patched into its header.
struct Model {
  std::vector<testing::TagEntry> Tags;
  std::vector<std::string> Data;  // one per tag, as long as its Size
  // Pairs of a file offset and the word to write there.
  std::vector<std::pair<std::size_t, std::int32_t>> Patches;
  std::int32_t SecondaryMagic = 0x40400000;

  // Tags and Data run in parallel, so both take the insertion at the same index. An index equal to
  // the count appends.
  void Add(std::size_t at, testing::TagEntry tag, std::string data) {
    Tags.insert(Tags.begin() + static_cast<std::ptrdiff_t>(at), std::move(tag));
    Data.insert(Data.begin() + static_cast<std::ptrdiff_t>(at), std::move(data));
  }
  void Remove(std::size_t at) {
    Tags.erase(Tags.begin() + static_cast<std::ptrdiff_t>(at));
    Data.erase(Data.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Bytes that are kept stay as they were: growing adds 'z' at the end and shrinking cuts the
  // tail, so a resize alone changes no earlier byte.
  void Resize(std::size_t at, std::int32_t size) {
    Tags[at].Size = size;
    Data[at].resize(static_cast<std::size_t>(size), 'z');
  }
};

// Seven characters counted up from the seed, repeated: size 16 from 'a' gives abcdefgabcdefgab.
// Two seeds differ at every index, so data made from them has no byte in common at the same place.
std::string Filled(std::size_t size, char seed) {
  std::string data;
  for (std::size_t i = 0; i < size; ++i) data += static_cast<char>(seed + static_cast<char>(i % 7));
  return data;
}

// Names, identifiers and data are all unique here, so a tag with one of them edited can still be
// paired by another. The numbers in the expected lines count from this order, 0 to 3.
Model Base() {
  Model model;
  model.Add(0, {"bitm", 0x100, 16, "ui\\a"}, Filled(16, 'a'));
  model.Add(1, {"bitm", 0x101, 16, "ui\\b"}, Filled(16, 'b'));
  model.Add(2, {"snd!", 0x102, 32, "sound\\c"}, Filled(32, 'c'));
  model.Add(3, {"scnr", 0x103, 8, "levels\\d"}, Filled(8, 'd'));
  return model;
}

testing::Bytes Build(const Model& model) {
  testing::MapBuilder builder;
  builder.SetSecondaryMagic(model.SecondaryMagic);
  for (const testing::TagEntry& tag : model.Tags) builder.AddTag(tag);
  testing::BuiltMap built = builder.Build();
  testing::Bytes bytes = built.FileBytes;
  // The buffer is brought to the declared file size first, so that the copies below have room for
  // each tag's data.
  bytes.resize(static_cast<std::size_t>(built.FileSize));
  for (std::size_t i = 0; i < model.Tags.size(); ++i) {
    // A stored offset has the secondary magic added to it, so taking that away gives the place in
    // the file: 0x40400800 less 0x40400000 is 2048. Unsigned arithmetic keeps the subtraction free
    // of signed overflow.
    auto at = static_cast<std::size_t>(static_cast<std::uint32_t>(built.TagOffsets[i]) -
                                       static_cast<std::uint32_t>(model.SecondaryMagic));
    // The copy takes its length from Data, not from Size. Data longer than its Size would run into
    // what follows, which is why Resize changes both.
    std::copy(model.Data[i].begin(), model.Data[i].end(), bytes.begin() + static_cast<long>(at));
  }
  // The builder makes this word from the file's size; held still, it is one header word the
  // edits below do not touch.
  testing::PutInt32(bytes, 0x1C, 0x1234);
  // Patches go in last, so they win over what the builder wrote and over the word held still
  // above.
  for (const auto& [offset, value] : model.Patches) testing::PutInt32(bytes, offset, value);
  return bytes;
}

// A diff in a line: each field change, each tag change as STATUS A>B with its marks, the
// verdict last. '-' for a side with no tag; '*' ambiguous; '/' another folder; @F+N for C.
std::string Line(const MapDiff& diff) {
  std::string line;
  for (const FieldChange& field : diff.Fields) {
    // The letters are those of DiffOptions::Letters: O for a field that is only layout, H for
    // another header or index field.
    line += (field.Layout ? "O " : "H ") + std::string(field.Field) + "; ";
  }
  for (const TagChange& change : diff.Tags) {
    line += change.Status + " " + (change.NumberA ? std::to_string(*change.NumberA) : "-") + ">" +
            (change.NumberB ? std::to_string(*change.NumberB) : "-");
    if (change.Rule) line += ":" + std::string(PairRuleName(*change.Rule));
    // The marks have a fixed order, rule, '*', '/', then '@', and the expected strings rely on it.
    // "C 2>2:name@5+2" is tag 2 paired by name, first differing at byte 5, with two bytes
    // differing.
    if (change.Ambiguous) line += "*";
    if (change.FolderChanged) line += "/";
    // BytesDiffering is read without a check of its own, so it must be set whenever
    // FirstDifference is.
    if (change.FirstDifference) {
      line += "@" + std::to_string(*change.FirstDifference) + "+" +
              std::to_string(*change.BytesDiffering);
    }
    line += "; ";
  }
  return line + std::string(VerdictText(diff.Verdict));
}

// The buffers are declared before the maps and so are destroyed after them. Callers read the
// result once all four are gone, so what they read must not point into any of them.
MapDiff Diff(const Model& before, const Model& after, const DiffOptions& options) {
  testing::Bytes a = Build(before);
  testing::Bytes b = Build(after);
  MapFile fileA = MapFile::FromBytes(a.data(), a.size(), "a.map");
  MapFile fileB = MapFile::FromBytes(b.data(), b.size(), "b.map");
  return DiffMaps(fileA, fileB, options);
}

// Edit gets a copy of the first map, and Data says whether the tags' bytes are compared. Expected
// is the text that Line makes.
struct EditCase {
  const char* Name;
  std::function<void(Model&)> Edit;
  bool Data;
  const char* Expected;
  std::function<void(Model&)> EditBase = nullptr;  // the first map, when not Base()
};

const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> kCases = {
      {"nothing", [](Model&) {}, true, "identical"},
      {"added last",
       [](Model& m) {
         m.Add(4, {"bitm", 0x104, 4, "ui\\e"}, "eeee");
       },
       false, "A ->4; different"},
      {"removed first: the rest only moved", [](Model& m) { m.Remove(0); }, false,
       "D 0>-; different"},
      {"renamed in its folder", [](Model& m) { m.Tags[1].Name = "ui\\b2"; }, false,
       "R 1>1:id; different"},
      {"renamed into another folder", [](Model& m) { m.Tags[1].Name = "hud\\b"; }, false,
       "R 1>1:id/; different"},
      {"class changed", [](Model& m) { m.Tags[2].Class = "snd2"; }, false, "K 2>2:id; different"},
      {"identifier changed", [](Model& m) { m.Tags[3].Identifier = 0x777; }, false,
       "I 3>3:name; different"},
      {"resized", [](Model& m) { m.Resize(3, 9); }, false, "S 3>3:name; different"},
      {"data changed, compared", [](Model& m) { m.Data[2][5] = 'X', m.Data[2][9] = 'Y'; }, true,
       "C 2>2:name@5+2; different"},
      {"data changed, not compared", [](Model& m) { m.Data[2][5] = 'X'; }, false, "identical"},
      {"renamed with a new identifier: two tags without data, one with it",
       [](Model& m) { m.Tags[1].Name = "ui\\z", m.Tags[1].Identifier = 0x999; }, false,
       "D 1>-; A ->1; different"},
      {"renamed with a new identifier, paired by content",
       [](Model& m) { m.Tags[1].Name = "ui\\z", m.Tags[1].Identifier = 0x999; }, true,
       "RI 1>1:content; different"},
      {"one insertion first moves every tag",
       [](Model& m) {
         // Old tags 0 to 3 become 1 to 4, yet the line names just the new one, because tags that
         // only moved are not listed unless asked for.
         m.Add(0, {"bitm", 0x1FF, 4, "ui\\new"}, "nnnn");
       },
       false, "A ->0; different"},
      {"tags reordered: same tags and data",
       [](Model& m) {
         // Entry and data must swap together. Swapping one alone would give a tag another's bytes,
         // and with data compared that is a real change.
         std::swap(m.Tags[0], m.Tags[3]);
         std::swap(m.Data[0], m.Data[3]);
       },
       true, "same tags and data, different layout"},
      {"another secondary magic moves every stored offset",
       [](Model& m) { m.SecondaryMagic = 0x40500000; }, true,
       "same tags and data, different layout"},
      {"a header word that is not layout",
       [](Model& m) {
         // One H field is enough to make the verdict different, even with no tag changed.
         m.Patches.push_back({0x2D0, 7});
       },
       true, "H Signature; different"},
      {"index word",
       [](Model& m) {
         // Byte 2060, twelve into the index. A changed index word is reported with the same letter
         // H as a header word.
         m.Patches.push_back({2048 + 12, 9});
       },
       true, "H ScenarioID; different"},
      {"a layout word alone",
       [](Model& m) {
         // This is byte 0x2C8. As a layout field it is left out of the line and lowers the verdict
         // no further than a different layout.
         m.Patches.push_back({0x2CC - 4, 1});
       },
       true, "same tags and data, different layout"},
      {"a duplicate added: the group is ambiguous, the identical one pairs",
       [](Model& m) {
         // The old tag moves from 1 to 2 and now shares class and name with the new tag 0. The
         // identical one takes the pair, so the new one is left over as added, with the ambiguous
         // mark.
         m.Add(0, {"bitm", 0x500, 16, "ui\\b"}, Filled(16, 'q'));
       },
       true, "A ->0*; different"},
      {"a duplicate removed", [](Model& m) { m.Remove(1); }, true, "D 1>-*; different",
       [](Model& m) {
         // The first map holds the duplicate at 1 and the original at 2. Removing 1 leaves the
         // original to pair with its twin, so the D falls on the duplicate.
         m.Add(1, {"bitm", 0x500, 16, "ui\\b"}, Filled(16, 'q'));
       }},
      {"duplicates on both sides pair identical first, in table order",
       [](Model& m) {
         // Both entries are equal by now, so only the data swap can be seen. Identical first pairs
         // 1 with 2 and 2 with 1, where pairing by table order alone would report two data
         // changes.
         std::swap(m.Tags[1], m.Tags[2]);
         std::swap(m.Data[1], m.Data[2]);
       },
       true, "same tags and data, different layout",
       [](Model& m) {
         // The sound tag becomes a second ui\b with the same identifier and size, told from tag 1
         // by its bytes alone.
         m.Tags[2] = {"bitm", 0x101, 16, "ui\\b"};
         m.Data[2] = Filled(16, 'r');
       }},
  };
  return kCases;
}

TEST(MapDiffTest, EachEditScriptIsNamed) {
  for (const EditCase& c : EditCases()) {
    SCOPED_TRACE(c.Name);
    Model before = Base();
    if (c.EditBase) c.EditBase(before);
    // The copy is taken after EditBase, so both sides start from the same map and the diff shows
    // what Edit did and nothing more.
    Model after = before;
    c.Edit(after);
    DiffOptions options;
    options.Data = c.Data;
    EXPECT_EQ(Line(Diff(before, after, options)), c.Expected);
  }
}

TEST(MapDiffTest, OnlyMovedAndLayoutAreCountedAndListedWhenAsked) {
  Model before = Base();
  Model after = before;
  after.Add(0, {"bitm", 0x1FF, 4, "ui\\new"}, "nnnn");
  MapDiff quiet = Diff(before, after, {});
  EXPECT_EQ(quiet.Counts.Added, 1u);
  EXPECT_EQ(quiet.Counts.OnlyMoved, 4u);
  // Tags that only moved have a count of their own and do not add to FilteredOut.
  EXPECT_EQ(quiet.FilteredOut, 0u);
  EXPECT_TRUE(quiet.HasAny("O"));
  EXPECT_FALSE(quiet.HasAny("DRKISC"));
  DiffOptions moved;
  // Letters choose what is listed, not the verdict: the added tag drops out of the list and the
  // maps are still different.
  moved.Letters = "O";
  MapDiff listed = Diff(before, after, moved);
  EXPECT_EQ(Line(listed),
            "O FileSize; O MetaStart; O MetaSize; O FileCount; O FileTableOffset; O FileTableSize; "
            "O MetaCount; "
            "O 0>1:name; O 1>2:name; O 2>3:name; O 3>4:name; different");
  EXPECT_EQ(listed.FilteredOut, 1u);  // the A
}

TEST(MapDiffTest, FiltersAndIgnoredFieldsNarrowTheListNotThePairing) {
  Model before = Base();
  Model after = before;
  after.Tags[0].Name = "ui\\a2";
  after.Tags[2].Name = "sound\\c2";
  after.Resize(2, 40);
  DiffOptions options;
  // Tag 0 is renamed too, but its class is not asked for, so it becomes the one in FilteredOut.
  // Tag 2 grows from 32 to 40 bytes, which gives the 8 in BytesAdded.
  options.Filter.Classes = {"snd!"};
  options.Data = true;
  MapDiff diff = Diff(before, after, options);
  EXPECT_EQ(Line(diff), "RS 2>2:id; different");
  EXPECT_EQ(diff.FilteredOut, 1u);
  ASSERT_EQ(diff.Stat.size(), 1u);
  EXPECT_EQ(diff.Stat[0].Class, "snd!");
  EXPECT_EQ(diff.Stat[0].BytesAdded, 8);
  options = {};
  // Unlike a filter, an ignored field no longer counts as a change, so the verdict falls to
  // layout, which the resize still alters.
  options.IgnoreFields = {"Name", "Size"};
  EXPECT_EQ(Line(Diff(before, after, options)), "same tags and data, different layout");
}

TEST(MapDiffTest, ForcedKeysPairByThatAlone) {
  Model before = Base();
  Model after = before;
  after.Tags[1].Name = "ui\\b2";
  after.Tags[2].Identifier = 0x888;
  DiffOptions options;
  // With the name alone as key, the renamed tag 1 finds no partner and splits into D and A, while
  // tag 2 pairs and shows its new identifier. The identifier key turns this round, and the
  // position key pairs both.
  options.Key = DiffKey::Name;
  EXPECT_EQ(Line(Diff(before, after, options)), "D 1>-; I 2>2:name; A ->1; different");
  options.Key = DiffKey::Identifier;
  EXPECT_EQ(Line(Diff(before, after, options)), "R 1>1:id; D 2>-; A ->2; different");
  options.Key = DiffKey::Position;
  EXPECT_EQ(Line(Diff(before, after, options)), "R 1>1:position; I 2>2:position; different");
}

TEST(MapDiffTest, DataDifferencesInEveryChunkAreSummedOnAnyThreads) {
  constexpr std::size_t kLarge = (std::size_t{1} << 20) + 100;  // two chunks
  Model before = Base();
  // The insertion at 2 moves the later tags up by one, so the scnr tag edited below is number 4.
  before.Add(2, {"bitm", 0x200, static_cast<std::int32_t>(kLarge), "ui\\large"},
             Filled(kLarge, 'L'));
  Model after = before;
  // Byte 10 lies in the first chunk and the other two in the second. The result must be the lowest
  // offset, 10, and the sum, 1 + 2 = 3, whichever chunk is done first.
  after.Data[2][10] ^= 1;
  after.Data[2][kLarge - 3] ^= 1;
  after.Data[2][kLarge - 2] ^= 1;
  after.Data[4][0] ^= 1;
  for (std::size_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    DiffOptions options;
    options.Data = true;
    options.Threads = threads;
    options.Letters = "C";
    EXPECT_EQ(Line(Diff(before, after, options)), "C 2>2:name@10+3; C 4>4:name@0+1; different");
  }
}

// Random scripts over maps of unique names and identifiers, at most one edit a tag: the diff
// names each edit and nothing else.
TEST(MapDiffTest, RandomEditScriptsAreNamedExactly) {
  // The seed is fixed and numbers are drawn with a plain remainder, so each run makes the same
  // scripts. The output of the standard distributions may differ between libraries.
  std::mt19937 random(28);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::size_t count = 1 + random() % 12;
    Model before;
    for (std::size_t i = 0; i < count; ++i) {
      // Sizes run from 0 to 39, so tags without data take part too.
      auto size = static_cast<std::int32_t>(random() % 40);
      before.Add(i,
                 {i % 2 ? "bitm" : "snd!", static_cast<std::int32_t>(0x1000 + i), size,
                  (i % 3 ? "ui\\t" : "fx\\t") + std::to_string(i)},
                 Filled(static_cast<std::size_t>(size), static_cast<char>('a' + i)));
    }
    Model after = before;
    std::multiset<std::string> expected;  // "LETTER name-in-A" for each edit
    std::vector<std::string> names;       // A's names, by tag of `after`
    for (const testing::TagEntry& tag : before.Tags) names.push_back(tag.Name);
    for (std::size_t i = 0; i < after.Tags.size(); ++i) {
      testing::TagEntry& tag = after.Tags[i];
      // One draw for each tag keeps it to one edit at most. The values 6 to 8 leave the tag alone.
      switch (random() % 9) {
        case 0:
          tag.Name = "moved\\t" + std::to_string(i);
          expected.insert("R " + names[i]);
          break;
        case 1:
          tag.Class = tag.Class == "bitm" ? "snd!" : "bitm";
          expected.insert("K " + names[i]);
          break;
        case 2:
          // The step is far larger than the range in use, 0x1000 to 0x100B, so a new identifier
          // meets neither another tag's nor the 0x7000 added below.
          tag.Identifier += 0x100000;
          expected.insert("I " + names[i]);
          break;
        case 3:
          // Growth is 1 to 5 bytes, so the size does change.
          after.Resize(i, tag.Size + 1 + static_cast<std::int32_t>(random() % 5));
          expected.insert("S " + names[i]);
          break;
        case 4:
          // An empty tag has no byte to flip, and the remainder by its size would divide by zero.
          if (tag.Size > 0) {
            after.Data[i][random() % after.Data[i].size()] ^= 0x20;
            expected.insert("C " + names[i]);
          }
          break;
        case 5:
          // The name is read before it is erased from the list.
          expected.insert("D " + names[i]);
          after.Remove(i);
          names.erase(names.begin() + static_cast<long>(i));
          // The next tag has slid into this index and still needs its turn. At index 0 the
          // unsigned value wraps round, and the loop's increment brings it back to 0.
          --i;
          break;
        default:
          break;
      }
    }
    if (random() % 2) {
      // Adding one lets the tag go at the end, and keeps the divisor above zero when every tag was
      // removed.
      std::size_t at = random() % (after.Tags.size() + 1);
      after.Add(at, {"bitm", 0x7000, 3, "new\\t"}, "new");
      names.insert(names.begin() + static_cast<long>(at), "new\\t");
      expected.insert("A new\\t");
    }
    DiffOptions options;
    options.Data = true;
    MapDiff diff = Diff(before, after, options);
    std::multiset<std::string> found;
    // A change goes by its name in the first map, so a rename appears under the old name. A status
    // of two letters would match no expected entry and fail the round.
    for (const TagChange& change : diff.Tags) {
      found.insert(change.Status + " " +
                   (change.NumberA ? before.Tags[*change.NumberA].Name : "new\\t"));
      EXPECT_FALSE(change.Ambiguous);
    }
    EXPECT_EQ(found, expected);
    // Holds both ways: a round that drew no edit must not come out as different.
    EXPECT_EQ(diff.Verdict == DiffVerdict::Different, !expected.empty());
  }
}

TEST(MapDiffTest, WhatACallerGotWrongIsRefusedWithTheChoices) {
  Model model = Base();
  DiffOptions letters;
  // A is a good letter, so the message must pick out X. The map is compared with itself, so the
  // refusal does not hang on any difference.
  letters.Letters = "AX";
  EXPECT_THAT([&] { Diff(model, model, letters); },
              ThrowsMessage<ArgumentError>(HasSubstr("'X'; the kinds: ADRKISCHO")));
  DiffOptions field;
  field.IgnoreFields = {"Size", "Sise"};
  EXPECT_THAT([&] { Diff(model, model, field); },
              ThrowsMessage<ArgumentError>(
                  HasSubstr("\"Sise\" to ignore; the fields: FileSize, IndexOffset,")));
  DiffOptions filter;
  filter.Filter.Classes = {"toolong"};
  EXPECT_THROW(Diff(model, model, filter), ArgumentError);
  // Even an empty diff refuses an unknown letter instead of answering that it has none.
  EXPECT_THAT([] { MapDiff{}.HasAny("Z"); },
              ThrowsMessage<ArgumentError>(HasSubstr("the kinds: ADRKISCHO")));
}

}  // namespace
}  // namespace Quorvel
